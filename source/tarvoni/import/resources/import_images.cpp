// Image XObjects of import files as engine images: size, colour space,
// masks, decode and matte values, alternates and the other entries of the
// image dictionary become the image's fields; the stored data is kept as
// read with its filters. Equal images are kept once under the duplicate
// check.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/drv_exception.h"
#include "foundation/drv_num_convert.h"
#include "foundation/drv_object_types.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/engine_md5.h"
#include "tarvoni/document/imported_value.h"
#include "tarvoni/import/import_notes.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/document/pdf_imported_object.h"
#include "tarvoni/images/pdf_image.h"
#include "tarvoni/import/navigation/nav_import_keys.h"
#include "tarvoni/import/pdf_file.h"
#include "tarvoni/import/resources/resource_import_util.h"
#include "tarvoni/navigation/measure/pdf_measure.h"
#include "tarvoni/navigation/pdf_file_spec.h"

namespace Tarvoni {

using namespace NavImport;

namespace {

// Entries the image reads into fields, or leaves out (/Name, the resource
// name early files repeat in the image, is no part of it: the document
// names its images itself); the others stay extra entries.
bool IsImageFieldKey(const CPDFParsedObj* e) {
  static const char* const kKeys[] = {
      "/AF",     "/Alternates", "/BitsPerComponent", "/ColorSpace", "/Decode", "/Height", "/ID",
      "/ImageMask", "/Intent", "/Interpolate", "/Mask",     "/Matte",  "/Measure", "/Name",
      "/OC",     "/PtData",     "/SMask",  "/SMaskInData", "/StructParent", "/Subtype", "/Type",
      "/Width",  "/Length",     "/DL"};
  for (const char* key : kKeys)
    if (KeyIs(e, key)) return true;
  return false;
}

// Entries the readers of the image's dictionary (renderer, content and
// conformance checks) have no use for: left out of the dictionary as read.
bool IsUnreadKey(const CPDFParsedObj* e) {
  static const char* const kKeys[] = {"/AF",   "/Alternates",   "/Measure", "/PtData", "/Metadata",
                                      "/OPI",  "/StructParent", "/ID",      "/Name",   "/Length", "/DL"};
  for (const char* key : kKeys)
    if (KeyIs(e, key)) return true;
  return false;
}

std::int32_t IntentCode(const char* name) {
  static const char* const kIntents[4] = {"/AbsoluteColorimetric", "/Perceptual", "/RelativeColorimetric",
                                          "/Saturation"};
  for (std::int32_t i = 0; name && i < 4; ++i)
    if (std::strcmp(name, kIntents[i]) == 0) return i;
  return 4;
}

} // namespace

class CImageDigest {
 public:
  template <class T>
  void Add(const T& value) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(&value);
    m_Bytes.insert(m_Bytes.end(), p, p + sizeof(T));
  }
  void AddBytes(const std::vector<std::uint8_t>& data) { m_Bytes.insert(m_Bytes.end(), data.begin(), data.end()); }
  void AddBytes(const void* data, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    if (p) m_Bytes.insert(m_Bytes.end(), p, p + size);
  }
  void Final(std::uint8_t digest[16]) const { EngineMD5(m_Bytes.data(), m_Bytes.size(), digest); }

 private:
  std::vector<std::uint8_t> m_Bytes;
};

bool CPDFFile::IsImageStream(CPDFParsedDict* stream) {
  return stream && stream->Type() == potStream && NameIs(Target(FindKey(stream->First, "/Subtype", 8), false), "/Image");
}

void CPDFFile::RefuseDirectXObject(CPDFParsedObj* entry) {
  if (!entry || entry->Type() == potReference || !IsDictLike(entry->Type())) return;
  CPDFParsedObj* subtype = Target(FindKey(static_cast<CPDFParsedDict*>(entry)->First, "/Subtype", 8), false);
  if (NameIs(subtype, "/Image") || NameIs(subtype, "/Form") || NameIs(subtype, "/PS"))
    throw CRefusedResource(ResourceImport::kErrInvalidRef);
}

