// The image records (this folder): raw images and bitmaps (here) and the
// image objects of a document (image_object_class).
//
// Image records: TarvoniRawImageZVK (pixels a host program hands to the
// engine) and TarvoniBitmapZVK (pixels the engine renders for the host).
#include <cstddef>
#include <cstdint>
#include <new>

#include "classes/class_records.h"
#include "classes/records/images/image_records.h"
#include "host/host_entries.h"
#include "host/host_exceptions.h"
#include "host/host_memory_blocks.h"
#include "host/host_strings.h"


namespace {

// The engine's record holds the buffer size in 32 bits.
constexpr std::int64_t kFourGiB = std::int64_t(1) << 32;

// Instance data of a raw image, found by Raw() inside the host object. The setBuffer forms fill
// Buffer, BufSize, Memory, String and holder together; the host reads and writes the other fields
// directly through the property table. RawImageToEngine finally copies the values into the
// engine's record.
struct RawImageInstance {
  const void* Buffer;
  // Kept in 64 bits, wider than the engine's field, so that RawImageToEngine can see an oversized
  // value and refuse it before narrowing.
  std::int64_t BufSize;
  std::int32_t BitsPerComponent, NumComponents;
  std::int32_t CSHandle;
  bool HasAlpha;
  std::int32_t CS;
  bool IsBGR;
  std::int32_t Stride;
  bool MinIsWhite;
  std::int32_t Width, Height;
  // At most one of Memory and String is set, because every working setBuffer form releases both
  // first. Both are nil when the host passed a bare pointer.
  HostMemoryBlock Memory;
  HostString String;
  HostLockedData* holder;  // keeps Memory's or String's bytes locked
};

// Instance data of a rendered bitmap. MakeHostBitmap fills it, and BitmapDestructor gives back the
// reference held in Buffer.
struct BitmapInstance {
  HostMemoryBlock Buffer;
  std::int32_t BufSize, DestX, DestY, Height, Stride, Width;
};

RawImageInstance* Raw(HostObject object) {
  if (!object) return nullptr;
  return reinterpret_cast<RawImageInstance*>(reinterpret_cast<char*>(object) +
                                             TarvoniRawImageZVKClass.dataOffset);
}

BitmapInstance* Bitmap(HostObject object) {
  if (!object) return nullptr;
  return reinterpret_cast<BitmapInstance*>(reinterpret_cast<char*>(object) +
                                           TarvoniBitmapZVKClass.dataOffset);
}

// What a previous setBuffer held is given back first.
void ReleaseBuffer(RawImageInstance& r) {
  // The holder goes first, while the reference in Memory or String still keeps the object with the
  // locked bytes alive.
  delete r.holder;  // unlocks the bytes
  r.holder = nullptr;
  host::OMBRUnlockObject(r.Memory);
  host::OMBRUnlockString(r.String);
  // Cleared because this runs at each new setBuffer and again in the destructor: a reference left
  // here would be given back twice.
  r.Memory = nullptr;
  r.String = nullptr;
  // The pointer led into the bytes that were just unlocked, so it must not outlast them.
  r.Buffer = nullptr;
  r.BufSize = 0;
}

// The size limit of the sized forms; false after raising.
bool SizeAllowed(std::int64_t size) {
  if (size <= 0) {
    RaiseHostException("OutOfBoundsException", "Size must be > 0.");
    return false;
  }
  // Exactly 4 GiB is refused too: the low 32 bits of 4294967296 are all 0, so narrowing would turn
  // it into an empty buffer. The largest size accepted is 4294967295.
  if (size >= kFourGiB) {
    RaiseHostException("OutOfBoundsException", "Size must be < 4 GB.");
    return false;
  }
  return true;
}

// Expects r to be empty, so callers run ReleaseBuffer first. A limit of 0 means the whole block.
// For a nil block, or when no holder can be allocated, r stays empty and no reference is taken.
void LockBlock(RawImageInstance& r, HostMemoryBlock block, std::int64_t limit) {
  if (!block) return;
  r.holder = new (std::nothrow) HostLockedData;
  if (!r.holder) return;
  r.holder->LockMemoryBlock(block, 0, 0);
  // The holder locks the bytes; this separate reference keeps the block object itself, and
  // ReleaseBuffer gives it back.
  host::OMBRLockObject(block);
  r.Memory = block;
  r.Buffer = r.holder->data;
  const std::int64_t size = r.holder->data ? r.holder->length : 0;
  // The limit can only shorten the buffer, so the engine is not told of bytes the block lacks. For
  // a block of 64 bytes, limit 40 gives 40, limit 100 gives 64 and limit 0 gives 64.
  r.BufSize = limit > 0 && limit < size ? limit : size;
}

// The string counterpart of LockBlock, with the same precondition and the same rule for the limit.
// The string's bytes are used where they lie, without conversion.
void LockText(RawImageInstance& r, HostString text, std::int64_t limit) {
  if (!text) return;
  r.holder = new (std::nothrow) HostLockedData;
  if (!r.holder) return;
  r.holder->LockString(text);
  host::OMBRLockString(text);
  r.String = text;
  r.Buffer = r.holder->data;
  const std::int64_t size = r.holder->data ? r.holder->length : 0;
  r.BufSize = limit > 0 && limit < size ? limit : size;
}

// The form without a size leaves the object as it is, so a buffer set earlier stays in place.
void SetBufferNothing(HostObject, const void*) {}

// Keeps only the address: no copy, lock or reference is taken, so the host must keep the memory
// valid for as long as the image is used. The size is stored unchecked; with -1, for example,
// BufSize reads -1 and RawImageToEngine returns 0.
void SetBufferPointer(HostObject self, const void* data, std::int64_t size) {
  RawImageInstance* r = Raw(self);
  if (!r) return;
  ReleaseBuffer(*r);
  r->Buffer = data;
  r->BufSize = size;
}

void SetBufferBlock(HostObject self, HostMemoryBlock block) {
  if (RawImageInstance* r = Raw(self)) {
    ReleaseBuffer(*r);
    LockBlock(*r, block, 0);
  }
}

void SetBufferBlockSized(HostObject self, HostMemoryBlock block, std::int64_t size) {
  RawImageInstance* r = Raw(self);
  if (!r) return;
  // The old buffer is released before the size is checked, so a refused size leaves the image
  // without a buffer, not with the previous one.
  ReleaseBuffer(*r);
  if (SizeAllowed(size)) LockBlock(*r, block, size);
}

void SetBufferString(HostObject self, HostString text) {
  if (RawImageInstance* r = Raw(self)) {
    ReleaseBuffer(*r);
    LockText(*r, text, 0);
  }
}

// Like the sized block form: a refused size raises an exception and leaves the image empty.
void SetBufferStringSized(HostObject self, HostString text, std::int64_t size) {
  RawImageInstance* r = Raw(self);
  if (!r) return;
  ReleaseBuffer(*r);
  if (SizeAllowed(size)) LockText(*r, text, size);
}

std::int64_t BufSizeGetter(HostObject self, HostWord) {
  const RawImageInstance* r = Raw(self);
  return r ? r->BufSize : 0;
}

void RawImageClassConstructor(HostObject self) {
  // Without this start value, RawImageToEngine would hand on whatever the instance memory holds
  // when the host never sets CSHandle.
  if (RawImageInstance* r = Raw(self)) r->CSHandle = -1;
}

void RawImageDestructor(HostObject self) {
  if (RawImageInstance* r = Raw(self)) ReleaseBuffer(*r);
}

void BitmapDestructor(HostObject self) {
  if (BitmapInstance* b = Bitmap(self)) {
    host::OMBRUnlockObject(b->Buffer);
    b->Buffer = nullptr;
  }
}

void Constructor(HostObject) {}

// Builds a row for a property the host accesses directly at the given byte offset in the instance
// data. A null setter makes the property read-only.
OMBRpropertyDefinition Field(const char* name, const char* type, std::size_t offset,
                             bool writable) {
  return {nullptr, name, type, kPropertyFlags, HostAccessesField(),
          writable ? HostAccessesField() : nullptr, HostWord(offset), nullptr, 0, nullptr, 0,
          nullptr};
}

#define RAW(name) offsetof(RawImageInstance, name)
// Buffer, BufSize, Memory and String are read-only so that they change only through setBuffer,
// which keeps them in step with the holder and the references. A type named here must match the
// width of its C++ field.
OMBRpropertyDefinition gRawProperties[] = {
    Field("Buffer", "Ptr", RAW(Buffer), false),
    {nullptr, "BufSize", "Int64", kPropertyFlags, EntryFunction(&BufSizeGetter), nullptr, 0,
     nullptr, 0, nullptr, 0, nullptr},
    Field("BitsPerComponent", "Integer", RAW(BitsPerComponent), true),
    Field("NumComponents", "Integer", RAW(NumComponents), true),
    Field("CSHandle", "Integer", RAW(CSHandle), true),
    Field("HasAlpha", "Boolean", RAW(HasAlpha), true),
    Field("CS", "Integer", RAW(CS), true),
    Field("IsBGR", "Boolean", RAW(IsBGR), true),
    Field("Stride", "Integer", RAW(Stride), true),
    Field("MinIsWhite", "Boolean", RAW(MinIsWhite), true),
    Field("Width", "Integer", RAW(Width), true),
    Field("Height", "Integer", RAW(Height), true),
    Field("Memory", "MemoryBlock", RAW(Memory), false),
    Field("String", "String", RAW(String), false),
};
#undef RAW

// The overloads share one name and differ in their parameters. EntryFunction hides the C++
// signature from the table, so each declaration must be kept in line with its function by hand.
OMBRmethodDefinition gRawMethods[] = {
    {EntryFunction(&SetBufferNothing), nullptr, "setBuffer(data as Ptr)", kHiddenConstructorFlags,
     0, nullptr},
    {EntryFunction(&SetBufferPointer), nullptr, "setBuffer(data as Ptr, size as Int64)",
     kFlagConsoleSafe, 0, nullptr},
    {EntryFunction(&SetBufferBlock), nullptr, "setBuffer(data as MemoryBlock)", kFlagConsoleSafe,
     0, nullptr},
    {EntryFunction(&SetBufferBlockSized), nullptr, "setBuffer(data as MemoryBlock, size as Int64)",
     kFlagConsoleSafe, 0, nullptr},
    {EntryFunction(&SetBufferString), nullptr, "setBuffer(data as string)", kFlagConsoleSafe, 0,
     nullptr},
    {EntryFunction(&SetBufferStringSized), nullptr, "setBuffer(data as string, size as Int64)",
     kFlagConsoleSafe, 0, nullptr},
};

#define BMP(name) offsetof(BitmapInstance, name)
OMBRpropertyDefinition gBitmapProperties[] = {
    Field("Buffer", "MemoryBlock", BMP(Buffer), true), Field("BufSize", "Integer", BMP(BufSize), true),
    Field("DestX", "Integer", BMP(DestX), true),       Field("DestY", "Integer", BMP(DestY), true),
    Field("Height", "Integer", BMP(Height), true),     Field("Stride", "Integer", BMP(Stride), true),
    Field("Width", "Integer", BMP(Width), true),
};
#undef BMP

OMBRmethodDefinition gBitmapMethods[] = {
    {EntryFunction(&Constructor), nullptr, "Constructor", kHiddenConstructorFlags, 0, nullptr},
};

}  // namespace

