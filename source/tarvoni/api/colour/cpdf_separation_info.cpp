// Separation information: the page of a pre-separated job names the
// colorant it stands for and, through a shared dictionary, the other pages
// of the same colorant.
#include <cstring>
#include <memory>
#include <new>

#include "foundation/drv_exception.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/colour/pdf_devicen_colorspace.h"
#include "tarvoni/colour/pdf_separation_colorspace.h"
#include "tarvoni/document/pdf_template.h"

namespace Tarvoni {

namespace {
// The colorant text without its leading "/".
const char* BareText(const DOCDRV::CPDFName& name) {
  const char* text = name.Text();
  // A name without text gives an empty string, so callers can compare and store the result without
  // a null test. "/Gold" gives "Gold".
  if (!text) return "";
  return *text == '/' ? text + 1 : text;
}
} // namespace

// Links the open page to the dictionary of the separation's colorant, creating it on first use.
// Pages that name the same colorant thus share one object, found by comparing the text without its
// slash.
std::int32_t CPDF::SetSeparationInfo(std::uint32_t handle) {
  static constexpr const char* kOp = "SetSeparationInfo";
  CPDFPage* page = m_OpenPage;
  if (!page) return SetError(EngineErr::kNoOpenPage, kOp);
  // A handle above 0x7FFFFFFF would turn negative in the cast, so it is refused before the lookup.
  IPDFColorSpace* space = handle <= 0x7FFFFFFFu ? m_ColorSpaces.At(static_cast<std::int32_t>(handle)) : nullptr;
  if (!space || space->Kind() != esSeparation) return SetError(EngineErr::kInvalidHandle, kOp);
  auto* sep = static_cast<CSeparationColorSpace*>(space);
  const char* colorant = BareText(sep->Colorant());
  CPDFSeparationInfo* info = nullptr;
  // Searched from both ends at once; the first match from either end wins.
  if (!m_SeparationInfos.empty()) {
    std::size_t lo = 0, hi = m_SeparationInfos.size() - 1;
    while (lo <= hi && !info) {
      if (m_SeparationInfos[lo]->DeviceColorant() == colorant) info = m_SeparationInfos[lo].get();
      else if (m_SeparationInfos[hi]->DeviceColorant() == colorant) info = m_SeparationInfos[hi].get();
      ++lo;
      // hi is unsigned and would wrap round below zero. With a single entry both ends are 0, that
      // entry is tested once and the loop ends here.
      if (hi == 0) break;
      --hi;
    }
  }
  try {
    if (!info) {
      auto created = std::make_unique<CPDFSeparationInfo>();
      info = created.get();
      // The vector holds owning pointers, so info stays valid when the vector grows.
      m_SeparationInfos.push_back(std::move(created));
    }
    page->SetSeparationInfo(info);
    const std::int32_t index = PageIndexOf(page);
    // A page already listed is not entered a second time.
    if (info->HasPage(index)) return 0;
    info->AddPage(index);
    info->SetDeviceColorant(colorant);
  } catch (const std::bad_alloc&) {
    // The page was linked before the steps that can run out of memory, so the link is taken back.
    page->SetSeparationInfo(nullptr);
    return SetError(EngineErr::kOutOfMemory, kOp);
  }
  sep->SetUsed();
  return 0;
}

// Takes ownership and returns a plain pointer that is good until m_SeparationInfos is cleared.
// Running out of memory leaves as the engine's own exception type.
CPDFSeparationInfo* CPDF::AdoptSeparationInfo(std::unique_ptr<CPDFSeparationInfo> info) {
  try {
    m_SeparationInfos.push_back(std::move(info));
  } catch (const std::bad_alloc&) {
    throw DOCDRV::CDrvException(DOCDRV::E_OUT_OF_MEMORY);
  }
  return m_SeparationInfos.back().get();
}

// Both outputs are optional. A page without separation information returns 1, which is no error,
// with a null colorant and esSeparation as the kind.
std::int32_t CPDF::GetSeparationInfo(const char** colorant, std::int32_t* colorSpace) {
  static constexpr const char* kOp = "GetSeparationInfo";
  // Only the page itself answers: a template drawn inside it does not.
  if (!m_OpenPage || m_OpenTemplate) return SetError(EngineErr::kNoOpenPage, kOp);
  if (colorant) *colorant = nullptr;
  if (colorSpace) *colorSpace = esSeparation;
  const CPDFSeparationInfo* info = m_OpenPage->SeparationInfo();
  if (!info) return 1;
  // The pointer is borrowed, so the caller must not free it.
  if (colorant) *colorant = info->DeviceColorant().c_str();
  if (colorSpace && info->ColorSpace()) *colorSpace = static_cast<IPDFColorSpace*>(info->ColorSpace())->Kind();
  return 0;
}

// For all pages the dictionaries themselves are destroyed; for a single page only its link is cut
// and the dictionary stays for the others.
std::int32_t CPDF::DeleteSeparationInfo(bool allPages) {
  static constexpr const char* kOp = "DeleteSeparationInfo";
  if (allPages) {
    // The page links are plain pointers, so they are cleared before the dictionaries they point to
    // are freed below.
    for (std::int32_t i = 0;; ++i) {
      CPDFPage* page = PageAt(i);
      if (!page) break;
      page->SetSeparationInfo(nullptr);
    }
    // Cleared separately, so that this does not depend on the loop having reached the open page.
    if (m_OpenPage) m_OpenPage->SetSeparationInfo(nullptr);
    m_SeparationInfos.clear();
    m_SeparationInfos.shrink_to_fit();
    return 0;
  }
  if (!m_OpenPage) return SetError(EngineErr::kNoOpenPage, kOp);
  // The dictionary keeps the page's index; the writer leaves out pages that
  // no longer point at it.
  m_OpenPage->SetSeparationInfo(nullptr);
  return 0;
}

// Returns the index of the dictionary made for this colour space, an existing one if there is one.
// No page is linked here.
std::int32_t CPDF::CreateSeparationInfo(std::uint32_t csHandle) {
  static constexpr const char* kOp = "CreateSeparationInfo";
  IPDFColorSpace* space = csHandle <= 0x7FFFFFFFu ? m_ColorSpaces.At(static_cast<std::int32_t>(csHandle)) : nullptr;
  const char* colorant = nullptr;
  if (space && space->Kind() == esSeparation) {
    colorant = BareText(static_cast<CSeparationColorSpace*>(space)->Colorant());
  } else if (space && (space->Kind() == esDeviceN || space->Kind() == esNChannel) &&
             space->GetNumComponents() == 1) {
    colorant = BareText(static_cast<CDeviceNColorSpace*>(space)->ColorantAt(0));
  } else {
    return SetError(EngineErr::kInvalidHandle, kOp);
  }
  // The match is by space and not by name: two spaces with the same colorant text get an entry
  // each.
  for (std::size_t i = 0; i < m_SeparationInfos.size(); ++i)
    if (m_SeparationInfos[i]->ColorSpace() == space) return static_cast<std::int32_t>(i);
  try {
    auto created = std::make_unique<CPDFSeparationInfo>();
    created->SetColorSpace(space);
    created->SetDeviceColorant(colorant);
    m_SeparationInfos.push_back(std::move(created));
  } catch (const std::bad_alloc&) {
    return SetError(EngineErr::kOutOfMemory, kOp);
  }
  return static_cast<std::int32_t>(m_SeparationInfos.size() - 1);
}

} // namespace Tarvoni
