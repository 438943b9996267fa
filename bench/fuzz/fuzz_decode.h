// Shared body of the image decoder fuzz targets: the input is read as a whole
// file (header, resolution, pixels), the pixels go through the conversions
// the image resource uses, and every block handed out is released again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "image/decoder.h"
#include "image/image_buffer.h"

// Pictures whose header promises more than 4 million pixels are skipped:
// they are valid work, only too slow for a fuzzer.
template <typename Decoder>
int FuzzDecode(const std::uint8_t* data, std::size_t size, std::int32_t index) {
  {
    Decoder probe(false);
    DOCDRV::CByteSource head(data, size);
    if (probe.ReadHeader(head, index) == 0 &&
        static_cast<std::uint64_t>(probe.GetWidth()) * probe.GetHeight() > (1u << 22))
      return 0;
  }
  {
    Decoder res(true);
    DOCDRV::CByteSource src(data, size);
    std::int32_t x = 0, y = 0;
    res.ReadResolution(src, index, x, y);
  }
  Decoder dec(true);
  DOCDRV::CByteSource src(data, size);
  if (dec.Decode(src, index) < 0) return 0;
  std::uint8_t* px = nullptr;
  std::uint32_t n = 0;
  std::uint8_t* pal = nullptr;
  std::uint32_t count = 0;
  dec.TakePixels(px, n);
  dec.TakePalette(pal, count);
  std::uint8_t* alpha = nullptr;
  std::uint32_t an = 0;
  dec.TakeAlphaChannel(alpha, an);
  // Touch the last byte the decoder claims to have written.
  if (alpha && an) {
    volatile std::uint8_t sink = alpha[an - 1];
    (void)sink;
  }
  std::free(alpha);
  DOCDRV::CImageBuffer buf;
  buf.AttachBits(px, n, false, dec.GetWidth(), dec.GetHeight(), dec.GetScanlineSize(),
                 dec.GetBitsPerPixel(), dec.IsBGR(), dec.IsCMYK(), dec.IsMinIsWhite(), pal, count,
                 false);
  DOCDRV::TIntRect box;
  buf.GetContentBBox(0, box);
  if (buf.ConvertToRGB(0xFFFFFF, 0, 8) == 0 && buf.Width() < 512 && buf.Height() < 512)
    buf.Resample(buf.Width() / 2 + 1, static_cast<std::uint32_t>(buf.Height()) / 2 + 1, 8, 0);
  return 0;
}
