// Formatted text of the engine object: text with inline tags written into
// the text rectangle or a given box, continued on new pages, and its
// height measured; the engine side of the formatted-text scanner.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "foundation/drv_strfunc.h"
#include "foundation/drv_exception.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/document/pdf_template.h"
#include "tarvoni/fonts/pdf_font_show_view.h"
#include "tarvoni/fonts/pdf_ifont.h"
#include "tarvoni/text/formatted/ftext_scanner.h"

namespace Tarvoni {

namespace {

using DOCDRV::MakeErrCode;
using Tarvoni::EngineErr::kNoActiveFont;
using Tarvoni::EngineErr::kTextInOpenPath;
using Tarvoni::EngineErr::kCanceled;
using Tarvoni::EngineErr::kMissingGlyphs;
using Tarvoni::EngineFlags::gfAnsiStringIsUTF8;
// LoadRect lowers a bottom that is too high by this little extra, so that a first line exactly as
// high as the rectangle does not fail on rounding.
constexpr double kMinStep = 1.1920929e-7;  // 2^-23
// Goes with HasBottom false: a value far below any page, so that a plain comparison with Bottom
// does not report the end of the rectangle.
constexpr double kNoBottom = -3.4028233e30;
constexpr std::int32_t kSymbolCodePage = 22;
constexpr std::int32_t kUnicodeCodePage = 39;
constexpr const char* kListFontName = "Wingdings-Regular";
constexpr std::int32_t kPostScriptNames = 1;

using DOCDRV::TextLength;

} // namespace

// The engine object seen by the scanner for one call: the open page's
// content writer, the text state of the call and the page-break service.
class CFTextEngineHost final : public IFTextHost {
 public:
  // The constructor copies nothing from the engine object. FormatText has to fill saved and call
  // LoadState and LoadRect, in that order, before the scanner gets the host.
  explicit CFTextEngineHost(CPDF& pdf) : m_Pdf(pdf) {}

  TFTextState& State() noexcept override { return m_State; }
  TFTextMarks& Marks() noexcept override { return m_Marks; }
  TFTextRect& Rect() noexcept override { return m_Rect; }

  // Writes one run of character codes with its baseline origin at x, y. The request is filled anew
  // for each run because runs of one text can differ in font, size, colour and spacing. Without a
  // page, writer or font the code is returned without being reported through SetError.
  std::int32_t ShowRun(const TFTextRun& run, const char* codes, double x, double y) override {
    CContentWriter* writer = m_Pdf.DrawingTarget();
    CPDFTemplate* target = m_Pdf.OpenTarget();
    if (!writer || !target || !run.Font) return EngineErr::kNoOpenPage;
    m_Pdf.m_TextWriter.Bind(*writer);
    TTextRequest& q = m_Pdf.m_TextWriter.TextState();
    q.CharSpacing = run.CharSpacing;
    q.WordSpacing = 0;
    q.HorzScaling = run.HorzScaling;
    q.TextRise = 0;  // the layout raises the run's baseline itself
    q.RenderMode = m_Pdf.m_TextDrawMode;
    q.FontOrigin = 0;
    q.EmulateBold = m_Pdf.m_SyntheticBold;
    q.EmulateItalic = m_Pdf.m_SyntheticItalic;
    writer->State().Fill = run.Color;
    // The size belongs to the font object, which several runs may share, so it is set again before
    // the view on the font is made.
    run.Font->SetFontSize(run.FontSize);
    CFontShowView view(*run.Font, *target);
    // Identity matrix with a translation: x = 72 and y = 700 put the run's origin at (72, 700)
    // with no scaling or rotation.
    const double m[6] = {1, 0, 0, 1, x, y};
    return m_Pdf.m_TextWriter.ShowTextRaw(view, m, codes, run.CodeLength, run.Width);
  }

  // Draws a horizontal line, since both ends share y. Width, colour and pattern are overwritten in
  // the writer's own state and stay so after the call; PutBackLines returns them to the caller's
  // values.
  std::int32_t StrokeLine(double x1, double x2, double y, double width, const TColorValue& color) override {
    CContentWriter* writer = m_Pdf.DrawingTarget();
    if (!writer) return EngineErr::kNoOpenPage;
    TDrawState& s = writer->State();
    s.Stroke = color;
    s.StrokePattern = nullptr;
    s.LineWidth = width;
    s.Dash.clear();
    s.DashPhase = 0;
    writer->MoveTo(x1, y);
    writer->LineTo(x2, y);
    writer->StrokePath();
    return 0;
  }

