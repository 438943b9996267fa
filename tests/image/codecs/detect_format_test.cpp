/*
 * Checks DetectImageFormat first on short hand-made signatures and then on the corpus, where the
 * file extension tells the expected code. For each corpus file whose format is recognised, the
 * detected code also picks a decoder, which must report the same format and read the header. Both
 * tests go through Detect, so each detection is also checked for leaving the stream at its start.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "image/image_format.h"
#include "test_requirements.h"

namespace detect_format_test {

using namespace DOCDRV;

namespace {

using Bytes = std::vector<std::uint8_t>;

std::int32_t Detect(const Bytes& bytes) {
  CByteSource src(bytes.data(), bytes.size());
  std::int32_t code = DetectImageFormat(src);
  // Detection and decoding can share one source only if the position is restored. The check is
  // non-fatal, so the code is still returned and compared.
  EXPECT_EQ(src.Tell(), 0u) << "detection puts the position back";
  return code;
}

Bytes Padded(std::initializer_list<std::uint8_t> head, std::size_t size = 16) {
  Bytes b(head);
  // Fills up with spaces to the given size; a head longer than that would be cut.
  b.resize(size, 0x20);
  return b;
}

Bytes Text(const char* s, std::size_t size = 16) {
  Bytes b(s, s + std::char_traits<char>::length(s));
  b.resize(size, 0x20);
  return b;
}

std::string Lower(std::string s) {
  // The cast matters because tolower is undefined for negative values other than EOF, which a
  // signed char can hold.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

} // namespace

TEST(DetectImageFormat, SignatureTable) {
  struct Row {
    const char* what;
    Bytes bytes;
    std::int32_t code;
  };
  // Code 0 means that no format was recognised. The "seven bytes" row holds a whole GIF signature
  // and a space and still expects 0, while the same text padded to 16 bytes is a GIF, so the
  // length counts as well as the signature.
  const Row rows[] = {
      {"PNG", Padded({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}), iffPNG},
      {"PNG with a damaged tail goes to the probes", Padded({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0B}), 0},
      {"PSD", Padded({'8', 'B', 'P', 'S', 0, 1}), iffPSD},
      {"PSD of version 2 is not read", Padded({'8', 'B', 'P', 'S', 0, 2}), 0},
      {"GIF89a", Text("GIF89a"), iffGIF},
      {"lower-case gif", Text("gif87a"), iffGIF},
      {"JPEG", Padded({0xFF, 0xD8, 0xFF, 0xE0}), iffJPEG},
      {"JPEG 2000 code stream", Padded({0xFF, 0x4F, 0xFF, 0x51}), iffJP2},
      {"other FF start", Padded({0xFF, 0xD8, 0x00}), 0},
      {"JPEG 2000 file", Padded({0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50, 0x20, 0x20}), iffJP2},
      {"BMP", Text("BM"), iffBMP},
      {"PGX", Text("PG ML "), iffPGX},
      {"PGX little-endian", Text("PG LM "), iffPGX},
      {"PBM", Text("P1\n"), iffPNM},
      {"PPM binary", Text("P6\n"), iffPNM},
      {"P7 is not PNM", Text("P7\n"), 0},
      // The TIFF probe asks libtiff to open the file: a header without a
      // readable directory is no TIFF (real files are checked over the corpus).
      {"TIFF header alone", Padded({'I', 'I', 42, 0, 8, 0, 0, 0}), 0},
      {"big-endian TIFF header alone", Padded({'M', 'M', 0, 42, 0, 0, 0, 8}), 0},
      {"bitmap without file header", Padded({0x28, 0, 0, 0, 4, 0, 0, 0}), iffDIB},
      {"seven bytes", Text("GIF89a", 7), 0},
      {"nothing", Bytes{}, 0},
      {"text", Text("hello, world"), 0},
  };
  for (const Row& r : rows) EXPECT_EQ(Detect(r.bytes), r.code) << r.what;
}

TEST(DetectImageFormat, DetectsEveryCorpusImageAndItsDecoderReadsTheHeader) {
  const std::filesystem::path root = std::filesystem::path(TARVONI_CORPUS_DIR) / "images";
  // Has to come before the loop, since recursive_directory_iterator throws when the directory does
  // not exist.
  NEED_CORPUS(std::filesystem::is_directory(root));
  // The two extensions mapped to 0 are files that detection must not claim as some other format.
  // Files with extensions not listed here are skipped.
  const std::map<std::string, std::int32_t> byExtension = {
      {".png", iffPNG}, {".bmp", iffBMP},  {".gif", iffGIF},   {".jpg", iffJPEG},
      {".jpeg", iffJPEG}, {".jp2", iffJP2}, {".jpf", iffJP2},  {".tif", iffTIFF},
      {".tiff", iffTIFF}, {".jb2", 0},      {".g3", 0},
  };
  std::size_t checked = 0, headers = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    const std::string ext = Lower(entry.path().extension().string());
    auto it = byExtension.find(ext);
    if (it == byExtension.end()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration.
    const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::int32_t code = Detect(bytes);
    // The TIFF probe is libtiff itself, so a TIFF that libtiff cannot open
    // (a damaged one) is no TIFF to the detection.
    const bool damagedFile = entry.path().string().find("/damaged/") != std::string::npos;
    // Skipped files do not count towards checked. A damaged TIFF that libtiff does open goes on
    // through the checks below.
    if (damagedFile && it->second == iffTIFF && code == 0) continue;
    EXPECT_EQ(code, it->second) << entry.path();
    ++checked;
    // Without a format there is no decoder, so this leaves the iteration before decoder is
    // dereferenced, also when the code is 0 by mistake.
    if (code == 0) {
      EXPECT_EQ(CreateImageDecoder(code, false, false), nullptr);
      continue;
    }
    std::unique_ptr<IDecoder> decoder = CreateImageDecoder(code, false, false);
    ASSERT_NE(decoder, nullptr);
    EXPECT_EQ(decoder->GetFileFormat(), code) << entry.path();
    // Damaged files may fail, but never crash or read out of bounds.
    CByteSource src(bytes.data(), bytes.size());
    // 12-bit JPEG samples are beyond the 8-bit JPEG library: a clean error.
    const std::string name = entry.path().string();
    // Matches anywhere in the path, so a folder name is enough. Such files still go through
    // ReadHeader, but its result is not judged.
    const bool damaged = name.find("damaged") != std::string::npos ||
                         name.find("badpal") != std::string::npos ||
                         name.find("monkey12") != std::string::npos;
    // TIFF directories count from 1.
    const std::int32_t rc = decoder->ReadHeader(src, code == iffTIFF ? 1 : 0);
    if (!damaged) {
      EXPECT_GE(rc, 0) << entry.path();
      // EXPECT_GE does not stop the test, so this keeps a failed header from adding misleading
      // size errors and from being counted.
      if (rc >= 0) {
        EXPECT_GT(decoder->GetWidth(), 0u) << entry.path();
        EXPECT_GT(decoder->GetHeight(), 0u) << entry.path();
        ++headers;
      }
    }
  }
  // The lower bounds make the test fail if the corpus is incomplete or most files are skipped; the
  // loop alone would pass with nothing checked.
  EXPECT_GT(checked, 180u);
  EXPECT_GT(headers, 140u);
}

}  // namespace detect_format_test
