// Recompression of image streams whose filters the output cannot keep:
// the data is decoded through its chain and encoded again.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/drv_compr_stream.h"
#include "image/byte_source.h"
#include "image/compression_filter.h"
#include "image/image_buffer.h"
#include "image/jpeg_codec.h"
#include "insert_test_util.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/images/pdf_image.h"
#include "tarvoni/reader/reader_test_support.h"

namespace recompress_test {

namespace {

// The result is in zlib format, header and checksum included, which is what a FlateDecode stream
// holds. n goes into compress as the capacity and comes back as the bytes written, so the final
// resize cuts the worst-case buffer down to the real data.
std::vector<std::uint8_t> Deflate(const std::vector<std::uint8_t>& in) {
  uLongf n = compressBound(in.size());
  std::vector<std::uint8_t> out(n);
  compress(out.data(), &n, in.data(), in.size());
  out.resize(n);
  return out;
}

// Gives an empty vector on any zlib error, so a comparison with a non-empty picture fails. The 16
// spare bytes let output that is slightly too long come back at its real size and show as a
// mismatch; anything longer still does not fit and also ends as empty.
std::vector<std::uint8_t> Inflate(const std::uint8_t* data, std::size_t size, std::size_t expected) {
  std::vector<std::uint8_t> out(expected + 16);
  uLongf n = out.size();
  if (uncompress(out.data(), &n, data, size) != Z_OK) return {};
  out.resize(n);
  return out;
}

// Each byte becomes two digits, high nibble first: 0xAF is written as the characters A and F. The
// closing > is the end-of-data mark of ASCIIHexDecode, so n bytes become 2n + 1.
std::vector<std::uint8_t> AsciiHex(const std::vector<std::uint8_t>& in) {
  static const char* digits = "0123456789ABCDEF";
  std::vector<std::uint8_t> out;
  for (std::uint8_t b : in) {
    out.push_back(static_cast<std::uint8_t>(digits[b >> 4]));
    out.push_back(static_cast<std::uint8_t>(digits[b & 15]));
  }
  out.push_back('>');
  return out;
}

// LZW as PDF writes it: 9 to 12-bit codes, MSB first, early change.
std::vector<std::uint8_t> Lzw(const std::vector<std::uint8_t>& in) {
  std::vector<std::uint8_t> out;
  std::uint32_t acc = 0;
  int bits = 0, width = 9;
  // Appends one code of the current width below the bits still waiting in acc, then writes out
  // whole bytes from the top. The first code, 256 in 9 bits, gives the byte 0x80 and leaves one
  // zero bit waiting.
  auto put = [&](std::uint32_t code) {
    acc = (acc << width) | code;
    bits += width;
    while (bits >= 8) {
      out.push_back(static_cast<std::uint8_t>(acc >> (bits - 8)));
      bits -= 8;
    }
    // Drops the bits already written. At most 7 stay, so the next shift by up to 12 bits needs 19
    // and cannot overflow the 32-bit accumulator.
    acc &= (1u << bits) - 1;
  };
  // The position in the table is the code: 0 to 255 stand for the single bytes.
  std::vector<std::vector<std::uint8_t>> table;
  auto reset = [&] {
    table.clear();
    for (int i = 0; i < 256; ++i) table.push_back({static_cast<std::uint8_t>(i)});
    // Empty entries for the clear code 256 and the end code 257, so the first string learned gets
    // code 258.
    table.push_back({});
    table.push_back({});
    width = 9;
  };
  // Returns the code of a string, or -1 if the table does not hold it. A single byte is its own
  // code; longer strings are searched one by one from 258, past the two reserved entries.
  auto find = [&](const std::vector<std::uint8_t>& s) -> int {
    if (s.size() == 1) return s[0];
    for (std::size_t i = 258; i < table.size(); ++i)
      if (table[i] == s) return static_cast<int>(i);
    return -1;
  };
  reset();
  put(256);
  std::vector<std::uint8_t> w;
  for (std::uint8_t c : in) {
    std::vector<std::uint8_t> wc = w;
    wc.push_back(c);
    // While the string extended by c is known, it keeps growing and nothing is written. A lone
    // byte is found at once, so w is never empty when the code below is put.
    if (find(wc) >= 0) {
      w = wc;
      continue;
    }
    put(static_cast<std::uint32_t>(find(w)));
    table.push_back(wc);
    // Early change: the width grows as soon as the last code of the present width has been given
    // out. With 511 entries, 512 > 512 is false and codes stay at 9 bits; with 512 entries the
    // next code takes 10.
    if (table.size() + 1 > (1u << width) && width < 12) ++width;
    if (table.size() >= 4094) {
      // The clear code has to go out before reset, because a decoder still reads 12-bit codes here
      // and returns to 9 bits after seeing it.
      put(256);
      reset();
    }
    // The byte that broke the match was not part of the code written, so it starts the next
    // string, also after a reset.
    w = {c};
  }
  if (!w.empty()) put(static_cast<std::uint32_t>(find(w)));
  put(257);
  // The last bits move to the top of a final byte padded with zeros: three waiting bits 101 become
  // 10100000.
  if (bits) out.push_back(static_cast<std::uint8_t>(acc << (8 - bits)));
  return out;
}

// A smooth test picture: gradients JPEG keeps well, a different one per
// component so that swapped components would show.
std::vector<std::uint8_t> Picture(std::uint32_t w, std::uint32_t h, int components) {
  // Samples are interleaved by pixel, with no padding between rows. w and h must both be at least
  // 2, as the ramps divide by w - 1 and h - 1.
  std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * components);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x)
      for (int c = 0; c < components; ++c) {
        // Component 0 rises from left to right, 1 from top to bottom, 2 along the diagonal, and 3
        // is component 0 reversed. With w = 64, column 0 gives 0, column 32 gives 129 and column
        // 63 gives 255, so values stay within a byte.
        const std::uint32_t v = c == 0 ? x * 255 / (w - 1) : c == 1 ? y * 255 / (h - 1)
                              : c == 2 ? (x + y) * 255 / (w + h - 2) : 255 - x * 255 / (w - 1);
        px[(y * w + x) * components + c] = static_cast<std::uint8_t>(v);
      }
  return px;
}

