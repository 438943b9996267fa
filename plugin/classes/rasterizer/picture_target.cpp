/*
 * Locks a host picture, gives the engine a separate buffer of 3 bytes per pixel to draw into, and
 * converts finished areas of it into the picture's 4-byte pixels. Attach picks the kind of
 * description, AttachHostBitmap or AttachCairo finds the destination pixels, and MakeBuffer sizes
 * the buffer from the width and height they set. CopyRect and PictureChanged then run after
 * drawing, in that order. The locks last until Release, which Attach and the destructor also call.
 */
#include "classes/rasterizer/picture_target.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "host/graphics_libraries.h"
#include "host/host_entries.h"

namespace {
constexpr std::int32_t kRGB = 2, kBGR = 3;
constexpr std::int32_t kMaxSide = 32767;
}  // namespace

bool PictureTarget::Attach(HostPicture picture) {
  // A second Attach on the same object first gives up the earlier picture's locks and buffer.
  Release();
  if (!picture) return false;
  // Desktop hosts offer cairo contexts; every host offers its bitmap record.
  description_ = HostPictureDescription{LoadCairo() ? 12 : 10, nullptr, 0, 0};
  bool locked = host::lockPictureDescription(picture, &description_);
  if (!locked && description_.kind == 12) {
    description_ = HostPictureDescription{10, nullptr, 0, 0};
    locked = host::lockPictureDescription(picture, &description_);
  }
  // The picture is recorded and locked even when no description was obtained, so that Release has
  // a matching unlock to do; descriptionLocked_ tells it whether the description needs one too.
  picture_ = picture;
  host::OMBRLockObject(picture_);
  if (!locked) return false;
  descriptionLocked_ = true;
  if (description_.kind == 10) return AttachHostBitmap();
  if (description_.kind == 12) return AttachCairo();
  return false;
}

bool PictureTarget::AttachHostBitmap() {
  const auto* record = static_cast<const unsigned char*>(description_.data);
  if (!record) return false;
  HostWord first = 0;
  std::int32_t valid = 0;
  std::uint32_t** rows = nullptr;
  std::memcpy(&first, record, sizeof first);
  std::memcpy(&valid, record + kHostBitmapValidOffset, sizeof valid);
  std::memcpy(&rows, record + kHostBitmapRowsOffset, sizeof rows);
  if (first != 0 || !valid || !rows) return false;
  width_ = std::int32_t(description_.width);
  height_ = std::int32_t(description_.height);
  destinationStride_ = 4 * width_;
  destinationRows_ = rows;
  renderFormat_ = kBGR;
  return MakeBuffer();
}

bool PictureTarget::AttachCairo() {
  if (!description_.data || !LoadCairo()) return false;
  const CairoFunctions& cairo = Cairo();
  void* surface = cairo.getTarget(description_.data);
  if (!surface) return false;
  std::uint8_t* data = cairo.imageSurfaceGetData(surface);
  width_ = cairo.imageSurfaceGetWidth(surface);
  height_ = cairo.imageSurfaceGetHeight(surface);
  destinationStride_ = cairo.imageSurfaceGetStride(surface);
  if (!data || width_ <= 0 || height_ <= 0 || destinationStride_ < 4 * width_) return false;
  destinationPixels_ = data;
  surface_ = surface;
  surfaceDirty_ = true;
  renderFormat_ = kRGB;
  return MakeBuffer();
}

bool PictureTarget::MakeBuffer() {
  if (width_ <= 0 || height_ <= 0 || width_ > kMaxSide || height_ > kMaxSide) return false;
  // Rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and gets (15 + 3) / 4 *
  // 4 = 16. The limit on the sides keeps this within 32 bits.
  renderStride_ = (3 * width_ + 3) / 4 * 4;
  try {
    buffer_.assign(std::size_t(renderStride_) * std::size_t(height_), 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

void PictureTarget::CopyRect(const std::int32_t* rect) {
  if (buffer_.empty()) return;
  std::int32_t x1 = 0, y1 = 0, x2 = width_, y2 = height_;
  if (rect) {
    // The engine's rectangles may reach past the buffer; never copy outside it.
    x1 = std::max(rect[0], 0), y1 = std::max(rect[1], 0);
    x2 = std::min(rect[2], width_), y2 = std::min(rect[3], height_);
  }
  // The destination receives its bytes in one order: blue, green, red, 255. A kRGB buffer has its
  // first and third bytes swapped on the way.
  const bool bgr = renderFormat_ == kBGR;
  for (std::int32_t y = y1; y < y2; ++y) {
    const std::uint8_t* s = buffer_.data() + std::size_t(y) * std::size_t(renderStride_) + 3 * std::size_t(x1);
    std::uint8_t* d = destinationRows_ ? reinterpret_cast<std::uint8_t*>(destinationRows_[y]) + 4 * std::size_t(x1)
                                       : destinationPixels_ + std::size_t(y) * std::size_t(destinationStride_) + 4 * std::size_t(x1);
    if (bgr) {
      for (std::int32_t x = x1; x < x2; ++x, s += 3, d += 4) d[0] = s[0], d[1] = s[1], d[2] = s[2], d[3] = 255;
    } else {
      for (std::int32_t x = x1; x < x2; ++x, s += 3, d += 4) d[0] = s[2], d[1] = s[1], d[2] = s[0], d[3] = 255;
    }
  }
}

void PictureTarget::PictureChanged() {
  if (!picture_) return;
  host::OMBRPictureClearCache(picture_);
  if (surfaceDirty_ && surface_) Cairo().surfaceMarkDirty(surface_);
}

void PictureTarget::Release() {
  if (picture_) {
    if (descriptionLocked_) host::unlockPictureDescription(picture_);
    host::OMBRUnlockObject(picture_);
  }
  picture_ = nullptr;
  descriptionLocked_ = false;
  surfaceDirty_ = false;
  destinationRows_ = nullptr;
  destinationPixels_ = nullptr;
  surface_ = nullptr;
  width_ = height_ = renderFormat_ = renderStride_ = destinationStride_ = 0;
  // Swapping with an empty vector returns the memory, which clear() would keep as capacity.
  std::vector<std::uint8_t>().swap(buffer_);
}
