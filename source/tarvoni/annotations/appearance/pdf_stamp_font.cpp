// The stamp font. Its glyphs are made once from stroke skeletons: every
// stroke segment becomes a quadrilateral, and a sharp turn of a stroke
// gets an octagon over its joint, all wound counter-clockwise, so that the
// non-zero fill of their union is the bold letter.
#include "tarvoni/annotations/appearance/pdf_stamp_font.h"

#include <array>
#include <cmath>
#include <vector>

#include "foundation/drv_exception.h"
#include "foundation/drv_matrix.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/document/pdf_output.h"

namespace Tarvoni {

namespace {

// AddStroke lays this distance off on both sides of a skeleton line, so the strokes are 100 units
// wide.
constexpr double kHalfStroke = 50;  // half the stroke width
// Centre lines for horizontal strokes, set half a stroke inside the letter so that their outer
// edges land exactly on the cap height and on the base line. Upright strokes run from 0 to the
// full cap height instead, because AddStroke ends a stroke flush with its last point.
constexpr double kTop = kStampCapHeight - kHalfStroke, kBottom = kHalfStroke, kMiddle = kStampCapHeight / 2;
constexpr double kSide = 40;  // side bearing
using DOCDRV::kPi;

struct TGlyphPoint {
  double x, y;
};
using TStroke = std::vector<TGlyphPoint>;

// Points of an elliptic arc from angle a0 to a1 (degrees, counter-clockwise
// when a1 > a0), about one point per 18 degrees.
TStroke Arc(double cx, double cy, double rx, double ry, double a0, double a1) {
  // A half turn takes 10 steps and so yields 11 points. On a circular arc neighbouring segments
  // then turn by at most 18 degrees where the arc spans 36 degrees or more, too little for
  // AddStroke to add octagons.
  const int steps = std::max(2, static_cast<int>(std::ceil(std::fabs(a1 - a0) / 18)));
  TStroke points;
  for (int i = 0; i <= steps; ++i) {
    const double a = (a0 + (a1 - a0) * i / steps) * kPi / 180;
    points.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
  }
  return points;
}

// Nothing is inserted between the two lists, so a straight segment runs from the last point of `a`
// to the first point of `b`. The bowls of B, D, P and R get their flat parts this way.
TStroke Join(TStroke a, const TStroke& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The skeleton of a letter of advance width `a`.
std::vector<TStroke> Skeleton(std::uint8_t c, double a) {
  // The centre lines stay a side bearing plus half a stroke away from both ends of the advance, so
  // the ink keeps the bearing free. For E, with an advance of 586, x0 is 90, x1 is 496, cx is 293
  // and rx is 203.
  const double x0 = kSide + kHalfStroke, x1 = a - kSide - kHalfStroke, cx = a / 2;
  const double rx = (x1 - x0) / 2, h = kStampCapHeight;
  switch (c) {
    case 'A': {
      // By height y each leg has moved inwards by dx, the same share of its run to the tip as y is
      // of h. The bar therefore ends on the centre lines of the legs.
      const double l = x0 - 30, r = x1 + 30, y = 220, dx = (cx - l) * y / h;
      return {{{l, 0}, {cx, h}, {r, 0}}, {{l + dx, y}, {r - dx, y}}};
    }
    case 'B':
      // Each bowl's arc is centred between its two bars with half their distance as its radius, so
      // it starts and ends exactly at their heights. Running from 90 to -90 degrees takes it
      // clockwise through the right side, where both bowls reach x1.
      return {{{x0, 0}, {x0, h}},
              Join(Join({{x0, kTop}}, Arc(x1 - 130, (kTop + kMiddle) / 2, 130, (kTop - kMiddle) / 2, 90, -90)),
                   {{x0, kMiddle}}),
              Join(Join({{x0, kMiddle}}, Arc(x1 - 110, (kMiddle + kBottom) / 2, 110, (kMiddle - kBottom) / 2, 90, -90)),
                   {{x0, kBottom}})};
    case 'C': return {Arc(cx, kMiddle, rx, kMiddle - kBottom, 45, 315)};
    case 'D':
      return {Join(Join({{x0, kBottom}, {x0, kTop}}, Arc(x1 - 200, kMiddle, 200, kTop - kMiddle, 90, -90)),
                   {{x0, kBottom}})};
    case 'E':
    case 200:
    case 201: {
      std::vector<TStroke> e{{{x1, kTop}, {x0, kTop}, {x0, kBottom}, {x1, kBottom}}, {{x0, kMiddle}, {x1 - 60, kMiddle}}};
      // With y pointing up, this stroke falls to the right, a grave accent; the one for 201 rises
      // to the right, an acute.
      if (c == 200) e.push_back({{cx - 80, 860}, {cx + 40, 760}});
      if (c == 201) e.push_back({{cx - 40, 760}, {cx + 80, 860}});
      return e;
    }
    case 'F': return {{{x1, kTop}, {x0, kTop}, {x0, 0}}, {{x0, kMiddle}, {x1 - 60, kMiddle}}};
    case 'G': return {Join(Arc(cx, kMiddle, rx, kMiddle - kBottom, 40, 360), {{cx + 30, kMiddle}})};
    case 'H': return {{{x0, 0}, {x0, h}}, {{x1, 0}, {x1, h}}, {{x0, kMiddle}, {x1, kMiddle}}};
    case 'I': return {{{cx, 0}, {cx, h}}};
    case 'J': return {Join({{x1, h}}, Arc(cx, 220, rx, 170, 0, -165))};
    case 'K': return {{{x0, 0}, {x0, h}}, {{x1 + 20, h}, {x0 + 20, 250}}, {{x0 + 150, 380}, {x1 + 20, 0}}};
    case 'L': return {{{x0, h}, {x0, kBottom}, {x1, kBottom}}};
    case 'M': return {{{x0, 0}, {x0 + 10, h}, {cx, 120}, {x1 - 10, h}, {x1, 0}}};
    case 'N': return {{{x0, 0}, {x0, h}, {x1, 0}, {x1, h}}};
    case 'O':
    case 214: {
      std::vector<TStroke> o{Arc(cx, kMiddle, rx, kMiddle - kBottom, 0, 360)};
      if (c == 214) {
        // Each dot is a stroke 40 long, which its width of 100 turns into a block wider than it is
        // high.
        o.push_back({{cx - 120, 760}, {cx - 120, 800}});
        o.push_back({{cx + 120, 760}, {cx + 120, 800}});
      }
      return o;
    }
    case 'P':
      return {{{x0, 0}, {x0, h}},
              Join(Join({{x0, kTop}}, Arc(x1 - 150, (kTop + kMiddle - 20) / 2, 150, (kTop - kMiddle + 20) / 2, 90, -90)),
                   {{x0, kMiddle - 20}})};
    case 'R':
      // The bowl of R, like that of P, closes 20 below the middle. Centre and radius both take in
      // the 20, so the arc still begins at kTop and ends at the lower bar.
      return {{{x0, 0}, {x0, h}},
              Join(Join({{x0, kTop}}, Arc(x1 - 150, (kTop + kMiddle - 20) / 2, 150, (kTop - kMiddle + 20) / 2, 90, -90)),
                   {{x0, kMiddle - 20}}),
              {{x0 + (x1 - x0) * 0.45, kMiddle - 20}, {x1 + 10, 0}}};
    case 'S': {
      // With a quarter of the height between the outer centre lines as radius, the two arcs reach
      // kTop and kBottom and meet at (cx, kMiddle). The upper one runs counter-clockwise and the
      // lower one clockwise, which gives the S its change of direction.
      const double ry = (kTop - kBottom) / 4;
      return {Join(Arc(cx, kMiddle + ry, rx, ry, 20, 270), Arc(cx, kMiddle - ry, rx, ry, 90, -160))};
    }
    case 'T': return {{{x0 - 30, kTop}, {x1 + 30, kTop}}, {{cx, kTop}, {cx, 0}}};
    case 'U':
    case 220: {
      std::vector<TStroke> u{Join(Join({{x0, h}}, Arc(cx, 220, rx, 170, 180, 360)), {{x1, h}})};
      if (c == 220) {
        u.push_back({{cx - 120, 760}, {cx - 120, 800}});
        u.push_back({{cx + 120, 760}, {cx + 120, 800}});
      }
      return u;
    }
    case 'V': return {{{x0 - 30, h}, {cx, 0}, {x1 + 30, h}}};
    case 'W':
      return {{{x0 - 30, h}, {x0 + (x1 - x0) * 0.25, 0}, {cx, h * 0.75}, {x0 + (x1 - x0) * 0.75, 0}, {x1 + 30, h}}};
    case 'X': return {{{x0 - 10, 0}, {x1 + 10, h}}, {{x0 - 10, h}, {x1 + 10, 0}}};
    case 'Z': return {{{x0, kTop}, {x1, kTop}, {x0, kBottom}, {x1, kBottom}}};
    // The space comes here too: it has no strokes, but still gets a record with its advance and a
    // count of 0.
    default: return {};
  }
}

struct TGlyphDef {
  std::uint8_t Code;
  std::uint16_t Advance;
};
// A character needs an entry here to have a record at all; without one, GetStampGlyph returns null
// for it, and it has no width and draws nothing. A new letter also needs its strokes in Skeleton.
constexpr TGlyphDef kGlyphs[] = {
    {' ', 250}, {'-', 250}, {'A', 619}, {'B', 669}, {'C', 584}, {'D', 648}, {'E', 586}, {'F', 566},
    {'G', 620}, {'H', 754}, {'I', 396}, {'J', 536}, {'K', 733}, {'L', 532}, {'M', 783}, {'N', 671},
    {'O', 634}, {'P', 636}, {'R', 699}, {'S', 560}, {'T', 593}, {'U', 676}, {'V', 603}, {'W', 821},
    {'X', 608}, {'Z', 523}, {200, 586}, {201, 586}, {214, 634}, {220, 676},
};

// The hyphen: a rounded bar, given point by point (kind, x, y).
constexpr std::int16_t kHyphen[][3] = {
    {1, 250, 365}, {2, 250, 299}, {3, 250, 288}, {3, 245, 283}, {3, 241, 279}, {3, 229, 279}, {2, 20, 279},
    {3, 8, 279},   {3, 4, 283},   {3, 0, 288},   {3, 0, 299},   {2, 0, 365},   {3, 0, 376},   {3, 4, 380},
    {3, 8, 384},   {3, 20, 384},  {2, 229, 384}, {3, 241, 384}, {3, 245, 380}, {3, 250, 376}, {3, 250, 365},
};

// Builds one glyph record: the code, the advance in two bytes with the high one first, the number
// of points, then four bytes per point. The points are held back until Finish because their number
// precedes them. They are not cleared afterwards, so each glyph needs its own writer.
class CGlyphWriter {
 public:
  explicit CGlyphWriter(std::vector<std::uint8_t>& out) : m_Out(out) {}
  // The kind is 1 for a move, 2 for a line and 3 for a curve point. Its low bit becomes the lowest
  // bit of the x word, its high bit that of the y word. Kind 3 at (250, 288) gives the words 501
  // and 577. One bit less remains for the coordinate, which must lie between -16384 and 16383.
  void Point(int kind, double x, double y) {
    const auto word = [](double v, int bit) {
      const long c = std::lround(v);
      return static_cast<std::uint16_t>(static_cast<std::uint32_t>(c * 2 + bit) & 0xFFFFu);
    };
    const std::uint16_t wx = word(x, kind & 1), wy = word(y, (kind >> 1) & 1);
    m_Points.push_back({static_cast<std::uint8_t>(wx >> 8), static_cast<std::uint8_t>(wx), static_cast<std::uint8_t>(wy >> 8),
                        static_cast<std::uint8_t>(wy)});
  }
  // A counter-clockwise polygon.
  void Polygon(const std::vector<TGlyphPoint>& p) {
    double area = 0;
    for (std::size_t i = 0; i < p.size(); ++i)
      area += p[i].x * p[(i + 1) % p.size()].y - p[(i + 1) % p.size()].x * p[i].y;
    for (std::size_t i = 0; i < p.size(); ++i) {
      // A negative area means clockwise points, which are then read from the end. With mixed
      // directions, overlapping pieces could cancel out under the non-zero rule and leave holes in
      // the letter.
      const TGlyphPoint& q = area >= 0 ? p[i] : p[p.size() - 1 - i];
      Point(i == 0 ? 1 : 2, q.x, q.y);
    }
  }
  void Finish(std::uint8_t code, std::uint16_t advance) {
    m_Out.push_back(code);
    m_Out.push_back(static_cast<std::uint8_t>(advance >> 8));
    m_Out.push_back(static_cast<std::uint8_t>(advance));
    // The number of points has a single byte in the record, so points after the 255th are not
    // stored. A segment costs four points and an octagon eight, which limits how elaborate a
    // skeleton may be.
    const std::size_t n = std::min<std::size_t>(m_Points.size(), 255);
    m_Out.push_back(static_cast<std::uint8_t>(n));
    for (std::size_t i = 0; i < n; ++i) m_Out.insert(m_Out.end(), m_Points[i].begin(), m_Points[i].end());
  }

 private:
  std::vector<std::uint8_t>& m_Out;
  std::vector<std::array<std::uint8_t, 4>> m_Points;
};

void AddStroke(CGlyphWriter& writer, const TStroke& s) {
  const double r = kHalfStroke;
  for (std::size_t i = 0; i + 1 < s.size(); ++i) {
    const double dx = s[i + 1].x - s[i].x, dy = s[i + 1].y - s[i].y, len = std::hypot(dx, dy);
    // Repeated points give a segment without direction, and the division by its length below would
    // fail.
    if (!(len > 0)) continue;
    // The normal points to the left of the segment. From (0, 0) to (100, 0) it is (0, 50), and the
    // corners are (0, 50), (0, -50), (100, -50) and (100, 50), counter-clockwise already.
    const double nx = -dy / len * r, ny = dx / len * r;
    writer.Polygon({{s[i].x + nx, s[i].y + ny}, {s[i].x - nx, s[i].y - ny}, {s[i + 1].x - nx, s[i + 1].y - ny},
                    {s[i + 1].x + nx, s[i + 1].y + ny}});
    // A joint that turns by more than about 25 degrees would show a notch
    // on its outer side: an octagon fills it.
    if (i + 2 < s.size()) {
      const double ex = s[i + 2].x - s[i + 1].x, ey = s[i + 2].y - s[i + 1].y, elen = std::hypot(ex, ey);
      // The quotient is the cosine of the turn: 0 at a square corner, which gets an octagon, and
      // about 0.95 at an 18 degree step of an arc, which does not.
      if (elen > 0 && (dx * ex + dy * ey) / (len * elen) < 0.9) {
        std::vector<TGlyphPoint> octagon;
        for (int k = 0; k < 8; ++k) {
          // The corners lie about 54.1 from the joint, so that the flat sides are exactly half a
          // stroke width away. Next to horizontal and vertical strokes the octagon is flush with
          // their edges.
          const double a = (22.5 + 45 * k) * kPi / 180, ro = r / std::cos(kPi / 8);
          octagon.push_back({s[i + 1].x + ro * std::cos(a), s[i + 1].y + ro * std::sin(a)});
        }
        writer.Polygon(octagon);
      }
    }
  }
}

// Every glyph record, one after the other.
const std::vector<std::uint8_t>& Records() {
  // Built on the first call and kept unchanged until the program ends, which keeps the pointers
  // handed out by GetStampGlyph valid.
  static const std::vector<std::uint8_t> records = [] {
    std::vector<std::uint8_t> out;
    for (const TGlyphDef& def : kGlyphs) {
      CGlyphWriter writer(out);
      // The hyphen is the one glyph with curves, so its points are written with the kinds from its
      // table rather than made from strokes.
      if (def.Code == '-') {
        for (const auto& p : kHyphen) writer.Point(p[0], p[1], p[2]);
      } else {
        for (const TStroke& stroke : Skeleton(def.Code, def.Advance)) AddStroke(writer, stroke);
      }
      writer.Finish(def.Code, def.Advance);
    }
    return out;
  }();
  return records;
}

// Undoes the packing of CGlyphWriter::Point: the shift drops the kind bit and keeps the sign. The
// word 501 gives 250, and 0xFFF7, which is -9, gives -5.
double Coordinate(const std::uint8_t* p) {
  const auto word = static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] << 8 | p[1]));
  return static_cast<double>(word >> 1);
}

} // namespace

