// The blit records libEMF cannot write (StretchBlt, MaskBlt, PlgBlt,
// AlphaBlend, TransparentBlt) and GradientFill, put together record by
// record: the bitmaps stand where the records put them, show the part of
// the source they name, and honour alpha and key colours.
#include <gtest/gtest.h>

#include <chrono>

#include "emf_test_util.h"
#include "test_build.h"

namespace metafile_blits_test {

using namespace emftest;
using rendered_page::Near;
using rendered_page::Rgb;
using rendered_page::Str;

namespace {

constexpr int kW = 400, kH = 300;
constexpr std::uint32_t emrSelectObject = 37, emrCreateBrushIndirect = 39, emrRectangle = 43, emrStretchBlt = 77,
                        emrMaskBlt = 78, emrPlgBlt = 79, emrStretchDIBits = 81, emrAlphaBlend = 114,
                        emrTransparentBlt = 116, emrGradientFill = 118;
constexpr std::uint32_t kSrcCopy = 0xCC0020, kSrcPaint = 0xEE0086, kKeepDest = 0xAA0029, kNullPen = 0x80000008u;
constexpr std::uint32_t kOne = 0x3F800000u;  // 1.0f

// A 4 x 2 bitmap, rows bottom-up: blue below, red above. With 32 bits a
// pixel the blue row is fully transparent.
std::vector<std::uint32_t> TwoBands(int bits) {
  std::vector<std::uint32_t> w = {40, 4, 2, 1u | (static_cast<std::uint32_t>(bits) << 16), 0,
                                  static_cast<std::uint32_t>(bits == 32 ? 32 : 24), 0, 0, 0, 0};
  if (bits == 32) {
    for (int i = 0; i < 4; ++i) w.push_back(0x000000FFu);  // B G R A: blue, alpha 0
    for (int i = 0; i < 4; ++i) w.push_back(0xFFFF0000u);  // red, alpha 255
  } else {
    // B G R triples, 12 bytes a row.
    w.insert(w.end(), {0xFF0000FFu, 0x00FF0000u, 0x0000FF00u});
    w.insert(w.end(), {0x00FF0000u, 0x0000FF00u, 0xFF0000FFu});
  }
  return w;
}

// A record of the StretchBlt layout (also AlphaBlend and TransparentBlt):
// destination, raster operation (or blend word or key colour), source
// rectangle.
RecordWriter& Blit(RecordWriter& w, std::uint32_t type, std::vector<std::int32_t> dest, std::uint32_t rop,
                   std::vector<std::int32_t> src, int bits = 24) {
  const std::vector<std::uint32_t> bitmap = TwoBands(bits);
  const std::uint32_t cbBits = static_cast<std::uint32_t>((bitmap.size() - 10) * 4);
  std::vector<std::uint32_t> p = {0, 0, 0, 0};
  for (std::int32_t v : dest) p.push_back(static_cast<std::uint32_t>(v));
  p.push_back(rop);
  p.push_back(static_cast<std::uint32_t>(src[0]));
  p.push_back(static_cast<std::uint32_t>(src[1]));
  p.insert(p.end(), {kOne, 0, 0, kOne, 0, 0, 0xFFFFFF, 0, 108, 40, 148, cbBits});
  p.push_back(static_cast<std::uint32_t>(src[2]));
  p.push_back(static_cast<std::uint32_t>(src[3]));
  p.insert(p.end(), bitmap.begin(), bitmap.end());
  return w.Record(type, p);
}

// MaskBlt without a mask bitmap: the BitBlt layout, then empty mask fields.
RecordWriter& MaskBlt(RecordWriter& w, std::vector<std::int32_t> dest) {
  const std::vector<std::uint32_t> bitmap = TwoBands(24);
  std::vector<std::uint32_t> p = {0, 0, 0, 0};
  for (std::int32_t v : dest) p.push_back(static_cast<std::uint32_t>(v));
  p.insert(p.end(), {0xAACC0020u, 0, 0, kOne, 0, 0, kOne, 0, 0, 0xFFFFFF, 0, 128, 40, 168, 24, 0, 0, 0, 0, 0, 0, 0});
  p.insert(p.end(), bitmap.begin(), bitmap.end());
  return w.Record(emrMaskBlt, p);
}

// PlgBlt onto the parallelogram of its upper-left, upper-right and
// lower-left corners.
RecordWriter& PlgBlt(RecordWriter& w, std::vector<std::int32_t> points) {
  const std::vector<std::uint32_t> bitmap = TwoBands(24);
  std::vector<std::uint32_t> p = {0, 0, 0, 0};
  for (std::int32_t v : points) p.push_back(static_cast<std::uint32_t>(v));
  p.insert(p.end(), {0, 0, 4, 2, kOne, 0, 0, kOne, 0, 0, 0xFFFFFF, 0, 140, 40, 180, 24, 0, 0, 0, 0, 0, 0, 0});
  p.insert(p.end(), bitmap.begin(), bitmap.end());
  return w.Record(emrPlgBlt, p);
}

RecordWriter& StretchDIBits(RecordWriter& w, std::vector<std::int32_t> dest, std::vector<std::int32_t> src) {
  const std::vector<std::uint32_t> bitmap = TwoBands(24);
  std::vector<std::uint32_t> p = {0, 0, 0, 0, static_cast<std::uint32_t>(dest[0]), static_cast<std::uint32_t>(dest[1])};
  for (std::int32_t v : src) p.push_back(static_cast<std::uint32_t>(v));
  p.insert(p.end(), {80, 40, 120, 24, 0, kSrcCopy, static_cast<std::uint32_t>(dest[2]),
                     static_cast<std::uint32_t>(dest[3])});
  p.insert(p.end(), bitmap.begin(), bitmap.end());
  return w.Record(emrStretchDIBits, p);
}

// GradientFill of one rectangle from red at (x1, y1) to blue at (x2, y2).
RecordWriter& Gradient(RecordWriter& w, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                       std::uint32_t mode) {
  return w.Record(emrGradientFill, {0, 0, 0, 0, 2, 1, mode, static_cast<std::uint32_t>(x1),
                                    static_cast<std::uint32_t>(y1), 0xFF00, 0, static_cast<std::uint32_t>(x2),
                                    static_cast<std::uint32_t>(y2), 0, 0xFF00, 0, 1});
}

RecordWriter& GreenBackground(RecordWriter& w) {
  return w.Record(emrCreateBrushIndirect, {1, 0, 0x00FF00, 0})
      .Record(emrSelectObject, {1})
      .Record(emrSelectObject, {kNullPen})
      .Record(emrRectangle, {0, 0, 400, 300});
}

// A 4 x 2 monochrome bitmap (rows bottom-up, colour table black, white):
// the top row's bits are `top`, the bottom row's `bottom` (high nibble).
std::vector<std::uint32_t> Monochrome(std::uint8_t top, std::uint8_t bottom) {
  return {40, 4, 2, 1u | (1u << 16), 0, 8, 0, 0, 2, 0, 0x000000u, 0xFFFFFFu, bottom, top};
}

// MaskBlt or PlgBlt of the two-band bitmap with a mask bitmap after it.
RecordWriter& MaskedBlit(RecordWriter& w, std::uint32_t type, std::vector<std::int32_t> geometry, std::uint32_t rop,
                         const std::vector<std::uint32_t>& mask) {
  const std::vector<std::uint32_t> bitmap = TwoBands(24);
  std::vector<std::uint32_t> p = {0, 0, 0, 0};
  for (std::int32_t v : geometry) p.push_back(static_cast<std::uint32_t>(v));
  if (type == emrMaskBlt) {
    // rop, source origin, XFORM, background, usage, bitmap at 128, then the
    // mask's origin, usage, info and bits.
    p.insert(p.end(), {rop, 0, 0, kOne, 0, 0, kOne, 0, 0, 0xFFFFFF, 0, 128, 40, 168, 24, 0, 0, 0, 192, 48, 240, 8});
  } else {
    p.insert(p.end(), {0, 0, 4, 2, kOne, 0, 0, kOne, 0, 0, 0xFFFFFF, 0, 140, 40, 180, 24, 0, 0, 0, 204, 48, 252, 8});
  }
  p.insert(p.end(), bitmap.begin(), bitmap.end());
  p.insert(p.end(), mask.begin(), mask.end());
  return w.Record(type, p);
}

// A StretchBlt of any bitmap (info header of 40 bytes, colour table, bits).
RecordWriter& BlitBitmap(RecordWriter& w, std::vector<std::int32_t> dest, std::uint32_t rop,
                         const std::vector<std::uint32_t>& bitmap, std::uint32_t infoWords) {
  std::vector<std::uint32_t> p = {0, 0, 0, 0};
  for (std::int32_t v : dest) p.push_back(static_cast<std::uint32_t>(v));
  const std::uint32_t cbBits = static_cast<std::uint32_t>((bitmap.size() - infoWords) * 4);
  p.insert(p.end(), {rop, 0, 0, kOne, 0, 0, kOne, 0, 0, 0xFFFFFF, 0, 108, infoWords * 4, 108 + infoWords * 4,
                     cbBits, 4, 2});
  p.insert(p.end(), bitmap.begin(), bitmap.end());
  return w.Record(emrStretchBlt, p);
}

struct Sample {
  double x, y;
  Rgb want;
};

void ExpectDrawn(const std::string& name, const Bytes& emf, const std::vector<Sample>& samples,
                 std::uint32_t flags = 0, bool useTransparency = true) {
  const Converted c = Convert(name, emf, kW, kH, flags, 0, -1, nullptr, useTransparency);
  ASSERT_EQ(c.insert, 1) << name << ": " << c.error;
  std::string qpdf;
  EXPECT_TRUE(QpdfClean(c.pdf, &qpdf)) << name << ": " << qpdf;
  const rendered_page::Raster page = Render(c.pdf);
  for (const Sample& s : samples) {
    const Rgb got = page.At(s.x, kH - s.y);
    EXPECT_TRUE(Near(got, s.want, 10)) << name << " at (" << s.x << ", " << s.y << "): " << Str(got) << " want "
                                       << Str(s.want);
  }
}

} // namespace

TEST(MetafileBlits, StretchBltShowsThePartOfTheSourceItNames) {
  // Whole bitmap; its top row only; its bottom row only.
  RecordWriter w(kW, kH);
  Blit(w, emrStretchBlt, {20, 20, 100, 100}, kSrcCopy, {0, 0, 4, 2});
  Blit(w, emrStretchBlt, {150, 20, 100, 100}, kSrcCopy, {0, 0, 4, 1});
  Blit(w, emrStretchBlt, {280, 20, 100, 100}, kSrcCopy, {0, 1, 4, 1});
  ExpectDrawn("stretchblt", w.Finish(),
              {{70, 40, kRed}, {70, 100, kBlue}, {200, 40, kRed}, {200, 100, kRed}, {330, 40, kBlue},
               {330, 100, kBlue}, {70, 130, kWhite}, {130, 70, kWhite}});
}

TEST(MetafileBlits, EmptySourceOrDestinationShowsNothing) {
  // A source rectangle without width, one without height, a destination
  // without width: nothing is drawn, and no image is placed.
  RecordWriter w(kW, kH);
  Blit(w, emrStretchBlt, {20, 20, 100, 100}, kSrcCopy, {0, 0, 0, 2});
  Blit(w, emrStretchBlt, {150, 20, 100, 100}, kSrcCopy, {0, 1, 4, 0});
  Blit(w, emrStretchBlt, {280, 20, 0, 100}, kSrcCopy, {0, 0, 4, 2});
  const Bytes emf = w.Finish();
  ExpectDrawn("empty-blits", emf, {{70, 40, kWhite}, {70, 100, kWhite}, {200, 40, kWhite}, {200, 100, kWhite}});
  const Converted c = Convert("empty-blits-content", emf, kW, kH);
  EXPECT_EQ(Content(c.pdf).find(" Do"), std::string::npos);
}

TEST(MetafileBlits, StretchDIBitsCountsSourceRowsFromTheBottomOfTheBitmap) {
  RecordWriter w(kW, kH);
  StretchDIBits(w, {20, 20, 100, 100}, {0, 0, 4, 1});
  StretchDIBits(w, {150, 20, 100, 100}, {0, 1, 4, 1});
  ExpectDrawn("stretchdibits-crop", w.Finish(), {{70, 40, kBlue}, {70, 100, kBlue}, {200, 40, kRed}, {200, 100, kRed}});
}

TEST(MetafileBlits, AlphaAndKeyColoursLetTheBackgroundShow) {
  RecordWriter w(kW, kH);
  GreenBackground(w);
  // Per-pixel alpha: the transparent blue row leaves the green.
  Blit(w, emrAlphaBlend, {20, 20, 100, 100}, 0x01FF0000u, {0, 0, 4, 2}, 32);
  // The key colour blue is not painted.
  Blit(w, emrTransparentBlt, {150, 20, 100, 100}, 0xFF0000u, {0, 0, 4, 2});
  ExpectDrawn("alpha-key", w.Finish(), {{70, 40, kRed}, {70, 100, kGreen}, {200, 40, kRed}, {200, 100, kGreen}});
}

TEST(MetafileBlits, RasterOperationsDecideWhatIsDrawn) {
  RecordWriter w(kW, kH);
  Blit(w, emrStretchBlt, {20, 20, 100, 100}, kKeepDest, {0, 0, 4, 2});  // leaves the page as it is
  Blit(w, emrStretchBlt, {150, 20, 100, 100}, kSrcPaint, {0, 0, 4, 2});  // drawn as a copy
  const Bytes emf = w.Finish();
  ExpectDrawn("rops", emf, {{70, 40, kWhite}, {200, 40, kRed}, {200, 100, kBlue}});
  // Only plain copies are drawn with mfSrcCopy_Only; TransparentBlt always.
  RecordWriter only(kW, kH);
  Blit(only, emrStretchBlt, {20, 20, 100, 100}, kSrcPaint, {0, 0, 4, 2});
  Blit(only, emrTransparentBlt, {150, 20, 100, 100}, 0x00FF00u, {0, 0, 4, 2});
  ExpectDrawn("srccopy-only", only.Finish(), {{70, 40, kWhite}, {200, 40, kRed}}, 0x800000);
}

TEST(MetafileBlits, MaskBltAndPlgBltPlaceTheSource) {
  RecordWriter w(kW, kH);
  MaskBlt(w, {20, 20, 100, 100});
  // Upper-left corner at the bottom: the bitmap is drawn upside down.
  PlgBlt(w, {150, 120, 250, 120, 150, 20});
  ExpectDrawn("maskblt-plgblt", w.Finish(),
              {{70, 40, kRed}, {70, 100, kBlue}, {200, 40, kBlue}, {200, 100, kRed}, {270, 70, kWhite}});
}

TEST(MetafileBlits, MaskBitmapsCutTheSourceOut) {
  // Mask: top row 1100, bottom row 0011.
  const std::vector<std::uint32_t> mask = Monochrome(0xC0, 0x30);
  RecordWriter w(kW, kH);
  GreenBackground(w);
  // Foreground copies where the mask is 1; background keeps the page.
  MaskedBlit(w, emrMaskBlt, {20, 20, 100, 100}, 0xAACC0020u, mask);
  // The other way round: the source shows where the mask is 0.
  MaskedBlit(w, emrMaskBlt, {150, 20, 100, 100}, 0xCCAA0020u, mask);
  // PlgBlt draws its source where the mask is 1 (upright parallelogram).
  MaskedBlit(w, emrPlgBlt, {280, 20, 380, 20, 280, 120}, 0, mask);
  ExpectDrawn("mask-bitmaps", w.Finish(),
              {{32, 45, kRed}, {108, 45, kGreen}, {32, 95, kGreen}, {108, 95, kBlue},
               {162, 45, kGreen}, {238, 45, kRed}, {162, 95, kBlue}, {238, 95, kGreen},
               {292, 45, kRed}, {368, 45, kGreen}, {292, 95, kGreen}, {368, 95, kBlue}});
}

TEST(MetafileBlits, MonochromeAndMaskThenImageAreOneMaskedImage) {
  // The AND mask is black where the image shows: left column pair on top,
  // right pair below. A colour change between the halves still applies.
  RecordWriter w(kW, kH);
  GreenBackground(w);
  BlitBitmap(w, {20, 20, 100, 100}, 0x8800C6u, Monochrome(0x3F, 0xCF), 12);
  w.Record(24, {0x0000FFu});  // SetTextColor
  Blit(w, emrStretchBlt, {20, 20, 100, 100}, kSrcPaint, {0, 0, 4, 2});
  // Not a pair: the second bitmap stands elsewhere, so both are drawn.
  BlitBitmap(w, {150, 20, 100, 100}, 0x8800C6u, Monochrome(0x3F, 0xCF), 12);
  Blit(w, emrStretchBlt, {280, 20, 100, 100}, kSrcPaint, {0, 0, 4, 2});
  const Bytes emf = w.Finish();
  ExpectDrawn("masked-pair", emf,
              {{32, 45, kRed}, {108, 45, kGreen}, {32, 95, kGreen}, {108, 95, kBlue},
               // Alone, an AND mask paints its black in the text colour (now
               // red) and keeps the page under its white.
               {162, 45, kRed}, {238, 45, kGreen}, {330, 45, kRed}, {330, 95, kBlue}});
  // One image drawn for the pair, one each for the two apart.
  const Converted c = Convert("masked-pair-count", emf, kW, kH);
  const std::string content = Content(c.pdf);
  std::size_t draws = 0;
  for (std::size_t at = content.find(" Do"); at != std::string::npos; at = content.find(" Do", at + 1)) ++draws;
  EXPECT_EQ(draws, 3u);
  // In debug mode the partner, skipped, writes nothing; the records
  // between the two are read.
  const Converted d = Convert("masked-pair-debug", emf, kW, kH, 1);
  ASSERT_EQ(d.insert, 1) << d.error;
  const std::string comments = CommentLines(d.pdf);
  EXPECT_NE(comments.find("%SetTextColor32\n"), std::string::npos) << comments;
  EXPECT_EQ(comments.find("Partner"), std::string::npos) << comments;
}

TEST(MetafileBlits, MonochromeBitmapsWithColourTablesKeepTheirColours) {
  // Colour table red (bit 0), blue (bit 1); top row 0011, bottom 1100.
  const std::vector<std::uint32_t> redBlue = {40, 4, 2, 1u | (1u << 16), 0, 8, 0, 0, 2, 0, 0xFF0000u, 0x0000FFu,
                                              0xC0, 0x30};
  RecordWriter w(kW, kH);
  w.Record(24, {0x00FF00u});  // SetTextColor green: not used by such a bitmap
  BlitBitmap(w, {20, 20, 100, 100}, kSrcCopy, redBlue, 12);
  ExpectDrawn("monochrome-colours", w.Finish(), {{32, 45, kRed}, {108, 45, kBlue}, {32, 95, kBlue}, {108, 95, kRed}});
}

TEST(MetafileBlits, MonochromeBitmapsKeyOutTheirSetBitsWhereTheDocumentUsesTransparency) {
  // A black and white bitmap takes the device colours: clear bits the text
  // colour, set bits the background colour. Where the document uses
  // transparency the set bits are keyed out and the page shows through them,
  // whatever the background mode; without it both colours are painted.
  struct TCase {
    const char* name;
    std::uint32_t rop, bkMode, text, background;
    bool useTransparency;
    Rgb clearBits, setBits;
  };
  const TCase cases[] = {
      {"copy-opaque", kSrcCopy, 2, 0x0000FF, 0xFF0000, true, kRed, kGreen},
      {"copy-opaque-defaults", kSrcCopy, 2, 0x000000, 0xFFFFFF, true, kBlack, kGreen},
      {"paint-opaque", kSrcPaint, 2, 0x0000FF, 0xFF0000, true, kRed, kGreen},
      {"copy-transparent", kSrcCopy, 1, 0x0000FF, 0xFF0000, true, kRed, kGreen},
      {"and-opaque", 0x8800C6u, 2, 0x0000FF, 0xFFFFFF, true, kRed, kGreen},
      {"copy-opaque-painted", kSrcCopy, 2, 0x0000FF, 0xFF0000, false, kRed, kBlue},
      {"copy-opaque-defaults-painted", kSrcCopy, 2, 0x000000, 0xFFFFFF, false, kBlack, kWhite},
  };
  for (const TCase& c : cases) {
    RecordWriter w(kW, kH);
    GreenBackground(w);
    w.Record(18, {c.bkMode});                                            // SetBkMode
    w.Record(24, {c.text}).Record(25, {c.background});                   // SetTextColor, SetBkColor
    BlitBitmap(w, {20, 20, 100, 100}, c.rop, Monochrome(0x3F, 0xCF), 12);  // top row: 0011
    ExpectDrawn(c.name, w.Finish(), {{32, 45, c.clearBits}, {108, 45, c.setBits}}, 0, c.useTransparency);
  }
}

TEST(MetafileBlits, MasksThatDoNotFitAreLeftOut) {
  RecordWriter w(kW, kH);
  GreenBackground(w);
  // Mask bits announced past the record: the source is drawn unmasked.
  std::vector<std::uint32_t> shortMask = Monochrome(0xC0, 0x30);
  shortMask.resize(shortMask.size() - 2);
  MaskedBlit(w, emrMaskBlt, {20, 20, 100, 100}, 0xAACC0020u, shortMask);
  // A 24-bit "mask" is no mask.
  MaskedBlit(w, emrPlgBlt, {150, 20, 250, 20, 150, 120}, 0, TwoBands(24));
  // A pair search through many state records stops early: drawn apart.
  BlitBitmap(w, {280, 20, 100, 100}, 0x8800C6u, Monochrome(0x3F, 0xCF), 12);
  for (int i = 0; i < 5000; ++i) w.Record(24, {0x0000FFu});
  Blit(w, emrStretchBlt, {280, 20, 100, 100}, kSrcPaint, {0, 0, 4, 2});
  ExpectDrawn("masks-left-out", w.Finish(),
              {{32, 45, kRed}, {108, 95, kBlue}, {32, 95, kBlue}, {162, 45, kRed}, {238, 95, kBlue},
               {292, 45, kRed}, {368, 45, kRed}});
}

TEST(MetafileBlits, GradientFillShadesItsRectangles) {
  RecordWriter w(kW, kH);
  Gradient(w, 20, 20, 380, 100, 0);   // red to blue, left to right
  Gradient(w, 20, 150, 200, 290, 1);  // red to blue, top to bottom
  Gradient(w, 250, 150, 380, 290, 2);  // triangles: not drawn
  // A rectangle naming a vertex past the two given ends the drawing of its
  // record: the rectangles before it stay, those after it are not drawn.
  w.Record(emrGradientFill, {0, 0, 0, 0, 2, 2, 0, 250, 150, 0xFF00, 0, 380, 200, 0, 0xFF00, 0, 1, 0, 2});
  w.Record(emrGradientFill, {0, 0, 0, 0, 2, 2, 0, 250, 220, 0xFF00, 0, 380, 290, 0, 0xFF00, 1, 2, 0, 1});
  ExpectDrawn("gradients", w.Finish(),
              {{22, 60, kRed},
               {378, 60, kBlue},
               {200, 60, Rgb{128, 0, 127}},
               {110, 152, kRed},
               {110, 288, kBlue},
               {110, 120, kWhite},
               {252, 175, kRed},
               {315, 255, kWhite}});
}

TEST(MetafileBlits, BitmapsGradientsAndRegionsInAPathBracketArePainted) {
  // They are no part of the path: drawn at once, while the rectangle of
  // the bracket is filled by FillPath.
  constexpr std::uint32_t emrBeginPath = 59, emrEndPath = 60, emrFillPath = 62, emrFillRgn = 71, emrBitBlt = 76;
  RecordWriter w(kW, kH);
  w.Record(emrCreateBrushIndirect, {1, 0, 0x00FF00, 0})
      .Record(emrSelectObject, {1})
      .Record(emrSelectObject, {kNullPen})
      .Record(emrBeginPath, {});
  Blit(w, emrStretchBlt, {20, 20, 100, 100}, kSrcCopy, {0, 0, 4, 2});
  // BitBlt without a bitmap: BLACKNESS.
  w.Record(emrBitBlt, {0, 0, 0, 0, 150, 20, 50, 50, 0x000042, 0, 0, kOne, 0, 0, kOne, 0, 0, 0, 0, 0, 0, 0, 0});
  Gradient(w, 250, 20, 380, 100, 0);
  // A region filled with the stock black brush.
  w.Record(emrFillRgn, {0, 0, 0, 0, 48, 0x80000004u, 32, 1, 1, 16, 20, 150, 120, 200, 20, 150, 120, 200});
  w.Record(emrRectangle, {150, 150, 380, 280}).Record(emrEndPath, {}).Record(emrFillPath, {0, 0, 0, 0});
  ExpectDrawn("in-bracket", w.Finish(),
              {{70, 40, kRed}, {70, 100, kBlue}, {175, 45, kBlack}, {252, 60, kRed}, {378, 60, kBlue},
               {70, 175, kBlack}, {70, 250, kWhite}, {300, 250, kGreen}});
}

TEST(MetafileBlits, HostileRecordsEndQuickly) {
  // A long run of EMF+ comments that each claim to continue the previous
  // one, a gradient announcing more vertices and rectangles than it holds
  // and a blit of a bitmap far larger than its bits.
  RecordWriter w(kW, kH);
  for (int i = 0; i < 20000; ++i)
    w.Record(70, {16, 0x2B464D45u, 0x00014008u, 16, 4, 0});  // "EMF+", an object record marked as continued
  w.Record(emrGradientFill, {0, 0, 0, 0, 0x7FFFFFFF, 0x7FFFFFFF, 0, 1, 2, 3, 4});
  std::vector<std::uint32_t> big = {0, 0, 0, 0, 10, 10, 100, 100, kSrcCopy, 0, 0, kOne, 0, 0, kOne, 0, 0, 0, 0,
                                    108, 40, 148, 4, 100000, 100000,
                                    // info header: 100000 x 100000 pixels, 24 bits
                                    40, 100000, 100000, 1 | (24u << 16), 0, 0, 0, 0, 0, 0, 0};
  w.Record(emrStretchBlt, big);
  const Bytes emf = w.Finish();
  const auto start = std::chrono::steady_clock::now();
  const Converted c = Convert("hostile-blits", emf, kW, kH);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(seconds, test_build::TimeLimit(10));
  EXPECT_TRUE(c.closed);
  std::string qpdf;
  EXPECT_TRUE(QpdfClean(c.pdf, &qpdf)) << qpdf;
  // Comments and the gradient pass; the oversized bitmap draws nothing and
  // the records after it still play: the file is not damaged.
  EXPECT_EQ(c.insert, 1);
  EXPECT_EQ(c.log.find("Metafile records end at byte"), std::string::npos) << c.log;
}

}  // namespace metafile_blits_test