  std::int32_t SelectFontByHandle(std::int32_t handle) override {
    const std::int32_t rc = m_Pdf.ChangeFont(handle);
    // The call's state must follow the engine object's active font, because StoreState later
    // writes m_State.Font back over it.
    m_State.Font = m_Pdf.m_ActiveFont;
    return rc;
  }
  std::int32_t SelectFontByNameA(const char* name, std::uint32_t length) override {
    // The name comes as pointer and length, while SetFontA gets a zero-terminated string, hence
    // the copy. Names are cut at 127 bytes: one of 200 is looked up by its first 127.
    const std::string copy(name, length < 127 ? length : 127);
    // Size, embedding and code page are read from the font in use, so a tag that names just a font
    // keeps these settings of the text around it.
    return AfterSelect(m_Pdf.SetFontA(copy.c_str(), 0, Size(), Embedded(), CodePage()));
  }
  std::int32_t SelectFontByNameW(const std::uint16_t* name, std::uint32_t length) override {
    const std::u16string copy(reinterpret_cast<const char16_t*>(name), length < 127 ? length : 127);
    return AfterSelect(m_Pdf.SetFontW(reinterpret_cast<const std::uint16_t*>(copy.c_str()), 0, Size(), Embedded(),
                                      CodePage()));
  }

  void SelectBulletFont(double size) override {
    // With a list font set by SetListFont that font is selected and sized. With none set (negative
    // handle) the Wingdings font is loaded. If the list font is set but cannot be selected,
    // neither branch finishes and the check below decides.
    if (m_Pdf.m_ListFont >= 0 && m_Pdf.ChangeFont(m_Pdf.m_ListFont) >= 0 && m_Pdf.m_ActiveFont) {
      m_Pdf.m_ActiveFont->SetFontSize(size);
    } else if (m_Pdf.m_ListFont < 0) {
      m_Pdf.SetFontA(kListFontName, 0, size, true, kSymbolCodePage);
    }
    // Without the bullet font the bullet is written in the font in use.
    if (!m_Pdf.m_ActiveFont) m_Pdf.m_ActiveFont = m_State.Font;
    m_State.Font = m_Pdf.m_ActiveFont;
  }

  // Goes back to a font used before, for instance after a bullet. Engine object, font size and
  // call state are changed together; a null font leaves all three as they are.
  void ReselectFont(DRV_FONT::IFont* font, double size) override {
    if (!font) return;
    m_Pdf.m_ActiveFont = font;
    font->SetFontSize(size);
    m_State.Font = font;
  }

  std::int32_t AddBookmarkA(const char* title, std::uint32_t length, double y) override {
    const std::string copy(title, length);
    const std::int32_t rc = m_Pdf.AddPageBookmark(copy.c_str(), nullptr, y);
    // AddPageBookmark may return a positive value or zero on success; the scanner gets 0 for both,
    // and errors pass through.
    return rc < 0 ? rc : 0;
  }
  std::int32_t AddBookmarkW(const std::uint16_t* title, std::uint32_t length, double y) override {
    const std::u16string copy(reinterpret_cast<const char16_t*>(title), length);
    const std::int32_t rc = m_Pdf.AddPageBookmark(nullptr, reinterpret_cast<const std::uint16_t*>(copy.c_str()), y);
    return rc < 0 ? rc : 0;
  }

  std::int32_t NewPage(CFTextLayout& layout, bool requested, bool unicode) override;

