// The annotation frame of the engine object: the annotation list, the page
// being edited, user rectangles to annotation rectangles, dates, pop-ups,
// queries, moving, deleting, flattening and the appearance streams.
#include "tarvoni/api/cpdf_annotations.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>

#include "foundation/drv_codetables.h"
#include "foundation/drv_format.h"
#include "tarvoni/annotations/appearance/pdf_appearance_paths.h"
#include "tarvoni/forms/pdf_field_appearance.h"
#include "tarvoni/fonts/pdf_ifont.h"
#include "tarvoni/text/formatted/ftext_flags.h"
#include "tarvoni/text/formatted/ftext_scanner.h"
#include "tarvoni/document/pdf_ext_gstate.h"
#include "tarvoni/document/pdf_gstate_sync.h"
#include "tarvoni/document/pdf_object_access.h"
#include "tarvoni/document/pdf_output.h"
#include "tarvoni/navigation/pdf_3d_view_action.h"
#include "tarvoni/navigation/pdf_media_actions.h"
#include "tarvoni/navigation/pdf_navigation.h"
#include "tarvoni/navigation/pdf_rich_media_action.h"
#include "tarvoni/navigation/structure/pdf_struct_tree.h"

namespace Tarvoni {

namespace {
// Written once before the first appearance drawn into a page's content.
constexpr char kFlattenReset[] = "0 G 0 g 1 w []0 d 0 Tc 0 Tw 0 Tr 100 Tz\n";

// Actions aimed at annotations that go (views to switch to, commands to
// run) have nothing left to act on; written without their target they
// would be invalid, so they go with them. Movie and rendition actions are
// valid without theirs. All let go of the annotation, which flattening
// frees.
template <class Gone>
void DropActionsAimedAt(CPDFNavigation& navigation, Gone gone) {
  for (const std::unique_ptr<IAction>& action : navigation.Actions) {
    IAction* a = action.get();
    if (auto* view = dynamic_cast<CPDFGoTo3DViewAction*>(a); view && view->Annot && gone(view->Annot)) {
      view->ClearUsed();
      view->Annot = nullptr;
    } else if (auto* run = dynamic_cast<CPDFRichMediaExecAction*>(a); run && run->Annot && gone(run->Annot)) {
      run->ClearUsed();
      run->Annot = nullptr;
    } else if (auto* movie = dynamic_cast<CPDFMovieAction*>(a); movie && movie->Annot && gone(movie->Annot)) {
      movie->Annot = nullptr;
    } else if (auto* rendition = dynamic_cast<CPDFRenditionAction*>(a); rendition && rendition->Annot &&
                                                                       gone(rendition->Annot)) {
      rendition->Annot = nullptr;
    }
  }
}
} // namespace

// ---------------------------------------------------------------- frame

CPDFBaseAnnot& CPDF::CheckedAnnot(std::int32_t handle) {
  if (!m_Doc || handle < 0 || static_cast<std::size_t>(handle) >= m_Doc->Annots.size())
    throw DOCDRV::CDrvException(EngineErr::kInvalidHandle);
  return *m_Doc->Annots[static_cast<std::size_t>(handle)];
}

CPDFPage& CPDF::AnnotPage() {
  if (!m_OpenPage) throw DOCDRV::CDrvException(EngineErr::kNoOpenPage);
  return *m_OpenPage;
}

void CPDF::AdoptAnnot(std::unique_ptr<CPDFBaseAnnot> annot, CPDFTemplate* page) {
  CPDFDocument& doc = Doc();
  CPDFBaseAnnot* raw = annot.get();
  doc.Annots.push_back(std::move(annot));
  if (page) page->AddAnnot(raw);
  // A pop-up belongs to its parent in the structure as on the page.
  if (raw->Type != atPopUp) TagNewAnnot(*raw);
}

void CPDF::InitAnnot(CPDFBaseAnnot& annot, CPDFTemplate* page, double borderWidth) {
  const std::vector<float>& dash = m_Writer.State().Dash;
  annot.InitPageAndBorder(page, m_AnnotFlags, static_cast<float>(borderWidth), dash);
}

void CPDF::UserPointToPage(double x, double y, long double& px, long double& py) {
  // The user matrix of the content, then the page coordinate mode.
  const double* u = m_Writer.State().UserMatrix;
  const double p[6] = {1, 0, 0, m_PageCoords == 1 ? -1.0 : 1.0, m_OriginX, m_OriginY};
  const double m[6] = {u[0] * p[0] + u[1] * p[2],        u[0] * p[1] + u[1] * p[3],
                       u[2] * p[0] + u[3] * p[2],        u[2] * p[1] + u[3] * p[3],
                       u[4] * p[0] + u[5] * p[2] + p[4], u[4] * p[1] + u[5] * p[3] + p[5]};
  px = static_cast<long double>(m[0]) * x + static_cast<long double>(m[2]) * y + m[4];
  py = static_cast<long double>(m[1]) * x + static_cast<long double>(m[3]) * y + m[5];
}

void CPDF::ConvertRect(double x, double y, double w, double h, float* rect) {
  // The rectangle's corners through the user matrix. On a page turned by
  // SetOrientationEx that matrix already maps the turned page, so the
  // rectangle lands where the caller sees it.
  long double xp, yp, xq, yq;
  UserPointToPage(x, y, xp, yp);
  UserPointToPage(x + w, y + h, xq, yq);
  rect[0] = static_cast<float>(std::min(xp, xq));
  rect[1] = static_cast<float>(std::min(yp, yq));
  rect[2] = static_cast<float>(std::max(xp, xq));
  rect[3] = static_cast<float>(std::max(yp, yq));
}

bool CPDF::ConvertIconRect(double x, double y, double w, double h, float* rect) {
  ConvertRect(x, y, w, h, rect);
  const CPDFTemplate* page = m_OpenPage;
  if (!page || !(page->GetFlags() & kTplTurnedCoordinates)) return false;
  const std::int32_t turns = QuarterTurns(page->Rotation());
  if (turns == 0) return false;
  // Viewers keep an icon upright on a turned page by turning it back about
  // the upper left corner of its rectangle (afNoRotate; poppler does so
  // for notes whatever their flags): that corner goes where the icon's
  // upper left corner shows, and the rectangle takes the size it shows.
  const float across = turns % 2 ? rect[3] - rect[1] : rect[2] - rect[0];
  const float down = turns % 2 ? rect[2] - rect[0] : rect[3] - rect[1];
  long double tx, ty;
  UserPointToPage(x, m_PageCoords == 1 ? y : y + h, tx, ty);
  rect[0] = static_cast<float>(tx);
  rect[1] = static_cast<float>(ty - down);
  rect[2] = static_cast<float>(tx + across);
  rect[3] = static_cast<float>(ty);
  return true;
}

namespace {
// Corners of a rectangle counter-clockwise from the lower left: 0 lower
// left, 1 lower right, 2 upper right, 3 upper left.
void RectCorner(const float* r, std::int32_t corner, float& x, float& y) {
  x = corner == 1 || corner == 2 ? r[2] : r[0];
  y = corner >= 2 ? r[3] : r[1];
}

// Turns a rectangle counter-clockwise by quarter turns about (px, py).
void TurnRect(float* r, std::int32_t turns, float px, float py) {
  float x[2] = {r[0], r[2]}, y[2] = {r[1], r[3]};
  for (std::int32_t i = 0; i < turns; ++i) {
    for (std::int32_t k = 0; k < 2; ++k) {
      const float dx = x[k] - px, dy = y[k] - py;
      x[k] = px - dy;
      y[k] = py + dx;
    }
  }
  r[0] = std::min(x[0], x[1]);
  r[1] = std::min(y[0], y[1]);
  r[2] = std::max(x[0], x[1]);
  r[3] = std::max(y[0], y[1]);
}
} // namespace

void CPDF::RotateAnnot(CPDFBaseAnnot& annot, std::int32_t angle) {
  if (annot.Rotate == angle) return;
  float r[4] = {std::min(annot.Rect[0], annot.Rect[2]), std::min(annot.Rect[1], annot.Rect[3]),
                std::max(annot.Rect[0], annot.Rect[2]), std::max(annot.Rect[1], annot.Rect[3])};
  // The rectangle turns as a whole about the corner the caller's
  // coordinates place it by: the lower left, in top-down mode the upper
  // left. A turn goes back about the corner it kept, wherever that lies
  // now (a quarter turn moves the lower left corner to the lower right).
  const std::int32_t from = QuarterTurns(annot.Rotate);
  if (from != 0) {
    float px, py;
    RectCorner(r, ((annot.TurnedTopDown ? 3 : 0) + from) % 4, px, py);
    TurnRect(r, 4 - from, px, py);
  }
  annot.TurnedTopDown = m_PageCoords == 1;
  const std::int32_t to = QuarterTurns(angle);
  if (to != 0) {
    float px, py;
    RectCorner(r, annot.TurnedTopDown ? 3 : 0, px, py);
    TurnRect(r, to, px, py);
  }
  std::copy(r, r + 4, annot.Rect);
  annot.Rotate = angle;
  annot.SetChanged();
}

void CPDF::SetAnnotDates(CPDFMarkupAnnot& annot) {
  std::tm local{};
  std::int32_t offset = 0;
  if (!DOCDRV::GetLocalTime(&local, std::time(nullptr), offset)) return;
  const std::int32_t length = FormatPDFDateText(local, offset);
  if (length <= 0) return;
  AnnotCheck(annot.CreationDate.SetValue(DateBuffer(), static_cast<std::uint32_t>(length), DOCDRV::CString::kWinAnsi));
  AnnotCheck(annot.ModDate.SetValue(DateBuffer(), static_cast<std::uint32_t>(length), DOCDRV::CString::kWinAnsi));
}

void CPDF::AddPopup(CPDFMarkupAnnot& annot, double width, double height) {
  CPDFDocument& doc = Doc();
  auto popup = std::make_unique<CPDFPopUpAnnot>(static_cast<std::int32_t>(doc.Annots.size()), annot.Page, &annot);
  // The pop-up opens beside the annotation's top right corner.
  const float x = std::max(annot.Rect[0], annot.Rect[2]), y = std::max(annot.Rect[1], annot.Rect[3]);
  popup->Rect[0] = x;
  popup->Rect[1] = y - static_cast<float>(height);
  popup->Rect[2] = x + static_cast<float>(width);
  popup->Rect[3] = y;
  // A pop-up takes none of the document's annotation flags: viewers show
  // it through its parent and never print it on its own.
  popup->Flags = 0;
  annot.Popup = popup.get();
  AdoptAnnot(std::move(popup), annot.Page);
}

void CPDF::StoreAnnotText(DOCDRV::CString& target, const char* text8, const std::uint16_t* text16) {
  if (text8) {
    StoreNavText(target, text8, nullptr);
  } else if (text16) {
    StoreNavText(target, nullptr, text16);
  } else {
    target.Free();
  }
}

void CPDF::StoreMarkupTexts(CPDFMarkupAnnot& annot, const char* author8, const std::uint16_t* author16,
                            const char* subject8, const std::uint16_t* subject16, const char* content8,
                            const std::uint16_t* content16) {
  StoreAnnotText(annot.T, author8, author16);
  StoreAnnotText(annot.Subj, subject8, subject16);
  StoreAnnotText(annot.Contents, content8, content16);
}

// ---------------------------------------------------------------- appearance

// The appearance is drawn in the template's own space, bottom-up; a step
// that switches the document's page-coordinate mode for that restores it,
// so the caller's setting outlasts every build (a caret's included).
void CPDF::BuildAnnotAppearance(CPDFBaseAnnot& annot) {
  if (!annot.IsChanged() && !annot.LacksAppearance()) return;
  annot.PrepareAppearance();
  TAppearanceBox box;
  if (!annot.AppearanceBox(box)) {
    annot.ClearChanged();
    return;
  }
  CPDFTemplate* tpl = NewTemplate();
  tpl->SetBoundingBox(TPDFRect{box.x1, box.y1, box.x2, box.y2});
  // A caret's template always carries its turn, the identity when upright.
  const std::int32_t turn = AppearanceTurn(annot);
  if (turn || annot.Type == atCaret) tpl->SetRotateMatrix(turn, box.x2 - box.x1, box.y2 - box.y1);
  DOCDRV::CStreamObj* stream = NewStreamObject(512);
  if (!stream) throw DOCDRV::CDrvException(EngineErr::kOutOfMemory);
  tpl->AddContentStream(stream);
  // Opacity, for highlights the multiply blend that keeps text readable, and
  // for carets the difference blend that shows them on any background.
  const float opacity = annot.Opacity();
  const bool caret = annot.Type == atCaret;
  if (opacity < 1.0f || annot.Type == atHighlight || caret) {
    TPDFExtGState params;
    if (opacity < 1.0f) {
      // Only the alpha of what the kind paints: ink strokes and the lines
      // of strike-outs and underlines are stroked, highlights and the
      // squiggles' bands filled.
      const float alpha = std::max(0.0f, opacity);
      const std::int32_t t = annot.Type;
      if (t != atInk && t != atStrikeOut && t != atUnderline) params.FillAlpha = alpha;
      if (t != atHighlight && t != atSquiggly) params.StrokeAlpha = alpha;
      // Kinds whose text (a line's caption) or shapes may overlap knock
      // each other out rather than showing through.
      if (t == atSquare || t == atCircle || t == atLine || t == atPolygon || t == atPolyLine || t == atHighlight)
        params.TextKnockout = 1;
    }
    if (annot.Type == atHighlight) params.BlendMode = bmMultiply;
    if (caret) params.BlendMode = bmDifference;
    CPDFExtGState* gstate = FindOrCreateExtGState(params);
    tpl->AddResource(gstate);
    PutF(*stream, "%n gs\n", CurrentName(gstate));
    // This state governs the whole appearance, the text drawn through the
    // drawing functions included: the content so far leaves nothing to
    // reset before them (else a reset to full opacity would cover the
    // caption and whatever follows it).
    tpl->SetFlags(kGSEndStateKnown);
  }
  // A line's caption comes first and its strokes over it; other kinds
  // write their text over their shapes. The shapes leave the state as they
  // found it.
  TAppearanceLabel label;
  const bool labelled = annot.AppearanceLabel(label);
  const bool labelFirst = annot.Type == atLine;
  if (labelled && labelFirst) DrawAppearanceLabel(label, *tpl);
  Put(*stream, "q\n");
  if (annot.Type == atSquiggly) DrawSquiggles(static_cast<const CPDFHighlightAnnot&>(annot), *tpl, *stream);
  else annot.DrawAppearanceContent(*stream);
  Put(*stream, "Q\n");
  if (labelled && !labelFirst) DrawAppearanceLabel(label, *tpl);
  tpl->SetUsed();
  annot.GetAP().SetAppearance(tpl, CPDFAPDict::kNormal);
  annot.ClearChanged();
}

void CPDF::BuildEmptyAnnotAppearance(CPDFBaseAnnot& annot) {
  const float* r = annot.Rect;
  CPDFTemplate* tpl = NewTemplate();
  tpl->SetBoundingBox(TPDFRect{std::min(r[0], r[2]), std::min(r[1], r[3]), std::max(r[0], r[2]), std::max(r[1], r[3])});
  DOCDRV::CStreamObj* stream = NewStreamObject(16);
  if (!stream) throw DOCDRV::CDrvException(EngineErr::kOutOfMemory);
  tpl->AddContentStream(stream);
  tpl->SetUsed();
  annot.GetAP().SetAppearance(tpl, CPDFAPDict::kNormal);
  annot.ClearChanged();
}

namespace {
// The lines of a text: breaks at CR, LF and CR LF.
template <class C>
std::vector<std::basic_string<C>> SplitLines(const C* text, std::uint32_t length) {
  std::vector<std::basic_string<C>> lines(1);
  for (std::uint32_t i = 0; i < length; ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      if (text[i] == '\r' && i + 1 < length && text[i + 1] == '\n') ++i;
      lines.emplace_back();
    } else {
      lines.back() += text[i];
    }
  }
  return lines;
}
} // namespace

