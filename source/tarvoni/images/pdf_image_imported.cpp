// Images taken over from input files: their dictionary written from the
// image's fields with the stored data as read, their numbering, and their
// image records.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "foundation/drv_exception.h"
#include "foundation/drv_flate_compress.h"
#include "image/image_errors.h"
#include "tarvoni/colour/pdf_color_value.h"
#include "tarvoni/colour/pdf_colorspace.h"
#include "tarvoni/colour/pdf_colorspace_indexed.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/imported_value.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/document/pdf_imported_object.h"
#include "tarvoni/document/pdf_key_node.h"
#include "tarvoni/document/pdf_object_writer.h"
#include "tarvoni/document/pdf_output.h"
#include "tarvoni/document/pdf_separation_info.h"
#include "tarvoni/images/image_record_colors.h"
#include "tarvoni/images/pdf_image.h"

namespace Tarvoni {

namespace ImgErr = DOCDRV::ImgErr;

namespace {

// Carries images taken from input files through numbering, writing, reporting and recolouring.
// Numbers come first, since the writers leave out references to objects that have none; the
// dictionary is then written from the image's fields and the data from Source. GetImportedInfo
// fills a record from the same fields, with ImportedSpaceLayout working out the colour layout.
// ConvertImportedToDeviceSpace builds on that record, puts recompressed samples and matching keys
// into Source and lets TakeSourceEncoding bring the fields into step; indexed images get a new
// lookup table instead.
constexpr const char* kIntentNames[4] = {"/AbsoluteColorimetric", "/Perceptual", "/RelativeColorimetric",
                                         "/Saturation"};

std::int32_t Number(const DOCDRV::CBaseObject* object) { return object ? object->GetObjNum() : 0; }

// Written only when it is numbered for this file.
bool Writable(const DOCDRV::CBaseObject* object) { return object && object->IsUsed() && object->GetObjNum() > 0; }

// Accepts the full device names and their short inline forms, slash included. For any other name
// the result is -1 and components keeps its old value.
std::int32_t DeviceKind(const char* name, std::int32_t& components) {
  if (std::strcmp(name, "/DeviceGray") == 0 || std::strcmp(name, "/G") == 0) return components = 1, esDeviceGray;
  if (std::strcmp(name, "/DeviceRGB") == 0 || std::strcmp(name, "/RGB") == 0) return components = 3, esDeviceRGB;
  if (std::strcmp(name, "/DeviceCMYK") == 0 || std::strcmp(name, "/CMYK") == 0) return components = 4, esDeviceCMYK;
  return -1;
}

// The layout of a colour space value: kind and components; the lookup
// table of an indexed space over a device space.
bool SpaceLayout(const CImportedValue& space, std::int32_t& kind, std::int32_t& n, std::vector<std::uint8_t>* table,
                 int depth) {
  // An indexed space asks for the layout of its base by recursion; the limit ends a chain of
  // spaces that refer to each other.
  if (depth > 4) return false;
  if (!space.IsArray()) return (kind = DeviceKind(space.Name(), n)) >= 0;
  const CImportedValue family = space.At(0);
  if (family.IsName("/ICCBased")) {
    n = static_cast<std::int32_t>(space.At(1).Get("/N").Number(0));
    // A missing /N reads as 0 and is refused here.
    if (n != 1 && n != 3 && n != 4) return false;
    kind = esICCBased;
    return true;
  }
  if (family.IsName("/Indexed") || family.IsName("/I")) {
    std::int32_t baseKind = 0, baseN = 0;
    if (!SpaceLayout(space.At(1), baseKind, baseN, nullptr, depth + 1)) return false;
    const double high = space.At(2).Number(-1);
    // Written as a negated range test so that NaN fails too; a missing value reads as -1.
    if (!(high >= 0 && high <= 255)) return false;
    n = 1;
    // Over a device space the base's kind is reported, as the table holds colours of that kind,
    // while n stays 1 because each sample is a single index.
    kind = baseKind <= esDeviceGray ? baseKind : esIndexed;
    if (!table) return true;
    // One entry for each index from 0 to high: a high of 255 over DeviceRGB needs 256 * 3 = 768
    // bytes.
    const std::size_t need = static_cast<std::size_t>(high + 1) * static_cast<std::size_t>(baseN);
    const CImportedValue lookup = space.At(3);
    std::uint32_t length = 0;
    const std::uint8_t* bytes = lookup.Bytes(length);
    std::vector<std::uint8_t> data;
    // The lookup may be a string or a stream. For a stream, bytes points into data, which has to
    // live until the copy below.
    if (!bytes && lookup.IsStream() && lookup.DecodedData(data)) bytes = data.data(), length = static_cast<std::uint32_t>(data.size());
    // Entries that a short lookup does not supply stay zero, and surplus bytes are ignored.
    table->assign(need, 0);
    if (bytes) std::memcpy(table->data(), bytes, length < need ? length : need);
    return true;
  }
  const char* name = family.Name();
  if (std::strcmp(name, "/CalGray") == 0) return kind = esCalGray, n = 1, true;
  if (std::strcmp(name, "/CalRGB") == 0) return kind = esCalRGB, n = 3, true;
  if (std::strcmp(name, "/Lab") == 0) return kind = esLab, n = 3, true;
  if (std::strcmp(name, "/Separation") == 0) return kind = esSeparation, n = 1, true;
  if (std::strcmp(name, "/DeviceN") == 0) {
    // The component count is the number of colorant names; the attributes at index 4 tell NChannel
    // from DeviceN.
    n = static_cast<std::int32_t>(space.At(1).Count());
    kind = space.At(4).Get("/Subtype").IsName("/NChannel") ? esNChannel : esDeviceN;
    return n > 0 && n <= 32;
  }
  // Covers a device name wrapped in an array, such as [/DeviceRGB]; unknown families end here with
  // false.
  return (kind = DeviceKind(name, n)) >= 0;
}

} // namespace

// ------------------------------------------------------------- alternates

std::int32_t CPDFAlternateImage::AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) {
  // The counter passes from object to object, so each call must start from the value the previous
  // one returned.
  next = CBaseObject::AssignObjNumbers(next, mark, numberPass);
  if (Image) next = Image->AssignObjNumbers(next, mark, numberPass);
  if (OC) next = OC->AssignObjNumbers(next, mark, numberPass);
  return next;
}

