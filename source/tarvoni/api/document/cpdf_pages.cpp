// Pages of the engine object: appending and opening pages, formats, boxes,
// orientation, the user coordinate system and the order of pages.
#include <cmath>
#include <cstring>
#include <new>

#include "foundation/drv_exception.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/document/pdf_object_access.h"
#include "tarvoni/document/pdf_page_ref.h"
#include "tarvoni/import/pdf_file.h"

namespace Tarvoni {

namespace {
// Paper formats by host constant (pfDIN_A3 .. pfUS_Letter): width, height in points.
constexpr float kPageFormats[][2] = {
    {842, 1191}, {595, 842}, {419, 595}, {709, 1001}, {499, 709}, {354, 499}, {918, 1298},
    {649, 918},  {459, 649}, {323, 459}, {323, 649},  {312, 624}, {624, 879}, {439, 624},
    {312, 439},  {312, 624}, {439, 632}, {317, 632},  {612, 1008}, {612, 792}};
constexpr std::uint32_t kPageFormatCount = sizeof(kPageFormats) / sizeof(kPageFormats[0]);

TPDFRect ToRect(const float box[4]) { return TPDFRect{box[0], box[1], box[2], box[3]}; }

// Row-vector product r = a x b (a is applied first).
void Multiply(const double* a, const double* b, double* r) noexcept {
  const double t[6] = {a[0] * b[0] + a[1] * b[2],        a[0] * b[1] + a[1] * b[3],
                       a[2] * b[0] + a[3] * b[2],        a[2] * b[1] + a[3] * b[3],
                       a[4] * b[0] + a[5] * b[2] + b[4], a[4] * b[1] + a[5] * b[3] + b[5]};
  std::memcpy(r, t, sizeof(t));
}
} // namespace

std::int32_t CPDF::PageIndexOf(const CPDFPage* page) const noexcept {
  for (std::int32_t i = 0; i < PageCount(); ++i)
    if (PageAt(i) == page) return i;
  return -1;
}

void CPDF::ResetDrawingState() noexcept {
  // A page begins with the text and line state of a new document.
  m_LineWidth = 1.0;
  m_MiterLimit = 10.0;
  m_TextScaling = 100.0;
  m_CharSpacing = m_WordSpacing = m_Leading = m_TextRise = 0;
  m_FontWeight = 1000;
  ResetPageGraphicsState();
  // Content begun now is tagged only when the document has its structure
  // tree already.
  m_Writer.SetStructured(CurrentStructTree() != nullptr);
}

CPDFPage* CPDF::AppendPageOfFormat() {
  CPDFPage* page = AppendPage();
  page->SetBox(pbMediaBox, ToRect(m_DefMediaBox));
  page->SetRotation(m_Orientation);
  if (m_DefCropBox[2] - m_DefCropBox[0] > 10.0f) {
    const std::int32_t rc = page->SetBox(pbCropBox, ToRect(m_DefCropBox));
    if (rc < 0) throw DOCDRV::CDrvException(rc);
  }
  return page;
}

void CPDF::TakePageFormat(const CPDFTemplate& page) {
  const TPDFRect media = page.MediaBox();
  m_DefMediaBox[0] = media.x1;
  m_DefMediaBox[1] = media.y1;
  m_DefMediaBox[2] = media.x2;
  m_DefMediaBox[3] = media.y2;
  // A page without a crop box shows its whole media box: a crop box of the
  // format before would cut later pages of this one.
  TPDFRect crop;
  if (!page.GetBox(pbCropBox, crop)) crop = TPDFRect{};
  m_DefCropBox[0] = crop.x1;
  m_DefCropBox[1] = crop.y1;
  m_DefCropBox[2] = crop.x2;
  m_DefCropBox[3] = crop.y2;
  ApplyPageCoords(m_PageCoords);
}

std::int32_t CPDF::AppendPageEx(const char* operation, bool openContent) {
  if (OpenTarget()) return SetError(EngineErr::kOpenPage, operation);
  if (!m_OutStream) return SetError(EngineErr::kNoPDFInMemory, operation);
  try {
    m_OpenPage = AppendPageOfFormat();
  } catch (const std::bad_alloc&) {
    m_OpenPage = nullptr;
    return SetError(DOCDRV::E_OUT_OF_MEMORY, operation);
  } catch (const DOCDRV::CDrvException& e) {
    m_OpenPage = nullptr;
    return SetError(e.Code(), operation);
  }
  if (openContent) {
    ResetDrawingState();
    ApplyPageCoords(m_PageCoords);
    // The page's key comes before anything placed on it, the automatic
    // templates included.
    const std::int32_t rc = BeginPageStructure(operation);
    if (rc < 0) return rc;
    try {
      PlaceAutoTemplates();
    } catch (const std::bad_alloc&) {
      return SetError(EngineErr::kOutOfMemory, operation);
    } catch (const DOCDRV::CDrvException& e) {
      return SetError(e.Code(), operation);
    }
  }
  return 0;
}

std::int32_t CPDF::Append() { return AppendPageEx("Append", true); }

std::int32_t CPDF::EditPage(std::int32_t pageNum) {
  if (OpenTarget()) return SetError(EngineErr::kOpenPage, "EditPage");
  if (!m_OutStream) return SetError(EngineErr::kNoPDFInMemory, "EditPage");
  while (PageCount() < pageNum) {
    std::int32_t rc = AppendPageEx("EditPage", true);
    if (rc < 0) return rc;
    if (PageCount() < pageNum) {
      rc = EndPageEx("EditPage", true);
      if (rc < 0) return rc;
    }
  }
  // A page written early is in the file already: it cannot take more content.
  if (pageNum < 1 || pageNum <= Doc().PagesFlushed) return SetError(EngineErr::kInvalidPageNum, "EditPage");
  try {
    // Content compressed when the page was closed becomes plain again, so
    // that new content goes on where the old ends.
    FinishPageCompression();
    for (DOCDRV::CStreamObj* stream : PageAt(pageNum - 1)->ContentList()) {
      if (stream->ClosedPageLevel == 0) continue;
      StreamDecompress(stream);
      stream->ClosedPageLevel = 0;
    }
  } catch (const DOCDRV::CDrvException& e) {
    return SetError(e.Code(), "EditPage");
  }
  m_OpenPage = PageAt(pageNum - 1);
  const std::int32_t rc = m_OpenPage->BeginContent(*this, static_cast<std::uint32_t>(m_AllocBy));
  if (rc < 0) {
    m_OpenPage = nullptr;
    return SetError(rc, "EditPage");
  }
  ResetDrawingState();
  m_Opacity = 1.0;
  ApplyPageCoords(m_PageCoords);
  return BeginPageStructure("EditPage");
}

void CPDF::PageCoordsOrigin(std::int32_t mode, double& x, double& y, double& flipHeight) const {
  TPDFRect media;
  TPDFRect visible;
  if (const CPDFTemplate* target = OpenTarget()) {
    media = target->MediaBox();
    visible = media;
    TPDFRect crop;
    if ((m_Options & kOptVisibleCoords) && target->GetBox(pbCropBox, crop)) visible = crop;
  } else {
    media = ToRect(m_DefMediaBox);
    visible = (m_DefCropBox[3] - m_DefCropBox[1] > 1.0f) ? ToRect(m_DefCropBox) : media;
  }
  const bool useVisible = (m_Options & kOptVisibleCoords) != 0;
  flipHeight = m_FlipHeight;
  if (mode == 1) {
    if (useVisible) {
      x = visible.x1;
      y = visible.y2;
      flipHeight = static_cast<double>(visible.y2) - visible.y1;
    } else {
      x = 0;
      y = media.y2;
      flipHeight = media.y2;
    }
  } else {
    x = useVisible ? visible.x1 : 0;
    y = useVisible ? visible.y1 : 0;
  }
}

void CPDF::ApplyPageCoords(std::int32_t mode) {
  PageCoordsOrigin(mode, m_OriginX, m_OriginY, m_FlipHeight);
  // The writer matrix is built from the user matrix again.
  m_HasDirectMatrix = false;
  // The open page's writer maps later points with the new coordinate system.
  if (OpenTarget() && m_Writer.Attached() && m_WriterPage == OpenTarget()) UpdateWriterMatrix();
}

std::int32_t CPDF::SetPageCoords(std::int32_t mode) {
  m_PageCoords = mode == 1 ? 1 : 0;
  m_TopDown = m_PageCoords == 1;
  ApplyPageCoords(m_PageCoords);
  return 0;
}

std::int32_t CPDF::GetPageCoords() { return m_PageCoords; }

std::int32_t CPDF::SetPageFormat(std::int32_t format) {
  if (static_cast<std::uint32_t>(format) >= kPageFormatCount) return SetError(EngineErr::kEnumUndefined, "SetPageFormat");
  SetPageSize(true, kPageFormats[format][0]);
  SetPageSize(false, kPageFormats[format][1]);
  return 0;
}

void CPDF::SetPageSize(bool width, double value) {
  const int low = width ? 0 : 1;
  const int high = width ? 2 : 3;
  m_DefMediaBox[low] = 0;
  m_DefMediaBox[high] = static_cast<float>(value);
  if (m_OpenPage) {
    TPDFRect media = m_OpenPage->MediaBox();
    (width ? media.x1 : media.y1) = 0;
    (width ? media.x2 : media.y2) = static_cast<float>(value);
    m_OpenPage->SetBox(pbMediaBox, media);
  }
  ApplyPageCoords(m_PageCoords);
}

std::int32_t CPDF::SetPageWidth(double value) {
  // NaN fails the comparison too.
  if (!(value > 0) || value > 3.0e38) return SetError(EngineErr::kInvalidValue, "SetPageWidth");
  SetPageSize(true, value);
  return 0;
}

std::int32_t CPDF::SetPageHeight(double value) {
  if (!(value > 0) || value > 3.0e38) return SetError(EngineErr::kInvalidValue, "SetPageHeight");
  SetPageSize(false, value);
  return 0;
}

double CPDF::GetPageWidth() {
  const bool useVisible = (m_Options & kOptVisibleCoords) != 0;
  if (m_OpenPage) {
    TPDFRect box = m_OpenPage->MediaBox();
    TPDFRect crop;
    if (useVisible && m_OpenPage->GetBox(pbCropBox, crop)) box = crop;
    return static_cast<double>(box.x2) - box.x1;
  }
  if (useVisible && m_DefCropBox[2] - m_DefCropBox[0] > 1.0f)
    return static_cast<double>(m_DefCropBox[2]) - m_DefCropBox[0];
  return static_cast<double>(m_DefMediaBox[2]) - m_DefMediaBox[0];
}

double CPDF::GetPageHeight() {
  const bool useVisible = (m_Options & kOptVisibleCoords) != 0;
  if (m_OpenPage) {
    TPDFRect box = m_OpenPage->MediaBox();
    TPDFRect crop;
    if (useVisible && m_OpenPage->GetBox(pbCropBox, crop)) box = crop;
    return static_cast<double>(box.y2) - box.y1;
  }
  if (useVisible && m_DefCropBox[3] - m_DefCropBox[1] > 1.0f)
    return static_cast<double>(m_DefCropBox[3]) - m_DefCropBox[1];
  return static_cast<double>(m_DefMediaBox[3]) - m_DefMediaBox[1];
}

std::int32_t CPDF::SetOrientation(std::int32_t degrees) {
  if (degrees % 90 != 0) return SetError(EngineErr::kOrientation, "SetOrientation");
  m_Orientation = degrees;
  if (m_OpenPage) m_OpenPage->SetRotation(degrees % 360);
  return 0;
}

std::int32_t CPDF::GetOrientation() { return m_OpenPage ? m_OpenPage->Rotation() : m_Orientation; }

void CPDF::SetDisplayedPageMatrix(std::int32_t degrees) {
  TPDFRect b = m_OpenPage->MediaBox();
  TPDFRect crop;
  if (m_OpenPage->GetBox(pbCropBox, crop)) b = crop;
  const double x1 = b.x1, y1 = b.y1, x2 = b.x2, y2 = b.y2;
  // D maps a point of the displayed page (origin at its lower left corner)
  // to the page's own coordinates; viewers turn the page clockwise.
  double d[6] = {1, 0, 0, 1, x1, y1};
  double displayedHeight = y2 - y1;
  if (degrees == 90) {
    const double m[6] = {0, 1, -1, 0, x2, y1};
    std::memcpy(d, m, sizeof(m));
    displayedHeight = x2 - x1;
  } else if (degrees == 180) {
    const double m[6] = {-1, 0, 0, -1, x2, y2};
    std::memcpy(d, m, sizeof(m));
  } else if (degrees == 270) {
    const double m[6] = {0, -1, 1, 0, x1, y2};
    std::memcpy(d, m, sizeof(m));
    displayedHeight = x2 - x1;
  }
  const bool topDown = m_PageCoords == 1;
  if (topDown) {
    const double flip[6] = {1, 0, 0, -1, 0, displayedHeight};
    Multiply(flip, d, d);
  }
  // The writer applies the page-coordinate transform after the user matrix:
  // the user matrix is D followed by the inverse of that transform.
  const double s = topDown ? -1.0 : 1.0;
  const double inverse[6] = {1, 0, 0, s, -m_OriginX, -s * m_OriginY};
  double* u = m_Writer.State().UserMatrix;
  Multiply(d, inverse, u);
  if (m_Writer.Attached() && m_WriterPage == m_OpenPage) UpdateWriterMatrix();
}

std::int32_t CPDF::SetOrientationEx(std::int32_t degrees) {
  if (degrees % 90 != 0) return SetError(EngineErr::kOrientation, "SetOrientationEx");
  if (!m_OpenPage) return SetError(EngineErr::kNoOpenPage, "SetOrientationEx");
  m_Options |= kOptVisibleCoords;  // stays on
  const std::int32_t v = degrees % 360;
  // A quarter turn lays the page on its side: its boxes swap width and height
  // so that the turned page shows the size it had.
  if (v == 90 || v == -270 || v == 270 || v == -90) m_OpenPage->SwapOrientation();
  m_OpenPage->SetRotation(v);
  // Annotations and fields placed from now on turn with the page.
  m_OpenPage->SetFlags(kTplTurnedCoordinates);
  // The coordinate mode stays; its origin now lies on the turned boxes.
  ApplyPageCoords(m_PageCoords);
  SetDisplayedPageMatrix(v < 0 ? v + 360 : v);
  return 0;
}

std::int32_t CPDF::SetBBox(std::int32_t box, double x1, double y1, double x2, double y2) {
  if (static_cast<std::uint32_t>(box) > pbMediaBox) return SetError(EngineErr::kEnumUndefined, "SetBBox");
  if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2))
    return SetError(EngineErr::kInvalidValue, "SetBBox");
  const TPDFRect rect{static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2),
                      static_cast<float>(y2)};
  if (box == pbMediaBox && rect.x2 - rect.x1 < 1.0f) return SetError(EngineErr::kInvalidValue, "SetBBox");
  if (!m_OpenPage && box != pbCropBox && box != pbMediaBox) return SetError(EngineErr::kNoOpenPage, "SetBBox");
  if (m_OpenPage) {
    const std::int32_t rc = m_OpenPage->SetBox(box, rect);
    if (rc < 0) return SetError(rc, "SetBBox");
  }
  float* target = box == pbCropBox ? m_DefCropBox : box == pbMediaBox ? m_DefMediaBox : nullptr;
  if (target) {
    target[0] = rect.x1;
    target[1] = rect.y1;
    target[2] = rect.x2;
    target[3] = rect.y2;
  }
  ApplyPageCoords(m_PageCoords);
  return 0;
}

