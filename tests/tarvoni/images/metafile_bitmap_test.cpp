// Bitmaps of metafiles made into image objects as the converter hands them
// over (device-independent bitmaps in memory), placed on a page, written
// and rendered back by poppler.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "image/compression_filter.h"
#include "insert_test_util.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/images/pdf_image.h"
#include "tarvoni/images/pdf_metafile_bitmap.h"
#include "test_requirements.h"

namespace metafile_bitmap_test {

using namespace inserttest;

namespace {

// Hand-made bitmaps are turned into PDF images by the engine, and both the image objects and their
// rendered pixels are checked. Dib and WrappingDib build the input bytes from pixel patterns, and
// the same patterns supply the expected colours. The first test makes an image from each table
// entry, places them side by side, closes the document and only then renders and compares. The
// other two tests look at the document's image list, for sharing and for failed bitmaps. Packed
// colours hold red in the low byte, then green, then blue, so 0x0000FF is red.
constexpr std::uint32_t kRed = 0x0000FF, kBlue = 0xFF0000, kWhite = 0xFFFFFF, kBlack = 0;
// The patterns split the width at column 4, and ToolImage writes 8 and 4 into its file headers as
// text, so a change of size has to reach those places too.
constexpr std::int32_t kW = 8, kH = 4;
// How poppler shows DeviceCMYK red (0 255 255 0) and blue (255 255 0 0).
constexpr std::uint32_t kPopplerCMYKRed = 237 | 28 << 8 | 36 << 16, kPopplerCMYKBlue = 46 | 49 << 8 | 146 << 16;

// Low byte first, as bitmap headers are stored; bits above the lowest 16 are dropped.
void Put16(std::vector<std::uint8_t>& v, std::uint32_t x) {
  v.push_back(static_cast<std::uint8_t>(x));
  v.push_back(static_cast<std::uint8_t>(x >> 8));
}
void Put32(std::vector<std::uint8_t>& v, std::uint32_t x) {
  Put16(v, x & 0xFFFF);
  Put16(v, x >> 16);
}

// A bitmap as metafiles hold it: a 40-byte info header, the colour table
// (packed RGB entries) and the rows, bottom-up unless topDown. pixel(r, c)
// gives the index, the packed RGB colour (24 bits) or A<<24|R<<16|G<<8|B
// (32 bits) of row r (0 = top).
std::vector<std::uint8_t> Dib(std::uint16_t bpp, const std::vector<std::uint32_t>& palette,
                              const std::function<std::uint32_t(int, int)>& pixel, bool topDown = false,
                              const std::vector<std::uint16_t>& indexTable = {}) {
  std::vector<std::uint8_t> d;
  // Rows are padded to whole 32-bit words. For 8 pixels, 1 bit gives (8 + 31) / 32 = 1 word or 4
  // bytes, 8 bits gives 8 bytes and 24 bits gives 24.
  const std::uint32_t stride = ((bpp * kW + 31) / 32) * 4;
  Put32(d, 40);
  Put32(d, kW);
  // A negative height marks rows stored from the top down; the cast keeps its two's complement
  // bits.
  Put32(d, topDown ? static_cast<std::uint32_t>(-kH) : static_cast<std::uint32_t>(kH));
  Put16(d, 1);
  Put16(d, bpp);
  Put32(d, 0);
  Put32(d, stride * kH);
  Put32(d, 2835);
  Put32(d, 2835);
  // The colour count covers whichever table the caller passed, and is 0 when there is none, in
  // which case the rows follow the header directly.
  Put32(d, static_cast<std::uint32_t>(palette.size() + indexTable.size()));
  Put32(d, 0);
  // A table of 16-bit indexes into the converter's logical palette.
  for (std::uint16_t i : indexTable) Put16(d, i);
  // Table entries are stored blue, green, red, zero, the reverse of the packed order, so the bytes
  // are taken from the top down.
  for (std::uint32_t c : palette) {
    d.push_back(static_cast<std::uint8_t>(c >> 16));
    d.push_back(static_cast<std::uint8_t>(c >> 8));
    d.push_back(static_cast<std::uint8_t>(c));
    d.push_back(0);
  }
  for (int i = 0; i < kH; ++i) {
    // Stored row i is picture row kH - 1 - i in the bottom-up form: the first row written is row
    // 3, the last is row 0.
    const int r = topDown ? i : kH - 1 - i;
    std::vector<std::uint8_t> row(stride, 0);
    for (int c = 0; c < kW; ++c) {
      const std::uint32_t p = pixel(r, c);
      switch (bpp) {
        // The leftmost pixel sits in the highest bit: column 0 sets 0x80, column 7 sets 0x01.
        case 1: if (p) row[c / 8] |= static_cast<std::uint8_t>(0x80 >> (c % 8)); break;
        case 8: row[c] = static_cast<std::uint8_t>(p); break;
        case 24:
          // Pixels are stored blue first, while the packed colour has blue in its high byte.
          row[3 * c] = static_cast<std::uint8_t>(p >> 16);
          row[3 * c + 1] = static_cast<std::uint8_t>(p >> 8);
          row[3 * c + 2] = static_cast<std::uint8_t>(p);
          break;
        case 32:
          // Here the pixel value is already A<<24|R<<16|G<<8|B, so writing it low byte first
          // yields blue, green, red, alpha. The packing differs from the 24-bit case, and a
          // pattern made for one depth would swap red and blue in the other.
          for (int k = 0; k < 4; ++k) row[4 * c + k] = static_cast<std::uint8_t>(p >> (8 * k));
          break;
      }
    }
    d.insert(d.end(), row.begin(), row.end());
  }
  return d;
}

// A bitmap that wraps a JPEG (compression 4) or PNG (5) stream.
std::vector<std::uint8_t> WrappingDib(std::uint32_t compression, const std::vector<std::uint8_t>& file) {
  std::vector<std::uint8_t> d;
  Put32(d, 40);
  Put32(d, kW);
  Put32(d, kH);
  Put16(d, 1);
  // The depth is 0 because the wrapped stream carries its own; the size field below then gives the
  // length of that stream rather than of pixel rows.
  Put16(d, 0);
  Put32(d, compression);
  Put32(d, static_cast<std::uint32_t>(file.size()));
  for (int i = 0; i < 4; ++i) Put32(d, 0);
  d.insert(d.end(), file.begin(), file.end());
  return d;
}

// One bit a pixel: the top row differs from the others, so flipped rows show.
std::uint32_t MonoBit(int r, int c) { return (c < 4) != (r == 0) ? 1u : 0u; }
// Red grows with the column up to 210 and green with the row up to 180, so each of the 32 pixels
// is unique and flipped rows show up in green. Row 1, column 2 gives 60, 60, 200, packed as
// 0xC83C3C.
std::uint32_t Rgb(int r, int c) { return static_cast<std::uint32_t>(c * 30) | (static_cast<std::uint32_t>(r * 60) << 8) | 200u << 16; }

// The position in the table is the pixel value: here a set bit is white, in the next table it is
// black.
const std::vector<std::uint32_t> kBlackWhite = {kBlack, kWhite};
const std::vector<std::uint32_t> kWhiteBlack = {kWhite, kBlack};
const std::vector<std::uint32_t> kFour = {0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF};

// A PPM of the Rgb pattern (and a PGM of the alpha), turned into a file by
// the netpbm tools.
std::vector<std::uint8_t> ToolImage(const std::string& tool, bool withAlpha) {
  std::string ppm = "P6\n8 4\n255\n", pgm = "P5\n8 4\n255\n";
  for (int r = 0; r < kH; ++r)
    for (int c = 0; c < kW; ++c) {
      const std::uint32_t p = Rgb(r, c);
      ppm += static_cast<char>(p & 0xFF);
      ppm += static_cast<char>((p >> 8) & 0xFF);
      ppm += static_cast<char>(p >> 16);
      // The left four columns are opaque and the rest fully transparent, the same split as in the
      // 32-bit bitmap of the first test.
      pgm += static_cast<char>(c < 4 ? 255 : 0);
    }
  // The temporary names are the same on each call, so a later call overwrites the files; the
  // result is read into memory before returning.
  const std::string in = Tmp("mf_source.ppm"), alpha = Tmp("mf_alpha.pgm"), out = Tmp("mf_tool.out");
  imgtest::WriteFile(in, std::vector<std::uint8_t>(ppm.begin(), ppm.end()));
  imgtest::WriteFile(alpha, std::vector<std::uint8_t>(pgm.begin(), pgm.end()));
  const std::string opts = withAlpha ? " -alpha='" + alpha + "'" : "";
  Shell(tool + opts + " '" + in + "' > '" + out + "'");
  return imgtest::ReadFile(out);
}

struct TColor {
  int r, g, b;
};
// The top byte must be zero, since blue is taken as whatever lies above bit 16; values that carry
// alpha cannot go through here.
TColor Unpack(std::uint32_t p) { return {static_cast<int>(p & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p >> 16)}; }

// One bitmap, the way it is drawn and what must come out. The table fills the fields by position,
// so their order matters; the fields after check have defaults, which lets an entry stop there.
// The bitmap bytes are handed to the engine by pointer, so an entry must stay alive while its
// image is made.
struct TCase {
  const char* name;
  std::vector<std::uint8_t> bitmap;
  std::int32_t opKind;
  // The colour for 1 bits, the colour for 0 bits and the raster operation.
  std::uint32_t setColor, clearColor, rop;
  std::int32_t bkMode;
  // The table uses 0 for RGB, 1 for CMYK and 2 for gray.
  std::int32_t kind;            // colour-space kind of the image
  std::function<TColor(int, int)> expected;  // rendered colour of row r, column c
  // The largest difference allowed in any channel of any pixel; 0 demands exact colours.
  int tolerance;
  // Runs on the image object right after it is made, before anything is rendered.
  std::function<void(const Tarvoni::CPDFImage&)> check;
  std::uint8_t flipAfter = 0, flipWhile = 0;
  std::int32_t keepPolarity = 0;
  bool useTransparency = false;  // the document's transparency switch
  // Borrowed, not copied: four bytes an entry, red first, with the number of entries in
  // logicalCount.
  const std::uint8_t* logicalPalette = nullptr;
  std::uint32_t logicalCount = 0;
};

TColor BitColor(std::uint32_t bit, std::uint32_t one, std::uint32_t zero) { return Unpack(bit ? one : zero); }

// Each case gets a cell 10 points wide on a single page. Its image is requested twice to prove
// that it is shared, placed once, and later compared pixel by pixel with the colours its expected
// function gives for the same row and column.
TEST(MetafileBitmap, BitmapsBecomeImagesWithTheConvertersColoursAndRules) {
  const std::vector<std::uint8_t> jpeg = ToolImage("pnmtojpeg -quality=100", false);
  // Without -force pnmtopng may store so few colours as a palette; with it the stream stays true
  // colour plus alpha.
  const std::vector<std::uint8_t> png = ToolImage("pnmtopng -force", true);
  // Shell adds its error redirection after the output file, so a missing tool can leave a short
  // message in that file. The size limits tell such a message from a real image, which a test for
  // emptiness would not.
  ASSERT_INSTALLED(jpeg.size() >= 100 && png.size() >= 50, "netpbm (pnmtojpeg, pnmtopng)");

  // MonoBit makes the top row 00001111 (0x0F) and the other three 11110000 (0xF0).
  const auto mono = Dib(1, kBlackWhite, MonoBit);
  const auto monoInverse = Dib(1, kWhiteBlack, MonoBit);  // read as MinIsWhite
  const auto monoBare = Dib(1, {}, MonoBit);              // no colour table at all
  const auto indexed = Dib(8, kFour, [](int r, int c) { return static_cast<std::uint32_t>((r + c) % 4); });
  const auto rgb = Dib(24, {}, Rgb);
  // Moves the packed colour into the 32-bit layout by swapping red and blue. The transparent half
  // keeps its real colours, so a case that ignores the fourth byte can expect them there.
  auto argb = [](int r, int c) {
    const std::uint32_t p = Rgb(r, c);
    return (c < 4 ? 0xFF000000u : 0u) | (p & 0xFF) << 16 | (p & 0xFF00) | (p >> 16);
  };
  const auto rgba = Dib(32, {}, argb);
  auto plain = [](int r, int c) { return Unpack(Rgb(r, c)); };
  // Where alpha is 0 the white page shows through.
  auto plainOrWhite = [](int r, int c) { return c < 4 ? Unpack(Rgb(r, c)) : Unpack(kWhite); };
  // Builds an expected function from the colour of 1 bits and the colour of 0 bits, in the order
  // of setColor and clearColor; entries that invert or key out a colour pass other values than the
  // ones they draw with.
  auto mono1 = [](std::uint32_t one, std::uint32_t zero) {
    return [one, zero](int r, int c) { return BitColor(MonoBit(r, c), one, zero); };
  };
  using Img = const Tarvoni::CPDFImage&;
  auto isMono = [](Img i) {
    EXPECT_EQ(i.GetBitsPerPixel(), 1);
    EXPECT_EQ(i.Pixels.PaletteCount, 0u);
  };
  auto twoColors = [](Img i) {
    EXPECT_EQ(i.Pixels.PaletteCount, 2u);
    EXPECT_EQ(i.CompressFilter, DOCDRV::cfFlate);
  };
  auto stencil = [](bool on) { return [on](Img i) { EXPECT_EQ(i.IsImageMask(), on); }; };
  auto softMask = [](bool on) { return [on](Img i) { EXPECT_EQ(i.SoftMask != nullptr, on); }; };
  auto none = [](Img) {};

  // Initialisers run name, bitmap, operation kind, set colour, clear colour, raster operation,
  // background mode, colour-space kind, expected colours, tolerance, check. The tolerance leaves 0
  // only where values are converted on the way: 8 for CMYK, and 40 for the JPEG, which is lossy
  // even at quality 100.
  std::vector<TCase> cases = {
      {"white on black keeps its 1-bit form", mono, 2, kWhite, kBlack, Tarvoni::kRopSrcCopy, 0, 0,
       mono1(kWhite, kBlack), 0, isMono},
      {"a bitmap without colour table", monoBare, 2, kWhite, kBlack, Tarvoni::kRopSrcCopy, 0, 0,
       mono1(kWhite, kBlack), 0, isMono},
      {"red and blue make a two-colour palette", mono, 2, kRed, kBlue, Tarvoni::kRopSrcCopy, 0, 0,
       mono1(kRed, kBlue), 0, twoColors},
      {"red and blue in CMYK", mono, 11, kRed, kBlue, Tarvoni::kRopSrcCopy, 0, 1,
       mono1(kPopplerCMYKRed, kPopplerCMYKBlue), 8, twoColors},
      {"SRCAND with black and white loses transparency", mono, 4, kBlack, kWhite, Tarvoni::kRopSrcAnd, 1, 0,
       mono1(kWhite, kBlack), 0, stencil(false)},
      {"SRCCOPY with black and white loses transparency", mono, 7, kBlack, kWhite, Tarvoni::kRopSrcCopy, 0, 0,
       mono1(kWhite, kBlack), 0, stencil(false)},
      {"a transparent background with SRCINVERT stays a stencil", mono, 4, kBlack, kWhite,
       Tarvoni::kRopSrcInvert, 1, 0, mono1(kWhite, kBlack), 0, stencil(true)},
      {"min-is-white bits stay a stencil of their black pixels", monoInverse, 4, kBlack, kWhite,
       Tarvoni::kRopSrcCopy, 0, 0, mono1(kBlack, kWhite), 0, stencil(true)},
      {"kind 10 inverts", mono, 10, kWhite, kBlack, Tarvoni::kRopSrcCopy, 0, 0, mono1(kBlack, kWhite), 0, isMono},
      {"kind 10 leaves SRCINVERT bits alone", mono, 10, kWhite, kBlack, Tarvoni::kRopSrcInvert, 0, 0,
       mono1(kWhite, kBlack), 0, isMono},
      {"8-bit palette", indexed, 0, kWhite, kBlack, Tarvoni::kRopSrcCopy, 0, 0,
       [](int r, int c) { return Unpack(kFour[static_cast<std::size_t>((r + c) % 4)]); }, 0, none},
      {"24-bit", rgb, 0, kWhite, kBlack, Tarvoni::kRopSrcCopy, 0, 0, plain, 0, softMask(false)},
      {"32-bit alpha kept for kind 1", rgba, 1, kWhite, kBlack, Tarvoni::kRopSrcCopy, 0, 0, plainOrWhite, 0,
       softMask(true)},
      {"32-bit fourth byte ignored for other kinds", rgba, 0, kWhite, kBlack, Tarvoni::kRopSrcCopy, 0, 0, plain, 0,
       softMask(false)},
      {"an embedded JPEG", WrappingDib(4, jpeg), 0, kWhite, kBlack, Tarvoni::kRopSrcCopy, 0, 0, plain, 40,
       softMask(false)},
      {"an embedded PNG keeps its alpha", WrappingDib(5, png), 0, kWhite, kBlack, Tarvoni::kRopSrcCopy, 0, 0,
       plainOrWhite, 0, softMask(true)},
  };
  TCase flipped{"flipped after reading", rgb, 0, kWhite, kBlack, Tarvoni::kRopSrcCopy, 0, 0,
                [](int r, int c) { return Unpack(Rgb(kH - 1 - r, c)); }, 0, none};
  flipped.flipAfter = 1;
  cases.push_back(flipped);
  // The copy keeps flipAfter set, so both flags are on, yet the expected picture is still turned
  // once: row 0 shows row 3 of the pattern.
  TCase flippedOnce = flipped;
  flippedOnce.name = "flipped while reading, not again after";
  flippedOnce.flipWhile = 1;
  cases.push_back(flippedOnce);
  // Differs from the inverting kind 10 entry of the table in keepPolarity alone, and the expected
  // colours swap accordingly.
  TCase kept{"kind 10 keeping its polarity", mono, 10, kWhite, kBlack, Tarvoni::kRopSrcCopy, 0, 0,
             mono1(kWhite, kBlack), 0, isMono};
  kept.keepPolarity = 1;
  cases.push_back(kept);
  // Alpha depends on the column alone, so the right half is white in every row and just the colour
  // rows are expected in reverse.
  TCase alphaWithFlip{"alpha flipped with its image", rgba, 1, kWhite, kBlack, Tarvoni::kRopSrcCopy, 0, 0,
                      [](int r, int c) { return c < 4 ? Unpack(Rgb(kH - 1 - r, c)) : Unpack(kWhite); }, 0,
                      softMask(true)};
  alphaWithFlip.flipAfter = 1;
  cases.push_back(alphaWithFlip);
  // A colour table of indexes into the logical palette: value 0 takes entry
  // 1 (green), value 1 entry 0 (red).
  static const std::uint8_t logical[] = {255, 0, 0, 0, 0, 255, 0, 0};
  TCase indexes{"colours from the logical palette", Dib(8, {}, MonoBit, false, {1, 0}), 0, kWhite, kBlack,
                Tarvoni::kRopSrcCopy, 0, 0, mono1(kRed, 0x00FF00), 0, none};
  indexes.logicalPalette = logical;
  indexes.logicalCount = 2;
  cases.push_back(indexes);
  // With the document's transparency on, the set colour is keyed out,
  // whatever the background mode.
  auto keyedTwoColors = [twoColors](Img i) {
    twoColors(i);
    EXPECT_TRUE(i.IsTransparent());
  };
  // Set bits are drawn in red, the key colour here, so the page's white is expected in their place
  // while blue stays.
  TCase opaque{"red keyed out under an opaque background too", mono, 2, kRed, kBlue, Tarvoni::kRopSrcCopy, 0, 0,
               mono1(kWhite, kBlue), 0, keyedTwoColors};
  opaque.useTransparency = true;
  cases.push_back(opaque);
  // Kinds 4 and 7 are transparent of their own: white on black stays a
  // stencil, other colours are keyed out even with the document's switch off.
  cases.push_back({"kind 4 white on black stays a stencil", mono, 4, kWhite, kBlack, Tarvoni::kRopSrcCopy, 0, 0,
                   mono1(kWhite, kBlack), 0, stencil(true)});
  cases.push_back({"kind 7 red keyed out of red and blue", mono, 7, kRed, kBlue, Tarvoni::kRopSrcCopy, 0, 0,
                   mono1(kWhite, kBlue), 0, keyedTwoColors});
  TCase keyed{"red keyed out of a red and blue bitmap", mono, 2, kRed, kBlue, Tarvoni::kRopSrcCopy, 1, 0,
              mono1(kWhite, kBlue), 0, twoColors};
  keyed.useTransparency = true;
  cases.push_back(keyed);
  // This copy and the gray one are taken after useTransparency was set, so both inherit it.
  TCase keyedCMYK = keyed;
  keyedCMYK.name = "red keyed out in CMYK";
  keyedCMYK.kind = 1;
  keyedCMYK.expected = mono1(kWhite, kPopplerCMYKBlue);
  keyedCMYK.tolerance = 8;
  cases.push_back(keyedCMYK);
  TCase keyedGray = keyed;
  keyedGray.name = "red keyed out in gray";
  keyedGray.kind = 2;
  keyedGray.expected = [](int r, int c) {
    // Keyed pixels show the white page. Blue becomes (28 * 255 + 128) / 256 = 7268 / 256, which is
    // 28 in integer division.
    const int g = MonoBit(r, c) ? 255 : (28 * 255 + 128) / 256;  // gray of blue
    return TColor{g, g, g};
  };
  keyedGray.tolerance = 1;
  // Replaces the inherited check, which would demand a two-entry palette.
  keyedGray.check = [](Img i) { EXPECT_TRUE(i.IsTransparent()); };
  cases.push_back(keyedGray);

  PageDocument doc("metafile_bitmaps.pdf");
  // An 8 x 4 image with a margin of 1 point on each side needs 10 x 6 points. The width comes from
  // the number of cases, so every case has to be in the list by now.
  ASSERT_TRUE(doc.Begin(10.0 * static_cast<double>(cases.size()), 6));
  // Lossless storage is what allows a tolerance of 0, and twoColors checks for this filter.
  ASSERT_EQ(Tarvoni::SetCompressionFilter(doc.pdf, DOCDRV::cfFlate), 1);
  // The flat handle points to a CPDF; the cast gives access to MetafileBitmapImage.
  auto& engine = *static_cast<Tarvoni::CPDF*>(doc.pdf);
  std::vector<Tarvoni::CPDFImage*> images;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const TCase& c = cases[i];
    SCOPED_TRACE(c.name);
    // The switch belongs to the document and would carry over to the next case, so it is set for
    // each one, off as well as on.
    ASSERT_EQ(Tarvoni::SetUseTransparency(doc.pdf, c.useTransparency), 1);
    Tarvoni::TMetafileBitmap b;
    b.OpKind = c.opKind;
    b.SetBitColor = c.setColor;
    b.ClearBitColor = c.clearColor;
    b.RasterOp = c.rop;
    b.BkMode = c.bkMode;
    b.Bitmap = c.bitmap.data();
    b.BitmapSize = static_cast<std::uint32_t>(c.bitmap.size());
    b.FlipAfterRead = c.flipAfter;
    b.FlipWhileRead = c.flipWhile;
    b.KeepPolarity = c.keepPolarity;
    b.DecoderValue1 = c.logicalPalette;
    b.DecoderValue2 = c.logicalCount;
    std::int32_t error = 0;
    Tarvoni::CPDFImage* image = engine.MetafileBitmapImage(b, 72, c.kind, nullptr, error);
    ASSERT_NE(image, nullptr) << error;
    EXPECT_EQ(image->GetWidth(), static_cast<std::uint32_t>(kW));
    EXPECT_EQ(image->GetHeight(), static_cast<std::uint32_t>(kH));
    c.check(*image);
    // The same bitmap drawn the same way is the same image object.
    EXPECT_EQ(engine.MetafileBitmapImage(b, 72, c.kind, nullptr, error), image);
    // Case 2 lands at x = 21, y = 1, measured from the top left because Begin selects top-down
    // coordinates.
    ASSERT_EQ(Tarvoni::PlaceImage(doc.pdf, image->GetHandle(), 10.0 * static_cast<double>(i) + 1, 1, kW, kH), 1)
        << doc.Error();
    images.push_back(image);
  }
  // The renderer reads the finished file from disk, so closing has to come first.
  ASSERT_TRUE(doc.Close()) << doc.Error();
  std::string out;
  ASSERT_TRUE(QpdfCheck(doc.path, &out)) << out;

