#pragma once
// Facts about host pictures read through their properties.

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
