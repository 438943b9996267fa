#pragma once
// Metafiles written record by record for records the corpus hardly uses:
// clip offsets, meta regions, region frames, widened paths, palette
// colours, hatched and bitmap brushes and pens, a clip path of a shape and
// text. Each is a 200 x 200 unit picture that begins
// with a thin black outline, which pins the ink box of a rendering to the
// picture.

#include <string>
#include <utility>
#include <vector>

#include "emf_test_util.h"

namespace hand_made {

using emftest::Bytes;
using emftest::RecordWriter;

namespace records {
constexpr std::uint32_t kCreatePen = 38, kCreateBrush = 39, kSelect = 37, kRectangle = 43, kIntersectClip = 30,
                        kOffsetClip = 26, kSetMetaRgn = 28, kExtSelectClipRgn = 75, kFrameRgn = 72,
                        kBeginPath = 59, kEndPath = 60, kWidenPath = 66, kFillPath = 62, kMoveTo = 27,
                        kLineTo = 54, kCreatePalette = 49, kSelectPalette = 48, kExtEscape = 106,
                        kCreateMonoBrush = 93, kCreateDibPatternBrush = 94, kExtCreatePen = 95, kSetTextColor = 24,
                        kSetBkColor = 25, kCreateFont = 82, kSetBkMode = 18, kExtTextOutW = 84,
                        kSelectClipPath = 67;
constexpr std::uint32_t kNullBrush = 0x80000005u, kNullPen = 0x80000008u;

inline RecordWriter Picture() {
  RecordWriter w(200, 200, 8);
  w.Record(kCreatePen, {1, 0, 1, 0, 0}).Record(kSelect, {1}).Record(kSelect, {kNullBrush});
  w.Record(kRectangle, {0, 0, 200, 200}).Record(kSelect, {kNullPen});
  return w;
}
inline RecordWriter& Brush(RecordWriter& w, std::uint32_t color, std::uint32_t style = 0, std::uint32_t hatch = 0) {
  return w.Record(kCreateBrush, {2, style, color, hatch}).Record(kSelect, {2});
}
// A region of rectangles as RGNDATA words (header and rectangles).
inline std::vector<std::uint32_t> Region(const std::vector<std::vector<std::int32_t>>& rects) {
  std::vector<std::uint32_t> out = {32, 1, static_cast<std::uint32_t>(rects.size()),
                                    static_cast<std::uint32_t>(16 * rects.size()), 0, 0, 200, 200};
  for (const auto& r : rects)
    for (std::int32_t v : r) out.push_back(static_cast<std::uint32_t>(v));
  return out;
}
// A 16 x 16 pixel 24-bit bitmap (info header, then the rows bottom-up):
// the top-left quarter red, the top-right green, the lower half blue.
inline std::vector<std::uint32_t> QuarterBitmap() {
  std::vector<std::uint32_t> out = {40, 16, 16, 1 | (24u << 16), 0, 768, 0, 0, 0, 0};
  std::vector<std::uint8_t> bytes;
  for (int row = 15; row >= 0; --row)
    for (int col = 0; col < 16; ++col) {
      const std::uint32_t rgb = row >= 8 ? 0x0000FF : (col < 8 ? 0xFF0000 : 0x00FF00);
      bytes.insert(bytes.end(), {static_cast<std::uint8_t>(rgb), static_cast<std::uint8_t>(rgb >> 8),
                                 static_cast<std::uint8_t>(rgb >> 16)});
    }
  for (std::size_t i = 0; i < bytes.size(); i += 4)
    out.push_back(bytes[i] | bytes[i + 1] << 8 | bytes[i + 2] << 16 | static_cast<std::uint32_t>(bytes[i + 3]) << 24);
  return out;
}
// An 8 x 8 monochrome bitmap with a black and white colour table: the
// upper four rows set, the lower four clear.
inline std::vector<std::uint32_t> BandsBitmap() {
  std::vector<std::uint32_t> out = {40, 8, 8, 1 | (1u << 16), 0, 32, 0, 0, 2, 0, 0x000000, 0xFFFFFF};
  for (int row = 7; row >= 0; --row) out.push_back(row < 4 ? 0xFFu : 0u);
  return out;
}
inline std::vector<std::uint32_t> Joined(std::vector<std::uint32_t> a, const std::vector<std::uint32_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
} // namespace records

inline std::vector<std::pair<std::string, Bytes>> Metafiles() {
  using namespace records;
  std::vector<std::pair<std::string, Bytes>> out;
  {  // A clip rectangle moved by OffsetClipRgn.
    RecordWriter w = Picture();
    Brush(w, 0x0000FF).Record(kIntersectClip, {10, 10, 90, 90}).Record(kOffsetClip, {60, 40});
    out.emplace_back("offset-clip", w.Record(kRectangle, {0, 0, 200, 200}).Finish());
  }
  {  // The meta region keeps clipping after the clip region is reset.
    RecordWriter w = Picture();
    Brush(w, 0x00C000).Record(kIntersectClip, {20, 20, 120, 180}).Record(kSetMetaRgn, {});
    w.Record(kExtSelectClipRgn, {0, 5}).Record(kRectangle, {0, 0, 200, 100});
    w.Record(kIntersectClip, {60, 0, 200, 200});
    Brush(w, 0xFF0000).Record(kRectangle, {0, 100, 200, 200});
    out.emplace_back("meta-region", w.Finish());
  }
  {  // A frame of 12 x 6 units around an L-shaped region.
    RecordWriter w = Picture();
    Brush(w, 0x800080);
    std::vector<std::uint32_t> p = {20, 20, 180, 180, 32 + 32, 2, 12, 6};
    const std::vector<std::uint32_t> region = Region({{20, 20, 180, 100}, {20, 100, 100, 180}});
    p.insert(p.end(), region.begin(), region.end());
    out.emplace_back("frame-region", w.Record(kFrameRgn, p).Finish());
  }
  {  // A widened line: filling it strokes it with the pen.
    RecordWriter w = Picture();
    w.Record(kCreatePen, {3, 0, 24, 0, 0}).Record(kSelect, {3});
    Brush(w, 0x0080FF).Record(kBeginPath, {}).Record(kMoveTo, {30, 40}).Record(kLineTo, {170, 160});
    w.Record(kEndPath, {}).Record(kWidenPath, {}).Record(kFillPath, {0, 0, 200, 200});
    out.emplace_back("widened-path", w.Finish());
  }
  {  // Pen and brush colours given as palette indexes while a palette of
     // other colours is selected.
    RecordWriter w = Picture();
    w.Record(kCreatePalette, {4, 0x300 | (2u << 16), 0x000000FF, 0x0000FFFF}).Record(kSelectPalette, {4});
    w.Record(kCreatePen, {3, 0, 8, 0, 0x01000000}).Record(kSelect, {3});
    Brush(w, 0x01000001).Record(kRectangle, {30, 30, 170, 170});
    out.emplace_back("palette-colours", w.Finish());
  }
  {  // A clip path set by the PostScript path escapes of a spool file; the
     // fill inside the escape bracket is not painted.
    RecordWriter w = Picture();
    Brush(w, 0x0000FF).Record(kExtEscape, {4096, 0}).Record(kBeginPath, {}).Record(kRectangle, {50, 60, 150, 140});
    w.Record(kEndPath, {}).Record(kFillPath, {0, 0, 200, 200}).Record(kExtEscape, {4098, 0});
    w.Record(kExtEscape, {4097, 4, 2});
    out.emplace_back("escape-clip", w.Record(kRectangle, {0, 0, 200, 200}).Finish());
  }
  {  // Hatched brushes.
    RecordWriter w = Picture();
    for (std::uint32_t hatch = 0; hatch < 6; ++hatch) {
      Brush(w, 0x000000, 2, hatch);
      const std::int32_t x = 10 + 62 * static_cast<std::int32_t>(hatch % 3), y = hatch < 3 ? 10 : 105;
      w.Record(kRectangle, {static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y),
                            static_cast<std::uint32_t>(x + 55), static_cast<std::uint32_t>(y + 85)});
    }
    out.emplace_back("hatched-brushes", w.Finish());
  }
  {  // A colour bitmap brush and a monochrome brush, whose set bits take the
     // background colour and clear bits the text colour.
    RecordWriter w = Picture();
    w.Record(kCreateDibPatternBrush, Joined({2, 0, 32, 40, 72, 768}, QuarterBitmap())).Record(kSelect, {2});
    w.Record(kRectangle, {16, 16, 112, 112});
    w.Record(kSetTextColor, {0x800080}).Record(kSetBkColor, {0x00FFFF});
    w.Record(kCreateMonoBrush, Joined({3, 0, 32, 48, 80, 32}, BandsBitmap())).Record(kSelect, {3});
    w.Record(kRectangle, {128, 16, 192, 112}).Record(kSetTextColor, {0x00C000});
    w.Record(kRectangle, {16, 128, 112, 192});
    out.emplace_back("pattern-brushes", w.Finish());
  }
  {  // Wide geometric pens with flat ends that stroke with a bitmap brush and
     // with a cross hatch.
    RecordWriter w = Picture();
    w.Record(kExtCreatePen, Joined({3, 52, 40, 92, 768, 0x10200, 32, 6, 0, 0, 0}, QuarterBitmap()));
    w.Record(kSelect, {3}).Record(kMoveTo, {16, 48}).Record(kLineTo, {184, 48});
    w.Record(kExtCreatePen, {2, 0, 0, 0, 0, 0x10200, 40, 2, 0xFF0000, 4, 0}).Record(kSelect, {2});
    w.Record(kMoveTo, {20, 140}).Record(kLineTo, {180, 140});
    out.emplace_back("pattern-pens", w.Finish());
  }
  {  // A clip path of a rectangle and a bold capital beside it: a fill shows
     // in both.
    RecordWriter w = Picture();
    std::vector<std::uint32_t> font = {5, static_cast<std::uint32_t>(-120), 0, 0, 0, 700, 0, 0};
    const std::vector<std::uint32_t> face = emftest::Packed16({'A', 'r', 'i', 'a', 'l', 0, 0, 0});
    font.insert(font.end(), face.begin(), face.end());
    font.resize(8 + 16, 0);
    w.Record(kCreateFont, font).Record(kSelect, {5}).Record(kSetBkMode, {1});
    w.Record(kBeginPath, {}).Record(kRectangle, {20, 30, 90, 170});
    w.Record(kExtTextOutW, {0, 0, 0, 0, 1, 0, 0, 110, 30, 1, 76, 0, 0, 0, 0, 0, 0, 'H'});
    w.Record(kEndPath, {}).Record(kSelectClipPath, {5});
    out.emplace_back("clip-shape-and-text", Brush(w, 0xC00000).Record(kRectangle, {0, 0, 200, 200}).Finish());
  }
  return out;
}

// Words in bold of a face installed in its regular weight only (Linux
// Libertine Display O), whose bold is emulated.
inline Bytes EmulatedBold() {
  using namespace records;
  RecordWriter w = Picture();
  std::vector<std::uint32_t> font = {5, static_cast<std::uint32_t>(-48), 0, 0, 0, 700, 0, 0};
  const std::string name = "Linux Libertine Display O";
  std::vector<std::uint16_t> units(name.begin(), name.end());
  units.resize(32, 0);
  const std::vector<std::uint32_t> face = emftest::Packed16(units);
  font.insert(font.end(), face.begin(), face.end());
  w.Record(kCreateFont, font).Record(kSelect, {5}).Record(kSetBkMode, {1});
  w.Record(kExtTextOutW, {0, 0, 0, 0, 1, 0, 0, 20, 40, 4, 76, 0, 0, 0, 0, 0, 0, 'B' | 'o' << 16, 'l' | 'd' << 16});
  w.Record(kExtTextOutW, {0, 0, 0, 0, 1, 0, 0, 20, 110, 4, 76, 0, 0, 0, 0, 0, 0, 'p' | 'a' << 16, 'g' | 'e' << 16});
  return w.Finish();
}

} // namespace hand_made
