// TarvoniImageZVK: one image object of a document as the engine decodes it,
// with its mask and soft mask fetched on demand.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "classes/class_records.h"
#include "classes/records/colour/colour_space_records.h"
#include "classes/records/images/image_object_records.h"
#include "classes/records/navigation/measure_records.h"
#include "classes/record_fields.h"
#include "tarvoni/api/pdf_caller_records.h"
#include "host/host_entries.h"
#include "host/host_exceptions.h"
#include "host/host_memory_blocks.h"
#include "host/host_string_builder.h"
#include "host/plugin_memory.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/api/pdf_flat_image_records.h"

namespace {

struct ImageData {
  HostObject PDF;
  void* image;                  // hidden: the engine image whose data this object owns, or null
  Tarvoni::IPDF* engine;        // hidden: the document's engine
  Tarvoni::TPDFImage* record;   // hidden: owned
  void* ownedBuffer;            // hidden: a copy of the data when the engine keeps none for the object
  HostString Buffer;
  void* BufferPtr;
  std::int32_t BufferSize;
  std::int32_t Filter;
  std::int32_t OrgFilter;
  HostString JBIG2Globals;
  std::int32_t JBIG2GlobalsSize;
  std::int32_t BitsPerPixel;
  std::int32_t ColorSpace;
  std::int32_t NumComponents;
  bool MinIsWhite;
  HostObject ColorSpaceObject;
  HostMemoryBlock ColorTable;
  std::int32_t ColorCount;
  std::int32_t Width;
  std::int32_t Height;
  std::int32_t ScanLineLength;
  bool InlineImage;
  bool Interpolate;
  bool Transparent;
  HostMemoryBlock ColorMask;
  void* mask;      // hidden: the engine's mask and soft-mask images
  void* softMask;
  HostArray decode;
  std::int32_t Intent;
  std::int32_t SMaskInData;
  std::int32_t OCG;
  HostString Metadata;
  std::int32_t MetadataSize;
  std::int32_t reservedWord;
  float ResolutionX;
  float ResolutionY;
  HostObject Measure;
  HostObject PtData;
};

// Components of an image: a colour table entry and a colour-key range have
// one byte (two for a range) per component, a decode array two values.
constexpr std::int32_t kMaxComponents = 32;
// Entries of the largest colour table (8 bits per index).
constexpr std::int32_t kMaxColorTableEntries = 256;

ImageData* Data(HostObject object);

float FloatGetter(HostObject object, HostWord offset) {
  ImageData* d = Data(object);
  return d ? *reinterpret_cast<const float*>(reinterpret_cast<const char*>(d) + offset) : 0.0f;
}

void ReleaseImage(HostObject object) {
  ImageData* d = Data(object);
  if (!d) return;
  // Only this object's data goes: other objects of the same image keep
  // theirs. The engine checks that the image is still one of the
  // document's: a document freed in the meantime leaves nothing to free.
  if (d->image && d->engine && d->record) Tarvoni::ReleaseImageRecord(d->engine, d->record);
  d->image = nullptr;
  PluginFreeField(reinterpret_cast<void**>(&d->record));
  PluginFreeField(&d->ownedBuffer);
  d->BufferPtr = nullptr;
  for (HostObject* o : {&d->PDF, &d->ColorSpaceObject, &d->ColorTable, &d->ColorMask,
                        reinterpret_cast<HostObject*>(&d->decode), &d->Measure, &d->PtData})
    ReleaseField(*o);
  for (HostString* s : {&d->Buffer, &d->JBIG2Globals, &d->Metadata}) ReleaseField(*s);
  d->engine = nullptr;
}

HostArray DecodeMethod(HostObject object) {
  ImageData* d = Data(object);
  if (!d || !d->decode) return nullptr;
  host::OMBRLockObject(d->decode);
  return d->decode;
}

// The record's data made its own, kept until the object ends: the image
// whose data the object then holds, or null when there is nothing to keep.
void* KeptImage(Tarvoni::IPDF* engine, Tarvoni::TPDFImage* record) {
  return Tarvoni::KeepImageRecord(engine, record) ? record->Image : nullptr;
}

// A new image object for an image of the same document.
HostObject FetchImage(ImageData* d, void* image, std::uint32_t flags) {
  auto* record = static_cast<Tarvoni::TPDFImage*>(PluginAlloc(sizeof(Tarvoni::TPDFImage)));
  if (!record) {
    RaiseHostException("OutOfMemoryException", "Failed to allocate buffer");
    return nullptr;
  }
  *record = Tarvoni::TPDFImage{};
  if (!Tarvoni::GetImageObjEx(d->engine, image, static_cast<std::int32_t>(flags), record)) {
    PluginFree(record);
    return nullptr;
  }
  return ImageRecordToHost(record, d->PDF, d->engine, KeptImage(d->engine, record));
}

HostObject MaskOf(HostObject object, std::uint32_t flags, void* ImageData::*which) {
  ImageData* d = Data(object);
  if (!d || !d->record || !d->engine) {
    RaiseHostException("NilObjectException", "Handle is nil.");
    return nullptr;
  }
  if (!(d->*which)) return nullptr;
  return FetchImage(d, d->*which, flags);
}

HostObject MaskImageMethod(HostObject object, std::uint32_t flags) { return MaskOf(object, flags, &ImageData::mask); }
HostObject SoftMaskMethod(HostObject object, std::uint32_t flags) {
  return MaskOf(object, flags, &ImageData::softMask);
}

#define READ_ONLY(name, type) FieldProperty(#name, type, offsetof(ImageData, name), false)

OMBRpropertyDefinition gProperties[] = {
    READ_ONLY(PDF, "TarvoniZVK"),
    READ_ONLY(Buffer, "String"),
    READ_ONLY(BufferPtr, "Ptr"),
    READ_ONLY(BufferSize, "Integer"),
    READ_ONLY(Filter, "Integer"),
    READ_ONLY(OrgFilter, "Integer"),
    READ_ONLY(JBIG2Globals, "String"),
    READ_ONLY(JBIG2GlobalsSize, "Integer"),
    READ_ONLY(BitsPerPixel, "Integer"),
    READ_ONLY(ColorSpace, "Integer"),
    READ_ONLY(NumComponents, "Integer"),
    READ_ONLY(MinIsWhite, "Boolean"),
    READ_ONLY(ColorSpaceObject, "TarvoniColorSpaceZVK"),
    READ_ONLY(ColorTable, "MemoryBlock"),
    READ_ONLY(ColorCount, "Integer"),
    READ_ONLY(Width, "Integer"),
    READ_ONLY(Height, "Integer"),
    READ_ONLY(ScanLineLength, "Integer"),
    READ_ONLY(InlineImage, "Boolean"),
    READ_ONLY(Interpolate, "Boolean"),
    READ_ONLY(Transparent, "Boolean"),
    READ_ONLY(ColorMask, "MemoryBlock"),
    READ_ONLY(Intent, "Integer"),
    READ_ONLY(SMaskInData, "Integer"),
    READ_ONLY(OCG, "Integer"),
    READ_ONLY(Metadata, "String"),
    READ_ONLY(MetadataSize, "Integer"),
    AccessorProperty("ResolutionX", "Single", EntryFunction(&FloatGetter), nullptr, offsetof(ImageData, ResolutionX)),
    AccessorProperty("ResolutionY", "Single", EntryFunction(&FloatGetter), nullptr, offsetof(ImageData, ResolutionY)),
    READ_ONLY(Measure, "TarvoniMeasureZVK"),
    READ_ONLY(PtData, "TarvoniPointDataDictionaryZVK"),
};

#undef READ_ONLY

OMBRmethodDefinition Method(void* function, const char* declaration) {
  return {function, nullptr, declaration, kFlagConsoleSafe, 0, nullptr};
}

OMBRmethodDefinition gMethods[] = {
    Method(EntryFunction(&DecodeMethod), "Decode as Single()"),
    Method(EntryFunction(&MaskImageMethod), "MaskImage(Flags as UInt32 = 0) as TarvoniImageZVK"),
    Method(EntryFunction(&SoftMaskMethod), "SoftMask(Flags as UInt32 = 0) as TarvoniImageZVK"),
    // The release routine, which changes nothing on a new object.
    RecordConstructorRow(EntryFunction(&ReleaseImage)),
};

}  // namespace

