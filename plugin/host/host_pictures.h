#pragma once
// Facts about host pictures read through their properties.

#include <cstdint>

#include "host/host_types.h"

// True only when the property "HasAlphaChannel" could be read and is true.
bool PictureHasAlphaChannel(HostPicture picture);
// The properties "Width" and "Height"; 0 for null or unreadable.
std::int32_t PictureWidth(HostPicture picture);
std::int32_t PictureHeight(HostPicture picture);
