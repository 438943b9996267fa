#pragma once

// Drawing of one appearance (an annotation's or a field's form XObject)
// onto the picture a renderer has already begun, and the attachment of a
// caller's pixel memory as a renderer's output.

#include <cstdint>

namespace DOCDRV {
class CErrLog;
}

namespace Tarvoni {

class CPDFTemplate;
class CRenderer;
class CGlyphSource;

// Draws the appearance through matrix (appearance space to device pixels),
// clipped to its bounding box. The renderer's state is the same afterwards.
// page: the page the appearance is drawn on (may be null); a font the
// appearance names but its own resources lack is looked up there, as
// other readers do for appearances written without their fonts.
// Returns 0, -1 when aborted, or the negative error code of the content.
std::int32_t DrawAppearance(CRenderer& renderer, CPDFTemplate& appearance, const double* matrix,
                            CGlyphSource* glyphs, DOCDRV::CErrLog* log, CPDFTemplate* page = nullptr);

// The fewest bytes one row of width pixels needs in a pixel format.
std::uint64_t MinRowBytes(std::int32_t pixelFormat, std::uint32_t width);

// Makes the caller's memory the renderer's output: the row table (copied,
// last row first for a negative scanline length) or, without one, rows
// computed from buffer (bottom-up for a negative scanline length). Returns 0
// or an engine error code (null pointers, a size or row length that does
// not fit the renderer's pixel format).
std::int32_t AttachCallerRows(CRenderer& renderer, unsigned char* const* rows, void* buffer, std::uint32_t width,
                              std::uint32_t height, std::int32_t scanline);

// Gives the renderer a new output of its own of width x height pixels in its
// pixel format, rows aligned to four bytes: the rasterizer is made afresh
// (no clip, no layers) and the earlier output is let go. Returns 0 or an
// engine error code (a size outside 1 to 65535, out of memory).
std::int32_t ResizeOwnedOutput(CRenderer& renderer, std::int32_t width, std::int32_t height);

} // namespace Tarvoni