OMBRclassDefinition TarvoniImageZVKClass = [] {
  OMBRclassDefinition d = MakeClassDefinition("TarvoniImageZVK", sizeof(ImageData));
  d.properties = gProperties;
  d.propertyCount = CountOf(gProperties);
  d.methods = gMethods;
  d.methodCount = CountOf(gMethods);
  d.destructor = EntryFunction(&ReleaseImage);
  return d;
}();

namespace {

ImageData* Data(HostObject object) { return RecordData<ImageData>(object, TarvoniImageZVKClass); }

// Bytes without text encoding; nil for none.
HostString RawBytes(const void* data, std::uint32_t size) {
  return data && size ? BuildHostString(static_cast<const std::uint8_t*>(data), size, HostEncoding::None) : nullptr;
}

HostMemoryBlock BlockOf(const void* data, std::int64_t size) {
  return data && size > 0 ? NewHostMemoryBlock(data, size) : nullptr;
}

}  // namespace

Tarvoni::TPDFImage* GetImageEngineRecord(HostObject image) {
  ImageData* d = Data(image);
  return d ? d->record : nullptr;
}

HostObject ImageRecordToHost(Tarvoni::TPDFImage* record, HostObject document, Tarvoni::IPDF* engine, void* image) {
  if (!record) return nullptr;
  HostObject object = host::PluginNewInstance("TarvoniImageZVK");
  ImageData* d = Data(object);
  if (!d) {
    if (image && engine) Tarvoni::ReleaseImageRecord(engine, record);
    PluginFree(record);
    return object;
  }
  const Tarvoni::TPDFImage& r = *record;
  d->record = record;
  d->engine = engine;
  d->image = image;
  d->PDF = document;
  if (document) host::OMBRLockObject(document);
  d->Buffer = RawBytes(r.Buffer, r.BufSize);
  d->BufferPtr = const_cast<void*>(r.Buffer);
  // Data the engine keeps for no one (an inline image's, one of an image
  // that is not the document's) are freed when the parsing event ends: the
  // object points at a copy of its own.
  if (!image && r.Buffer && r.BufSize) {
    d->ownedBuffer = PluginAlloc(r.BufSize);
    if (d->ownedBuffer) std::memcpy(d->ownedBuffer, r.Buffer, r.BufSize);
    d->BufferPtr = d->ownedBuffer;
  }
  d->BufferSize = static_cast<std::int32_t>(r.BufSize);
  d->Filter = r.Filter;
  d->OrgFilter = r.OrgFilter;
  d->JBIG2Globals = RawBytes(r.JBIG2Globals, r.JBIG2GlobalsSize);
  d->JBIG2GlobalsSize = static_cast<std::int32_t>(r.JBIG2GlobalsSize);
  d->BitsPerPixel = r.BitsPerPixel;
  d->ColorSpace = r.ColorSpace;
  d->NumComponents = r.NumComponents;
  d->MinIsWhite = r.MinIsWhite != 0;
  d->ColorSpaceObject = MakeHostColorSpaceFromHandle(r.ColorSpaceObj);
  // Tables and ranges are read only for counts an image can have.
  const std::int32_t components = std::clamp(r.NumComponents, 0, kMaxComponents);
  const std::int32_t colors = std::clamp(r.ColorCount, 0, kMaxColorTableEntries);
  // A lookup table holds its colours in the model ColorSpace names; an
  // indexed image reports one component (its index), not the table's.
  const std::int32_t tableComponents = r.ColorSpace == 0 ? 3 : r.ColorSpace == 1 ? 4 : r.ColorSpace == 2 ? 1 : components;
  d->ColorTable = BlockOf(r.ColorTable, std::int64_t(colors) * tableComponents);
  d->ColorCount = r.ColorCount;
  d->Width = r.Width;
  d->Height = r.Height;
  d->ScanLineLength = r.ScanLineLength;
  d->InlineImage = r.InlineImage != 0;
  d->Interpolate = r.Interpolate != 0;
  d->Transparent = r.Transparent != 0;
  d->ColorMask = BlockOf(r.ColorMask, std::int64_t(2) * components);
  d->mask = r.MaskImage;
  d->softMask = r.SoftMask;
  d->decode = r.Decode && components > 0 ? MakeHostSingleArray(r.Decode, 2u * std::uint32_t(components)) : nullptr;
  d->Intent = r.Intent;
  d->SMaskInData = r.SMaskInData;
  // The image's layer as its handle; -1 for none.
  d->OCG = r.OCG ? Tarvoni::GetOCHandle(r.OCG) : -1;
  d->Metadata = RawBytes(r.Metadata, r.MetadataSize);
  d->MetadataSize = static_cast<std::int32_t>(r.MetadataSize);
  d->ResolutionX = r.ResolutionX;
  d->ResolutionY = r.ResolutionY;
  d->Measure = MeasureToHost(r.Measure);
  d->PtData = MakeHostPointDataDictionary(r.PtData);
  return object;
}

HostObject GetImageObjectOf(HostObject document, Tarvoni::IPDF* engine, std::uint32_t handle, std::int32_t flags) {
  auto* record = static_cast<Tarvoni::TPDFImage*>(PluginAlloc(sizeof(Tarvoni::TPDFImage)));
  if (!record) {
    RaiseHostException("OutOfMemoryException", "Failed to allocate buffer");
    return nullptr;
  }
  *record = Tarvoni::TPDFImage{};
  if (!Tarvoni::GetImageObj(engine, handle, flags, record)) {
    PluginFree(record);
    return nullptr;
  }
  return ImageRecordToHost(record, document, engine, KeptImage(engine, record));
}