namespace metafile_blits_test {

// A blit without a bitmap copying its (missing) source paints the brush;
// SetDIBitsToDevice shows its whole bitmap at the bitmap's own size; a
// hatched brush without standard patterns leaves the solid brush in force.
TEST(MetafileBlits, BrushesAndBitmapsWithoutStretching) {
  constexpr std::uint32_t emrBitBlt = 76, emrSetDIBitsToDevice = 80;
  constexpr std::uint32_t kBlackBrush = 0x80000004u, kNoStdPatterns = 0x200;
  // Rows of red B G R pixels, each padded to whole words.
  const std::vector<std::uint32_t> red4Row = {0x00FF0000u, 0x0000FF00u, 0xFF0000FFu};
  std::vector<TPictureCase> cases;
  {
    RecordWriter w(100, 100);
    w.Record(emrSelectObject, {kBlackBrush}).Record(emrSelectObject, {kNullPen});
    w.Record(emrBitBlt, {0, 0, 0, 0, 10, 10, 30, 30, kSrcCopy, 0, 0, kOne, 0, 0, kOne, 0, 0, 0, 0, 0, 0, 0, 0});
    cases.push_back({"bitblt-copy-without-bitmap", w.Finish(), 100, {}, {}, {{25, 25, kBlack}, {45, 45, kWhite}}});
  }
  {
    RecordWriter w(100, 100);
    std::vector<std::uint32_t> p = {0, 0, 0, 0, 10, 10, 0, 0, 1, 1, 76, 40, 116, 48, 0, 0, 4,
                                    40, 4, 4, 1u | (24u << 16), 0, 48, 0, 0, 0, 0};
    for (int row = 0; row < 4; ++row) p.insert(p.end(), red4Row.begin(), red4Row.end());
    w.Record(emrSetDIBitsToDevice, p);
    cases.push_back({"setdibits-bitmap-size", w.Finish(), 100, {}, {}, {{13, 13, kRed}, {17, 17, kWhite}}});
  }
  {
    RecordWriter w(100, 100);
    w.Record(emrCreateBrushIndirect, {1, 0, 0x00FF00, 0}).Record(emrSelectObject, {1});
    w.Record(emrCreateBrushIndirect, {2, 2, 0x0000FF, 4}).Record(emrSelectObject, {2});
    w.Record(emrSelectObject, {kNullPen}).Record(emrRectangle, {10, 10, 90, 90});
    TPictureCase t{"hatch-without-standard-patterns", w.Finish(), 100, {}, {"1 0 0 rg"}, {{50, 50, kGreen}}};
    t.flags = kNoStdPatterns;
    cases.push_back(t);
  }
  for (const TPictureCase& t : cases) ExpectPicture(t);
}

}  // namespace metafile_blits_test
