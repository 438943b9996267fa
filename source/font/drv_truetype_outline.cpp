/*
 * Decodes one TrueType glyph into a flat list of points and contour ends, then replays it to a
 * sink as move, line, quadratic and close calls. Load reads a glyph's header and hands the data to
 * LoadSimple or LoadComposite; the latter calls Load again for each component, then transforms,
 * places and appends the result. Decoding failures travel as TOutlineError up to
 * LoadTrueTypeGlyphOutline, which logs them. EmitContour runs once per contour after Load has
 * returned.
 */
#include "font/drv_truetype_outline.h"

#include <cmath>
#include <vector>

#include "font/drv_font_errors.h"
#include "font/drv_glyph_outline.h"
#include "font/drv_truetype.h"
#include "foundation/drv_errlog.h"

namespace DRV_FONT {

namespace {

// The text the font layer gives a code the reader throws while reading a
// glyph's data.
const char* ReadFailureText(std::int32_t code) {
  switch (code) {
    case E_ERR_READING_TRUETYPE:
      return "Error reading TrueType font!";
    case E_GLYPH_TABLE_DAMAGED:
      return "Cannot load TrueType glyph. Glyph table is damaged!";
    case DOCDRV::E_OUT_OF_MEMORY:
      return "Out of memory!";
    default:
      return "Unknown error!";
  }
}

// Entries carry the reader's source name and the line numbers that support
// tools look up, whatever file the decoder lives in.
const char kOutlineSourceFile[] = "source/font/drv_truetype";
constexpr int kMaxDepth = 7;
// Positions of maxPoints and maxSizeOfInstructions among the maxp maxima.
constexpr int kMaxPoints = 0;
constexpr int kMaxSizeOfInstructions = 10;

// Coordinates are doubles because component scaling and midpoints give fractions. On separates
// curve points from control points.
struct TPoint {
  double X, Y;
  bool On;
};

// All contours share one point list. Ends of {4, 7} mean points 0 to 3 form the first contour and
// 4 to 6 the second.
struct TGlyphShape {
  std::vector<TPoint> Points;
  std::vector<std::uint32_t> Ends;  // index one past each contour's last point
};

// A decoding failure: the message and the line that reports it.
struct TOutlineError {
  // Only the pointer is kept, so the text must outlive the throw; string literals do.
  const char* Message;
  int Line;
};

// Big-endian read whose cast restores the sign: bytes FF FE give 0xFFFE, which is -2.
std::int16_t S16(const std::uint8_t* p) { return static_cast<std::int16_t>(p[0] << 8 | p[1]); }
std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }

// State shared by the recursion over one top-level glyph: m_Stack holds the chain of glyphs being
// decoded, and m_Box is written at depth 0 only.
class COutlineReader {
 public:
  COutlineReader(CTrueType& font, DOCDRV::CErrLog* log) : m_Font(font), m_Log(log) {}

  // The box of the top glyph's header, once Load has read it.
  const TTrueTypeGlyphBox& Box() const { return m_Box; }

  // Appends the glyph's points to shape. depth is both the nesting level and the glyph's slot in
  // m_Stack.
  void Load(std::uint16_t glyph, int depth, TGlyphShape& shape) {
    // Must come before the write to m_Stack[depth], which has kMaxDepth slots: depths 0 to 6 pass.
    if (depth >= kMaxDepth) throw TOutlineError{"TrueType glyph exceeds recursion depth!", 1019};
    // Compares with the ancestors only, so a composite may use the same component twice, while a
    // chain such as A, B, A is stopped.
    for (int i = 0; i < depth; ++i)
      if (m_Stack[i] == glyph) throw TOutlineError{"TrueType glyph references itself!", 1028};
    if (glyph >= m_Font.NumGlyphs() || glyph >= m_Font.LocationCount())
      throw TOutlineError{"Glyph index does not exist! Embedded TrueType font is damaged!", 1036};
    // No removal is needed on return: the next component at this depth overwrites the slot, and
    // the loop above looks only below depth.
    m_Stack[depth] = glyph;
    const TGlyphLocation& loc = m_Font.Locations()[glyph];
    // Ten bytes hold the header: the contour count and four box values. Returning here leaves
    // m_Box at zeros for a top glyph.
    if (loc.Length < 10) return;  // an empty glyph
    // The data is copied: components reuse the reader's scratch buffer. The
    // reader checks the range against the stream; a failed read is logged
    // with the text of its code.
    std::vector<std::uint8_t> data;
    try {
      const std::uint8_t* p = m_Font.ReadGlyphData(loc.Offset, loc.Length);
      // A bad_alloc from this copy is not caught by the handler below; it reaches
      // LoadTrueTypeGlyphOutline.
      data.assign(p, p + loc.Length);
    } catch (const DOCDRV::CDrvException& e) {
      throw TOutlineError{ReadFailureText(e.Code()), 1068};
    }
    const std::int16_t contours = S16(data.data());
    const std::int16_t xMin = S16(&data[2]);
    if (depth == 0) m_Box = TTrueTypeGlyphBox{xMin, S16(&data[4]), S16(&data[6]), S16(&data[8])};
    // A count of 0, or a negative one other than -1, falls through both branches and adds no
    // points.
    if (contours == -1) {
      LoadComposite(data, depth, shape);
    } else if (contours > 0) {
      if (loc.Length < static_cast<std::uint32_t>(contours))
        throw TOutlineError{"TrueType font contains damaged glyphs!", 1089};
      // The outline's left edge lands on the side bearing hmtx gives.
      std::uint16_t advance = 0;
      std::int16_t lsb = 0;
      m_Font.GetHMetric(glyph, advance, lsb);
      // With a side bearing of 50 and an xMin of 30, every point moves right by 20. Components are
      // shifted by their own metrics before their parent places them.
      LoadSimple(data, static_cast<std::uint32_t>(contours), static_cast<std::int32_t>(lsb) - xMin, shape);
    }
  }

