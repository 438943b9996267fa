// Text objects of the content writer: shown text is gathered into one
// BT ... ET object; inside it the text state is written only where it
// changes and each show is placed with the shortest exact operator, a
// kerning number inside the running TJ array or a full Tm.
#include <cmath>
#include <cstdarg>
#include <string>
#include <vector>

#include "foundation/drv_exception.h"
#include "foundation/drv_format.h"
#include "tarvoni/content/pdf_text_display_order.h"
#include "tarvoni/content/pdf_text_writer.h"
#include "tarvoni/document/engine_errors.h"

namespace Tarvoni {

namespace {

constexpr double kItalicSlant = 0.2679491;  // tan 15 degrees
constexpr std::int32_t kWeightShift = 20;
constexpr std::uint32_t kUnderlined = 4;
constexpr std::uint32_t kStruckOut = 8;
using Tarvoni::EngineErr::kOutOfMemory;

// Row-vector product r = a x b.
void Concat(const double* a, const double* b, double* r) noexcept {
  const double t[6] = {a[0] * b[0] + a[1] * b[2],        a[0] * b[1] + a[1] * b[3],
                       a[2] * b[0] + a[3] * b[2],        a[2] * b[1] + a[3] * b[3],
                       a[4] * b[0] + a[5] * b[2] + b[4], a[4] * b[1] + a[5] * b[3] + b[5]};
  for (int i = 0; i < 6; ++i) r[i] = t[i];
}

// Direction class of a baseline running along (a, b): 0 right, 1 left,
// 2 down, 3 up, 4/5 down-right/down-left, 6/7 up-right/up-left.
std::int32_t BaselineClass(double a, double b) noexcept {
  if (b == 0) return a < 0 ? 1 : 0;
  if (a == 0) return b > 0 ? 3 : 2;
  return (b < 0 ? 4 : 6) + (a < 0 ? 1 : 0);
}

void Format(std::string& sink, const char* format, ...) {
  char buffer[256];
  va_list args;
  va_start(args, format);
  const std::int32_t n = DOCDRV::FormatStrV(buffer, buffer + sizeof(buffer) - 1, format, args);
  va_end(args);
  sink.append(buffer, static_cast<std::size_t>(n));
}

} // namespace

void CContentWriter::OpenTextClipLevel(const TWrittenState& restoreTo) {
  Write("q\n", 2);
  m_WrittenStack.push_back(restoreTo);
  ++LevelQCount();
}

void CTextObjectWriter::Bind(CContentWriter& writer) noexcept {
  m_Writer = &writer;
  writer.SetTextCloser(&CTextObjectWriter::CloseFromWriter, this);
}

void CTextObjectWriter::CloseFromWriter(CContentWriter&, void* self) {
  static_cast<CTextObjectWriter*>(self)->EndText();
}

void CTextObjectWriter::TextWrite(const char* bytes, std::size_t length) {
  if (length == 0) return;
  if (m_Buffer.Write(bytes, static_cast<std::uint32_t>(length)) < 0) throw DOCDRV::CDrvException(kOutOfMemory);
}

void CTextObjectWriter::TextFormat(const char* format, ...) {
  char buffer[256];
  va_list args;
  va_start(args, format);
  const std::int32_t n = DOCDRV::FormatStrV(buffer, buffer + sizeof(buffer) - 1, format, args);
  va_end(args);
  TextWrite(buffer, static_cast<std::size_t>(n));
}

void CTextObjectWriter::CloseTJ() {
  if (!m_TJOpen) return;
  TextWrite(")]TJ\n", 5);
  m_TJOpen = false;
  m_LastTmKind = -1;
}

void CTextObjectWriter::AppendOps(const std::string& ops) {
  if (ops.empty()) return;
  CloseTJ();
  TextWrite(ops.data(), ops.size());
}

void CTextObjectWriter::BeginObject() {
  CContentWriter& w = *m_Writer;
  m_Target = w.Output();
  // Before the object: the ExtGState, and the end of a dash pattern when
  // the text does not stroke (the object starts from a solid line).
  std::string before;
  w.FlushExtGState(before);
  const std::int32_t r = m_Request.RenderMode;
  if (r == 0 || r == 4 || r == 7) w.EndDashForText(before);
  w.WriteRaw(before.data(), before.size());
  m_Start = w.Written();
  m_MatrixDirty = true;
  m_TJOpen = false;
  m_HasText = false;
  m_LastTmKind = -1;
}

void CTextObjectWriter::WriteTextStateOps(ITextShowFont& font) {
  CContentWriter& w = *m_Writer;
  const TTextRequest& q = m_Request;
  TWrittenTextState& t = w.WrittenForText().Text;
  if (!(q.CharSpacing == t.CharSpacing)) {
    CloseTJ();
    TextFormat("%f Tc\n", q.CharSpacing);
    t.CharSpacing = q.CharSpacing;
  }
  if (!(q.WordSpacing == t.WordSpacing)) {
    CloseTJ();
    TextFormat("%f Tw\n", q.WordSpacing);
    t.WordSpacing = q.WordSpacing;
  }
  if (!(q.HorzScaling == t.HorzScaling)) {
    CloseTJ();
    TextFormat("%f Tz\n", q.HorzScaling);
    t.HorzScaling = q.HorzScaling;
  }
  if (!(q.TextRise == t.TextRise)) {
    CloseTJ();
    TextFormat("%f Ts\n", q.TextRise);
    t.TextRise = q.TextRise;
  }
  const std::int32_t r = q.RenderMode;
  const TDrawState& state = w.State();
  m_Ops.clear();
  // Written before the object; an ExtGState changed since would still
  // reach this one.
  w.FlushExtGState(m_Ops);
  if (q.EmulateBold && r == 0 && !state.FillPattern && !state.StrokePattern) {
    // Bold the font lacks: the glyphs are filled and stroked in the fill
    // colour, the outline as wide as the missing weight.
    const std::int32_t asked = static_cast<std::int32_t>((font.RequestedStyle() >> kWeightShift) & 0x3FF);
    const double width = static_cast<float>((asked - font.ProgramWeight()) / 1000.0 * w.LineScale());
    w.FlushTextBoldState(m_Ops, width);
    AppendOps(m_Ops);
    if (t.RenderMode != 2) {
      CloseTJ();
      TextWrite("2 Tr\n", 5);
      t.RenderMode = 2;
      m_MatrixDirty = true;
    }
  } else {
    if (r == 0 || r == 2 || r == 4 || r == 6) w.FlushTextFillState(m_Ops);
    if (r == 1 || r == 2 || r == 5 || r == 6) w.FlushTextStrokeState(m_Ops);
    if (!m_Ops.empty()) {
      AppendOps(m_Ops);
      m_MatrixDirty = true;
    }
    if (r != t.RenderMode) {
      if (t.RenderMode >= 4 && m_HasText) {
        // A clipping text object must end before another mode begins. A
        // mode left from an object already ended needs no empty object.
        m_InShow = false;
        EndText();
        m_InShow = true;
        BeginObject();
      }
      CloseTJ();
      TextFormat("%d Tr\n", r);
      t.RenderMode = r;
      m_MatrixDirty = true;
    }
  }
  const double size = font.Size();
  if (font.Key() != t.FontKey || !(size == t.FontSize)) {
    CloseTJ();
    TextFormat("%n %f Tf\n", font.ResourceName(), static_cast<double>(static_cast<float>(size)));
    t.FontKey = font.Key();
    t.FontSize = size;
    m_MatrixDirty = true;
  }
}

void CTextObjectWriter::PositionText(ITextShowFont& font, double* m) {
  if (m_Request.EmulateItalic) {
    m[2] += m[0] * kItalicSlant;
    m[3] += m[1] * kItalicSlant;
  }
  const double a = m[0], b = m[1], e = m[4], f = m[5];
  const std::int32_t kind = BaselineClass(a, b);
  bool continued = false;
  // A vertical font writes down its column, and a number in its TJ array
  // moves the text along that column, never across to another. Its shows
  // are placed by a full Tm each, so text set beside a column lands there.
  if (!font.IsVertical() && !m_MatrixDirty && m_TJOpen && kind == m_LastTmKind && a == m_LastTm[0] &&
      b == m_LastTm[1] && m[2] == m_LastTm[2] && m[3] == m_LastTm[3]) {
    double d = 0;
    bool onLine = false;
    switch (kind) {
      case 0:
      case 1:
        onLine = std::fabs(f - m_TextPos[1]) < 0.001;
        d = kind == 0 ? m_TextPos[0] - e : e - m_TextPos[0];
        break;
      case 2:
      case 3:
        onLine = std::fabs(e - m_TextPos[0]) < 0.001;
        d = kind == 2 ? f - m_TextPos[1] : m_TextPos[1] - f;
        break;
      default: {
        // The new origin must lie on the line through the last Tm origin
        // and the end of the last show: their triangle has almost no height.
        const double ax = m_LastTextPos[0], ay = m_LastTextPos[1];
        const double bx = m_TextPos[0], by = m_TextPos[1];
        const double base = std::hypot(bx - ax, by - ay);
        const double twiceArea = std::fabs((bx - ax) * (f - ay) - (by - ay) * (e - ax));
        onLine = base > 0 && twiceArea / base < 0.001;
        d = std::hypot(e - bx, f - by);
        if (((kind == 4 || kind == 6) && bx < e) || ((kind == 5 || kind == 7) && bx > e)) d = -d;
        break;
      }
    }
    if (onLine) {
      continued = true;
      if (d != 0) {
        const double scale = std::hypot(a, b);
        const double size = font.Size() * 0.001;
        const double hs = m_Writer->Written().Text.HorzScaling;
        const double k = (size > 0 && scale > 0 && hs > 0) ? d / size * (100.0 / hs) / scale : 1e300;
        if (k > -16384 && k < 16383) {
          if (std::trunc(k) != 0) TextFormat(")%.0f(", k);
        } else {
          CloseTJ();
          TextFormat("%f %f %f %f %.2f %.2f Tm\n", m[0], m[1], m[2], m[3], m[4], m[5]);
        }
      }
    }
  }
  if (!continued) {
    m_MatrixDirty = false;
    CloseTJ();
    TextFormat("%f %f %f %f %.2f %.2f Tm\n", m[0], m[1], m[2], m[3], m[4], m[5]);
    m_LastTextPos[0] = e;
    m_LastTextPos[1] = f;
  }
  m_LastTmKind = kind;
  for (int i = 0; i < 4; ++i) m_LastTm[i] = m[i];
}

void CTextObjectWriter::AddDecorations(ITextShowFont& font, const double* m, double width) {
  const std::uint32_t style = font.RequestedStyle();
  if ((style & (kUnderlined | kStruckOut)) == 0 || width == 0) return;
  const double lineWidth = m_Writer->LineScale() * font.LineThickness();
  auto add = [&](double y) {
    TTextDecoration line;
    line.Color = m_Writer->State().Fill;
    line.Width = lineWidth;
    line.X1 = y * m[2] + m[4];
    line.Y1 = y * m[3] + m[5];
    line.X2 = width * m[0] + y * m[2] + m[4];
    line.Y2 = width * m[1] + y * m[3] + m[5];
    m_Decorations.push_back(line);
  };
  if (style & kUnderlined) add(font.UnderlinePosition());
  if (style & kStruckOut) add(font.StrikeoutPosition());
}

template <class Show>
std::int32_t CTextObjectWriter::ShowCommon(ITextShowFont& font, const double* userMatrix, Show&& show) {
  if (!m_Writer || !m_Writer->Attached())
    throw DOCDRV::CDrvException(DOCDRV::MakeErrCode(DOCDRV::E_SYNTAX_ERROR, 100));
  CContentWriter& w = *m_Writer;
  Bind(w);
  // A clip waiting for something drawn inside it is written now.
  w.FlushClip(false, false);
  if (m_Buffer.GetSize() > 0 && m_Target != w.Output()) {
    // Left over from a stream that is gone.
    m_Buffer.SetSize(0);
    m_Buffer.SetPosition(0);
    m_Decorations.clear();
  }
  double m[6];
  Concat(userMatrix, w.Matrix(), m);
  m_InShow = true;
  struct TShowGuard {
    bool& flag;
    ~TShowGuard() { flag = false; }
  } guard{m_InShow};
  if (m_Buffer.GetSize() == 0) BeginObject();
  WriteTextStateOps(font);
  PositionText(font, m);
  if (!m_TJOpen) {
    TextWrite("[(", 2);
    m_TJOpen = true;
  }
  m_HasText = true;
  double width = 0;
  const std::int32_t rc = show(m_Buffer, width);
  if (rc < 0) return rc;
  if (m_Buffer.GetError() < 0) throw DOCDRV::CDrvException(kOutOfMemory);
  m_LastWidth = width;
  m_TextPos[0] = m[4] + width * m[0];
  m_TextPos[1] = m[5] + width * m[1];
  AddDecorations(font, m, width);
  return 0;
}

void CTextObjectWriter::PlaceText(ITextShowFont& font, double x, double y, bool topDown, double* m) const noexcept {
  const double size = font.Size();
  const bool vertical = font.IsVertical();
  if (vertical) x += size * 0.5;
  const bool topLeft = m_Request.FontOrigin == 1;
  double d = 1;
  if (topDown) {
    if (topLeft && !vertical) y += size;
    else if (!topLeft && vertical) y -= size;
    d = -1;
  } else {
    if (topLeft && !vertical) y -= size;
    else if (!topLeft && vertical) y += size;
  }
  m[0] = 1;
  m[1] = 0;
  m[2] = 0;
  m[3] = d;
  m[4] = x;
  m[5] = y;
}

std::int32_t CTextObjectWriter::WriteTextA(ITextShowFont& font, double x, double y, const char* text,
                                           std::uint32_t length, bool topDown) {
  std::string visual;
  const std::int32_t reordered = DisplayOrderA(font, m_BidiMode, text, length, visual);
  if (reordered < 0) return reordered;
  if (reordered) {
    text = visual.c_str();
    length = static_cast<std::uint32_t>(visual.size());
  }
  double m[6];
  PlaceText(font, x, y, topDown, m);
  const TTextRequest q = m_Request;
  return ShowCommon(font, m, [&](DOCDRV::CStream& out, double& width) {
    return font.ShowA(out, text, length, q.CharSpacing, q.WordSpacing, q.HorzScaling, width);
  });
}

std::int32_t CTextObjectWriter::WriteTextW(ITextShowFont& font, double x, double y, const std::uint16_t* text,
                                           std::uint32_t length, bool topDown) {
  std::vector<std::uint16_t> visual;
  const std::int32_t reordered = DisplayOrderW(font, m_BidiMode, text, length, visual);
  if (reordered < 0) return reordered;
  if (reordered) {
    text = visual.data();
    length = static_cast<std::uint32_t>(visual.size());
  }
  double m[6];
  PlaceText(font, x, y, topDown, m);
  const TTextRequest q = m_Request;
  return ShowCommon(font, m, [&](DOCDRV::CStream& out, double& width) {
    return font.ShowW(out, text, length, q.CharSpacing, q.WordSpacing, q.HorzScaling, width);
  });
}

std::int32_t CTextObjectWriter::WriteTextMatrixA(ITextShowFont& font, const double* matrix, const char* text,
                                                 std::uint32_t length) {
  double m[6] = {matrix[0], matrix[1], matrix[2], matrix[3], matrix[4], matrix[5]};
  if (font.IsVertical()) {
    m[4] += 0.5 * font.Size() * m[0];
    m[5] += 0.5 * font.Size() * m[1];
  }
  const TTextRequest q = m_Request;
  return ShowCommon(font, m, [&](DOCDRV::CStream& out, double& width) {
    return font.ShowA(out, text, length, q.CharSpacing, q.WordSpacing, q.HorzScaling, width);
  });
}

std::int32_t CTextObjectWriter::WriteTextMatrixW(ITextShowFont& font, const double* matrix,
                                                 const std::uint16_t* text, std::uint32_t length) {
  double m[6] = {matrix[0], matrix[1], matrix[2], matrix[3], matrix[4], matrix[5]};
  if (font.IsVertical()) {
    m[4] += 0.5 * font.Size() * m[0];
    m[5] += 0.5 * font.Size() * m[1];
  }
  const TTextRequest q = m_Request;
  return ShowCommon(font, m, [&](DOCDRV::CStream& out, double& width) {
    return font.ShowW(out, text, length, q.CharSpacing, q.WordSpacing, q.HorzScaling, width);
  });
}

void CTextObjectWriter::ShowText(ITextShowFont& font, const double* matrix, const char* text,
                                 std::uint32_t length) {
  const TTextRequest q = m_Request;
  const std::int32_t rc = ShowCommon(font, matrix, [&](DOCDRV::CStream& out, double& width) {
    return font.ShowA(out, text, length, q.CharSpacing, q.WordSpacing, q.HorzScaling, width);
  });
  if (rc < 0) throw DOCDRV::CDrvException(rc);
}

std::int32_t CTextObjectWriter::ShowTextRaw(ITextShowFont& font, const double* matrix, const char* bytes,
                                            std::uint32_t length, double width) {
  return ShowCommon(font, matrix, [&](DOCDRV::CStream& out, double& w) {
    if (length > 0 && out.Write(bytes, length) < 0) return kOutOfMemory;
    w = width;
    return 0;
  });
}

void CTextObjectWriter::EndText() {
  if (m_InShow || !m_Writer) return;
  CContentWriter& w = *m_Writer;
  if (m_Buffer.GetSize() > 0 && (!w.Attached() || m_Target != w.Output())) {
    // The stream the object was meant for is gone: nothing to write it to.
    m_Buffer.SetSize(0);
    m_Buffer.SetPosition(0);
    m_Decorations.clear();
    m_HasText = false;
    return;
  }
  if (m_Buffer.GetSize() > 0) {
    CloseTJ();
    if (w.Written().Text.RenderMode >= 4) {
      // The clip of a clipping text mode lasts until the caller's restore:
      // a writer "q" of its own brings back the state before the object
      // (the font is selected again after the "Q").
      TWrittenState before = m_Start;
      before.Text.FontKey = nullptr;
      w.OpenTextClipLevel(before);
    }
    // A text object outside any tag of a tagged document is a paragraph of
    // its own.
    const std::string paragraph = w.BeginUntaggedSequence(CContentWriter::TUntagged::Text);
    w.WriteRaw(paragraph.data(), paragraph.size());
    w.WriteRaw("BT\n", 3);
    w.WriteRaw(reinterpret_cast<const char*>(m_Buffer.GetBuffer(0)), m_Buffer.GetSize());
    w.WriteRaw("ET\n", 3);
    if (!paragraph.empty()) w.WriteRaw("EMC\n", 4);
    m_Buffer.SetSize(0);
    m_Buffer.SetPosition(0);
    m_TJOpen = false;
    m_HasText = false;
    m_LastTmKind = -1;
    m_MatrixDirty = true;
  }
  if (!m_Decorations.empty()) StrokeDecorations();
}

void CTextObjectWriter::Reset() noexcept {
  m_Buffer.SetSize(0);
  m_Buffer.SetPosition(0);
  m_Decorations.clear();
  m_Target = nullptr;
  m_TJOpen = false;
  m_HasText = false;
  m_InShow = false;
  m_MatrixDirty = true;
  m_LastTmKind = -1;
}

void CTextObjectWriter::StrokeDecorations() {
  std::vector<TTextDecoration> lines;
  lines.swap(m_Decorations);
  CContentWriter& w = *m_Writer;
  TDrawState& state = w.State();
  const TDrawState saved = state;
  const double scale = w.LineScale();
  std::string ops;
  bool first = true;
  for (const TTextDecoration& line : lines) {
    // Solid lines with butt caps in the colour and width of the text.
    // A stroke pattern the caller set paints them as any other stroke.
    state.LineCap = 0;
    state.LineJoin = 0;
    state.Dash.clear();
    state.DashPhase = 0;
    state.Stroke = line.Color;
    state.LineWidth = scale > 0 ? line.Width / scale : line.Width;
    std::string change;
    w.FlushStrokeState(change);
    if (!change.empty() && !first) ops += "S\n";
    ops += change;
    Format(ops, "%.2f %.2f m\n%.2f %.2f l\n", line.X1, line.Y1, line.X2, line.Y2);
    first = false;
  }
  ops += "S\n";
  state = saved;
  w.WriteRaw(ops.data(), ops.size());
}

} // namespace Tarvoni
