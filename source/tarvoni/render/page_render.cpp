/*
 * Runs a page's content through a CPDFParser into a CRasterPage, lets the overlay draw on top,
 * then finishes the picture in the renderer. An abort unwinds the renderer's states and leaves
 * before statistics and compositing, while a content error below -1 skips the overlay but still
 * passes through both, which keeps the partial picture.
 */
#include "tarvoni/render/page_render.h"

#include <memory>

#include "foundation/drv_errlog.h"
#include "tarvoni/document/pdf_template.h"
#include "tarvoni/interpreter/document/template_resources.h"
#include "tarvoni/interpreter/pdf_content_parser.h"
#include "tarvoni/render/raster_page.h"
#include "tarvoni/render/renderer.h"

namespace Tarvoni {

std::int32_t RenderTemplatePage(CRenderer& renderer, CPDFTemplate& page, TRasterImageRecord& options,
                                CGlyphSource* glyphs, DOCDRV::CErrLog* log, IPageOverlay* overlay) {
  CRasterPage receiver(renderer, glyphs);
  renderer.SetupPage(page, options);
  std::int32_t rc = 0;
  if (!(options.Flags & rfExclPageContent)) {
    TContentPieces pieces;
    CTemplateResources::ReadContents(page, pieces);
    auto resources = std::make_shared<CTemplateResources>(page);
    receiver.SetResources(resources);
    CPDFParser parser(log, resources, std::move(pieces), receiver);
    rc = parser.Parse();
  }
  options.NumAnnots = options.NumFormFields = 0;
  if (overlay && rc == 0 && !renderer.AbortValue()) rc = overlay->DrawOverlay(renderer, options);
  if (rc == -1 || renderer.AbortValue()) {
    renderer.UnwindStates();
    return -1;
  }
  // The overlay reports its counts through options, and GetStatistics is handed the same record,
  // so the two counts are held here and written back afterwards.
  const std::int32_t annots = options.NumAnnots, fields = options.NumFormFields;
  renderer.GetStatistics(options);
  options.NumAnnots = annots, options.NumFormFields = fields;
  renderer.UnwindStates();
  renderer.CompositeOnWhite();
  if (renderer.Rasterizer()) renderer.Rasterizer()->UpdateHost(true);
  if (rc < -1) {
    if (log) log->AddMessage("source/tarvoni/render/page_render", -1, "The page content could not be rendered completely", -1, -1);
    return rc;
  }
  return renderer.AbortValue();
}

} // namespace Tarvoni