// References are written only to objects that have a number, so none points to an object absent
// from the output. The image and the OC object follow after the dictionary is closed, because
// indirect objects cannot be nested.
void CPDFAlternateImage::WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (IsWritten() || !Writable(this)) return;
  // Marked before anything else is written, so that a path from the image back to this alternate
  // stops at the test above.
  SetWritten();
  pdf.WriteObjHeader(out, GetObjNum(), 0);
  if (Writable(Image)) PutF(out, "/Image %R", Image->GetObjNum(), 0);
  // 0x7FFFFFFF stands for a value that was not given, which leaves the key out; false is written
  // explicitly.
  if (DefaultForPrinting != 0x7FFFFFFF) PutText(out, DefaultForPrinting ? "/DefaultForPrinting true" : "/DefaultForPrinting false");
  if (Writable(OC)) PutF(out, "/OC %R", OC->GetObjNum(), 0);
  pdf.WriteExtraKeys(this, out, GetObjNum());
  WriteDictEnd(out);
  pdf.WriteReferencedObjects(out, this);
  if (Image) Image->WriteObject(pdf, out);
  if (OC) pdf.WriteObjectIfNeeded(out, OC);
}

// --------------------------------------------------------------- the image

void CPDFImage::SetSize(std::uint32_t width, std::uint32_t height, std::uint16_t bitsPerComponent) noexcept {
  // The old pixel block goes before the new layout is set, as its rows would no longer match.
  Pixels.Free();
  Pixels.BitsPerComponent = bitsPerComponent;
  Pixels.ComponentCount = 1;
  Pixels.Rows.Width = width;
  Pixels.Rows.Height = static_cast<std::int32_t>(height);
  // A stencil mask has one bit per sample, so any greater depth ends that state.
  if (bitsPerComponent > 1) SetTransparent(false);
}

