/*
 * Gives readers the pixels of a host picture as rows, whichever kind of description the host will
 * lock. OpenForReading tries cairo, GDK, a flat copy and the host bitmap in turn, as far as the
 * application kind and alpha channel allow. The opener for the locked kind checks the data, fills
 * in the geometry and calls Keep last, so a non-null picture marks an editor that owes the host
 * its unlocks. Row pointers hold until Close, which the next open and the destructor also run.
 */
#include "host/picture_editor.h"

#include <cstring>

#include "host/graphics_libraries.h"
#include "host/host_entries.h"
#include "host/host_pictures.h"
#include "host/plugin_state.h"

namespace {

// Open sets one of these only while the other is false, and the flag then steers later pictures
// too.
bool gGraphical = false;
bool gNonGraphical = false;

constexpr HostWord kKindCairo = 12;
constexpr HostWord kKindGdk = 6;
constexpr HostWord kKindHostBitmap = 10;

bool LockDescription(HostPicture picture, HostPictureDescription* description, HostWord kind) {
  *description = HostPictureDescription{};
  description->kind = kind;
  if (host::OMBRLockPictureDescription(picture, description, kind)) return true;
  // Older hosts need the unlock after a failed lock too.
  if (HostVersion < 2012) host::unlockPictureDescription(picture);
  return false;
}

}  // namespace

void ProbeApplicationKind() {
  // All three classes are asked before the kind is decided.
  const bool desktop = host::pluginObjectType("Application") != nullptr;
  const bool web = host::pluginObjectType("WebApplication") != nullptr;
  const bool console = host::pluginObjectType("ConsoleApplication") != nullptr;
  // The desktop class wins. With none of the three found, both flags stay false, so the next Open
  // probes again and may try either path.
  if (desktop) gGraphical = true;
  else if (web || console) gNonGraphical = true;
}

bool HostIsGraphical() { return gGraphical; }
bool HostIsNonGraphical() { return gNonGraphical; }
void ResetApplicationKindForTesting() { gGraphical = gNonGraphical = false; }

// Needs firstRow set beforehand. The object lock is the editor's own, so the caller may drop its
// reference; Close gives the lock back.
void PictureEditor::Keep(HostPicture p) {
  host::OMBRLockObject(p);
  picture = p;
  descriptionLocked = true;
  rowIndex = 0;
  row = firstRow;
}

bool PictureEditor::OpenThroughCairo(HostPicture p, std::int32_t cairoLayout) {
  void* context = description.data;
  if (description.kind != kKindCairo || !context || !LoadCairo()) return false;
  const CairoFunctions& cairo = Cairo();
  void* target = cairo.getTarget(context);
  if (!target) return false;
  // For a target that is not an image surface, cairo gives null data and zero sizes, which the
  // test below refuses.
  std::uint8_t* data = cairo.imageSurfaceGetData(target);
  int w = cairo.imageSurfaceGetWidth(target);
  int h = cairo.imageSurfaceGetHeight(target);
  int stride = cairo.imageSurfaceGetStride(target);
  if (!data || w <= 0 || h <= 0 || stride <= 0) return false;
  // Borrowed from the context, so Close clears the pointer without releasing it.
  surface = target;
  openedThroughCairo = true;
  layout = cairoLayout;
  bytesPerPixel = 4;
  width = w;
  height = h;
  bytesPerRow = stride;
  firstRow = data;
  Keep(p);
  return true;
}

bool PictureEditor::OpenThroughGdk(HostPicture p) {
  if (description.kind != kKindGdk || !description.data || !LoadGdk()) return false;
  const GdkFunctions& gdk = Gdk();
  // With a null destination GDK makes a new pixbuf: the rows are a copy, and Close must unref it.
  void* buffer = gdk.pixbufGetFromDrawable(nullptr, description.data, nullptr, 0, 0, 0, 0,
                                           int(description.width), int(description.height));
  if (!buffer) return false;
  std::uint8_t* pixels = gdk.pixbufGetPixels(buffer);
  if (!pixels) {
    gdk.pixbufUnref(buffer);
    return false;
  }
  pixbuf = buffer;
  layout = kLayoutGdkRGB;
  bytesPerPixel = 3;
  width = std::int32_t(description.width);
  height = std::int32_t(description.height);
  bytesPerRow = gdk.pixbufGetRowstride(buffer);
  firstRow = pixels;
  Keep(p);
  return true;
}

