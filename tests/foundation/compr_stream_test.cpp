/*
 * Checks streams that carry a chain of PDF filters: writing the /Filter and /DecodeParms entries,
 * compressing, decoding, and reading imported data from its source file. A stream holds its bytes
 * in memory or points to a place in an input file, and its filter list tells how those bytes are
 * encoded, with the first entry undone first. Compressing adds to that list and decompressing
 * empties it, so the tests check bytes and list together. Reference data comes from zlib and from
 * a small ASCII85 encoder.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/drv_compr_stream.h"
#include "foundation/drv_exception.h"
#include "foundation/drv_stream_errors.h"
#include "test_build.h"

namespace compr_stream_test {

using namespace DOCDRV;

namespace {

// The qualified GetSize counts the bytes in the buffer. CComprStream's own GetSize also reports
// the encoded size of data that is still in its file, which would read past the buffer here.
std::string Contents(CStream& s) {
  if (!s.GetBuffer(0)) return std::string();
  return std::string(reinterpret_cast<const char*>(s.GetBuffer(0)), s.CStream::GetSize());
}

std::string Zlib(const std::string& in) {
  // compressBound gives the largest possible output, so the buffer can't be too small. compress
  // then lowers n to the real length.
  uLongf n = compressBound(static_cast<uLong>(in.size()));
  std::string out(n, '\0');
  compress(reinterpret_cast<Bytef*>(&out[0]), &n, reinterpret_cast<const Bytef*>(in.data()), in.size());
  out.resize(n);
  return out;
}

std::string Inflate(const std::string& in, size_t expect) {
  // The 16 spare bytes let data slightly longer than expected come through and show up as a
  // difference, and they keep the buffer non-empty when 0 bytes are expected.
  std::string out(expect + 16, '\0');
  uLongf n = out.size();
  if (uncompress(reinterpret_cast<Bytef*>(&out[0]), &n, reinterpret_cast<const Bytef*>(in.data()),
                 in.size()) != Z_OK)
    return "<bad>";
  out.resize(n);
  return out;
}

std::string Ascii85(const std::string& in) {
  std::string out;
  size_t i = 0;
  // Each full group of four bytes becomes five base-85 digits, most significant first, which is
  // why the array is filled from its end. A group of zeros is shortened to z.
  for (; i + 4 <= in.size(); i += 4) {
    std::uint32_t v = 0;
    for (int k = 0; k < 4; ++k) v = v << 8 | static_cast<std::uint8_t>(in[i + k]);
    if (v == 0) {
      out += 'z';
      continue;
    }
    char g[5];
    for (int k = 4; k >= 0; --k) {
      g[k] = static_cast<char>('!' + v % 85);
      v /= 85;
    }
    out.append(g, 5);
  }
  // A tail of 1 to 3 bytes is padded with zeros and written as one digit more than it has bytes.
  // The single byte 0x78 becomes GQ. The z short form is not used here.
  if (i < in.size()) {
    std::uint32_t v = 0;
    size_t rest = in.size() - i;
    for (size_t k = 0; k < 4; ++k) v = v << 8 | (k < rest ? static_cast<std::uint8_t>(in[i + k]) : 0);
    char g[5];
    for (int k = 4; k >= 0; --k) {
      g[k] = static_cast<char>('!' + v % 85);
      v /= 85;
    }
    out.append(g, rest + 1);
  }
  return out + "~>";
}

std::string Filters(const CFilterList& chain, bool hasSource) {
  CStream out(0);
  WriteFilterArray(chain, out, hasSource);
  return Contents(out);
}

std::vector<std::uint32_t> Codes(const CFilterList& chain) {
  std::vector<std::uint32_t> v;
  for (const TFilterEntry* e = chain.Head(); e; e = e->Next) v.push_back(e->Code);
  return v;
}

std::string PlainText() {
  std::string s;
  // The lines are nearly alike so that the text shrinks to well below a third, which the
  // compression test demands.
  for (int k = 0; k < 3000; ++k) s += "q 1 0 0 1 " + std::to_string(k) + " 0 cm Q\n";
  return s;
}

// A file holding some bytes before the encoded data, like a PDF does.
struct CTempInput {
  std::string path;
  TPDFInputFile file;
  std::int64_t offset = 0;
  explicit CTempInput(const std::string& encoded, const char* name) {
    // The name must differ between inputs that exist at the same time, since they share one
    // directory and the destructor removes the file.
    path = std::string(test_build::OutputRoot()) + "/" + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::string head = "%PDF-1.7\n1 0 obj <</Length 42>>stream\r\n";
    offset = static_cast<std::int64_t>(head.size());
    std::fwrite(head.data(), 1, head.size(), f);
    std::fwrite(encoded.data(), 1, encoded.size(), f);
    std::fputs("\nendstream\n", f);
    std::fclose(f);
    // Path points into this object's own string, so the object must not be copied or moved. The
    // test with seven files keeps them behind unique_ptr for that reason.
    file.Path = &path[0];
  }
  ~CTempInput() { std::remove(path.c_str()); }
  // Makes a new record for each stream. The record points back to `file`, so this object has to
  // outlive any reading through it.
  TStreamSource* Source(std::uint32_t size) {
    auto* s = new TStreamSource;
    s->ObjNum = 1;
    s->Offset = offset;
    s->File = &file;
    s->EncodedSize = size;
    return s;
  }
};

} // namespace

TEST(FilterArray, WritesFilterAndDecodeParmsEntries) {
  {
    CFilterList c;
    c.Append(dfFlateDecode);
    EXPECT_EQ(Filters(c, false), "/Filter/FlateDecode");
  }
  {
    CFilterList c;
    auto* p = new CFlateDecodeParams;
    p->Predictor = 12;
    p->Colors = 3;
    p->Columns = 100;
    c.Append(dfFlateDecode, p);
    EXPECT_EQ(Filters(c, false), "/Filter/FlateDecode/DecodeParms<</Predictor 12/Colors 3/Columns 100>>");
  }
  {
    CFilterList c;
    c.Append(dfCrypt);
    c.Append(dfFlateDecode);
    // As soon as one filter has parameters, the other gets null, so that both arrays have the same
    // length and order.
    EXPECT_EQ(Filters(c, false), "/Filter[/Crypt/FlateDecode]/DecodeParms[<</Name/StdCF>>null]");
  }
  {
    CFilterList c;
    c.Append(dfASCIIHexDecode);
    c.Append(dfDCTDecode);
    EXPECT_EQ(Filters(c, false), "/Filter[/ASCIIHexDecode/DCTDecode]");
  }
  {
    CFilterList c;
    c.Append(dfASCII85Decode);
    c.Append(dfFlateDecode);
    // With a source, earlier layers are undone before writing, so they are not listed. In these
    // cases the last entry alone survives, and only if it is Flate or LZW. A chain ending in
    // ASCIIHex therefore writes nothing.
    EXPECT_EQ(Filters(c, true), "/Filter/FlateDecode");
  }
  {
    CFilterList c;
    c.Append(dfFlateDecode);
    c.Append(dfASCIIHexDecode);
    EXPECT_EQ(Filters(c, true), "");
  }
  {
    CFilterList c;
    c.Append(dfLZWDecode);
    c.Append(dfFlateDecode);
    EXPECT_EQ(Filters(c, true), "/Filter/FlateDecode");
    CFilterList l;
    l.Append(dfLZWDecode);
    EXPECT_EQ(Filters(l, true), "/Filter/LZWDecode");
  }
  {
    CFilterList c;
    auto* lzw = new CFlateDecodeParams;
    lzw->EarlyChange = 0;
    c.Append(dfLZWDecode, lzw);
    c.Append(dfRunLengthDecode);
    c.Append(dfASCII85Decode);
    auto* ccitt = new CCCITTDecodeParams;
    ccitt->K = -1;
    ccitt->BlackIs1 = 1;
    ccitt->Rows = 20;
    c.Append(dfCCITTFaxDecode, ccitt);
    // The space in the name has to be written as #20, since a bare space would end a PDF name.
    c.Append(dfNamed, nullptr, "My Filter");
    EXPECT_EQ(Filters(c, false),
              "/Filter[/LZWDecode/RunLengthDecode/ASCII85Decode/CCITTFaxDecode/My#20Filter]"
              "/DecodeParms[<</EarlyChange 0>>null null<</BlackIs1 true/Columns 1728/K -1/Rows 20>>null]");
  }
  {
    CFilterList c;
    auto* j = new CJBIG2DecodeParams;
    c.Append(dfJBIG2Decode, j);
    // JBIG2 parameters without a globals stream can't be written and throw. Once an object is set,
    // its number is written as an indirect reference.
    EXPECT_THROW(Filters(c, false), CDrvException);
    CStreamObj globals;
    globals.SetObjNum(17);
    j->Globals = &globals;
    EXPECT_EQ(Filters(c, false), "/Filter/JBIG2Decode/DecodeParms<</JBIG2Globals 17 0 R>>");
  }
}

TEST(FilterList, CountsAndQueries) {
  CFilterList c;
  c.Append(dfNone);
  c.Append(dfASCII85Decode);
  c.Append(dfFlateDecode);
  c.Append(dfNone);
  // Empty entries are never counted, and passing true leaves out the ASCII85 filter as well.
  EXPECT_EQ(c.CountFilters(false), 2);
  EXPECT_EQ(c.CountFilters(true), 1);
  EXPECT_TRUE(c.RemoveNullFilters());
  EXPECT_EQ(Codes(c), (std::vector<std::uint32_t>{dfASCII85Decode, dfFlateDecode}));
  EXPECT_TRUE(c.HasNoImageFilter());
  c.Append(dfDCTDecode);
  EXPECT_FALSE(c.HasNoImageFilter());
  CFilterList ascii;
  ascii.Append(dfASCIIHexDecode);
  EXPECT_FALSE(ascii.RemoveNullFilters());
  EXPECT_FALSE(ascii.IsRunLengthOnly());
}

TEST(ComprStream, CompressAddsOneFlateEntryAndNeverCompressesTwice) {
  CComprStream s(0);
  s.Write("0123456789", 10);
  std::int32_t n = s.Compress(1, false);
  ASSERT_GT(n, 0);
  EXPECT_EQ(Codes(s.Filters()), (std::vector<std::uint32_t>{dfFlateDecode}));
  EXPECT_EQ(Inflate(Contents(s), 10), "0123456789");
  // A second call finds the Flate entry, returns the old size and leaves the data alone, whatever
  // level or flag it is given.
  EXPECT_EQ(s.Compress(1, false), n);
  EXPECT_EQ(Codes(s.Filters()).size(), 1u);
  EXPECT_EQ(s.Compress(0, true), n);

  CComprStream rl(0);
  // Run-length data: 2 announces three literal bytes, and 0x80 ends the data. The literal is split
  // because the hex escape would otherwise swallow the letters abc as further digits.
  rl.Write("\x02" "abc\x80", 5);
  rl.Filters().Append(dfRunLengthDecode);
  ASSERT_GT(rl.Compress(3, true), 0);
  // The new Flate layer is the outermost, so it goes to the front and is undone first.
  EXPECT_EQ(Codes(rl.Filters()), (std::vector<std::uint32_t>{dfFlateDecode, dfRunLengthDecode}));
  rl.Decompress();
  EXPECT_EQ(Contents(rl), "abc");
  EXPECT_TRUE(rl.Filters().IsEmpty());
}

TEST(ComprStream, SameDataMeansTheSameBytesUnderTheSameFilters) {
  auto make = [](const char* bytes, std::uint32_t filter) {
    auto s = std::make_unique<CComprStream>(0);
    s->Write(bytes, static_cast<std::uint32_t>(std::strlen(bytes)));
    if (filter != dfNone) s->Filters().Append(filter);
    return s;
  };
  const auto plain = make("0 0 4 4 re f", dfNone);
  EXPECT_TRUE(plain->HasSameData(*make("0 0 4 4 re f", dfNone)));
  EXPECT_FALSE(plain->HasSameData(*make("0 0 4 5 re f", dfNone)));
  EXPECT_FALSE(plain->HasSameData(*make("0 0 4 4 re", dfNone)));
  // Identical bytes still differ when one side counts as Flate data, because they would decode to
  // something else.
  EXPECT_FALSE(plain->HasSameData(*make("0 0 4 4 re f", dfFlateDecode)));
  EXPECT_TRUE(make("", dfNone)->HasSameData(*make("", dfNone)));
}

TEST(ComprStream, CompressThenDecompressRestoresTheData) {
  std::string plain = PlainText();
  for (int level : {1, 2, 3}) {
    CComprStream s(0);
    s.Write(plain.data(), static_cast<std::uint32_t>(plain.size()));
    ASSERT_GT(s.Compress(level, true), 0);
    EXPECT_LT(s.GetSize(), plain.size() / 3);
    EXPECT_EQ(Inflate(Contents(s), plain.size()), plain);
    s.Decompress();
    EXPECT_EQ(Contents(s), plain);
    // Decompress also rewinds, so a reader starts at the first byte of the restored data.
    EXPECT_EQ(s.GetPosition(), 0u);
  }
}

TEST(ComprStream, DecodeIntoSeparatesTextWhenNeeded) {
  CComprStream part(0);
  part.Write("BT ET", 5);
  CStream target(0);
  target.Write("q", 1);
  // A newline is inserted only when the target ends in a character that could run together with
  // the next operator. A target that is empty or ends in a blank gets none.
  part.DecodeInto(target, true, nullptr);
  EXPECT_EQ(Contents(target), "q\nBT ET");
  CStream blank(0);
  blank.Write("q ", 2);
  part.DecodeInto(blank, true, nullptr);
  EXPECT_EQ(Contents(blank), "q BT ET");
  // An encoded stream is decoded on the way and keeps its chain.
  CComprStream packed(0);
  std::string z = Zlib("1 0 0 RG");
  packed.Write(z.data(), static_cast<std::uint32_t>(z.size()));
  packed.Filters().Append(dfFlateDecode);
  CStream empty(0);
  packed.DecodeInto(empty, true, nullptr);
  EXPECT_EQ(Contents(empty), "1 0 0 RG");
  EXPECT_FALSE(packed.Filters().IsEmpty());
  CStream copy(0);
  EXPECT_EQ(packed.DecompressTo(copy, 0xFFFFFFFF), 8);
  EXPECT_EQ(Contents(copy), "1 0 0 RG");
}

TEST(ComprStream, UnsupportedFiltersAreErrorsAndUndecodableDataIsEmpty) {
  TFilterEntry dct;
  dct.Code = dfDCTDecode;
  std::uint8_t bytes[4] = {0xFF, 0xD8, 0xFF, 0xD9};
  std::uint8_t* data = bytes;
  bool owned = false;
  // A single decoding step reports an image filter through its return code instead of throwing.
  EXPECT_EQ(DecodeFilterStep(dct, data, 4, owned, true), ERR_UNSUPPORTED_FILTER);
  // Damaged data of which nothing decodes is an empty result, not an error.
  CComprStream s(0);
  s.Write("not flate data", 14);
  s.Filters().Append(dfFlateDecode);
  CStream target(0);
  EXPECT_EQ(s.DecompressTo(target, 100), 0);
  EXPECT_EQ(target.GetSize(), 0u);
  s.DecodeInto(target, true, nullptr);
  EXPECT_EQ(target.GetSize(), 0u);
  s.Decompress();
  EXPECT_EQ(s.GetSize(), 0u);
  EXPECT_TRUE(s.Filters().IsEmpty());
}

TEST(ComprStream, ImportedStreamsAreReadFromTheirFileWhenNeeded) {
  std::string plain = PlainText();
  std::string encoded = Ascii85(Zlib(plain));
  CTempInput input(encoded, "compr_source.bin");
  CComprStream s(0);
  s.SetSource(input.Source(static_cast<std::uint32_t>(encoded.size())));
  s.Filters().Append(dfASCII85Decode);
  s.Filters().Append(dfFlateDecode);
  // Nothing has been read yet, so the size is that of the encoded data in the file.
  EXPECT_EQ(s.GetSize(), encoded.size());
  EXPECT_EQ(Filters(s.Filters(), true), "/Filter/FlateDecode");
  CStream target(0);
  s.DecodeInto(target, false, nullptr);
  EXPECT_EQ(Contents(target), plain);
  s.Decompress();
  // Once decoded, the data lives in memory and the link to the file is gone. The second stream
  // below therefore needs a source record of its own.
  EXPECT_EQ(s.GetSource(), nullptr);
  EXPECT_EQ(Contents(s), plain);

  // Recompress undoes ASCII85 and keeps the last Flate layer encoded.
  CComprStream r(0);
  r.SetSource(input.Source(static_cast<std::uint32_t>(encoded.size())));
  r.Filters().Append(dfASCII85Decode);
  r.Filters().Append(dfFlateDecode);
  EXPECT_EQ(r.Recompress(1, true), 0);
  EXPECT_EQ(Codes(r.Filters()), (std::vector<std::uint32_t>{dfFlateDecode}));
  EXPECT_TRUE(r.GetStreamFlags() & CStream::kStillEncoded);
  EXPECT_EQ(Inflate(Contents(r), plain.size()), plain);

  // A missing file cannot be reopened.
  TPDFInputFile gone;
  gone.Path = const_cast<char*>("/no/such/file.pdf");
  CComprStream g(0);
  auto* src = new TStreamSource;
  src->File = &gone;
  src->EncodedSize = 10;
  g.SetSource(src);
  g.Filters().Append(dfFlateDecode);
  // EXPECT_THROW could check the type only, and the error code matters here too.
  try {
    g.Decompress();
    FAIL() << "no exception";
  } catch (const CDrvException& e) {
    EXPECT_EQ(e.Code(), ERR_OPEN_PROXY);
  }
  // After the failure the source must still be set, otherwise the stream would have neither data
  // nor a place to get it from.
  EXPECT_NE(g.GetSource(), nullptr);
}

TEST(ComprStream, SeventhReopenedFileClosesTheFifthSlot) {
  TReopenedFiles list;
  std::vector<std::unique_ptr<CTempInput>> files;
  for (int k = 0; k < 7; ++k) {
    files.push_back(std::make_unique<CTempInput>("x", ("reopen" + std::to_string(k)).c_str()));
    files.back()->file.Reopened = &list;
    ASSERT_TRUE(ReopenInputFile(files.back()->file));
  }
  // Six files may be open at once. The seventh closes the file with index 4 and takes the last
  // slot itself, while file 5 moves to slot 0 and file 0 to slot 1.
  EXPECT_EQ(list.Count, 6);
  EXPECT_EQ(files[4]->file.Stream.GetFile(), nullptr);
  EXPECT_NE(files[5]->file.Stream.GetFile(), nullptr);
  EXPECT_EQ(list.Slots[0], &files[5]->file);
  EXPECT_EQ(list.Slots[1], &files[0]->file);
  EXPECT_EQ(list.Slots[5], &files[6]->file);
}

TEST(ComprStream, JoinStreamsConcatenatesDecodedContent) {
  CStreamObj a, b, c;
  a.Write("q", 1);
  std::string z = Zlib("0 0 m 10 10 l S");
  b.Write(z.data(), static_cast<std::uint32_t>(z.size()));
  b.Filters().Append(dfFlateDecode);
  c.Write(" Q", 2);
  a.Next = &b;
  b.Next = &c;
  CStream target(0);
  JoinStreams(&a, target);
  // The separator depends on how the target ends and not on how the next part begins, so " Q" gets
  // a newline although it starts with a blank.
  EXPECT_EQ(Contents(target), "q\n0 0 m 10 10 l S\n Q");
  EXPECT_EQ(a.GetTypeCode(), otStreamObj);
  EXPECT_TRUE(a.IsUsed());
}

TEST(ComprStream, StreamDecodingToNothingStillSeparates) {
  CStreamObj a, b;
  a.Write("q", 1);
  // Compressed empty text is not empty itself, so this stream has bytes but decodes to none. The
  // newline is expected all the same.
  const std::string empty = Zlib("");
  b.Write(empty.data(), static_cast<std::uint32_t>(empty.size()));
  b.Filters().Append(dfFlateDecode);
  a.Next = &b;
  CStream target(0);
  JoinStreams(&a, target);
  EXPECT_EQ(Contents(target), "q\n");
}

TEST(ComprStream, ChecksumIsCopied) {
  CComprStream s(0);
  // No checksum exists until one is set, so callers must expect null.
  EXPECT_EQ(s.GetChecksum(), nullptr);
  std::uint8_t sum[16];
  for (int k = 0; k < 16; ++k) sum[k] = static_cast<std::uint8_t>(k * 3);
  EXPECT_EQ(s.SetChecksum(sum), 0);
  EXPECT_EQ(std::memcmp(s.GetChecksum(), sum, 16), 0);
}

}  // namespace compr_stream_test