std::int32_t CPDF::GetBBox(std::int32_t box, TPDFBoxRect* rect) {
  if (!m_OpenPage) return SetError(EngineErr::kNoOpenPage, "GetBBox");
  if (!rect) return SetError(EngineErr::kNullPointer, "GetBBox");
  if (static_cast<std::uint32_t>(box) > pbMediaBox) return -1;
  TPDFRect r;
  if (!m_OpenPage->GetBox(box, r)) return -1;
  rect->Left = r.x1;
  rect->Bottom = r.y1;
  rect->Right = r.x2;
  rect->Top = r.y2;
  return 0;
}

std::int32_t CPDF::GetPageCount() { return PageCount(); }

std::int32_t CPDF::GetPageNum() {
  if (!m_OpenPage) return SetError(EngineErr::kNoOpenPage, "GetPageNum");
  return PageIndexOf(m_OpenPage) + 1;
}

CPDFPage* CPDF::GetPageObject(std::int32_t pageNum) {
  if (pageNum < 1 || pageNum > PageCount()) {
    SetError(EngineErr::kPageNotFound, "GetPageObject");
    return nullptr;
  }
  // The caller may look into the page's content: it must be in place.
  const std::int32_t compressed = m_PageCompressor.Finish();
  if (compressed < 0) SetError(compressed, "GetPageObject");
  return PageAt(pageNum - 1);
}