// Returns the start of a record inside the shared table, which the caller must not free, or null
// for a character without a glyph. Null also stands for a failure to build the table, as no
// exception may leave this function.
const std::uint8_t* GetStampGlyph(std::uint8_t character) noexcept {
  try {
    const std::vector<std::uint8_t>& records = Records();
    // Records differ in length, so the walk steps by the count in the fourth byte: 4 bytes for the
    // space, 88 for the hyphen with its 21 points.
    for (std::size_t at = 0; at + 4 <= records.size(); at += 4 + 4 * static_cast<std::size_t>(records[at + 3]))
      if (records[at] == character) return &records[at];
  } catch (...) {
  }
  return nullptr;
}

std::uint32_t StampGlyphAdvance(const std::uint8_t* glyph) noexcept {
  return glyph ? static_cast<std::uint32_t>(glyph[1] << 8 | glyph[2]) : 0;
}

double StampTextWidth(const std::string& text, double scale) {
  double width = 0;
  // The text holds one byte per character. The cast keeps accented letters in the range 128 to 255
  // where char is signed. Bytes without a glyph, such as the leading count of a stamp word, add
  // nothing.
  for (const char c : text) width += StampGlyphAdvance(GetStampGlyph(static_cast<std::uint8_t>(c)));
  return width * scale;
}

