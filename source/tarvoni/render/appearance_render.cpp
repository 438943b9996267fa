#include "tarvoni/render/appearance_render.h"

#include <cstdlib>
#include <memory>
#include <vector>

#include "foundation/drv_errlog.h"
#include "foundation/drv_exception.h"
#include "quelmir/pixfmt/qlm_pixel_formats.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/document/pdf_template.h"
#include "tarvoni/fonts/pdf_ifont.h"
#include "tarvoni/interpreter/document/template_resources.h"
#include "tarvoni/interpreter/pdf_content_parser.h"
#include "tarvoni/render/raster_page.h"
#include "tarvoni/render/renderer.h"

namespace Tarvoni {

namespace {
// A side longer than this is no picture anybody can hold in memory.
constexpr std::uint32_t kMaxCallerSide = 0xFFFF;

// The appearance's own resources, and for fonts the page's after them.
class CAppearanceResources final : public CTemplateResources {
 public:
  CAppearanceResources(CPDFTemplate& appearance, CPDFTemplate* page, DOCDRV::CErrLog* log) noexcept
      : CTemplateResources(appearance), m_Page(page), m_Log(log) {}

  DRV_FONT::IFont* Font(const char* name) override {
    if (DRV_FONT::IFont* own = CTemplateResources::Font(name)) return own;
    if (!m_Page || !name) return nullptr;
    DRV_FONT::IFont* font = PageFont(*m_Page, name);
    if (font && m_Log)
      m_Log->AddMessage("source/tarvoni/render/appearance_render", -1,
                        "An appearance names a font only the page's resources hold", -1, -1);
    return font;
  }

 private:
  // The page's font of that name; an imported page keeps its resources
  // with the template that holds its content, so templates the page
  // draws are searched after it.
  static DRV_FONT::IFont* PageFont(CPDFTemplate& page, const char* name) {
    if (auto* font = dynamic_cast<DRV_FONT::IFont*>(page.Resources().FindByNameA(DOCDRV::otFont, name))) return font;
    for (CPDFResGroup* g = page.Resources().First(); g; g = g->Next) {
      auto* content = g->Resource && g->Resource->GetTypeCode() == DOCDRV::otTemplate
                          ? dynamic_cast<CPDFTemplate*>(g->Resource) : nullptr;
      if (!content) continue;
      if (auto* font = dynamic_cast<DRV_FONT::IFont*>(content->Resources().FindByNameA(DOCDRV::otFont, name)))
        return font;
    }
    return nullptr;
  }

  CPDFTemplate* m_Page;
  DOCDRV::CErrLog* m_Log;
};
} // namespace

std::int32_t DrawAppearance(CRenderer& renderer, CPDFTemplate& appearance, const double* matrix,
                            CGlyphSource* glyphs, DOCDRV::CErrLog* log, CPDFTemplate* page) {
  renderer.SaveGraphicState();
  renderer.SetMatrix(matrix);
  renderer.SetLineWidth(1.0f);
  const TPDFRect& b = appearance.MediaBox();
  const float box[4] = {b.x1, b.y1, b.x2, b.y2};
  renderer.SetPageClip(box, nullptr);
  std::int32_t rc = 0;
  {
    CRasterPage receiver(renderer, glyphs);
    TContentPieces pieces;
    CTemplateResources::ReadContents(appearance, pieces);
    CPDFParser parser(log, std::make_shared<CAppearanceResources>(appearance, page, log), std::move(pieces), receiver);
    rc = parser.Parse();
  }
  // Unbalanced saves of the content and the save above all go.
  renderer.UnwindStates();
  if (rc == -1 || renderer.AbortValue()) return -1;
  return rc < -1 ? rc : 0;
}

std::uint64_t MinRowBytes(std::int32_t pixelFormat, std::uint32_t width) {
  if (pixelFormat == ras::pxf1Bit) return (std::uint64_t{width} + 7) / 8;
  return std::uint64_t{width} * static_cast<std::uint32_t>(ras::ChannelCount(pixelFormat));
}

std::int32_t AttachCallerRows(CRenderer& renderer, unsigned char* const* rows, void* buffer, std::uint32_t width,
                              std::uint32_t height, std::int32_t scanline) {
  if (!rows && !buffer) return EngineErr::kNullPointer;
  // A width or height of 0 is taken: such an output has no pixel, and a
  // page rendered into it draws nothing and touches none of the memory.
  if (width > kMaxCallerSide || height > kMaxCallerSide) return EngineErr::kInvalidValue;
  std::uint64_t rowBytes = scanline < 0 ? std::uint64_t(-std::int64_t{scanline}) : std::uint64_t(scanline);
  if (rows && rowBytes == 0) rowBytes = MinRowBytes(renderer.PixelFormat(), width);
  if (rowBytes > 0x7FFFFFFF) return EngineErr::kInvalidValue;
  // Rows shorter than the pixels they must hold would be written past.
  if (!rows && rowBytes < MinRowBytes(renderer.PixelFormat(), width)) return EngineErr::kScanlineTooShort;
  std::vector<unsigned char*> table(height);
  for (std::uint32_t i = 0; i < height; ++i) {
    const std::uint32_t from = scanline < 0 ? height - 1 - i : i;
    if (rows) {
      if (!rows[from]) return EngineErr::kNullPointer;
      table[i] = rows[from];
    } else {
      table[i] = static_cast<unsigned char*>(buffer) + std::size_t(from) * rowBytes;
    }
  }
  renderer.Output().AttachRows(table.data(), width, height, static_cast<std::int32_t>(rowBytes));
  return 0;
}

std::int32_t ResizeOwnedOutput(CRenderer& renderer, std::int32_t width, std::int32_t height) {
  if (width <= 0 || height <= 0 || std::uint32_t(width) > kMaxCallerSide || std::uint32_t(height) > kMaxCallerSide)
    return EngineErr::kInvalidValue;
  constexpr std::uint64_t kRowAlign = 4;
  const std::uint64_t row =
      (MinRowBytes(renderer.PixelFormat(), std::uint32_t(width)) + kRowAlign - 1) / kRowAlign * kRowAlign;
  renderer.CreateRasterizer(renderer.PixelFormat());
  renderer.AllocateOutput(std::uint32_t(width), std::uint32_t(height), static_cast<std::int32_t>(row));
  return renderer.Output().RowCount() == std::uint32_t(height) ? 0 : EngineErr::kOutOfMemory;
}

} // namespace Tarvoni
