/*
 * Reads facts about host pictures and makes copies, masks and combinations of them through the
 * host's own entries. The copying functions meet in DrawPictureIntoPicture, which asks the
 * destination's graphics object to draw and falls back to copying rows between locked bitmaps.
 * Functions that must keep a source's mask out of the drawing detach it first and put it back
 * before they return, so the source is changed for a moment. References fetched on the way, such
 * as masks and graphics objects, are unlocked here, while a returned picture carries one reference
 * for the caller.
 */
#include "host/host_pictures.h"

#include <cstring>

#include "host/host_entries.h"
#include "host/plugin_state.h"

bool PictureHasAlphaChannel(HostPicture picture) {
  // Starts as false and is tested again after the read, so neither a failed read nor a null
  // picture can count as alpha.
  bool alpha = false;
  return picture && host::OMBRGetPropValueBool(picture, "HasAlphaChannel", &alpha) && alpha;
}

std::int32_t PictureWidth(HostPicture picture) {
  std::int32_t value = 0;
  if (!picture || !host::OMBRGetPropValueInteger(picture, "Width", &value)) return 0;
  return value;
}

std::int32_t PictureHeight(HostPicture picture) {
  std::int32_t value = 0;
  if (!picture || !host::OMBRGetPropValueInteger(picture, "Height", &value)) return 0;
  return value;
}

HostPicture NewAlphaPicture(std::int32_t width, std::int32_t height) {
  // Bad sizes and old hosts are turned away before an instance exists, so there is nothing to
  // unlock on this path.
  if (width <= 0 || height <= 0 || HostVersion < 2011.04) return nullptr;
  HostPicture picture = host::PluginNewInstance("Picture");
  if (!picture) return nullptr;
  // The new instance gets its size only through this constructor, which is looked up by its
  // signature text and called by hand. If the host lacks it, the instance is unlocked again.
  void* constructor =
      host::OMBRLoadObjectMethod(picture, "Constructor(width as integer, height as integer)");
  if (!constructor) {
    host::OMBRUnlockObject(picture);
    return nullptr;
  }
  // The instance goes first, then the arguments. The cast must match the signature text above: two
  // Integer parameters, passed as 32-bit values.
  reinterpret_cast<void (*)(HostPicture, std::int32_t, std::int32_t)>(constructor)(picture, width, height);
  return picture;
}

namespace {

// Copies the pixels of equal-sized pictures row by row through their host
// bitmaps.
bool CopyPicturePixelsDirect(HostPicture destination, HostPicture source, std::int32_t x,
                             std::int32_t y, std::int32_t w, std::int32_t h, std::int32_t sx,
                             std::int32_t sy, std::int32_t sw, std::int32_t sh) {
  // This path can neither scale, move nor crop. A 100 by 50 area drawn to 100 by 50 at offset 0
  // passes; the same area with x = 5 is refused.
  if (!destination || !source || w != sw || h != sh || x || y || sx || sy) return false;
  // Data starts as null in both descriptions, so a lock that succeeds without filling one in fails
  // the check further down.
  HostPictureDescription from{10, nullptr, 0, 0}, to{10, nullptr, 0, 0};
  if (!host::OMBRLockPictureDescription(source, &from, 10)) return false;
  // The result is kept instead of returning at once, because the source is already locked and must
  // be unlocked even when this lock fails.
  bool locked = host::OMBRLockPictureDescription(destination, &to, 10);
  bool copied = false;
  // The loop copies the whole bitmap and does not look at w and h, so the two bitmaps must agree
  // in size with each other.
  if (locked && from.data && to.data && from.width == to.width && from.height == to.height) {
    const auto* a = static_cast<const unsigned char*>(from.data);
    const auto* b = static_cast<const unsigned char*>(to.data);
    // The fields are copied out of the raw bitmap record with memcpy, which needs no alignment:
    // the format word from its start, the table of row pointers from kHostBitmapRowsOffset.
    HostWord formatA, formatB;
    std::uint32_t **rowsA, **rowsB;
    std::memcpy(&formatA, a, sizeof formatA);
    std::memcpy(&formatB, b, sizeof formatB);
    std::memcpy(&rowsA, a + kHostBitmapRowsOffset, sizeof rowsA);
    std::memcpy(&rowsB, b + kHostBitmapRowsOffset, sizeof rowsB);
    // Rows are copied as 4 bytes per pixel, so both bitmaps must carry format 0. A row of 100
    // pixels is 400 bytes; each row has its own pointer, so padding between rows does not matter.
    if (formatA == 0 && formatB == 0 && rowsA && rowsB) {
      for (HostWord row = 0; row < from.height; ++row)
        std::memcpy(rowsB[row], rowsA[row], std::size_t(from.width) * 4);
      copied = true;
    }
  }
  host::unlockPictureDescription(source);
  if (locked) host::unlockPictureDescription(destination);
  // The pixels were written behind the host's back, so what it cached for the destination is
  // dropped, after the bitmaps are unlocked.
  host::OMBRPictureClearCache(destination);
  return copied;
}

}  // namespace