// Peak signal-to-noise ratio in decibels, higher meaning closer. Different sizes or empty input
// give 0 and so fail every threshold used here; identical data gives 99 instead of a division by
// zero. An error of 10 in every sample gives about 28.1, so the limit of 28 allows a root mean
// square error of roughly 10.
double Psnr(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  if (a.size() != b.size() || a.empty()) return 0;
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i) sum += (a[i] - b[i]) * double(a[i] - b[i]);
  if (sum == 0) return 99;
  return 10 * std::log10(255.0 * 255.0 * a.size() / sum);
}

// Walks the linked entries from the head, so comparing the vector checks the order and the length
// of the chain as well as its codes.
std::vector<std::uint32_t> Codes(const DOCDRV::CFilterList& chain) {
  std::vector<std::uint32_t> out;
  for (const DOCDRV::TFilterEntry* e = chain.Head(); e; e = e->Next) out.push_back(e->Code);
  return out;
}

struct Document : inserttest::PageDocument {
  explicit Document(const std::string& name = "recompress.pdf") : PageDocument(name) {}
  // Initialised after the base class constructor has run, so pdf is already set. It reaches the
  // engine behind the API handle, whose image list and settings the tests use directly.
  Tarvoni::CPDF& engine = *static_cast<Tarvoni::CPDF*>(pdf);
  // An image whose stream holds data as an input file would: encoded bytes
  // and their chain, the layout in the pixel buffer.
  Tarvoni::CPDFImage* Imported(std::vector<std::uint8_t>& pixels, std::uint32_t w, std::uint32_t h, int components,
                               const std::vector<std::uint8_t>& encoded, const std::vector<std::uint32_t>& chain) {
    const Tarvoni::TImageSettings settings = engine.ImageSettings();
    // The count is read before Add, so it is the number of images that were there before this one.
    auto* image = new Tarvoni::CPDFImage(engine.Images().Count(), engine, nullptr, &settings);
    if (!engine.Images().Add(image)) return nullptr;
    image->Flags |= DOCDRV::imfImported;
    image->ColorSpaceKind = components == 1 ? 2 : components == 3 ? 0 : 1;
    std::uint8_t* data = pixels.data();
    std::uint32_t size = static_cast<std::uint32_t>(pixels.size());
    std::uint8_t* palette = nullptr;
    // Describes tightly packed 8-bit samples: the row stride is w * components, which is 192 bytes
    // for 64 RGB pixels. The flag after the palette-free layout is set for four components.
    image->Pixels.Attach(data, size, true, w, h, static_cast<std::int32_t>(w * components), 8,
                         static_cast<std::uint16_t>(components), false, components == 4, 0, palette, 0, true);
    // The stream gets the encoded bytes while Pixels was given the plain picture. The filters
    // follow in decoding order, outermost first: data made by AsciiHex(Deflate(x)) goes with
    // ASCIIHexDecode, then FlateDecode.
    image->Stream.Write(encoded.data(), static_cast<std::uint32_t>(encoded.size()));
    for (std::uint32_t code : chain) image->Stream.Filters().Append(code);
    // What the writer puts into /Filter for data kept as it came.
    image->CompressFilter = chain == std::vector<std::uint32_t>{DOCDRV::dfFlateDecode} ? DOCDRV::cfFlate : -1;
    return image;
  }
};