std::int32_t CPDF::SelectLabelFont(const TAppearanceLabel& label, double size) {
  const CPDFDefaultAppearance* da = label.DA;
  if (da && da->Font) {
    // The font object the caller chose: the appearance lists this very font.
    da->Font->SetFontSize(size);
    m_FontManager.SetCurrentFont(da->Font);
    m_ActiveFont = da->Font;
    return ActivateFont(da->Font->GetStyle(), da->Font->HasFontFile());
  }
  if (da && !da->FontName.empty() && da->FontName != "Helv") {
    // A font known by its name only (an input file's default appearance):
    // the standard font its usual abbreviation stands for, or of that name.
    const char* name = StandardFontOfResource(da->FontName);
    const std::int32_t rc = SetFontA(name, 0, size, false, DRV_FONT::fcp1252);
    if (rc >= 0) return rc;
  }
  return SetFontA("Helvetica", label.Bold ? 2 : 0, size, false, 2);
}

void CPDF::DrawAppearanceLabel(const TAppearanceLabel& label, CPDFTemplate& tpl) {
  const double width = label.Area.x2 - label.Area.x1, height = label.Area.y2 - label.Area.y1;
  if (!(width > 0) || !(height > 0)) return;
  // The template is drawn in its own coordinates, bottom-up from the
  // origin: a page's visible area does not count there (its box lies where
  // the rectangle lies, and visible coordinates would count its corner
  // twice). 8-bit text is Windows text here, not UTF-8.
  const std::int32_t savedCoords = m_PageCoords;
  const std::uint32_t savedFlags = m_GStateFlags;
  const std::uint32_t savedOptions = m_Options;
  m_PageCoords = 0;
  m_TopDown = false;
  m_Options &= ~kOptVisibleCoords;
  PushTarget(&tpl, false);
  std::int32_t rc = 0;
  try {
    m_GStateFlags &= ~0x20u;
    DrawingTarget();
    const double size0 = label.Size > 0 ? label.Size : 10;
    rc = SelectLabelFont(label, size0);
    // The text state of the default appearance, or the plain one.
    const CPDFDefaultAppearance* da = label.DA;
    if (rc >= 0) rc = SetCharacterSpacing(da ? da->CharSpacing : 0);
    if (rc >= 0) rc = SetWordSpacing(da ? da->WordSpacing : 0);
    if (rc >= 0) rc = SetTextScaling(da && da->TextScaling > 0 ? da->TextScaling : 100);
    std::vector<std::string> lines8;
    std::vector<std::u16string> lines16;
    const DOCDRV::CString* text = label.Text;
    if (text && text->IsUnicode()) lines16 = SplitLines(reinterpret_cast<const char16_t*>(text->Units()), text->Length());
    else if (text) lines8 = SplitLines(text->Bytes(), text->Length());
    else lines8.push_back(label.Plain);
    std::size_t count = text && text->IsUnicode() ? lines16.size() : lines8.size();
    auto lineWidth = [&](std::size_t i) {
      return lines16.empty() ? GetTextWidthA(lines8[i].c_str(), static_cast<std::uint32_t>(lines8[i].size()))
                             : GetTextWidthW(reinterpret_cast<const std::uint16_t*>(lines16[i].c_str()),
                                             static_cast<std::uint32_t>(lines16[i].size()));
    };
    double size = size0;
    if (label.Size <= 0) {
      // As large as the area allows: the widest line fits, the lines fill
      // at most the height.
      double widest = 0;
      for (std::size_t i = 0; i < count; ++i) widest = std::max(widest, lineWidth(i));
      size = std::min(height / (static_cast<double>(count) * 1.15), widest > 0 ? size0 * width / widest : height);
      if (rc >= 0) rc = ChangeFontSize(size);
    }
    if (rc >= 0) SetFieldFillColor(label.Color);
    if (label.Wrap && rc >= 0) {
      // Formatted text without formatting tags: the lines break at word
      // boundaries inside the area's width, from its top down.
      const std::int32_t align = (label.Align == 1 ? taCenter : label.Align == 2 ? taRight : taLeft) | kFTextNoTags;
      rc = SetLeading(m_ActiveFont->GetAscent() - m_ActiveFont->GetDescent());
      if (rc >= 0) {
        std::u16string wide;
        if (text && text->IsUnicode()) {
          wide.assign(reinterpret_cast<const char16_t*>(text->Units()), text->Length());
        } else {
          const std::string bytes = text ? std::string(text->Bytes(), text->Length()) : label.Plain;
          for (const char c : bytes) wide += static_cast<char16_t>(DOCDRV::WinAnsiToUnicode[static_cast<std::uint8_t>(c)]);
        }
        // A NUL would end the text early.
        std::replace(wide.begin(), wide.end(), u'\0', u' ');
        if (!wide.empty())
          rc = FTextInRectW(label.Area.x1, label.Area.y2, width, -1, align,
                            reinterpret_cast<const std::uint16_t*>(wide.c_str()));
        // A single character wider than the area still shows, from the
        // area's top left corner on, rather than leaving the frame empty.
        if (rc == kFTextDidNotFit && wide.size() == 1)
          rc = WriteTextW(label.Area.x1, label.Area.y2 - size,
                          reinterpret_cast<const std::uint16_t*>(wide.c_str()), 1);
        else if (rc == kFTextDidNotFit)
          rc = 0;
      }
      count = 0;
    }
    if (label.Placed) {
      // Lines along a baseline of any direction, each aligned in the width.
      for (std::size_t i = 0; i < count && rc >= 0; ++i) {
        double along = 0;
        if (label.Align == 1) along = (width - lineWidth(i)) / 2;
        else if (label.Align == 2) along = width - lineWidth(i);
        const double down = label.LineStep * static_cast<double>(i);
        const TPDFMatrix m{label.Cos, label.Sin, -label.Sin, label.Cos,
                           label.OriginX + label.Cos * along + label.Sin * down,
                           label.OriginY + label.Sin * along - label.Cos * down};
        rc = lines16.empty()
                 ? WriteTextMatrixA(&m, lines8[i].c_str(), static_cast<std::uint32_t>(lines8[i].size()))
                 : WriteTextMatrixW(&m, reinterpret_cast<const std::uint16_t*>(lines16[i].c_str()),
                                    static_cast<std::uint32_t>(lines16[i].size()));
      }
      count = 0;
    }
    const double leading = size * 1.15;
    double y = label.Middle ? label.Area.y1 + (height + leading * static_cast<double>(count)) / 2 - size
                            : label.Area.y2 - size;
    for (std::size_t i = 0; i < count && rc >= 0 && y >= label.Area.y1 - size; ++i, y -= leading) {
      double x = label.Area.x1;
      if (label.Align == 1) x += (width - lineWidth(i)) / 2;
      else if (label.Align == 2) x += width - lineWidth(i);
      rc = lines16.empty() ? WriteTextA(x, y, lines8[i].c_str(), static_cast<std::uint32_t>(lines8[i].size()))
                           : WriteTextW(x, y, reinterpret_cast<const std::uint16_t*>(lines16[i].c_str()),
                                        static_cast<std::uint32_t>(lines16[i].size()));
    }
  } catch (...) {
    m_GStateFlags = savedFlags;
    PopTarget("DrawAppearance");
    m_Options = savedOptions;
    m_PageCoords = savedCoords;
    m_TopDown = savedCoords == 1;
    ApplyPageCoords(m_PageCoords);
    throw;
  }
  m_GStateFlags = savedFlags;
  const std::int32_t popped = PopTarget("DrawAppearance");
  m_Options = savedOptions;
  m_PageCoords = savedCoords;
  m_TopDown = savedCoords == 1;
  ApplyPageCoords(m_PageCoords);
  AnnotCheck(rc < 0 ? rc : popped);
}

