// Finding text on a page and painting a box over every occurrence.
#include "classes/main/text/text_highlight.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "host/case_fold.h"
#include "tarvoni/api/engine_font_records.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/fonts/pdf_ifont.h"
#include "tarvoni/interpreter/pdf_content_parser.h"

namespace {

using Tarvoni::TParseObj;

constexpr std::int32_t kFillPath = 3;  // fmFill
constexpr std::size_t kMaxSavedStates = 4096;

HighlightState& State(const void* data) { return *static_cast<HighlightState*>(const_cast<void*>(data)); }

// r = a x b for matrices [a b c d e f].
void Concat(const double* a, const double* b, double* r) {
  r[0] = a[0] * b[0] + a[1] * b[2];
  r[1] = a[0] * b[1] + a[1] * b[3];
  r[2] = a[2] * b[0] + a[3] * b[2];
  r[3] = a[2] * b[1] + a[3] * b[3];
  r[4] = a[4] * b[0] + a[5] * b[2] + b[4];
  r[5] = a[4] * b[1] + a[5] * b[3] + b[5];
}

double Distance(const HighlightPoint& a, const HighlightPoint& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Whether p lies within tolerance of the segment from a to b.
bool IsNearSegment(const HighlightPoint& p, const HighlightPoint& a, const HighlightPoint& b, double tolerance) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double length2 = dx * dx + dy * dy;
  double t = length2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2 : 0.0;
  t = t < 0 ? 0 : (t > 1 ? 1 : t);
  const HighlightPoint nearest{a.x + t * dx, a.y + t * dy};
  return Distance(p, nearest) < tolerance;
}

Tarvoni::TParseInterfaceOps MakeCallbacks() {
  Tarvoni::TParseInterfaceOps ops{};
  // A form draws in a state of its own, as if saved before it and restored
  // after it: its matrix, its coordinate changes and its font end with it,
  // and the page's text after the form is measured in the page's state.
  ops.BeginTemplate = [](const void* d, TParseObj, std::int32_t, const double*, const double* matrix) -> std::int32_t {
    return State(d).BeginForm(matrix);
  };
  ops.EndTemplate = [](const void* d) { State(d).EndForm(); };
  ops.MulMatrix = [](const void* d, TParseObj, const double* m) {
    if (m) State(d).MulMatrix(m);
  };
  ops.RestoreGraphicState = [](const void* d) -> std::int32_t {
    State(d).PopState();
    return 0;
  };
  ops.SaveGraphicState = [](const void* d) -> std::int32_t { return State(d).PushState(); };
  ops.SetCharSpacing = [](const void* d, TParseObj, double v) { State(d).Text.CharSpacing = v; };
  ops.SetFont = [](const void* d, TParseObj, std::int32_t, std::int32_t, const char*, std::int32_t, double size,
                   TParseObj font) {
    State(d).SetFont(static_cast<DRV_FONT::IFont*>(const_cast<void*>(font)), size);
  };
  ops.SetTextDrawMode = [](const void* d, TParseObj, std::int32_t v) { State(d).Text.DrawMode = v; };
  ops.SetTextScale = [](const void* d, TParseObj, double v) { State(d).Text.TextScale = v; };
  ops.SetWordSpacing = [](const void* d, TParseObj, double v) { State(d).Text.WordSpacing = v; };
  ops.ShowTextArrayA = [](const void* d, TParseObj, const double* matrix, const Tarvoni::TTextRecord* records,
                          std::int32_t count, double) -> std::int32_t {
    if (!matrix) return 0;
    return State(d).ShowText(matrix, records, count);
  };
  return ops;
}

}  // namespace

const Tarvoni::TParseInterfaceOps& HighlightState::Callbacks() {
  static const Tarvoni::TParseInterfaceOps ops = MakeCallbacks();
  return ops;
}

bool HighlightState::SetSearchText(const std::uint16_t* text, std::size_t length, bool caseInsensitive) {
  m_Search.clear();
  if (!text || length == 0) return false;
  m_Search.assign(text, text + length);
  m_CaseInsensitive = caseInsensitive;
  if (caseInsensitive)
    for (std::uint16_t& unit : m_Search) unit = CaseFoldTable[unit];
  m_Position = 0;
  return true;
}