  std::int32_t ReportListDepth(std::int32_t code) override {
    // The error is reported, but as long as the document survives the report, 0 is returned and
    // the text can go on.
    const std::int32_t rc = m_Pdf.SetError(code, "WriteFText");
    return m_Pdf.DocumentAlive() ? 0 : rc;
  }
  std::int32_t TabLen() const noexcept override { return m_Pdf.m_TabLen; }
  void SetTabLen(std::int32_t length) noexcept override { m_Pdf.m_TabLen = length; }
  bool ReorderRightToLeft() const noexcept override {
    // Needs a font with the Unicode code page and a bidi mode other than 2. Because the font is
    // looked up at each call, the answer can change within a text when a tag selects another font.
    return m_Pdf.m_BidiMode != 2 && m_State.Font && m_State.Font->GetCodePage() == kUnicodeCodePage;
  }
  bool RightToLeftParagraphs() const noexcept override { return m_Pdf.m_BidiMode == 1; }
  bool DocumentAlive() const noexcept override { return m_Pdf.DocumentAlive(); }

  // Takes the engine object's text state for the call.
  void LoadState() {
    // Reads the engine object's active font, so after a font change it must run before LoadRect,
    // which uses the font size and leading loaded here.
    m_State.Font = m_Pdf.m_ActiveFont;
    m_State.CharSpacing = m_Pdf.m_CharSpacing;
    m_State.WordSpacing = m_Pdf.m_WordSpacing;
    m_State.Leading = m_Pdf.m_Leading;
    m_State.TextRise = m_Pdf.m_TextRise;
    m_State.HorzScaling = m_Pdf.m_TextScaling;
    m_State.Fill = m_Pdf.m_Writer.State().Fill;
  }
  // Gives the call's text state back to the engine object.
  void StoreState() {
    // A null font is not stored, so the engine object keeps the font it has.
    if (m_State.Font) m_Pdf.m_ActiveFont = m_State.Font;
    m_Pdf.m_CharSpacing = m_State.CharSpacing;
    m_Pdf.m_WordSpacing = m_State.WordSpacing;
    m_Pdf.m_Leading = m_State.Leading;
    m_Pdf.m_TextRise = m_State.TextRise;
    m_Pdf.m_TextScaling = m_State.HorzScaling;
    m_Pdf.m_Writer.State().Fill = m_State.Fill;
  }

  // The rectangle of the engine object in bottom-up units, normalised.
  void LoadRect() {
    const double* r = m_Pdf.m_TextRect;
    double top = r[1];
    // In mode 1 the rectangle's y counts down from the top of the page and is turned round here.
    // With flip = 842 and y = 50 the top becomes 792, and a height of 100 gives a bottom of 692.
    if (m_Pdf.m_PageCoords == 1) {
      double ox = 0, oy = 0, flip = 0;
      m_Pdf.PageCoordsOrigin(1, ox, oy, flip);
      top = flip - r[1];
    }
    m_Rect.Left = r[0];
    m_Rect.Right = r[0] + r[2];
    m_Rect.Top = top;
    // A height of zero or less means a rectangle without a bottom. WriteFTextIn and FTextHeight
    // rely on this when they store 0 as the height.
    m_Rect.HasBottom = r[3] > 0;
    m_Rect.Bottom = m_Rect.HasBottom ? top - r[3] : kNoBottom;
    if (r[2] < 1) {
      // No rectangle: the visible page inset by 50 units.
      TPDFRect box;
      if (const CPDFTemplate* target = m_Pdf.OpenTarget()) {
        box = target->MediaBox();
        TPDFRect crop;
        // The crop box replaces the media box when it is at least 1 unit wide. A page of 595 by
        // 842 from the origin then gives left 50, right 545, top 792 and bottom 50.
        if (target->GetBox(pbCropBox, crop) && crop.x2 - crop.x1 >= 1) box = crop;
      }
      m_Rect.Left = box.x1 + 50.0;
      m_Rect.Right = box.x2 - 50.0;
      m_Rect.Top = box.y2 - 50.0;
      m_Rect.Bottom = box.y1 + 50.0;
      m_Rect.HasBottom = true;
      // On a page narrower than about 100 units the insets would cross; a width of 1 keeps right
      // beyond left.
      if (m_Rect.Right - m_Rect.Left < 1) m_Rect.Right = m_Rect.Left + 1;
    }
    // At least the first line fits, so that no empty page is made for it.
    const double size = m_State.Font ? m_State.Font->GetFontSize() : 0;
    // The line height is the larger of font size and leading. With size 12, leading 14, top 700
    // and a height of 10, the bottom moves from 690 to just under 686.
    const double line = size > m_State.Leading ? size : m_State.Leading;
    if (m_Rect.HasBottom && m_Rect.Top - m_Rect.Bottom < line) m_Rect.Bottom = m_Rect.Top - line - kMinStep;
  }

