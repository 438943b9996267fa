// Services shared by the bookmark, action and destination operations of the
// engine object: texts, destinations in user coordinates and the error frame.
#include <cstring>
#include <new>
#include <string>

#include "foundation/drv_exception.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/cpdf_navigation.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/document/pdf_document.h"

namespace Tarvoni {

namespace {
using Tarvoni::EngineFlags::gfAnsiStringIsUTF8;
} // namespace

std::uint32_t NavTextLength(const char* text) noexcept {
  return text ? static_cast<std::uint32_t>(std::strlen(text)) : 0u;
}

std::uint32_t NavTextLength(const std::uint16_t* text) noexcept {
  std::uint32_t n = 0;
  if (text)
    while (text[n]) ++n;
  return n;
}

void NavCheck(std::int32_t rc) {
  if (rc < 0) throw DOCDRV::CDrvException(rc);
}

CPDFNavigation& CPDF::Navigation() { return Doc().Navigation; }

void CPDF::StoreNavText(DOCDRV::CString& target, const char* text8, const std::uint16_t* text16) {
  if (text8) {
    const std::uint32_t length = NavTextLength(text8);
    if ((m_GStateFlags & gfAnsiStringIsUTF8) && length > 0) {
      DOCDRV::TUnicodeSlot* wide = m_UniBuf.UTF8ToUTF16(text8, length, &m_ErrLog);
      if (!wide) throw std::bad_alloc();
      NavCheck(target.SetUnicode(wide->Units(), NavTextLength(wide->Units())));
      return;
    }
    NavCheck(target.SetValue(text8, length, DOCDRV::CString::kWinAnsi));
    return;
  }
  NavCheck(target.SetUnicode(text16, NavTextLength(text16)));
}

std::u16string CPDF::NavUTF8Text(const char* text) {
  if (!text || !*text) return std::u16string();
  DOCDRV::TUnicodeSlot* wide = m_UniBuf.UTF8ToUTF16(text, NavTextLength(text), &m_ErrLog);
  if (!wide) throw std::bad_alloc();
  // The slot is reused by the next conversion: the text is copied.
  return std::u16string(reinterpret_cast<const char16_t*>(wide->Units()), NavTextLength(wide->Units()));
}

std::int32_t CPDF::SetDestination(CPDFDest& dest, std::uint32_t page, std::int32_t type, double a, double b,
                                  double c, double d) {
  if (page != 0) dest.Page = static_cast<std::int32_t>(page - 1);
  // User coordinates: top-down pages measure from the top edge of the
  // target page (of the page being made when it does not exist yet).
  const CPDFPage* target = dest.IsRemote() ? nullptr : PageAt(dest.Page);
  const double top = target ? target->MediaBox().y2 : m_OriginY;
  auto x = [&](double v) { return static_cast<float>(v + m_OriginX); };
  auto y = [&](double v) { return static_cast<float>(m_PageCoords == 1 ? top - v : v + m_OriginY); };
  switch (type) {
    case dtXY_Zoom:
      dest.A = x(a), dest.B = y(b), dest.C = static_cast<float>(c), dest.D = 0;
      break;
    case dtFitH_Top:
    case dtFitBH_Top:
      dest.A = y(a), dest.B = dest.C = dest.D = 0;
      break;
    case dtFitV_Left:
    case dtFitBV_Left:
      dest.A = x(a), dest.B = dest.C = dest.D = 0;
      break;
    default:
      // Fit, FitB and unknown types keep all four values as a rectangle;
      // the writer leaves them out for Fit and FitB.
      dest.A = x(a), dest.B = y(b), dest.C = x(c), dest.D = y(d);
      break;
  }
  dest.Type = type;
  return type;
}

} // namespace Tarvoni
