// Pictures, graphics, memory blocks and folder items.
#include <dlfcn.h>

#include <cstring>

#include "simhost/entry_table.h"
#include "simhost/object_state.h"
#include "simhost/runtime.h"

namespace simhost {

namespace {

// Dereferences the current runtime unchecked, so a Runtime must exist before code in this
// namespace runs.
Runtime& R() { return *Runtime::Current(); }

// Dead objects fail this test as well as null ones. An object's state outlives its last reference
// until Runtime::UnloadAll, so reading the flag of a released object still works.
bool IsKind(const Object* o, int kind) { return o && o->state->kind == kind && !o->state->dead; }

// The caller receives the one reference that a new object starts with.
Object* NewPictureEntry(Word width, Word height, Word depth) {
  (void)depth;  // the simulated host keeps 32-bit pixels
  return R().NewPicture(int(width), int(height));
}
// A picture made from rows of the caller's pixels; pixel type 1 is 24-bit
// RGB, the only type this host takes. The pixels are copied as opaque.
Object* BuildPictureFromBuffer(Word width, Word height, Word pixelType, const unsigned char* buffer, Word rowBytes) {
  // The limit on width keeps 3 * width within 31 bits, so the comparison with rowBytes can't
  // overflow even where Word is 32 bits. Rows may be padded but not overlap: a width of 10 needs
  // rowBytes of at least 30.
  if (pixelType != 1 || !buffer || width <= 0 || height <= 0 || width > 0x7FFFFFFF / 3 || height > 0x7FFFFFFF ||
      rowBytes < 3 * width)
    return nullptr;
  Object* picture = R().NewPicture(int(width), int(height));
  if (!picture) return nullptr;
  // One running pointer is enough for the target because picture rows are stored without padding,
  // while each source row is located afresh from rowBytes. With rowBytes 32, row 2 starts at byte
  // 64. The bytes 0x12, 0x34, 0x56 become the pixel 0xFF123456.
  std::uint32_t* pixel = StateOf(picture).pixels.data();
  for (Word y = 0; y < height; ++y) {
    const unsigned char* rgb = buffer + std::size_t(y) * std::size_t(rowBytes);
    for (Word x = 0; x < width; ++x, rgb += 3)
      *pixel++ = 0xFF000000u | std::uint32_t(rgb[0]) << 16 | std::uint32_t(rgb[1]) << 8 | rgb[2];
  }
  return picture;
}
// Hands the caller a reference of its own. PictureMask returns the mask under the picture's
// reference, so without this Lock a caller that unlocks the result would release the picture's
// hold on it. Lock accepts the null of a picture without a mask.
Object* GetMask(Object* picture, unsigned char create) {
  Object* mask = R().PictureMask(picture, create != 0);
  R().Lock(mask);
  return mask;
}
// Only counts the request, and PictureCacheClears reports the count.
void ClearCache(Object* picture) {
  if (IsKind(picture, kPicture)) StateOf(picture).cacheClears++;
}

// The cairo functions a desktop host draws pictures with.
struct Cairo {
  void* (*surfaceForData)(unsigned char*, int, int, int, int) = nullptr;
  void* (*create)(void*) = nullptr;
  void (*destroy)(void*) = nullptr;
  void (*surfaceDestroy)(void*) = nullptr;
  void (*surfaceFlush)(void*) = nullptr;
  bool usable = false;
};

// The library is opened at run time, so the host also runs where cairo is absent. The static is
// initialised once, so a failed load isn't tried again, and the library is never closed, which
// keeps the function pointers valid.
const Cairo& LoadCairo() {
  static Cairo cairo = [] {
    Cairo c;
    void* library = dlopen("libcairo.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!library) return c;
    c.surfaceForData = reinterpret_cast<void* (*)(unsigned char*, int, int, int, int)>(
        dlsym(library, "cairo_image_surface_create_for_data"));
    c.create = reinterpret_cast<void* (*)(void*)>(dlsym(library, "cairo_create"));
    c.destroy = reinterpret_cast<void (*)(void*)>(dlsym(library, "cairo_destroy"));
    c.surfaceDestroy = reinterpret_cast<void (*)(void*)>(dlsym(library, "cairo_surface_destroy"));
    c.surfaceFlush = reinterpret_cast<void (*)(void*)>(dlsym(library, "cairo_surface_flush"));
    // One missing symbol makes the whole set unusable, so callers test this flag instead of each
    // pointer.
    c.usable = c.surfaceForData && c.create && c.destroy && c.surfaceDestroy && c.surfaceFlush;
    return c;
  }();
  return cairo;
}

// Handles are non-null only after LockCairo found cairo usable, so the function pointers are set
// whenever they are needed here. Clearing both handles makes a repeated call harmless: a new lock,
// an unlock and the destruction of the picture all come through here.
void ReleaseCairo(ObjectState& s) {
  if (s.cairoContext) LoadCairo().destroy(s.cairoContext);
  if (s.cairoSurface) LoadCairo().surfaceDestroy(s.cairoSurface);
  s.cairoContext = s.cairoSurface = nullptr;
}

// Kind 12: a cairo context drawing into the picture's pixels.
unsigned char LockCairo(Object* picture, PictureDescription* d) {
  const Cairo& cairo = LoadCairo();
  if (!R().desktop() || !cairo.usable) return 0;
  ObjectState& s = StateOf(picture);
  // Locking again ends the context of an earlier lock, so a picture has at most one and the
  // previous pointer must no longer be used.
  ReleaseCairo(s);
  const int argb32 = 0, rgb24 = 1;
  // The surface works on the picture's own pixels without copying them, so the pixel vector must
  // not be reallocated while the context lives. Pictures without alpha use rgb24, where cairo
  // ignores the top byte; NewPicture fills that byte with zero, which argb32 would read as fully
  // transparent. The stride is four bytes a pixel, 400 for a width of 100.
  s.cairoSurface = cairo.surfaceForData(reinterpret_cast<unsigned char*>(s.pixels.data()),
                                        s.alpha ? argb32 : rgb24, s.width, s.height, s.width * 4);
  s.cairoContext = cairo.create(s.cairoSurface);
  d->kind = 12;
  d->data = s.cairoContext;
  d->width = s.width;
  d->height = s.height;
  s.descriptionLocked = true;
  return 1;
}

// Kind 10 is the host bitmap record, offered to every kind of application.
unsigned char LockDescriptionKind(Object* picture, PictureDescription* d, Word kind) {
  // A refusal returns 0 and leaves the description as the caller filled it in.
  if (!IsKind(picture, kPicture) || !d || R().PictureKindRefused(int(kind))) return 0;
  if (kind == 12) return LockCairo(picture, d);
  if (kind != 10) return 0;
  ObjectState& s = StateOf(picture);
  // The row table is rebuilt at each lock because the pixels may have been reassigned since the
  // last one. With a width of 4, row 2 points at pixel 8.
  s.rows.resize(std::size_t(s.height));
  for (int y = 0; y < s.height; ++y) s.rows[std::size_t(y)] = s.pixels.data() + std::size_t(y) * std::size_t(s.width);
  // The record ends right after the row table pointer: 7228 + 8 = 7236 bytes with 64-bit pointers.
  // That pointer sits at an unaligned offset, hence the memcpy instead of a plain store.
  s.bitmapRecord.assign(kBitmapRowsOffset + sizeof(void*), 0);
  std::int32_t valid = 1;
  std::memcpy(&s.bitmapRecord[kBitmapValidOffset], &valid, sizeof valid);
  std::uint32_t** rows = s.rows.data();
  std::memcpy(&s.bitmapRecord[kBitmapRowsOffset], &rows, sizeof rows);
  d->kind = 10;
  // The plug-in gets pointers into vectors owned by the picture's state, so it must not free them
  // or use them once the picture is gone.
  d->data = s.bitmapRecord.data();
  d->width = s.width;
  d->height = s.height;
  s.descriptionLocked = true;
  return 1;
}
// Takes the wanted kind from the description itself, so the caller must set d->kind before the
// call.
unsigned char LockDescription(Object* picture, PictureDescription* d) {
  return d ? LockDescriptionKind(picture, d, d->kind) : 0;
}
// Locks don't nest: one unlock clears the flag however often the picture was locked, and it also
// ends a cairo context. The row table and bitmap record stay until the next lock rebuilds them.
void UnlockDescription(Object* picture) {
  if (!IsKind(picture, kPicture)) return;
  StateOf(picture).descriptionLocked = false;
  ReleaseCairo(StateOf(picture));
}
Object* GraphicsOf(Object* picture) { return R().PictureGraphics(picture); }
int PictureType(Object* picture) { return IsKind(picture, kPicture) ? 2 : 0; }

// The host constructor of memory blocks: a block of that many zero bytes.
void ConstructMemoryBlock(Object* block, std::int32_t bytes) {
  if (IsKind(block, kMemoryBlock) && bytes >= 0) StateOf(block).block.assign(std::size_t(bytes), 0);
}
// The negative size is refused before the cast, which would turn it into a huge unsigned number.
Object* NewBlock(int size) { return size < 0 ? nullptr : R().NewMemoryBlock(std::size_t(size)); }
void* BlockPtr(Object* block) { return R().MemoryBlockData(block); }
// Gives -1 for a block made from a foreign pointer, whose length isn't known.
Word BlockSize(Object* block) { return Word(R().MemoryBlockSize(block)); }
Object* BlockFromPtr(void* p) { return R().MemoryBlockFromPointer(p); }
String* PathFromFolderItem(Object* item) {
  if (!IsKind(item, kFolderItem)) return nullptr;
  return R().NewString(R().FolderItemPath(item), encoding::kUTF8);
}

// The host constructor of pictures with an alpha channel.
void ConstructAlphaPicture(Object* picture, std::int32_t width, std::int32_t height) {
  // Works on an existing picture, such as the 1 by 1 one that NewInstance makes, and gives it its
  // real size. Replacing the pixels ends the validity of pointers taken from them earlier. Zero
  // pixels are fully transparent, unlike the white of NewPicture.
  if (!IsKind(picture, kPicture) || width <= 0 || height <= 0) return;
  ObjectState& s = StateOf(picture);
  s.width = width;
  s.height = height;
  s.alpha = true;
  s.pixels.assign(std::size_t(width) * std::size_t(height), 0);
}

// Picture.Mask = newMask: the picture holds the new mask, the old one goes.
void AssignMask(Object* picture, Object* mask) {
  if (!IsKind(picture, kPicture)) return;
  ObjectState& s = StateOf(picture);
  // Assigning the mask already held must leave its count alone. A null mask passes on and simply
  // drops the old one.
  if (mask == s.mask) return;
  if (mask) R().Lock(mask);
  if (s.mask) R().Unlock(s.mask);
  s.mask = mask;
}

// Picture.CopyMask: a new picture with the mask's pixels, or nil.
Object* CopyMask(Object* picture) {
  if (!IsKind(picture, kPicture) || !StateOf(picture).mask) return nullptr;
  const ObjectState& m = StateOf(StateOf(picture).mask);
  // The copy takes the mask's own size, so the pixel vector assigned below has the length that the
  // copy's width and height call for.
  Object* copy = R().NewPicture(m.width, m.height);
  if (copy) StateOf(copy).pixels = m.pixels;
  return copy;
}

// Graphics.DrawPicture: nearest-neighbour scaling of the source rectangle
// into the destination rectangle; -10000 for sw or sh is the source's own
// width or height.
void DrawPicture(Object* graphics, Object* image, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                 std::int32_t sx, std::int32_t sy, std::int32_t sw, std::int32_t sh) {
  if (!graphics || graphics->state->kind != kGraphics || !IsKind(image, kPicture)) return;
  // A graphics object has no pixels; it draws into its owner, which PictureGraphics locked so that
  // it outlives the graphics.
  Object* target = StateOf(graphics).owner;
  if (!IsKind(target, kPicture)) return;
  const ObjectState& from = StateOf(image);
  ObjectState& to = StateOf(target);
  if (sw == -10000) sw = from.width;
  if (sh == -10000) sh = from.height;
  if (w <= 0 || h <= 0 || sw <= 0 || sh <= 0) return;
  for (std::int32_t row = 0; row < h; ++row) {
    const std::int32_t ty = y + row;
    // The product is formed in 64 bits because row * sh can exceed 32. Dividing last picks the
    // source row: scaling 2 rows to 4 gives the offsets 0, 0, 1, 1.
    const std::int32_t fy = sy + std::int32_t(std::int64_t(row) * sh / h);
    // Clipping skips single rows and pixels instead of shrinking the rectangles, so a partly
    // visible image keeps its scale and position.
    if (ty < 0 || ty >= to.height || fy < 0 || fy >= from.height) continue;
    for (std::int32_t col = 0; col < w; ++col) {
      const std::int32_t tx = x + col;
      const std::int32_t fx = sx + std::int32_t(std::int64_t(col) * sw / w);
      if (tx < 0 || tx >= to.width || fx < 0 || fx >= from.width) continue;
      // Pixels are copied whole, with no blending of alpha or mask.
      to.pixels[std::size_t(ty) * std::size_t(to.width) + std::size_t(tx)] =
          from.pixels[std::size_t(fy) * std::size_t(from.width) + std::size_t(fx)];
    }
  }
  // Counted once a call, even if clipping left nothing to draw; calls refused above don't count.
  to.drawCalls++;
}

// The host's own drawing primitive: the picture scaled into the rectangle
// (left, top, right, bottom as 32-bit integers) of the graphics' picture.
void DrawPicturePrimitive(Object* graphics, Object* image, const std::int32_t* rect, int flags) {
  (void)flags;
  if (!rect) return;
  // The edges become a size: (10, 20, 110, 70) draws 100 by 50 pixels at (10, 20). An empty or
  // reversed rectangle gives a size of zero or less, which DrawPicture ignores.
  DrawPicture(graphics, image, rect[0], rect[1], rect[2] - rect[0], rect[3] - rect[1], 0, 0, -10000, -10000);
}

}  // namespace

// Gives DestroyObject in runtime.cpp access to the cairo clean-up, which is private to this file.
void ReleasePictureResources(ObjectState& state) { ReleaseCairo(state); }

// Keeps just one of the two application classes known, so plug-ins that ask for a class by name
// see one kind of host.
void Runtime::SetDesktop(bool desktop) {
  desktop_ = desktop;
  if (desktop) {
    hostClasses_["Application"] = "Object";
    hostClasses_.erase("ConsoleApplication");
  } else {
    hostClasses_["ConsoleApplication"] = "Object";
    hostClasses_.erase("Application");
  }
}

Object* Runtime::NewPicture(int width, int height, bool alpha) {
  if (width <= 0 || height <= 0) return nullptr;
  Object* picture = AllocateObject(kPicture, nullptr, 0, "Picture");
  if (!picture) return nullptr;
  ObjectState& s = StateOf(picture);
  s.width = width;
  s.height = height;
  s.alpha = alpha;
  // Starts white with a zero top byte.
  s.pixels.assign(std::size_t(width) * std::size_t(height), 0x00FFFFFF);
  return picture;
}

// The pointer is borrowed and covers width * height pixels without row padding.
std::uint32_t* Runtime::PicturePixels(Object* picture) {
  return IsKind(picture, kPicture) ? StateOf(picture).pixels.data() : nullptr;
}

// The mask belongs to the picture: its first reference is kept in s.mask and released by
// DestroyObject. Callers that keep the result must lock it, as GetMask does. A created mask has
// the picture's size and starts white.
Object* Runtime::PictureMask(Object* picture, bool create) {
  if (!IsKind(picture, kPicture)) return nullptr;
  ObjectState& s = StateOf(picture);
  if (!s.mask && create) s.mask = NewPicture(s.width, s.height);
  return s.mask;
}

int Runtime::PictureCacheClears(const Object* picture) const {
  return picture ? picture->state->cacheClears : 0;
}

int Runtime::PictureDrawCalls(const Object* picture) const {
  return picture ? picture->state->drawCalls : 0;
}

bool Runtime::PictureDescriptionLocked(const Object* picture) const {
  return picture && picture->state->descriptionLocked;
}

Object* Runtime::PictureGraphics(Object* picture) {
  if (!IsKind(picture, kPicture)) return nullptr;
  Object* graphics = AllocateObject(kGraphics, nullptr, 0, "Graphics");
  if (!graphics) return nullptr;
  // Pairs with the Unlock of state.owner in DestroyObject. Each call makes a new graphics object,
  // and each of them keeps the picture alive.
  Lock(picture);
  StateOf(graphics).owner = picture;
  return graphics;
}

Object* Runtime::NewMemoryBlock(std::size_t size) {
  Object* block = AllocateObject(kMemoryBlock, nullptr, 0, "MemoryBlock");
  if (block) StateOf(block).block.assign(size, 0);
  return block;
}

// The block refers to the caller's memory without copying or owning it, so that memory must
// outlive the block.
Object* Runtime::MemoryBlockFromPointer(void* pointer) {
  if (!pointer) return nullptr;
  Object* block = AllocateObject(kMemoryBlock, nullptr, 0, "MemoryBlock");
  if (block) StateOf(block).external = pointer;
  return block;
}

void* Runtime::MemoryBlockData(Object* block) {
  if (!IsKind(block, kMemoryBlock)) return nullptr;
  ObjectState& s = StateOf(block);
  if (s.external) return s.external;
  // An empty block gives null, so callers can't take a null result as proof that the object isn't
  // a memory block.
  return s.block.empty() ? nullptr : s.block.data();
}

std::int64_t Runtime::MemoryBlockSize(Object* block) {
  if (!IsKind(block, kMemoryBlock)) return 0;
  ObjectState& s = StateOf(block);
  return s.external ? -1 : std::int64_t(s.block.size());
}

Object* Runtime::NewFolderItem(const std::string& path) {
  Object* item = AllocateObject(kFolderItem, nullptr, 0, "FolderItem");
  if (item) StateOf(item).path = path;
  return item;
}

std::string Runtime::FolderItemPath(const Object* item) const {
  return item && item->state->kind == kFolderItem ? item->state->path : std::string();
}

// Fills two tables. Names added to the entry table are found through Runtime::Resolve, while
// declarations go to ObjectMethod, which compares the whole text; a changed space or default value
// there makes the method unfindable. R() requires the runtime under construction to be current
// already.
void RegisterPictureEntries(EntryTable& t) {
  t.Add("newPicture", &NewPictureEntry);
  t.Add("OMBRBuildPictureFromBuffer", &BuildPictureFromBuffer);
  t.Add("OMBRGetPictureMask", &GetMask);
  t.Add("OMBRPictureClearCache", &ClearCache);
  t.Add("OMBRDrawPicturePrimitive", &DrawPicturePrimitive);
  t.Add("lockPictureDescription", &LockDescription);
  t.Add("OMBRLockPictureDescription", &LockDescriptionKind);
  t.Add("unlockPictureDescription", &UnlockDescription);
  t.Add("pluginPictureGraphicsGetter", &GraphicsOf);
  t.Add("PluginPictureGetType", &PictureType);
  t.Add("newMemoryBlock", &NewBlock);
  t.Add("memoryBlockGetPtr", &BlockPtr);
  t.Add("memoryBlockGetSize", &BlockSize);
  t.Add("PtrToMemoryBlock", &BlockFromPtr);
  t.Add("OMBRpathFromFolderItem", &PathFromFolderItem);
  R().DefineObjectMethod("Constructor(width as integer, height as integer)",
                         reinterpret_cast<void*>(&ConstructAlphaPicture));
  R().DefineObjectMethod("Constructor(bytes as Integer)", reinterpret_cast<void*>(&ConstructMemoryBlock));
  R().DefineObjectMethod("Mask(assigns newMask As Picture)", reinterpret_cast<void*>(&AssignMask));
  R().DefineObjectMethod("CopyMask as Picture", reinterpret_cast<void*>(&CopyMask));
  R().DefineObjectMethod(
      "DrawPicture(Image as Picture, x as Integer, y as Integer, w as Integer, h as Integer, sx as Integer = 0, "
      "sy as Integer = 0, sw as Integer = -10000, sh as Integer = -10000)",
      reinterpret_cast<void*>(&DrawPicture));
}

}  // namespace simhost
