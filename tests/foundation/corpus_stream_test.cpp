/*
 * Compares the engine's stream decoding with qpdf's on real PDF files. For a sample of the corpus,
 * the test parses each file, picks streams whose filters the engine can decode itself, and builds
 * the filter chain from the stream dictionary. A source record then points the stream at its
 * encoded bytes in the file. The data is decoded twice, first into a separate stream and then in
 * place, and both results must equal qpdf's bytes. Streams that cannot be compared are skipped, so
 * a minimum count at the end keeps the test meaningful.
 */
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/drv_compr_stream.h"
#include "corpus_sample.h"
#include "foundation/drv_exception.h"
#include "qpdf_reference.h"
#include "tarvoni/reader/pdf_file_parser.h"
#include "test_requirements.h"

namespace corpus_stream_test {

using namespace DOCDRV;

namespace {

// A directory that cannot be opened gives an empty list, which the test passes to its corpus
// check. Sorting matters because readdir promises no order, and the sample should not depend on
// the file system.
std::vector<std::string> CorpusFiles(const std::string& dir) {
  std::vector<std::string> files;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      // The length test keeps the subtraction from wrapping on short names and also excludes a
      // file called just ".pdf". The comparison is case-sensitive.
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".pdf") == 0) files.push_back(dir + "/" + name);
    }
    closedir(d);
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Accepts the full filter names and their abbreviations. Any other name, such as /DCTDecode,
// yields dfNamed, which ReadChain treats as a reason to skip the stream.
std::uint32_t FilterCode(const char* name) {
  static const struct {
    const char* name;
    std::uint32_t code;
  } kNames[] = {{"/FlateDecode", dfFlateDecode},     {"/Fl", dfFlateDecode},
                {"/LZWDecode", dfLZWDecode},         {"/LZW", dfLZWDecode},
                {"/ASCII85Decode", dfASCII85Decode}, {"/A85", dfASCII85Decode},
                {"/ASCIIHexDecode", dfASCIIHexDecode}, {"/AHx", dfASCIIHexDecode},
                {"/RunLengthDecode", dfRunLengthDecode}, {"/RL", dfRunLengthDecode}};
  for (const auto& n : kNames)
    if (std::strcmp(name, n.name) == 0) return n.code;
  return dfNamed;
}

// Returns null for a missing node or one that is not a dictionary, so a filter without parameters
// needs no special case in the caller.
CFlateDecodeParams* ReadParams(Tarvoni::CPDFFileParser& parser, Tarvoni::CPDFParsedObj* node) {
  if (!node || node->Type() != Tarvoni::potDictionary) return nullptr;
  auto* first = static_cast<Tarvoni::CPDFParsedDict*>(node)->First;
  auto* p = new CFlateDecodeParams;
  // The number after each key is its length including the slash, 10 for "/Predictor"; change both
  // together.
  parser.GetIntKey(first, "/Predictor", 10, p->Predictor);
  parser.GetIntKey(first, "/Colors", 7, p->Colors);
  parser.GetIntKey(first, "/BitsPerComponent", 17, p->BitsPerComponent);
  parser.GetIntKey(first, "/Columns", 8, p->Columns);
  parser.GetIntKey(first, "/EarlyChange", 12, p->EarlyChange);
  return p;
}

// Builds the chain from /Filter and /DecodeParms; false when the stream
// uses a filter the engine leaves to the image decoders or an indirect value.
bool ReadChain(Tarvoni::CPDFFileParser& parser, Tarvoni::CPDFParsedDict* dict, CFilterList& chain) {
  using Tarvoni::CPDFFileParser;
  auto* filter = CPDFFileParser::FindKeyStr(dict->First, "/Filter");
  auto* parms = CPDFFileParser::FindKeyStr(dict->First, "/DecodeParms");
  if (!filter) return false;
  std::vector<Tarvoni::CPDFParsedObj*> names, params;
  if (filter->Type() == Tarvoni::potName) {
    names.push_back(filter);
    params.push_back(parms);
  } else if (filter->Type() == Tarvoni::potArray) {
    for (auto* n = static_cast<Tarvoni::CPDFParsedArray*>(filter)->First; n; n = n->Next) names.push_back(n);
    auto* p = parms && parms->Type() == Tarvoni::potArray ? static_cast<Tarvoni::CPDFParsedArray*>(parms)->First : nullptr;
    // Pads with null when the parameter array is shorter than the filter array, so params[i]
    // exists for every filter. Two filters with one parameter entry give the second filter null.
    for (size_t i = 0; i < names.size(); ++i, p = p ? p->Next : nullptr) params.push_back(p);
  } else {
    return false;
  }
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i]->Type() != Tarvoni::potName) return false;
    std::uint32_t code = FilterCode(static_cast<Tarvoni::CPDFParsedName*>(names[i])->Text);
    // The chain may already hold earlier filters at this point, so after a false result the caller
    // must drop it, as the test does along with its stream.
    if (code == dfNamed) return false;
    // Parameters are read just for Flate and LZW; the other filters get null even if the file
    // supplies some.
    chain.Append(code, code == dfFlateDecode || code == dfLZWDecode ? ReadParams(parser, params[i]) : nullptr);
  }
  return true;
}

} // namespace

