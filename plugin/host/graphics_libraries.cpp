/*
 * Fills two tables of function pointers from shared libraries opened by name with dlopen. LoadGdk
 * and LoadCairo do the work on their first call and keep the answer in a static; until then Gdk
 * and Cairo return tables of nulls, so a caller has to load first and check the answer.
 */
#include "host/graphics_libraries.h"

#include <dlfcn.h>

#include <string>

namespace {

GdkFunctions gGdk;
CairoFunctions gCairo;

// The library by its plain name, its versioned name, and in the two usual
// folders.
void* OpenLibrary(const char* base) {
  const std::string name(base);
  const std::string candidates[] = {name,
                                    name + ".0",
                                    "/usr/lib/" + name,
                                    "/usr/lib32/" + name,
                                    "/usr/lib/" + name + ".0",
                                    "/usr/lib32/" + name + ".0"};
  // The first candidate that opens wins. The handle is never closed, so the functions bound from
  // it stay valid.
  for (const std::string& candidate : candidates)
    if (void* library = dlopen(candidate.c_str(), RTLD_NOW)) return library;
  return nullptr;
}

template <class F>
void Bind(void* library, const char* name, F& function) {
  // The null check matters: glibc takes a null handle as RTLD_DEFAULT and would search the
  // libraries already loaded.
  function = library ? reinterpret_cast<F>(dlsym(library, name)) : nullptr;
}

}  // namespace

bool LoadGdk() {
  static const bool usable = [] {
    void* gtk = OpenLibrary("libgtk-x11-2.0.so");
    void* gdk = OpenLibrary("libgdk-x11-2.0.so");
    Bind(gdk, "gdk_pixbuf_get_pixels", gGdk.pixbufGetPixels);
    Bind(gdk, "gdk_pixbuf_get_rowstride", gGdk.pixbufGetRowstride);
    Bind(gdk, "gdk_pixbuf_get_from_drawable", gGdk.pixbufGetFromDrawable);
    Bind(gdk, "gdk_pixbuf_unref", gGdk.pixbufUnref);
    Bind(gdk, "gdk_unicode_to_keyval", gGdk.unicodeToKeyval);
    Bind(gdk, "gdk_keyval_to_unicode", gGdk.keyvalToUnicode);
    Bind(gdk, "gdk_pixbuf_new_from_data", gGdk.pixbufNewFromData);
    Bind(gtk, "gtk_settings_get_default", gGdk.gtkSettingsGetDefault);
    // dlsym also searches a library's dependencies, so a GObject function can be found through the
    // GTK handle.
    Bind(gtk, "g_object_get", gGdk.gObjectGet);
    // Only these four decide the answer. The key value functions and the untyped pointers can be
    // null even after a true result, so test them before use.
    return gGdk.pixbufGetPixels && gGdk.pixbufGetRowstride && gGdk.pixbufGetFromDrawable &&
           gGdk.pixbufUnref;
  }();
  return usable;
}

bool LoadCairo() {
  static const bool usable = [] {
    void* cairo = nullptr;
    for (const char* name : {"libcairo.so", "libcairo.so.2", "libcairo.so.2.10800.10"})
      if ((cairo = dlopen(name, RTLD_NOW))) break;
    Bind(cairo, "cairo_image_surface_get_data", gCairo.imageSurfaceGetData);
    Bind(cairo, "cairo_image_surface_get_width", gCairo.imageSurfaceGetWidth);
    Bind(cairo, "cairo_image_surface_get_height", gCairo.imageSurfaceGetHeight);
    Bind(cairo, "cairo_image_surface_get_stride", gCairo.imageSurfaceGetStride);
    Bind(cairo, "cairo_image_surface_get_format", gCairo.imageSurfaceGetFormat);
    Bind(cairo, "cairo_get_target", gCairo.getTarget);
    Bind(cairo, "cairo_surface_mark_dirty", gCairo.surfaceMarkDirty);
    return gCairo.imageSurfaceGetData && gCairo.imageSurfaceGetWidth &&
           gCairo.imageSurfaceGetHeight && gCairo.imageSurfaceGetStride &&
           gCairo.imageSurfaceGetFormat && gCairo.getTarget && gCairo.surfaceMarkDirty;
  }();
  return usable;
}

const GdkFunctions& Gdk() { return gGdk; }
const CairoFunctions& Cairo() { return gCairo; }
