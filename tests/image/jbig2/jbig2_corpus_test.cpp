// The JBIG2 decoder against the corpus streams: the pdf.js streams each
// encode one 399x400 picture whose packed rows have a known digest.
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

namespace {

const std::string kDir = std::string(TARVONI_CORPUS_DIR) + "/images/jbig2/";
constexpr const char* kReferenceDigest = "3078164fcd0a780514ab3752428767aa519398c007c13ffadc62cd2ef1a6c50d";

std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Digest(const DOCDRV::CJB2Bitmap& page) {
  DOCDRV::CSHA256 sha;
  for (std::int32_t y = 0; y < page.Height; ++y) {
    std::vector<std::uint8_t> row(page.RowPtr(y), page.RowPtr(y) + page.Stride);
    if (page.Width & 7) row.back() &= static_cast<std::uint8_t>(0xFF00 >> (page.Width & 7));
    sha.Update(row.data(), row.size());
  }
  char hex[65];
  sha.FinalHex(hex);
  std::string s(hex);
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

struct TStream {
  const char* Name;
  const char* Globals;
};

class JBIG2Reference : public ::testing::TestWithParam<TStream> {};

TEST_P(JBIG2Reference, DecodesToTheReferencePicture) {
  const TStream& s = GetParam();
  const std::vector<std::uint8_t> data = ReadFile(kDir + s.Name);
  NEED_CORPUS(!data.empty());
  DOCDRV::CErrLog log;
  DOCDRV::CJB2SegmentList globals;
  DOCDRV::CJB2Decoder decoder(&log, nullptr);
  if (s.Globals) {
    const std::vector<std::uint8_t> g = ReadFile(kDir + s.Globals);
    ASSERT_FALSE(g.empty());
    decoder.DecodeGlobals(g.data(), g.size(), globals);
  }
  decoder.Open(data.data(), data.size(), s.Globals ? &globals : nullptr);
  decoder.DecodeSegments();
  EXPECT_FALSE(decoder.Failed()) << std::hex << decoder.FailureCode();
  EXPECT_EQ(decoder.Page().Width, 399);
  EXPECT_EQ(decoder.Page().Height, 400);
  EXPECT_EQ(Digest(decoder.Page()), kReferenceDigest);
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
                      TStream{"pdfjs-bitmap-trailing-7fff-stripped.jb2", nullptr}),
    [](const ::testing::TestParamInfo<TStream>& param) {
      std::string name = param.param.Name;
      name = name.substr(std::strlen("pdfjs-bitmap-"));
      name = name.substr(0, name.size() - 4);
      for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

} // namespace