void CPDF::BuildAnnotAppearances() {
  if (!m_Doc) return;
  for (const std::unique_ptr<CPDFBaseAnnot>& annot : m_Doc->Annots)
    if (annot->IsUsed() && (annot->IsChanged() || !annot->AP())) BuildAnnotAppearance(*annot);
}

// ---------------------------------------------------------------- queries

std::int32_t CPDF::GetAnnotCount() { return m_Doc ? static_cast<std::int32_t>(m_Doc->Annots.size()) : 0; }

std::int32_t CPDF::GetAnnotType(std::int32_t handle) {
  return AnnotCall("GetAnnotType", [&]() { return CheckedAnnot(handle).Type; });
}

std::int32_t CPDF::GetPageAnnotCount() {
  return AnnotCall("GetPageAnnotCount", [&]() { return static_cast<std::int32_t>(AnnotPage().Annots().size()); });
}

std::int32_t CPDF::GetAnnotBBox(std::int32_t handle, TPDFBoxRect* bbox) {
  return AnnotCall("GetAnnotBBox", [&]() {
    const CPDFBaseAnnot& annot = CheckedAnnot(handle);
    if (!bbox) throw DOCDRV::CDrvException(EngineErr::kNullPointer);
    bbox->Left = annot.Rect[0];
    bbox->Bottom = annot.Rect[1];
    bbox->Right = annot.Rect[2];
    bbox->Top = annot.Rect[3];
    return 0;
  });
}