// Imported streams are read from their files through their source records
// and decoded by their chains; the bytes equal qpdf's decoding.
TEST(CorpusStreams, SourceStreamsDecodeLikeQpdf) {
  std::vector<std::string> files = CorpusFiles(TARVONI_CORPUS_DIR "/pdf/valid");
  NEED_CORPUS(!files.empty());
  files = corpus_sample::Take(files);
  int compared = 0;
  for (const std::string& path : files) {
    // qpdf exits with 0 for encrypted files; their streams need the ciphers.
    if (std::system(("qpdf --is-encrypted '" + path + "' 2>/dev/null").c_str()) == 0) continue;
    Tarvoni::CPDFFileParser parser;
    if (parser.OpenFile(path.c_str()) < 0) continue;
    TPDFInputFile input;
    std::string pathCopy = path;
    // Path needs writable characters, and they must stay alive as long as streams read through
    // this record. Both therefore live for the whole pass over the file.
    input.Path = &pathCopy[0];
    int perFile = 0;
    // Object 0 is the head of the free list in a PDF cross-reference table. The limit of six
    // streams keeps one large file from dominating the run.
    for (std::uint32_t i = 1; i < parser.EntryCount() && perFile < 6; ++i) {
      if ((parser.Entries()[i].KindDetail & Tarvoni::XREF_KIND_MASK) != Tarvoni::XREF_IN_USE) continue;
      std::int32_t err = 0;
      Tarvoni::CPDFParsedObj* obj = parser.GetObject(i, &err);
      if (!obj || obj->Type() != Tarvoni::potStream) continue;
      auto* dict = static_cast<Tarvoni::CPDFParsedDict*>(obj);
      CComprStream s(0);
      if (!ReadChain(parser, dict, s.Filters()) || dict->StreamLength == 0) continue;
      bool ok = false;
      std::string expect = FilteredStream(path, static_cast<int>(i), &ok);
      // No reference output means nothing to compare, so this is a skip and not a failure.
      if (!ok) continue;
      auto* src = new TStreamSource;
      src->ObjNum = static_cast<std::int32_t>(i);
      src->Offset = static_cast<std::int64_t>(dict->StreamOffset);
      src->File = &input;
      src->EncodedSize = dict->StreamLength;
      s.SetSource(src);
      SCOPED_TRACE(path + " object " + std::to_string(i));
      CStream decoded(0);
      try {
        // Decodes into another stream, leaving the filters and source in place for the Decompress
        // call below.
        s.DecodeInto(decoded, false, nullptr);
      } catch (const CDrvException& e) {
        ADD_FAILURE() << "error " << e.Code();
        continue;
      }
      std::string got(reinterpret_cast<const char*>(decoded.GetBuffer(0)), decoded.GetSize());
      EXPECT_EQ(got.size(), expect.size());
      // A plain boolean check keeps binary data out of the failure message; the sizes are compared
      // separately to give a readable hint.
      EXPECT_TRUE(got == expect);
      // Decompressing in place gives the same bytes and plain data.
      s.Decompress();
      EXPECT_TRUE(s.Filters().IsEmpty());
      EXPECT_EQ(s.GetSource(), nullptr);
      EXPECT_TRUE(std::string(reinterpret_cast<const char*>(s.GetBuffer(0)), s.GetSize()) == expect);
      ++compared;
      ++perFile;
    }
  }
  // Without this floor the test would pass even if every stream had been skipped on the way.
  EXPECT_GE(compared, corpus_sample::AtLeast(100));
  std::printf("compared %d streams\n", compared);
}

}  // namespace corpus_stream_test
