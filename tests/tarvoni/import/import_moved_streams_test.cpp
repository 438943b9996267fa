// Streams of imported pages out of memory: past the document's budget the
// stored bytes of copied streams are read again from the import file when
// the document is written, or go to the spill file where the file cannot be
// read again (a caller's buffer, an encrypted file). The written file is
// the one a merge held wholly in memory gives; an import file that changed
// or became shorter before the close fails the close with its name.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "hand_made_files.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/reader/pdf_file_parser.h"
#include "tarvoni/reader/reader_test_support.h"
#include "test_build.h"

namespace import_moved_streams_test {

namespace {

constexpr std::uint64_t kKeepInMemory = ~0ull;
constexpr std::uint32_t kImportAll = 0x8FFFFFFEu;

// Files of one test carry its name: tests of this program run in several
// processes at once, and a source one test rewrites must not change under
// another's merge.
std::string Path(const std::string& name) {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  return std::string(test_build::OutputRoot()) + "/import_moved_" + (test ? std::string(test->name()) + "_" : "") + name;
}

// The file ID, the dates and the XMP document ID come from the clock.
std::string WithoutClock(const std::string& s) {
  static const std::regex kClock(
      "/ID ?\\[[^\\]]*\\]|D:[0-9]{14}[^)]*|[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}[^<]*|uuid:[0-9a-f-]{36}");
  return std::regex_replace(s, kClock, "#");
}

// Bytes that are no text, so that a stream read from a wrong place shows.
std::string Binary(std::size_t n, unsigned seed) {
  std::string out(n, '\0');
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<char>((i * 131u + seed * 7u + (i >> 3)) & 0xFF);
  return out;
}

std::string Content(int page) {
  std::string out = "q 40 0 0 40 20 20 cm /Im1 Do Q /Fm1 Do\n";
  for (int i = 0; i < 60; ++i)
    out += std::to_string(10 + (i * 7 + page) % 180) + " " + std::to_string(10 + (i * 13) % 180) + " m " +
           std::to_string(5 + i % 40) + " " + std::to_string(190 - i % 50) + " l S\n";
  return out;
}

// Three pages: content of one stream, of two streams and a page sharing
// the first page's stream; an image, a form and a stream reached through
// a copied value of the page.
std::string SourceFile() {
  using hand_made_files::OnePage;
  const std::string resources = "/Resources << /XObject << /Im1 9 0 R /Fm1 10 0 R >> >>";
  std::vector<ReaderTest::TObject> objects = {
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 /MediaBox [0 0 200 200] >>"},
      {3, "<< /Type /Page /Parent 2 0 R /Contents 6 0 R " + resources +
              " /PieceInfo << /TarvoniTest << /LastModified (D:20240101000000Z) /Private 11 0 R >> >> >>"},
      {4, "<< /Type /Page /Parent 2 0 R /Contents [7 0 R 8 0 R] " + resources + " >>"},
      {5, "<< /Type /Page /Parent 2 0 R /Contents 6 0 R " + resources + " >>"},
      {6, import_fixture::Stream("", Content(1))},
      {7, import_fixture::Stream("", Content(2))},
      {8, import_fixture::Stream("", Content(3))},
      {9, import_fixture::Stream("/Type /XObject /Subtype /Image /Width 16 /Height 16 /ColorSpace /DeviceRGB "
                                 "/BitsPerComponent 8",
                                 Binary(16 * 16 * 3, 1))},
      {10, import_fixture::Stream("/Type /XObject /Subtype /Form /BBox [0 0 50 50]", "0 0 1 rg 5 5 40 40 re f")},
      {11, import_fixture::Stream("", Binary(3000, 2))},
  };
  return ReaderTest::MakePdf(objects);
}

// The source as given, and with its streams compressed by qpdf.
std::string PlainSource() {
  const std::string path = Path("plain.pdf");
  engineobj_test::WriteFile(path, SourceFile());
  return path;
}

std::string FlateSource() {
  const std::string path = Path("flate.pdf");
  engineobj_test::RunTool("qpdf --object-streams=disable --compress-streams=y '" + PlainSource() + "' '" + path + "'");
  return path;
}

// The source encrypted with AES-128 (user password "user").
std::string EncryptedSource() {
  const std::string path = Path("encrypted.pdf");
  engineobj_test::RunTool("qpdf --object-streams=disable --encrypt user owner 128 --use-aes=y -- '" + FlateSource() +
                          "' '" + path + "'");
  return path;
}

struct TMerge {
  std::uint64_t Budget = kKeepInMemory;
  std::vector<std::string> Files;
  const char* Password = nullptr;
  // Imports from a copy of the file in a buffer the engine borrows, freed
  // after CloseImportFile.
  bool FromBuffer = false;
  // Runs after the imports, before the close.
  std::function<void(Tarvoni::CPDF&)> BeforeClose;
  // The document is written encrypted with these passwords.
  bool Encrypt = false;
  // Output file (empty: memory).
  std::string Output;
  // The folder of the spill file (empty: the system's).
  std::string SpillFolder;
};

struct TResult {
  std::int32_t Closed = -1;
  std::string Bytes;
  std::string Error;
  std::uint64_t Spilled = 0;
};

TResult Merge(const TMerge& m) {
  TResult result;
  Tarvoni::CPDF pdf;
  std::srand(1);  // resource names are drawn from rand()
  pdf.SetClosedContentBudget(m.Budget);
  if (!m.SpillFolder.empty()) {
    EXPECT_EQ(pdf.SetUseSwapFileEx(false, 0, m.SpillFolder.c_str()), 0);
  }
  EXPECT_EQ(pdf.CreateNewPDFA(m.Output.empty() ? nullptr : m.Output.c_str()), 0);
  EXPECT_EQ(pdf.SetImportFlags(kImportAll), 0);
  for (const std::string& file : m.Files) {
    std::string bytes;
    if (m.FromBuffer) {
      bytes = engineobj_test::ReadFile(file);
      char* buffer = static_cast<char*>(std::malloc(bytes.size()));
      std::memcpy(buffer, bytes.data(), bytes.size());
      EXPECT_GE(pdf.OpenImportBuffer(buffer, static_cast<std::uint32_t>(bytes.size()), Tarvoni::ptDontCopyBuf,
                                     m.Password),
                0);
      EXPECT_GE(pdf.ImportPDFFile(static_cast<std::uint32_t>(pdf.GetPageCount() + 1), 1.0, 1.0), 0);
      EXPECT_EQ(pdf.CloseImportFile(), 0);
      // Whatever the engine still wanted of the buffer would now be garbage.
      std::memset(buffer, 'x', bytes.size());
      std::free(buffer);
      continue;
    }
    EXPECT_GE(pdf.OpenImportFileA(file.c_str(), 0, m.Password), 0) << file;
    EXPECT_GE(pdf.ImportPDFFile(static_cast<std::uint32_t>(pdf.GetPageCount() + 1), 1.0, 1.0), 0);
    EXPECT_EQ(pdf.CloseImportFile(), 0);
  }
  if (m.BeforeClose) m.BeforeClose(pdf);
  result.Spilled = pdf.SpilledContentBytes();
  result.Closed = m.Encrypt ? pdf.CloseFileEx("open", "owner", 1 /* 128-bit RC4 */, 0) : pdf.CloseFile();
  if (result.Closed < 0) {
    const char* text = pdf.GetErrorMessage();
    result.Error = text ? text : "";
    return result;
  }
  if (m.Output.empty()) {
    std::uint32_t size = 0;
    const std::uint8_t* bytes = pdf.GetBuffer(&size);
    if (bytes) result.Bytes.assign(reinterpret_cast<const char*>(bytes), size);
  } else {
    result.Bytes = engineobj_test::ReadFile(m.Output);
  }
  return result;
}

bool QpdfAccepts(const std::string& name, const std::string& bytes, const char* password = nullptr) {
  const std::string path = Path(name);
  engineobj_test::WriteFile(path, bytes);
  std::string report;
  const bool ok = engineobj_test::QpdfCheck(path, &report) ||
                  (password && engineobj_test::RunTool("qpdf --password=" + std::string(password) + " --check '" +
                                                       path + "' 2>&1")
                                       .find("No syntax or stream encoding errors") != std::string::npos);
  EXPECT_TRUE(ok) << report;
  return ok;
}

} // namespace

// Plain and compressed streams left in the import file past a budget of
// nothing, and a budget that keeps some in memory: the file written is the
// one the merge held in memory gives, and nothing went to the spill file.
TEST(ImportMovedStreams, StreamsReadAgainFromTheImportFileGiveTheSameFile) {
  for (const std::string& source : {PlainSource(), FlateSource()}) {
    TMerge merge;
    merge.Files = {source, source};
    const TResult kept = Merge(merge);
    ASSERT_EQ(kept.Closed, 0) << kept.Error;
    for (const std::uint64_t budget : {std::uint64_t{0}, std::uint64_t{2500}}) {
      merge.Budget = budget;
      const TResult moved = Merge(merge);
      ASSERT_EQ(moved.Closed, 0) << moved.Error;
      EXPECT_EQ(moved.Spilled, 0u) << source;
      EXPECT_EQ(WithoutClock(moved.Bytes), WithoutClock(kept.Bytes)) << source << ", budget " << budget;
      QpdfAccepts("moved.pdf", moved.Bytes);
    }
  }
}

// An import file cut short, rewritten in place or removed between the
// import and the close: the close fails and names the file; the same
// change after a merge held in memory does not matter.
TEST(ImportMovedStreams, ImportFileChangedBeforeTheCloseFailsTheClose) {
  struct TCase {
    const char* Name;
    std::function<void(const std::string&)> Change;
    // The engine may still hold the file open, and its bytes as they were
    // are then read from it.
    bool MayStillRead = false;
  };
  const std::vector<TCase> cases = {
      {"cut short",
       [](const std::string& path) {
         const std::string bytes = engineobj_test::ReadFile(path);
         ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(bytes.size() / 2)), 0);
       }},
      {"rewritten",
       [](const std::string& path) {
         std::string bytes = engineobj_test::ReadFile(path);
         for (char& c : bytes) c = c == '0' ? '1' : c;
         ::usleep(20000);  // a time stamp of its own
         engineobj_test::WriteFile(path, bytes);
       }},
      {"removed", [](const std::string& path) { ASSERT_EQ(std::remove(path.c_str()), 0); }, true},
  };
  // The operation that writes the streams: the close, or before it
  // FlushPages or a conversion that writes each page once checked.
  constexpr std::int32_t kNormalize = 1, kFlushPagesOption = 0x20000000;
  const std::vector<std::pair<const char*, std::function<std::int32_t(Tarvoni::CPDF&)>>> operations = {
      {"CloseFile", nullptr},
      {"FlushPages", [](Tarvoni::CPDF& pdf) { return pdf.FlushPages(0); }},
      {"CheckConformance",
       [&](Tarvoni::CPDF& pdf) {
         return pdf.CheckConformance(kNormalize, kFlushPagesOption, nullptr, nullptr, nullptr);
       }},
  };
  for (const auto& [operation, writeEarly] : operations) {
    const bool flush = writeEarly != nullptr;
    for (const TCase& c : cases) {
      SCOPED_TRACE(std::string(c.Name) + ", " + operation);
      std::string kept;
      for (const std::uint64_t budget : {kKeepInMemory, std::uint64_t{0}}) {
        const std::string source = Path("changed.pdf");
        engineobj_test::WriteFile(source, engineobj_test::ReadFile(FlateSource()));
        TMerge merge;
        merge.Budget = budget;
        merge.Files = {source};
        merge.Output = Path("changed_out.pdf");
        std::remove(merge.Output.c_str());
        std::int32_t flushed = 0;
        std::string flushError;
        merge.BeforeClose = [&](Tarvoni::CPDF& pdf) {
          c.Change(source);
          if (!flush) return;
          flushed = writeEarly(pdf);
          if (flushed < 0) flushError = pdf.GetErrorMessage();
        };
        const TResult result = Merge(merge);
        if (budget == kKeepInMemory) {
          EXPECT_GE(flushed, 0) << flushError;
          EXPECT_EQ(result.Closed, 0) << result.Error;
          QpdfAccepts("changed_kept.pdf", result.Bytes);
          kept = result.Bytes;
          continue;
        }
        if (c.MayStillRead && flushed >= 0 && result.Closed == 0) {
          // Pages written early stand elsewhere in the file.
          if (!flush) {
            EXPECT_EQ(WithoutClock(result.Bytes), WithoutClock(kept));
          }
          QpdfAccepts("changed_read.pdf", result.Bytes);
          continue;
        }
        const std::string& error = flush ? flushError : result.Error;
        if (flush) {
          EXPECT_LT(flushed, 0);
        }
        EXPECT_LT(result.Closed, 0) << " spilled " << result.Spilled;
        EXPECT_NE(error.find("The import file \""), std::string::npos) << error;
        EXPECT_NE(error.find("_changed.pdf\""), std::string::npos) << error;
        // No file with missing or wrong streams is left behind (a file the
        // engine wrote nothing to yet stays, empty).
        EXPECT_TRUE(!engineobj_test::FileExists(merge.Output) || engineobj_test::ReadFile(merge.Output).empty());
        if (!c.MayStillRead) {
          EXPECT_NE(error.find(c.Name[0] == 'c' ? "is shorter" : "changed"), std::string::npos);
        }
      }
    }
  }
}