std::int32_t CPDF::ChangeAnnotPos(std::int32_t handle, double posX, double posY, double width, double height) {
  return AnnotCall("ChangeAnnotPos", [&]() {
    AnnotPage();
    CPDFBaseAnnot& annot = CheckedAnnot(handle);
    ConvertRect(posX, posY, width, height, annot.Rect);
    return 0;
  });
}

std::int32_t CPDF::CreateAnnotAP(std::int32_t handle) {
  CPDFBaseAnnot* annot = nullptr;
  try {
    annot = &CheckedAnnot(handle);
  } catch (const DOCDRV::CDrvException& e) {
    return SetError(e.Code(), "CreateAnnotAP");
  }
  // Links and pop-ups have no appearance of their own.
  if (annot->Type == atFileLink || annot->Type == atPageLink || annot->Type == atPopUp || annot->Type == atWebLink)
    return SetError(EngineErr::kInvalidHandle, "CreateAnnotAP");
  const std::int32_t rotation = annot->Page ? annot->Page->Rotation() : 0;
  double width = static_cast<double>(annot->Rect[2]) - annot->Rect[0];
  double height = static_cast<double>(annot->Rect[3]) - annot->Rect[1];
  if (rotation % 180 != 0) std::swap(width, height);
  const std::int32_t tplHandle = BeginTemplate(width, height);
  if (tplHandle < 0) return tplHandle;
  return AnnotCall("CreateAnnotAP", [&]() {
    CPDFTemplate* tpl = OpenTemplate();
    if (!tpl) throw DOCDRV::CDrvException(EngineErr::kUnknown);
    tpl->SetRotateMatrix(rotation, width, height);
    annot->GetAP().SetAppearance(tpl, CPDFAPDict::kNormal);
    tpl->SetUsed();
    annot->ClearChanged();
    return tplHandle;
  });
}

