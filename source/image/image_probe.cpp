// File inspection of the image resource: image count, header and
// resolution of an image file or memory block, without a document.
#include <cstdint>

#include "image/image_errors.h"
#include "image/image_resource.h"

namespace DOCDRV {

// Picks the decoder from the signature at the start of the data and lets it count the images.
// CreateDecoder returns 1 for a JPEG and 0 for the other formats, so only a negative result stops
// the probe. The decoder stays in Decoder after the call, until it is replaced or reset.
std::int32_t CImage::GetImageCountFromBuffer(const void* data, std::uint32_t size) {
  if (!data) return ImgErr::InvalidValue;
  CByteSource source(data, size);
  const std::int32_t rc = CreateDecoder(source, false);
  if (rc < 0) return rc;
  return Decoder->GetImageCount(source);
}

// Reads the whole file and passes the block to the buffer version. The block lives until this call
// returns, when the destructor of bytes frees it. An empty file still loads as a non-null block of
// size 0, so it ends as UnsupportedFormat and not as InvalidValue.
std::int32_t CImage::GetImageCount(const char* path) {
  TFileBytes bytes;
  const std::int32_t rc = bytes.Load(path);
  if (rc < 0) return rc;
  // The cast loses nothing, because Load refuses files of 0x7FFFFFFF bytes and more.
  return GetImageCountFromBuffer(bytes.Data, static_cast<std::uint32_t>(bytes.Size));
}

std::int32_t CImage::GetImageCountW(const std::uint16_t* path) {
  TFileBytes bytes;
  const std::int32_t rc = bytes.LoadW(path);
  if (rc < 0) return rc;
  return GetImageCountFromBuffer(bytes.Data, static_cast<std::uint32_t>(bytes.Size));
}

// The four results are written after the header was read without error, so on a negative return
// the caller's variables keep their old values.
std::int32_t CImage::ReadFormatFromBuffer(const void* data, std::uint32_t size, std::int32_t index,
                                          std::int32_t& width, std::int32_t& height,
                                          std::int32_t& bitsPerPixel, std::int32_t& useZip) {
  if (!data) return ImgErr::InvalidValue;
  CByteSource source(data, size);
  std::int32_t rc = CreateDecoder(source, false);
  if (rc < 0) return rc;
  // Has to run before the getters below: the decoder is new and knows no dimensions until it has
  // read a header.
  rc = Decoder->ReadHeader(source, index);
  if (rc < 0) return rc;
  width = static_cast<std::int32_t>(Decoder->GetWidth());
  height = static_cast<std::int32_t>(Decoder->GetHeight());
  bitsPerPixel = Decoder->GetBitsPerPixel();
  // Depths below 16 bits set the flag: 8 bits per pixel give 1, 24 give 0.
  useZip = bitsPerPixel < 16 ? 1 : 0;
  return 0;
}

std::int32_t CImage::ReadFormat(const char* path, std::int32_t index, std::int32_t& width,
                                std::int32_t& height, std::int32_t& bitsPerPixel,
                                std::int32_t& useZip) {
  TFileBytes bytes;
  const std::int32_t rc = bytes.Load(path);
  if (rc < 0) return rc;
  return ReadFormatFromBuffer(bytes.Data, static_cast<std::uint32_t>(bytes.Size), index, width,
                              height, bitsPerPixel, useZip);
}

std::int32_t CImage::ReadFormatW(const std::uint16_t* path, std::int32_t index, std::int32_t& width,
                                 std::int32_t& height, std::int32_t& bitsPerPixel,
                                 std::int32_t& useZip) {
  TFileBytes bytes;
  const std::int32_t rc = bytes.LoadW(path);
  if (rc < 0) return rc;
  return ReadFormatFromBuffer(bytes.Data, static_cast<std::uint32_t>(bytes.Size), index, width,
                              height, bitsPerPixel, useZip);
}

std::int32_t CImage::ReadResolutionFromBuffer(const void* data, std::uint32_t size,
                                              std::int32_t index, std::int32_t& resX,
                                              std::int32_t& resY) {
  if (!data) return ImgErr::InvalidValue;
  CByteSource source(data, size);
  std::int32_t rc = CreateDecoder(source, false);
  if (rc < 0) return rc;
  // The decoder fills local values first, so a read that fails halfway cannot leave one of the
  // caller's two results changed.
  std::int32_t x = 0, y = 0;
  rc = Decoder->ReadResolution(source, index, x, y);
  if (rc < 0) return rc;
  resX = x;
  resY = y;
  return 0;
}

std::int32_t CImage::ReadResolution(const char* path, std::int32_t index, std::int32_t& resX,
                                    std::int32_t& resY) {
  TFileBytes bytes;
  const std::int32_t rc = bytes.Load(path);
  if (rc < 0) return rc;
  return ReadResolutionFromBuffer(bytes.Data, static_cast<std::uint32_t>(bytes.Size), index, resX,
                                  resY);
}

std::int32_t CImage::ReadResolutionW(const std::uint16_t* path, std::int32_t index,
                                     std::int32_t& resX, std::int32_t& resY) {
  TFileBytes bytes;
  const std::int32_t rc = bytes.LoadW(path);
  if (rc < 0) return rc;
  return ReadResolutionFromBuffer(bytes.Data, static_cast<std::uint32_t>(bytes.Size), index, resX,
                                  resY);
}

} // namespace DOCDRV