 private:
  // The blocks lie back to back: contour ends, instruction length, instructions, flags, x deltas,
  // y deltas. Each one starts where p stopped in the one before, so none can be skipped without
  // being measured.
  void LoadSimple(const std::vector<std::uint8_t>& data, std::uint32_t contours, std::int32_t dx, TGlyphShape& shape) {
    const std::uint8_t* p = data.data() + 10;
    const std::uint8_t* end = data.data() + data.size();
    // Two bytes per contour plus two for the instruction length: 3 contours need 8 bytes.
    if (static_cast<std::size_t>(end - p) < 2u * contours + 2)
      throw TOutlineError{"Invalid TrueType outline!", 771};
    std::vector<std::uint32_t> ends(contours);
    std::uint32_t previous = 0;
    for (std::uint32_t i = 0; i < contours; ++i, p += 2) {
      // The data gives the index of the last point, so 3 becomes an end of 4. Equal ends pass as
      // an empty contour, which EmitContour ignores.
      ends[i] = U16(p) + 1u;
      if (ends[i] < previous) throw TOutlineError{"TrueType font contains damaged glyphs!", 667};
      previous = ends[i];
    }
    // The last end is also the point count. Load calls this with at least one contour, so back()
    // is valid.
    const std::uint32_t n = ends.back();
    const std::uint32_t instructions = U16(p);
    p += 2;
    // Limits of maxp that a glyph passes are only warned about.
    if (m_Log && n > m_Font.MaxpValues()[kMaxPoints])
      m_Log->AddMessage(kOutlineSourceFile, 779, "Too many points in TrueType outline!", -1, -1);
    if (m_Log && instructions > m_Font.MaxpValues()[kMaxSizeOfInstructions])
      m_Log->AddMessage(kOutlineSourceFile, 781, "Too many instructions in TrueType outline!", -1, -1);
    if (static_cast<std::size_t>(end - p) < instructions) throw TOutlineError{"Invalid TrueType outline!", 783};
    p += instructions;
    std::vector<std::uint8_t> flags(n);
    for (std::uint32_t i = 0; i < n;) {
      if (p >= end) throw TOutlineError{"Invalid TrueType outline!", 792};
      const std::uint8_t f = *p++;
      flags[i++] = f;
      // Bit 8 means a count byte follows, giving further copies of the flag: flag 9 with count 3
      // fills four entries. The test against n - i keeps the run inside flags.
      if (f & 8) {
        if (p >= end) throw TOutlineError{"Invalid TrueType outline!", 792};
        std::uint32_t repeat = *p++;
        if (repeat > n - i) throw TOutlineError{"Invalid TrueType outline!", 802};
        while (repeat--) flags[i++] = f;
      }
    }
    std::vector<std::int32_t> xs(n), ys(n);
    // With shortBit set, a delta is one byte and sameBit is its sign: byte 5 gives +5 when set, -5
    // when clear. Without shortBit, sameBit set repeats the previous coordinate and clear reads a
    // signed two-byte delta.
    auto coordinates = [&](std::vector<std::int32_t>& out, std::uint8_t shortBit, std::uint8_t sameBit, int line) {
      std::int32_t v = 0;
      for (std::uint32_t i = 0; i < n; ++i) {
        if (flags[i] & shortBit) {
          if (p >= end) throw TOutlineError{"Invalid TrueType outline!", line};
          v += (flags[i] & sameBit) ? *p : -static_cast<std::int32_t>(*p);
          ++p;
        } else if (!(flags[i] & sameBit)) {
          // A two-byte delta cut off by the glyph's end reads as 0.
          if (end - p >= 2) {
            v += S16(p);
            p += 2;
          }
        }
        out[i] = v;
      }
    };
    // The lambda advances the shared p, and the x block comes first in the data, so these two
    // calls cannot be swapped.
    coordinates(xs, 2, 16, 822);
    coordinates(ys, 4, 32, 844);
    const std::uint32_t base = static_cast<std::uint32_t>(shape.Points.size());
    for (std::uint32_t i = 0; i < n; ++i)
      shape.Points.push_back(TPoint{double(xs[i] + dx), double(ys[i]), (flags[i] & 1) != 0});
    for (std::uint32_t e : ends) shape.Ends.push_back(base + e);
  }