// ---------------------------------------------------------------- deleting

void CPDF::DeleteAnnotObject(CPDFBaseAnnot& first, std::int32_t) {
  // A whole reply thread goes with its first annotation, replies of replies
  // included; a work list instead of recursion keeps long threads safe.
  std::vector<CPDFBaseAnnot*> pending{&first};
  while (!pending.empty()) {
    CPDFBaseAnnot& annot = *pending.back();
    pending.pop_back();
    annot.ClearUsed();
    // The tree lets the annotation go and stays: a tagged document keeps
    // its tags when an annotation is deleted.
    if (annot.StructParent >= 0) {
      UntagAnnot(annot);
      annot.StructParent = -1;
    }
    DropActionsAimedAt(m_Doc->Navigation, [&annot](const CPDFBaseAnnot* target) { return target == &annot; });
    if (!annot.IsMarkup()) continue;
    if (CPDFPopUpAnnot* popup = static_cast<CPDFMarkupAnnot&>(annot).Popup) popup->ClearUsed();
    for (const std::unique_ptr<CPDFBaseAnnot>& other : m_Doc->Annots) {
      if (!other->IsMarkup()) continue;
      auto& reply = static_cast<CPDFMarkupAnnot&>(*other);
      if (reply.IRT != &annot) continue;
      reply.IRT = nullptr;
      pending.push_back(&reply);
    }
  }
}

