// Annotations and form fields in rendering: drawn over a page after its
// content (RenderPageEx), or one appearance alone into a bitmap of its own
// (RenderAnnotOrField).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "foundation/drv_exception.h"
#include "image/byte_sink.h"
#include "tarvoni/annotations/pdf_base_annot.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/pdf_messages.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/api/pdf_render_types.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/forms/pdf_acro_form.h"
#include "tarvoni/forms/pdf_base_field.h"
#include "tarvoni/forms/pdf_field_kinds.h"
#include "tarvoni/render/appearance_render.h"
#include "tarvoni/render/font_glyph_store.h"
#include "tarvoni/render/render_gstate.h"
#include "tarvoni/render/renderer.h"

namespace Tarvoni {

namespace {

constexpr const char* kAnnotRenderSource = "source/tarvoni/pdf_main3";
constexpr std::uint32_t kExclButtons = 0x4000;
constexpr std::uint32_t kExclCheckBoxes = 0x8000;
constexpr std::uint32_t kExclComboBoxes = 0x10000;
constexpr std::uint32_t kExclListBoxes = 0x20000;
constexpr std::uint32_t kExclTextFields = 0x40000;
constexpr std::uint32_t kExclSigFields = 0x80000;
// The largest side of an appearance bitmap.
constexpr double kMaxBitmapSide = 0x7FFF;

// The exclusion flag of a field kind, or 0 for kinds that are never drawn.
std::uint32_t ExclusionFlag(std::int32_t kind) {
  switch (kind) {
    case ftButton: return kExclButtons;
    case ftCheckBox: return kExclCheckBoxes;
    case ftComboBox: return kExclComboBoxes;
    case ftListBox: return kExclListBoxes;
    case ftText: return kExclTextFields;
    case ftSignature: return kExclSigFields;
    default: return 0;
  }
}

// Appearance space to device: the template's /Matrix, then the placement
// on the annotation's rectangle (turned back on a page turned by
// pageRotation when the annotation stays upright), then the caller's
// matrix.
void AppearanceMatrix(const CPDFBaseAnnot& annot, const CPDFTemplate& tpl, std::int32_t pageRotation,
                      const double* outer, double* out) {
  const TPDFRect& b = tpl.MediaBox();
  const float bbox[4] = {b.x1, b.y1, b.x2, b.y2};
  double placement[6];
  annot.ComputeAppearanceMatrix(bbox, tpl.Matrix(), placement);
  annot.KeepUpright(pageRotation, placement);
  static const double kIdentity[6] = {1, 0, 0, 1, 0, 0};
  const double* own = tpl.Matrix() ? tpl.Matrix() : kIdentity;
  double m[6];
  ConcatMatrix(own, placement, m);
  ConcatMatrix(m, outer, out);
}

} // namespace

void CPDF::PrepareAppearanceForRendering(CPDFBaseAnnot& annot) {
  if (!annot.IsFormField()) {
    if (annot.LacksAppearance() || annot.IsChanged()) BuildAnnotAppearance(annot);
    return;
  }
  auto& field = static_cast<CPDFBaseField&>(annot);
  if (field.IsNode()) return;
  const std::int32_t kind = field.FieldType;
  const CPDFAPDict* ap = field.AP();
  const bool missing = !ap || ap->IsEmpty();
  // Text and choice fields show their value as the file will: a changed
  // value gets its appearance built now as the close step builds it.
  const bool valueField = kind == ftText || kind == ftComboBox || kind == ftListBox;
  // A form that asks for new appearances gets them for its check boxes,
  // radio buttons, choice and text fields, once (appearances the engine
  // built are those asked for). Push buttons keep theirs (their icons and
  // captions are the file's), and so do signature fields (a signature
  // shows what was signed).
  const bool asked = ap && !ap->BuiltByEngine && m_Doc->Form && m_Doc->Form->NeedAppearances && kind >= ftCheckBox &&
                     kind <= ftText;
  if (!missing && !(valueField && field.IsChanged()) && !asked) return;
  if (asked) field.DropAppearance();
  // The on-state names of a radio group are settled before one of its
  // buttons is drawn (settling twice changes nothing).
  if (auto* group = dynamic_cast<CPDFCheckBox*>(field.Parent); group && group->FieldType == ftRadioBtn)
    group->SettleRadioStates();
  BuildFieldAppearance(field);
}

std::int32_t CPDF::RenderPageAnnots(CRenderer& renderer, CPDFPage& page, const TRasterImageRecord& options,
                                    CGlyphSource* glyphs) {
  double pageSpace[6];
  std::memcpy(pageSpace, options.PageSpace, sizeof pageSpace);
  renderer.ResetForAnnotations();
  // The page's list may change while appearances are built: walk a copy.
  const std::vector<CPDFBaseAnnot*> annots = page.Annots();
  for (CPDFBaseAnnot* annot : annots) {
    // A page is rendered for viewing (on screen or into a picture), never
    // for printing: an annotation flagged not to be viewed (NoView) is not
    // shown, as the file format asks of every viewer, though the visibility
    // test alone (hidden, printing, optional content) would let it through.
    if (!annot->IsUsed() || annot->IsHidden(0) || (annot->Flags & afNoView)) continue;
    if (annot->IsFormField()) {
      if (options.Flags & rfExclFormFields) continue;
      // The buttons of a radio group are check boxes of the group (field
      // kind 1); a radio field that is its own widget is drawn as one of
      // them. Radio groups themselves have no widget to draw.
      const std::uint32_t exclusion = ExclusionFlag(static_cast<CPDFBaseField*>(annot)->GetFieldKind());
      if (!exclusion || (options.Flags & exclusion)) continue;
      renderer.CountAnnotation(true);
    } else {
      if (options.Flags & rfExclAnnotations) continue;
      renderer.CountAnnotation(false);
    }
    PrepareAppearanceForRendering(*annot);
    CPDFTemplate* tpl = annot->NormalAppearance();
    if (!tpl) continue;
    double m[6];
    AppearanceMatrix(*annot, *tpl, page.Rotation(), pageSpace, m);
    const std::int32_t rc = DrawAppearance(renderer, *tpl, m, glyphs, &ErrLog(), &page);
    if (rc == -1) return -1;
    if (rc < -1) ErrLog().AddMessage(kAnnotRenderSource, -1, ErrorCodeMessage(rc), -1, -1);
  }
  return 0;
}

std::int32_t CPDF::RenderAnnotOrField(std::int32_t handle, bool isAnnot, std::int32_t state, const double* matrix,
                                      std::uint32_t flags, std::int32_t pixFmt, std::int32_t filter,
                                      TPDFBitmap* out) {
  const char* operation = "RenderAnnotOrField";
  DOCDRV::CLockGuard lock(&m_Lock);
  if (!out) return SetError(EngineErr::kNullPointer, operation);
  if (!m_OpenPage) return SetError(EngineErr::kNoOpenPage, operation);
  *out = TPDFBitmap{};
  CPDFBaseAnnot* annot = nullptr;
  if (isAnnot) {
    if (handle >= 0 && std::size_t(handle) < m_Doc->Annots.size()) annot = m_Doc->Annots[std::size_t(handle)].get();
  } else if (m_Doc->Form) {
    annot = m_Doc->Form->At(handle);
  }
  if (!annot || !annot->IsUsed()) return SetError(EngineErr::kInvalidHandle, operation);
  if (annot->IsHidden(0)) return 1;
  if (pixFmt < 0 || pixFmt > 8) return SetError(EngineErr::kEnumUndefined, operation);
  try {
    Layers().ApplyConfig(Layers().DefaultConfig());
    PrepareAppearanceForRendering(*annot);
    // Only the appearance of the state asked for is drawn: a down or
    // rollover appearance the object does not have (or a state that does
    // not exist) is no appearance, not the normal one.
    CPDFTemplate* tpl = annot->AP() ? annot->AP()->FindOfKind(state, annot->AppearanceState()) : nullptr;
    if (!tpl) return 2;
    static const double kIdentity[6] = {1, 0, 0, 1, 0, 0};
    double m[6];
    // The appearance is drawn alone, off its page: no page turn to undo.
    AppearanceMatrix(*annot, *tpl, 0, matrix ? matrix : kIdentity, m);
    const TPDFRect& b = tpl->MediaBox();
    double xs[4], ys[4];
    TransformPoint(m, b.x1, b.y1, xs[0], ys[0]);
    TransformPoint(m, b.x2, b.y1, xs[1], ys[1]);
    TransformPoint(m, b.x2, b.y2, xs[2], ys[2]);
    TransformPoint(m, b.x1, b.y2, xs[3], ys[3]);
    const double minX = *std::min_element(xs, xs + 4), maxX = *std::max_element(xs, xs + 4);
    const double minY = *std::min_element(ys, ys + 4), maxY = *std::max_element(ys, ys + 4);
    const double w = std::ceil(maxX - minX), h = std::ceil(maxY - minY);
    // A hostile rectangle or matrix must not ask for an unbounded picture.
    if (!std::isfinite(minX) || !std::isfinite(minY) || !(w >= 1) || !(h >= 1) || w > kMaxBitmapSide ||
        h > kMaxBitmapSide || std::fabs(minX) > 1e9 || std::fabs(minY) > 1e9)
      return SetError(EngineErr::kInvalidValue, operation);
    out->DestX = static_cast<std::int32_t>(std::floor(minX));
    out->DestY = static_cast<std::int32_t>(std::floor(minY));
    out->Width = static_cast<std::int32_t>(w);
    out->Height = static_cast<std::int32_t>(h);
    CRenderer renderer(&ErrLog());
    renderer.CreateRasterizer(pixFmt);
    AttachRenderColorManagement(renderer);
    const std::uint32_t bits = pixFmt == 0 ? 1 : static_cast<std::uint32_t>(MinRowBytes(pixFmt, 1) * 8);
    out->Stride = static_cast<std::int32_t>((bits * std::uint32_t(out->Width) + 31) / 32 * 4);
    renderer.AllocateOutput(std::uint32_t(out->Width), std::uint32_t(out->Height), out->Stride);
    if (renderer.Output().RowCount() != std::uint32_t(out->Height)) return SetError(EngineErr::kOutOfMemory, operation);
    renderer.BeginPage(nullptr, true, false, flags | rfInitBlack);
    // Rows run from the top of the bitmap, which is DestY in the caller's space.
    const double shift[6] = {1, 0, 0, 1, -double(out->DestX), -double(out->DestY)};
    double device[6];
    ConcatMatrix(m, shift, device);
    CFontGlyphStore glyphs(&ErrLog(), [this](DRV_FONT::IFont& font) { return AltFontFile(font); });
    const std::int32_t rc = DrawAppearance(renderer, *tpl, device, &glyphs, &ErrLog(), annot->Page);
    if (rc == -1) return -1;
    if (rc < -1) {
      ErrLog().AddMessage(kAnnotRenderSource, -1, ErrorCodeMessage(rc), -1, -1);
      return rc;
    }
    renderer.CompositeOnWhite();
    if (m_ImageOutput && m_ImageOutput->Encoder) {
      const std::int32_t encoded = EncodeRendered(renderer, filter);
      return encoded < 0 ? encoded : 0;
    }
    // The pixels go to the engine's image output in memory, which keeps them
    // for the caller until FreeImageBuffer.
    FreeImageBuffer();
    std::unique_ptr<CImageOutput> output(new CImageOutput());
    output->Memory.reset(new DOCDRV::CMemorySink());
    const std::uint32_t stride = std::uint32_t(out->Stride);
    for (std::uint32_t y = 0; y < renderer.Output().RowCount(); ++y)
      if (output->Memory->Write(renderer.Output().Row(y), stride) != stride)
        return SetError(EngineErr::kOutOfMemory, operation);
    m_ImageOutput = std::move(output);
    out->Buffer = m_ImageOutput->Memory->GetBuffer();
    out->BufSize = static_cast<std::int32_t>(m_ImageOutput->Memory->GetSize());
    return 0;
  } catch (const DOCDRV::CDrvException& e) {
    return SetError(e.Code(), operation);
  } catch (const std::bad_alloc&) {
    return SetError(EngineErr::kOutOfMemory, operation);
  }
}

} // namespace Tarvoni
