// The annotation frame of the engine object: the annotation list, the page
// being edited, user rectangles to annotation rectangles, dates, pop-ups,
// queries, moving, deleting, flattening and the appearance streams.
#include "tarvoni/api/cpdf_annotations.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>

#include "foundation/drv_format.h"
#include "tarvoni/document/pdf_ext_gstate.h"
#include "tarvoni/document/pdf_object_access.h"
#include "tarvoni/document/pdf_output.h"

namespace Tarvoni {

namespace {
// Replies of replies are followed this deep when an annotation is deleted.
constexpr std::int32_t kMaxReplyDepth = 256;
// Written once before the first appearance drawn into a page's content.
constexpr char kFlattenReset[] = "0 G 0 g 1 w []0 d 0 Tc 0 Tw 0 Tr 100 Tz\n";
} // namespace

// ---------------------------------------------------------------- frame

CPDFBaseAnnot& CPDF::CheckedAnnot(std::int32_t handle) {
  // A handle is a position in the document's list. The negative test comes before the cast, which
  // would otherwise make a huge index of it.
  if (!m_Doc || handle < 0 || static_cast<std::size_t>(handle) >= m_Doc->Annots.size())
    throw DOCDRV::CDrvException(EngineErr::kInvalidHandle);
  // The list holds pointers, so this reference stays valid when the list grows; it ends when the
  // annotation itself is destroyed.
  return *m_Doc->Annots[static_cast<std::size_t>(handle)];
}

CPDFPage& CPDF::AnnotPage() {
  // Throws instead of returning a code, so callers need AnnotCall around them to turn it into a
  // reported error.
  if (!m_OpenPage) throw DOCDRV::CDrvException(EngineErr::kNoOpenPage);
  return *m_OpenPage;
}

void CPDF::AdoptAnnot(std::unique_ptr<CPDFBaseAnnot> annot, CPDFTemplate* page) {
  CPDFDocument& doc = Doc();
  // The address is taken before the move empties the pointer. The document's list owns the
  // annotation and the page only refers to it; with a null page it is in the document's list
  // alone.
  CPDFBaseAnnot* raw = annot.get();
  doc.Annots.push_back(std::move(annot));
  if (page) page->AddAnnot(raw);
}

void CPDF::InitAnnot(CPDFBaseAnnot& annot, CPDFTemplate* page, double borderWidth) {
  // The dash pattern is the one in the content writer's current state, so it has to be set before
  // the annotation is created.
  const std::vector<float>& dash = m_Writer.State().Dash;
  annot.InitPageAndBorder(page, m_AnnotFlags, static_cast<float>(borderWidth), dash);
}

void CPDF::ConvertRect(double x, double y, double w, double h, bool isIcon, float* rect) {
  const CPDFTemplate* page = m_OpenPage;
  // The rotation counts only when the open page carries the orientation flag; otherwise the
  // rectangle is taken as on an unturned page.
  std::int32_t r = page && (page->GetFlags() & kTplOrientationFlag2) ? page->Rotation() : 0;
  if (r == -90) r = 270;
  else if (r == -270) r = 90;
  else if (r == -180) r = 180;
  // Only icon-sized annotations follow a quarter turn of the page.
  if (!isIcon && (r == 90 || r == 270)) r = 0;
  // p and q are two opposite corners, in no fixed order. An icon at (100, 200) with w 20 and h 10
  // on a page turned by 90 gets (100, 220) and (90, 200) in the bottom-up case, so it becomes 10
  // wide and 20 high.
  double px, py, qx, qy;
  if (m_PageCoords != 1) {
    switch (r) {
      case 90: px = x; py = y + w; qx = x - h; qy = y; break;
      case 180: px = x + w; py = y; qx = x; qy = y - h; break;
      case 270: px = x + h; py = y - w; qx = x; qy = y; break;
      default: px = x; py = y; qx = x + w; qy = y + h; break;
    }
  } else {
    switch (r) {
      case 90: px = x; py = y - w; qx = x + h; qy = y; break;
      case 180: px = x + w; py = y + h; qx = x; qy = y; break;
      case 270: px = x; py = y + w; qx = x - h; qy = y; break;
      default: px = x; py = y + h; qx = x + w; qy = y; break;
    }
  }
  // The user matrix of the content, then the page coordinate mode.
  const double* u = m_Writer.State().UserMatrix;
  // Mode 1 counts y downwards: with an origin of 842, a box at y 50 and height 20 ends up between
  // 772 and 792.
  const double p[6] = {1, 0, 0, m_PageCoords == 1 ? -1.0 : 1.0, m_OriginX, m_OriginY};
  // The product applies the user matrix first and the page mode second. Swapping the factors would
  // move the origin into user space and scale it too.
  const double m[6] = {u[0] * p[0] + u[1] * p[2],        u[0] * p[1] + u[1] * p[3],
                       u[2] * p[0] + u[3] * p[2],        u[2] * p[1] + u[3] * p[3],
                       u[4] * p[0] + u[5] * p[2] + p[4], u[4] * p[1] + u[5] * p[3] + p[5]};
  const long double xp = m[0] * px + m[2] * py + m[4], yp = m[1] * px + m[3] * py + m[5];
  const long double xq = m[0] * qx + m[2] * qy + m[4], yq = m[1] * qx + m[3] * qy + m[5];
  // Sorting puts the lower left corner first whatever the mode, turn or sign of the sizes.
  // AddPopup and GetAnnotBBox read the rectangle in this order.
  rect[0] = static_cast<float>(std::min(xp, xq));
  rect[1] = static_cast<float>(std::min(yp, yq));
  rect[2] = static_cast<float>(std::max(xp, xq));
  rect[3] = static_cast<float>(std::max(yp, yq));
}

void CPDF::SetAnnotDates(CPDFMarkupAnnot& annot) {
  std::tm local{};
  std::int32_t offset = 0;
  // A time that cannot be read or formatted is no error: the annotation just keeps the dates it
  // had.
  if (!DOCDRV::GetLocalTime(&local, std::time(nullptr), offset)) return;
  const std::int32_t length = FormatPDFDateText(local, offset);
  if (length <= 0) return;
  // Both dates are read from the shared buffer that FormatPDFDateText filled, so no other date may
  // be formatted before the second one is stored.
  AnnotCheck(annot.CreationDate.SetValue(DateBuffer(), static_cast<std::uint32_t>(length), DOCDRV::CString::kWinAnsi));
  AnnotCheck(annot.ModDate.SetValue(DateBuffer(), static_cast<std::uint32_t>(length), DOCDRV::CString::kWinAnsi));
}

void CPDF::AddPopup(CPDFMarkupAnnot& annot, double width, double height) {
  CPDFDocument& doc = Doc();
  auto popup = std::make_unique<CPDFPopUpAnnot>(static_cast<std::int32_t>(doc.Annots.size()), annot.Page, &annot);
  // The pop-up opens beside the annotation's top right corner.
  const float x = std::max(annot.Rect[0], annot.Rect[2]), y = std::max(annot.Rect[1], annot.Rect[3]);
  // For a rectangle of 100, 700, 120, 720 and a pop-up of 200 x 100 this gives 120, 620, 320, 720.
  // The annotation's own rectangle must therefore be final before the pop-up is added.
  popup->Rect[0] = x;
  popup->Rect[1] = y - static_cast<float>(height);
  popup->Rect[2] = x + static_cast<float>(width);
  popup->Rect[3] = y;
  popup->Flags = annot.Flags & ~afHidden;
  // Has to come before the move below, after which popup.get() is null. Deleting and flattening
  // reach the pop-up through this pointer.
  annot.Popup = popup.get();
  AdoptAnnot(std::move(popup), annot.Page);
}

void CPDF::StoreAnnotText(DOCDRV::CString& target, const char* text8, const std::uint16_t* text16) {
  // The 8-bit text wins when both are given. Null for both clears the target, whereas an empty
  // string is stored as a text.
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

void CPDF::BuildAnnotAppearance(CPDFBaseAnnot& annot) {
  // An appearance that is present and up to date is kept, so callers may call this freely without
  // piling up templates.
  if (!annot.IsChanged() && annot.AP()) return;
  TAppearanceBox box;
  // No box means there is nothing to draw for this annotation; it is left without a new template,
  // and that is not an error.
  if (!annot.AppearanceBox(box)) {
    annot.ClearChanged();
    return;
  }
  CPDFTemplate* tpl = NewTemplate();
  tpl->SetBoundingBox(TPDFRect{box.x1, box.y1, box.x2, box.y2});
  DOCDRV::CStreamObj* stream = NewStreamObject(512);
  if (!stream) throw DOCDRV::CDrvException(EngineErr::kOutOfMemory);
  tpl->AddContentStream(stream);
  // Opacity, and for highlights the multiply blend that keeps text readable.
  const float opacity = annot.Opacity();
  if (opacity < 1.0f || annot.Type == atHighlight) {
    TPDFExtGState params;
    // One value serves fills and strokes: 0.5 sets both to 0.5, and a negative opacity is raised
    // to 0.
    if (opacity < 1.0f) params.FillAlpha = params.StrokeAlpha = std::max(0.0f, opacity);
    if (annot.Type == atHighlight) params.BlendMode = bmMultiply;
    CPDFExtGState* gstate = FindOrCreateExtGState(params);
    tpl->AddResource(gstate);
    // Must precede the drawing, since gs affects only the operators that follow it.
    PutF(*stream, "%n gs\n", CurrentName(gstate));
  }
  annot.DrawAppearanceContent(*stream);
  tpl->SetUsed();
  // Attached only once the drawing is complete. If a step above throws, the annotation keeps its
  // former appearance and its changed mark, so a later call tries again.
  annot.GetAP().SetAppearance(tpl, CPDFAPDict::kNormal);
  annot.ClearChanged();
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
  // Counts the open page's own list, while GetAnnotCount covers the whole document and needs no
  // open page.
  return AnnotCall("GetPageAnnotCount", [&]() { return static_cast<std::int32_t>(AnnotPage().Annots().size()); });
}

std::int32_t CPDF::GetAnnotBBox(std::int32_t handle, TPDFBoxRect* bbox) {
  return AnnotCall("GetAnnotBBox", [&]() {
    const CPDFBaseAnnot& annot = CheckedAnnot(handle);
    if (!bbox) throw DOCDRV::CDrvException(EngineErr::kNullPointer);
    // These are the converted page values. In mode 1 they differ from the top-down coordinates the
    // caller passed in.
    bbox->Left = annot.Rect[0];
    bbox->Bottom = annot.Rect[1];
    bbox->Right = annot.Rect[2];
    bbox->Top = annot.Rect[3];
    return 0;
  });
}

std::int32_t CPDF::ChangeAnnotPos(std::int32_t handle, double posX, double posY, double width, double height) {
  return AnnotCall("ChangeAnnotPos", [&]() {
    // The conversion depends on the page open now and on its content's user matrix, whichever page
    // the annotation lies on.
    AnnotPage();
    CPDFBaseAnnot& annot = CheckedAnnot(handle);
    ConvertRect(posX, posY, width, height, false, annot.Rect);
    return 0;
  });
}

// ---------------------------------------------------------------- deleting

void CPDF::DeleteAnnotObject(CPDFBaseAnnot& annot, std::int32_t depth) {
  // The annotation is only marked and stays in the list, so the handles of the others do not
  // shift.
  annot.ClearUsed();
  if (annot.StructParent >= 0) DropStructureTree();
  // The mark above is set before this test: a reply at the depth limit is still deleted, but its
  // own replies are no longer looked for.
  if (!annot.IsMarkup() || depth >= kMaxReplyDepth) return;
  auto& markup = static_cast<CPDFMarkupAnnot&>(annot);
  if (markup.Popup) markup.Popup->ClearUsed();
  for (const std::unique_ptr<CPDFBaseAnnot>& other : m_Doc->Annots) {
    if (!other->IsMarkup()) continue;
    auto& reply = static_cast<CPDFMarkupAnnot&>(*other);
    if (reply.IRT != &annot) continue;
    // Cleared before the recursion so that a ring of replies ends. If A and B answer each other,
    // deleting A clears B's link, the call for B clears A's, and the next call for A finds no
    // reply.
    reply.IRT = nullptr;
    // Runs inside a loop over the same list at every level, so nothing in here may add or remove
    // list entries.
    DeleteAnnotObject(reply, depth + 1);
  }
}

std::int32_t CPDF::DeleteAnnotation(std::int32_t handle) {
  return AnnotCall("DeleteAnnotation", [&]() {
    DeleteAnnotObject(CheckedAnnot(handle), 0);
    return 0;
  });
}

// ---------------------------------------------------------------- flattening

std::int32_t CPDF::FlattenAnnots(std::uint32_t flags) {
  if (m_OpenPage) return SetError(EngineErr::kOpenPage, "FlattenAnnots");
  if (!m_Doc) return 0;
  return AnnotCall("FlattenAnnots", [&]() {
    CPDFDocument& doc = Doc();
    const std::int32_t mode = (flags & affUseViewState) ? 4 : 2;
    // Set as soon as one annotation has to stay; it decides at the end whether the whole list can
    // be emptied.
    bool kept = false;
    for (std::int32_t i = 0; i < doc.Pages.Count(); ++i) {
      CPDFPage* page = doc.Pages[i];
      // A copy, because RemoveAnnot changes the page's own list while this loop runs.
      std::vector<CPDFBaseAnnot*> annots = page->Annots();
      DOCDRV::CStreamObj* content = nullptr;
      for (CPDFBaseAnnot* annot : annots) {
        // Form fields are never flattened here, and this test comes first, so even a hidden or
        // unused widget stays on its page.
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
            // The pop-up may still come up later in the copied list; without its used mark it is
            // then dropped by the test above.
            popup->ClearUsed();
            page->RemoveAnnot(popup);
          }
        } else if (flags & affMarkupAnnots) {
          // With this flag only markup annotations are flattened; the others remain live on the
          // page.
          kept = true;
          continue;
        }
        page->RemoveAnnot(annot);
        // Pop-ups have no appearance of their own; they go with their parent.
        if (annot->Type == atPopUp) continue;
        // Needed here because a new or changed annotation may not have a current appearance yet.
        BuildAnnotAppearance(*annot);
        CPDFTemplate* tpl = annot->NormalAppearance();
        // The annotation has already left the page, so one without anything to draw simply
        // disappears.
        if (!tpl || tpl->GetContentSize() == 0) continue;
        // Created for the first appearance only, so a page without any gets no extra stream.
        if (!content) {
          content = NewStreamObject(512);
          if (!content) throw DOCDRV::CDrvException(EngineErr::kOutOfMemory);
          page->AddContentStream(content);
          Put(*content, kFlattenReset);
        }
        // The page must list the template as a resource, or the name used with Do below would not
        // resolve.
        page->AddResource(tpl);
        double m[6] = {1, 0, 0, 1, 0, 0};
        const TPDFRect& box = tpl->MediaBox();
        const float bbox[4] = {box.x1, box.y1, box.x2, box.y2};
        // A viewer fits an annotation's appearance to its rectangle itself. Do applies only the
        // template's own matrix, so the fit has to be written out as cm.
        annot->ComputeAppearanceMatrix(bbox, tpl->Matrix(), m);
        // The q and Q pair confines each matrix to its own appearance, which is why the reset is
        // needed only once per stream.
        PutF(*content, "q\n%f %f %f %f %f %f cm\n", m[0], m[1], m[2], m[3], m[4], m[5]);
        PutF(*content, "%n Do\nQ\n", CurrentName(tpl));
      }
    }
    DropStructureTree();
    if (!kept) {
      // Destroys the annotations and ends every handle. With nothing kept, the loop has taken each
      // listed annotation off its page, so no page list still points to them.
      doc.Annots.clear();
      return 0;
    }
    // The list is not closed up when something stays, so remaining annotations keep their handles.
    // The result counts only those marked as used and can be lower than GetAnnotCount.
    std::int32_t inUse = 0;
    for (const std::unique_ptr<CPDFBaseAnnot>& annot : doc.Annots)
      if (annot->IsUsed()) ++inUse;
    return inUse;
  });
}

} // namespace Tarvoni
