// Imported fax data behind another filter: the output cannot keep such a
// chain, so the image is decoded through it and stored again with Flate.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

#include "fax_test_util.h"
#include "foundation/drv_compr_stream.h"
#include "image/compression_filter.h"
#include "tarvoni/images/insert_test_util.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/images/pdf_image.h"

namespace ccitt_recompress_test {

using namespace faxtest;

namespace {

// Writes two digits per byte, high nibble first, so 0x4F becomes "4F". The closing '>' is the
// end-of-data mark of ASCIIHex, and empty input gives just that mark.
Bytes AsciiHex(const Bytes& in) {
  static const char* digits = "0123456789ABCDEF";
  Bytes out;
  for (std::uint8_t b : in) {
    out.push_back(static_cast<std::uint8_t>(digits[b >> 4]));
    out.push_back(static_cast<std::uint8_t>(digits[b & 15]));
  }
  out.push_back('>');
  return out;
}

// The 16 spare bytes let a slightly longer result still inflate. A zlib error returns an empty
// vector, which FirstDifferentRow reports as -2, so the comparison fails without reading past the
// end.
Bytes Inflate(const std::uint8_t* data, std::size_t size, std::size_t expected) {
  Bytes out(expected + 16);
  uLongf n = out.size();
  if (uncompress(out.data(), &n, data, size) != Z_OK) return {};
  out.resize(n);
  return out;
}

TEST(CCITTRecompress, FaxBehindASCIIHexBecomesFlateWithTheFiltersSamples) {
  const Picture pic = MakePicture(150, 33, 17);
  const Bytes coded = CodeWithLibtiff(pic, {COMPRESSION_CCITTFAX4, 0, -1});
  for (bool blackIs1 : {false, true}) {
    SCOPED_TRACE(blackIs1);
    inserttest::PageDocument doc(std::string("fax_recompress_") + (blackIs1 ? "1" : "0") + ".pdf");
    ASSERT_TRUE(doc.Begin(150, 33));
    auto& engine = *static_cast<Tarvoni::CPDF*>(doc.pdf);
    const Tarvoni::TImageSettings settings = engine.ImageSettings();
    auto* image = new Tarvoni::CPDFImage(engine.Images().Count(), engine, nullptr, &settings);
    ASSERT_TRUE(engine.Images().Add(image));
    image->Flags |= DOCDRV::imfImported;
    image->ColorSpaceKind = 2;
    // These bits have black as 1. Without BlackIs1 the expected samples are their complement, so
    // that pass also shows that the result comes from the fax data and not from this buffer.
    Bytes pixels(pic.bits);
    std::uint8_t* data = pixels.data();
    std::uint32_t size = static_cast<std::uint32_t>(pixels.size());
    std::uint8_t* palette = nullptr;
    image->Pixels.Attach(data, size, true, 150, 33, static_cast<std::int32_t>(pic.Stride()), 1, 1, false, false, 0,
                         palette, 0, true);
    const Bytes hex = AsciiHex(coded);
    image->Stream.Write(hex.data(), static_cast<std::uint32_t>(hex.size()));
    auto* params = new DOCDRV::CCCITTDecodeParams();
    // K and Columns must match the coded data: -1 selects Group 4, and 150 is the picture's width.
    params->K = -1;
    params->Columns = 150;
    params->BlackIs1 = blackIs1;
    // Filters are listed in decoding order: the hex digits are undone first, and the fax decoder
    // gets the bytes that result.
    image->Stream.Filters().Append(DOCDRV::dfASCIIHexDecode);
    image->Stream.Filters().Append(DOCDRV::dfCCITTFaxDecode, params);
    image->CompressFilter = -1;

    ASSERT_EQ(image->Recompress(), 0);
    EXPECT_EQ(image->CompressFilter, DOCDRV::cfFlate);
    const DOCDRV::TFilterEntry* e = image->Stream.Filters().Head();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Code, DOCDRV::dfFlateDecode);
    const Bytes samples = Inflate(image->Stream.GetBuffer(0), image->Stream.GetSize(), pic.bits.size());
    // Without BlackIs1 the filter delivers white as 1, with it black as 1.
    Picture expected = pic;
    // FirstDifferentRow inverts the samples before comparing. With BlackIs1 a sample byte 0xF0 is
    // compared as 0x0F, so the picture has to be complemented too.
    if (blackIs1)
      for (auto& b : expected.bits) b = static_cast<std::uint8_t>(~b);
    EXPECT_EQ(FirstDifferentRow(samples, expected), -1);
  }
}

} // namespace

}  // namespace ccitt_recompress_test
