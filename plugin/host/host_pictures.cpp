#include "host/host_pictures.h"

#include "host/host_entries.h"

bool PictureHasAlphaChannel(HostPicture picture) {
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