// The lambda runs once during static initialisation and stores the addresses of the tables, which
// therefore need static storage.
OMBRclassDefinition TarvoniRawImageZVKClass = [] {
  OMBRclassDefinition d = MakeClassDefinition("TarvoniRawImageZVK", sizeof(RawImageInstance));
  d.constructor = EntryFunction(&RawImageClassConstructor);
  d.destructor = EntryFunction(&RawImageDestructor);
  d.properties = gRawProperties;
  d.propertyCount = CountOf(gRawProperties);
  d.methods = gRawMethods;
  d.methodCount = CountOf(gRawMethods);
  return d;
}();

OMBRclassDefinition TarvoniBitmapZVKClass = [] {
  OMBRclassDefinition d = MakeClassDefinition("TarvoniBitmapZVK", sizeof(BitmapInstance));
  d.destructor = EntryFunction(&BitmapDestructor);
  d.properties = gBitmapProperties;
  d.propertyCount = CountOf(gBitmapProperties);
  d.methods = gBitmapMethods;
  d.methodCount = CountOf(gBitmapMethods);
  return d;
}();

// Returns 1 when the record is filled. The record gets the buffer's address, not a copy, so the
// image object must live, and its buffer stay unchanged, until the engine has read the pixels.
std::int32_t RawImageToEngine(HostObject rawImage, Tarvoni::TPDFRawImage* record) {
  const RawImageInstance* r = Raw(rawImage);
  if (!r || !record) return 0;
  // The record's size field is 32 bits wide: a larger buffer would be
  // described as a smaller one.
  // A null buffer is handed on: the engine refuses it with its own error.
  if (r->BufSize <= 0 || r->BufSize >= kFourGiB || r->Width < 0 || r->Height < 0) return 0;
  *record = Tarvoni::TPDFRawImage{};
  record->StructSize = sizeof(Tarvoni::TPDFRawImage);
  record->Buffer = r->Buffer;
  // The check above leaves sizes from 1 to 4294967295, so this cast loses nothing.
  record->BufSize = std::uint32_t(r->BufSize);
  record->BitsPerComponent = r->BitsPerComponent;
  record->NumComponents = r->NumComponents;
  record->CS = r->CS;
  record->CSHandle = r->CSHandle;
  record->Stride = r->Stride;
  record->HasAlpha = r->HasAlpha;
  record->IsBGR = r->IsBGR;
  record->MinIsWhite = r->MinIsWhite;
  record->Width = r->Width;
  record->Height = r->Height;
  return 1;
}

HostObject MakeHostBitmap(const EngineBitmap* record) {
  if (!record) return nullptr;
  HostObject object = host::PluginNewInstance("TarvoniBitmapZVK");
  BitmapInstance* b = Bitmap(object);
  if (!b) return nullptr;
  // With a size of 0 or less there are no pixels to copy: Buffer stays nil while BufSize still
  // shows the engine's value. Otherwise the bitmap owns the new block until BitmapDestructor gives
  // it back.
  b->Buffer = record->BufSize > 0 ? NewHostMemoryBlock(record->Buffer, record->BufSize) : nullptr;
  b->BufSize = record->BufSize;
  b->DestX = record->DestX;
  b->DestY = record->DestY;
  b->Height = record->Height;
  b->Stride = record->Stride;
  b->Width = record->Width;
  return object;
}