CPDFImage* CPDFFile::ImportImage(CPDFParsedObj* node, int depth) {
  if (!node || node->Type() != potReference) return nullptr;
  if (depth > MAX_COPY_DEPTH) Raise(DOCDRV::MakeErrCode(DOCDRV::E_FILE_ERROR, 444));
  auto* ref = static_cast<CPDFParsedRef*>(node);
  if (DOCDRV::CBaseObject* known = GetRefObject(ref)) return dynamic_cast<CPDFImage*>(known);
  const std::int32_t r = ResolveNoThrow(ref, false);
  if (r < 0 || !ref->Resolved) {
    if (IsFatalError(r)) Raise(r);
    Warn(__LINE__, "Cannot read a referenced object, it is written as null!", ref->ObjNum);
    return nullptr;
  }
  auto* stream = static_cast<CPDFParsedDict*>(ref->Resolved);
  if (stream->Type() != potStream) {
    WarnStreamImport(__LINE__, "Invalid image reference!", ref->ObjNum);
    return nullptr;
  }
  auto image = std::make_unique<CPDFImage>(-1, m_Engine, nullptr, nullptr);
  image->Flags |= DOCDRV::imfImported;
  image->SetUsed();
  image->Source = std::make_unique<CPDFImportedObject>(DOCDRV::otImage, CPDFImportedObject::kStream);
  CPDFImage& img = *image;
  std::vector<std::uint8_t>& data = img.Source->Data();
  ReadRawStream(TObjIdent{ref->ObjNum, ref->Gen & 0xFFFFu}, stream, data);
  const bool empty = data.empty();
  // Recorded before its entries are read: masks and alternates that lead
  // back to it find it. While it loads it takes no part in them.
  SetRefObject(ref, image.get());
  img.SetLoading();
  struct TUnregister {
    CPDFFile& file;
    CPDFParsedRef* ref;
    std::unique_ptr<CPDFImage>& image;
    ~TUnregister() {
      if (image) file.SetRefObject(ref, nullptr);
    }
  } unregister{*this, ref, image};

  CPDFKeyStore& keys = m_Engine.Doc().Keys;
  std::int32_t width = 0, height = 0, bits = 0;
  for (CPDFParsedObj* e = stream->First; e; e = e->Next) {
    if (!e->Key) continue;
    // The empty-stream substitute keeps no filter.
    if (empty && (KeyIs(e, "/Filter") || KeyIs(e, "/DecodeParms") || KeyIs(e, "/F") || KeyIs(e, "/DP"))) continue;
    // The image's metadata is its own stream, which GetMetadata and
    // SetMetadata reach, not a copied entry beside it.
    if (KeyIs(e, "/Metadata") && !img.Metadata) {
      if (DOCDRV::CStreamObj* metadata = ImportMetadataStream(e)) {
        img.Metadata = metadata;
        continue;
      }
    }
    if (!IsImageFieldKey(e)) {
      if (KeyIs(e, "/OPI") && (ImportFlags & ifPrepareForPDFA)) {
        m_Engine.Doc().EngineFlags |= ImportNotes::kOPIComments;
        continue;
      }
      CopyValue(e, &img, nullptr, e->Key, e->KeyLength(), depth + 1);
      continue;
    }
    CPDFParsedObj* v = Target(e, false);
    if (KeyIs(e, "/Width")) width = AsInt(v);
    else if (KeyIs(e, "/Height")) height = AsInt(v);
    else if (KeyIs(e, "/BitsPerComponent")) bits = AsInt(v);
    else if (KeyIs(e, "/ColorSpace")) {
      if (empty) continue;
      if (const char* name = AsName(v)) {
        if (e->Type() != potReference) {
          const char* device = RenamedDeviceFamily(v);
          img.ColorSpaceName = device ? device : name;
          continue;
        }
      }
      // The engine's space, or else (a device family by reference, a space
      // that cannot be read, which is logged once) a copy of the value.
      if (DOCDRV::CBaseResource* space = ImportTypedResource(e, kImageColorSpace, depth + 1))
        img.ColorSpace = space;
      else if (const char* device = RenamedDeviceFamily(e))
        img.ColorSpace = DeviceFamilyValue(device);
      else if (e->Type() == potReference)
        img.ColorSpace = dynamic_cast<DOCDRV::CBaseResource*>(
            ImportReferenced(static_cast<CPDFParsedRef*>(e), DOCDRV::otColorSpace, depth + 1));
      else if (e->Type() != potNull)
        img.ColorSpace = CopyDirectValue(e, DOCDRV::otColorSpace, depth + 1);
    } else if (KeyIs(e, "/Decode")) ReadFloats(e, img.DecodeArray, false);
    else if (KeyIs(e, "/Matte")) ReadFloats(e, img.Matte, false);
    else if (KeyIs(e, "/ID")) {
      if (v && v->Type() == potString) {
        auto* s = static_cast<CPDFParsedString*>(v);
        img.ID.assign(reinterpret_cast<const char*>(s->Data), s->Data ? s->Length : 0);
      }
    } else if (KeyIs(e, "/ImageMask")) img.SetTransparent(AsBool(v, false));
    else if (KeyIs(e, "/Intent")) img.Intent = IntentCode(AsName(v));
    else if (KeyIs(e, "/Interpolate")) {
      if (AsBool(v, false)) img.Flags |= DOCDRV::imfInterpolate;
    } else if (KeyIs(e, "/Mask")) ImportImageMask(img, e, depth);
    else if (KeyIs(e, "/SMask")) {
      CPDFImage* soft = ImportImage(e, depth + 1);
      if (soft && soft->IsLoading()) Warn(__LINE__, "An image is its own soft mask, the mask is left out!", ref->ObjNum);
      else img.SoftMask = soft;
    } else if (KeyIs(e, "/SMaskInData")) img.SMaskInData = AsInt(v);
    else if (KeyIs(e, "/StructParent")) {
      // The structure tree import gives the image its key in the document's tree.
    } else if (KeyIs(e, "/OC")) img.OC = ImportOCGOrOCMD(nullptr, 0, e);
    else if (KeyIs(e, "/Measure")) {
      CPDFMeasure* measure = nullptr;
      ImportMeasure(e, measure);
      img.Measure = measure;
    } else if (KeyIs(e, "/PtData")) ImportPointData(e, img.PtData);
    else if (KeyIs(e, "/AF")) {
      CPDFParsedArray* files = AsArray(v);
      for (CPDFParsedObj* f = files ? files->First : nullptr; f; f = f->Next)
        if (IPDFFileSpec* spec = ImportFileSpec(f)) img.AssociatedFiles.Add(spec);
    } else if (KeyIs(e, "/Alternates")) ImportImageAlternates(img, v, depth);
  }
  // The dictionary as read, after the fields: its references lead to the
  // objects the fields took.
  for (CPDFParsedObj* e = stream->First; e; e = e->Next) {
    if (!e->Key || IsUnreadKey(e)) continue;
    if (empty && (KeyIs(e, "/Filter") || KeyIs(e, "/DecodeParms") || KeyIs(e, "/F") || KeyIs(e, "/DP"))) continue;
    CopyValue(e, img.Source.get(), nullptr, e->Key, e->KeyLength(), depth + 1);
  }
  // Sizes the file gives wrongly are kept or repaired, never refused.
  if (width == 0 || height == 0) WarnStreamImport(__LINE__, "The width or height of an image must not be zero!", ref->ObjNum);
  if (width < 0 || height < 0) {
    WarnStreamImport(__LINE__, "The width and height of an image must be positive!", ref->ObjNum);
    if (width < 0) width = width == INT32_MIN ? INT32_MAX : -width;
    if (height < 0) height = height == INT32_MIN ? INT32_MAX : -height;
  }
  img.SetSize(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
              static_cast<std::uint16_t>(bits > 0 && bits <= 32 ? bits : 0));
  if (empty) {
    // An image without data becomes one black gray pixel, and says so.
    Warn(__LINE__, "The image has no data, it becomes one gray pixel!", ref->ObjNum);
    img.SetSize(1, 1, 1);
    img.ColorSpace = nullptr;
    img.ColorSpaceName = "/DeviceGray";
    img.SetTransparent(false);
    img.DecodeArray.clear();
    data.assign(1, 0);
    for (const char* key : {"/Width", "/Height", "/BitsPerComponent", "/ColorSpace", "/ImageMask", "/Decode"})
      img.Source->RemoveKey(key, static_cast<std::uint32_t>(std::strlen(key)));
    keys.AddInteger(img.Source.get(), nullptr, "/Width", 1);
    keys.AddInteger(img.Source.get(), nullptr, "/Height", 1);
    keys.AddInteger(img.Source.get(), nullptr, "/BitsPerComponent", 1);
    keys.AddName(img.Source.get(), nullptr, "/ColorSpace", "/DeviceGray");
  }
  if (ImportFlags & ifPrepareForPDFA) img.Flags &= ~static_cast<std::uint32_t>(DOCDRV::imfInterpolate);
  img.ClearLoading();

  CPDFImageList& list = m_Engine.Images();
  if (ImportFlags2 & if2DuplicateCheck) {
    std::uint8_t digest[16];
    ImageDigest(img, stream, digest);
    if (CPDFImage* same = list.FindByDigest(digest)) {
      SetRefObject(ref, same);
      ++m_SharedDuplicates;
      m_Engine.DeleteStreamObject(img.Metadata);
      image.reset();
      same->SetUsed();
      return same;
    }
    if (img.SetChecksum(digest) < 0) Raise(ERR_OUT_OF_MEMORY);
  }
  img.Handle = list.Count();
  CPDFImage* listed = image.release();
  if (!list.Add(listed)) {
    SetRefObject(ref, nullptr);
    Raise(ERR_OUT_OF_MEMORY);
  }
  if (!empty) MoveOutStreamData(*listed->Source, stream);
  return listed;
}