TEST(Recompress, ChainsTheOutputCannotKeepBecomeJPEGForColourAndFlateForGray) {
  struct Case {
    int components;
    bool lzw;
    std::vector<std::uint32_t> after;
  } cases[] = {
      {3, false, {DOCDRV::dfDCTDecode}},
      {4, false, {DOCDRV::dfDCTDecode}},
      {1, false, {DOCDRV::dfFlateDecode}},
      {3, true, {DOCDRV::dfDCTDecode}},
  };
  // The page gets the same size in points as the image has in pixels, so each sample can be
  // compared with one rendered pixel.
  const std::uint32_t w = 64, h = 48;
  for (const Case& c : cases) {
    SCOPED_TRACE("components " + std::to_string(c.components) + (c.lzw ? " LZW" : " hex+flate"));
    // Components alone would not keep the file names apart, since three components occur both with
    // LZW and with hex.
    Document doc("recompress_" + std::to_string(c.components) + (c.lzw ? "_lzw" : "_hex") + ".pdf");
    ASSERT_TRUE(doc.Begin(w, h)) << doc.Error();
    const std::vector<std::uint8_t> original = Picture(w, h, c.components);
    std::vector<std::uint8_t> pixels = original;
    const auto encoded = c.lzw ? Lzw(original) : AsciiHex(Deflate(original));
    const std::vector<std::uint32_t> chain =
        c.lzw ? std::vector<std::uint32_t>{DOCDRV::dfLZWDecode}
              : std::vector<std::uint32_t>{DOCDRV::dfASCIIHexDecode, DOCDRV::dfFlateDecode};
    Tarvoni::CPDFImage* image = doc.Imported(pixels, w, h, c.components, encoded, chain);
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->Recompress(), 0);
    EXPECT_EQ(Codes(image->Stream.Filters()), c.after);
    ASSERT_NE(image->Stream.GetBuffer(0), nullptr);
    // The writer releases the stream: keep a copy of what recompression made.
    const std::vector<std::uint8_t> made(image->Stream.GetBuffer(0), image->Stream.GetBuffer(0) + image->Stream.GetSize());
    const std::uint8_t* bytes = made.data();
    const std::uint32_t size = static_cast<std::uint32_t>(made.size());
    EXPECT_EQ(image->CompressFilter, c.components == 1 ? DOCDRV::cfFlate : DOCDRV::cfJPEG);
    // The recompressed image written into a page (closing the file deletes
    // the image objects): a valid file whose page
    // shows the picture (exactly after Flate, within JPEG's loss after JPEG).
    ASSERT_EQ(Tarvoni::PlaceImage(doc.pdf, image->GetHandle(), 0, 0, w, h), 1) << doc.Error();
    ASSERT_TRUE(doc.Close()) << doc.Error();
    std::string qpdf;
    EXPECT_TRUE(inserttest::QpdfCheck(doc.path, &qpdf)) << qpdf;
    const std::vector<std::uint8_t> shown = inserttest::Crop(inserttest::Render(doc.path), w, h);
    if (c.components == 1) {
      EXPECT_EQ(Inflate(bytes, size, original.size()), original);
      std::vector<std::uint8_t> gray;
      // The rendering has three bytes per pixel. Gray paints equal red, green and blue, so the
      // first of each three gives the sample back.
      for (std::size_t i = 0; i < shown.size(); i += 3) gray.push_back(shown[i]);
      EXPECT_EQ(gray, original);
      // The checks below decode JPEG data, which the gray case does not have.
      continue;
    }
    if (c.components == 3) {
      EXPECT_GT(Psnr(shown, original), 28.0);
    } else {
      // poppler's CMYK to RGB conversion is its own: compare with its
      // rendering of the same samples kept under Flate.
      Document reference("recompress_4_reference.pdf");
      ASSERT_TRUE(reference.Begin(w, h));
      std::vector<std::uint8_t> samples = original;
      Tarvoni::CPDFImage* kept = reference.Imported(samples, w, h, 4, Deflate(original), {DOCDRV::dfFlateDecode});
      ASSERT_NE(kept, nullptr);
      // A lone Flate filter is accepted as it is, so this call succeeds without turning the
      // reference into JPEG.
      ASSERT_EQ(kept->Recompress(), 0);
      ASSERT_EQ(Tarvoni::PlaceImage(reference.pdf, kept->GetHandle(), 0, 0, w, h), 1) << reference.Error();
      ASSERT_TRUE(reference.Close()) << reference.Error();
      EXPECT_GT(Psnr(shown, inserttest::Crop(inserttest::Render(reference.path), w, h)), 28.0);
    }
    DOCDRV::CJPGDecoder decoder(false);
    DOCDRV::CByteSource source(bytes, size);
    // A PDF stream's CMYK samples are taken as stored (index -1).
    ASSERT_GE(decoder.Decode(source, -1), 0);
    std::uint8_t* decoded = nullptr;
    std::uint32_t decodedSize = 0;
    decoder.TakePixels(decoded, decodedSize);
    ASSERT_NE(decoded, nullptr);
    // Copies no more than the decoder delivered. A result that is too short keeps its short size,
    // and Psnr then returns 0. The decoder has handed the buffer over, so it is freed here once
    // copied.
    std::vector<std::uint8_t> out(decoded, decoded + std::min<std::size_t>(decodedSize, original.size()));
    std::free(decoded);
    EXPECT_EQ(decoder.GetBitsPerPixel(), c.components * 8);
    // The engine's CMYK JPEGs keep the samples as they are, behind the
    // library's Adobe marker; the page above shows they draw right.
    EXPECT_EQ(DOCDRV::JpegHasAdobeMarker(bytes, size), c.components == 4);
    // Checks the samples themselves, independent of how a renderer converts their colours.
    EXPECT_GT(Psnr(out, original), 28.0);
  }
}