double CPDF::GetUserUnit() {
  if (!m_OpenPage) {
    SetError(EngineErr::kNoOpenPage, "GetUserUnit");
    return 1.0;
  }
  return m_OpenPage->GetUserUnit();
}

std::int32_t CPDF::SetUserUnit(double value) {
  if (!(value >= 0.01 && value <= 75.0)) return SetError(EngineErr::kInvalidValue, "SetUserUnit");
  if (!m_OpenPage) return SetError(EngineErr::kNoOpenPage, "SetUserUnit");
  m_OpenPage->SetUserUnit(static_cast<float>(value));
  return 0;
}

void CPDF::PagesRearranged(const std::function<std::int32_t(std::int32_t)>& newIndex) {
  if (m_ImportFile) m_ImportFile->DocPagesRearranged(newIndex);
  DOCDRV::CTArrayE<DOCDRV::CBaseObject>& objects = Doc().Objects;
  for (std::int32_t i = 0; i < objects.Count(); ++i) {
    auto* ref = objects[i] && objects[i]->GetTypeCode() == DOCDRV::otPageRef ? static_cast<CPDFPageRef*>(objects[i]) : nullptr;
    if (ref && ref->PageIndex >= 0) ref->PageIndex = newIndex(ref->PageIndex);
  }
}

