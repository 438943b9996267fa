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

// Returns 0, -1 when aborted, or the negative error code of the content
// (logged; the picture is composited and kept as far as it was drawn).
std::int32_t RenderTemplatePage(CRenderer& renderer, CPDFTemplate& page, TRasterImageRecord& options,
                                CGlyphSource* glyphs, DOCDRV::CErrLog* log);

} // namespace Tarvoni
