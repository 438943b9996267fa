/*
 * Turns flat calls into calls on an engine object or directly on a rasterizer. Creating a
 * rasterizer and rendering a page go through the engine, while attaching memory, resizing and
 * aborting work on the handle alone. Engine codes, where 0 means success, come back as 1 for
 * success and 0 for failure.
 */
#include "tarvoni/api/pdf_flat_rasterizers.h"

#include <new>

#include "foundation/drv_exception.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/pdf_messages.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/document/pdf_template.h"
#include "tarvoni/render/appearance_render.h"
#include "tarvoni/render/renderer.h"

namespace Tarvoni {

RasterizerHandle CreateRasterizer(IPDF* pdf, unsigned char* const* rows, void* buffer, std::uint32_t width,
                                  std::uint32_t height, std::int32_t scanline, std::int32_t pixFmt) {
  // The checked cast gives null for a null pointer and also for an IPDF that is not a CPDF, so
  // both end in a null handle.
  auto* engine = dynamic_cast<CPDF*>(pdf);
  return engine ? engine->NewRasterizer(rows, buffer, 0, width, height, scanline, pixFmt) : nullptr;
}

RasterizerHandle CreateRasterizerEx(IPDF* pdf, std::uintptr_t deviceContext, std::uint32_t width,
                                    std::uint32_t height, std::int32_t pixFmt) {
  auto* engine = dynamic_cast<CPDF*>(pdf);
  // No rows, no buffer and a scanline of 0: the device context takes the place of the caller's
  // memory.
  return engine ? engine->NewRasterizer(nullptr, nullptr, deviceContext, width, height, 0, pixFmt) : nullptr;
}

void DeleteRasterizer(RasterizerHandle* rasterizer) {
  // The handle's address may be null, and so may the handle in it, since deleting null does
  // nothing. Other copies of the handle dangle afterwards.
  if (!rasterizer) return;
  delete *rasterizer;
  *rasterizer = nullptr;
}

std::int32_t AttachImageBuffer(RasterizerHandle rasterizer, unsigned char* const* rows, void* buffer,
                               std::uint32_t width, std::uint32_t height, std::int32_t scanline) {
  if (!rasterizer) return 0;
  // This start value survives when the call below throws, so an exception of any type is reported
  // as out of memory and does not leave the flat entry.
  std::int32_t code = EngineErr::kOutOfMemory;  // for the row table
  try {
    code = AttachCallerRows(*rasterizer, rows, buffer, width, height, scanline);
  } catch (...) {
  }
  // Without rows or buffer nothing changes, and nothing is said; any other
  // refusal names its reason in the error log.
  if (code != 0 && (rows || buffer)) rasterizer->LogMessage(ErrorCodeMessage(code));
  return code == 0 ? 1 : 0;
}

// The device context names no drawing surface here: the rasterizer draws
// into memory, which is made anew at the new size.
std::int32_t ResizeBitmap(RasterizerHandle rasterizer, std::uintptr_t, std::int32_t width, std::int32_t height) {
  if (!rasterizer) return 0;
  try {
    // A code other than 0 and the two exceptions caught below give the caller the same 0.
    return ResizeOwnedOutput(*rasterizer, width, height) == 0 ? 1 : 0;
  } catch (const DOCDRV::CDrvException&) {
    return 0;
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

void Redraw(RasterizerHandle, std::uintptr_t, std::int32_t, std::int32_t) {}

void AbortRendering(RasterizerHandle rasterizer) {
  if (rasterizer) rasterizer->Abort();
}

void ClearRenderingAbort(RasterizerHandle rasterizer) {
  if (rasterizer) rasterizer->ClearAbort();
}

void CalcPagePixelSize(const CPDFTemplate* page, std::int32_t defScale, float scale, std::int32_t frameWidth,
                       std::int32_t frameHeight, std::uint32_t flags, std::int32_t* width, std::int32_t* height) {
  if (!page || !width || !height) return;
  // The dereferenced arguments select the overload that takes references, so this does not call
  // itself.
  CalcPagePixelSize(*page, defScale, scale, frameWidth, frameHeight, flags, *width, *height);
}

std::int32_t RenderPageEx(IPDF* pdf, std::uintptr_t deviceContext, std::int32_t* x, std::int32_t* y, CPDFPage* page,
                          RasterizerHandle rasterizer, TRasterImageRecord* options) {
  auto* engine = dynamic_cast<CPDF*>(pdf);
  // Only the engine is tested here; page, rasterizer and options are handed on as they come.
  return engine ? (engine->RenderPageEx(deviceContext, x, y, page, rasterizer, options) == 0 ? 1 : 0) : 0;
}

} // namespace Tarvoni