std::int32_t CPDF::ExchangePages(std::int32_t first, std::int32_t second) {
  if (m_OpenPage) return SetError(EngineErr::kOpenPage, "ExchangePages");
  const std::int32_t count = PageCount();
  if (first < 1 || second < 1 || first > count || second > count)
    return SetError(EngineErr::kPageNotFound, "ExchangePages");
  // Pages written early keep their place in the file.
  if (first <= Doc().PagesFlushed || second <= Doc().PagesFlushed)
    return SetError(EngineErr::kInvalidPageNum, "ExchangePages");
  CPDFPage** items = Doc().Pages.Items();
  std::swap(items[first - 1], items[second - 1]);
  Doc().Navigation.SwapPages(first - 1, second - 1);
  PagesRearranged([first, second](std::int32_t index) {
    return index == first - 1 ? second - 1 : index == second - 1 ? first - 1 : index;
  });
  return 0;
}

std::int32_t CPDF::MovePage(std::int32_t source, std::int32_t target) {
  if (m_OpenPage) return SetError(EngineErr::kOpenPage, "MovePage");
  if (source < 1 || target < 1 || source > PageCount()) return SetError(EngineErr::kPageNotFound, "MovePage");
  if (source <= Doc().PagesFlushed || target <= Doc().PagesFlushed)
    return SetError(EngineErr::kInvalidPageNum, "MovePage");
  if (target > PageCount()) {
    std::int32_t rc = EditPage(target);
    if (rc < 0) return rc;
    rc = EndPageEx("EndPage", true);
    if (rc < 0) return rc;
  }
  CPDFPage** items = Doc().Pages.Items();
  // The page travels by exchanges of neighbours, keeping the order of the others.
  CPDFNavigation& nav = Doc().Navigation;
  for (std::int32_t i = source; i < target; ++i) {
    std::swap(items[i - 1], items[i]);
    nav.SwapPages(i - 1, i);
  }
  for (std::int32_t i = source; i > target; --i) {
    std::swap(items[i - 1], items[i - 2]);
    nav.SwapPages(i - 1, i - 2);
  }
  PagesRearranged([from = source - 1, to = target - 1](std::int32_t index) {
    if (index == from) return to;
    if (from < to && index > from && index <= to) return index - 1;
    if (to < from && index >= to && index < from) return index + 1;
    return index;
  });
  return 0;
}