// JPEG 2000 data of the picture, made by the engine's encoder.
std::vector<std::uint8_t> Jpx(const std::vector<std::uint8_t>& original, std::uint32_t w, std::uint32_t h) {
  // Attach is given a writable pointer, so it works on a copy and the caller's picture stays
  // const.
  std::vector<std::uint8_t> copy = original;
  DOCDRV::CImageBuffer buffer;
  std::uint8_t* data = copy.data();
  std::uint32_t size = static_cast<std::uint32_t>(copy.size());
  std::uint8_t* palette = nullptr;
  buffer.Attach(data, size, true, w, h, static_cast<std::int32_t>(w * 3), 8, 3, false, false, 0, palette, 0, true);
  DOCDRV::CComprStream stream;
  std::int32_t filter = DOCDRV::cfJP2K;
  // A failed encoding or an empty stream gives an empty vector, which the caller asserts against.
  // On success the bytes are copied out, since the stream ends with this function.
  if (buffer.EncodeToStream(stream, DOCDRV::ickRGB, filter, 1, 100) < 0 || !stream.GetSize()) return {};
  return std::vector<std::uint8_t>(stream.GetBuffer(0), stream.GetBuffer(0) + stream.GetSize());
}

// JPEG 2000 becomes JPEG; with a mask image the quality drops to 5.
TEST(Recompress, JPEG2000BecomesJPEGAndCoarseWithAMaskImage) {
  const std::uint32_t w = 64, h = 48;
  const std::vector<std::uint8_t> original = Picture(w, h, 3);
  const std::vector<std::uint8_t> jpx = Jpx(original, w, h);
  ASSERT_FALSE(jpx.empty());
  std::uint32_t sizes[2] = {};
  double quality[2] = {};
  // Pass 0 has no mask and pass 1 has one. Size and quality are stored by pass, so the two results
  // can be compared after the loop.
  for (int withMask = 0; withMask < 2; ++withMask) {
    Document doc;
    ASSERT_TRUE(doc.Begin(w, h));
    std::vector<std::uint8_t> pixels = original;
    Tarvoni::CPDFImage* image = doc.Imported(pixels, w, h, 3, jpx, {DOCDRV::dfJPXDecode});
    ASSERT_NE(image, nullptr);
    // A gray mask image behind two filters: recompressed with its image.
    std::vector<std::uint8_t> stencil(static_cast<std::size_t>(w) * h, 0xFF), stencilPixels = stencil;
    Tarvoni::CPDFImage* mask = nullptr;
    if (withMask) {
      mask = doc.Imported(stencilPixels, w, h, 1, AsciiHex(Deflate(stencil)),
                          {DOCDRV::dfASCIIHexDecode, DOCDRV::dfFlateDecode});
      ASSERT_NE(mask, nullptr);
      image->Mask.reset(new Tarvoni::TImageMask());
      image->Mask->MaskImage = mask;
    }
    // Called for the image alone; the mask's changed chain checked below shows that its stream was
    // handled by the same call.
    ASSERT_EQ(image->Recompress(), 0);
    EXPECT_EQ(Codes(image->Stream.Filters()), std::vector<std::uint32_t>{DOCDRV::dfDCTDecode});
    if (mask) {
      EXPECT_EQ(Codes(mask->Stream.Filters()), std::vector<std::uint32_t>{DOCDRV::dfFlateDecode});
    }
    sizes[withMask] = image->Stream.GetSize();
    DOCDRV::CJPGDecoder decoder(false);
    DOCDRV::CByteSource source(image->Stream.GetBuffer(0), image->Stream.GetSize());
    ASSERT_GE(decoder.Decode(source, 0), 0);
    std::uint8_t* decoded = nullptr;
    std::uint32_t decodedSize = 0;
    decoder.TakePixels(decoded, decodedSize);
    ASSERT_NE(decoded, nullptr);
    std::vector<std::uint8_t> out(decoded, decoded + std::min<std::size_t>(decodedSize, original.size()));
    std::free(decoded);
    quality[withMask] = Psnr(out, original);
    // The masked pass may fall to 18 dB, a root mean square error of about 32, against about 10
    // for the plain one.
    EXPECT_GT(quality[withMask], withMask ? 18.0 : 28.0);
  }
  EXPECT_LT(sizes[1], sizes[0]);
  // Besides being smaller, the masked result must be more than 3 dB worse, which means at least
  // about twice the mean squared error. This shows that the quality setting really differed.
  EXPECT_LT(quality[1] + 3, quality[0]);
}

