#pragma once
// A host picture bound to a render buffer of the same size: the engine's
// rasterizer draws 3 bytes per pixel into the buffer, and whole buffers or
// drawn rectangles are copied into the picture's own 4-byte pixels (a host
// bitmap with row pointers, or a cairo image surface).

#include <cstdint>
#include <vector>

#include "host/host_types.h"

class PictureTarget {
 public:
  PictureTarget() = default;
  ~PictureTarget() { Release(); }
  PictureTarget(const PictureTarget&) = delete;
  PictureTarget& operator=(const PictureTarget&) = delete;

  // Locks the picture's description and makes the render buffer; false for
  // an unsupported kind of picture, a picture without pixels or no memory
  // (the picture then stays locked until Release).
  bool Attach(HostPicture picture);
  // Copies {x1, y1, x2, y2} (x2, y2 exclusive), or the whole buffer for
  // null, into the picture as opaque pixels. A rectangle is clipped to the
  // buffer.
  void CopyRect(const std::int32_t* rect);
  // Tells the host the picture changed: its cache, and a cairo surface.
  void PictureChanged();
  // Unlocks the description and the picture and frees the buffer.
  void Release();

  HostPicture picture() const { return picture_; }
  bool bound() const { return !buffer_.empty(); }
  std::int32_t width() const { return width_; }
  std::int32_t height() const { return height_; }
  std::int32_t renderFormat() const { return renderFormat_; }
  std::int32_t renderStride() const { return renderStride_; }
  std::uint8_t* renderBuffer() { return buffer_.empty() ? nullptr : buffer_.data(); }

 private:
  bool AttachHostBitmap();
  bool AttachCairo();
  bool MakeBuffer();

  HostPicture picture_ = nullptr;
  HostPictureDescription description_{};
  bool descriptionLocked_ = false;
  bool surfaceDirty_ = false;
  std::int32_t destinationStride_ = 0;
  std::uint32_t** destinationRows_ = nullptr;
  std::uint8_t* destinationPixels_ = nullptr;
  std::int32_t width_ = 0, height_ = 0;
  std::int32_t renderFormat_ = 0;
  std::int32_t renderStride_ = 0;
  std::vector<std::uint8_t> buffer_;
  void* surface_ = nullptr;
};