// Places the glyph's origin, the left end of its base line, at (x, y). Only path and fill
// operators are written, so the fill colour must be set beforehand.
void DrawStampGlyph(DOCDRV::CStream& out, double x, double y, double scale, const std::uint8_t* glyph) {
  if (!glyph) return;
  const std::uint32_t n = glyph[3];
  const std::uint8_t* p = glyph + 4;
  double control[2] = {0, 0};
  // Curve points come in pairs, a control point and an end point. The operator v takes the current
  // point as its first control point, so a pair is enough for a cubic curve.
  int pending = 0;  // curve points waiting for their partner
  for (std::uint32_t i = 0; i < n; ++i, p += 4) {
    const int kind = (p[3] & 1) * 2 + (p[1] & 1);
    const double px = x + scale * Coordinate(p), py = y + scale * Coordinate(p + 2);
    switch (kind) {
      case 1: PutF(out, "%f %f m\n", px, py); break;
      case 2: PutF(out, "%f %f l\n", px, py); break;
      case 3:
        if (pending == 0) {
          control[0] = px;
          control[1] = py;
          pending = 1;
        } else {
          PutF(out, "%f %f %f %f v\n", control[0], control[1], px, py);
          pending = 0;
        }
        break;
      // Only kind 0 gets here, which no glyph of the table uses; what was written to the stream
      // before stays there.
      default: throw DOCDRV::CDrvException(EngineErr::kUnknown);
    }
  }
  // One fill for the whole glyph unites its overlapping pieces, and it closes each open polygon by
  // itself. A glyph without points, such as the space, writes nothing.
  if (n > 0) Put(out, "f\n");
}

