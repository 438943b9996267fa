#include "tarvoni/api/document/conformance_annots.h"

#include "tarvoni/annotations/pdf_annot_kinds.h"
#include "tarvoni/annotations/pdf_annot_types.h"
#include "tarvoni/annotations/pdf_base_annot.h"
#include "tarvoni/annotations/pdf_markup_annot.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/document/conformance_checks.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/navigation/pdf_file_spec.h"

namespace Tarvoni {
namespace conformance {

namespace {

// An annotation without appearance keeps its place only when the engine
// can draw one for it: it is marked so that the appearance is built when
// the file is written.
bool GetsAppearance(CPDFBaseAnnot& annot) {
  if (annot.NormalAppearance()) return true;
  // A kind whose drawing outgrows its rectangle (an empty one, say)
  // widens it first, as when its appearance is built.
  annot.PrepareAppearance();
  TAppearanceBox box;
  if (!annot.AppearanceBox(box)) return false;
  annot.SetChanged();
  return true;
}

// Entries read from the input file that the engine has no field for: a
// conforming file carries only what the level defines.
void DropExtraEntries(CPDFBaseAnnot& annot) { annot.ForgetExtraKeys(); }

// Border effects and the rectangle differences of the cloudy border
// arrived with PDF 1.5; the appearance keeps the drawing.
void DropBorderEffect(CPDFBaseAnnot& annot) {
  if (auto* shape = dynamic_cast<CPDFCircleAnnot*>(&annot)) {
    shape->BE = TBorderEffectRecord{};
    shape->RD.clear();
  } else if (auto* text = dynamic_cast<CPDFFreeTextAnnot*>(&annot)) {
    text->BE = TBorderEffectRecord{};
    text->RD.clear();
  }
}

// The review state of a note belongs to the reviewing application.
void DropReviewState(CPDFBaseAnnot& annot) {
  if (auto* note = dynamic_cast<CPDFTextAnnot*>(&annot)) {
    note->State.Free();
    note->StateModel.Free();
  }
}

} // namespace

bool DropMarkupExtras(CPDFBaseAnnot& annot) {
  auto* markup = dynamic_cast<CPDFMarkupAnnot*>(&annot);
  if (!markup) return false;
  const bool any = !markup->IT.empty() || !markup->RC.IsEmpty() || !markup->RT.empty() || markup->IRT;
  markup->IT.clear();
  markup->RC.Free();
  markup->RT.clear();
  markup->IRT = nullptr;
  return any;
}

std::int32_t AnnotRulesPDFA1(CPDFBaseAnnot& annot, TConformanceState&) {
  DropExtraEntries(annot);
  DropMarkupExtras(annot);
  switch (annot.Type) {
    case atText:
      annot.Flags |= afNoRotate;
      DropReviewState(annot);
      return GetsAppearance(annot) ? kKeepAnnot : kDeleteAnnot;
    case atPopUp: case atWidget: case atPageLink: case atWebLink: case atFileLink:
      return kKeepAnnot;
    case atCircle: case atSquare: case atFreeText:
      DropBorderEffect(annot);
      return GetsAppearance(annot) ? kKeepAnnot : kDeleteAnnot;
    case atHighlight: case atInk: case atSquiggly: case atStamp: case atUnderline: case atPrinterMark:
    case atTrapNet: case atLine: case atStrikeOut:
      return GetsAppearance(annot) ? kKeepAnnot : kDeleteAnnot;
    case at3D:
      return kAnnot3D;
    default:
      // Caret, polygon, polyline, sound, file attachment, redaction,
      // watermark, movie, projection, rich media, screen and unknown kinds
      // are not PDF/A-1 annotations.
      return kDeleteAnnot;
  }
}

std::int32_t AnnotRulesPDFA2(CPDFBaseAnnot& annot, TConformanceState& state) {
  DropExtraEntries(annot);
  switch (annot.Type) {
    case atPopUp: case atWidget: case atPageLink: case atWebLink: case atFileLink:
      return kKeepAnnot;
    case at3D: case atSoundAnnot: case atUnknown: case atMovieAnnot: case atProjection: case atRichMedia:
    case atScreen:
      return kDeleteAnnot;
    case atFileAttach: {
      // PDF/A-2 allows no embedded files; PDF/A-3 keeps an attachment that
      // carries its file, associated with the document.
      if (state.Type == ctPDFA_2b) return kDeleteAnnot;
      auto* attachment = dynamic_cast<CPDFFileAttachAnnot*>(&annot);
      if (!attachment || !attachment->FS || attachment->FS->IsInline() || !state.PDF) return kDeleteAnnot;
      FixEmbeddedFile(*attachment->FS, state.PDF->Doc().Navigation.CatalogFiles);
      return GetsAppearance(annot) ? kKeepAnnot : kDeleteAnnot;
    }
    case atText: {
      auto* note = dynamic_cast<CPDFTextAnnot*>(&annot);
      if (note && note->IRT && (state.Options & coDeleteReplies)) return kDeleteAnnot;
      annot.Flags |= afNoZoom | afNoRotate;
      DropReviewState(annot);
      return GetsAppearance(annot) ? kKeepAnnot : kDeleteAnnot;
    }
    default:
      DropMarkupExtras(annot);
      return GetsAppearance(annot) ? kKeepAnnot : kDeleteAnnot;
  }
}

} // namespace conformance
} // namespace Tarvoni
