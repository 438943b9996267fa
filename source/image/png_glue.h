#pragma once

#include <png.h>

namespace DOCDRV {

// libpng user procedures over the engine's byte sources and sinks. Errors
// jump back to the jump point armed by the caller before its first library
// call; warnings are dropped; memory comes from the system allocator.
void PngErrorProc(png_structp png, png_const_charp message);
void PngWarningProc(png_structp png, png_const_charp message);
// I/O pointer: an IByteSink.
void PngWriteProc(png_structp png, png_bytep data, png_size_t length);
void PngFlushProc(png_structp png);
// I/O pointer: a CByteSource.
void PngReadProc(png_structp png, png_bytep data, png_size_t length);
png_voidp PngMallocProc(png_structp png, png_alloc_size_t size);
void PngFreeProc(png_structp png, png_voidp block);

} // namespace DOCDRV
