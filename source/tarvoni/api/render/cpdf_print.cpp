// Printing a document: every page rendered with its annotations into a
// picture of the sheet's printable area, handed to the print target.
#include <new>
#include <string>
#include <vector>

#include "foundation/drv_exception.h"
#include "foundation/drv_utf8.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/document/pdf_template.h"
#include "tarvoni/render/print_target.h"
#include "tarvoni/render/renderer.h"

namespace Tarvoni {

namespace {

// Returned both when no print target is set and when the target declines to begin the job.
constexpr std::int32_t kErrNoPrinting = DOCDRV::MakeErrCode(DOCDRV::E_SYNTAX_ERROR, 472);
// Keeps the row size computed from the width well inside 32 bits.
constexpr std::int32_t kMaxSheetSide = 0x7FFF;
constexpr std::int32_t kPxfRGB = 2;

// Null gives an empty string. Four bytes per unit is more than UTF-8 can need, and the extra one
// keeps the buffer from being empty: 5 units get 21 bytes, of which 20 may be used.
std::string Utf8(const std::uint16_t* text) {
  if (!text) return std::string();
  std::size_t units = 0;
  while (text[units]) ++units;
  std::vector<std::uint8_t> bytes(units * 4 + 1);
  const std::uint32_t n = DOCDRV::UTF16ToUTF8Limited(text, bytes.data(), static_cast<std::uint32_t>(units * 4));
  return std::string(reinterpret_cast<const char*>(bytes.data()), n);
}

// Ends the job when printing stops early.
class JobGuard {
 public:
  // To be created only after BeginJob has succeeded; the target must outlive the guard.
  explicit JobGuard(IPrintTarget& target) : target_(target) {}
  ~JobGuard() {
    if (open_) target_.EndJob(false);
  }
  JobGuard(const JobGuard&) = delete;
  JobGuard& operator=(const JobGuard&) = delete;
  void Complete() {
    // Cleared first, so the destructor does not end the job again if EndJob throws.
    open_ = false;
    target_.EndJob(true);
  }

 private:
  IPrintTarget& target_;
  bool open_ = true;
};

} // namespace

std::int32_t CPDF::PrintPDFFileA(const char* /*tmpDir*/, const char* docName, std::uintptr_t /*deviceContext*/,
                                 std::int32_t flags, const TRectL* margin, const void* /*params*/) {
  const char* operation = "PrintPDFFile";
  // Without a print target there is no printing on this platform, whatever
  // the document's state: that is the one answer.
  if (!m_PrintTarget) return SetError(kErrNoPrinting, operation);
  if (!HasDocument()) return SetError(EngineErr::kNoPDFInMemory, operation);
  if (m_OpenPage) return SetError(EngineErr::kOpenPage, operation);
  std::int32_t width = 0, height = 0, dpi = 0;
  // A refusal returns before the guard exists, so EndJob is not called for a job that never began.
  if (!m_PrintTarget->BeginJob(docName ? docName : "", width, height, dpi)) return SetError(kErrNoPrinting, operation);
  JobGuard job(*m_PrintTarget);
  if (width <= 0 || height <= 0 || width > kMaxSheetSide || height > kMaxSheetSide)
    return SetError(EngineErr::kInvalidValue, operation);
  // The margins narrow the printable area; what remains must hold a pixel.
  std::int32_t area[4] = {0, 0, width - 1, height - 1};
  if (margin) {
    // Comparing with width - Right avoids adding two margins whose sum could overflow; the
    // negative values are ruled out first.
    if (margin->Left < 0 || margin->Top < 0 || margin->Right < 0 || margin->Bottom < 0 ||
        margin->Left >= width - margin->Right || margin->Top >= height - margin->Bottom)
      return SetError(EngineErr::kInvalidValue, operation);
    // The area holds its last pixel, not the one after it: width 1000 with margins 50 and 30 gives
    // 50 to 969.
    area[0] = margin->Left, area[1] = margin->Top;
    area[2] = width - margin->Right - 1, area[3] = height - margin->Bottom - 1;
  }
  try {
    CRenderer renderer(&ErrLog());
    renderer.CreateRasterizer(kPxfRGB);
    // Each row takes three bytes per pixel, rounded up to a multiple of four: 101 pixels need 303
    // bytes and get 304.
    renderer.AllocateOutput(std::uint32_t(width), std::uint32_t(height), (width * 3 + 3) / 4 * 4);
    const std::int32_t pages = PageCount();
    for (std::int32_t i = 1; i <= pages; ++i) {
      TRasterImageRecord o;
      o.Flags = static_cast<std::uint32_t>(flags) | rfInitBlack;
      o.InitWhite = 1;
      o.DefScale = psFitBest;
      if (margin) {
        // The whole sheet is white; the page fills the area within the margins.
        renderer.BeginPage(nullptr, true, false, o.Flags);
        for (int k = 0; k < 4; ++k) o.ClipRect[k] = area[k];
        // Turns the last pixel into an exclusive edge: 969 becomes 970, which leaves 970 - 50 =
        // 920 pixels.
        o.ClipRect[2] += 1, o.ClipRect[3] += 1;
      }
      const std::int32_t rc = RenderPageEx(0, nullptr, nullptr, GetPageObject(i), &renderer, &o);
      // -1 is returned as it is, without SetError. Other negative codes stop the job only if their
      // category is fatal; otherwise the page is printed as far as it was rendered.
      if (rc == -1) return -1;
      if (rc < -1 && DOCDRV::ErrCategory(rc) == DOCDRV::E_FATAL_ERROR) return SetError(rc, operation);
      if (!m_PrintTarget->PrintPage(renderer.Output().Rows(), renderer.Output().Width(), renderer.Output().RowCount(),
                                    renderer.Output().Stride()))
        return SetError(EngineErr::kUnknown, operation);
    }
    // Reached only after the last page was accepted; earlier exits leave it to the guard to end
    // the job with false.
    job.Complete();
    return 0;
  } catch (const DOCDRV::CDrvException& e) {
    // The guard was declared outside the try block, so the job is still open here and ends when
    // the function returns.
    return SetError(e.Code(), operation);
  } catch (const std::bad_alloc&) {
    return SetError(EngineErr::kOutOfMemory, operation);
  }
}

std::int32_t CPDF::PrintPDFFileW(const std::uint16_t* tmpDir, const std::uint16_t* docName,
                                 std::uintptr_t deviceContext, std::int32_t flags, const TRectL* margin,
                                 const void* params) {
  const std::string dir = Utf8(tmpDir), name = Utf8(docName);
  // The converted strings live until the call is over. A null directory stays null, while a null
  // document name becomes empty, which the 8-bit version treats alike.
  return PrintPDFFileA(tmpDir ? dir.c_str() : nullptr, name.c_str(), deviceContext, flags, margin, params);
}

} // namespace Tarvoni
