#pragma once

// Rendering one page of the engine's document through a renderer: page
// set-up, the content through the rendering receiver, then statistics,
// state unwinding and compositing.

#include <cstdint>

namespace DOCDRV {
class CErrLog;
}

namespace Tarvoni {

class CPDFTemplate;
class CRenderer;
class CGlyphSource;
struct TRasterImageRecord;

// What is drawn over a page after its content and before the picture is
// finished (the page's annotations and fields).
class IPageOverlay {
 public:
  virtual ~IPageOverlay() = default;
  // 0, or -1 when aborted.
  virtual std::int32_t DrawOverlay(CRenderer& renderer, TRasterImageRecord& options) = 0;
};

// Returns 0, -1 when aborted, or the negative error code of the content
// (logged; the picture is composited and kept as far as it was drawn).
// The overlay, when given, is drawn after content without errors.
std::int32_t RenderTemplatePage(CRenderer& renderer, CPDFTemplate& page, TRasterImageRecord& options,
                                CGlyphSource* glyphs, DOCDRV::CErrLog* log, IPageOverlay* overlay = nullptr);

} // namespace Tarvoni
