// Rasterizers on the caller's memory (CreateRasterizer, CreateRasterizerEx),
// rendering a page with its annotations and fields into one (RenderPage,
// RenderPageEx) and encoding a rasterizer's picture (AddRasImage).
#include <cstring>
#include <memory>
#include <new>

#include "foundation/drv_exception.h"
#include "image/image_errors.h"
#include "quelmir/pixfmt/qlm_pixel_formats.h"
#include "tarvoni/annotations/pdf_base_annot.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/api/pdf_messages.h"
#include "tarvoni/api/pdf_render_types.h"
#include "tarvoni/colour/drv_color_management.h"
#include "tarvoni/colour/pdf_colorspace_icc.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/document/pdf_template.h"
#include "tarvoni/interpreter/document/template_resources.h"
#include "tarvoni/interpreter/pdf_content_parser.h"
#include "tarvoni/render/appearance_render.h"
#include "tarvoni/fonts/pdf_font_sources.h"
#include "tarvoni/render/document_glyph_cache.h"
#include "tarvoni/render/raster_page.h"
#include "tarvoni/render/renderer.h"

namespace Tarvoni {

namespace {
constexpr const char* kRenderSource = "source/tarvoni/pdf_main3";
constexpr const char* kRasterizerSource = "source/tarvoni/pdf_main1";
// A device context on this platform is no drawing surface: a rasterizer
// made for one draws into rows of its own, each a multiple of this many bytes.
constexpr std::uint32_t kRowAlign = 4;
// Pixels the rasterizer addresses across a row.
constexpr std::uint32_t kMaxRenderWidth = 0x7FFF;

} // namespace

void CPDF::AttachRenderColorManagement(CRenderer& renderer) {
  CColorManager* manager = ColorManager();
  renderer.SetColorManagement(manager);
  if (!manager || !m_Doc) return;
  const DOCDRV::CTArrayE<CPDFOutputIntent>& intents = m_Doc->OutputIntents;
  if (intents.Count() == 0 || !intents[0]) {
    // The manager's own target; an output intent added later is taken then.
    if (manager->ActiveOutputIntent()) manager->SetOutputIntentProfile(nullptr, nullptr);
    return;
  }
  auto* profile = dynamic_cast<CICCProfStream*>(intents[0]->DestProfile());
  // The profile is read once, and again only when the output intents
  // changed or another operation dropped it from the manager.
  if (!m_OutputIntentsChanged && manager->ActiveOutputIntent() == profile) return;
  const std::int32_t rc = manager->SetOutputIntentProfile(profile, &ErrLog());
  if (rc < 0) {
    ErrLog().AddMessage(kRenderSource, -1, ErrorCodeMessage(rc), -1, -1);
    manager->SetOutputIntentProfile(nullptr, nullptr);
  }
  m_OutputIntentsChanged = false;
}

CRenderer* CPDF::NewRasterizer(unsigned char* const* rows, void* buffer, std::uintptr_t deviceContext,
                               std::uint32_t width, std::uint32_t height, std::int32_t scanline,
                               std::int32_t pixFmt) {
  std::int32_t code = 0;
  try {
    std::unique_ptr<CRenderer> renderer(new CRenderer(&ErrLog()));
    const bool ownRows = !rows && !buffer && deviceContext;
    // What the rasterizer draws into is settled before its format: a call
    // without rows and buffer is told so, whatever format it names.
    if (!rows && !buffer && !deviceContext) {
      code = EngineErr::kNullPointer;
    } else if (ownRows && (width == 0 || height == 0 || width > 0xFFFF || height > 0xFFFF)) {
      code = EngineErr::kInvalidValue;
    } else {
      renderer->CreateRasterizer(pixFmt);
      if (ownRows) {
        const std::uint64_t row = (MinRowBytes(pixFmt, width) + kRowAlign - 1) / kRowAlign * kRowAlign;
        renderer->AllocateOutput(width, height, static_cast<std::int32_t>(row));
        if (renderer->Output().RowCount() != height) code = EngineErr::kOutOfMemory;
      } else if (pixFmt == ras::pxfGrayA) {
        // Gray with alpha is a format of layers and owned images only.
        code = DOCDRV::ImgErr::PixelFormatNotSupported;
      } else if (std::uint64_t(scanline < 0 ? -std::int64_t{scanline} : std::int64_t{scanline}) <
                 MinRowBytes(pixFmt, width)) {
        code = EngineErr::kScanlineTooShort;
      } else {
        code = AttachCallerRows(*renderer, rows, buffer, width, height, scanline);
      }
    }
    if (code == 0) return renderer.release();
  } catch (const DOCDRV::CDrvException& e) {
    code = e.Code();
  } catch (const std::bad_alloc&) {
    code = EngineErr::kOutOfMemory;
  }
  // A rasterizer that cannot be made is no error of the document: the
  // reason goes to the error log only (neither the error callback nor a
  // fatal error's end of the document follows).
  ErrLog().AddMessage(kRasterizerSource, -1, ErrorCodeMessage(code), -1, -1);
  return nullptr;
}

CRenderer* CPDF::CreateRasterizer(unsigned char* const* rows, void* buffer, std::uint32_t width,
                                  std::uint32_t height, std::int32_t scanline, std::int32_t pixFmt) {
  return NewRasterizer(rows, buffer, 0, width, height, scanline, pixFmt);
}

CRenderer* CPDF::CreateRasterizerEx(std::uintptr_t deviceContext, std::uint32_t width, std::uint32_t height,
                                    std::int32_t pixFmt) {
  return NewRasterizer(nullptr, nullptr, deviceContext, width, height, 0, pixFmt);
}

std::int32_t CPDF::AddRasImage(CRenderer* rasterizer, std::int32_t filter) {
  if (!rasterizer) return SetError(EngineErr::kNullPointer, "AddRasImage");
  // The image output and its encoder are the engine's: another thread must
  // not close or replace them while this picture is written.
  DOCDRV::CLockGuard lock(&m_Lock);
  try {
    return EncodeRendered(*rasterizer, filter);
  } catch (const DOCDRV::CDrvException& e) {
    return SetError(e.Code(), "AddRasImage");
  } catch (const std::bad_alloc&) {
    return SetError(EngineErr::kOutOfMemory, "AddRasImage");
  }
}

std::int32_t CPDF::RenderPage(CPDFPage* page, CRenderer* rasterizer, TRasterImageRecord* options) {
  return RenderPageEx(0, nullptr, nullptr, page, rasterizer, options);
}

std::int32_t CPDF::RenderPageEx(std::uintptr_t deviceContext, std::int32_t* /*x*/, std::int32_t* /*y*/,
                                CPDFPage* page, CRenderer* rasterizer, TRasterImageRecord* options) {
  const char* operation = "RenderPage";
  DOCDRV::CLockGuard lock(&m_Lock);
  // Without an option record there is nothing to read the page's set-up
  // from nor to write its statistics into.
  if (!page || !rasterizer || !options) return SetError(EngineErr::kNullPointer, operation);
  if (!HasDocument()) return SetError(EngineErr::kNoPDFInMemory, operation);
  // The page must be one of this document's: a stale page object is never followed.
  bool known = false;
  for (std::int32_t i = 1; i <= PageCount() && !known; ++i) known = GetPageObject(i) == page;
  if (!known) return SetError(EngineErr::kPageNotFound, operation);
  // A record of another size is not this layout: reading or writing it as
  // one would run past the caller's record. A rasterizer missing rows of
  // its output (made without them) has no pixels to draw into; an output of
  // no rows at all is drawn into as the nothing it is.
  if (options->StructSize != 220) return SetError(EngineErr::kInvalidValue, operation);
  if (rasterizer->Output().RowCount() != rasterizer->Output().Height())
    return SetError(EngineErr::kInvalidValue, operation);
  // The rasterizer reaches columns below 32768 only: a wider picture would
  // stay blank while the call succeeds.
  if (rasterizer->Output().Width() > kMaxRenderWidth) return SetError(EngineErr::kInvalidValue, operation);
  Layers().ApplyConfig(Layers().DefaultConfig());
  CRenderer& renderer = *rasterizer;
  // However this page ends, the abort request it saw is used up with it, so
  // that the next page renders; one made before the page began stops it
  // before the caller's pixels are touched.
  struct CAbortConsumer {
    CRenderer& r;
    ~CAbortConsumer() { r.ClearAbort(); }
  } consumeAbort{renderer};
  if (renderer.AbortValue()) return -1;
  // The caller's rasterizer may outlive the document: it uses the
  // document's glyph coverage for this page only.
  struct CCoverageLender {
    CRenderer& r;
    ~CCoverageLender() { r.ShareGlyphCoverage(nullptr); }
  } lendCoverage{renderer};
  // Nor does it keep the colour manager, which the document may end.
  struct CColorManagerLender {
    CRenderer& r;
    ~CColorManagerLender() { r.SetColorManagement(nullptr); }
  } lendColorManager{renderer};
  // Nor the caller's options, which its host updates lend the counts to.
  struct COptionsLender {
    CRenderer& r;
    ~COptionsLender() { r.EndHostCounts(); }
  } lendOptions{renderer};
  try {
    AttachRenderColorManagement(renderer);
    // Fonts are read and their glyphs drawn once for all pages of the document.
    std::unique_ptr<CDocumentGlyphCache>& kept = FontSources().RenderGlyphs;
    if (!kept)
      kept = std::make_unique<CDocumentGlyphCache>(&ErrLog(), [this](DRV_FONT::IFont& font) { return AltFontFile(font); });
    CDocumentGlyphCache& cache = *kept;
    cache.BeginPage();
    renderer.ShareGlyphCoverage(&cache.Coverage());
    CFontGlyphStore& glyphs = cache.Outlines();
    renderer.SetupPage(*page, *options, deviceContext);
    if (deviceContext && renderer.Rasterizer()) renderer.Rasterizer()->UpdateHost(true);
    std::int32_t rc = 0;
    if (!(options->Flags & rfExclPageContent)) {
      CRasterPage receiver(renderer, &glyphs);
      TContentPieces pieces;
      CTemplateResources::ReadContents(*page, pieces);
      // Shadings and pattern cells are looked up in the page's resources.
      auto resources = std::make_shared<CTemplateResources>(*page);
      receiver.SetResources(resources);
      CPDFParser parser(&ErrLog(), resources, std::move(pieces), receiver);
      rc = parser.Parse();
    }
    // Only a page that ends writes its counts into the options: one that
    // breaks off with an error is still shown, one that is aborted not even
    // that, and both leave the counts the caller gave.
    const auto show = [&]() {
      renderer.UnwindStates();
      renderer.CompositeOnWhite();
      if (renderer.Rasterizer()) renderer.Rasterizer()->UpdateHost(true);
    };
    if (rc < -1) {
      show();
      ErrLog().AddMessage(kRenderSource, -1, ErrorCodeMessage(rc), -1, -1);
      return rc;
    }
    if (rc == -1 || renderer.AbortValue()) {
      renderer.UnwindStates();
      return -1;
    }
    if (!page->Annots().empty()) RenderPageAnnots(renderer, *page, *options, &glyphs);
    renderer.GetStatistics(*options);
    options->NumAnnots = renderer.DrawnAnnotations(false);
    options->NumFormFields = renderer.DrawnAnnotations(true);
    // The last update shows these counts, not the states undone after them.
    renderer.EndHostCounts();
    show();
    return renderer.AbortValue();
  } catch (const DOCDRV::CDrvException& e) {
    // Errors inside rendering go to the error log only, not to the error callback.
    renderer.UnwindStates();
    ErrLog().AddMessage(kRenderSource, -1, ErrorCodeMessage(e.Code()), -1, -1);
    return e.Code();
  } catch (const std::bad_alloc&) {
    renderer.UnwindStates();
    ErrLog().AddMessage(kRenderSource, -1, ErrorCodeMessage(EngineErr::kOutOfMemory), -1, -1);
    return EngineErr::kOutOfMemory;
  }
}

} // namespace Tarvoni