std::int32_t CPDF::DeleteAnnotation(std::int32_t handle) {
  return AnnotCall("DeleteAnnotation", [&]() {
    DeleteAnnotObject(CheckedAnnot(handle), 0);
    return 0;
  });
}

// ---------------------------------------------------------------- flattening

void CPDF::DrawAppearanceOnPage(CPDFPage& page, CPDFBaseAnnot& annot, DOCDRV::CStreamObj*& content) {
  CPDFTemplate* tpl = annot.NormalAppearance();
  if (!tpl || tpl->GetContentSize() == 0) return;
  if (!content) {
    content = NewStreamObject(512);
    if (!content) throw DOCDRV::CDrvException(EngineErr::kOutOfMemory);
    page.AddContentStream(content);
    Put(*content, kFlattenReset);
  }
  page.AddResource(tpl);
  double m[6] = {1, 0, 0, 1, 0, 0};
  const TPDFRect& box = tpl->MediaBox();
  const float bbox[4] = {box.x1, box.y1, box.x2, box.y2};
  annot.ComputeAppearanceMatrix(bbox, tpl->Matrix(), m);
  annot.KeepUpright(page.Rotation(), m);
  PutF(*content, "q\n%f %f %f %f %f %f cm\n", m[0], m[1], m[2], m[3], m[4], m[5]);
  PutF(*content, "%n Do\nQ\n", CurrentName(tpl));
}

