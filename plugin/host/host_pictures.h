#pragma once
// Facts about host pictures read through their properties, and copies of
// pictures with or without their masks. A picture an operation returns is
// a reference the caller owns. Hosts lacking a method make an operation
// fall back or give no picture; none raises a host exception.

#include <cstdint>

#include "host/host_types.h"

// True only when the property "HasAlphaChannel" could be read and is true.
bool PictureHasAlphaChannel(HostPicture picture);
// The properties "Width" and "Height"; 0 for null or unreadable.
std::int32_t PictureWidth(HostPicture picture);
std::int32_t PictureHeight(HostPicture picture);

// A new 32-bit picture of the same size holding the picture's pixels
// without its mask; the caller owns it. Null for an empty picture or when
// the host cannot make one.
HostPicture CopyHostPictureFlat(HostPicture picture);
// A new picture with an alpha channel (hosts from 2011.04), or null.
HostPicture NewAlphaPicture(std::int32_t width, std::int32_t height);
// Draws a part of one picture into another; false when nothing was drawn.
bool DrawPictureIntoPicture(HostPicture destination, HostPicture source, std::int32_t x,
                            std::int32_t y, std::int32_t w, std::int32_t h, std::int32_t sx,
                            std::int32_t sy, std::int32_t sw, std::int32_t sh);

// A new picture, with an alpha channel when wanted and the host has them,
// else 32-bit; null for sizes outside 1..32767.
HostPicture NewHostPicture(std::int32_t width, std::int32_t height, bool alpha);

// The picture's mask copied by the host ("CopyMask"), or null.
HostPicture PictureCopyMask(HostPicture picture);
// Sets or clears the picture's mask ("Mask(assigns ...)"); true, also when
// the host lacks the method.
bool PictureSetMask(HostPicture picture, HostPicture mask);
// Draws the source into the picture's mask (made when missing) at the size.
// False for no picture, no mask or non-positive sizes; true with no source.
bool DrawIntoPictureMask(HostPicture picture, HostPicture source, std::int32_t width, std::int32_t height);
bool SetPictureMaskFrom(HostPicture picture, HostPicture source);

// A copy without mask; the picture keeps its own.
HostPicture CopyPictureWithoutMask(HostPicture picture, std::int32_t width, std::int32_t height);
HostPicture CopyHostPictureWithoutMask(HostPicture picture);
// A copy whose mask is drawn from the picture's mask.
HostPicture CopyPictureSized(HostPicture picture, std::int32_t width, std::int32_t height);
HostPicture CopyHostPicture(HostPicture picture);
// A copy that gets the host's copy of the mask.
HostPicture CopyPictureWithMaskCopy(HostPicture picture, std::int32_t width, std::int32_t height);
// The picture combined with a mask: without a mask the picture itself (one
// more reference); with copy a new picture with the mask drawn into its
// mask; without copy the mask drawn into the picture's own mask.
HostPicture CombinePictureAndMask(HostPicture picture, HostPicture mask, bool copy, std::int32_t width,
                                  std::int32_t height);
HostPicture CombinePictureAndMaskOwnSize(HostPicture picture, HostPicture mask, bool copy);
// A copy whose mask is the given one (the picture's own when none is given).
HostPicture CopyPictureWithNewMask(HostPicture picture, HostPicture mask, std::int32_t width, std::int32_t height);
HostPicture CopyPictureWithNewMaskOwnSize(HostPicture picture, HostPicture mask);

// Hands a picture to the host's own drawing primitive (the rectangle is the
// host's record, passed through); nothing happens on hosts without it.
void DrawHostPicturePrimitive(HostGraphics graphics, HostPicture picture, const void* rect);