TEST(Recompress, ASingleAcceptedFilterIsLeftUntouched) {
  Document doc;
  const std::vector<std::uint8_t> original = Picture(16, 16, 3);
  ASSERT_TRUE(doc.Begin(16, 16));
  std::vector<std::uint8_t> pixels = original;
  const auto encoded = Deflate(original);
  Tarvoni::CPDFImage* image = doc.Imported(pixels, 16, 16, 3, encoded, {DOCDRV::dfFlateDecode});
  ASSERT_NE(image, nullptr);
  ASSERT_EQ(image->Recompress(), 0);
  // The size is asserted first because the comparison below reads encoded.size() bytes from the
  // stream.
  ASSERT_EQ(image->Stream.GetSize(), encoded.size());
  EXPECT_EQ(std::memcmp(image->Stream.GetBuffer(0), encoded.data(), encoded.size()), 0);
  EXPECT_EQ(Codes(image->Stream.Filters()), std::vector<std::uint32_t>{DOCDRV::dfFlateDecode});
  // Without fax data the fax road leaves every image alone.
  EXPECT_EQ(image->RecompressCCITT(), 0);
}

TEST(Recompress, DataThatDoesNotDecodeFailsAndKeepsTheStream) {
  Document doc;
  ASSERT_TRUE(doc.Begin(16, 16));
  std::vector<std::uint8_t> pixels = Picture(16, 16, 3);
  // The hex layer decodes well, but the bytes 1 and 2 are no valid zlib header, so the failure
  // comes from the second filter. The stream must keep its 17 bytes: 16 digits and the end mark.
  const std::vector<std::uint8_t> garbage = AsciiHex({1, 2, 3, 4, 5, 6, 7, 8});
  Tarvoni::CPDFImage* image = doc.Imported(pixels, 16, 16, 3, garbage, {DOCDRV::dfASCIIHexDecode, DOCDRV::dfFlateDecode});
  ASSERT_NE(image, nullptr);
  EXPECT_LT(image->Recompress(), 0);
  EXPECT_EQ(image->Stream.GetSize(), garbage.size());
}


