/*
 * Connects libpng's callbacks to a byte source, a byte sink and the C allocator. A short read or
 * write raises a libpng error, which PngErrorProc turns into a long jump, so neither returns to
 * the library after a failure.
 */
#include "image/png_glue.h"

#include <cstdlib>

#include "image/byte_sink.h"
#include "image/byte_source.h"

namespace DOCDRV {

void PngErrorProc(png_structp png, png_const_charp) {
  // Jump straight back rather than let the library print the message.
  png_longjmp(png, 1);
}

void PngWarningProc(png_structp, png_const_charp) {}

void PngWriteProc(png_structp png, png_bytep data, png_size_t length) {
  IByteSink* sink = static_cast<IByteSink*>(png_get_io_ptr(png));
  while (length) {
    // The count passed to the sink is 32-bit, so larger blocks go out in 1 GiB pieces.
    const std::uint32_t n = length > 0x40000000u ? 0x40000000u : static_cast<std::uint32_t>(length);
    if (sink->Write(data, n) != n) png_error(png, "Out of Memory");
    data += n;
    length -= n;
  }
}

void PngFlushProc(png_structp) {}

void PngReadProc(png_structp png, png_bytep data, png_size_t length) {
  CByteSource* source = static_cast<CByteSource*>(png_get_io_ptr(png));
  // Checking Remaining first makes an oversized request fail before Read is called.
  if (length > source->Remaining() ||
      source->Read(data, static_cast<std::uint32_t>(length)) != length)
    png_error(png, "Out of Memory");
}

png_voidp PngMallocProc(png_structp, png_alloc_size_t size) { return std::malloc(size); }

void PngFreeProc(png_structp, png_voidp block) { std::free(block); }

} // namespace DOCDRV
