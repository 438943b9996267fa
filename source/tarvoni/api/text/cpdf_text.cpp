// Text operations of the engine object: text at a point, under a matrix,
// along an angle and as continued lines; text measurement; the text state
// settings; font selection by name and the change of size and style.
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <new>

#include "foundation/drv_strfunc.h"
#include "foundation/drv_crc32.h"
#include "foundation/drv_exception.h"
#include "foundation/drv_matrix.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/fonts/pdf_font_show_view.h"
#include "tarvoni/fonts/pdf_ifont.h"
#include "tarvoni/document/pdf_template.h"
#include "tarvoni/content/pdf_text_writer.h"

namespace Tarvoni {

namespace {

using DOCDRV::MakeErrCode;
using Tarvoni::EngineErr::kNoActiveFont;
using Tarvoni::EngineErr::kFontSizeNotPositive;
using Tarvoni::EngineErr::kFontNotFound;
constexpr std::int32_t kCodePageNotSupported = MakeErrCode(DOCDRV::E_VALUE_ERROR, 141);
constexpr std::int32_t kHeightBelowLeading = MakeErrCode(DOCDRV::E_VALUE_ERROR, 158);
constexpr std::int32_t kCJKNeedsAnsi = MakeErrCode(DOCDRV::E_SYNTAX_ERROR, 257);
using Tarvoni::EngineErr::kTextInOpenPath;
constexpr std::int32_t kNoEmbedding = MakeErrCode(DOCDRV::E_FONT_ERROR, 340);
using Tarvoni::EngineErr::kMissingGlyphs;
using Tarvoni::EngineErr::kFontNameNotFoundA;
using Tarvoni::EngineErr::kFontNameNotFoundW;

using Tarvoni::EngineFlags::gfAnsiStringIsUTF8;
using DOCDRV::kDegToRad;

// Both ends belong to the range, so 40 and 56 count as CJK and 39 and 57 do not. The UTF-16 entry
// points use this test to refuse text for such a font. 8-bit text is not tested.
bool IsCJKCodePage(std::int32_t cp) noexcept { return cp >= 40 && cp <= 56; }

// Code pages a font can be selected with: the 8-bit and Unicode pages,
// glyph indexes and Roman-8.
bool IsSelectableCodePage(std::int32_t cp) noexcept { return (cp >= 0 && cp <= 62) || cp == 65 || cp == 70; }

using DOCDRV::TextLength;

// Turns rounding noise into an exact zero. The cosine of 90 degrees comes out near 6e-17 in
// floating point, and snapping it gives a quarter turn clean matrix entries. The cost is that
// angles below about 0.0057 degrees lose their sine and leave the text unturned.
double SnapSmall(double v) noexcept { return (v > -0.0001 && v < 0.0001) ? 0.0 : v; }

// Positions, sizes and spacings must be numbers: an infinity or NaN would
// reach the content stream as text no reader accepts.
bool Finite(std::initializer_list<double> values) noexcept {
  // The first infinity or NaN decides the answer. Callers test their arguments here before they
  // touch the writer, so a refused call leaves the page content as it was.
  for (double v : values)
    if (!std::isfinite(v)) return false;
  return true;
}

} // namespace

// ---------------------------------------------------------------------------
// The bound font

const char* CFontShowView::ResourceName() {
  // A font selected before the page began is listed when it is first used.
  m_Target.AddResource(&m_Font);
  return m_Font.GetName();
}

std::int32_t CFontShowView::ShowA(DOCDRV::CStream& out, const char* text, std::uint32_t length, double cs,
                                  double ws, double hs, double& width) {
  // The values of written and spaces are not read after the call. The caller gets back the width
  // through its reference and a result whose sign is all that matters, because every non-negative
  // count is folded to 0.
  std::uint32_t written = length, spaces = 0;
  const std::int32_t rc = m_Font.WriteTextA(out, text, written, width, cs, ws, hs, spaces);
  return rc < 0 ? rc : 0;
}

std::int32_t CFontShowView::ShowW(DOCDRV::CStream& out, const std::uint16_t* text, std::uint32_t length, double cs,
                                  double ws, double hs, double& width) {
  std::uint32_t written = length, spaces = 0;
  const std::int32_t rc = m_Font.WriteTextW(out, text, written, width, cs, ws, hs, spaces);
  return rc < 0 ? rc : 0;
}

// ---------------------------------------------------------------------------
// Text output

std::int32_t CPDF::ReportMissingGlyphs(const char* operation) {
  // Runs after text has been shown or measured. A count of zero ends it quietly, so the error
  // store is touched only when the font has something new to report.
  if (!m_ActiveFont) return 0;
  const std::uint32_t count = m_ActiveFont->TakeNewMissingCount();
  if (count == 0) return 0;
  const std::int32_t total = static_cast<std::uint16_t>(m_ActiveFont->GetReportedMissingCount());
  SetError(kMissingGlyphs, operation, m_ActiveFont->GetBaseFontName(), total);
  // While the document is still alive the missing glyphs are a warning: the error is recorded, but
  // the operation counts as done and its caller carries on. Only when SetError has ended the
  // document does the code itself come back.
  return DocumentAlive() ? 0 : kMissingGlyphs;
}

// Common frame of the text output calls. It finds the writer, clears away an open path, copies the
// text settings into the request, binds the active font and then lets the callable write. Callers
// must have checked m_ActiveFont, since it is dereferenced here without a test. Exceptions from
// the steps inside the try block are turned into error codes for the given operation name.
template <class Show>
std::int32_t CPDF::RunShow(const char* operation, bool keepMatrix, Show&& show) {
  try {
    if (!OpenTarget()) return SetError(EngineErr::kNoOpenPage, operation);
    // With keepMatrix, a writer already attached to the open page is taken as it stands.
    // RunAngleShow depends on this: it has just put its turned matrix on the writer and needs the
    // text to be written under exactly that matrix.
    CContentWriter* writer = keepMatrix && m_Writer.Attached() && m_WriterPage == OpenTarget() ? &m_Writer
                                                                                          : DrawingTarget();
    if (!writer) return SetError(EngineErr::kNoOpenPage, operation);
    // PDF does not allow a text object between the construction of a path and its painting. The
    // error is recorded, and if the document survives it, the unfinished path is dropped and the
    // text is still written, so the call can succeed after reporting this.
    if (writer->SegmentCount() > 0) {
      const std::int32_t rc = SetError(kTextInOpenPath, operation);
      if (!DocumentAlive()) return rc;
      writer->DiscardPath();
    }
    m_TextWriter.Bind(*writer);
    // The settings are copied for each show. That is why setters such as SetCharacterSpacing
    // merely store a value: it takes effect with the next text and writes nothing to the page by
    // itself. A new text setting has to be added here as well as in StoreTextGState and
    // TakeTextGState.
    TTextRequest& q = m_TextWriter.TextState();
    q.CharSpacing = m_CharSpacing;
    q.WordSpacing = m_WordSpacing;
    q.HorzScaling = m_TextScaling;
    q.TextRise = m_TextRise;
    q.RenderMode = m_TextDrawMode;
    q.FontOrigin = m_FontOrigin;
    q.EmulateBold = m_SyntheticBold;
    q.EmulateItalic = m_SyntheticItalic;
    CFontShowView view(*m_ActiveFont, *OpenTarget());
    const std::int32_t rc = show(*writer, view);
    // A failed show returns here, so missing glyphs are reported only after text that was really
    // written.
    if (rc < 0) return SetError(rc, operation);
  } catch (const std::bad_alloc&) {
    return SetError(EngineErr::kOutOfMemory, operation);
  } catch (const DOCDRV::CDrvException& e) {
    return SetError(e.Code(), operation);
  } catch (...) {
    return SetError(EngineErr::kUnknown, operation);
  }
  return ReportMissingGlyphs(operation);
}

std::int32_t CPDF::WriteTextA(double posX, double posY, const char* text) {
  return WriteTextA(posX, posY, text, TextLength(text));
}

std::int32_t CPDF::WriteTextW(double posX, double posY, const std::uint16_t* text) {
  return WriteTextW(posX, posY, text, TextLength(text));
}

std::int32_t CPDF::WriteTextA(double posX, double posY, const char* text, std::uint32_t length) {
  // A length without its text is the caller's mistake, not an empty text.
  if (!text && length > 0) return SetError(EngineErr::kNullString, "WriteText");
  // Empty text succeeds before the font and the position are looked at. AddContinueTextA and
  // AddContinueTextW rely on this to step over blank lines.
  if (!text || length == 0) return 0;
  if (!m_ActiveFont) return SetError(kNoActiveFont, "WriteText");
  if (!Finite({posX, posY})) return SetError(EngineErr::kInvalidValue, "WriteText");
  if (m_GStateFlags & gfAnsiStringIsUTF8) {
    // The converted text lives in a slot of m_UniBuf, and the callable below reads it while
    // RunShow is running. It goes straight to the 16-bit writer and not through WriteTextW, so the
    // CJK refusal made there does not apply to UTF-8 input.
    DOCDRV::TUnicodeSlot* wide = m_UniBuf.UTF8ToUTF16(text, length, &m_ErrLog);
    if (!wide) return SetError(EngineErr::kOutOfMemory, "WriteText");
    if (wide->Length == 0) return 0;
    return RunShow("WriteText", false, [&](CContentWriter&, CFontShowView& font) {
      const std::int32_t rc = m_TextWriter.WriteTextW(font, posX, posY, wide->Units(), wide->Length, m_PageCoords == 1);
      // The last position is the end of the text on its own line: text begun at x = 50 with a
      // shown width of 120 leaves 170. A failed show counts as width 0 and leaves the start point.
      // If RunShow gives up before it calls this, the previous position stays.
      m_LastTextPos[0] = static_cast<float>(posX + (rc < 0 ? 0.0 : m_TextWriter.LastShowWidth()));
      m_LastTextPos[1] = static_cast<float>(posY);
      return rc;
    });
  }
  return RunShow("WriteText", false, [&](CContentWriter&, CFontShowView& font) {
    const std::int32_t rc = m_TextWriter.WriteTextA(font, posX, posY, text, length, m_PageCoords == 1);
    // Same rule as for the converted text above, so both encodings leave the same kind of position
    // behind.
    m_LastTextPos[0] = static_cast<float>(posX + (rc < 0 ? 0.0 : m_TextWriter.LastShowWidth()));
    m_LastTextPos[1] = static_cast<float>(posY);
    return rc;
  });
}

std::int32_t CPDF::WriteTextW(double posX, double posY, const std::uint16_t* text, std::uint32_t length) {
  // A length without its text is the caller's mistake, not an empty text.
  if (!text && length > 0) return SetError(EngineErr::kNullString, "WriteText");
  if (!text || length == 0) return 0;
  if (!m_ActiveFont) return SetError(kNoActiveFont, "WriteText");
  // Caller-supplied UTF-16 is refused for a font of a CJK code page, which has to be given 8-bit
  // text. The font must be known to exist first, hence the order of these two checks.
  if (IsCJKCodePage(m_ActiveFont->GetCodePage())) return SetError(kCJKNeedsAnsi, "WriteText");
  if (!Finite({posX, posY})) return SetError(EngineErr::kInvalidValue, "WriteText");
  return RunShow("WriteText", false, [&](CContentWriter&, CFontShowView& font) {
    const std::int32_t rc = m_TextWriter.WriteTextW(font, posX, posY, text, length, m_PageCoords == 1);
    m_LastTextPos[0] = static_cast<float>(posX + (rc < 0 ? 0.0 : m_TextWriter.LastShowWidth()));
    m_LastTextPos[1] = static_cast<float>(posY);
    return rc;
  });
}

std::int32_t CPDF::WriteTextMatrixA(const TPDFMatrix* matrix, const char* text) {
  return WriteTextMatrixA(matrix, text, TextLength(text));
}

std::int32_t CPDF::WriteTextMatrixW(const TPDFMatrix* matrix, const std::uint16_t* text) {
  return WriteTextMatrixW(matrix, text, TextLength(text));
}

std::int32_t CPDF::WriteTextMatrixA(const TPDFMatrix* matrix, const char* text, std::uint32_t length) {
  // Here a null pointer counts as empty text whatever the length says, and this is decided before
  // the matrix is examined. WriteTextA reports the same combination as an error.
  if (!text || length == 0) return 0;
  if (!matrix) return SetError(EngineErr::kNullPointer, "WriteTextMatrix");
  if (!m_ActiveFont) return SetError(kNoActiveFont, "WriteTextMatrix");
  const double m[6] = {matrix->a, matrix->b, matrix->c, matrix->d, matrix->x, matrix->y};
  if (!Finite({m[0], m[1], m[2], m[3], m[4], m[5]})) return SetError(EngineErr::kInvalidValue, "WriteTextMatrix");
  const DOCDRV::TUnicodeSlot* wide = nullptr;
  // The conversion is done before RunShow, so a text that converts to nothing returns without
  // asking for a writer or disturbing an open path. From here on, a non-null wide also serves as
  // the mark that the 16-bit form must be written.
  if (m_GStateFlags & gfAnsiStringIsUTF8) {
    wide = m_UniBuf.UTF8ToUTF16(text, length, &m_ErrLog);
    if (!wide) return SetError(EngineErr::kOutOfMemory, "WriteTextMatrix");
    if (wide->Length == 0) return 0;
  }
  return RunShow("WriteTextMatrix", false, [&](CContentWriter&, CFontShowView& font) {
    const std::int32_t rc = wide ? m_TextWriter.WriteTextMatrixW(font, m, wide->Units(), wide->Length)
                                 : m_TextWriter.WriteTextMatrixA(font, m, text, length);
    // A free matrix can send the text in any direction, so adding the width to x would be wrong.
    // The end point is read from the text writer instead, and it is read whether or not the show
    // succeeded.
    m_LastTextPos[0] = static_cast<float>(m_TextWriter.TextPosX());
    m_LastTextPos[1] = static_cast<float>(m_TextWriter.TextPosY());
    return rc;
  });
}

std::int32_t CPDF::WriteTextMatrixW(const TPDFMatrix* matrix, const std::uint16_t* text, std::uint32_t length) {
  if (!text || length == 0) return 0;
  if (!matrix) return SetError(EngineErr::kNullPointer, "WriteTextMatrix");
  if (!m_ActiveFont) return SetError(kNoActiveFont, "WriteTextMatrix");
  if (IsCJKCodePage(m_ActiveFont->GetCodePage())) return SetError(kCJKNeedsAnsi, "WriteTextMatrix");
  const double m[6] = {matrix->a, matrix->b, matrix->c, matrix->d, matrix->x, matrix->y};
  if (!Finite({m[0], m[1], m[2], m[3], m[4], m[5]})) return SetError(EngineErr::kInvalidValue, "WriteTextMatrix");
  return RunShow("WriteTextMatrix", false, [&](CContentWriter&, CFontShowView& font) {
    const std::int32_t rc = m_TextWriter.WriteTextMatrixW(font, m, text, length);
    m_LastTextPos[0] = static_cast<float>(m_TextWriter.TextPosX());
    m_LastTextPos[1] = static_cast<float>(m_TextWriter.TextPosY());
    return rc;
  });
}

std::int32_t CPDF::WriteAngleTextA(const char* text, double angle, double posX, double posY, double radius,
                                   double yOrigin) {
  return WriteAngleTextA(text, TextLength(text), angle, posX, posY, radius, yOrigin);
}

std::int32_t CPDF::WriteAngleTextW(const std::uint16_t* text, double angle, double posX, double posY,
                                   double radius, double yOrigin) {
  return WriteAngleTextW(text, TextLength(text), angle, posX, posY, radius, yOrigin);
}

std::int32_t CPDF::WriteAngleTextA(const char* text, std::uint32_t length, double angle, double posX, double posY,
                                   double radius, double yOrigin) {
  if (!text || length == 0) return 0;
  if (!m_ActiveFont) return SetError(kNoActiveFont, "WriteAngleText");
  if (!Finite({angle, posX, posY, radius, yOrigin})) return SetError(EngineErr::kInvalidValue, "WriteAngleText");
  // UTF-8 text is written as the UTF-16 text it converts to; a font of a
  // CJK code page takes that as well.
  const DOCDRV::TUnicodeSlot* wide = nullptr;
  if (m_GStateFlags & gfAnsiStringIsUTF8) {
    wide = m_UniBuf.UTF8ToUTF16(text, length, &m_ErrLog);
    if (!wide) return SetError(EngineErr::kOutOfMemory, "WriteAngleText");
    if (wide->Length == 0) return 0;
  }
  // 8-bit text takes the same rotated frame; only the encoding differs.
  if (!OpenTarget()) return SetError(EngineErr::kNoOpenPage, "WriteAngleText");
  // Passes false for frameUnits, so the last position is carried through the turned matrix and is
  // not left in the units of the turned frame as in the UTF-16 form.
  return RunAngleShow("WriteAngleText", angle, posX, posY, false, radius, yOrigin, [&](CFontShowView& font) {
    return wide ? m_TextWriter.WriteTextW(font, radius, yOrigin, wide->Units(), wide->Length, m_PageCoords == 1)
                : m_TextWriter.WriteTextA(font, radius, yOrigin, text, length, m_PageCoords == 1);
  });
}

std::int32_t CPDF::WriteAngleTextW(const std::uint16_t* text, std::uint32_t length, double angle, double posX,
                                   double posY, double radius, double yOrigin) {
  // The font is tested before the text, so an empty UTF-16 string without a font is an error here,
  // while the 8-bit form returns 0. WriteAngleTextImpl uses m_ActiveFont without a test of its own
  // and depends on this line.
  if (!m_ActiveFont) return SetError(kNoActiveFont, "WriteAngleText");
  return WriteAngleTextImpl(text, length, angle, posX, posY, radius, yOrigin);
}

std::int32_t CPDF::WriteAngleTextImpl(const std::uint16_t* text, std::uint32_t length, double angle, double posX,
                                      double posY, double radius, double yOrigin) {
  // From here on errors carry the name WriteText, including those raised inside RunAngleShow. Only
  // the missing font is reported as WriteAngleText, by the caller.
  if (!text || length == 0) return 0;
  if (!OpenTarget()) return SetError(EngineErr::kNoOpenPage, "WriteText");
  if (IsCJKCodePage(m_ActiveFont->GetCodePage())) return SetError(kCJKNeedsAnsi, "WriteText");
  if (!Finite({angle, posX, posY, radius, yOrigin})) return SetError(EngineErr::kInvalidValue, "WriteText");
  // The UTF-16 form writes the text at (radius, yOrigin) of the turned
  // frame as WriteText does, which leaves the last position in that frame.
  return RunAngleShow("WriteText", angle, posX, posY, true, radius, yOrigin, [&](CFontShowView& font) {
    return m_TextWriter.WriteTextW(font, radius, yOrigin, text, length, m_PageCoords == 1);
  });
}

// Puts a turned and shifted matrix on the writer, lets the callable write at (radius, yOrigin)
// inside that frame, then restores the old matrix. The radius is thus a distance from (posX, posY)
// along the turned x axis, and yOrigin a shift across it. frameUnits selects the units in which
// the last position is kept.
template <class Write>
std::int32_t CPDF::RunAngleShow(const char* operation, double angle, double posX, double posY, bool frameUnits,
                                double radius, double yOrigin, Write&& write) {
  CContentWriter* writer = nullptr;
  try {
    writer = DrawingTarget();
  } catch (const DOCDRV::CDrvException& e) {
    return SetError(e.Code(), operation);
  }
  if (!writer) return SetError(EngineErr::kNoOpenPage, operation);
  double saved[6];
  // The six numbers are copied because the writer's matrix is replaced below and the old values
  // are needed twice: to build the turned matrix and to restore the writer.
  std::memcpy(saved, writer->Matrix(), sizeof(saved));
  // In top-down coordinates the writer matrix already turns the y axis
  // downward, so a positive angle in that frame runs clockwise on the page,
  // the other way round from bottom-up coordinates. Reversing the sine as
  // well would undo the flip and turn the text the same way in both systems.
  const double s = SnapSmall(std::sin(angle * kDegToRad)), k = SnapSmall(std::cos(angle * kDegToRad));
  const double* M = saved;
  // The rotation is applied first, then the move to (posX, posY), then the old matrix. With an
  // identity matrix, 90 degrees and the point (100, 200), s is 1 and k is 0, which gives 0, 1, -1,
  // 0, 100, 200. A text at radius 30 and yOrigin 0 therefore starts at (100, 230) and runs upward.
  const double r[6] = {M[0] * k + M[2] * s,          M[1] * k + M[3] * s,
                       M[2] * k - M[0] * s,          M[3] * k - M[1] * s,
                       M[0] * posX + M[2] * posY + M[4], M[1] * posX + M[3] * posY + M[5]};
  writer->SetMatrix(r, m_PageCoords == 1);
  const std::int32_t rc = RunShow(operation, true, [&](CContentWriter&, CFontShowView& font) {
    const std::int32_t result = write(font);
    // A show that failed advanced nothing.
    const double width = result < 0 ? 0.0 : m_TextWriter.LastShowWidth();
    // With radius 30, yOrigin 0 and a width of 50, the frame form stores (80, 0). The other form,
    // for the 90 degree matrix at (100, 200), stores (100, 250), as the radius is not counted.
    // After a failed show the frame form stores the start point, while the other keeps the earlier
    // position.
    if (frameUnits) {
      m_LastTextPos[0] = static_cast<float>(radius + width);
      m_LastTextPos[1] = static_cast<float>(yOrigin);
    } else if (result >= 0) {
      // The text's width along the turned x axis from the frame's origin,
      // wherever in the frame the text itself began.
      m_LastTextPos[0] = static_cast<float>(r[0] * width + r[4]);
      m_LastTextPos[1] = static_cast<float>(r[1] * width + r[5]);
    }
    return result;
  });
  // RunShow hands failures back as codes, so the old matrix returns after a failed show too.
  // Without this line, later drawing would be turned along with the text.
  writer->SetMatrix(saved, m_PageCoords == 1);
  return rc;
}

// ---------------------------------------------------------------------------
// Continued text

std::int32_t CPDF::BeginContinueText(double posX, double posY) {
  if (!m_ActiveFont) return SetError(kNoActiveFont, "BeginContinueText");
  if (!Finite({posX, posY})) return SetError(EngineErr::kInvalidValue, "BeginContinueText");
  // A leading of 0 means none was chosen, and the font size takes its place. The value is kept in
  // m_Leading: started with a 12 point font, the lines stay 12 apart even if a larger font is
  // selected later, until SetLeading changes it.
  if (m_Leading == 0) m_Leading = m_ActiveFont->GetFontSize();
  m_ContinuePos[0] = posX;
  m_ContinuePos[1] = posY;
  return 0;
}

std::int32_t CPDF::AddContinueTextA(const char* text) { return AddContinueTextA(text, TextLength(text)); }

std::int32_t CPDF::AddContinueTextW(const std::uint16_t* text) { return AddContinueTextW(text, TextLength(text)); }

// Writes one line at the continue position and then moves that position by the leading. With a
// leading of 12, bottom-up lines go from y = 700 to 688 and 676, and top-down lines from 100 to
// 112 and 124. x stays where BeginContinueText put it, except with a vertical font.
std::int32_t CPDF::AddContinueTextA(const char* text, std::uint32_t length) {
  if (!text && length > 0) return SetError(EngineErr::kNullString, "AddContinueText");
  // A text is written by WriteText, whose checks report a missing font
  // under that name. An empty line writes nothing and checks nothing, yet
  // without a font the next line has no direction to go.
  if (length == 0 && !m_ActiveFont) return SetError(kNoActiveFont, "AddContinueText");
  std::int32_t rc;
  if ((m_GStateFlags & gfAnsiStringIsUTF8) && text && length > 0) {
    DOCDRV::TUnicodeSlot* wide = m_UniBuf.UTF8ToUTF16(text, length, &m_ErrLog);
    if (!wide) return SetError(EngineErr::kOutOfMemory, "AddContinueText");
    // Unlike a direct WriteTextA, a continued UTF-8 line passes through WriteTextW and so meets
    // its refusal of fonts with a CJK code page.
    rc = WriteTextW(m_ContinuePos[0], m_ContinuePos[1], wide->Units(), wide->Length);
  } else {
    rc = WriteTextA(m_ContinuePos[0], m_ContinuePos[1], text, length);
  }
  // A line that failed does not move the position, so the next attempt starts at the same place
  // and leaves no gap.
  if (rc < 0) return rc;
  if (m_ActiveFont && m_ActiveFont->IsVertical()) m_ContinuePos[0] += m_Leading;
  else if (m_PageCoords == 1) m_ContinuePos[1] += m_Leading;
  else m_ContinuePos[1] -= m_Leading;
  return 0;
}

std::int32_t CPDF::AddContinueTextW(const std::uint16_t* text, std::uint32_t length) {
  if (!text && length > 0) return SetError(EngineErr::kNullString, "AddContinueText");
  // WriteText reports a missing font for a text; an empty line needs none,
  // it moves down (or up, top-down) as a horizontal line does.
  const std::int32_t rc = WriteTextW(m_ContinuePos[0], m_ContinuePos[1], text, length);
  // As with 8-bit lines, the position moves only after success. An empty line returns 0 from
  // WriteTextW and so moves it as well.
  if (rc < 0) return rc;
  // A vertical font writes its line down a column. Moving the next line
  // down by the leading would start it inside that column and write it over
  // the line before, so it goes sideways by the leading, as 8-bit lines do.
  if (m_ActiveFont && m_ActiveFont->IsVertical()) m_ContinuePos[0] += m_Leading;
  else if (m_PageCoords == 1) m_ContinuePos[1] += m_Leading;
  else m_ContinuePos[1] -= m_Leading;
  return 0;
}

// ---------------------------------------------------------------------------
// Measurement and positions

double CPDF::GetTextWidthA(const char* text) { return GetTextWidthA(text, TextLength(text)); }

double CPDF::GetTextWidthW(const std::uint16_t* text) { return GetTextWidthW(text, TextLength(text)); }

// Measures with the same character spacing, word spacing and scaling that RunShow gives to written
// text. It needs a font but no open page. An error is recorded and answered with 0.0, which is
// also the width of an empty text, so the result alone does not tell the two apart.
double CPDF::GetTextWidthA(const char* text, std::uint32_t length) {
  if (!m_ActiveFont) {
    SetError(kNoActiveFont, "GetTextWidth");
    return 0.0;
  }
  try {
    double width;
    if ((m_GStateFlags & gfAnsiStringIsUTF8) && text && length > 0) {
      DOCDRV::TUnicodeSlot* wide = m_UniBuf.UTF8ToUTF16(text, length, &m_ErrLog);
      // Thrown so that the handler below records it and returns 0.0 like the other failures of the
      // measurement.
      if (!wide) throw DOCDRV::CDrvException(EngineErr::kOutOfMemory);
      width = m_ActiveFont->GetTextWidthW(wide->Units(), wide->Length, m_CharSpacing, m_WordSpacing,
                                          m_TextScaling);
    } else {
      width = text ? m_ActiveFont->GetTextWidthA(text, length, m_CharSpacing, m_WordSpacing, m_TextScaling) : 0.0;
    }
    // Measuring reports missing glyphs just as writing does. The result is ignored on purpose of
    // the flow here: the width already computed is returned in either case.
    ReportMissingGlyphs("GetTextWidth");
    return width;
  } catch (const DOCDRV::CDrvException& e) {
    SetError(e.Code(), "GetTextWidth");
  } catch (...) {
    SetError(EngineErr::kUnknown, "GetTextWidth");
  }
  return 0.0;
}

double CPDF::GetTextWidthW(const std::uint16_t* text, std::uint32_t length) {
  if (!m_ActiveFont) {
    SetError(kNoActiveFont, "GetTextWidth");
    return 0.0;
  }
  // This refusal returns the result of SetError converted to double, not the 0.0 of the other
  // failures in this method.
  if (IsCJKCodePage(m_ActiveFont->GetCodePage())) return SetError(kCJKNeedsAnsi, "GetTextWidth");
  try {
    const double width =
        text ? m_ActiveFont->GetTextWidthW(text, length, m_CharSpacing, m_WordSpacing, m_TextScaling) : 0.0;
    ReportMissingGlyphs("GetTextWidth");
    return width;
  } catch (const DOCDRV::CDrvException& e) {
    SetError(e.Code(), "GetTextWidth");
  } catch (...) {
    SetError(EngineErr::kUnknown, "GetTextWidth");
  }
  return 0.0;
}

double CPDF::GetLastTextPosX() {
  // Without an open page the result of SetError, converted to double, is returned in place of a
  // coordinate. GetLastTextPosY does the same.
  if (!OpenTarget()) return SetError(EngineErr::kNoOpenPage, "GetLastTextPosX");
  return m_LastTextPos[0];
}

double CPDF::GetLastTextPosY() {
  if (!OpenTarget()) return SetError(EngineErr::kNoOpenPage, "GetLastTextPosY");
  return m_LastTextPos[1];
}

// ---------------------------------------------------------------------------
// Text state

std::int32_t CPDF::SetBidiMode(std::int32_t mode) {
  // The cast folds both limits into one test: -1 becomes 4294967295 and fails like 3 does, leaving
  // 0, 1 and 2 as accepted values.
  if (static_cast<std::uint32_t>(mode) > 2) return SetError(EngineErr::kEnumUndefined, "SetBidiMode");
  m_BidiMode = mode;
  // The mode is handed to the text writer at once, because RunShow does not copy it with the other
  // settings.
  m_TextWriter.SetBidiMode(mode);
  return 0;
}

std::int32_t CPDF::SetCharacterSpacing(double value) {
  if (!Finite({value})) return SetError(EngineErr::kInvalidValue, "SetCharacterSpacing");
  m_CharSpacing = value;
  return 0;
}

std::int32_t CPDF::SetWordSpacing(double value) {
  if (!Finite({value})) return SetError(EngineErr::kInvalidValue, "SetWordSpacing");
  m_WordSpacing = value;
  return 0;
}

std::int32_t CPDF::SetLeading(double value) {
  if (!Finite({value})) return SetError(EngineErr::kInvalidValue, "SetLeading");
  // Zero is accepted and has a meaning: the next BeginContinueText replaces it with the font size.
  // A negative leading is stored as well and makes continued lines run the opposite way.
  m_Leading = value;
  return 0;
}

std::int32_t CPDF::SetTextRise(double value) {
  if (!Finite({value})) return SetError(EngineErr::kInvalidValue, "SetTextRise");
  m_TextRise = value;
  return 0;
}

std::int32_t CPDF::SetTextScaling(double value) {
  // Written as a negated comparison because every comparison with NaN is false, so NaN is refused
  // together with zero and negative values. Infinity passes the first half and is caught by the
  // second.
  if (!(value > 0) || !Finite({value})) return SetError(EngineErr::kInvalidValue, "SetTextScaling");
  m_TextScaling = static_cast<float>(value);
  return 0;
}

std::int32_t CPDF::SetTextDrawMode(std::int32_t mode) {
  m_TextDrawMode = mode;
  return 0;
}

std::int32_t CPDF::SetTextRect(double posX, double posY, double width, double height) {
  if (!OpenTarget()) return SetError(EngineErr::kNoOpenPage, "SetTextRect");
  if (!Finite({posX, posY, width, height})) return SetError(EngineErr::kInvalidValue, "SetTextRect");
  // Compared only when both height and leading are positive, so a height of 0 or less sets no
  // limit. The tiny margin makes equality fail: a leading of 12 is refused for a height of 12 and
  // accepted for 12.5.
  if (height > 0 && m_Leading > 0 && m_Leading > height - 1.1920929e-7)
    return SetError(kHeightBelowLeading, "SetTextRect");
  m_TextRect[0] = posX;
  m_TextRect[1] = posY;
  // Any width below 1 is raised to 1, negative ones included, so the stored rectangle has a
  // positive width.
  m_TextRect[2] = width < 1 ? 1 : width;
  m_TextRect[3] = height;
  return 0;
}

// Takes a snapshot that TakeTextGState can put back. The font is held by pointer and not copied,
// so its size is stored beside it; ChangeFontSize alters the shared object and would otherwise
// change the saved state too.
void CPDF::StoreTextGState(TTextGState& text) const noexcept {
  text.Font = m_ActiveFont;
  text.FontSize = m_ActiveFont ? m_ActiveFont->GetFontSize() : 0;
  text.CharSpacing = m_CharSpacing;
  text.WordSpacing = m_WordSpacing;
  text.HorzScaling = m_TextScaling;
  text.TextRise = m_TextRise;
  text.RenderMode = m_TextDrawMode;
  text.FontOrigin = m_FontOrigin;
  text.SyntheticBold = m_SyntheticBold;
  text.SyntheticItalic = m_SyntheticItalic;
}

std::int32_t CPDF::TakeTextGState(const TTextGState& text, bool activate) {
  // The spacings, scaling, rise, draw mode and font origin are restored in every case. The font,
  // its size and the synthetic bold and italic flags follow only if the saved state has a font.
  m_CharSpacing = text.CharSpacing;
  m_WordSpacing = text.WordSpacing;
  m_TextScaling = text.HorzScaling;
  m_TextRise = text.TextRise;
  m_TextDrawMode = text.RenderMode;
  m_FontOrigin = text.FontOrigin;
  // A level saved before any font was chosen leaves the current font.
  DRV_FONT::IFont* font = text.Font;
  if (!font) return 0;
  // The same font object may have been given another size inside the level.
  if (text.FontSize > 0) font->SetFontSize(text.FontSize);
  m_ActiveFont = font;
  m_SyntheticBold = text.SyntheticBold;
  m_SyntheticItalic = text.SyntheticItalic;
  // Without activation the font manager is merely told which font is current and the call
  // succeeds. With it, the manager's own result is the answer.
  if (!activate) {
    m_FontManager.SetCurrentFont(font);
    return 0;
  }
  return m_FontManager.ActivateFontObject(font);
}

std::int32_t CPDF::SetFontOrigin(std::int32_t origin) {
  m_FontOrigin = origin;
  return 0;
}

std::int32_t CPDF::SetFontWeight(std::int32_t weight) {
  m_FontWeight = weight;
  return 0;
}

std::int32_t CPDF::SetFontSelMode(std::int32_t mode) {
  if (static_cast<std::uint32_t>(mode) > 2) return SetError(EngineErr::kInvalidValue, "SetFontSelMode");
  // SetFontA and SetFontW search with this mode. The SetFontEx calls ignore it and try all three
  // modes in their own order, but ActivateFont still consults it for synthetic bold.
  m_FontSelMode = mode;
  return 0;
}

std::int32_t CPDF::SetItalicAngle(double angle) {
  // Both limits are allowed, and the negated range test also refuses NaN.
  if (!(angle >= -30 && angle <= 30)) return SetError(EngineErr::kInvalidValue, "SetItalicAngle");
  m_ItalicAngle = angle;
  return 0;
}

// ---------------------------------------------------------------------------
// Font selection

std::int32_t CPDF::GetActiveFont() { return m_ActiveFont ? m_ActiveFont->GetHandle() : -1; }

std::int32_t CPDF::GetUseStdFonts() { return m_FontManager.StdFontsEnabled() ? 1 : 0; }

std::int32_t CPDF::SetUseStdFonts(bool use) {
  m_FontManager.EnableStdFonts(use);
  return 0;
}

// Last step of a font selection; m_ActiveFont must already be the new font. It compares the style
// asked for with the font's own to decide what has to be imitated, lists the font with the open
// page and returns its handle.
std::int32_t CPDF::ActivateFont(std::uint32_t style, bool embed) {
  DRV_FONT::IFont* font = m_ActiveFont;
  if (!font) return SetError(kNoActiveFont, "SetFont");
  const std::uint32_t n = NormalizeFontStyle(style);
  const std::uint32_t own = font->GetFontStyle();
  const std::int32_t asked = static_cast<std::int32_t>(StyleWeight(n));
  const std::int32_t has = static_cast<std::int32_t>(StyleWeight(own));
  // Bold is imitated when the request is more than 200 heavier than the font but still below
  // m_FontWeight. Asking 700 of a 400 font gives a gap of 300 and qualifies if m_FontWeight is,
  // say, 800. Asking 600 gives exactly 200 and does not. Selection by full or PostScript name
  // never imitates bold here.
  m_SyntheticBold = m_FontSelMode == smFamilyName && asked - has > 200 && asked < m_FontWeight;
  // Slanting is imitated only if the lowest style bit is requested and the font lacks it, so a
  // face that is already italic is not slanted twice.
  m_SyntheticItalic = (n & 1) != 0 && (own & 1) == 0;
  if (OpenTarget()) {
    try {
      OpenTarget()->AddResource(font);
    } catch (const std::bad_alloc&) {
      return SetError(EngineErr::kOutOfMemory, "SetFont");
    } catch (const DOCDRV::CDrvException& e) {
      return SetError(e.Code(), "SetFont");
    }
  }
  // A program whose licence forbids embedding was set not to be embedded
  // when it was loaded; the caller who asked for embedding learns of it.
  // The load decided: the program of an imported page that takes new text
  // stays embedded, as the page already embeds it.
  if (embed && font->ProhibitsEmbedding()) {
    // While the document is alive this is only a notice, and the font stays selected with its
    // handle returned.
    const std::int32_t rc = SetError(kNoEmbedding, "SetFont", font->GetBaseFontName());
    if (!DocumentAlive()) return rc;
  }
  // The count of missing glyphs starts again for the new font.
  if (m_LastError == kMissingGlyphs) m_LastError = 0;
  return font->GetHandle();
}

std::int32_t CPDF::FindAndActivate(const char* operation, std::int32_t keyVariant, std::uint32_t key,
                                   std::int32_t style, double size, bool embed, std::int32_t codePage,
                                   std::int32_t selMode, std::int32_t& error) {
  (void)operation;
  // The key is a checksum of the name, and keyVariant tells the manager how that name was reduced
  // before hashing. If no font is found, error is the answer and the font active so far is kept.
  DRV_FONT::IFont* font = m_FontManager.SetFont(m_FontSearchOrder, 0, keyVariant, key, static_cast<std::uint32_t>(style),
                                                size, embed, codePage, selMode, error);
  if (!font) return error;
  m_FontManager.SetCurrentFont(font);
  // Must precede ActivateFont, which reads the font from m_ActiveFont and takes no font argument.
  m_ActiveFont = font;
  return ActivateFont(static_cast<std::uint32_t>(style), embed);
}

std::int32_t CPDF::SetFontW(const std::uint16_t* name, std::int32_t style, double size, bool embed,
                            std::int32_t codePage) {
  // An empty or null name deselects the font. This comes before the page check and records no
  // error; GetActiveFont then returns -1 too, and later text calls report the missing font.
  if (!name || !*name) {
    m_ActiveFont = nullptr;
    return -1;
  }
  if (!OpenTarget()) return SetError(EngineErr::kNoOpenPage, "SetFont");
  // Sizes from 0.1 upward are accepted. The negated test also catches NaN, and Finite catches
  // infinity.
  if (!(size >= 0.1) || !Finite({size})) return SetError(kFontSizeNotPositive, "SetFont");
  if (!IsSelectableCodePage(codePage)) return SetError(kCodePageNotSupported, "SetFont");
  try {
    std::uint32_t state = 0xFFFFFFFFu;
    const std::uint32_t key = DOCDRV::CRC32StrW(state, DOCDRV::crcExact, name);
    // Preset so that a search which ends without a font and leaves no code of its own reads as not
    // found.
    std::int32_t error = kFontNotFound;
    const std::int32_t rc = FindAndActivate("SetFont", 0, key, style, size, embed, codePage, m_FontSelMode, error);
    if (rc >= 0) return rc;
    // Only the not-found case is exchanged for the message that carries the name. Other failures
    // keep their own code, and rc >= 0 above is the handle of the font.
    if (rc == kFontNotFound) return SetError(kFontNameNotFoundW, "SetFont", name);
    return SetError(rc, "SetFont");
  } catch (const DOCDRV::CDrvException& e) {
    return SetError(e.Code(), "SetFont");
  } catch (...) {
    return SetError(kFontNameNotFoundW, "SetFont", name);
  }
}

std::int32_t CPDF::SetFontA(const char* name, std::int32_t style, double size, bool embed, std::int32_t codePage) {
  if (!name || !*name) {
    m_ActiveFont = nullptr;
    return -1;
  }
  if (m_GStateFlags & gfAnsiStringIsUTF8) {
    DOCDRV::TUnicodeSlot* wide = m_UniBuf.UTF8ToUTF16(name, TextLength(name), &m_ErrLog);
    if (!wide) return SetError(EngineErr::kOutOfMemory, "SetFont");
    // The page, size and code page checks are left to SetFontW, which makes the same ones, and the
    // key is then computed from the UTF-16 form of the name.
    return SetFontW(wide->Units(), style, size, embed, codePage);
  }
  if (!OpenTarget()) return SetError(EngineErr::kNoOpenPage, "SetFont");
  if (!(size >= 0.1) || !Finite({size})) return SetError(kFontSizeNotPositive, "SetFont");
  if (!IsSelectableCodePage(codePage)) return SetError(kCodePageNotSupported, "SetFont");
  try {
    std::uint32_t state = 0xFFFFFFFFu;
    const std::uint32_t key = DOCDRV::CRC32Str(state, DOCDRV::crcExact, name);
    std::int32_t error = kFontNotFound;
    const std::int32_t rc = FindAndActivate("SetFont", 0, key, style, size, embed, codePage, m_FontSelMode, error);
    if (rc >= 0) return rc;
    if (rc == kFontNotFound) return SetError(kFontNameNotFoundA, "SetFont", name);
    return SetError(rc, "SetFont");
  } catch (const DOCDRV::CDrvException& e) {
    return SetError(e.Code(), "SetFont");
  } catch (...) {
    return SetError(kFontNotFound, "SetFont");
  }
}

namespace {

// The order of selection modes SetFontEx tries: with a style the family
// first, without one the names of single faces first.
void SetFontExModes(std::int32_t style, std::int32_t modes[3]) noexcept {
  if (style != 0) {
    modes[0] = smFamilyName;
    modes[1] = smFullName;
    modes[2] = smPostScriptName;
  } else {
    modes[0] = smFullName;
    modes[1] = smPostScriptName;
    modes[2] = smFamilyName;
  }
}

} // namespace

// SetFontEx matches names without regard to case and spaces, trying the
// selection modes in turn; the name is only needed for the message.
std::int32_t CPDF::SetFontExKey(std::uint32_t key, std::int32_t style, double size, bool embed,
                                std::int32_t codePage, const char* nameA, const std::uint16_t* nameW) {
  // The two callers pass exactly one of the names, so a null nameW means the 8-bit name is the one
  // to report.
  auto notFound = [&]() {
    return nameW ? SetError(kFontNameNotFoundW, "SetFontEx", nameW) : SetError(kFontNameNotFoundA, "SetFontEx", nameA);
  };
  if (!OpenTarget()) return SetError(EngineErr::kNoOpenPage, "SetFontEx");
  if (!(size >= 0.1) || !Finite({size})) return SetError(kFontSizeNotPositive, "SetFontEx");
  if (!IsSelectableCodePage(codePage)) return SetError(kCodePageNotSupported, "SetFontEx");
  try {
    std::int32_t modes[3];
    SetFontExModes(style, modes);
    // The first mode that yields a font wins. For a style of 0, the full name is tried first, then
    // the PostScript name, then the family.
    for (std::int32_t mode : modes) {
      // Reset in each round so that a code left by one mode cannot be mistaken for the outcome of
      // the next.
      std::int32_t error = kFontNotFound;
      DRV_FONT::IFont* font = m_FontManager.SetFont(m_FontSearchOrder, 0, DOCDRV::crcNoCaseNoSpaces, key,
                                                    static_cast<std::uint32_t>(style), -1, embed, codePage, mode,
                                                    error);
      if (font) {
        // The search is given -1 as size, so the real size has to be set here before the font
        // becomes active.
        font->SetFontSize(size);
        m_FontManager.SetCurrentFont(font);
        m_ActiveFont = font;
        return ActivateFont(static_cast<std::uint32_t>(style), embed);
      }
      // Only not found leads on to the next mode. Any other error ends the search at once, so that
      // a real failure is not hidden behind a later not-found message.
      if (error != kFontNotFound) return SetError(error, "SetFontEx");
    }
    return notFound();
  } catch (const DOCDRV::CDrvException& e) {
    return SetError(e.Code(), "SetFontEx");
  } catch (...) {
    return notFound();
  }
}

std::int32_t CPDF::SetFontExW(const std::uint16_t* name, std::int32_t style, double size, bool embed,
                              std::int32_t codePage) {
  if (!name || !*name) {
    m_ActiveFont = nullptr;
    return -1;
  }
  std::uint32_t state = 0xFFFFFFFFu;
  // The variant used for the hash must be the one SetFontExKey passes to the font manager,
  // otherwise the key would not stand for the same reduced name. Both ignore case and spaces.
  const std::uint32_t key = DOCDRV::CRC32StrW(state, DOCDRV::crcNoCaseNoSpaces, name);
  return SetFontExKey(key, style, size, embed, codePage, nullptr, name);
}

std::int32_t CPDF::SetFontExA(const char* name, std::int32_t style, double size, bool embed,
                              std::int32_t codePage) {
  if (!name || !*name) {
    m_ActiveFont = nullptr;
    return -1;
  }
  if (m_GStateFlags & gfAnsiStringIsUTF8) {
    DOCDRV::TUnicodeSlot* wide = m_UniBuf.UTF8ToUTF16(name, TextLength(name), &m_ErrLog);
    if (!wide) return SetError(EngineErr::kOutOfMemory, "SetFontEx");
    return SetFontExW(wide->Units(), style, size, embed, codePage);
  }
  std::uint32_t state = 0xFFFFFFFFu;
  const std::uint32_t key = DOCDRV::CRC32Str(state, DOCDRV::crcNoCaseNoSpaces, name);
  return SetFontExKey(key, style, size, embed, codePage, name, nullptr);
}

std::int32_t CPDF::ChangeFont(std::int32_t handle) {
  if (!OpenTarget()) return SetError(EngineErr::kNoOpenPage, "ChangeFont");
  try {
    // Read before the switch because m_ActiveFont is replaced below. The new font takes over the
    // size of the old one, or 0.0 is passed if none was active.
    const double size = m_ActiveFont ? m_ActiveFont->GetFontSize() : 0.0;
    const std::int32_t rc = m_FontManager.UseFontByIndex(handle, size);
    if (rc < 0) return SetError(rc, "ChangeFont");
    m_ActiveFont = m_FontManager.CurrentFont();
    // The font's own style and the presence of its font file stand in for the style and embed
    // arguments of SetFont. The handle that comes back is reduced to 0, as the caller already has
    // it.
    const std::int32_t result = ActivateFont(m_ActiveFont->GetStyle(), m_ActiveFont->HasFontFile());
    return result < 0 ? result : 0;
  } catch (const DOCDRV::CDrvException& e) {
    return SetError(e.Code(), "ChangeFont");
  }
}

std::int32_t CPDF::ChangeFontSize(double size) {
  if (!m_ActiveFont) return SetError(kNoActiveFont, "ChangeFontSize");
  if (!(size > 0) || !Finite({size})) return SetError(EngineErr::kInvalidValue, "ChangeFontSize");
  // The size belongs to the font object, so it applies wherever this font is used next. The
  // leading is not adjusted, even if BeginContinueText took it from the former size.
  m_ActiveFont->SetFontSize(size);
  return 0;
}

std::int32_t CPDF::ChangeFontStyle(std::int32_t style) {
  if (!m_ActiveFont) return SetError(kNoActiveFont, "ChangeFontStyle");
  // Changes the style on the font object alone. The synthetic flags keep their values, whereas
  // ChangeFontStyleEx works them out again.
  m_ActiveFont->SetStyle(false, NormalizeFontStyle(static_cast<std::uint32_t>(style)));
  return 0;
}

std::int32_t CPDF::ChangeFontStyleEx(std::int32_t style) {
  if (!m_ActiveFont) return SetError(kNoActiveFont, "ChangeFontStyleEx");
  const std::uint32_t n = NormalizeFontStyle(static_cast<std::uint32_t>(style));
  m_ActiveFont->SetStyleWord(n);
  const std::uint32_t own = m_ActiveFont->GetFontStyle();
  const std::int32_t asked = static_cast<std::int32_t>(StyleWeight(n));
  // Same weight rule as in ActivateFont but without the condition on the selection mode, so bold
  // can be imitated here for a font found by its full name. No new face is searched; the flags
  // take effect with the next text shown.
  m_SyntheticBold = asked - static_cast<std::int32_t>(StyleWeight(own)) > 200 && asked < m_FontWeight;
  m_SyntheticItalic = (n & 1) != 0 && (own & 1) == 0;
  return 0;
}

} // namespace Tarvoni