void CPDFFile::HashParsedValue(CPDFParsedObj* node, CImageDigest& key, int depth) {
  CPDFParsedObj* value = Target(node, false);
  if (!value || depth > 16) return;
  key.Add(value->Type());
  switch (value->Type()) {
    case potName: {
      const char* text = static_cast<CPDFParsedName*>(value)->Text;
      key.AddBytes(text, text ? std::strlen(text) : 0);
      return;
    }
    case potInteger:
    case potReal:
      key.Add(AsNumber(value));
      return;
    case potString: {
      auto* s = static_cast<CPDFParsedString*>(value);
      key.AddBytes(s->Data, s->Data ? s->Length : 0);
      return;
    }
    case potIntArray:
    case potRealArray:
    case potArray: {
      std::vector<float> numbers;
      if (value->Type() != potArray) {
        ReadFloats(value, numbers, false);
        for (float v : numbers) key.Add(v);
        return;
      }
      for (CPDFParsedObj* e = static_cast<CPDFParsedArray*>(value)->First; e; e = e->Next)
        HashParsedValue(e, key, depth + 1);
      return;
    }
    default:
      break;
  }
  if (!IsDictLike(value->Type())) return;
  auto* dict = static_cast<CPDFParsedDict*>(value);
  for (CPDFParsedObj* e = dict->First; e; e = e->Next) {
    if (KeyIs(e, "/Length")) continue;
    key.AddBytes(e->Key, e->KeyLength());
    HashParsedValue(e, key, depth + 1);
  }
  if (dict->Type() == potStream && node->Type() == potReference) {
    auto* ref = static_cast<CPDFParsedRef*>(node);
    std::vector<std::uint8_t> data;
    ReadRawStream(TObjIdent{ref->ObjNum, ref->Gen & 0xFFFFu}, dict, data);
    key.AddBytes(data.data(), data.size());
  }
}