// Merges once within the budget and once with a budget of 0 (everything
// past it), the second with `moved` applied first; the two files must be
// the same and the second pass qpdf --check. Returns the second merge.
TResult MergeMovedLikeKept(TMerge merge, const char* name, const std::function<void(TMerge&)>& moved = {}) {
  const TResult kept = Merge(merge);
  EXPECT_EQ(kept.Closed, 0) << kept.Error;
  merge.Budget = 0;
  if (moved) moved(merge);
  TResult result = Merge(merge);
  EXPECT_EQ(result.Closed, 0) << result.Error;
  EXPECT_EQ(WithoutClock(result.Bytes), WithoutClock(kept.Bytes));
  QpdfAccepts(name, result.Bytes);
  return result;
}

// A buffer the engine only borrowed is freed after CloseImportFile: its
// streams went to the spill file before and the file is the same.
TEST(ImportMovedStreams, CallerBufferFreedAfterCloseImportFile) {
  TMerge merge;
  merge.Files = {FlateSource(), PlainSource()};
  merge.FromBuffer = true;
  EXPECT_GT(MergeMovedLikeKept(merge, "buffer.pdf").Spilled, 0u);
}

// An encrypted file's streams are decrypted when read: they go to the
// spill file, and the unencrypted document is the same.
TEST(ImportMovedStreams, EncryptedFileIntoPlainDocument) {
  TMerge merge;
  merge.Files = {EncryptedSource(), FlateSource()};
  merge.Password = "user";
  EXPECT_GT(MergeMovedLikeKept(merge, "from_encrypted.pdf").Spilled, 0u);
}