// Brings the image's fields into step with the dictionary of Source, both after reading and after
// a conversion has rewritten that dictionary. Without a Source nothing changes.
void CPDFImage::TakeSourceEncoding(CPDFKeyStore& keys) {
  if (!Source) return;
  const CImportedValue dict = CImportedValue::Of(Source.get());
  // The image's own entries are dropped first, or a filter that no longer describes the data could
  // survive beside the new one.
  for (const char* key : {"/Filter", "/DecodeParms"}) RemoveKey(key, static_cast<std::uint32_t>(std::strlen(key)));
  const CImportedValue filter = dict.Get("/Filter");
  if (filter.IsName("/FlateDecode") || filter.IsName("/DCTDecode")) keys.AddName(this, nullptr, "/Filter", filter.Name());
  // An image mask may leave its depth unsaid: it stays a one-bit stencil.
  if (const CImportedValue depth = dict.Get("/BitsPerComponent"); !depth.IsNone()) {
    // An entry that is not a number falls back to the current depth; results outside 1 to 16
    // become 8. Width and height are read before SetSize frees the pixels.
    const std::int32_t bits = static_cast<std::int32_t>(depth.Number(GetBitsPerPixel()));
    SetSize(GetWidth(), GetHeight(), static_cast<std::uint16_t>(bits > 0 && bits <= 16 ? bits : 8));
  }
  // Only absence is acted on: fields for keys that are gone return to unset, while a present
  // /Decode is not read again here.
  if (dict.Get("/Decode").IsNone()) DecodeArray.clear();
  if (dict.Get("/SMaskInData").IsNone()) SMaskInData = 0x7FFFFFFF;
  // A space already known to the image wins, which lets a conversion set the name before calling.
  if (!ColorSpace && ColorSpaceName.empty()) ColorSpaceName = dict.Get("/ColorSpace").Name();
}

std::int32_t CPDFImage::AssignImportedNumbers(std::int32_t next, bool mark, bool numberPass) {
  // The image and the objects of its extra entries.
  next = DOCDRV::CBaseObject::AssignObjNumbers(next, mark, numberPass);
  // The objects numbered here are those that WriteImportedDictionary refers to and
  // WriteImportedObject writes. A new object field has to be added in all three methods, or its
  // reference is dropped or its object is not written.
  next = AssociatedFiles.AssignObjNumbers(next, mark, numberPass);
  for (const auto& alternate : Alternates) next = alternate->AssignObjNumbers(next, mark, numberPass);
  if (ColorSpace) next = ColorSpace->AssignObjNumbers(next, mark, numberPass);
  if (Measure) next = Measure->AssignObjNumbers(next, mark, numberPass);
  if (OC) next = OC->AssignObjNumbers(next, mark, numberPass);
  if (Metadata) next = Metadata->AssignObjNumbers(next, mark, numberPass);
  // A mask made of colour keys may have no image.
  if (Mask && Mask->MaskImage) next = Mask->MaskImage->AssignObjNumbers(next, mark, numberPass);
  if (SoftMask) next = SoftMask->AssignObjNumbers(next, mark, numberPass);
  return next;
}

