// Templates: begun, ended, edited, emptied and placed. A template (like a
// pattern or a transparency group) becomes the drawing target while it is
// open; the target it was begun in waits with its writer and drawing state
// until it ends.
#include <algorithm>
#include <cmath>
#include <new>

#include "foundation/drv_exception.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/graphics/drawing_pass.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/document/pdf_template.h"

namespace Tarvoni {

namespace {

using DOCDRV::MakeErrCode;
using Tarvoni::EngineErr::kOpenPath;
constexpr std::int32_t kNoOpenTemplate = MakeErrCode(DOCDRV::E_SYNTAX_ERROR, 155);
constexpr std::int32_t kInvalidTemplateIndex = MakeErrCode(DOCDRV::E_VALUE_ERROR, 233);
constexpr std::int32_t kSameTemplate = MakeErrCode(DOCDRV::E_SYNTAX_ERROR, 372);
constexpr std::int32_t kOpenTagAtTemplateEnd = MakeErrCode(DOCDRV::E_FATAL_ERROR, 377);  // "Open tag found! ..."
// A missing bounding box is reported with the font reader's code for a
// program without one ("Cannot find bounding box in PFB file!"): callers and
// the error modes know the call by this code and its font-error category.
constexpr std::int32_t kNoBoundingBox = MakeErrCode(DOCDRV::E_FONT_ERROR, 213);
constexpr std::int32_t kTemplateTypeCode = 108;
// Templates nested deeper than this are not searched for cycles any further:
// the placement is refused instead.
constexpr int kMaxTemplateNesting = 64;

// True when `inner` is drawn somewhere inside `outer` (or is `outer`), or
// when the nesting is too deep to tell.
bool DrawsTemplate(const CPDFTemplate* outer, const CPDFTemplate* inner, int depth) {
  if (outer == inner || depth > kMaxTemplateNesting) return true;
  const CPDFResources& res = outer->Resources();
  for (CPDFResGroup* group = res.FindNextOfType(nullptr, kTemplateTypeCode); group;
       group = res.FindNextOfType(group, kTemplateTypeCode)) {
    if (DrawsTemplate(static_cast<const CPDFTemplate*>(group->Resource), inner, depth + 1)) return true;
  }
  return false;
}

} // namespace

// ---------------------------------------------------------------------------
// Drawing targets

CPDFTemplate* CPDF::OpenTarget() const noexcept {
  if (m_OpenTemplate) return m_OpenTemplate;
  return m_OpenPage;
}

void CPDF::PushTarget(CPDFTemplate* target, bool uncolored) {
  m_TextWriter.EndText();
  m_ParentFrames.reserve(m_ParentFrames.size() + 1);
  TTargetFrame frame;
  frame.WriterTarget = m_WriterPage;
  frame.OriginX = m_OriginX;
  frame.OriginY = m_OriginY;
  frame.FlipHeight = m_FlipHeight;
  frame.LineWidth = m_LineWidth;
  frame.MiterLimit = m_MiterLimit;
  frame.TextScaling = m_TextScaling;
  frame.CharSpacing = m_CharSpacing;
  frame.WordSpacing = m_WordSpacing;
  frame.Leading = m_Leading;
  frame.TextRise = m_TextRise;
  frame.LineCap = m_LineCap;
  frame.LineJoin = m_LineJoin;
  frame.DrawDirection = m_DrawDirection;
  frame.FontWeight = m_FontWeight;
  frame.TextDrawMode = m_TextDrawMode;
  frame.FontOrigin = m_FontOrigin;
  frame.ActiveFont = m_ActiveFont;
  frame.SyntheticBold = m_SyntheticBold;
  frame.SyntheticItalic = m_SyntheticItalic;
  frame.Uncolored = m_UncoloredTarget;
  frame.UserTarget = m_UserTarget;
  frame.Writer = std::move(m_Writer);
  m_ParentFrames.push_back(std::move(frame));  // capacity reserved: cannot throw
  m_Writer = CContentWriter();

  target->SetParent(OpenTarget());
  m_OpenTemplate = target;
  m_WriterPage = nullptr;
  m_UncoloredTarget = uncolored;
  // Patterns and appearances are no part of the document's structure; the
  // caller's templates say so after the push.
  m_UserTarget = false;
  // The template starts like a new page: its fonts are chosen anew (they
  // must be in its own resources) and the line and text state is reset.
  m_ActiveFont = nullptr;
  m_SyntheticBold = m_SyntheticItalic = false;
  m_DrawDirection = 0;
  ResetDrawingState();
  ApplyPageCoords(m_PageCoords);
}

std::int32_t CPDF::PopTarget(const char* operation) {
  CPDFTemplate* target = m_OpenTemplate;
  if (!target || m_ParentFrames.empty()) return SetError(kNoOpenTemplate, operation);
  if (m_Writer.Attached() && m_WriterPage == target && m_Writer.SegmentCount() > 0) {
    // A path that was never painted is dropped; the caller learns about it.
    const std::int32_t rc = SetError(kOpenPath, operation);
    if (!DocumentAlive() || m_OpenTemplate != target) return rc;
  }
  try {
    m_TextWriter.EndText();
    if (m_Writer.Attached() && m_WriterPage == target) {
      m_Writer.Finish();
      RecordDrawingSessionEnd(*target, m_Writer.Written());
    }
  } catch (const DOCDRV::CDrvException& e) {
    return SetError(e.Code(), operation);
  }
  EndDrawingPass(*target);
  TTargetFrame& frame = m_ParentFrames.back();
  m_Writer = std::move(frame.Writer);
  m_WriterPage = frame.WriterTarget;
  m_LineWidth = frame.LineWidth;
  m_MiterLimit = frame.MiterLimit;
  m_TextScaling = frame.TextScaling;
  m_CharSpacing = frame.CharSpacing;
  m_WordSpacing = frame.WordSpacing;
  m_Leading = frame.Leading;
  m_TextRise = frame.TextRise;
  m_LineCap = frame.LineCap;
  m_LineJoin = frame.LineJoin;
  m_DrawDirection = frame.DrawDirection;
  m_FontWeight = frame.FontWeight;
  m_TextDrawMode = frame.TextDrawMode;
  m_FontOrigin = frame.FontOrigin;
  m_ActiveFont = frame.ActiveFont;
  m_SyntheticBold = frame.SyntheticBold;
  m_SyntheticItalic = frame.SyntheticItalic;
  m_UncoloredTarget = frame.Uncolored;
  m_UserTarget = frame.UserTarget;
  m_ParentFrames.pop_back();
  CPDFTemplate* parent = target->Parent();
  m_OpenTemplate = parent == m_OpenPage ? nullptr : parent;
  if (m_ActiveFont) m_FontManager.SetCurrentFont(m_ActiveFont);
  ApplyPageCoords(m_PageCoords);
  return 0;
}

void CPDF::EndOpenTemplates(const char* operation) {
  while (m_OpenTemplate) {
    const std::int32_t rc = PopTarget(operation);
    if (rc < 0) throw DOCDRV::CDrvException(rc);
  }
}

CPDFTemplate* CPDF::TemplateAt(std::int32_t handle) const noexcept {
  return m_Doc ? m_Doc->Templates.At(handle) : nullptr;
}

CPDFTemplate* CPDF::TemplateResourceAt(std::int32_t index) const noexcept {
  const CPDFTemplate* target = OpenTarget();
  if (!target || index < 0) return nullptr;
  const CPDFResources& res = target->Resources();
  std::int32_t i = 0;
  for (CPDFResGroup* group = res.FindNextOfType(nullptr, kTemplateTypeCode); group;
       group = res.FindNextOfType(group, kTemplateTypeCode)) {
    if (i++ == index) return static_cast<CPDFTemplate*>(group->Resource);
  }
  return nullptr;
}

std::int32_t CPDF::TemplateResourceHandle(std::int32_t index) const noexcept {
  const CPDFTemplate* tpl = TemplateResourceAt(index);
  return tpl ? tpl->Handle() : -1;
}

// ---------------------------------------------------------------------------
// Beginning and ending

void CPDF::OpenTemplateContent() {
  CContentWriter* writer = DrawingTarget();
  // What the caller draws into a template it began or edits is saved as a
  // whole: the content starts with "q", and the end of the template closes
  // it.
  if (writer) writer->SaveGraphicStateWritten();
}

std::int32_t CPDF::BeginTemplate(double width, double height) {
  if (!m_OutStream) return SetError(EngineErr::kNoPDFInMemory, "BeginTemplate");
  try {
    CPDFTemplate* tpl = NewTemplate();
    tpl->SetBoundingBox(TPDFRect{0, 0, static_cast<float>(width), static_cast<float>(height)});
    PushTarget(tpl, false);
    m_UserTarget = true;
    OpenTemplateContent();
    return tpl->Handle();
  } catch (const std::bad_alloc&) {
    return SetError(EngineErr::kOutOfMemory, "BeginTemplate");
  } catch (const DOCDRV::CDrvException& e) {
    return SetError(e.Code(), "BeginTemplate");
  }
}

std::int32_t CPDF::BeginTemplateEx(const TPDFBoxRect* bbox, const TPDFMatrix* matrix) {
  if (!bbox) return SetError(kNoBoundingBox, "BeginTemplateEx");
  if (!m_OutStream) return SetError(EngineErr::kNoPDFInMemory, "BeginTemplateEx");
  try {
    CPDFTemplate* tpl = NewTemplate();
    tpl->SetBoundingBox(TPDFRect{static_cast<float>(bbox->Left), static_cast<float>(bbox->Bottom),
                                 static_cast<float>(bbox->Right), static_cast<float>(bbox->Top)});
    if (matrix) {
      const double m[6] = {matrix->a, matrix->b, matrix->c, matrix->d, matrix->x, matrix->y};
      tpl->SetMatrix(m);
    } else {
      tpl->SetMatrix(nullptr);
    }
    PushTarget(tpl, false);
    m_UserTarget = true;
    OpenTemplateContent();
    return tpl->Handle();
  } catch (const std::bad_alloc&) {
    return SetError(EngineErr::kOutOfMemory, "BeginTemplateEx");
  } catch (const DOCDRV::CDrvException& e) {
    return SetError(e.Code(), "BeginTemplateEx");
  }
}

std::int32_t CPDF::EndTemplate() {
  if (!m_OpenTemplate || m_OpenTemplate->GetTypeCode() != kTemplateTypeCode)
    return SetError(kNoOpenTemplate, "EndTemplate");
  // A path that was never painted stays with the open template, so the
  // caller can still paint it.
  if (m_Writer.Attached() && m_WriterPage == m_OpenTemplate && m_Writer.SegmentCount() > 0)
    return SetError(kOpenPath, "EndTemplate");
  CPDFTemplate* target = m_OpenTemplate;
  if (m_Writer.Attached() && m_WriterPage == target && m_Writer.TagLevel() > 0) {
    // A tag still open would be closed behind the caller's back, leaving its
    // structure element without the rest of its content: the caller must
    // close every tag of the template, as of a page.
    const std::int32_t rc = SetError(kOpenTagAtTemplateEnd, "EndTemplate");
    if (!DocumentAlive() || m_OpenTemplate != target) return rc;  // the report ended the document
  }
  const std::int32_t rc = PopTarget("EndTemplate");
  if (rc < 0) return rc;
  // The line and text parameters saved when the template began are back;
  // the font is not: like a page that ends, a template leaves no font
  // chosen, and text after it needs its own SetFont.
  m_ActiveFont = nullptr;
  return 0;
}

// ---------------------------------------------------------------------------
// Editing and emptying

std::int32_t CPDF::OpenTemplateForEditing(const char* operation, CPDFTemplate* target) {
  // A template open already (or one drawn inside the open target) would
  // become its own parent.
  for (CPDFTemplate* open = OpenTarget(); open; open = open->Parent())
    if (open == target) return SetError(kSameTemplate, operation);
  try {
    PushTarget(target, false);
    m_UserTarget = true;
    OpenTemplateContent();
    return 0;
  } catch (const std::bad_alloc&) {
    return SetError(EngineErr::kOutOfMemory, operation);
  } catch (const DOCDRV::CDrvException& e) {
    return SetError(e.Code(), operation);
  }
}

std::int32_t CPDF::EditTemplate(std::int32_t index) {
  if (!OpenTarget()) return SetError(EngineErr::kNoOpenPage, "EditTemplate");
  CPDFTemplate* tpl = TemplateResourceAt(index);
  if (!tpl) return SetError(kInvalidTemplateIndex, "EditTemplate");
  return OpenTemplateForEditing("EditTemplate", tpl);
}

std::int32_t CPDF::ReadTemplate(std::int32_t index) {
  if (!OpenTarget()) return SetError(EngineErr::kNoOpenPage, "ReadTemplate");
  CPDFTemplate* tpl = TemplateResourceAt(index);
  if (!tpl) return SetError(kInvalidTemplateIndex, "ReadTemplate");
  for (CPDFTemplate* open = OpenTarget(); open; open = open->Parent())
    if (open == tpl) return SetError(kSameTemplate, "ReadTemplate");
  try {
    // No content is opened: the writer stays detached, so leaving adds
    // nothing to the template.
    PushTarget(tpl, false);
    return 0;
  } catch (const std::bad_alloc&) {
    return SetError(EngineErr::kOutOfMemory, "ReadTemplate");
  }
}

std::int32_t CPDF::EndReadTemplate() {
  if (!m_OpenTemplate || m_OpenTemplate->GetTypeCode() != kTemplateTypeCode)
    return SetError(kNoOpenTemplate, "EndReadTemplate");
  return PopTarget("EndReadTemplate");
}

std::int32_t CPDF::EditTemplate2(std::int32_t handle) {
  CPDFTemplate* tpl = TemplateAt(handle);
  if (!tpl) return SetError(EngineErr::kInvalidHandle, "EditTemplate2");
  return OpenTemplateForEditing("EditTemplate2", tpl);
}

std::int32_t CPDF::EmptyTemplate(CPDFTemplate* tpl) {
  for (CPDFTemplate* open = OpenTarget(); open; open = open->Parent())
    if (open == tpl) return kSameTemplate;
  // The template stays a resource wherever it is placed: it keeps its name
  // and use, and is written as an empty form.
  tpl->SetGroup(nullptr);
  tpl->Resources().Clear();
  return tpl->ClearContent(*this, static_cast<std::uint32_t>(m_AllocBy), false);
}

std::int32_t CPDF::DeleteTemplate(std::int32_t handle) {
  CPDFTemplate* tpl = TemplateAt(handle);
  if (!tpl) return SetError(EngineErr::kInvalidHandle, "DeleteTemplate");
  const std::int32_t rc = EmptyTemplate(tpl);
  return rc < 0 ? SetError(rc, "DeleteTemplate") : 0;
}

std::int32_t CPDF::DeleteTemplateEx(std::int32_t index) {
  if (!OpenTarget()) return SetError(EngineErr::kNoOpenPage, "DeleteTemplateEx");
  CPDFTemplate* tpl = TemplateResourceAt(index);
  if (!tpl) return SetError(kInvalidTemplateIndex, "DeleteTemplateEx");
  const std::int32_t rc = EmptyTemplate(tpl);
  return rc < 0 ? SetError(rc, "DeleteTemplateEx") : 0;
}

// ---------------------------------------------------------------------------
// Placing

std::int32_t CPDF::PlaceTemplate(std::int32_t handle, double posX, double posY, double width, double height) {
  CPDFTemplate* target = OpenTarget();
  if (!target) return SetError(EngineErr::kNoOpenPage, "PlaceTemplate");
  CPDFTemplate* tpl = TemplateAt(handle);
  if (!tpl) return SetError(EngineErr::kInvalidHandle, "PlaceTemplate");
  // A template drawn inside itself, directly or through others, would
  // never end.
  if (DrawsTemplate(tpl, target, 0)) return SetError(kSameTemplate, "PlaceTemplate");
  try {
    CContentWriter* writer = DrawingTarget();
    if (!writer) return SetError(EngineErr::kNoOpenPage, "PlaceTemplate");
    if (target->Resources().AddResource(tpl) < 0) return SetError(EngineErr::kOutOfMemory, "PlaceTemplate");
    tpl->SetUsed();
    const TPDFRect& box = tpl->MediaBox();
    const double w0 = static_cast<double>(box.x2) - box.x1;
    const double h0 = static_cast<double>(box.y2) - box.y1;
    double sx, sy;
    PlacementScale(w0, h0, width, height, sx, sy);
    double x = posX, y = posY;
    if (sx < 0) x -= w0 * sx;
    if (sy < 0) y -= h0 * sy;
    double m[6] = {sx, 0, 0, sy, x, y};
    if (m_PageCoords == 1) {
      m[3] = -sy;
      m[5] = y + h0 * sy;
    }
    if (!std::isfinite(m[0]) || !std::isfinite(m[3]) || !std::isfinite(m[4]) || !std::isfinite(m[5]))
      return SetError(EngineErr::kInvalidValue, "PlaceTemplate");
    m_TextWriter.EndText();
    writer->PlaceTemplate(m, tpl->GetName());
    return 0;
  } catch (const std::bad_alloc&) {
    return SetError(EngineErr::kOutOfMemory, "PlaceTemplate");
  } catch (const DOCDRV::CDrvException& e) {
    return SetError(e.Code(), "PlaceTemplate");
  }
}

void CPDF::PlacementScale(double w0, double h0, double width, double height, double& sx, double& sy) noexcept {
  const double iw = std::trunc(width), ih = std::trunc(height);
  // A natural size of zero cannot be scaled: the size given is used as it is.
  double wd = (iw == 0 || iw == -1) ? 1.0 : w0;
  double hd = (ih == 0 || ih == -1) ? 1.0 : h0;
  if (wd == 0) wd = 1.0;
  if (hd == 0) hd = 1.0;
  if (iw == 0 && ih == 0) {
    sx = sy = 1.0;
  } else if (iw == 0) {
    sx = std::fabs(height) / hd;
    sy = height / hd;
  } else if (ih == 0) {
    sx = width / wd;
    sy = std::fabs(width) / wd;
  } else {
    sx = width / wd;
    sy = height / hd;
  }
}

std::int32_t CPDF::PlaceTemplateEx(std::int32_t handle, double posX, double posY, double width, double height) {
  const char* op = "PlaceTemplate";
  CPDFTemplate* target = OpenTarget();
  if (!target) return SetError(EngineErr::kNoOpenPage, op);
  CPDFTemplate* tpl = TemplateAt(handle);
  if (!tpl) return SetError(EngineErr::kInvalidHandle, op);
  if (DrawsTemplate(tpl, target, 0)) return SetError(kSameTemplate, op);
  try {
    CContentWriter* writer = DrawingTarget();
    if (!writer) return SetError(EngineErr::kNoOpenPage, op);
    if (target->Resources().AddResource(tpl) < 0) return SetError(EngineErr::kOutOfMemory, op);
    tpl->SetUsed();
    // The crop box when there is one, else the bounding box, turned by the
    // template's rotation.
    TPDFRect box = tpl->MediaBox();
    TPDFRect crop;
    const bool cropped = tpl->GetBox(pbCropBox, crop) != 0;
    if (cropped) box = crop;
    const std::int32_t rotation = tpl->Rotation();
    const bool turned = rotation == 90 || rotation == 270 || rotation == -90 || rotation == -270;
    const double bw = static_cast<double>(box.x2) - box.x1, bh = static_cast<double>(box.y2) - box.y1;
    const double m0 = turned ? bh : bw, l0 = turned ? bw : bh;
    double ox = -box.x1, oy = -box.y1;
    if (rotation == 90 || rotation == -270) {
      ox = -box.y1;
      oy = box.x2;
    } else if (rotation == 180 || rotation == -180) {
      ox = box.x2;
      oy = box.y2;
    } else if (rotation == 270 || rotation == -90) {
      ox = box.y2;
      oy = -box.x1;
    }
    double sx, sy;
    PlacementScale(m0, l0, width, height, sx, sy);
    if (std::trunc(width) == 0 || std::trunc(height) == 0) {
      width = m0 * sx;
      height = l0 * sy;
    }
    const double d = l0 * sy;
    double x = posX, y = posY;
    if (sx < 0) x -= m0 * sx;
    if (sy < 0) y -= d;
    const double angle = -rotation * 0.017453292519943295;
    double c = std::cos(angle), s = std::sin(angle);
    if (std::fabs(c) < 0.0001) c = 0;
    if (std::fabs(s) < 0.0001) s = 0;
    double m[6];
    if (m_PageCoords == 1) {
      const double t[6] = {sx * c, -sy * s, -sx * s, -sy * c, x + sx * ox, y + d - sy * oy};
      std::copy(t, t + 6, m);
    } else {
      const double t[6] = {sx * c, sy * s, -sx * s, sy * c, x + sx * ox, y + sy * oy};
      std::copy(t, t + 6, m);
    }
    for (double v : m)
      if (!std::isfinite(v)) return SetError(EngineErr::kInvalidValue, op);
    m_TextWriter.EndText();
    if (cropped) {
      // Only the placement area shows.
      StoreTextGState(writer->State().Text);
      writer->SaveGraphicState();
      writer->Rectangle(x, y, width, height);
      writer->ClipPath(false, 10);
    }
    writer->PlaceTemplate(m, tpl->GetName());
    if (cropped) writer->RestoreGraphicState();
    return 0;
  } catch (const std::bad_alloc&) {
    return SetError(EngineErr::kOutOfMemory, op);
  } catch (const DOCDRV::CDrvException& e) {
    return SetError(e.Code(), op);
  }
}

std::int32_t CPDF::AutoTemplate(std::int32_t handle, double posX, double posY, double width, double height) {
  CPDFTemplate* tpl = TemplateAt(handle);
  if (!tpl) return SetError(EngineErr::kInvalidHandle, "AutoTemplate");
  for (const TAutoTemplate& entry : m_AutoTemplates)
    if (entry.Template == tpl) return 0;  // the first position stays
  try {
    m_AutoTemplates.push_back(TAutoTemplate{posX, posY, width, height, tpl});
  } catch (const std::bad_alloc&) {
    return SetError(EngineErr::kOutOfMemory, "AutoTemplate");
  }
  return 0;
}

std::int32_t CPDF::ClearAutoTemplates() {
  m_AutoTemplates.clear();
  return 0;
}

void CPDF::PlaceAutoTemplates() {
  if (m_AutoTemplates.empty()) return;
  CPDFTemplate* target = OpenTarget();
  CContentWriter* writer = DrawingTarget();
  if (!target || !writer) return;
  for (const TAutoTemplate& entry : m_AutoTemplates) {
    CPDFTemplate* tpl = entry.Template;
    if (target->Resources().AddResource(tpl) < 0) throw DOCDRV::CDrvException(EngineErr::kOutOfMemory);
    tpl->SetUsed();
    const TPDFRect& box = tpl->MediaBox();
    const double h0 = static_cast<double>(box.y2) - box.y1;
    double sx, sy;
    PlacementScale(static_cast<double>(box.x2) - box.x1, h0, entry.Width, entry.Height, sx, sy);
    double m[6] = {sx, 0, 0, sy, entry.X, entry.Y};
    if (m_PageCoords == 1) {
      m[5] = entry.Y + h0 * sy;
      m[3] = -sy;
    }
    writer->PlaceTemplate(m, tpl->GetName());
  }
}

std::int32_t CPDF::PlaceTemplByMatrix(std::int32_t handle) {
  CPDFTemplate* target = OpenTarget();
  if (!target) return SetError(EngineErr::kNoOpenPage, "PlaceTemplByMatrix");
  CPDFTemplate* tpl = TemplateAt(handle);
  if (!tpl) return SetError(EngineErr::kInvalidHandle, "PlaceTemplByMatrix");
  if (DrawsTemplate(tpl, target, 0)) return SetError(kSameTemplate, "PlaceTemplByMatrix");
  try {
    CContentWriter* writer = DrawingTarget();
    if (!writer) return SetError(EngineErr::kNoOpenPage, "PlaceTemplByMatrix");
    if (target->Resources().AddResource(tpl) < 0) return SetError(EngineErr::kOutOfMemory, "PlaceTemplByMatrix");
    tpl->SetUsed();
    m_TextWriter.EndText();
    // The template's space is the current user space.
    writer->PlaceXObjectRaw(writer->Matrix(), tpl->GetName());
    return 0;
  } catch (const std::bad_alloc&) {
    return SetError(EngineErr::kOutOfMemory, "PlaceTemplByMatrix");
  } catch (const DOCDRV::CDrvException& e) {
    return SetError(e.Code(), "PlaceTemplByMatrix");
  }
}

// ---------------------------------------------------------------------------
// Queries

std::int32_t CPDF::GetTemplCount() {
  const CPDFTemplate* target = OpenTarget();
  if (!target) return SetError(EngineErr::kNoOpenPage, "GetTemplCount");
  return target->Resources().CountOfType(kTemplateTypeCode);
}

std::int32_t CPDF::GetTemplHandle() {
  if (!m_OpenTemplate || m_OpenTemplate->GetTypeCode() != kTemplateTypeCode)
    return SetError(kNoOpenTemplate, "GetTemplHandle");
  return m_OpenTemplate->Handle();
}

double CPDF::GetTemplWidth(std::int32_t handle) {
  if (!m_Doc) return SetError(EngineErr::kNoPDFInMemory, "GetTemplWidth");
  const CPDFTemplate* tpl = TemplateAt(handle);
  if (!tpl) return SetError(EngineErr::kInvalidHandle, "GetTemplWidth");
  return static_cast<double>(tpl->MediaBox().x2) - tpl->MediaBox().x1;
}

double CPDF::GetTemplHeight(std::int32_t handle) {
  if (!m_Doc) return SetError(EngineErr::kNoPDFInMemory, "GetTemplHeight");
  const CPDFTemplate* tpl = TemplateAt(handle);
  if (!tpl) return SetError(EngineErr::kInvalidHandle, "GetTemplHeight");
  return static_cast<double>(tpl->MediaBox().y2) - tpl->MediaBox().y1;
}

} // namespace Tarvoni