// A spill file that cannot be made (as on a full disk) keeps the decrypted
// streams in memory, and the file is the same.
TEST(ImportMovedStreams, StreamsStayInMemoryWhenTheSpillFileFails) {
  TMerge merge;
  merge.Files = {EncryptedSource()};
  merge.Password = "user";
  const TResult moved =
      MergeMovedLikeKept(merge, "spill_failed.pdf", [](TMerge& m) { m.SpillFolder = Path("no such folder"); });
  EXPECT_EQ(moved.Spilled, 0u);
}

// A plain file's streams read again from it are encrypted for the output
// as those held in memory are: qpdf decrypts both to the same file.
TEST(ImportMovedStreams, PlainFileIntoEncryptedDocument) {
  TMerge merge;
  merge.Files = {FlateSource(), PlainSource()};
  merge.Encrypt = true;
  std::string decrypted[2];
  for (int moved = 0; moved < 2; ++moved) {
    merge.Budget = moved ? 0 : kKeepInMemory;
    const TResult result = Merge(merge);
    ASSERT_EQ(result.Closed, 0) << result.Error;
    EXPECT_EQ(result.Spilled, 0u);
    ASSERT_TRUE(QpdfAccepts("encrypted.pdf", result.Bytes, "owner"));
    const std::string path = Path("encrypted.pdf");
    decrypted[moved] = WithoutClock(engineobj_test::RunTool("qpdf --password=owner --decrypt --static-id --qdf '" +
                                                            path + "' - 2>&1"));
  }
  EXPECT_NE(decrypted[0].find("/Im1 Do"), std::string::npos);
  EXPECT_EQ(decrypted[1], decrypted[0]);
}