// Leaves the dictionary open: the call that writes the stream data has to complete it.
void CPDFImage::WriteImportedDictionary(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) {
  pdf.WriteObjHeader(out, number, 0);
  PutF(out, "/Type/XObject/Subtype/Image/Width %d/Height %d", static_cast<std::int32_t>(GetWidth()),
       static_cast<std::int32_t>(GetHeight()));
  pdf.WriteExtraKeys(this, out, number);
  AssociatedFiles.WriteKey(out);
  // The bracket opens with the first alternate that can be written, so a list without one produces
  // no key at all.
  bool first = true;
  for (const auto& alternate : Alternates) {
    if (!Writable(alternate.get())) continue;
    PutF(out, first ? "/Alternates[%R" : " %R", alternate->GetObjNum(), 0);
    first = false;
  }
  if (!first) Put(out, "]");
  if (Pixels.BitsPerComponent) PutF(out, "/BitsPerComponent %d", static_cast<std::int32_t>(Pixels.BitsPerComponent));
  // A parsed space writes its own name, a value copied from the file goes out as a reference, and
  // a bare name comes last.
  if (auto* space = dynamic_cast<IPDFColorSpace*>(ColorSpace)) {
    Put(out, "/ColorSpace");
    space->WriteName(out);
  } else if (Writable(ColorSpace)) {
    PutF(out, "/ColorSpace %R", ColorSpace->GetObjNum(), 0);
  } else if (!ColorSpaceName.empty()) {
    Put(out, "/ColorSpace");
    PutText(out, ColorSpaceName.c_str());
  }
  WriteValueFloats("/Decode[", DecodeArray.data(), static_cast<std::int32_t>(DecodeArray.size()), out);
  if (!ID.empty()) pdf.WriteLiteralKey(out, "/ID", ID.data(), static_cast<std::uint32_t>(ID.size()), number);
  if (IsTransparent()) Put(out, "/ImageMask true");
  // The range test also guards the index into kIntentNames.
  if (Intent >= 0 && Intent < 4) PutText(out, (std::string("/Intent") + kIntentNames[Intent]).c_str());
  if (Flags & DOCDRV::imfInterpolate) Put(out, "/Interpolate true");
  if (Mask) {
    // Colour keys take precedence over a mask image: keys 10 and 20 give /Mask[10 20].
    if (Mask->ColorKey.size() > 1) {
      PutF(out, "/Mask[%d", static_cast<std::int32_t>(Mask->ColorKey[0]));
      for (std::size_t i = 1; i < Mask->ColorKey.size(); ++i) PutF(out, " %d", static_cast<std::int32_t>(Mask->ColorKey[i]));
      Put(out, "]");
    } else if (Writable(Mask->MaskImage)) {
      PutF(out, "/Mask %R", Mask->MaskImage->GetObjNum(), 0);
    }
  }
  WriteValueFloats("/Matte[", Matte.data(), static_cast<std::int32_t>(Matte.size()), out);
  if (Writable(Measure)) PutF(out, "/Measure %R", Number(Measure), 0);
  if (SMaskInData != 0x7FFFFFFF) PutF(out, "/SMaskInData %d", SMaskInData);
  if (Writable(OC)) PutF(out, "/OC %R", OC->GetObjNum(), 0);
  if (Writable(Metadata)) PutF(out, "/Metadata %R", Metadata->GetObjNum(), 0);
  if (PtData) PtData->Write(out);
  if (Writable(SoftMask)) PutF(out, "/SMask %R", SoftMask->GetObjNum(), 0);
  // Zero is a valid key of the structure parent tree, so only negative values mean none.
  if (StructParent >= 0) PutF(out, "/StructParent %d", StructParent);
}

void CPDFImage::WriteImportedObject(IObjectWriter& pdf, DOCDRV::CStream& out) {
  const std::int32_t number = GetObjNum();
  WriteImportedDictionary(pdf, out, number);
  // An image without Source still gets an empty stream, which keeps the object complete.
  if (Source) Source->WriteData(pdf, out, number, TStreamUse::Ordinary);
  else pdf.WriteStreamBytes(out, nullptr, 0, number, TStreamUse::Ordinary);
  Put(out, "\nendstream\r\nendobj\r");
  // The objects referred to come only after endobj, as they are objects of their own in the same
  // output.
  pdf.WriteReferencedObjects(out, this);
  AssociatedFiles.WriteObjects(pdf, out);
  for (const auto& alternate : Alternates) alternate->WriteObject(pdf, out);
  if (ColorSpace) pdf.WriteObjectIfNeeded(out, ColorSpace);
  if (Measure) pdf.WriteObjectIfNeeded(out, Measure);
  if (OC) pdf.WriteObjectIfNeeded(out, OC);
  if (Metadata) pdf.WriteStreamObject(Metadata);
  if (Mask && Mask->MaskImage) Mask->MaskImage->WriteObject(pdf, out);
  if (SoftMask) SoftMask->WriteObject(pdf, out);
}

// ------------------------------------------------------------ image record