void CPDFFile::ImageDigest(CPDFImage& img, CPDFParsedDict* stream, std::uint8_t digest[16]) {
  // The identities of the objects the image uses stand for their values:
  // shared objects of a file are imported once.
  CImageDigest key;
  key.Add(static_cast<std::int32_t>(img.Pixels.BitsPerComponent));
  // The colour space by its value: spaces written in place are objects of
  // their own per image, and a file opened again gives new objects.
  if (CPDFParsedObj* space = FindKey(stream->First, "/ColorSpace", 11)) HashParsedValue(space, key, 0);
  for (float v : img.DecodeArray) key.Add(v);
  key.Add(img.GetHeight());
  key.Add(img.GetWidth());
  key.Add(static_cast<std::uint8_t>(img.IsTransparent() ? 1 : 0));
  key.Add(img.Intent);
  if (img.Mask) {
    for (std::uint16_t v : img.Mask->ColorKey) key.Add(v);
    if (img.Mask->MaskImage) key.Add(reinterpret_cast<std::uintptr_t>(img.Mask->MaskImage));
  }
  for (float v : img.Matte) key.Add(v);
  if (img.OC) key.Add(reinterpret_cast<std::uintptr_t>(img.OC));
  if (img.SoftMask) key.Add(reinterpret_cast<std::uintptr_t>(img.SoftMask));
  key.Add(img.SMaskInData);
  if (const DOCDRV::CStreamObj* metadata = img.Metadata) {
    key.Add(static_cast<std::uint8_t>(0xFE));
    key.AddBytes(metadata->GetBuffer(0), metadata->GetSize());
  }
  // Entries kept as they are (filters, metadata) take part through the
  // decoded data and, for what is not decoded, the dictionary as read.
  std::vector<std::uint8_t> decoded;
  if (CImportedValue::Of(img.Source.get()).DecodedData(decoded)) {
    key.AddBytes(decoded);
  } else {
    key.Add(static_cast<std::uint8_t>(0xFF));
    key.AddBytes(img.Source->Data());
  }
  key.Final(digest);
}

