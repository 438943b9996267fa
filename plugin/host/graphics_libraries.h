#pragma once
// GDK 2, GTK 2 and cairo, bound at run time by file name: the pixels behind
// host pictures on desktop hosts are reached through them.

struct GdkFunctions {
  unsigned char* (*pixbufGetPixels)(void* pixbuf) = nullptr;
  int (*pixbufGetRowstride)(void* pixbuf) = nullptr;
  void* (*pixbufGetFromDrawable)(void* dest, void* drawable, void* colormap, int srcX, int srcY,
                                 int destX, int destY, int width, int height) = nullptr;
  void (*pixbufUnref)(void* pixbuf) = nullptr;
  unsigned (*unicodeToKeyval)(unsigned) = nullptr;
  unsigned (*keyvalToUnicode)(unsigned) = nullptr;
  void* pixbufNewFromData = nullptr;
  void* gtkSettingsGetDefault = nullptr;
  void* gObjectGet = nullptr;
};

struct CairoFunctions {
  unsigned char* (*imageSurfaceGetData)(void* surface) = nullptr;
  int (*imageSurfaceGetWidth)(void* surface) = nullptr;
  int (*imageSurfaceGetHeight)(void* surface) = nullptr;
  int (*imageSurfaceGetStride)(void* surface) = nullptr;
  int (*imageSurfaceGetFormat)(void* surface) = nullptr;
  void* (*getTarget)(void* context) = nullptr;
  void (*surfaceMarkDirty)(void* surface) = nullptr;
};

// Each binds its libraries once per process and reports whether the
// functions it needs are all present; later calls give the first answer.
bool LoadGdk();
bool LoadCairo();
const GdkFunctions& Gdk();
const CairoFunctions& Cairo();