bool CPDFImage::ImportedSpaceLayout(std::int32_t& kind, std::int32_t& components,
                                    std::vector<std::uint8_t>* table) const {
  if (auto* space = dynamic_cast<IPDFColorSpace*>(ColorSpace)) {
    kind = space->Kind();
    components = space->GetNumComponents();
    auto* indexed = kind == esIndexed ? static_cast<CIndexedColorSpace*>(space) : nullptr;
    // Callers that pass no table get esIndexed for an indexed space; the base's kind is reported
    // only together with the table.
    if (!indexed || !table) return components > 0;
    // The lookup table: as stored over a device space (the base's kind
    // reported), else converted through the base.
    IPDFColorSpace* base = indexed->Base;
    if (!base) return false;
    if (!base->IsDeviceSpace()) return ConvertIndexedTable(*this, *indexed, kind, *table);
    kind = base->Kind();
    const std::size_t entry = static_cast<std::size_t>(kind == esDeviceCMYK ? 4 : kind == esDeviceGray ? 1 : 3);
    // A high index outside 0 to 255 is treated as 255. An index of 15 over DeviceRGB needs 16 * 3
    // = 48 bytes.
    const std::size_t need = static_cast<std::size_t>(indexed->HiVal >= 0 && indexed->HiVal <= 255 ? indexed->HiVal + 1 : 256) * entry;
    DOCDRV::CStreamObj& lookup = indexed->LookupStream();
    const std::size_t have = lookup.GetSize();
    table->assign(need, 0);
    if (have) std::memcpy(table->data(), lookup.GetBuffer(0), have < need ? have : need);
    return true;
  }
  if (ColorSpace) return SpaceLayout(CImportedValue::Of(ColorSpace), kind, components, table, 0);
  if (!ColorSpaceName.empty()) return (kind = DeviceKind(ColorSpaceName.c_str(), components)) >= 0;
  return false;
}

void CPDFImage::HandOutColorTable(TPDFImage& r, std::int32_t& kind, std::vector<std::uint8_t>& table) {
  // The record points into the table without owning it, so the table must outlive the record and
  // stay unchanged.
  r.ColorTable = table.data();
  // Counted before gray is widened, and still right afterwards: the gray table {0, 255} has 2
  // entries and becomes {0, 0, 0, 255, 255, 255}, again 2 entries of three bytes.
  r.ColorCount = static_cast<std::int32_t>(table.size() /
                                           static_cast<std::size_t>(kind == esDeviceCMYK ? 4 : kind == esDeviceGray ? 1 : 3));
  // Gray tables are widened to RGB entries: records hand out RGB or CMYK palettes.
  if (kind == esDeviceGray) {
    std::vector<std::uint8_t> rgb;
    rgb.reserve(table.size() * 3);
    for (std::uint8_t v : table) rgb.insert(rgb.end(), {v, v, v});
    table.swap(rgb);
    // The swap put other storage behind table, so the pointer is taken again; kind changes for the
    // caller as well, which reports it.
    r.ColorTable = table.data();
    kind = esDeviceRGB;
  }
}

