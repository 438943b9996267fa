// Shared body of the image decoder fuzz targets: the input is decoded as a
// whole file, header and resolution included, and every block handed out is
// released again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "image/decoder.h"

template <class Decoder>
int FuzzImageDecoder(const std::uint8_t* data, std::size_t size, std::int32_t index) {
  {
    Decoder dec(true);
    DOCDRV::CByteSource src(data, size);
    dec.ReadHeader(src, index);
  }
  {
    Decoder dec(true);
    DOCDRV::CByteSource src(data, size);
    std::int32_t x = 0, y = 0;
    dec.ReadResolution(src, index, x, y);
  }
  Decoder dec(true);
  DOCDRV::CByteSource src(data, size);
  if (dec.Decode(src, index) < 0) return 0;
  std::uint8_t* block = nullptr;
  std::uint32_t n = 0;
  dec.TakePixels(block, n);
  // Touch the first and last byte the decoder claims to have written.
  volatile std::uint8_t sink = 0;
  if (block && n) sink = static_cast<std::uint8_t>(block[0] ^ block[n - 1]);
  (void)sink;
  std::free(block);
  dec.TakePalette(block, n);
  std::free(block);
  dec.TakeAlphaChannel(block, n);
  std::free(block);
  return 0;
}