std::int32_t CPDF::FlattenAnnots(std::uint32_t flags) {
  if (m_OpenPage) return SetError(EngineErr::kOpenPage, "FlattenAnnots");
  if (!m_Doc) return 0;
  return AnnotCall("FlattenAnnots", [&]() {
    CPDFDocument& doc = Doc();
    const std::int32_t mode = (flags & affUseViewState) ? 4 : 2;
    bool kept = false;
    // Content still being compressed is finished before streams are added;
    // pages already written early keep what they had.
    FinishPageCompression();
    for (std::int32_t i = 0; i < doc.PagesFlushed; ++i)
      if (!doc.Pages[i]->Annots().empty()) kept = true;
    for (std::int32_t i = doc.PagesFlushed; i < doc.Pages.Count(); ++i) {
      CPDFPage* page = doc.Pages[i];
      std::vector<CPDFBaseAnnot*> annots = page->Annots();
      DOCDRV::CStreamObj* content = nullptr;
      for (CPDFBaseAnnot* annot : annots) {
        if (annot->Type == atWidget) {
          kept = true;
          continue;
        }
        if (!annot->IsUsed() || annot->IsHidden(mode)) {
          page->RemoveAnnot(annot);
          continue;
        }
        if (annot->IsMarkup()) {
          if (CPDFPopUpAnnot* popup = static_cast<CPDFMarkupAnnot*>(annot)->Popup) {
            popup->ClearUsed();
            page->RemoveAnnot(popup);
          }
        } else if (flags & affMarkupAnnots) {
          kept = true;
          continue;
        }
        page->RemoveAnnot(annot);
        // Pop-ups have no appearance of their own; they go with their parent.
        if (annot->Type == atPopUp) continue;
        BuildAnnotAppearance(*annot);
        DrawAppearanceOnPage(*page, *annot, content);
      }
    }
    DropStructureTree();
    if (!kept) {
      DropActionsAimedAt(doc.Navigation, [](const CPDFBaseAnnot*) { return true; });
      doc.Annots.clear();
      return 0;
    }
    std::int32_t inUse = 0;
    for (const std::unique_ptr<CPDFBaseAnnot>& annot : doc.Annots)
      if (annot->IsUsed()) ++inUse;
    return inUse;
  });
}

} // namespace Tarvoni
