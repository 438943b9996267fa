#pragma once

// Flat entry points of rasterizers: a rasterizer is made through an engine
// object and belongs to the caller until DeleteRasterizer. Entries taking
// the rasterizer first call it directly; a null rasterizer gives the
// entry's null result (0, null or nothing).

#include <cstdint>

#include "tarvoni/api/ipdf.h"

namespace Tarvoni {

class CPDFTemplate;
using RasterizerHandle = CRenderer*;

// A rasterizer drawing into the caller's rows or buffer (NewRasterizer);
// null for a null engine or after a failure, which goes to the engine's
// error log only.
RasterizerHandle CreateRasterizer(IPDF* pdf, unsigned char* const* rows, void* buffer, std::uint32_t width,
                                  std::uint32_t height, std::int32_t scanline, std::int32_t pixFmt);
// A rasterizer for a device context: on this platform it draws into rows
// of its own.
RasterizerHandle CreateRasterizerEx(IPDF* pdf, std::uintptr_t deviceContext, std::uint32_t width,
                                    std::uint32_t height, std::int32_t pixFmt);
// Destroys the rasterizer and sets the caller's handle to null.
void DeleteRasterizer(RasterizerHandle* rasterizer);
// Replaces the output memory; the pixel format stays. 1 on success.
std::int32_t AttachImageBuffer(RasterizerHandle rasterizer, unsigned char* const* rows, void* buffer,
                               std::uint32_t width, std::uint32_t height, std::int32_t scanline);
// Supported on Windows only: logs that and returns 0.
std::int32_t ResizeBitmap(RasterizerHandle rasterizer, std::uintptr_t deviceContext, std::int32_t width,
                          std::int32_t height);
// Hands the picture to the platform's window redraw: nothing on this platform.
void Redraw(RasterizerHandle rasterizer, std::uintptr_t deviceContext, std::int32_t x, std::int32_t y);
// Ends a rendering in progress at its next check.
void AbortRendering(RasterizerHandle rasterizer);
// Drops an abort request that no rendering has used: one made after the
// rendering it was meant for had ended would otherwise stop the next one.
void ClearRenderingAbort(RasterizerHandle rasterizer);
// The pixel size of a page rendered with the given scaling (psFit* codes)
// into a frame; a null page or output leaves the outputs alone.
void CalcPagePixelSize(const CPDFTemplate* page, std::int32_t defScale, float scale, std::int32_t frameWidth,
                       std::int32_t frameHeight, std::uint32_t flags, std::int32_t* width, std::int32_t* height);
// Renders with a device context and destination position (RenderPageEx). 1 on success.
std::int32_t RenderPageEx(IPDF* pdf, std::uintptr_t deviceContext, std::int32_t* x, std::int32_t* y, CPDFPage* page,
                          RasterizerHandle rasterizer, TRasterImageRecord* options);

} // namespace Tarvoni