// Expects r cleared by the caller, because some fields are set only under a condition and
// MinIsWhite is toggled from its old value. The pointers in r lead into Source, this image and
// record, so r is valid only while those stay unchanged.
std::int32_t CPDFImage::GetImportedInfo(TPDFImage& r, std::uint32_t flags, TRecordData& record) {
  if (!Source) return ImgErr::ReadingImage;
  const std::vector<std::uint8_t>& data = Source->Data();
  r.Buffer = data.empty() ? nullptr : data.data();
  r.BufSize = static_cast<std::uint32_t>(data.size());
  r.Width = static_cast<std::int32_t>(GetWidth());
  r.Height = static_cast<std::int32_t>(GetHeight());
  r.Intent = Intent;
  r.SMaskInData = SMaskInData == 0x7FFFFFFF ? 0 : SMaskInData;
  r.SoftMask = SoftMask;
  r.OCG = OC;
  r.Measure = Measure;
  r.PtData = PtData.get();
  r.Image = this;
  r.JBIG2Globals = nullptr;
  r.JBIG2GlobalsSize = 0;
  r.Transparent = IsTransparent() ? 1 : 0;
  r.Interpolate = (Flags & DOCDRV::imfInterpolate) ? 1 : 0;
  // The file's XMP packet, read in (decoded) when the image was imported.
  r.Metadata = Metadata && Metadata->GetSize() ? Metadata->GetBuffer(0) : nullptr;
  r.MetadataSize = r.Metadata ? Metadata->GetSize() : 0;

  // These defaults describe a stencil mask or an image without colour space.
  std::int32_t kind = esDeviceGray, n = 1;
  bool profile = false;
  std::vector<std::uint8_t>& table = record.ColorTable;
  table.clear();
  if (ColorSpace || !ColorSpaceName.empty()) {
    if (!ImportedSpaceLayout(kind, n, &table)) return ImgErr::ReadingImage;
    // Device spaces and indexed spaces over them report no object.
    auto* engineSpace = dynamic_cast<IPDFColorSpace*>(ColorSpace);
    const bool overDevice = engineSpace ? engineSpace->Kind() == esIndexed && engineSpace->IsDeviceSpace()
                                        : !table.empty() && kind <= esDeviceGray;
    r.ColorSpaceObj = !ColorSpace || overDevice ? nullptr : ColorSpace;
    if (!table.empty()) {
      HandOutColorTable(r, kind, table);
    } else if (kind == esICCBased) {
      // Decoded samples are reported in the device model of their
      // components; the decoders read them in that model too.
      profile = true;
      // One component reads as gray, four as CMYK and three as RGB.
      kind = n == 1 ? esDeviceGray : n == 4 ? esDeviceCMYK : esDeviceRGB;
    }
  }
  // Stencil masks and images without colour space: one bit of one component.
  const std::int32_t bits = ColorSpace || !ColorSpaceName.empty() ? Pixels.BitsPerComponent : 1;
  r.ColorSpace = kind;
  r.NumComponents = n;
  if (Mask) {
    r.Transparent = 1;
    const std::vector<std::uint16_t>& keys = Mask->ColorKey;
    // The record's pointer leads to an array of this image, not to a copy. Keys too many for that
    // array are reported neither as a colour mask nor as a mask image.
    if (!keys.empty() && keys.size() <= sizeof(ColorMaskBytes)) {
      // The count is read once: a byte store could alias the vector, and the
      // loop must never run past the array.
      const std::size_t count = keys.size();
      for (std::size_t i = 0; i < count && i < sizeof(ColorMaskBytes); ++i)
        ColorMaskBytes[i] = static_cast<std::uint8_t>(keys[i]);
      r.ColorMask = ColorMaskBytes;
    } else if (Mask->ColorKey.empty()) {
      r.MaskImage = Mask->MaskImage;
    }
  }
  r.BitsPerPixel = bits * n;
  // Rows end on a byte boundary: 10 pixels of 1 bit give (10 + 7) / 8 = 2 bytes. The product is
  // formed in 64 bits so that a great width cannot overflow it.
  r.ScanLineLength = static_cast<std::int32_t>((static_cast<std::uint64_t>(r.BitsPerPixel) * GetWidth() + 7) / 8);
  // /Decode holds a minimum and a maximum per component, so an array of another length is not
  // handed out. A first value above 0.5, as in [1 0], flips the meaning of the lowest sample.
  if (DecodeArray.size() == 2u * static_cast<std::size_t>(n)) {
    r.Decode = DecodeArray.data();
    if (DecodeArray[0] > 0.5f) r.MinIsWhite = r.MinIsWhite ? 0 : 1;
  }
  DOCDRV::CFilterList chain;
  if (!CImportedValue::Of(Source.get()).FilterChain(chain)) return ImgErr::ReadingImage;
  // Both fields start with the first filter of the chain. Decoding may then change Filter, and the
  // callers read a value other than 0 as data still encoded.
  r.OrgFilter = r.Filter = static_cast<std::int32_t>(chain.IsEmpty() ? 0 : chain.Head()->Code);
  const std::int32_t rc = DecodeToRecord(r, chain, flags, record);
  // Samples left encoded are still those of the profile's space.
  if (rc >= 0 && profile && r.Filter != 0) r.ColorSpace = esICCBased;
  return rc;
}

