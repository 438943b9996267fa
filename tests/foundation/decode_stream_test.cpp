/*
 * Exercises DecodeStream, which runs a buffer through a filter chain and returns how many encoded
 * bytes it consumed. The buffer record carries the input in and the result out, and StopCode names
 * the image filter at which decoding stopped, or 0 when the chain was finished. The owned flag
 * tells whether the data pointer now refers to an allocated buffer that the caller must free.
 * Decoded chain entries are overwritten with dfNone, so a chain is built anew for each run. Image
 * decoders are installed globally, and the tests that install one remove it again.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/drv_decode_stream.h"
#include "foundation/drv_exception.h"
#include "foundation/drv_stream_errors.h"

namespace decode_stream_test {

using namespace DOCDRV;

namespace {
// Builds the string from pointer and size, so zero bytes inside the data are kept; a null pointer
// gives an empty string.
std::string Data(const TDecodeBuffer& r) {
  return r.Data ? std::string(reinterpret_cast<const char*>(r.Data), r.Size) : std::string();
}
std::string Bytes(std::initializer_list<int> b) {
  std::string s;
  for (int x : b) s.push_back(static_cast<char>(x));
  return s;
}
} // namespace

TEST(DecodeStream, FlateWithPngPredictorDecodesFully) {
  // Two rows of three gray samples, Sub and Up filtered.
  std::string rows = Bytes({1, 1, 1, 1, 2, 1, 1, 1});
  uLongf n = compressBound(rows.size());
  std::string z(n, '\0');
  compress(reinterpret_cast<Bytef*>(&z[0]), &n, reinterpret_cast<const Bytef*>(rows.data()), rows.size());
  // compressBound gives just an upper limit. compress stores the real length in n, and the
  // consumed count is later compared with that length.
  z.resize(n);
  CFilterList chain;
  auto* p = new CFlateDecodeParams;
  p->Predictor = 15;
  p->Columns = 3;
  chain.Append(dfFlateDecode, p);
  TDecodeBuffer r;
  r.Data = reinterpret_cast<std::uint8_t*>(&z[0]);
  r.Size = static_cast<std::uint32_t>(z.size());
  r.Bits = 8;
  r.Width = 3;
  r.Height = 2;
  r.ColorModel = csDeviceGray;
  bool owned = false, tableOwned = false;
  EXPECT_EQ(DecodeStream(r, 0, owned, tableOwned, chain, true), static_cast<std::int32_t>(z.size()));
  EXPECT_EQ(r.StopCode, 0u);
  EXPECT_TRUE(owned);
  // The first byte of each row selects its filter. Sub adds the left neighbour: 1, 1+1=2, 2+1=3.
  // Up adds the row above: 1+1=2, 2+1=3, 3+1=4.
  EXPECT_EQ(Data(r), Bytes({1, 2, 3, 2, 3, 4}));
  EXPECT_EQ(chain.Head()->Code, static_cast<std::uint32_t>(dfNone));
  // The result replaced the pointer into z, so it is freed here while z still owns the compressed
  // bytes.
  std::free(r.Data);
}

// A general filter that decodes to nothing does not end the chain: the image
// filter after it still reports where decoding stopped.
TEST(DecodeStream, EmptyDataStillReachesTheImageFilter) {
  // Even empty input compresses to a few bytes of zlib framing, so there is something to consume.
  uLongf n = compressBound(0);
  std::string z(n, '\0');
  compress(reinterpret_cast<Bytef*>(&z[0]), &n, reinterpret_cast<const Bytef*>(""), 0);
  z.resize(n);
  for (std::uint32_t image : {static_cast<std::uint32_t>(dfDCTDecode), static_cast<std::uint32_t>(dfJPXDecode)}) {
    SCOPED_TRACE(image);
    CFilterList chain;
    chain.Append(dfFlateDecode);
    chain.Append(image);
    TDecodeBuffer r;
    r.Data = reinterpret_cast<std::uint8_t*>(&z[0]);
    r.Size = static_cast<std::uint32_t>(z.size());
    r.ColorModel = csDeviceRGB;
    bool owned = false, tableOwned = false;
    EXPECT_EQ(DecodeStream(r, 0, owned, tableOwned, chain, true), static_cast<std::int32_t>(z.size()));
    EXPECT_EQ(r.StopCode, image);
    // An empty result still comes in an allocated buffer, so the free below is needed although the
    // size is 0.
    EXPECT_TRUE(owned);
    EXPECT_EQ(r.Size, 0u);
    EXPECT_EQ(chain.Head()->Code, static_cast<std::uint32_t>(dfNone));
    // The image entry keeps its code, so a caller can see what remains to be decoded.
    EXPECT_EQ(chain.Head()->Next->Code, image);
    std::free(r.Data);
  }
}

TEST(DecodeStream, JpegStaysEncodedForRgbAndGray) {
  std::string jpeg = Bytes({0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 0xFF, 0xD9});
  for (std::int32_t model : {csDeviceRGB, csDeviceGray}) {
    CFilterList chain;
    chain.Append(dfDCTDecode);
    TDecodeBuffer r;
    r.Data = reinterpret_cast<std::uint8_t*>(&jpeg[0]);
    r.Size = 8;
    r.ColorModel = model;
    bool owned = false, tableOwned = false;
    EXPECT_GE(DecodeStream(r, 0, owned, tableOwned, chain, false), 0);
    EXPECT_EQ(r.StopCode, static_cast<std::uint32_t>(dfDCTDecode));
    EXPECT_EQ(Data(r), jpeg);
    // Nothing was decoded, so the record still points into the test's string and must not be
    // freed.
    EXPECT_FALSE(owned);
  }
}

TEST(DecodeStream, InlineJpegEndsAfterItsEndMarker) {
  // The first FF D9 is followed by 'B' and must not end the image; the second one, before the
  // newline and EI, does.
  std::string inlineData = Bytes({' ', 0xFF, 0xD8, 0xFF, 0xD9, 'B', 0xFF, 0xD9, '\n', 'E', 'I'});
  CFilterList chain;
  chain.Append(dfDCTDecode);
  TDecodeBuffer r;
  r.Data = reinterpret_cast<std::uint8_t*>(&inlineData[0]);
  r.Size = static_cast<std::uint32_t>(inlineData.size());
  r.ColorModel = csDeviceRGB;
  bool owned = false, tableOwned = false;
  // One leading space plus seven bytes of image data. The space counts as consumed but is not part
  // of the result.
  EXPECT_EQ(DecodeStream(r, 0, owned, tableOwned, chain, true), 8);
  EXPECT_EQ(Data(r), Bytes({0xFF, 0xD8, 0xFF, 0xD9, 'B', 0xFF, 0xD9}));
}

TEST(DecodeStream, ImageFiltersWithoutADecoderAreClearErrors) {
  std::string data = "\xFF\xD8\xFF\xD9";
  for (std::uint32_t code : {static_cast<std::uint32_t>(dfCCITTFaxDecode), static_cast<std::uint32_t>(dfJBIG2Decode),
                             static_cast<std::uint32_t>(dfDCTDecode)}) {
    CFilterList chain;
    chain.Append(code);
    TDecodeBuffer r;
    r.Data = reinterpret_cast<std::uint8_t*>(&data[0]);
    r.Size = 4;
    // CMYK matters for the DCT case: with RGB or gray the data would be left encoded and no error
    // would arise.
    r.ColorModel = csDeviceCMYK;
    bool owned = false, tableOwned = false;
    EXPECT_EQ(DecodeStream(r, 0, owned, tableOwned, chain, false), ERR_UNSUPPORTED_FILTER) << code;
  }
  // JPX is left encoded unless asked for.
  CFilterList jpx;
  jpx.Append(dfJPXDecode);
  TDecodeBuffer r;
  r.Data = reinterpret_cast<std::uint8_t*>(&data[0]);
  r.Size = 4;
  bool owned = false, tableOwned = false;
  EXPECT_GE(DecodeStream(r, 0, owned, tableOwned, jpx, false), 0);
  EXPECT_EQ(r.StopCode, static_cast<std::uint32_t>(dfJPXDecode));
  // The flag asks for JPX data to be decoded as well, and with no decoder installed that becomes
  // an error.
  EXPECT_EQ(DecodeStream(r, kDecodeDCTAlways, owned, tableOwned, jpx, false), ERR_UNSUPPORTED_FILTER);
}

namespace {
// Shows what an installed decoder has to do: release the old data if it is owned, report the bytes
// consumed, replace data and size, and set owned for the new buffer.
std::int32_t FakeJpegDecoder(TDecodeBuffer& r, const TFilterEntry&, bool& owned, bool&, std::uint32_t& consumed) {
  auto* out = static_cast<std::uint8_t*>(std::malloc(4));
  std::memcpy(out, "CMYK", 4);
  if (owned) std::free(r.Data);
  // Must be read before Size is overwritten with the length of the output.
  consumed = r.Size;
  r.Data = out;
  r.Size = 4;
  r.Width = r.Height = 1;
  r.Components = 4;
  owned = true;
  return 4;
}
} // namespace

TEST(DecodeStream, InstalledDecodersTakeOverImageFilters) {
  // The table of decoders is shared by all tests in the process. Leaving this one installed would
  // break the test that expects an error for DCT data in CMYK.
  SetImageFilterDecoder(dfDCTDecode, FakeJpegDecoder);
  std::string hex = "FFD8FFD9>";
  CFilterList chain;
  chain.Append(dfASCIIHexDecode);
  chain.Append(dfDCTDecode);
  TDecodeBuffer r;
  r.Data = reinterpret_cast<std::uint8_t*>(&hex[0]);
  r.Size = static_cast<std::uint32_t>(hex.size());
  r.ColorModel = csDeviceCMYK;
  bool owned = false, tableOwned = false;
  // The count refers to the hex text and not to the four bytes the fake decoder saw: eight digits,
  // without the closing '>'.
  EXPECT_EQ(DecodeStream(r, 0, owned, tableOwned, chain, true), 8);
  SetImageFilterDecoder(dfDCTDecode, nullptr);
  // The same filter and colour model fail without a decoder; here the chain runs to its end.
  EXPECT_EQ(r.StopCode, 0u);
  EXPECT_EQ(Data(r), "CMYK");
  EXPECT_EQ(r.Components, 4);
  std::free(r.Data);
}

namespace {
// A JBIG2 page of 2 x 2 pixels: a bitmap of two rows, each one byte.
std::int32_t FakeJbig2Decoder(TDecodeBuffer& r, const TFilterEntry&, bool& owned, bool&, std::uint32_t&) {
  auto* out = static_cast<std::uint8_t*>(std::malloc(2));
  // 0xC0 is 1100 0000 in binary: the two leftmost bits are the pixels and the other six pad the
  // row to a byte.
  out[0] = out[1] = 0xC0;
  if (owned) std::free(r.Data);
  r.Data = out;
  r.Size = 2;
  owned = true;
  return 2;
}
} // namespace

// The JBIG2 decoder reads all the data it is given: that is the count
// consumed, whatever the size of the bitmap, and the bitmap's sense flips.
TEST(DecodeStream, Jbig2ConsumesItsWholeEncodedData) {
  SetImageFilterDecoder(dfJBIG2Decode, FakeJbig2Decoder);
  // Nine bytes differ from both the bitmap size and the fake's return value, which are 2, so a
  // mix-up would show. The fake also leaves the consumed count untouched.
  std::string data(9, '\x97');
  CFilterList chain;
  chain.Append(dfJBIG2Decode);
  TDecodeBuffer r;
  r.Data = reinterpret_cast<std::uint8_t*>(&data[0]);
  r.Size = static_cast<std::uint32_t>(data.size());
  r.Width = r.Height = 2;
  bool owned = false, tableOwned = false;
  EXPECT_EQ(DecodeStream(r, 0, owned, tableOwned, chain, true), 9);
  SetImageFilterDecoder(dfJBIG2Decode, nullptr);
  EXPECT_TRUE(owned);
  // The flip is reported through this flag; the bytes themselves stay as the decoder wrote them.
  EXPECT_TRUE(r.Invert);
  EXPECT_EQ(Data(r), "\xC0\xC0");
  EXPECT_EQ(chain.Head()->Code, static_cast<std::uint32_t>(dfNone));
  std::free(r.Data);
}

TEST(DecodeStream, ProbeReportsTheFirstFilter) {
  CFilterList chain;
  chain.Append(dfRunLengthDecode);
  TDecodeBuffer r;
  bool owned = false, tableOwned = false;
  // A probe needs no data in the record. It returns -1 even when it finds a filter, so the answer
  // has to be read from StopCode.
  EXPECT_EQ(DecodeStream(r, kDecodeProbeOnly, owned, tableOwned, chain, false), -1);
  EXPECT_EQ(r.StopCode, static_cast<std::uint32_t>(dfRunLengthDecode));
  CFilterList empty;
  EXPECT_EQ(DecodeStream(r, kDecodeProbeOnly, owned, tableOwned, empty, false), -1);
  EXPECT_EQ(r.CurrentCode, 0u);
}

}  // namespace decode_stream_test
