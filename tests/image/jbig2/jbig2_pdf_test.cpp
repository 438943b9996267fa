// JBIG2 images of real PDFs: the raw stream data that qpdf extracts, with
// the file's globals, decodes through the JBIG2Decode filter and through
// the row decoder of the image reader to the bitmap poppler's pdfimages
// writes (or, where poppler refuses the data, to the digest of jbig2dec's).
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "crypto/drv_sha.h"
#include "foundation/drv_compr_stream.h"
#include "foundation/drv_decode_params.h"
#include "foundation/drv_decode_stream.h"
#include "image/codecs/image_test_util.h"
#include "image/drv_scanline_decoder.h"
#include "image/jbig2/jbig2_filter.h"
#include "tarvoni/images/insert_test_util.h"
#include "test_requirements.h"

namespace jbig2_pdf_test {

namespace {

using Bytes = std::vector<std::uint8_t>;

// One corpus image and how to reach it. Object and Globals are the PDF object numbers given to
// qpdf, so they must match the file's own numbering. Width and Height set the packed row size,
// (Width + 7) / 8 bytes, and are checked against what pdfimages writes when there is no digest.
struct TPdfImage {
  const char* File;
  int Object;
  int Globals;  // 0: none
  bool Hex;     // ASCIIHexDecode before JBIG2Decode
  std::int32_t Width, Height;
  const char* Digest = nullptr;  // of the packed rows; null: compare with pdfimages
};

std::string Tmp(const std::string& name) { return ::testing::TempDir() + "jbig2_pdf_" + name; }

// The packed rows of a PBM file (1 = black), padding bits cleared.
bool ReadPBM(const std::string& path, std::int32_t& width, std::int32_t& height, Bytes& rows) {
  const Bytes d = imgtest::ReadFile(path);
  std::size_t pos = 0;
  // Returns the next whitespace-separated header word and stops on the whitespace behind it. At
  // the end of the data it returns an empty string, so an empty file fails the P4 test.
  auto token = [&]() {
    while (pos < d.size() && std::isspace(d[pos])) ++pos;
    std::string t;
    while (pos < d.size() && !std::isspace(d[pos])) t += static_cast<char>(d[pos++]);
    return t;
  };
  if (token() != "P4") return false;
  width = std::atoi(token().c_str());
  height = std::atoi(token().c_str());
  // Exactly one whitespace byte divides the height from the pixels. Skipping more could swallow
  // pixel bytes that happen to equal a space or newline.
  ++pos;
  const std::size_t stride = (static_cast<std::size_t>(width) + 7) / 8;
  if (d.size() < pos + stride * height) return false;
  rows.assign(d.begin() + static_cast<std::ptrdiff_t>(pos), d.begin() + static_cast<std::ptrdiff_t>(pos + stride * height));
  return true;
}

// SHA-256 of the rows in lower case, because the digests in the cases are compared as text. The
// buffer holds 64 hex digits and the closing null.
std::string Digest(const Bytes& rows) {
  DOCDRV::CSHA256 sha;
  sha.Update(rows.data(), rows.size());
  char hex[65];
  sha.FinalHex(hex);
  std::string s(hex);
  for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return s;
}

// Zeroes the unused low bits in the last byte of each row, since decoders may fill them
// differently. For width 431 a row has 54 bytes and 431 & 7 is 7, so the mask is 0xFE and one bit
// is cleared.
void ClearPadding(Bytes& rows, std::int32_t width) {
  const std::size_t stride = (static_cast<std::size_t>(width) + 7) / 8;
  // A width that is a multiple of 8 has no padding, and the mask below would become 0x00 and erase
  // eight real pixels per row.
  if (!(width & 7)) return;
  for (std::size_t i = stride - 1; i < rows.size(); i += stride)
    rows[i] &= static_cast<std::uint8_t>(0xFF00 >> (width & 7));
}

class JBIG2Pdf : public ::testing::TestWithParam<TPdfImage> {};

TEST_P(JBIG2Pdf, DecodesToWhatPopplerExtracts) {
  const TPdfImage& c = GetParam();
  const std::string pdf = imgtest::CorpusDir() + "/pdf/jbig2/" + c.File;
  NEED_CORPUS(inserttest::FileExists(pdf));
  // Object numbers repeat between the cases (5 and 6 both occur twice), so the width is added to
  // keep the temporary files apart.
  const std::string stem = Tmp(std::to_string(c.Object) + "_" + std::to_string(c.Width));
  // The raw data keeps the stream's own filters, which the decoders under test must undo. The
  // globals below are fetched with their filters already removed.
  inserttest::Shell("qpdf --show-object=" + std::to_string(c.Object) + " --raw-stream-data '" + pdf + "' > '" +
                    stem + ".raw'");
  Bytes data = imgtest::ReadFile(stem + ".raw");
  ASSERT_FALSE(data.empty());
  std::unique_ptr<DOCDRV::CStreamObj> globals;
  if (c.Globals) {
    inserttest::Shell("qpdf --show-object=" + std::to_string(c.Globals) + " --filtered-stream-data '" + pdf +
                      "' > '" + stem + ".glob'");
    const Bytes g = imgtest::ReadFile(stem + ".glob");
    ASSERT_FALSE(g.empty());
    globals.reset(new DOCDRV::CStreamObj());
    ASSERT_GE(globals->Write(g.data(), static_cast<std::uint32_t>(g.size())), 0);
  }
  const std::int32_t w = c.Width, h = c.Height;
  Bytes expected;
  if (!c.Digest) {
    inserttest::Shell("pdfimages -f 1 -l 1 '" + pdf + "' '" + stem + "'");
    std::int32_t shownW = 0, shownH = 0;
    ASSERT_TRUE(ReadPBM(stem + "-000.pbm", shownW, shownH, expected));
    ASSERT_EQ(shownW, w);
    ASSERT_EQ(shownH, h);
    ClearPadding(expected, w);
  }
  // Both decoding paths go through the same comparison, so they must agree with each other as well
  // as with the reference.
  auto check = [&](const Bytes& rows) {
    if (c.Digest) {
      EXPECT_EQ(Digest(rows), c.Digest);
    } else {
      EXPECT_EQ(rows, expected);
    }
  };

  // The whole-image filter.
  DOCDRV::InstallJBIG2FilterDecoder();
  auto* params = new DOCDRV::CJBIG2DecodeParams();
  // Null when the image has no globals. The globals object is declared before the chain and
  // therefore outlives it.
  params->Globals = globals.get();
  DOCDRV::CFilterList chain;
  if (c.Hex) chain.Append(DOCDRV::dfASCIIHexDecode);
  chain.Append(DOCDRV::dfJBIG2Decode, params);
  DOCDRV::TDecodeBuffer r;
  r.Data = data.data();
  r.Size = static_cast<std::uint32_t>(data.size());
  r.Width = c.Width;
  r.Height = c.Height;
  r.Bits = 1;
  r.ColorModel = DOCDRV::csDeviceGray;
  bool owned = false, tableOwned = false;
  ASSERT_GE(DOCDRV::DecodeStream(r, 0, owned, tableOwned, chain, false), 0);
  // Guards the free below: r.Data started out pointing into the data vector, which must not be
  // freed here.
  ASSERT_TRUE(owned);
  EXPECT_TRUE(r.Invert);  // 1 bits are black
  Bytes decoded(r.Data, r.Data + r.Size);
  std::free(r.Data);
  ClearPadding(decoded, w);
  check(decoded);
  const std::int32_t globalCount = params->NumSegments;

  // The row decoder, with the globals already decoded in the parameters.
  if (c.Hex) return;  // the image reader undoes other filters first
  DOCDRV::CComprStream stream;
  ASSERT_GE(stream.Write(data.data(), static_cast<std::uint32_t>(data.size())), 0);
  DOCDRV::CLR::TScanlineRows rows;
  std::unique_ptr<DOCDRV::CLR::IScanlineDecoder> decoder(
      DOCDRV::CLR::CreateScanlineDecoder(DOCDRV::dfJBIG2Decode, rows));
  ASSERT_NE(decoder, nullptr);
  // These are the parameters the filter has already used, so the row decoder meets globals that
  // were decoded before.
  decoder->SetDecodeParams(params);
  const std::uint32_t stride = (static_cast<std::uint32_t>(w) + 7) / 8;
  ASSERT_TRUE(decoder->Start(stream, w, h, stride, 0, w, h));
  // A 0 bit shows as white, which matches r.Invert above. The packed bits still use 1 for black,
  // so the rows are compared without inverting them.
  EXPECT_EQ(decoder->ZeroBitValue(), 0xFF);
  Bytes viaRows;
  for (std::int32_t y = 0; y < h; ++y) {
    const std::uint8_t* row = decoder->NextRow();
    viaRows.insert(viaRows.end(), row, row + stride);
  }
  ClearPadding(viaRows, w);
  check(viaRows);
  // An unchanged count shows that the row decoder added no further segments to the shared
  // parameters.
  EXPECT_EQ(params->NumSegments, globalCount);
}

// The widths cover rows that fill their last byte (1152, 128) and rows with one (431, 399) or four
// (548, 132) padding bits.
INSTANTIATE_TEST_SUITE_P(Corpus, JBIG2Pdf,
                         ::testing::Values(TPdfImage{"pdfbox-JBIG2Image.pdf", 12, 0, false, 431, 359},
                                           TPdfImage{"pdfium-bug_1087.pdf", 5, 4, false, 548, 238},
                                           TPdfImage{"pdfium-bug_631912.pdf", 5, 4, false, 1152, 720},
                                           TPdfImage{"pdfjs-bitmap-p32-eof.pdf", 6, 3, false, 399, 400},
                                           TPdfImage{"pdfjs-jbig2_file_header.pdf", 4, 0, false, 128, 96,
                                                     "fbc4272b0c349b0508df45b8aaa2587e3ea8cea0dae436cf104cf7ba4c80514f"},
                                           TPdfImage{"pdfjs-jbig2_symbol_offset.pdf", 6, 0, false, 132, 14}));

} // namespace

}  // namespace jbig2_pdf_test