  const RGBImage page = Render(doc.path);
  // At 72 dpi a point is a pixel. A failed render leaves a width of 0 and stops here, before the
  // pixel lookups below.
  ASSERT_EQ(page.width, 10u * cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const TCase& c = cases[i];
    SCOPED_TRACE(c.name);
    int worst = 0;
    for (int r = 0; r < kH; ++r)
      for (int col = 0; col < kW; ++col) {
        // Same cell arithmetic as the placement: case 3, row 2, column 5 is read at x = 36, y = 3.
        const std::size_t x = 10 * i + 1 + static_cast<std::size_t>(col), y = 1 + static_cast<std::size_t>(r);
        const std::uint8_t* px = &page.pixels[(y * page.width + x) * 3];
        const TColor want = c.expected(r, col);
        for (int k = 0; k < 3; ++k) {
          const int got = px[k], w = k == 0 ? want.r : k == 1 ? want.g : want.b;
          // Just the worst channel difference is kept, so a bad case reports once instead of once
          // per pixel.
          worst = std::max(worst, std::abs(got - w));
        }
      }
    EXPECT_LE(worst, c.tolerance);
  }
}

// The duplicate check sees everything that changes the image: the logical
// palette's colours, the drawing operation, the document's key colour.
TEST(MetafileBitmap, OnlyIdenticalBitmapsShareAnImage) {
  PageDocument doc("metafile_dupl.pdf");
  ASSERT_TRUE(doc.Begin(20, 20));
  auto& engine = *static_cast<Tarvoni::CPDF*>(doc.pdf);
  const auto bitmap = Dib(8, {}, MonoBit, false, {1, 0});
  // Writable, because a colour is changed in place further down while the descriptor keeps
  // pointing to it.
  std::uint8_t logical[] = {255, 0, 0, 0, 0, 255, 0, 0};
  Tarvoni::TMetafileBitmap b;
  b.Bitmap = bitmap.data();
  b.BitmapSize = static_cast<std::uint32_t>(bitmap.size());
  b.DecoderValue1 = logical;
  b.DecoderValue2 = 2;
  std::int32_t error = 0;
  Tarvoni::CPDFImage* first = engine.MetafileBitmapImage(b, 72, 0, nullptr, error);
  ASSERT_NE(first, nullptr) << error;
  EXPECT_EQ(engine.MetafileBitmapImage(b, 72, 0, nullptr, error), first);
  // Entry 1 turns from full to half green. Pointer, count and bitmap bytes are unchanged, so a
  // duplicate check that compared addresses would wrongly return the first image.
  logical[5] = 128;
  Tarvoni::CPDFImage* second = engine.MetafileBitmapImage(b, 72, 0, nullptr, error);
  EXPECT_NE(second, first);
  b.RasterOp = Tarvoni::kRopSrcAnd;
  EXPECT_NE(engine.MetafileBitmapImage(b, 72, 0, nullptr, error), second);
  ASSERT_EQ(Tarvoni::SetUseTransparency(doc.pdf, true), 1);
  ASSERT_EQ(Tarvoni::SetTransparentColor(doc.pdf, 0x00FF00), 1);
  Tarvoni::CPDFImage* keyed = engine.MetafileBitmapImage(b, 72, 0, nullptr, error);
  // Images are listed in the order they were made, counted from 0; being fourth in the list proves
  // that a new object was added.
  EXPECT_EQ(keyed, engine.Images().At(3));
  ASSERT_EQ(Tarvoni::SetUseTransparency(doc.pdf, false), 1);
  Tarvoni::CPDFImage* opaque = engine.MetafileBitmapImage(b, 72, 0, nullptr, error);
  // Switching transparency off gives a fifth image, distinct also from the third, which was made
  // with the same bitmap and operation under the document's initial settings.
  EXPECT_EQ(opaque, engine.Images().At(4));
  // Without transparency the key colour no longer matters.
  ASSERT_EQ(Tarvoni::SetTransparentColor(doc.pdf, 0x0000FF), 1);
  EXPECT_EQ(engine.MetafileBitmapImage(b, 72, 0, nullptr, error), opaque);
  // Seven requests that differ in five ways: the repeated first one and the last one added
  // nothing.
  EXPECT_EQ(Tarvoni::GetImageObjCount(doc.pdf), 5);
  ASSERT_TRUE(doc.Close()) << doc.Error();
}

TEST(MetafileBitmap, AnUnreadableBitmapLeavesNoImageBehind) {
  PageDocument doc("metafile_bad.pdf");
  ASSERT_TRUE(doc.Begin(20, 20));
  auto& engine = *static_cast<Tarvoni::CPDF*>(doc.pdf);
  auto bitmap = Dib(24, {}, Rgb);
  const std::vector<std::vector<std::uint8_t>> bad = {
      std::vector<std::uint8_t>(bitmap.begin(), bitmap.begin() + 40),  // header only
      std::vector<std::uint8_t>(bitmap.begin(), bitmap.begin() + 10),  // not even a header
      WrappingDib(4, std::vector<std::uint8_t>(64, 0x55)),            // a JPEG that is none
  };
  for (const auto& bytes : bad) {
    Tarvoni::TMetafileBitmap b;
    b.Bitmap = bytes.data();
    b.BitmapSize = static_cast<std::uint32_t>(bytes.size());
    // Reset for each bitmap, so an error left by the previous one cannot satisfy the check below.
    std::int32_t error = 0;
    EXPECT_EQ(engine.MetafileBitmapImage(b, 72, 0, nullptr, error), nullptr);
    EXPECT_LT(error, 0);
    EXPECT_EQ(Tarvoni::GetImageObjCount(doc.pdf), 0);
  }
  // A 32-bit bitmap with alpha whose image cannot be stored (kind 5) takes
  // its soft mask along.
  auto rgba = Dib(32, {}, [](int, int c) { return c < 4 ? 0xFF102030u : 0u; });
  Tarvoni::TMetafileBitmap b;
  // Kind 1 keeps the alpha of a 32-bit bitmap, which is what brings a soft mask into play.
  b.OpKind = 1;
  b.Bitmap = rgba.data();
  b.BitmapSize = static_cast<std::uint32_t>(rgba.size());
  std::int32_t error = 0;
  EXPECT_EQ(engine.MetafileBitmapImage(b, 72, 5, nullptr, error), nullptr);
  EXPECT_EQ(Tarvoni::GetImageObjCount(doc.pdf), 0);
  // The document must still close normally after the failed images, with nothing on its page.
  ASSERT_TRUE(doc.Close()) << doc.Error();
}

} // namespace

}  // namespace metafile_bitmap_test