bool PictureEditor::OpenHostBitmap(HostPicture p) {
  const auto* record = static_cast<const std::uint8_t*>(description.data);
  if (description.kind != kKindHostBitmap || !record) return false;
  HostWord first;
  std::int32_t valid;
  std::uint8_t** rows;
  std::memcpy(&first, record, sizeof first);
  std::memcpy(&valid, record + kHostBitmapValidOffset, sizeof valid);
  std::memcpy(&rows, record + kHostBitmapRowsOffset, sizeof rows);
  if (first != 0 || valid == 0 || !rows) return false;
  if (description.width <= 0 || description.height <= 0) return false;
  rowTable = rows;
  layout = kLayoutHostBitmap;
  bytesPerPixel = 4;
  width = std::int32_t(description.width);
  height = std::int32_t(description.height);
  // The bytes of pixels in one row, 400 for a width of 100; row starts come from the table, not
  // from this value.
  bytesPerRow = 4 * width;
  firstRow = rows[0];
  Keep(p);
  return true;
}

bool PictureEditor::Open(HostPicture p, bool mayCopy) {
  Close();
  if (!p) return false;
  if (!gGraphical && !gNonGraphical) ProbeApplicationKind();
  hasAlphaChannel = PictureHasAlphaChannel(p);
  // For a description that locked but was unusable. Keep has not run, so picture is null and Close
  // skips the unlock; it has to happen here.
  auto failLocked = [&] {
    host::unlockPictureDescription(p);
    Close();
    return false;
  };
  auto hostBitmap = [&] {
    if (gGraphical || !LockDescription(p, &description, kKindHostBitmap)) return false;
    gNonGraphical = true;
    return OpenHostBitmap(p) || failLocked();
  };

  // GDK rows have no alpha byte, so these pictures go from cairo straight to the host bitmap.
  if (hasAlphaChannel) {
    if (!gNonGraphical && LockDescription(p, &description, kKindCairo)) {
      gGraphical = true;
      return OpenThroughCairo(p, kLayoutCairoAlpha) || failLocked();
    }
    return hostBitmap();
  }

  if (!gNonGraphical) {
    if (LockDescription(p, &description, kKindCairo)) {
      gGraphical = true;
      return OpenThroughCairo(p, kLayoutCairo) || failLocked();
    }
    if (LockDescription(p, &description, kKindGdk)) {
      gGraphical = true;
      return OpenThroughGdk(p) || failLocked();
    }
    // Neither kind could be locked: read a flat copy instead, once.
    if (mayCopy) {
      if (HostPicture copy = CopyHostPictureFlat(p)) {
        // Keep takes its own lock on the copy, so an opened copy outlives the unlock below.
        // Passing false prevents a second copy.
        bool opened = Open(copy, false);
        host::OMBRUnlockObject(copy);
        return opened;
      }
    }
  }
  return hostBitmap();
}

bool PictureEditor::OpenForReading(HostPicture p) { return Open(p, true); }

std::uint8_t* PictureEditor::RowAt(std::int32_t index) {
  // An outside index is stored too: with height 3, NextRow after row 2 stores 3 and gives the
  // first row, and the call after that stores 4 and gives it again.
  rowIndex = index;
  if (index < 0 || index >= height) row = firstRow;
  else if (layout == kLayoutHostBitmap && rowTable) row = rowTable[index];
  else row = firstRow + std::int64_t(index) * bytesPerRow;
  return row;
}

std::uint8_t* PictureEditor::NextRow() { return RowAt(rowIndex + 1); }

void PictureEditor::Close() {
  if (pixbuf) Gdk().pixbufUnref(pixbuf);
  // The description goes back before the object lock, which may be the last hold on the picture.
  if (descriptionLocked && picture) host::unlockPictureDescription(picture);
  // An editor that never held a picture gives nothing back.
  if (picture) host::OMBRUnlockObject(picture);
  bytesPerRow = width = height = bytesPerPixel = layout = 0;
  description = HostPictureDescription{};
  row = firstRow = nullptr;
  rowIndex = 0;
  picture = nullptr;
  pixbuf = surface = nullptr;
  rowTable = nullptr;
  hasAlphaChannel = openedThroughCairo = descriptionLocked = false;
}