// The output written over the import file whose streams are still to be
// read: they are read from a copy taken before the file is emptied.
TEST(ImportMovedStreams, OutputWrittenOverTheImportFile) {
  const std::string source = Path("over.pdf");
  TMerge merge;
  merge.Files = {source, FlateSource()};
  engineobj_test::WriteFile(source, engineobj_test::ReadFile(PlainSource()));
  const TResult kept = Merge(merge);
  ASSERT_EQ(kept.Closed, 0) << kept.Error;
  merge.Budget = 0;
  merge.BeforeClose = [&](Tarvoni::CPDF& pdf) { EXPECT_EQ(pdf.OpenOutputFileA(source.c_str()), 0); };
  const TResult moved = Merge(merge);
  ASSERT_EQ(moved.Closed, 0) << moved.Error;
  const std::string written = engineobj_test::ReadFile(source);
  EXPECT_EQ(WithoutClock(written), WithoutClock(kept.Bytes));
  QpdfAccepts("over_check.pdf", written);
}

// A file of one page without content whose name tree carries attachments,
// given the dictionary entries of their streams: its only streams are theirs.
std::string AttachmentFile(const std::string& streamEntries, const std::string& name) {
  std::vector<ReaderTest::TObject> objects = {
      {1, "<< /Type /Catalog /Pages 2 0 R /Names << /EmbeddedFiles << /Names [(a.bin) 4 0 R (b.bin) 6 0 R] >> >> >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 200 200] >>"},
      {3, "<< /Type /Page /Parent 2 0 R >>"},
      {4, "<< /Type /Filespec /F (a.bin) /UF (a.bin) /EF << /F 5 0 R >> >>"},
      {5, import_fixture::Stream("/Type /EmbeddedFile " + streamEntries, Binary(6000, 3))},
      {6, "<< /Type /Filespec /F (b.bin) /UF (b.bin) /EF << /F 7 0 R >> >>"},
      {7, import_fixture::Stream("/Type /EmbeddedFile /Subtype /text#2Fplain " + streamEntries, Content(4))},
  };
  const std::string path = Path(name);
  engineobj_test::WriteFile(path, ReaderTest::MakePdf(objects));
  return path;
}