// Uses the host's DrawPicture when the destination has a graphics object with that method, else
// the direct row copy, which takes only unscaled, unshifted areas.
bool DrawPictureIntoPicture(HostPicture destination, HostPicture source, std::int32_t x,
                            std::int32_t y, std::int32_t w, std::int32_t h, std::int32_t sx,
                            std::int32_t sy, std::int32_t sw, std::int32_t sh) {
  HostGraphics graphics = destination ? host::pluginPictureGraphicsGetter(destination) : nullptr;
  bool drawn = false;
  // The defaults in the signature serve only to find the method. A call through a raw pointer
  // fills in no defaults, so all four source values are passed.
  void* draw = graphics && source
                   ? host::OMBRLoadObjectMethod(
                         graphics,
                         "DrawPicture(Image as Picture, x as Integer, y as Integer, w as Integer, "
                         "h as Integer, sx as Integer = 0, sy as Integer = 0, sw as Integer = "
                         "-10000, sh as Integer = -10000)")
                   : nullptr;
  if (draw) {
    using Draw = void (*)(HostGraphics, HostPicture, std::int32_t, std::int32_t, std::int32_t,
                          std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t);
    reinterpret_cast<Draw>(draw)(graphics, source, x, y, w, h, sx, sy, sw, sh);
    // The host method returns nothing, so true means here that the call was made.
    drawn = true;
  } else {
    // Null pictures also arrive here and are refused by the fallback's first check.
    drawn = CopyPicturePixelsDirect(destination, source, x, y, w, h, sx, sy, sw, sh);
  }
  host::OMBRUnlockObject(graphics);
  return drawn;
}

HostPicture CopyHostPictureFlat(HostPicture picture) {
  if (!picture) return nullptr;
  std::int32_t w = PictureWidth(picture), h = PictureHeight(picture);
  if (w <= 0 || h <= 0) return nullptr;
  // A picture with an alpha channel is copied into one that has it too. If that cannot be made the
  // result is null; there is no step down to a 32-bit picture.
  HostPicture copy = PictureHasAlphaChannel(picture) ? NewAlphaPicture(w, h) : host::newPicture(w, h, 32);
  if (copy) DrawPictureIntoPicture(copy, picture, 0, 0, w, h, 0, 0, w, h);
  return copy;
}

HostPicture NewHostPicture(std::int32_t width, std::int32_t height, bool alpha) {
  // Checked ahead of both ways of making the picture, since NewAlphaPicture itself has no upper
  // limit.
  if (width < 1 || width > 0x7FFF || height < 1 || height > 0x7FFF) return nullptr;
  if (alpha) {
    // When no alpha picture can be made, a plain 32-bit one is returned instead. Callers that
    // depend on alpha can ask PictureHasAlphaChannel about the result.
    if (HostPicture picture = NewAlphaPicture(width, height)) return picture;
  }
  return host::newPicture(HostWord(width), HostWord(height), 32);
}