  // Each component is decoded into its own part, transformed, moved, then appended to shape.
  // Keeping part separate lets point matching number its points from 0.
  void LoadComposite(const std::vector<std::uint8_t>& data, int depth, TGlyphShape& shape) {
    const std::uint8_t* p = data.data() + 10;
    const std::uint8_t* end = data.data() + data.size();
    // The starting value only lets the loop run once; from then on each record's own 0x20 bit says
    // whether another follows.
    for (std::uint16_t flags = 0x20; flags & 0x20;) {
      if (end - p < 4) throw TOutlineError{"Invalid TrueType Composite g!", 487};
      flags = U16(p);
      const std::uint16_t glyph = U16(p + 2);
      p += 4;
      std::int32_t arg1, arg2;
      if (flags & 1) {
        if (end - p < 4) throw TOutlineError{"Invalid TrueType Composite glyph!", 494};
        arg1 = S16(p);
        arg2 = S16(p + 2);
        p += 4;
      } else {
        if (end - p < 2) throw TOutlineError{"Invalid TrueType Composite glyph!", 499};
        arg1 = static_cast<std::int8_t>(p[0]);
        arg2 = static_cast<std::int8_t>(p[1]);
        p += 2;
      }
      double a = 1, b = 0, c = 0, d = 1;
      auto f2dot14 = [&](int line) {
        if (end - p < 2) throw TOutlineError{"Invalid TrueType Composite glyph!", line};
        // Fixed point with 14 fraction bits: 0x6000 is 24576, which gives 1.5.
        const double v = S16(p) / 16384.0;
        p += 2;
        return v;
      };
      // At most one transform form is read, the first flag that matches: one, two or four values.
      // Without any, the identity set above stays.
      if (flags & 0x8) {
        a = d = f2dot14(505);
      } else if (flags & 0x40) {
        a = f2dot14(509);
        d = f2dot14(509);
      } else if (flags & 0x80) {
        a = f2dot14(514);
        b = f2dot14(514);
        c = f2dot14(514);
        d = f2dot14(514);
      }
      TGlyphShape part;
      Load(glyph, depth + 1, part);
      for (TPoint& q : part.Points) {
        // Both old values are saved first, since q.Y needs the x that the next line overwrites.
        const double x = q.X, y = q.Y;
        q.X = a * x + c * y;
        q.Y = b * x + d * y;
      }
      double dx, dy;
      if (flags & 0x2) {
        dx = arg1;
        dy = arg2;
        // The offset is scaled along with the component: with a = d = 0.5 and b = c = 0, an offset
        // of 100 becomes 50.
        if ((flags & 0x800) && (flags & (0x8 | 0x40 | 0x80))) {
          dx *= std::sqrt(a * a + c * c);
          dy *= std::sqrt(b * b + d * d);
        }
        if (flags & 0x4) {
          // Rounds halves upward: 12.5 gives 13 and -12.5 gives -12.
          dx = std::floor(dx + 0.5);
          dy = std::floor(dy + 0.5);
        }
      } else {
        // Point numbers: a point of the glyph so far meets one of the part.
        if (arg1 < 0 || arg2 < 0 || static_cast<std::size_t>(arg1) >= shape.Points.size() ||
            static_cast<std::size_t>(arg2) >= part.Points.size())
          throw TOutlineError{"Invalid point index in sub glyph!", 567};
        // part is already transformed here, so the match holds in final coordinates: a target at
        // 300 and a part point at 120 give a shift of 180.
        dx = shape.Points[static_cast<std::size_t>(arg1)].X - part.Points[static_cast<std::size_t>(arg2)].X;
        dy = shape.Points[static_cast<std::size_t>(arg1)].Y - part.Points[static_cast<std::size_t>(arg2)].Y;
      }
      // Taken before the append, so a part end of 4 after 10 earlier points becomes 14.
      const std::uint32_t base = static_cast<std::uint32_t>(shape.Points.size());
      for (TPoint& q : part.Points) shape.Points.push_back(TPoint{q.X + dx, q.Y + dy, q.On});
      for (std::uint32_t e : part.Ends) shape.Ends.push_back(base + e);
    }
  }