// Attachments of an import file's name tree follow the budget as page
// streams do: data kept under filters the engine does not know are read
// again from the import file (which must then be there as it was), data
// the import decoded and compressed anew, or decrypted, go to the spill
// file. The file written is the one the merge held in memory gives.
TEST(ImportMovedStreams, AttachmentsOfTheNameTreeLeaveMemory) {
  struct TCase {
    const char* Name;
    std::string Source;
    const char* Password;
    bool ReadFromImportFile;
  };
  const std::string stored = AttachmentFile("/Filter /X.CustomDecode", "attach_stored.pdf");
  const std::string encrypted = Path("attach_encrypted.pdf");
  engineobj_test::RunTool("qpdf --object-streams=disable --encrypt user owner 128 --use-aes=y -- '" + stored + "' '" +
                          encrypted + "'");
  const std::vector<TCase> cases = {
      {"stored", stored, nullptr, true},
      {"compressed anew", AttachmentFile("", "attach_plain.pdf"), nullptr, false},
      {"decrypted", encrypted, "user", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string source = Path("attach_changed.pdf");
    engineobj_test::WriteFile(source, engineobj_test::ReadFile(c.Source));
    TMerge merge;
    merge.Files = {source};
    merge.Password = c.Password;
    // The stored bytes of an attachment as the caller reads them, or the error.
    const auto attachment = [](Tarvoni::CPDF& pdf, std::uint32_t handle) {
      Tarvoni::TPDFFileSpec record{};
      if (pdf.GetEmbeddedFile(handle, &record, false) < 0) return std::string(pdf.GetErrorMessage());
      return std::string(static_cast<const char*>(record.Buffer), record.BufSize);
    };
    // Read by the caller before the close, the data come back whole.
    std::vector<std::string> reads;
    merge.BeforeClose = [&](Tarvoni::CPDF& pdf) { reads.push_back(attachment(pdf, 1)); };
    const TResult moved = MergeMovedLikeKept(merge, "attach_moved.pdf");
    ASSERT_EQ(reads.size(), 2u);
    EXPECT_EQ(reads[1], reads[0]);
    if (c.ReadFromImportFile) {
      EXPECT_EQ(reads[1], Content(4));
    }
    EXPECT_NE(moved.Bytes.find("/EmbeddedFile"), std::string::npos);
    EXPECT_EQ(moved.Spilled == 0, c.ReadFromImportFile) << moved.Spilled;
    // Cut short before the close: what is read from it fails the read and
    // the close, naming it; what went to the spill file does not need it.
    merge.Budget = 0;
    std::string read;
    merge.BeforeClose = [&](Tarvoni::CPDF& pdf) {
      ASSERT_EQ(::truncate(source.c_str(), static_cast<off_t>(engineobj_test::ReadFile(source).size() / 4)), 0);
      read = attachment(pdf, 1);
    };
    const TResult cut = Merge(merge);
    const char* const named = "_attach_changed.pdf\" is shorter";
    if (c.ReadFromImportFile) {
      EXPECT_NE(read.find(named), std::string::npos) << read;
      EXPECT_LT(cut.Closed, 0);
      EXPECT_NE(cut.Error.find(named), std::string::npos) << cut.Error;
    } else {
      EXPECT_EQ(read, reads[0]);
      ASSERT_EQ(cut.Closed, 0) << cut.Error;
      EXPECT_EQ(WithoutClock(cut.Bytes), WithoutClock(moved.Bytes));
    }
  }
}

// The artwork of a 3D annotation and metadata packets are decoded when
// imported (the artwork compressed anew): past the budget they go to the
// spill file, and the file written is the one the merge held in memory gives.
TEST(ImportMovedStreams, ArtworkAndMetadataDecodedByTheImportLeaveMemory) {
  const std::string packet = "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>"
                             "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
                             "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'/></x:xmpmeta>"
                             "<?xpacket end='w'?>";
  std::vector<ReaderTest::TObject> objects = {
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 200 200] >>"},
      {3, "<< /Type /Page /Parent 2 0 R /Annots [4 0 R] /Metadata 6 0 R >>"},
      {4, "<< /Type /Annot /Subtype /3D /Rect [10 10 190 190] /3DD 5 0 R >>"},
      {5, import_fixture::Stream("/Type /3D /Subtype /U3D", Binary(5000, 4))},
      {6, import_fixture::Stream("/Type /Metadata /Subtype /XML", packet)},
  };
  struct TCase {
    const char* Name;
    const char* Dropped;  // from the page dictionary, to leave one kind of stream
  };
  for (const TCase& c : {TCase{"artwork", "/Metadata 6 0 R"}, TCase{"metadata", "/Annots [4 0 R]"}}) {
    SCOPED_TRACE(c.Name);
    std::vector<ReaderTest::TObject> file = objects;
    const std::string drop = c.Dropped;
    file[2].Body.replace(file[2].Body.find(drop), drop.size(), "");
    const std::string path = Path(std::string("decoded_") + c.Name + ".pdf");
    engineobj_test::WriteFile(path, ReaderTest::MakePdf(file));
    TMerge merge;
    merge.Files = {path};
    EXPECT_GT(MergeMovedLikeKept(merge, "decoded_moved.pdf").Spilled, 0u);
  }
}

} // namespace import_moved_streams_test