// Images taken over from an input file whose data is not compressed (no
// filter, or only a text encoding) are written with Flate, their samples
// unchanged.
TEST(Recompress, ImportedImagesWithoutCompressionAreWrittenWithFlate) {
  std::string samples;
  // The 128 samples are the even values 0 to 254, the same sequence the script below builds as its
  // expected bytes.
  for (int i = 0; i < 16 * 8; ++i) samples += static_cast<char>(i * 2);
  std::string hex;
  // Read as unsigned char, since a negative char would be widened and print as more than two
  // digits.
  for (unsigned char c : samples) {
    char two[3];
    std::snprintf(two, sizeof(two), "%02X", c);
    hex += two;
  }
  hex += ">";
  // Builds an image object around the data. Length is taken from the data itself, so it fits both
  // the raw samples and the longer hex text.
  auto image = [](const std::string& filter, const std::string& data) {
    return "<< /Type /XObject /Subtype /Image /Width 16 /Height 8 /BitsPerComponent 8 /ColorSpace /DeviceGray " +
           filter + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
  };
  const std::string content = "q 16 0 0 8 0 0 cm /A Do Q q 16 0 0 8 20 0 cm /B Do Q";
  const std::string source = ReaderTest::MakePdf({
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 40 10] /Contents 4 0 R "
          "/Resources << /XObject << /A 5 0 R /B 6 0 R >> >> >>"},
      {4, "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"},
      {5, image("", samples)},
      {6, image("/Filter /ASCIIHexDecode", hex)},
  });
  inserttest::PageDocument doc("recompress_uncompressed.pdf");
  ASSERT_EQ(Tarvoni::CreateNewPDFA(doc.pdf, doc.path.c_str()), 1);
  // The new file must be open before the import, and the import before CloseFile. This call
  // reports success with 0, the others with 1. Recompress is not called here, so the Flate filter
  // must come from importing and writing.
  ASSERT_EQ(Tarvoni::OpenImportBuffer(doc.pdf, source.data(), static_cast<std::uint32_t>(source.size()), 0, nullptr), 0)
      << doc.Error();
  ASSERT_EQ(Tarvoni::ImportPDFFile(doc.pdf, 1, 1.0, 1.0), 1) << doc.Error();
  ASSERT_EQ(Tarvoni::CloseFile(doc.pdf), 1) << doc.Error();
  std::string report;
  ASSERT_TRUE(inserttest::QpdfCheck(doc.path, &report)) << report;
  // Each image of the page (inside the form the page became) with its filter
  // and whether its samples are the source's.
  const std::string listing = inserttest::Shell(
      "/usr/bin/python3 -c \"import pikepdf, sys\n"
      "want = bytes(range(0, 256, 2))\n"
      "with pikepdf.open(sys.argv[1]) as p:\n"
      " def walk(res):\n"
      "  for k, v in sorted(res.get('/XObject', {}).items()):\n"
      "   if v.Subtype == '/Form': walk(v.get('/Resources', {}))\n"
      "   else: print(k, v.get('/Filter'), v.read_bytes() == want)\n"
      " walk(p.pages[0].Resources)\" '" + doc.path + "'");
  EXPECT_EQ(listing, "/A /FlateDecode True\n/B /FlateDecode True\n");
}