HostPicture PictureCopyMask(HostPicture picture) {
  if (!picture) return nullptr;
  void* method = host::OMBRLoadObjectMethod(picture, "CopyMask as Picture");
  if (!method) return nullptr;
  return reinterpret_cast<HostPicture (*)(HostPicture)>(method)(picture);
}

bool PictureSetMask(HostPicture picture, HostPicture mask) {
  if (!picture) return true;
  // A null mask is passed on to the host and detaches the present one; CopyPixels and
  // CopyPictureWithNewMask rely on this.
  if (void* method = host::OMBRLoadObjectMethod(picture, "Mask(assigns newMask As Picture)"))
    reinterpret_cast<void (*)(HostPicture, HostPicture)>(method)(picture, mask);
  return true;
}

bool DrawIntoPictureMask(HostPicture picture, HostPicture source, std::int32_t width, std::int32_t height) {
  // Sizes are tested before the source: a null source with width 0 gives false, with 10 by 10 it
  // gives true and leaves the mask alone.
  if (!picture || width <= 0 || height <= 0) return false;
  if (!source) return true;
  HostPicture mask = host::OMBRGetPictureMask(picture, true);
  if (!mask) return false;
  const bool drawn = DrawPictureIntoPicture(mask, source, 0, 0, width, height, 0, 0, width, height);
  // Drops only the reference fetched above.
  host::OMBRUnlockObject(mask);
  return drawn;
}

bool SetPictureMaskFrom(HostPicture picture, HostPicture source) {
  // The size is the picture's, not the source's. An unreadable width or height comes back as 0 and
  // makes the result false.
  return DrawIntoPictureMask(picture, source, PictureWidth(picture), PictureHeight(picture));
}

namespace {

// The picture's pixels drawn into a new picture of the size, with the
// picture's own mask detached meanwhile so it does not take part; with
// copyMask the copy gets a mask drawn from it. The picture keeps its mask.
HostPicture CopyPixels(HostPicture picture, std::int32_t width, std::int32_t height, bool copyMask) {
  if (!picture || width <= 0 || height <= 0) return nullptr;
  // Alpha pictures are copied with their transparency in the pixels; no mask is touched and
  // copyMask has no effect.
  if (PictureHasAlphaChannel(picture)) {
    HostPicture copy = NewAlphaPicture(width, height);
    if (copy) DrawPictureIntoPicture(copy, picture, 0, 0, width, height, 0, 0, width, height);
    return copy;
  }
  // Passing false asks for the mask without having one made. The reference held here keeps the
  // mask alive while it is detached from the picture.
  HostPicture mask = host::OMBRGetPictureMask(picture, false);
  if (mask) PictureSetMask(picture, nullptr);
  HostPicture copy = host::newPicture(HostWord(width), HostWord(height), 32);
  if (copy) {
    DrawPictureIntoPicture(copy, picture, 0, 0, width, height, 0, 0, width, height);
    // The copy gets a mask of its own with the pixels drawn over, so later changes to one mask do
    // not show in the other.
    if (mask && copyMask) {
      if (HostPicture copyMaskPicture = host::OMBRGetPictureMask(copy, true)) {
        DrawPictureIntoPicture(copyMaskPicture, mask, 0, 0, width, height, 0, 0, width, height);
        host::OMBRUnlockObject(copyMaskPicture);
      }
    }
  }
  // Runs also when no copy could be made. A return placed between detaching and this point would
  // leave the caller's picture without its mask.
  if (mask) {
    PictureSetMask(picture, mask);
    host::OMBRUnlockObject(mask);
  }
  return copy;
}

}  // namespace

HostPicture CopyPictureWithoutMask(HostPicture picture, std::int32_t width, std::int32_t height) {
  return CopyPixels(picture, width, height, false);
}

HostPicture CopyHostPictureWithoutMask(HostPicture picture) {
  // A null picture has size 0 by 0 here, which CopyPixels answers with null.
  return CopyPictureWithoutMask(picture, PictureWidth(picture), PictureHeight(picture));
}

HostPicture CopyPictureSized(HostPicture picture, std::int32_t width, std::int32_t height) {
  return CopyPixels(picture, width, height, true);
}

