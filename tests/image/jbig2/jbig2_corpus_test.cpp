// The JBIG2 decoder against the corpus streams: the pdf.js streams each
// encode one 399x400 picture whose packed rows have a known digest; the
// digests of the other streams are those of jbig2dec's output.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "crypto/drv_sha.h"
#include "foundation/drv_errlog.h"
#include "image/jbig2/jbig2_decoder.h"
#include "test_requirements.h"

namespace jbig2_corpus_test {

namespace {

// Decodes each listed stream with the JBIG2 decoder and compares the size and SHA-256 of the
// resulting page with stored values. The table at the end supplies one TStream per test. The test
// body reads the file, decodes its globals first if it names any, then opens the stream, selects a
// page where one is given and runs the segments. The finished page is hashed row by row, so a
// single wrong pixel fails the comparison.
const std::string kDir = std::string(TARVONI_CORPUS_DIR) + "/images/jbig2/";
// Lower-case hex, as Digest returns it; the entries that give no digest of their own are compared
// with this one.
constexpr const char* kReferenceDigest = "3078164fcd0a780514ab3752428767aa519398c007c13ffadc62cd2ef1a6c50d";

// A file that cannot be opened gives an empty vector, not an error, so callers have to test for
// empty. The stream buffer iterators copy raw bytes and skip no whitespace.
std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Digest(const DOCDRV::CJB2Bitmap& page) {
  DOCDRV::CSHA256 sha;
  for (std::int32_t y = 0; y < page.Height; ++y) {
    // The row is copied because the page is const and the last byte may be changed before hashing.
    std::vector<std::uint8_t> row(page.RowPtr(y), page.RowPtr(y) + page.Stride);
    // Clears the padding bits after the last pixel so that they cannot affect the digest. For
    // width 399, 399 & 7 is 7 and 0xFF00 >> 7 is 0x1FE, cut to 0xFE: the top seven bits stay. A
    // width divisible by 8 has no padding to clear.
    if (page.Width & 7) row.back() &= static_cast<std::uint8_t>(0xFF00 >> (page.Width & 7));
    sha.Update(row.data(), row.size());
  }
  // 64 hex digits for the 32 bytes of a SHA-256, plus the terminating zero.
  char hex[65];
  sha.FinalHex(hex);
  std::string s(hex);
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Globals is null for a stream that needs no separate globals file. The defaults describe the
// common picture, so most entries give only the two names.
struct TStream {
  const char* Name;
  const char* Globals;
  std::uint32_t Page = 0;  // 0: the first
  std::int32_t Width = 399;
  std::int32_t Height = 400;
  const char* Digest = kReferenceDigest;
};

class JBIG2Reference : public ::testing::TestWithParam<TStream> {};

TEST_P(JBIG2Reference, DecodesToTheReferencePicture) {
  const TStream& s = GetParam();
  const std::vector<std::uint8_t> data = ReadFile(kDir + s.Name);
  NEED_CORPUS(!data.empty());
  DOCDRV::CErrLog log;
  // Declared before the decoder, as the log is, so that both are destroyed after it; the decoder
  // is handed pointers to them.
  DOCDRV::CJB2SegmentList globals;
  DOCDRV::CJB2Decoder decoder(&log, nullptr);
  if (s.Globals) {
    const std::vector<std::uint8_t> g = ReadFile(kDir + s.Globals);
    // With the main stream present, a missing globals file is a failure, and the test stops here.
    ASSERT_FALSE(g.empty());
    decoder.DecodeGlobals(g.data(), g.size(), globals);
  }
  // The globals list must be filled by now, since the segments of the page may refer to it.
  decoder.Open(data.data(), data.size(), s.Globals ? &globals : nullptr);
  if (s.Page) decoder.SelectPage(s.Page);
  decoder.DecodeSegments();
  EXPECT_FALSE(decoder.Failed()) << std::hex << decoder.FailureCode();
  // Checked apart from the digest, which covers only row bytes and not the dimensions. These are
  // EXPECTs, so one run reports every mismatch.
  EXPECT_EQ(decoder.Page().Width, s.Width);
  EXPECT_EQ(decoder.Page().Height, s.Height);
  EXPECT_EQ(Digest(decoder.Page()), s.Digest);
}

INSTANTIATE_TEST_SUITE_P(
    Corpus, JBIG2Reference,
    ::testing::Values(TStream{"pdfjs-bitmap-composite-or-xor-replace.jb2", nullptr},
                      TStream{"pdfjs-bitmap-customat.jb2", nullptr},
                      TStream{"pdfjs-bitmap-initially-unknown-size.jb2", nullptr},
                      TStream{"pdfjs-bitmap-mmr.jb2", nullptr},
                      TStream{"pdfjs-bitmap-p32-eof.jb2", "pdfjs-bitmap-p32-eof-globals.jb2"},
                      TStream{"pdfjs-bitmap-refine-page.jb2", nullptr},
                      TStream{"pdfjs-bitmap-refine-template1-tpgron.jb2", nullptr},
                      TStream{"pdfjs-bitmap-refine.jb2", nullptr},
                      TStream{"pdfjs-bitmap-stripe-initially-unknown-height.jb2", nullptr},
                      TStream{"pdfjs-bitmap-stripe-last-implicit.jb2", nullptr},
                      TStream{"pdfjs-bitmap-template1.jb2", nullptr},
                      TStream{"pdfjs-bitmap-template3-tpgdon.jb2", nullptr},
                      TStream{"pdfjs-bitmap-template3.jb2", nullptr},
                      TStream{"pdfjs-bitmap-tpgdon.jb2", nullptr},
                      TStream{"pdfjs-bitmap-trailing-7fff-stripped.jb2", nullptr},
                      TStream{"pdfjs-bitmap-symbol.jb2", nullptr},
                      TStream{"pdfjs-bitmap-symbol-context-reuse.jb2", nullptr},
                      TStream{"pdfjs-bitmap-symbol-negative-sbdsoffset.jb2", nullptr},
                      TStream{"pdfjs-bitmap-symbol-symbolrefine-textrefine.jb2", nullptr},
                      TStream{"pdfjs-bitmap-symbol-symhuff-texthuff.jb2", nullptr},
                      TStream{"pdfjs-bitmap-symbol-symhuffcustom-texthuffcustom.jb2", nullptr},
                      TStream{"pdfjs-bitmap-symbol-symhuffrefine-textrefine.jb2", nullptr},
                      TStream{"pdfjs-bitmap-symbol-symhuffuncompressed-texthuff.jb2", nullptr},
                      TStream{"pdfjs-bitmap-symbol-textcomposite.jb2", nullptr},
                      TStream{"pdfjs-bitmap-symbol-texttranspose.jb2", nullptr},
                      // A text region that also refers to the page information
                      // (jbig2dec 0.19 leaves that region out: a blank page).
                      TStream{"pdfjs-issue20439.jb2", nullptr},
                      TStream{"pdfium-bug_631912.jb2", "pdfium-bug_631912-globals.jb2", 0, 1152, 720,
                              "94806575e71c5ee282d5a414cdba88810c28a4ae3c97d8bfb5553e7618516179"},
                      TStream{"pdfjs-bitmap-halftone.jb2", nullptr},
                      TStream{"pdfjs-bitmap-halftone-10bpp-mmr.jb2", nullptr},
                      TStream{"pdfjs-bitmap-halftone-refine.jb2", nullptr},
                      TStream{"pdfjs-bitmap-halftone-skip-grid.jb2", nullptr},
                      TStream{"jbig2dec-annex-h.jbig2", nullptr, 1, 64, 56,
                              "975e63be32f6dd9c4367dd25ae268cd5701b888717656236c98c31ee8bb35db4"},
                      TStream{"jbig2dec-annex-h.jbig2", nullptr, 2, 64, 56,
                              "975e63be32f6dd9c4367dd25ae268cd5701b888717656236c98c31ee8bb35db4"},
                      TStream{"jbig2dec-annex-h.jbig2", nullptr, 3, 37, 8,
                              "b4808b8cad01a10e426a955fd02d4d3da6525fb2951681911a4ed91e37131276"}),
    [](const ::testing::TestParamInfo<TStream>& param) {
      // GoogleTest accepts only letters, digits and underscores here and needs unique names. The
      // second annex-h entry becomes jbig2dec_annex_h_page2.
      std::string name = param.param.Name;
      const std::string prefix = "pdfjs-bitmap-";
      if (name.compare(0, prefix.size(), prefix) == 0) name = name.substr(prefix.size());
      name = name.substr(0, name.rfind('.'));
      // Without the page suffix the three annex-h entries would share one name.
      if (param.param.Page) name += "_page" + std::to_string(param.param.Page);
      for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

} // namespace

}  // namespace jbig2_corpus_test