void HighlightState::Reset() {
  m_Saved.clear();
  m_FormBases.clear();
  Text = TextState{};
  m_LastDirection = -1;
  m_Far = HighlightPoint{};
  ResetMatch();
  m_Highlights = 0;
  m_Boxes.clear();
}

void HighlightState::MulMatrix(const double* m) {
  double r[6];
  Concat(m, Text.CTM, r);
  for (int i = 0; i < 6; ++i) Text.CTM[i] = r[i];
}

std::int32_t HighlightState::PushState() {
  // Hostile content may save without end; the parser refuses deeper nesting too.
  if (m_Saved.size() >= kMaxSavedStates) return -1;
  try {
    m_Saved.push_back(Text);
  } catch (const std::bad_alloc&) {
    return -1;
  }
  return 0;
}

void HighlightState::PopState() {
  // A restore inside a form does not reach the states saved before it.
  if (m_Saved.empty() || (!m_FormBases.empty() && m_Saved.size() <= m_FormBases.back())) return;
  Text = m_Saved.back();
  m_Saved.pop_back();
}

std::int32_t HighlightState::BeginForm(const double* matrix) {
  if (PushState() != 0) return -1;
  try {
    m_FormBases.push_back(m_Saved.size());
  } catch (const std::bad_alloc&) {
    m_Saved.pop_back();
    return -1;
  }
  if (matrix) MulMatrix(matrix);
  return 0;
}

void HighlightState::EndForm() {
  if (m_FormBases.empty()) return;
  // Saves the form left without their restores end with it.
  const std::size_t base = m_FormBases.back();
  m_FormBases.pop_back();
  if (m_Saved.size() < base) return;
  m_Saved.resize(base);
  Text = m_Saved.back();
  m_Saved.pop_back();
}

void HighlightState::SetFont(DRV_FONT::IFont* font, double size) {
  Text.Font = font;
  Text.FontSize = size;
  Text.HalfSpace = font ? 0.5 * Tarvoni::FontSpaceWidth(font, size) : 0.0;
}

HighlightPoint HighlightState::Map(double u, double v) const {
  return {u * m_M[0] + v * m_M[2] + m_M[4], u * m_M[1] + v * m_M[3] + m_M[5]};
}

// As the page's text is read: any slant keeps a run upright (or upside
// down) as long as its up vector rises (or falls) at all.
std::int32_t HighlightState::Direction(const HighlightPoint& o, const HighlightPoint& u) const {
  if (o.y != u.y) return u.y < o.y ? 1 : 0;
  return u.x < o.x ? 4 : 2;
}

void HighlightState::StartQuad(double x) {
  m_StartBottom = Map(x, 0);
  m_StartTop = Map(x, Text.FontSize);
  m_InMatch = true;
}

bool HighlightState::DrawQuad(const HighlightPoint& endBottom, const HighlightPoint& endTop) {
  // The boxes are painted after the parse: the engine's content cannot
  // take new operators while it is being read.
  m_InMatch = false;
  try {
    m_Boxes.insert(m_Boxes.end(), {m_StartBottom, endBottom, endTop, m_StartTop});
  } catch (const std::bad_alloc&) {
    return false;
  }
  ++m_Highlights;
  return true;
}

bool HighlightState::PaintBoxes() const {
  bool ok = true;
  for (std::size_t i = 0; i + 4 <= m_Boxes.size(); i += 4) {
    Tarvoni::MoveTo(m_Engine, m_Boxes[i].x, m_Boxes[i].y);
    for (std::size_t k = 1; k < 4; ++k) Tarvoni::LineTo(m_Engine, m_Boxes[i + k].x, m_Boxes[i + k].y);
    ok = Tarvoni::ClosePath(m_Engine, kFillPath) != 0 && ok;
  }
  return ok;
}

bool HighlightState::EndQuadAt(double x) { return DrawQuad(Map(x, 0), Map(x, Text.FontSize)); }

bool HighlightState::MatchUnits(const std::uint16_t* units, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if (m_Position >= m_Search.size() || units[i] != m_Search[m_Position]) {
      ResetMatch();
      return false;
    }
    ++m_Position;
    if (m_Position == m_Search.size()) {
      // The search text is complete: the piece matched only if nothing of
      // it is left over. Otherwise no occurrence ends here, and none is in
      // progress either: a box started before would reach over text that
      // is no occurrence.
      if (i + 1 == count) {
        m_Position = 0;
        return true;
      }
      ResetMatch();
      return false;
    }
  }
  return true;
}