HostPicture CopyHostPicture(HostPicture picture) {
  return CopyPictureSized(picture, PictureWidth(picture), PictureHeight(picture));
}

HostPicture CopyPictureWithMaskCopy(HostPicture picture, std::int32_t width, std::int32_t height) {
  if (!picture) return nullptr;
  HostPicture copy = host::newPicture(HostWord(width), HostWord(height), 32);
  if (!copy) return nullptr;
  // Unlike in CopyPixels, the picture's mask stays attached while it is drawn.
  DrawPictureIntoPicture(copy, picture, 0, 0, width, height, 0, 0, width, height);
  HostPicture mask = PictureCopyMask(picture);
  // Without a mask from the host this passes null. The reference PictureCopyMask gave is dropped
  // afterwards.
  PictureSetMask(copy, mask);
  if (mask) host::OMBRUnlockObject(mask);
  return copy;
}

HostPicture CombinePictureAndMask(HostPicture picture, HostPicture mask, bool copy, std::int32_t width,
                                  std::int32_t height) {
  if (!picture) return nullptr;
  if (!mask) {
    // The caller unlocks the result as its own, so handing back the same picture needs one more
    // lock.
    host::OMBRLockObject(picture);
    return picture;
  }
  if (copy) {
    HostPicture combined = host::newPicture(HostWord(width), HostWord(height), 32);
    if (!combined) return nullptr;
    // The mask is fetched before anything is drawn, so a failure has only the new picture to give
    // back.
    HostPicture combinedMask = host::OMBRGetPictureMask(combined, true);
    if (!combinedMask) {
      host::OMBRUnlockObject(combined);
      return nullptr;
    }
    DrawPictureIntoPicture(combined, picture, 0, 0, width, height, 0, 0, width, height);
    DrawPictureIntoPicture(combinedMask, mask, 0, 0, width, height, 0, 0, width, height);
    host::OMBRUnlockObject(combinedMask);
    return combined;
  }
  // Without copy the caller's picture itself is changed. On failure no lock is added, so null
  // leaves nothing to unlock.
  if (!DrawIntoPictureMask(picture, mask, width, height)) return nullptr;
  host::OMBRLockObject(picture);
  return picture;
}

HostPicture CombinePictureAndMaskOwnSize(HostPicture picture, HostPicture mask, bool copy) {
  return CombinePictureAndMask(picture, mask, copy, PictureWidth(picture), PictureHeight(picture));
}

HostPicture CopyPictureWithNewMask(HostPicture picture, HostPicture mask, std::int32_t width, std::int32_t height) {
  if (!mask) return CopyPictureSized(picture, width, height);
  if (!picture) return nullptr;
  // The picture's own mask is taken off while its pixels are drawn, as in CopyPixels, and is not
  // carried over: the copy's mask is drawn from the given one.
  HostPicture own = host::OMBRGetPictureMask(picture, false);
  if (own) PictureSetMask(picture, nullptr);
  HostPicture copy = host::newPicture(HostWord(width), HostWord(height), 32);
  if (copy) {
    DrawPictureIntoPicture(copy, picture, 0, 0, width, height, 0, 0, width, height);
    if (HostPicture copyMask = host::OMBRGetPictureMask(copy, true)) {
      DrawPictureIntoPicture(copyMask, mask, 0, 0, width, height, 0, 0, width, height);
      host::OMBRUnlockObject(copyMask);
    }
  }
  // Put back whether or not the copy succeeded.
  if (own) {
    PictureSetMask(picture, own);
    host::OMBRUnlockObject(own);
  }
  return copy;
}

HostPicture CopyPictureWithNewMaskOwnSize(HostPicture picture, HostPicture mask) {
  return CopyPictureWithNewMask(picture, mask, PictureWidth(picture), PictureHeight(picture));
}

void DrawHostPicturePrimitive(HostGraphics graphics, HostPicture picture, const void* rect) {
  host::OMBRDrawPicturePrimitive(graphics, picture, rect, 0);
}