void CPDFFile::ImportImageMask(CPDFImage& image, CPDFParsedObj* node, int depth) {
  if (image.Mask) return;
  CPDFParsedObj* value = Target(node, false);
  if (!value) return;
  if (value->Type() == potArray || value->Type() == potIntArray || value->Type() == potRealArray) {
    std::vector<float> values;
    ReadFloats(node, values, false);
    if (values.empty()) return;
    auto mask = std::make_unique<TImageMask>();
    // Colour keys are samples of 16 bits at most; any other number read
    // from the file is held to that range rather than converted blindly.
    for (float v : values)
      mask->ColorKey.push_back(DOCDRV::ToIntegerClamped<std::uint16_t>(v));
    image.Mask = std::move(mask);
    return;
  }
  if (value->Type() != potStream) return;
  CPDFImage* stencil = ImportImage(node, depth + 1);
  if (!stencil) return;
  if (stencil->IsLoading()) {
    Warn(__LINE__, "An image is its own mask, the mask is left out!", -1);
    return;
  }
  image.Mask = std::make_unique<TImageMask>();
  image.Mask->MaskImage = stencil;
}

void CPDFFile::ImportImageAlternates(CPDFImage& image, CPDFParsedObj* value, int depth) {
  CPDFParsedArray* array = AsArray(value);
  for (CPDFParsedObj* e = array ? array->First : nullptr; e; e = e->Next) {
    CPDFParsedDict* dict = AsDict(Target(e, false));
    if (!dict) continue;
    auto alternate = std::make_unique<CPDFAlternateImage>();
    for (CPDFParsedObj* k = dict->First; k; k = k->Next) {
      if (KeyIs(k, "/Image")) {
        CPDFImage* other = ImportImage(k, depth + 1);
        if (other && !other->IsLoading()) alternate->Image = other;
      } else if (KeyIs(k, "/DefaultForPrinting")) {
        alternate->DefaultForPrinting = AsBool(Target(k, false), false) ? 1 : 0;
      } else if (KeyIs(k, "/OC")) {
        alternate->OC = ImportOCGOrOCMD(nullptr, 0, k);
      } else {
        AddExtraEntry(k, *alternate);
      }
    }
    if (!alternate->Image) {
      Warn(__LINE__, "An alternate image has no image, it is left out!", -1);
      continue;
    }
    image.Alternates.push_back(std::move(alternate));
  }
}

} // namespace Tarvoni
