#pragma once
// Conversions of the raw-image and bitmap records.

#include <cstdint>

#include "host/host_types.h"
#include "tarvoni/images/pdf_image.h"

// Fills the engine's raw-image record from a TarvoniRawImageZVK; 0 (record
// untouched) for nil, an empty or oversized buffer, or a negative size.
std::int32_t RawImageToEngine(HostObject rawImage, Tarvoni::TPDFRawImage* record);

// The engine's rendered bitmap, as the annotation and field renderer
// returns it.
struct EngineBitmap {
  std::int32_t reserved;
  const void* Buffer;
  std::int32_t BufSize, DestX, DestY, Height, Stride, Width;
};
// A new TarvoniBitmapZVK with a copy of the pixels; null for a null record.
HostObject MakeHostBitmap(const EngineBitmap* record);