// The count is the length of the first line: \x0B is 11, the length of "ABTEILUNGS-", and "INTERN"
// follows on the second. Some literals are split in two because a hex escape would otherwise
// swallow following letters from A to F.
std::string StampWord(std::int32_t language, std::int32_t stamp) {
  // ISO 8859-1: \xC8 È, \xC9 É, \xD6 Ö, \xDC Ü; a leading count below 65
  // splits the word into two lines.
  static const char* const kWords[14][3] = {
      {"APPROVED", "GENEHMIGT", "APPROUV\xC9"},
      {"AS IS", "WIE GESEHEN", "INCHANG\xC9"},
      {"CONFIDENTIAL", "VERTAULICH", "CONFIDENTIEL"},
      {"DEPARTMENTAL", "\x0B" "ABTEILUNGS-INTERN", "D\xC9PARTMENTAL"},
      {"DRAFT", "ENTWURF", "BROUILLON"},
      {"EXPERIMENTAL", "EXPERIMENTELL", "PROJET"},
      {"EXPIRED", "ABGELAUFEN", "OBSOL\xC8TE"},
      {"FINAL", "\x0A" "ENDG\xDCLTIGEVERSION", "FINAL"},
      {"FOR COMMENT", "\x03" "ZUMKOMMENTIEREN", "COMMENTAIRE"},
      {"\x0A" "FOR PUPLICRELEASE", "\x03" "ZURVER\xD6" "FFENTLICHUNG", "A PUPLIER"},
      {"NOT APPROVED", "ABGELEHNT", "REFUS\xC9"},
      {"\x0E" "NOT FOR PUPLICRELEASE", "\x10" "NUR F\xDCR INTERNENGEBRAUCH", "PRIV\xC9"},
      {"SOLD", "VERKAUFT", "VENDU"},
      {"TOP SECRET", "GEHEIMSACHE", "TOP SECRET"},
  };
  if (stamp < 0 || stamp > 13) return std::string();
  // 1 selects the German words and 2 the French; every other language number falls back to
  // English.
  const int column = language == 1 ? 1 : language == 2 ? 2 : 0;
  return kWords[stamp][column];
}

} // namespace Tarvoni