// ------------------------------------------------------ device conversion

std::int32_t CPDFImage::ConvertImportedToDeviceSpace(std::uint32_t flags, std::int32_t targetModel) {
  // Stencil masks have no colour space; colour keys and matte colours name
  // colours of the old space.
  if (IsTransparent() || (Mask && !Mask->ColorKey.empty()) || !Matte.empty()) return 0;
  // The family decides (the base's for an indexed space); spaces that
  // stayed copied values are left as read.
  std::int32_t family = -1, n = 0;
  if (auto* space = dynamic_cast<IPDFColorSpace*>(ColorSpace)) {
    family = space->Kind();
    n = space->GetNumComponents();
    // An indexed space takes the family of its base but keeps its own component count, which is
    // that of the samples.
    if (family == esIndexed) {
      const IPDFColorSpace* base = static_cast<CIndexedColorSpace*>(space)->Base;
      if (!base) return 0;
      family = base->Kind();
    }
  } else if (!ColorSpace && !ColorSpaceName.empty()) {
    family = DeviceKind(ColorSpaceName.c_str(), n);
  }
  if (family < 0 || n <= 0) return 0;
  // Single-bit, single-component images are converted only if the caller sets bit 8 in flags.
  if (Pixels.BitsPerComponent * n == 1 && !(flags & 8)) return 0;
  // Device samples of the target's own family need nothing; profiles are
  // colour-managed already.
  if (family <= esDeviceGray && (family == targetModel || family == esDeviceGray)) return 0;
  if (family == esICCBased) return 0;
  if ((family == esSeparation || family == esDeviceN || family == esNChannel) && !(flags & 2)) return 0;

  // Indexed images keep their samples: only the lookup table changes.
  if (auto* indexed = dynamic_cast<CIndexedColorSpace*>(ColorSpace)) return ConvertImportedTable(*indexed, targetModel);

  // Both tables are indexed by targetModel, which must be 0 for RGB, 1 for CMYK or 2 for gray.
  static const std::uint32_t kToTarget[3] = {pfConvImagesToRGB, pfConvImagesToCMYK, pfConvImagesToGray};
  static const char* const kTargetNames[3] = {"/DeviceRGB", "/DeviceCMYK", "/DeviceGray"};
  const std::int32_t comps = targetModel == 0 ? 3 : targetModel == 1 ? 4 : 1;
  // Device samples are converted through the document's device space, as
  // the content's colours and the engine's own images are (through the
  // colour manager when there is one); samples of other spaces through
  // their space, which the record does on the way.
  const bool device = family <= esDeviceGray;
  TPDFImage r{};
  TRecordData decoded;  // of this conversion alone: records handed out keep theirs
  std::int32_t rc = GetImportedInfo(r, pfDecomprAllImages | (device ? 0u : kToTarget[targetModel]), decoded);
  if (rc < 0) return rc;
  // Data of a filter the engine cannot decode stays as it is.
  if (r.Filter != 0 || !r.Buffer) return 0;
  std::unique_ptr<std::uint8_t, void (*)(void*)> converted(nullptr, std::free);
  if (device) {
    IPDFColorSpace* space = Document.ColorSpaces().Device(family);
    // Formed in 64 bits and compared with BufSize below, so the copy cannot read past the decoded
    // data.
    const std::uint64_t rows = static_cast<std::uint64_t>(r.ScanLineLength) * static_cast<std::uint32_t>(r.Height);
    if (!space || r.ColorTable || r.ScanLineLength <= 0 || rows > r.BufSize || !RecordLayoutConverts(*space, r))
      return 0;
    // The conversion gets a block of its own, since r.Buffer may still be the data of Source; the
    // extra byte avoids a request for zero bytes.
    auto* data = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(rows) + 1));
    if (!data) return ImgErr::OutOfMemory;
    std::memcpy(data, r.Buffer, static_cast<std::size_t>(rows));
    std::uint32_t size = static_cast<std::uint32_t>(rows);
    rc = ConvertRecordColors(Intent, r, *space, kToTarget[targetModel], data, size);
    // Ownership is taken only after the call, because the conversion may have put another block
    // into data.
    converted.reset(data);  // the converted block, or the copy when the conversion failed
    if (rc < 0) return rc;
    r.Buffer = data;
    r.BufSize = size;
  }
  // Confirms that the samples really arrived in the target model with 8 bits per component, 32
  // bits per pixel for CMYK. Otherwise nothing is stored.
  if (r.ColorSpace != targetModel || r.BitsPerPixel != 8 * comps) return 0;
  const std::uint64_t rowBytes = static_cast<std::uint64_t>(r.Width) * static_cast<std::uint32_t>(comps);
  // Rows must be packed without padding: 100 CMYK pixels take exactly 400 bytes.
  if (static_cast<std::uint64_t>(r.ScanLineLength) != rowBytes || rowBytes * static_cast<std::uint32_t>(r.Height) > r.BufSize)
    return 0;
  std::uint8_t* packed = nullptr;
  std::uint32_t packedSize = 0, capacity = 0;
  rc = DOCDRV::FlateCompressBuffer(static_cast<const std::uint8_t*>(r.Buffer),
                                   static_cast<std::uint32_t>(rowBytes * static_cast<std::uint32_t>(r.Height)), 1,
                                   &packed, &packedSize, &capacity);
  // Freed only after compression, as r.Buffer may point into these pixels, and before the error
  // test so that both ways out release them.
  decoded.Pixels.Free();
  if (rc < 0) return rc;
  // The first change to Source; every failure before this point leaves the image as it was read.
  Source->Data().assign(packed, packed + packedSize);
  std::free(packed);
  // A digest made from the old data would no longer match.
  Source->HasDigest = false;
  // The dictionary as read describes the new samples too: the renderer and
  // the content readers read it.
  CPDFKeyStore& keys = Document.Doc().Keys;
  // The old keys are removed before new ones are added. Left in place, /DecodeParms or /Decode
  // would be applied to samples they do not describe.
  for (const char* key : {"/Filter", "/DecodeParms", "/BitsPerComponent", "/Decode", "/SMaskInData", "/ColorSpace"})
    Source->RemoveKey(key, static_cast<std::uint32_t>(std::strlen(key)));
  keys.AddName(Source.get(), nullptr, "/Filter", "/FlateDecode");
  keys.AddInteger(Source.get(), nullptr, "/BitsPerComponent", 8);
  keys.AddName(Source.get(), nullptr, "/ColorSpace", kTargetNames[targetModel]);
  ColorSpace = nullptr;
  ColorSpaceName = kTargetNames[targetModel];
  // Has to come last: it reads the keys just written, so the depth becomes 8, the filter
  // /FlateDecode, and the old decode array is cleared.
  TakeSourceEncoding(keys);
  return 0;
}