  CTrueType& m_Font;
  DOCDRV::CErrLog* m_Log;
  std::uint16_t m_Stack[kMaxDepth] = {};
  TTrueTypeGlyphBox m_Box;
};

// Turns one closed ring of points into sink calls. Two control points in a row imply a curve point
// halfway between them.
void EmitContour(const TPoint* pts, std::uint32_t n, IGlyphOutlineSink& sink) {
  if (n == 0) return;
  auto mid = [](const TPoint& a, const TPoint& b) { return TPoint{(a.X + b.X) / 2, (a.Y + b.Y) / 2, true}; };
  std::uint32_t first = 0;
  while (first < n && !pts[first].On) ++first;
  // The points in drawing order after the start point, ending with it.
  std::vector<TPoint> order;
  TPoint start;
  // Without any curve point, the contour starts midway between its last and first control points:
  // (0, 10) and (10, 10) give (5, 10).
  if (first == n) {
    start = mid(pts[n - 1], pts[0]);
    order.assign(pts, pts + n);
    order.push_back(start);
  } else {
    start = pts[first];
    // Walks the ring once from the point after the start: n = 4 and first = 1 give 2, 3, 0, 1.
    for (std::uint32_t k = 1; k <= n; ++k) order.push_back(pts[(first + k) % n]);
  }
  sink.MoveTo(start.X, start.Y);
  for (std::size_t i = 0; i < order.size(); ++i) {
    const TPoint& q = order[i];
    if (q.On) {
      // The line back to the start is the close itself.
      if (i + 1 < order.size()) sink.LineTo(q.X, q.Y);
      continue;
    }
    const TPoint& next = order[i + 1];  // the last entry is on the curve
    const TPoint to = next.On ? next : mid(q, next);
    sink.QuadTo(q.X, q.Y, to.X, to.Y);
    // next was used up as the end of this curve. When it is a control point it stays, to begin the
    // following segment.
    if (next.On) ++i;
  }
  sink.Close();
}

} // namespace

bool LoadTrueTypeGlyphOutline(CTrueType& font, std::uint16_t glyph, IGlyphOutlineSink& sink, DOCDRV::CErrLog* log,
                              std::int32_t* advance, TTrueTypeGlyphBox* box) {
  // Cleared first, so each return of false leaves zeros in both outputs.
  if (advance) *advance = 0;
  if (box) *box = TTrueTypeGlyphBox();
  if (glyph >= font.NumGlyphs()) {
    if (log) log->AddMessage(kOutlineSourceFile, 658, "Glyph does not exist in TrueType font!", -1, -1);
    return false;
  }
  TGlyphShape shape;
  COutlineReader reader(font, log);
  try {
    reader.Load(glyph, 0, shape);
  } catch (const TOutlineError& e) {
    if (log) log->AddMessage(kOutlineSourceFile, e.Line, e.Message, -1, -1);
    return false;
  } catch (const std::bad_alloc&) {
    if (log) log->AddMessage(kOutlineSourceFile, 1068, "Out of memory!", -1, -1);
    return false;
  }
  if (box) *box = reader.Box();
  if (advance) {
    std::uint16_t width = 0;
    std::int16_t lsb = 0;
    font.GetHMetric(glyph, width, lsb);
    *advance = width;
  }
  std::uint32_t begin = 0;
  // Each end is the next contour's begin. An empty glyph has no ends, so the sink gets no calls
  // and the result is still true.
  for (std::uint32_t e : shape.Ends) {
    if (e < begin || e > shape.Points.size()) break;
    EmitContour(shape.Points.data() + begin, e - begin, sink);
    begin = e;
  }
  return true;
}

} // namespace DRV_FONT