bool HighlightState::Gap(bool wide, const HighlightPoint& startBottom, const HighlightPoint& startTop,
                         const HighlightPoint* endBottom, const HighlightPoint* endTop) {
  if (wide || !ContinuesWithSpace()) {
    ResetMatch();
    return true;
  }
  if (m_InMatch) {
    ++m_Position;
    if (m_Position < m_Search.size()) return true;
    m_Position = 0;
    return endBottom ? DrawQuad(*endBottom, *endTop) : true;
  }
  m_StartBottom = startBottom;
  m_StartTop = startTop;
  m_InMatch = true;
  ++m_Position;
  if (m_Position < m_Search.size()) return true;
  // A search text of one space: the gap alone is the occurrence.
  m_Position = 0;
  return endBottom ? DrawQuad(*endBottom, *endTop) : true;
}

bool HighlightState::ProcessRecord(const Tarvoni::TTextRecord& record, double& x) {
  const double advance = record.Advance;
  const double half = Text.HalfSpace;
  if (advance < -half) {
    // A kerning gap wider than half a space stands for a space.
    const HighlightPoint bottom = Map(x, 0), top = Map(x, Text.FontSize);
    const HighlightPoint endBottom = Map(x - advance, 0), endTop = Map(x - advance, Text.FontSize);
    if (!Gap(advance <= -6 * half, bottom, top, &endBottom, &endTop)) return false;
  }
  x -= advance;
  DRV_FONT::IFont* font = Text.Font;
  if (!font || !record.Text) return true;
  font->SetFontSize(Text.FontSize);
  std::uint32_t offset = 0;
  while (offset < record.Length) {
    double width = 0.0;
    const std::uint16_t* text = nullptr;
    std::uint32_t length = 0;
    bool decoded = false;
    const std::int32_t used = Tarvoni::TranslateRawCode(
        font, record.Text + offset, record.Length - offset, &width, &text, &length, &decoded,
        static_cast<float>(Text.CharSpacing), static_cast<float>(Text.WordSpacing), static_cast<float>(Text.TextScale));
    if (used <= 0) break;
    offset += static_cast<std::uint32_t>(used);
    // A code without a character is passed over with its width rather than
    // ending the record: the codes after it still show text at their
    // places, and the record's later pieces start after its whole width.
    std::uint16_t units[Tarvoni::kRawCodeUnits];
    const std::size_t count = decoded && text ? std::min<std::size_t>(length, Tarvoni::kRawCodeUnits) : 0;
    for (std::size_t i = 0; i < count; ++i) units[i] = text[i];
    if (m_CaseInsensitive)
      for (std::size_t i = 0; i < count; ++i) units[i] = CaseFoldTable[units[i]];
    const bool wasInMatch = m_InMatch;
    const bool matched = count > 0 && MatchUnits(units, count);
    if (matched && !wasInMatch) StartQuad(x);
    x += width;
    if (matched && m_Position == 0 && !EndQuadAt(x)) return false;
  }
  return true;
}

std::int32_t HighlightState::ShowText(const double* textMatrix, const Tarvoni::TTextRecord* records,
                                      std::int32_t count) {
  Concat(textMatrix, Text.CTM, m_M);
  const HighlightPoint o = Map(0, 0), u = Map(0, Text.FontSize);
  const std::int32_t direction = Direction(o, u);
  if (direction == m_LastDirection && IsNearSegment(o, m_RunEnd, m_Far, 2.0)) {
    const double gap = Distance(o, m_RunEnd);
    const double half = Distance(Map(Text.HalfSpace, 0), o);
    if (gap > half && !Gap(gap >= 6 * half, m_RunEnd, m_RunEndTop, &o, &u)) return -1;
  } else {
    // A new line or direction: nothing carries over.
    m_Far = Map(1000000.0, 0);
    ResetMatch();
  }
  double x = 0.0;
  for (std::int32_t i = 0; records && i < count; ++i)
    if (!ProcessRecord(records[i], x)) return -1;
  m_LastDirection = direction;
  // The end of the run is where its last glyph ends, kerning included.
  m_RunEnd = Map(x, 0);
  m_RunEndTop = Map(x, Text.FontSize);
  return 0;
}