  // What the call puts back at its end (and before a page break hands
  // the page to the host).
  struct TSaved {
    std::int32_t PageCoords = 0;
    std::int32_t FontSelMode = 0;
    double Leading = 0;
    double TextRise = 0;
    double LineWidth = 1;
    std::int32_t LineCap = 0;
    std::int32_t LineJoin = 0;
    TColorValue Stroke;
    DOCDRV::CBaseResource* StrokePattern = nullptr;
    double FontSize = 0;
    std::uint32_t FontStyle = 0;
  } saved;

  // Returns the line state as FormatText saved it. NewPage also calls it before the callback or
  // the end of the page, so that neither sees the settings used for underlines.
  void PutBackLines() {
    TDrawState& s = m_Pdf.m_Writer.State();
    s.LineWidth = saved.LineWidth;
    s.LineCap = saved.LineCap;
    s.LineJoin = saved.LineJoin;
    s.Stroke = saved.Stroke;
    s.StrokePattern = saved.StrokePattern;
    m_Pdf.SyncLineMembers();
  }
  void LinesForText() {
    TDrawState& s = m_Pdf.m_Writer.State();
    // In PDF 0 is the butt cap and the miter join, so drawn lines end exactly at the x values
    // given to StrokeLine.
    s.LineCap = 0;
    s.LineJoin = 0;
    m_Pdf.SyncLineMembers();
  }

 private:
  // The fallbacks of these three helpers apply when the call has no font: size 12, not embedded,
  // code page 0.
  double Size() const { return m_State.Font ? m_State.Font->GetFontSize() : 12.0; }
  bool Embedded() const { return m_State.Font && m_State.Font->HasFontFile(); }
  std::int32_t CodePage() const { return m_State.Font ? m_State.Font->GetCodePage() : 0; }
  std::int32_t AfterSelect(std::int32_t rc) {
    // Brings call state and engine object to the same font whatever the outcome: a font that is
    // active now is taken over, otherwise the former one is made active again.
    if (m_Pdf.m_ActiveFont) m_State.Font = m_Pdf.m_ActiveFont;
    else m_Pdf.m_ActiveFont = m_State.Font;  // a failed selection keeps the font
    return rc < 0 ? rc : 0;
  }