// Images taken over from an input file behind a chain the output cannot keep
// are stored again like the engine's own: JPEG for 8-bit colour of three or
// four components, Flate for gray; the page still shows the picture.
TEST(Recompress, ImportedColourImagesBecomeJPEGWhateverTheirComponentCount) {
  const std::uint32_t w = 64, h = 48;
  const struct {
    int components;
    const char* space;
    const char* filter;
  } cases[] = {{4, "/DeviceCMYK", "/DCTDecode"}, {3, "/DeviceRGB", "/DCTDecode"}, {1, "/DeviceGray", "/FlateDecode"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.space);
    const std::vector<std::uint8_t> encoded = AsciiHex(Deflate(Picture(w, h, c.components)));
    const std::string content = "q 64 0 0 48 0 0 cm /A Do Q";
    const std::string source = ReaderTest::MakePdf({
        {1, "<< /Type /Catalog /Pages 2 0 R >>"},
        {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
        {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 64 48] /Contents 4 0 R /Resources << /XObject << /A 5 0 R >> >> >>"},
        {4, "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"},
        {5, std::string("<< /Type /XObject /Subtype /Image /Width 64 /Height 48 /BitsPerComponent 8 /ColorSpace ") + c.space +
                " /Filter [/ASCIIHexDecode /FlateDecode] /Length " + std::to_string(encoded.size()) + " >>\nstream\n" +
                std::string(encoded.begin(), encoded.end()) + "\nendstream"},
    });
    // The source also goes to disk because Render takes a path, while the import reads it from
    // memory. The file is closed before it is rendered so that all buffered bytes are in it.
    const std::string original = inserttest::Tmp("recompress_imported_source_" + std::to_string(c.components) + ".pdf");
    std::FILE* f = std::fopen(original.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(source.data(), 1, source.size(), f), source.size());
    std::fclose(f);

    Document doc("recompress_imported_" + std::to_string(c.components) + ".pdf");
    ASSERT_EQ(Tarvoni::CreateNewPDFA(doc.pdf, doc.path.c_str()), 1);
    ASSERT_EQ(Tarvoni::OpenImportBuffer(doc.pdf, source.data(), static_cast<std::uint32_t>(source.size()), 0, nullptr), 0)
        << doc.Error();
    ASSERT_EQ(Tarvoni::ImportPDFFile(doc.pdf, 1, 1.0, 1.0), 1) << doc.Error();
    ASSERT_EQ(doc.engine.Images().Count(), 1);
    // Has to run between import and CloseFile, as closing writes the stream and deletes the image.
    // The count of 1 asserted before makes index 0 the imported picture.
    ASSERT_EQ(doc.engine.Images().At(0)->Recompress(), 0);
    ASSERT_EQ(Tarvoni::CloseFile(doc.pdf), 1) << doc.Error();
    std::string report;
    ASSERT_TRUE(inserttest::QpdfCheck(doc.path, &report)) << report;
    const std::string listing = inserttest::Shell(
        "/usr/bin/python3 -c \"import pikepdf, sys\n"
        "with pikepdf.open(sys.argv[1]) as p:\n"
        " def walk(res):\n"
        "  for k, v in sorted(res.get('/XObject', {}).items()):\n"
        "   if v.Subtype == '/Form': walk(v.get('/Resources', {}))\n"
        "   else: print(v.get('/Filter'), v.ColorSpace)\n"
        " walk(p.pages[0].Resources)\" '" + doc.path + "'");
    // Beside the new filter, the colour space must still be the source's: storing CMYK as JPEG
    // must not turn it into RGB.
    EXPECT_EQ(listing, std::string(c.filter) + " " + c.space + "\n");
    const std::vector<std::uint8_t> shown = inserttest::Crop(inserttest::Render(doc.path), w, h);
    // Source and result pass through the same renderer, so its CMYK conversion affects both alike
    // and the difference left comes from recompression. Inverted or swapped components would fall
    // far below the limit.
    const std::vector<std::uint8_t> expected = inserttest::Crop(inserttest::Render(original), w, h);
    ASSERT_FALSE(expected.empty());
    EXPECT_GT(Psnr(shown, expected), 28.0);
  }
}
} // namespace

}  // namespace recompress_test