std::int32_t CPDF::DeletePage(std::int32_t pageNum) {
  if (m_OpenPage) return SetError(EngineErr::kOpenPage, "DeletePage");
  const std::int32_t count = PageCount();
  if (pageNum < 1 || pageNum > count) return SetError(EngineErr::kPageNotFound, "DeletePage");
  if (pageNum <= Doc().PagesFlushed) return SetError(EngineErr::kInvalidPageNum, "DeletePage");
  const std::int32_t compressed = m_PageCompressor.Finish();
  if (compressed < 0) return SetError(compressed, "DeletePage");
  DOCDRV::CTArrayE<CPDFPage>& pages = Doc().Pages;
  CPDFPage** items = pages.Items();
  CPDFPage* page = items[pageNum - 1];
  ForgetPageNavigation(page);
  // The page's content streams belong to the document's stream list; those
  // no other page or template shares go with the page.
  page->ClearContent(*this, 0, false);
  if (DOCDRV::CStreamObj* metadata = page->Metadata()) {
    page->SetMetadataStream(nullptr);
    DeleteStreamObject(metadata);
  }
  for (std::int32_t i = pageNum - 1; i + 1 < count; ++i) items[i] = items[i + 1];
  items[count - 1] = page;
  pages.DeleteLast();
  Doc().Navigation.PageDeleted(pageNum - 1);
  PagesRearranged([deleted = pageNum - 1](std::int32_t index) {
    return index == deleted ? -1 : index > deleted ? index - 1 : index;
  });
  return count - 1;
}

} // namespace Tarvoni
