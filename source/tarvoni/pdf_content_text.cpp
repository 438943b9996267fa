// Text objects of the content writer: shown text is gathered into one
// BT ... ET object; inside it the text state is written only where it
// changes and each show is placed with the shortest exact operator, a
// kerning number inside the running TJ array or a full Tm.
#include <cmath>
#include <cstdarg>

#include "foundation/drv_exception.h"
#include "foundation/drv_format.h"
#include "tarvoni/pdf_content_writer.h"

namespace Tarvoni {

namespace {

constexpr double kItalicSlant = 0.2679491;  // tan 15 degrees
// The requested weight occupies ten bits of the style word from bit 20 up, so 700 is stored as 700
// << 20.
constexpr std::int32_t kWeightShift = 20;
constexpr std::uint32_t kUnderlined = 4;
constexpr std::uint32_t kStruckOut = 8;

// Builds the complete dash operator, since the written state remembers dashes as operator text and
// compares them that way.
std::string DashText(const TDrawState& state) {
  std::string text = "[";
  char number[64];
  for (std::size_t i = 0; i < state.Dash.size(); ++i) {
    DOCDRV::FormatStr(number, number + sizeof(number) - 1, i ? " %f" : "%f", static_cast<double>(state.Dash[i]));
    text += number;
  }
  DOCDRV::FormatStr(number, number + sizeof(number) - 1, "] %d d\n", state.DashPhase);
  text += number;
  return text;
}

// Has to match kSolid in FlushState byte for byte: both are compared with the same m_Written.Dash,
// and a difference would cause needless dash operators.
const char kSolidDash[] = "[] 0 d\n";

// Row-vector product r = a x b.
void Concat(const double* a, const double* b, double* r) noexcept {
  // The product is complete before r is touched, so r may be the same array as a or b.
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
  // For example (1, -1) gives 4 and (-1, 1) gives 7. The tests against zero above are exact, so
  // even a tiny slope lands in a diagonal class.
  return (b < 0 ? 4 : 6) + (a < 0 ? 1 : 0);
}

} // namespace

// Appends to the buffer of the open text object, not to the output stream; EndText copies the
// buffer out later. A failed write throws.
void CContentWriter::TextWrite(const char* bytes, std::uint32_t length) {
  if (length == 0) return;
  if (m_Text.Buffer.Write(bytes, length) < 0)
    throw DOCDRV::CDrvException(DOCDRV::MakeErrCode(DOCDRV::E_FATAL_ERROR, 113));
}

void CContentWriter::TextFormat(const char* format, ...) {
  char buffer[256];
  va_list args;
  va_start(args, format);
  const std::int32_t n = DOCDRV::FormatStrV(buffer, buffer + sizeof(buffer) - 1, format, args);
  va_end(args);
  TextWrite(buffer, static_cast<std::uint32_t>(n));
}

// Has to run before any operator is added to the text buffer, because while TJOpen is set the
// buffer ends inside a string and the operator would become shown text. Calling it with no array
// open does nothing. The kind -1 matches no result of BaselineClass.
void CContentWriter::CloseTJ() {
  if (!m_Text.TJOpen) return;
  TextWrite(")]TJ\n", 5);
  m_Text.TJOpen = false;
  m_Text.LastTmKind = -1;
}

// Runs when the buffer is empty and prepares the tracking for a new object. BT itself is not
// written here but by EndText, once the contents are complete.
void CContentWriter::BeginTextObject() {
  m_Text.MatrixDirty = true;
  m_Text.TJOpen = false;
  m_Text.LastTmKind = -1;
  // A dash would show on the stroke of emulated bold: filled text gets a
  // solid line first, outside the object.
  const std::int32_t r = m_TextRequest.RenderMode;
  if ((r == 0 || r == 4 || r == 7) && m_Written.Dash != kSolidDash) {
    Write(kSolidDash, sizeof(kSolidDash) - 1);
    m_Written.Dash = kSolidDash;
  }
  // From here on m_WrittenText follows the operators in the buffer, while m_Written still
  // describes the output stream. The copy comes after the dash above so that it includes it.
  m_WrittenText = m_Written;
}

// Compares the finished operator text, so two colours that format alike count as equal and leave
// the running TJ array open. The stroke flag picks the operator and the slot; the colour itself
// may be either one of the state, as emulated bold shows.
void CContentWriter::WriteTextColor(bool stroke, const TColorValue& color) {
  char op[64];
  const std::int32_t n = color.FormatOperator(op, stroke);
  std::string& written = stroke ? m_WrittenText.Stroke : m_WrittenText.Fill;
  if (written.compare(0, std::string::npos, op, static_cast<std::size_t>(n)) == 0) return;
  CloseTJ();
  TextWrite(op, static_cast<std::uint32_t>(n));
  written.assign(op, static_cast<std::size_t>(n));
}

// Brings the buffered text state in line with the request. Each change first closes the TJ array,
// and PositionText continues only an open array, so a full Tm follows any operator written here.
void CContentWriter::WriteTextStateOps(ITextShowFont& font) {
  const TTextRequest& q = m_TextRequest;
  TWrittenTextState& t = m_WrittenText.Text;
  if (q.CharSpacing != t.CharSpacing) {
    CloseTJ();
    TextFormat("%f Tc\n", q.CharSpacing);
    t.CharSpacing = q.CharSpacing;
  }
  if (q.WordSpacing != t.WordSpacing) {
    CloseTJ();
    TextFormat("%f Tw\n", q.WordSpacing);
    t.WordSpacing = q.WordSpacing;
  }
  if (q.HorzScaling != t.HorzScaling) {
    CloseTJ();
    TextFormat("%f Tz\n", q.HorzScaling);
    t.HorzScaling = q.HorzScaling;
  }
  const std::int32_t r = q.RenderMode;
  if (q.EmulateBold && r == 0) {
    // Bold the font lacks: the glyphs are filled and stroked with the fill
    // colour, the line as wide as the missing weight.
    const std::int32_t asked = static_cast<std::int32_t>((font.RequestedStyle() >> kWeightShift) & 0x3FF);
    // Asking for weight 700 from a font of weight 400 gives 0.3 units of line width, times the
    // scale of the page matrix.
    const double w = static_cast<float>((asked - font.ProgramWeight()) / 1000.0 * LineScale());
    if (w != m_WrittenText.LineWidth) {
      CloseTJ();
      TextFormat("%f w\n", w);
      m_WrittenText.LineWidth = w;
      m_Text.MatrixDirty = true;
    }
    WriteTextColor(false, m_State.Fill);
    // The stroke slot now holds the fill colour. A later stroking mode sees the difference and
    // writes its own colour again.
    WriteTextColor(true, m_State.Fill);
    if (t.RenderMode != 2) {
      CloseTJ();
      TextWrite("2 Tr\n", 5);
      t.RenderMode = 2;
      m_Text.MatrixDirty = true;
    }
  } else {
    // Modes 2 and 6 fill and stroke, 1 and 5 stroke, 0 and 4 fill. Modes 3 and 7 paint nothing and
    // need no colour.
    if (r == 2 || r == 6) WriteTextColor(false, m_State.Fill);
    if (r == 1 || r == 2 || r == 5 || r == 6) {
      WriteTextColor(true, m_State.Stroke);
      const double w = m_State.LineWidth * LineScale();
      if (w != m_WrittenText.LineWidth) {
        CloseTJ();
        TextFormat("%f w\n", w);
        m_WrittenText.LineWidth = w;
        m_Text.MatrixDirty = true;
      }
      if (m_State.LineCap != m_WrittenText.LineCap) {
        CloseTJ();
        TextFormat("%d J\n", m_State.LineCap);
        m_WrittenText.LineCap = m_State.LineCap;
      }
      if (m_State.LineJoin != m_WrittenText.LineJoin) {
        CloseTJ();
        TextFormat("%d j\n", m_State.LineJoin);
        m_WrittenText.LineJoin = m_State.LineJoin;
      }
      const bool solid = m_State.Dash.empty() && m_State.DashPhase == 0;
      std::string dash = solid ? std::string(kSolidDash) : DashText(m_State);
      if (dash != m_WrittenText.Dash) {
        CloseTJ();
        TextWrite(dash.data(), static_cast<std::uint32_t>(dash.size()));
        m_WrittenText.Dash = std::move(dash);
      }
    } else if (r == 0 || r == 4) {
      WriteTextColor(false, m_State.Fill);
    }
    if (r != t.RenderMode) {
      if (t.RenderMode >= 4) {
        // A clipping text object must end before another mode begins.
        m_Text.InShow = false;
        EndText();
        m_Text.InShow = true;
        BeginTextObject();
      }
      CloseTJ();
      TextFormat("%d Tr\n", r);
      t.RenderMode = r;
      m_Text.MatrixDirty = true;
    }
  }
  const double size = font.Size();
  if (font.Key() != t.FontKey || size != t.FontSize) {
    CloseTJ();
    // Here %n is a conversion of the foundation formatter that takes the resource name; in printf
    // it would store a count.
    TextFormat("%n %f Tf\n", font.ResourceName(), static_cast<double>(static_cast<float>(size)));
    t.FontKey = font.Key();
    t.FontSize = size;
    m_Text.MatrixDirty = true;
  }
}

// Decides between continuing the running TJ array and writing a new Tm. Continuing needs an open
// array, an unchanged linear part of the matrix and a start point on the current baseline. The
// slant is added to the caller's m, so the decorations computed from it afterwards lean as well.
void CContentWriter::PositionText(ITextShowFont& font, double* m) {
  if (m_TextRequest.EmulateItalic) {
    // Adds a part of the x axis to the y axis: at scale 1 a point 10 units above the baseline
    // moves 2.68 to the right.
    m[2] += m[0] * kItalicSlant;
    m[3] += m[1] * kItalicSlant;
  }
  const double a = m[0], b = m[1], e = m[4], f = m[5];
  const std::int32_t kind = BaselineClass(a, b);
  TTextObject& o = m_Text;
  bool continued = false;
  if (!o.MatrixDirty && o.TJOpen && kind == o.LastTmKind && a == o.LastTm[0] && b == o.LastTm[1] &&
      m[2] == o.LastTm[2] && m[3] == o.LastTm[3]) {
    // d is the way back from the end of the last show to the new start. It is negative when the
    // new text begins further along the baseline, which matches TJ, where a positive number moves
    // backwards.
    double d = 0;
    bool onLine = false;
    switch (kind) {
      case 0:
      case 1:
        onLine = std::fabs(f - o.TextPos[1]) < 0.001;
        d = kind == 0 ? o.TextPos[0] - e : e - o.TextPos[0];
        break;
      case 2:
      case 3:
        onLine = std::fabs(e - o.TextPos[0]) < 0.001;
        d = kind == 2 ? f - o.TextPos[1] : o.TextPos[1] - f;
        break;
      default: {
        // p0 must lie on the line through the last Tm origin and the end
        // of the last show: the height of their triangle is tiny.
        const double ax = o.LastTextPos[0], ay = o.LastTextPos[1];
        const double bx = o.TextPos[0], by = o.TextPos[1];
        const double base = std::hypot(bx - ax, by - ay);
        const double twiceArea = std::fabs((bx - ax) * (f - ay) - (by - ay) * (e - ax));
        // base is zero when the last show ended on the Tm origin; no line is defined then and a
        // new Tm is written.
        onLine = base > 0 && twiceArea / base < 0.001;
        d = std::hypot(e - bx, f - by);
        // hypot has no sign, so the direction comes from comparing x along the way the text runs.
        if (((kind == 4 || kind == 6) && bx < e) || ((kind == 5 || kind == 7) && bx > e)) d = -d;
        break;
      }
    }
    if (onLine) {
      continued = true;
      // With d at zero nothing is written and the new bytes simply extend the open string.
      if (d != 0) {
        const double scale = std::hypot(a, b);
        const double size = font.Size() * 0.001;
        const double hs = m_WrittenText.Text.HorzScaling;
        // At size 10, scale 1 and 100 percent scaling, text that starts 5 units further on has d =
        // -5 and k = -500. The value 1e300 falls outside the range below and so selects a Tm.
        const double k = (size > 0 && scale > 0 && hs > 0) ? d / size * (100.0 / hs) / scale : 1e300;
        if (k > -16384 && k < 16383) {
          // A shift below one thousandth of the font size is dropped. Otherwise the string is
          // closed, the number written and a new string opened within the same array.
          if (std::trunc(k) != 0) TextFormat(")%.0f(", k);
        } else {
          // Too far for a kerning number. LastTextPos can stay, as the new origin lies on the same
          // baseline; ShowCommon opens the next array.
          CloseTJ();
          TextFormat("%f %f %f %f %.2f %.2f Tm\n", m[0], m[1], m[2], m[3], m[4], m[5]);
        }
      }
    }
  }
  if (!continued) {
    o.MatrixDirty = false;
    CloseTJ();
    TextFormat("%f %f %f %f %.2f %.2f Tm\n", m[0], m[1], m[2], m[3], m[4], m[5]);
    // Anchor of the baseline for the diagonal test above, together with the end of the last show.
    o.LastTextPos[0] = e;
    o.LastTextPos[1] = f;
  }
  o.LastTmKind = kind;
  for (int i = 0; i < 4; ++i) o.LastTm[i] = m[i];
}

// Records underline and strikeout for StrokeDecorations, because paths cannot be drawn inside a
// text object. The current fill colour is stored with each line, so later colour changes do not
// affect it.
void CContentWriter::AddDecorations(ITextShowFont& font, const double* m, double width) {
  const std::uint32_t style = font.RequestedStyle();
  if ((style & (kUnderlined | kStruckOut)) == 0 || width == 0) return;
  const double lineWidth = LineScale() * font.LineThickness();
  auto add = [&](double y) {
    TTextDecoration line;
    line.Color = m_State.Fill;
    line.Width = lineWidth;
    // Maps (0, y) and (width, y) through m. With an unscaled matrix at (100, 700), y = -2 and
    // width 50, the line runs from (100, 698) to (150, 698).
    line.X1 = y * m[2] + m[4];
    line.Y1 = y * m[3] + m[5];
    line.X2 = width * m[0] + y * m[2] + m[4];
    line.Y2 = width * m[1] + y * m[3] + m[5];
    m_Text.Decorations.push_back(line);
  };
  if (style & kUnderlined) add(font.UnderlinePosition());
  if (style & kStruckOut) add(font.StrikeoutPosition());
}

// Common path of all shows. State operators come first, then the position, and last the bytes,
// which the callback writes into the open string while reporting the width. The order matters: a
// state change closes the array, and PositionText has to see that.
template <class Show>
std::int32_t CContentWriter::ShowCommon(ITextShowFont& font, const double* userMatrix, Show&& show) {
  double m[6];
  Concat(userMatrix, m_M, m);
  m_Text.InShow = true;
  // Clears the flag on every way out, exceptions included; if it stayed set, EndText would never
  // write the buffer.
  struct TShowGuard {
    bool& flag;
    ~TShowGuard() { flag = false; }
  } guard{m_Text.InShow};
  if (m_Text.Buffer.GetSize() == 0) BeginTextObject();
  WriteTextStateOps(font);
  PositionText(font, m);
  if (!m_Text.TJOpen) {
    TextWrite("[(", 2);
    m_Text.TJOpen = true;
  }
  double width = 0;
  const std::int32_t rc = show(m_Text.Buffer, width);
  if (rc < 0) return rc;
  if (m_Text.Buffer.GetError() < 0) throw DOCDRV::CDrvException(DOCDRV::MakeErrCode(DOCDRV::E_FATAL_ERROR, 113));
  m_Text.LastWidth = width;
  // End of the shown text on the page: from x = 100, with width 30 and m[0] = 2, it is 160.
  // PositionText measures the next show from here.
  m_Text.TextPos[0] = m[4] + width * m[0];
  m_Text.TextPos[1] = m[5] + width * m[1];
  AddDecorations(font, m, width);
  return 0;
}

// Builds an unscaled matrix at the baseline start. Vertical fonts move right by half the font
// size, so that x is the left edge of the column.
std::int32_t CContentWriter::PlaceText(ITextShowFont& font, double x, double y, bool topDown,
                                        double* m) const noexcept {
  const double size = font.Size();
  const bool vertical = font.IsVertical();
  if (vertical) x += size * 0.5;
  const bool topLeft = m_TextRequest.FontOrigin == 1;
  double d = 1;
  if (topDown) {
    // With a top left origin the baseline lies one font size below y: size 12 at y = 100 gives 112
    // when y grows downwards.
    if (topLeft && !vertical) y += size;
    else if (!topLeft && vertical) y -= size;
    // Mirrors the glyphs so that they stand upright again under a page matrix that flips y.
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
  return 0;
}

std::int32_t CContentWriter::WriteTextA(ITextShowFont& font, double x, double y, const char* text,
                                        std::uint32_t length, bool topDown) {
  double m[6];
  PlaceText(font, x, y, topDown, m);
  const TTextRequest q = m_TextRequest;
  // The font receives the same spacing and scaling that went into the operators, and the width it
  // reports fixes where the next show can continue.
  return ShowCommon(font, m, [&](DOCDRV::CStream& out, double& width) {
    return font.ShowA(out, text, length, q.CharSpacing, q.WordSpacing, q.HorzScaling, width);
  });
}

std::int32_t CContentWriter::WriteTextW(ITextShowFont& font, double x, double y, const std::uint16_t* text,
                                        std::uint32_t length, bool topDown) {
  double m[6];
  PlaceText(font, x, y, topDown, m);
  const TTextRequest q = m_TextRequest;
  return ShowCommon(font, m, [&](DOCDRV::CStream& out, double& width) {
    return font.ShowW(out, text, length, q.CharSpacing, q.WordSpacing, q.HorzScaling, width);
  });
}

std::int32_t CContentWriter::WriteTextMatrixA(ITextShowFont& font, const double* matrix, const char* text,
                                              std::uint32_t length) {
  double m[6] = {matrix[0], matrix[1], matrix[2], matrix[3], matrix[4], matrix[5]};
  // Centres vertical text as PlaceText does, but along the x axis of the given matrix. FontOrigin
  // is not considered here.
  if (font.IsVertical()) {
    m[4] += 0.5 * font.Size() * m[0];
    m[5] += 0.5 * font.Size() * m[1];
  }
  const TTextRequest q = m_TextRequest;
  return ShowCommon(font, m, [&](DOCDRV::CStream& out, double& width) {
    return font.ShowA(out, text, length, q.CharSpacing, q.WordSpacing, q.HorzScaling, width);
  });
}

std::int32_t CContentWriter::WriteTextMatrixW(ITextShowFont& font, const double* matrix,
                                              const std::uint16_t* text, std::uint32_t length) {
  double m[6] = {matrix[0], matrix[1], matrix[2], matrix[3], matrix[4], matrix[5]};
  if (font.IsVertical()) {
    m[4] += 0.5 * font.Size() * m[0];
    m[5] += 0.5 * font.Size() * m[1];
  }
  const TTextRequest q = m_TextRequest;
  return ShowCommon(font, m, [&](DOCDRV::CStream& out, double& width) {
    return font.ShowW(out, text, length, q.CharSpacing, q.WordSpacing, q.HorzScaling, width);
  });
}

// Uses the matrix as given, without the shift for vertical fonts, and turns a negative code of the
// font into an exception.
void CContentWriter::ShowText(ITextShowFont& font, const double* matrix, const char* text, std::uint32_t length) {
  const TTextRequest q = m_TextRequest;
  const std::int32_t rc = ShowCommon(font, matrix, [&](DOCDRV::CStream& out, double& width) {
    return font.ShowA(out, text, length, q.CharSpacing, q.WordSpacing, q.HorzScaling, width);
  });
  if (rc < 0) throw DOCDRV::CDrvException(rc);
}

// The bytes go into the string literal unchanged, so they must already be encoded and escaped for
// the font. The caller supplies the width, in the units of the matrix; a wrong one misplaces text
// that continues this show.
std::int32_t CContentWriter::ShowTextRaw(ITextShowFont& font, const double* matrix, const char* bytes,
                                         std::uint32_t length, double width) {
  return ShowCommon(font, matrix, [&](DOCDRV::CStream& out, double& w) {
    if (length > 0 && out.Write(bytes, length) < 0) return DOCDRV::MakeErrCode(DOCDRV::E_FATAL_ERROR, 113);
    w = width;
    return 0;
  });
}

// A lone MoveTo has written nothing yet, so there is no path to end in that case.
void CContentWriter::DiscardPath() {
  if (m_Segments > 0) Write("n\n", 2);
  EndPath();
}

// Writes the buffered text object and then its decorations. Path and state methods call it before
// their own output, which keeps the drawing order; during a show, or with nothing gathered, it has
// no effect.
void CContentWriter::EndText() {
  if (!m_Out) return;
  TTextObject& o = m_Text;
  if (!o.InShow && o.Buffer.GetSize() > 0) {
    CloseTJ();
    if (m_WrittenText.Text.RenderMode >= 4) {
      // The clip of a clipping text mode lasts until the caller's restore:
      // a save level of its own keeps it apart from what came before.
      Write("q\n", 2);
      // Stores the state as it is before the buffered operators take effect, since that is what Q
      // brings back.
      TSaved saved{m_State, m_Written};
      // Without a font key in the saved copy, the font is selected again after the restore.
      saved.Written.Text.FontKey = nullptr;
      saved.TextClip = true;
      m_Saved.push_back(std::move(saved));
    }
    Write("BT\n", 3);
    // The operators in the buffer reach the stream now, so their state becomes the written state.
    m_Written = m_WrittenText;
    const std::uint32_t size = o.Buffer.GetSize();
    Write(reinterpret_cast<const char*>(o.Buffer.GetBuffer(0)), static_cast<std::int32_t>(size));
    o.Buffer.SetSize(0);
    o.Buffer.SetPosition(0);
    Write("ET\n", 3);
    o.TJOpen = false;
    o.LastTmKind = -1;
    o.MatrixDirty = true;
  }
  if (!o.Decorations.empty() && !o.InShow) StrokeDecorations();
}

void CContentWriter::StrokeDecorations() {
  std::vector<TTextDecoration> lines;
  // Emptying the member first means that a failing write cannot leave lines behind to be stroked
  // twice.
  lines.swap(m_Text.Decorations);
  if (m_Written.LineCap != 0) {
    Write("0 J\n", 4);
    m_Written.LineCap = 0;
  }
  if (m_Written.LineJoin != 0) {
    Write("0 j\n", 4);
    m_Written.LineJoin = 0;
  }
  if (m_Written.Dash != kSolidDash) {
    Write(kSolidDash, sizeof(kSolidDash) - 1);
    m_Written.Dash = kSolidDash;
  }
  bool stroked = true;
  for (const TTextDecoration& line : lines) {
    char op[64];
    const std::int32_t n = line.Color.FormatOperator(op, true);
    const bool colorChanged = m_Written.Stroke.compare(0, std::string::npos, op, static_cast<std::size_t>(n)) != 0;
    const bool widthChanged = line.Width != m_Written.LineWidth;
    // Colour and width may not change between building a path and painting it, so pending lines
    // are stroked first. Neighbouring lines of equal colour and width share one S.
    if ((colorChanged || widthChanged) && !stroked) {
      Write("S\n", 2);
      stroked = true;
    }
    if (colorChanged) {
      Write(op, n);
      m_Written.Stroke.assign(op, static_cast<std::size_t>(n));
    }
    if (widthChanged) {
      Format("%f w\n", line.Width);
      m_Written.LineWidth = line.Width;
    }
    Format("%.2f %.2f m\n", line.X1, line.Y1);
    Format("%.2f %.2f l\n", line.X2, line.Y2);
    stroked = false;
  }
  // The caller makes sure the list is not empty, so at least the last line is still pending here.
  Write("S\n", 2);
}

} // namespace Tarvoni