  CPDF& m_Pdf;
  // The text state is a working copy: tags change it here, and the engine object sees the changes
  // when StoreState runs, at a page break and at the end of the call.
  TFTextState m_State;
  TFTextMarks m_Marks;
  TFTextRect m_Rect;
};

// Moves the text to another page, either through the host's callback or by closing the page and
// appending one. The order is: store state and put lines back, change the page, reload state and
// rectangle, then reset the layout. A negative result ends the text.
std::int32_t CFTextEngineHost::NewPage(CFTextLayout& layout, bool requested, bool unicode) {
  CPDF& pdf = m_Pdf;
  // The host sees the text state as the text left it.
  StoreState();
  // Taken before the page changes, because the callback may alter the engine object's font,
  // spacing and colours.
  const TFTextState carried = m_State;
  // The size is kept apart from the font pointer, since the callback can resize the same font
  // object.
  const double fontSize = carried.Font ? carried.Font->GetFontSize() : 0;
  PutBackLines();
  const TColorValue stroke = pdf.m_Writer.State().Stroke;
  // Set before the callback, which is handed this position as the end of the text written so far.
  pdf.m_LastTextPos[0] = static_cast<float>(m_Marks.LastX);
  pdf.m_LastTextPos[1] = static_cast<float>(m_Marks.LastY);
  if (pdf.m_OnPageBreak) {
    const std::int32_t result = pdf.RaisePageBreak(pdf.m_LastTextPos[0], pdf.m_LastTextPos[1], requested);
    if (result < 0) return pdf.SetError(kCanceled, "WriteFText");
    static const std::int32_t kAlign[5] = {0, taLeft, taRight, taCenter, taJustify};
    // The callback's result selects the alignment for the rest of the text: 1 left, 2 right, 3
    // centred, 4 justified. Zero or a number above 4 leaves it unchanged, and a negative one has
    // already cancelled the text.
    if (result >= 1 && result <= 4) layout.SetAlign(kAlign[result]);
    if (!pdf.DocumentAlive()) return pdf.LastError() < 0 ? pdf.LastError() : EngineErr::kNoOpenPage;
    // The callback is responsible for opening the next page; without an open target the text
    // cannot go on.
    if (!pdf.OpenTarget()) return pdf.SetError(EngineErr::kNoOpenPage, "WriteFText");
    if (!pdf.m_ActiveFont) {
      pdf.m_ActiveFont = carried.Font;
      if (carried.Font) carried.Font->SetFontSize(fontSize);
    }
    // The layout works in bottom-up units, so a coordinate mode chosen in the callback is taken
    // back before the rectangle is read.
    if (pdf.m_PageCoords != 0) pdf.SetPageCoords(0);
    if (pdf.m_Leading < 0.01) {
      const double size = pdf.m_ActiveFont ? pdf.m_ActiveFont->GetFontSize() : fontSize;
      // A leading near zero is replaced. If the text had size 12 and leading 14, and the callback
      // selected size 10, the leading becomes 10; if the size is still 12, it stays 14.
      pdf.m_Leading = size != fontSize ? size : carried.Leading;
    }
  } else {
    std::int32_t rc = pdf.EndPage();
    if (rc < 0) return rc;
    rc = pdf.Append();
    if (rc < 0) return rc;
    pdf.m_ActiveFont = carried.Font;
    if (carried.Font) carried.Font->SetFontSize(fontSize);
    pdf.m_Leading = carried.Leading;
  }
  // The text goes on in the state it had.
  const double leading = pdf.m_Leading;
  LoadState();
  // Of what the callback changed, font and leading are taken over; spacing, rise, scaling and fill
  // colour are overwritten with the values the text had.
  m_State.CharSpacing = carried.CharSpacing;
  m_State.WordSpacing = carried.WordSpacing;
  m_State.TextRise = carried.TextRise;
  m_State.HorzScaling = carried.HorzScaling;
  m_State.Fill = carried.Fill;
  m_State.Leading = leading;
  try {
    if (!pdf.DrawingTarget()) return pdf.SetError(EngineErr::kNoOpenPage, "WriteFText");
  } catch (const DOCDRV::CDrvException& e) {
    return pdf.SetError(e.Code(), "WriteFText");
  }
  // The stroke colour is that of the caller, read after PutBackLines, and not the colour of the
  // last underline.
  pdf.m_Writer.State().Stroke = stroke;
  LinesForText();
  // The callback may have moved the rectangle.
  const TFTextRect before = m_Rect;
  LoadRect();
  // LoadRect may move the bottom to suit the current font size and leading. On an appended page
  // the former bottom is kept, so the column does not change its height from page to page.
  if (!pdf.m_OnPageBreak && before.HasBottom == m_Rect.HasBottom) m_Rect.Bottom = before.Bottom;
  layout.ResetForPage(m_Rect);
  layout.SetTabWidth(pdf.m_TabLen * layout.SpaceWidth());
  if (DRV_FONT::IFont* font = m_State.Font) {
    // The blank is measured with the function for the text's own character type, as the new page
    // may have started with another font or size.
    if (unicode) {
      const std::uint16_t blank = ' ';
      layout.SetSpaceWidth(font->GetTextWidthW(&blank, 1, m_State.CharSpacing, 0, m_State.HorzScaling));
    } else {
      layout.SetSpaceWidth(font->GetTextWidthA(" ", 1, m_State.CharSpacing, 0, m_State.HorzScaling));
    }
    // Bold and italic the font lacks are emulated on the new page too.
    const std::uint32_t own = font->GetFontStyle();
    const std::uint32_t req = font->GetStyle();
    // The weight is a ten-bit number in bits 20 to 29 of the style word. Own 400 and requested 700
    // differ by 300 and pass the 200 limit below; 400 and 600 differ by exactly 200 and do not.
    const std::int32_t wOwn = static_cast<std::int32_t>((own >> 20) & 0x3FF);
    const std::int32_t wReq = static_cast<std::int32_t>((req >> 20) & 0x3FF);
    pdf.m_SyntheticBold = wReq > wOwn && wReq - wOwn > 200 && wReq < pdf.m_FontWeight;
    pdf.m_SyntheticItalic = (req & 1) != 0 && (own & 1) == 0;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// The engine

template <class C>
std::int32_t CPDF::FormatText(std::int32_t flags, const C* text, std::uint32_t length, bool measureOnly,
                              bool apiCall, const char* operation, double* height) {
  // Common path of writing and measuring. It saves the engine object's state, lets the scanner run
  // on the host, and puts the state back whether the scanner succeeded or failed. Empty text is a
  // success even without a font.
  if (!text || length == 0) return 0;
  if (!m_ActiveFont) return SetError(kNoActiveFont, operation);
  CContentWriter* writer = nullptr;
  try {
    writer = DrawingTarget();
  } catch (const DOCDRV::CDrvException& e) {
    return SetError(e.Code(), operation);
  }
  if (!writer) return SetError(EngineErr::kNoOpenPage, operation);
  if (writer->SegmentCount() > 0) {
    const std::int32_t rc = SetError(kTextInOpenPath, operation);
    // When writing, the unpainted path is reported and dropped, and the text is still written if
    // the document survived the report. Measuring returns the error instead and leaves the path
    // alone.
    if (!DocumentAlive() || measureOnly) return rc;
    writer->DiscardPath();
  }
  CFTextEngineHost host(*this);
  auto& saved = host.saved;
  saved.PageCoords = m_PageCoords;
  saved.FontSelMode = m_FontSelMode;
  saved.Leading = m_Leading;
  saved.TextRise = m_TextRise;
  saved.LineWidth = m_Writer.State().LineWidth;
  saved.LineCap = m_Writer.State().LineCap;
  saved.LineJoin = m_Writer.State().LineJoin;
  saved.Stroke = m_Writer.State().Stroke;
  saved.StrokePattern = m_Writer.State().StrokePattern;
  saved.FontSize = m_ActiveFont->GetFontSize();
  saved.FontStyle = m_ActiveFont->GetStyle();
  const float lastY = m_LastTextPos[1];
  host.LoadState();
  // Must come before SetPageCoords(0): LoadRect looks at the coordinate mode to convert the
  // rectangle, and after the switch a top-down y would be taken as bottom-up.
  host.LoadRect();
  m_FontSelMode = kPostScriptNames;
  if (m_PageCoords != 0) SetPageCoords(0);
  host.LinesForText();
  // The layout draws underline and strike-out itself.
  m_ActiveFont->SetStyleWord(saved.FontStyle & ~std::uint32_t{12});
  TFTextRequest request;
  request.Flags = flags;
  request.MeasureOnly = measureOnly;
  request.ApiCall = apiCall;
  request.Decoration = saved.FontStyle & 12;
  DRV_FONT::IFont* missing = nullptr;
  std::int32_t rc;
  try {
    if constexpr (sizeof(C) == 2)
      rc = FormatTextW(host, request, text, length, missing);
    else
      rc = FormatTextA(host, request, text, length, missing);
  } catch (const std::bad_alloc&) {
    // Exceptions end here as error codes, so that the restoring code below still runs.
    rc = SetError(EngineErr::kOutOfMemory, operation);
  } catch (const DOCDRV::CDrvException& e) {
    rc = SetError(e.Code(), operation);
  }
  // Distance from the top of the rectangle to the lowest baseline: top 800 and lowest baseline 740
  // give 60. Descenders below that baseline are not included.
  if (height) *height = host.Rect().Top - host.Marks().LowestBaseline;
  // End of the call: the state of the text goes back to the engine object
  // except what tags are meant to leave behind.
  host.StoreState();
  // A callback or an error report may have closed the page or ended the document; then there is no
  // drawing state to put back.
  if (OpenTarget() && DocumentAlive()) {
    if (m_Writer.Attached()) m_TextWriter.EndText();
    host.PutBackLines();
    // Runs after StoreState and overrides it: leading and rise return to the caller's values,
    // while the spacing, scaling and fill colour left by tags remain.
    m_Leading = saved.Leading;
    m_TextRise = saved.TextRise;
    if (m_ActiveFont) {
      // Tags may have left another font active; whichever it is takes the size and style word from
      // the start of the call.
      m_ActiveFont->SetFontSize(saved.FontSize);
      m_ActiveFont->SetStyleWord(saved.FontStyle);
    }
    if (saved.PageCoords != m_PageCoords) SetPageCoords(saved.PageCoords);
  }
  m_FontSelMode = saved.FontSelMode;
  m_LastTextPos[0] = static_cast<float>(host.Marks().LastX);
  // Measuring writes nothing, so the y position of the last real text is kept.
  m_LastTextPos[1] = measureOnly ? lastY : static_cast<float>(host.Marks().LastY);
  if (rc >= 0 && missing && apiCall) {
    const std::int32_t code =
        SetError(kMissingGlyphs, "WriteFText", missing->GetPostScriptName(),
                 static_cast<std::int32_t>(static_cast<std::uint16_t>(missing->GetReportedMissingCount())));
    // Missing glyphs are a warning: the result of the text stands unless the report ended the
    // document.
    if (!DocumentAlive()) rc = code;
  }
  return rc;
}

// Runs one write on the engine's rectangle, or on box, which takes the place of m_TextRect for the
// call. A positive result is passed on and tells that some text found no room.
template <class C>
std::int32_t CPDF::WriteFTextIn(const char* operation, const double* box, std::int32_t align, const C* text) {
  // The font is required before the text is looked at: an empty text
  // without a font is still the caller's mistake.
  if (!m_ActiveFont) return SetError(kNoActiveFont, operation);
  const std::uint32_t length = TextLength(text);
  if (length == 0) return 0;
  if (!OpenTarget()) return SetError(EngineErr::kNoOpenPage, operation);
  double keep[4] = {m_TextRect[0], m_TextRect[1], m_TextRect[2], m_TextRect[3]};
  if (box) {
    if (!(std::isfinite(box[0]) && std::isfinite(box[1]) && std::isfinite(box[2]) && std::isfinite(box[3])))
      return SetError(EngineErr::kInvalidValue, operation);
    m_TextRect[0] = box[0];
    m_TextRect[1] = box[1];
    // A width below 1 would make LoadRect fall back to the whole page, so a narrow box is widened
    // to 1.
    m_TextRect[2] = box[2] < 1 ? 1 : box[2];
    m_TextRect[3] = box[3] > 0 ? box[3] : 0;
  }
  std::int32_t rc;
  if constexpr (sizeof(C) == 1) {
    if (m_GStateFlags & gfAnsiStringIsUTF8) {
      DOCDRV::TUnicodeSlot* wide = m_UniBuf.UTF8ToUTF16(text, length, &m_ErrLog);
      if (!wide) {
        rc = SetError(EngineErr::kOutOfMemory, operation);
      } else {
        // The text is copied out of the engine's conversion buffer, so it does not depend on what
        // happens to that buffer while the text is laid out.
        std::u16string copy(reinterpret_cast<const char16_t*>(wide->Units()), wide->Length);
        rc = FormatText(align, reinterpret_cast<const std::uint16_t*>(copy.c_str()),
                        static_cast<std::uint32_t>(copy.size()), false, true, operation, nullptr);
      }
    } else {
      rc = FormatText(align, text, length, false, true, operation, nullptr);
    }
  } else {
    rc = FormatText(align, text, length, false, true, operation, nullptr);
  }
  // Put back after failures of the text too, so a box never outlives its call.
  if (box)
    for (int i = 0; i < 4; ++i) m_TextRect[i] = keep[i];
  if (rc < 0) return SetError(rc, operation);
  return rc;
}

// Measures with the same layout as writing. With a width, a rectangle of that width without a
// bottom is set up for the call; without one the engine's rectangle is used. Errors come back as
// negative numbers in the double, so callers must test the sign.
template <class C>
double CPDF::FTextHeight(const char* operation, const double* width, std::int32_t align, const C* text) {
  const std::uint32_t length = TextLength(text);
  if (length == 0) return 0.0;
  if (!m_ActiveFont) return SetError(kNoActiveFont, operation);
  if (!OpenTarget()) return SetError(EngineErr::kNoOpenPage, operation);
  double keep[4] = {m_TextRect[0], m_TextRect[1], m_TextRect[2], m_TextRect[3]};
  if (width) {
    if (!std::isfinite(*width)) return SetError(EngineErr::kInvalidValue, operation);
    // Left 0, the top of the page, no bottom.
    double ox = 0, oy = 0, flip = 0;
    PageCoordsOrigin(0, ox, oy, flip);
    const CPDFTemplate* target = OpenTarget();
    const double top = target ? target->MediaBox().y2 : m_DefMediaBox[3];
    m_TextRect[0] = 0;
    // The top is given in the current coordinate mode, because LoadRect converts it: 0 is the page
    // top in mode 1, the upper edge of the media box otherwise.
    m_TextRect[1] = m_PageCoords == 1 ? 0 : top;
    m_TextRect[2] = *width < 1 ? 1 : *width;
    m_TextRect[3] = 0;
  }
  double height = 0;
  std::int32_t rc;
  if constexpr (sizeof(C) == 1) {
    if (m_GStateFlags & gfAnsiStringIsUTF8) {
      DOCDRV::TUnicodeSlot* wide = m_UniBuf.UTF8ToUTF16(text, length, &m_ErrLog);
      if (!wide) {
        rc = SetError(EngineErr::kOutOfMemory, operation);
      } else {
        std::u16string copy(reinterpret_cast<const char16_t*>(wide->Units()), wide->Length);
        rc = FormatText(align, reinterpret_cast<const std::uint16_t*>(copy.c_str()),
                        static_cast<std::uint32_t>(copy.size()), true, true, operation, &height);
      }
    } else {
      rc = FormatText(align, text, length, true, true, operation, &height);
    }
  } else {
    rc = FormatText(align, text, length, true, true, operation, &height);
  }
  if (width)
    for (int i = 0; i < 4; ++i) m_TextRect[i] = keep[i];
  if (rc < 0) return width ? SetError(rc, operation) : rc;
  return height;
}

// Text that did not all find room is no failure of the public operations.
std::int32_t CPDF::WriteFTextA(std::int32_t align, const char* text) {
  // Takes the positive "not all written" result down to 0 and lets negative error codes through.
  return std::min(WriteFTextIn("WriteFText", nullptr, align, text), 0);
}
std::int32_t CPDF::WriteFTextW(std::int32_t align, const std::uint16_t* text) {
  return std::min(WriteFTextIn("WriteFText", nullptr, align, text), 0);
}
std::int32_t CPDF::WriteFTextExA(double posX, double posY, double width, double height, std::int32_t align,
                                 const char* text) {
  const double box[4] = {posX, posY, width, height};
  return std::min(WriteFTextIn("WriteFTextEx", box, align, text), 0);
}
std::int32_t CPDF::WriteFTextExW(double posX, double posY, double width, double height, std::int32_t align,
                                 const std::uint16_t* text) {
  return std::min(FTextInRectW(posX, posY, width, height, align, text), 0);
}
std::int32_t CPDF::FTextInRectW(double posX, double posY, double width, double height, std::int32_t align,
                                const std::uint16_t* text) {
  const double box[4] = {posX, posY, width, height};
  // Unlike WriteFTextExW, which calls it, this keeps a positive result, so a caller can tell that
  // text was left over.
  return WriteFTextIn("WriteFTextEx", box, align, text);
}
double CPDF::GetFTextHeightA(std::int32_t align, const char* text) {
  return FTextHeight("GetFTextHeight", nullptr, align, text);
}
double CPDF::GetFTextHeightW(std::int32_t align, const std::uint16_t* text) {
  return FTextHeight("GetFTextHeight", nullptr, align, text);
}
double CPDF::GetFTextHeightExA(double width, std::int32_t align, const char* text) {
  return FTextHeight("GetFTextHeightEx", &width, align, text);
}
double CPDF::GetFTextHeightExW(double width, std::int32_t align, const std::uint16_t* text) {
  return FTextHeight("GetFTextHeightEx", &width, align, text);
}

std::int32_t CPDF::SetListFont(std::int32_t handle) {
  // A refused handle leaves the former list font in place. SelectBulletFont takes a negative
  // m_ListFont as none set, so negative handles must not be stored.
  if (handle < 0 || handle >= m_FontManager.FontCount()) return SetError(EngineErr::kInvalidHandle, "SetListFont");
  m_ListFont = handle;
  return 0;
}

} // namespace Tarvoni