std::int32_t CPDFImage::ConvertImportedTable(CIndexedColorSpace& indexed, std::int32_t targetModel) {
  IPDFColorSpace* device = Document.ColorSpaces().Device(targetModel);
  if (!indexed.Base || !device) return 0;
  // The same rule for the high index as in ImportedSpaceLayout: 15 means 16 entries, which take 64
  // bytes in DeviceCMYK.
  const std::int32_t count = indexed.HiVal >= 0 && indexed.HiVal <= 255 ? indexed.HiVal + 1 : 256;
  DOCDRV::CStreamObj& stored = indexed.LookupStream();
  std::vector<std::uint8_t> table;
  // The new entries are built in a separate table, so a refusal leaves the shared space untouched.
  if (!ConvertLookupTableTo(*indexed.Base, RecordIntent(Intent), count, stored.GetSize() ? stored.GetBuffer(0) : nullptr,
                            stored.GetSize(), targetModel, table))
    return 0;  // a base that cannot convert its entries: the image stays as read
  // The space itself changes, for every image and colour that names it: its
  // entries are the same colours in the target's device space.
  indexed.FreeConversions();
  indexed.Base = device;
  stored.FreeBuffer();
  return indexed.SetLookupTable(table.data(), static_cast<std::int32_t>(table.size())) < 0 ? ImgErr::OutOfMemory : 0;
}

} // namespace Tarvoni
