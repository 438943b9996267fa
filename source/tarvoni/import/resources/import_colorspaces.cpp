// Colour spaces of an import file as the engine's colour-space objects:
// calibrated and Lab spaces, ICC-based spaces with their profiles, pattern
// spaces, Indexed spaces with their tables, Separation and DeviceN (and
// NChannel) spaces with their tint transforms and attributes.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

#include "foundation/drv_exception.h"
#include "foundation/drv_stream.h"
#include "tarvoni/api/colorspace_handles.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/engine_md5.h"
#include "tarvoni/colour/pdf_colorspace.h"
#include "tarvoni/colour/pdf_colorspace_cie.h"
#include "tarvoni/colour/pdf_colorspace_icc.h"
#include "tarvoni/colour/pdf_colorspace_indexed.h"
#include "tarvoni/colour/pdf_colorspace_list.h"
#include "tarvoni/colour/pdf_icc_header.h"
#include "tarvoni/colour/pdf_devicen_colorspace.h"
#include "tarvoni/colour/pdf_function.h"
#include "tarvoni/colour/pdf_separation_colorspace.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/document/pdf_imported_object.h"
#include "tarvoni/import/pdf_file.h"
#include "tarvoni/import/resources/resource_import_util.h"

namespace Tarvoni {

using ResourceImport::kErrColorSpace;
using ResourceImport::KeyIs;
using ResourceImport::NameText;

namespace {

// The families a colour space names, with the abbreviations inline images use.
struct TFamily {
  const char* Name;
  std::int32_t Kind;
};
constexpr TFamily kFamilies[] = {
    {"/DeviceRGB", esDeviceRGB},   {"/RGB", esDeviceRGB},       {"/DeviceCMYK", esDeviceCMYK},
    {"/CMYK", esDeviceCMYK},       {"/CalCMYK", esDeviceCMYK},  {"/DeviceGray", esDeviceGray},
    {"/G", esDeviceGray},          {"/CalGray", esCalGray},     {"/CalRGB", esCalRGB},
    {"/Lab", esLab},               {"/ICCBased", esICCBased},   {"/Pattern", esPattern},
    {"/Indexed", esIndexed},       {"/I", esIndexed},           {"/Separation", esSeparation},
    {"/DeviceN", esDeviceN},
};

std::int32_t FamilyOf(const char* name) {
  for (const TFamily& f : kFamilies)
    if (std::strcmp(f.Name, name) == 0) return f.Kind;
  return -1;
}

bool IsDeviceFamily(std::int32_t kind) {
  return kind == esDeviceRGB || kind == esDeviceCMYK || kind == esDeviceGray;
}

// The i-th element of a parameter list (0: the one given).
CPDFParsedObj* Param(CPDFParsedObj* first, int i) {
  while (first && i-- > 0) first = first->Next;
  return first;
}

// The digest that identifies an imported profile: MD5 over N (4 bytes,
// little-endian) followed by the profile's description, or by its whole
// data when it has no description. Data whose first 4096 bytes hold no
// readable profile header (another kind of data, or a description stored
// beyond them) has no digest.
std::unique_ptr<std::array<std::uint8_t, 16>> ProfileDigest(std::int32_t n, const std::vector<std::uint8_t>& data) {
  constexpr std::uint32_t kHeaderScan = 4096;
  const std::uint32_t scanned = static_cast<std::uint32_t>(std::min<std::size_t>(data.size(), kHeaderScan));
  if (scanned == 0) return nullptr;
  DOCDRV::CStream head(kHeaderScan);
  if (head.Write(data.data(), scanned) < 0) throw DOCDRV::CDrvException(DOCDRV::E_OUT_OF_MEMORY);
  head.SetPosition(0);
  CICCHeader header;
  if (header.Read(head) < 0) return nullptr;
  std::vector<std::uint8_t> input;
  const auto count = static_cast<std::uint32_t>(n);
  for (int i = 0; i < 4; ++i) input.push_back(static_cast<std::uint8_t>(count >> (8 * i)));
  if (header.DescriptionLength() > 0)
    input.insert(input.end(), header.Description(), header.Description() + header.DescriptionLength());
  else
    input.insert(input.end(), data.begin(), data.end());
  auto digest = std::unique_ptr<std::array<std::uint8_t, 16>>(new (std::nothrow) std::array<std::uint8_t, 16>());
  if (!digest) throw DOCDRV::CDrvException(DOCDRV::E_OUT_OF_MEMORY);
  EngineMD5(input.data(), input.size(), digest->data());
  return digest;
}

// The range a profile's colour values take: without a /Range, 0 to 1 for
// each component.
float RangeValue(const CICCProfStream& profile, std::size_t i) {
  if (profile.Range[0] == CICCProfStream::kNoRange) return i % 2 ? 1.0f : 0.0f;
  return profile.Range[i];
}

// Two imported profile streams are one space when their digests are equal.
// The digest may stand for a profile by its description alone: streams of
// other data stay apart, as a space would otherwise draw with another
// profile's colours. So do streams whose dictionaries would lose something
// to the other's: another range of colour values (a default range written
// out is no other range), other metadata or keys of their own.
bool SameProfile(CICCProfStream& a, CICCProfStream& b) {
  if (a.N != b.N || a.Metadata != b.Metadata || !a.HasSameExtraKeys(b)) return false;
  const std::size_t values = std::min<std::size_t>(2 * static_cast<std::size_t>(std::max(a.N, 0)), 8);
  for (std::size_t i = 0; i < values; ++i)
    if (!(RangeValue(a, i) == RangeValue(b, i))) return false;
  const std::uint8_t* da = nullptr;
  const std::uint8_t* db = nullptr;
  std::uint32_t sa = 0, sb = 0;
  if (DecodedStreamBytes(a, da, sa) < 0 || DecodedStreamBytes(b, db, sb) < 0) return false;
  // A profile the engine made itself has no digest until it is first
  // compared, so that an imported copy of it is that space. (An imported
  // profile without one has no readable header and still gets none.)
  if (!a.Digest && sa > 0) a.Digest = ProfileDigest(a.N, std::vector<std::uint8_t>(da, da + sa));
  if (!b.Digest && sb > 0) b.Digest = ProfileDigest(b.N, std::vector<std::uint8_t>(db, db + sb));
  if (!a.Digest || !b.Digest || *a.Digest != *b.Digest) return false;
  return sa == sb && (sa == 0 || std::memcmp(da, db, sa) == 0);
}

// The same colorant names in the same order.
bool SameColorants(const CDeviceNColorSpace& a, const CDeviceNColorSpace& b) {
  if (a.GetNumComponents() != b.GetNumComponents()) return false;
  for (std::int32_t i = 0; i < a.GetNumComponents(); ++i) {
    const DOCDRV::CPDFName& x = a.ColorantAt(i);
    const DOCDRV::CPDFName& y = b.ColorantAt(i);
    if (x.Length() != y.Length() || (x.Length() && std::memcmp(x.Text(), y.Text(), x.Length()) != 0)) return false;
  }
  return true;
}

// The list of the engine object holds the new space; removed again when
// the import of its parameters fails.
class CNewSpace {
 public:
  // `listed`: the space is in the list already.
  CNewSpace(CPDFColorSpaces& list, IPDFColorSpace* space, bool listed = false) : m_List(list) {
    if (!space) throw DOCDRV::CDrvException(DOCDRV::E_OUT_OF_MEMORY);
    if (!listed) m_List.Add(std::unique_ptr<IPDFColorSpace>(space));  // frees the space when it throws
    m_Space = space;
  }
  ~CNewSpace() {
    if (m_Space && m_List.Count() > 0 && m_List.At(m_List.Count() - 1) == m_Space) m_List.RemoveLast();
  }
  CNewSpace(const CNewSpace&) = delete;
  CNewSpace& operator=(const CNewSpace&) = delete;
  // The import succeeded: the list keeps the space.
  IPDFColorSpace* Keep() noexcept {
    IPDFColorSpace* s = m_Space;
    m_Space = nullptr;
    return s;
  }

 private:
  CPDFColorSpaces& m_List;
  IPDFColorSpace* m_Space = nullptr;
};

}  // namespace

// ------------------------------------------------------------ dispatch

IPDFColorSpace* CPDFFile::ImportColorSpace(CPDFParsedObj* node, int depth) {
  if (!node) return nullptr;
  if (depth > ResourceImport::kMaxNesting) Raise(kErrColorSpace);
  CPDFParsedRef* ref = node->Type() == potReference ? static_cast<CPDFParsedRef*>(node) : nullptr;
  if (ref)
    if (auto* known = dynamic_cast<IPDFColorSpace*>(GetRefObject(ref))) return known;
  CPDFParsedObj* value = Target(node, false);
  if (!value) Raise(ref ? ResourceImport::kErrInvalidRef : kErrColorSpace);
  const char* family = nullptr;
  CPDFParsedObj* params = nullptr;
  if (value->Type() == potName) {
    family = NameText(value);
  } else if (value->Type() == potArray) {
    CPDFParsedObj* first = Target(static_cast<CPDFParsedArray*>(value)->First, false);
    if (!first) Raise(kErrColorSpace);
    family = NameText(first);
    if (!family) Raise(ERR_INVALID_VALUE);
    params = static_cast<CPDFParsedArray*>(value)->First->Next;
  } else if (IsDictLike(value->Type())) {
    Warn(__LINE__, "A color space must be defined as name or array object!",
         ref ? static_cast<std::int64_t>(ref->ObjNum) : -1);
    return nullptr;
  } else {
    return nullptr;
  }
  const std::int32_t kind = FamilyOf(family);
  if (kind < 0) Raise(kErrColorSpace);
  // The device families are the engine's own spaces, which have no object
  // of their own: a reference to one is not recorded, so that copied values
  // that refer to it keep a copy they can write.
  if (IsDeviceFamily(kind)) return m_Engine.ColorSpaces().Device(kind);
  const std::int32_t before = m_Engine.ColorSpaces().Count();
  IPDFColorSpace* space =
      MarkMadeSpace(NewColorSpace(kind, params, depth, ref ? static_cast<std::int64_t>(ref->ObjNum) : -1), before);
  // Recorded once complete: a space whose parameters lead back to itself
  // ends at the nesting limit instead of becoming its own base.
  if (space && ref) RecordTyped(ref, space);
  return space;
}

const char* CPDFFile::RenamedDeviceFamily(CPDFParsedObj* node) {
  CPDFParsedObj* value = Target(node, false);
  const char* family = NameText(value);
  if (!family && value && value->Type() == potArray)
    family = NameText(Target(static_cast<CPDFParsedArray*>(value)->First, false));
  const std::int32_t kind = family ? FamilyOf(family) : -1;
  if (!IsDeviceFamily(kind)) return nullptr;
  // Readers know only the full names outside inline images, and /CalCMYK
  // not at all: the engine takes these families as its device spaces, and
  // so they are written.
  const char* name = kind == esDeviceRGB ? "/DeviceRGB" : kind == esDeviceCMYK ? "/DeviceCMYK" : "/DeviceGray";
  return std::strcmp(family, name) == 0 ? nullptr : name;
}

CPDFImportedObject* CPDFFile::DeviceFamilyValue(const char* name) {
  auto* object = new CPDFImportedObject(DOCDRV::otColorSpace, CPDFImportedObject::kValue);
  m_Engine.AdoptObject(object);
  m_Engine.Doc().Keys.AddName(object, nullptr, nullptr, name);
  return object;
}

IPDFColorSpace* CPDFFile::MarkMadeSpace(IPDFColorSpace* space, std::int32_t before) {
  CPDFColorSpaces& list = m_Engine.ColorSpaces();
  // A space made here (not one of the document that it equals).
  if (space && list.Count() > before && list.At(list.Count() - 1) == space) {
    space->SetFromFile();
    // A name of its own, as the engine's spaces have, for pages that name
    // it other than through the resources it came with.
    if (!space->ListedName() && space->SetRandomName("CS") < 0) Raise(ERR_OUT_OF_MEMORY);
  }
  return space;
}

CICCProfStream* CPDFFile::ImportICCProfile(CPDFParsedObj* node, int depth) {
  // A profile stream stands on its own (an output intent's profile need not
  // be the profile of any colour space): each stream object of the file is
  // one profile stream, the same object read twice is that stream.
  CPDFParsedRef* ref = node && node->Type() == potReference ? static_cast<CPDFParsedRef*>(node) : nullptr;
  if (!ref) Raise(kErrColorSpace);
  if (DOCDRV::CBaseObject* known = GetRefObject(ref); known && known->GetTypeCode() == CICCProfStream::kTypeCode)
    return static_cast<CICCProfStream*>(known);
  CPDFParsedDict* stream = GetDictObject(node, false);
  if (!stream || stream->Type() != potStream) Raise(kErrColorSpace);
  CICCProfStream* profile = ReadICCProfile(node, stream, depth);
  KeepProfileSource(*ref, stream, *profile, depth);
  RecordTyped(ref, profile);
  return profile;
}

CICCProfStream* CPDFFile::ReadICCProfile(CPDFParsedObj* node, CPDFParsedDict* stream, int depth) {
  CPDFParsedObj* nKey = FindKey(stream->First, "/N", 2);
  if (!nKey) Raise(ERR_INVALID_VALUE);
  const std::int32_t n = GetIntValue(nKey, true);
  if (n < 1) Raise(kErrColorSpace);
  // The alternate is the file's, whatever its component count; without
  // one, N names the device space.
  IPDFColorSpace* alternate = ImportColorSpace(FindKey(stream->First, "/Alternate", 10), depth + 1);
  if (!alternate) {
    if (n != 1 && n != 3 && n != 4) Raise(kErrColorSpace);
    alternate = m_Engine.ColorSpaces().Device(n == 1 ? esDeviceGray : n == 3 ? esDeviceRGB : esDeviceCMYK);
  }
  std::vector<std::uint8_t> data;
  ReadDecodedStream(node, stream, data);
  std::unique_ptr<CICCProfStream> made(new (std::nothrow) CICCProfStream());
  if (!made) Raise(ERR_OUT_OF_MEMORY);
  m_Engine.AdoptObject(made.get());
  CICCProfStream* profile = made.release();
  // No holder yet: the colour space or output intent that takes the
  // stream counts itself.
  profile->RefCount = 0;
  profile->N = n;
  profile->Alternate = alternate;
  alternate->SetUsed();
  float range[8];
  if (n <= 4 && GetFloatArray(FindKey(stream->First, "/Range", 6), range, 2 * n) == 2 * n)
    std::memcpy(profile->Range, range, static_cast<std::size_t>(2 * n) * sizeof(float));
  static const char* const kOwn[] = {"/N", "/Alternate", "/Range", nullptr};
  CopyOtherKeys(stream, *profile, kOwn, depth);
  if (!data.empty() && profile->Write(data.data(), static_cast<std::uint32_t>(data.size())) < 0)
    Raise(ERR_OUT_OF_MEMORY);
  profile->Digest = ProfileDigest(n, data);
  return profile;
}

IPDFColorSpace* CPDFFile::NewColorSpace(std::int32_t family, CPDFParsedObj* params, int depth, std::int64_t objNum) {
  switch (family) {
    case esCalGray:
    case esCalRGB:
    case esLab:
      // Calibrated spaces are small values that files repeat in place:
      // equal ones are one space whatever the import flags.
      return ShareEqualSpace(ImportCalibratedSpace(family, params, depth), true);
    case esICCBased:
      return ImportICCBasedSpace(params, depth);
    case esPattern: {
      IPDFColorSpace* base = params ? ImportColorSpace(params, depth + 1) : nullptr;
      if (base) base->SetUsed();
      CNewSpace made(m_Engine.ColorSpaces(), new (std::nothrow) CPatternColorSpace(base));
      IPDFColorSpace* space = made.Keep();
      space->SetUsed();
      return ShareEqualSpace(space);
    }
    case esIndexed:
      return ShareEqualSpace(ImportIndexedSpace(params, depth));
    case esSeparation:
      return ShareEqualSpace(ImportSeparationSpace(params, depth), false, objNum);
    case esDeviceN:
      return ShareEqualSpace(ImportDeviceNSpace(params, depth));
    default:
      Raise(kErrColorSpace);
  }
}

IPDFColorSpace* CPDFFile::ShareEqualSpace(IPDFColorSpace* made, bool always, std::int64_t objNum) {
  if (!made || !(always || FoldsEquals())) return made;
  CPDFColorSpaces& list = m_Engine.ColorSpaces();
  const std::int32_t last = list.Count() - 1;
  if (last < 0 || list.At(last) != made) return made;
  for (std::int32_t i = 0; i < last; ++i) {
    IPDFColorSpace* other = list.At(i);
    if (other->Kind() != made->Kind()) continue;
    // The engine's equality of DeviceN spaces takes the other space to be
    // DeviceN (an NChannel space equals no NChannel space): the colorants
    // are compared here for both.
    if (made->Kind() == esNChannel || made->Kind() == esDeviceN) {
      if (!SameColorants(static_cast<CDeviceNColorSpace&>(*made), static_cast<CDeviceNColorSpace&>(*other))) continue;
    } else if (!other->IsEqual(*made)) {
      continue;
    }
    // Keys of their own are written with the space: a space with other
    // keys would lose them, or take over the other's.
    if (!other->HasSameExtraKeys(*made)) continue;
    // Equality of separations means equal colorant names: a colorant is one
    // plate of the output, so one space stands for it (as PDF/A demands),
    // and a second way of showing it on screen is reported. DeviceN spaces
    // keep their colours only with the same alternate space and the same
    // tint transform.
    if (made->Kind() == esSeparation) {
      auto* a = static_cast<CSeparationColorSpace*>(made);
      auto* b = static_cast<CSeparationColorSpace*>(other);
      if (a->GetAlternate()->GetDeviceFamily() != b->GetAlternate()->GetDeviceFamily() ||
          a->TintTransform() != b->TintTransform()) {
        const DOCDRV::CPDFName& colorant = a->Colorant();
        std::string name = colorant.Length() ? std::string(colorant.Text(), colorant.Length()) : std::string();
        if (!name.empty() && name[0] == '/') name.erase(0, 1);
        char message[256];
        std::snprintf(message, sizeof(message), "Different representations of the colorant %s found!", name.c_str());
        Warn(__LINE__, message, objNum);
      }
    } else if (made->Kind() == esDeviceN || made->Kind() == esNChannel) {
      const auto* a = static_cast<CDeviceNColorSpace*>(made);
      const auto* b = static_cast<CDeviceNColorSpace*>(other);
      if (a->GetAlternate() != b->GetAlternate() || a->TintTransform() != b->TintTransform() ||
          (a->Attributes() != nullptr) != (b->Attributes() != nullptr))
        continue;
    } else if (made->Kind() == esPattern && other->GetAlternate() != made->GetAlternate()) {
      continue;
    }
    list.RemoveLast();
    return other;
  }
  return made;
}

void CPDFFile::RecordTyped(CPDFParsedRef* ref, DOCDRV::CBaseObject* object) {
  m_TypedRefs.push_back(ref);
  SetRefObject(ref, object);
}

// ------------------------------------------------------------ families

IPDFColorSpace* CPDFFile::ImportCalibratedSpace(std::int32_t family, CPDFParsedObj* params, int depth) {
  CPDFParsedDict* dict = GetDictObject(params, false);
  if (!dict) Raise(kErrColorSpace);
  float white[3] = {0, 0, 0};
  if (GetFloatArray(FindKey(dict->First, "/WhitePoint", 11), white, 3) != 3) Raise(kErrColorSpace);
  // The white point is given in a space whose Y is the white's luminance:
  // readers take its Y as 1 whatever the file wrote. X and Z cannot be
  // negative; such a value is taken as 0.
  white[1] = 1.0f;
  for (float* c : {&white[0], &white[2]})
    if (!(*c > 0)) *c = 0.0f;
  CBaseCIEColorSpace* space = nullptr;
  CColorManager* manager = m_Engine.ColorManager();
  switch (family) {
    case esCalGray: space = new (std::nothrow) CCalGrayColorSpace(manager); break;
    case esCalRGB: space = new (std::nothrow) CCalRGBColorSpace(manager); break;
    default: space = new (std::nothrow) CLabColorSpace(manager); break;
  }
  CNewSpace made(m_Engine.ColorSpaces(), space);
  std::memcpy(space->WhitePoint, white, sizeof(white));
  float values[9];
  if (GetFloatArray(FindKey(dict->First, "/BlackPoint", 11), values, 3) == 3) {
    std::memcpy(space->BlackPoint, values, 3 * sizeof(float));
    space->SetFlags(CBaseCIEColorSpace::kBlackPointSet);
  }
  CPDFParsedObj* gamma = FindKey(dict->First, "/Gamma", 6);
  if (family == esCalGray && gamma) {
    // A gamma that is not positive maps no grey: the default of 1 holds.
    // One between 0 and 1 is a valid curve and kept.
    const float g = GetNumber(gamma);
    if (g > 0) {
      static_cast<CCalGrayColorSpace*>(space)->Gamma = g;
      space->SetFlags(CBaseCIEColorSpace::kGammaSet);
    }
  } else if (family == esCalRGB) {
    auto* rgb = static_cast<CCalRGBColorSpace*>(space);
    if (gamma && GetFloatArray(gamma, values, 3) == 3) {
      std::memcpy(rgb->Gamma, values, 3 * sizeof(float));
      rgb->SetFlags(CBaseCIEColorSpace::kGammaSet);
    }
    if (GetFloatArray(FindKey(dict->First, "/Matrix", 7), values, 9) == 9) {
      std::memcpy(rgb->Matrix, values, 9 * sizeof(float));
      rgb->SetFlags(CBaseCIEColorSpace::kMatrixSet);
    }
  } else if (family == esLab) {
    auto* lab = static_cast<CLabColorSpace*>(space);
    if (GetFloatArray(FindKey(dict->First, "/Range", 6), values, 4) == 4) {
      std::memcpy(lab->Range, values, 4 * sizeof(float));
      lab->SetFlags(CBaseCIEColorSpace::kRangeSet);
    }
  }
  // Keys of the space's own that are no calibration parameter stay with it;
  // a parameter the family has no use for is left out.
  static const char* const kCalibration[] = {"/WhitePoint", "/BlackPoint", "/Gamma", "/Matrix", "/Range", nullptr};
  CopyOtherKeys(dict, *space, kCalibration, depth);
  space->SetUsed();
  return made.Keep();
}

IPDFColorSpace* CPDFFile::ImportICCBasedSpace(CPDFParsedObj* params, int depth) {
  // A stream imported before is its space, whichever array names it.
  CPDFParsedRef* ref = params && params->Type() == potReference ? static_cast<CPDFParsedRef*>(params) : nullptr;
  DOCDRV::CBaseObject* recorded = ref ? GetRefObject(ref) : nullptr;
  if (IPDFColorSpace* known = SpaceOfProfile(recorded)) return known;
  // A stream read before as a profile of its own (an output intent's)
  // becomes the profile of this space; any other stream is read now.
  CICCProfStream* profile = recorded && recorded->GetTypeCode() == CICCProfStream::kTypeCode
                                ? static_cast<CICCProfStream*>(recorded)
                                : nullptr;
  const bool read = !profile;
  CPDFParsedDict* stream = nullptr;
  if (read) {
    stream = GetDictObject(params, false);
    if (!stream || stream->Type() != potStream) Raise(kErrColorSpace);
    profile = ReadICCProfile(params, stream, depth);
  }
  IPDFColorSpace* alternate = profile->Alternate;
  // An imported profile of the document with the same digest is the same
  // space, whatever the flags: each stream is read as its own profile, and
  // an equal one already there stands for it.
  CPDFColorSpaces& list = m_Engine.ColorSpaces();
  for (std::int32_t i = 0; i < list.Count(); ++i) {
    IPDFColorSpace* other = list.At(i);
    if (other->Kind() != esICCBased || other->GetAlternate() != alternate) continue;
    CICCProfStream* held = static_cast<CICCBasedColorSpace*>(other)->ProfileStream();
    if (!held || held == profile || !SameProfile(*held, *profile)) continue;
    // A stream read only for this space is not written; one that an output
    // intent holds stays its profile.
    if (read) {
      profile->ClearUsed();
      if (ref) RecordTyped(ref, held);
    }
    return other;
  }
  auto* space = new (std::nothrow) CICCBasedColorSpace(m_Engine.ColorManager());
  CNewSpace made(list, space);
  space->SetProfileStream(profile);
  space->SetAlternate(alternate);
  ++profile->RefCount;
  space->SetUsed();
  profile->SetUsed();
  if (read && ref) {
    KeepProfileSource(*ref, stream, *profile, depth);
    RecordTyped(ref, profile);
  }
  return made.Keep();
}

void CPDFFile::KeepProfileSource(CPDFParsedRef& ref, CPDFParsedDict* stream, CICCProfStream& profile, int depth) {
  // Copied values that name the stream lead to the profile once it is
  // recorded for the reference: the stream as read stays with it, as an
  // imported copy would have held it, so that they can still read it.
  profile.Source = std::make_unique<CPDFImportedObject>(CICCProfStream::kTypeCode, CPDFImportedObject::kStream);
  ReadRawStream(TObjIdent{ref.ObjNum, ref.Gen & 0xFFFFu}, stream, profile.Source->Data());
  for (CPDFParsedObj* e = stream->First; e; e = e->Next) {
    if (!e->Key || KeyIs(e, "/Length") || KeyIs(e, "/DL") || KeyIs(e, "/Metadata")) continue;
    CopyValue(e, profile.Source.get(), nullptr, e->Key, e->KeyLength(), depth + 1);
  }
}

IPDFColorSpace* CPDFFile::SpaceOfProfile(DOCDRV::CBaseObject* recorded) {
  if (!recorded || recorded->GetTypeCode() != CICCProfStream::kTypeCode) return nullptr;
  CPDFColorSpaces& list = m_Engine.ColorSpaces();
  for (std::int32_t i = 0; i < list.Count(); ++i) {
    IPDFColorSpace* space = list.At(i);
    if (space->Kind() == esICCBased && static_cast<CICCBasedColorSpace*>(space)->ProfileStream() == recorded)
      return space;
  }
  return nullptr;
}

IPDFColorSpace* CPDFFile::ImportIndexedSpace(CPDFParsedObj* params, int depth) {
  IPDFColorSpace* base = ImportColorSpace(params, depth + 1);
  if (!base || base->Kind() == esIndexed || base->Kind() == esPattern) Raise(kErrColorSpace);
  CPDFParsedObj* hiNode = Param(params, 1);
  CPDFParsedObj* table = Param(params, 2);
  if (!hiNode || !table) Raise(kErrColorSpace);
  // A highest index beyond a byte, or below 0, is taken as the largest one;
  // the table's size then says how many entries there are.
  const std::int32_t given = GetIntValue(hiNode, true);
  std::int32_t hival = given < 0 || given > 255 ? 255 : given;
  std::vector<std::uint8_t> bytes;
  CPDFParsedObj* value = Target(table, true);
  if (value->Type() == potString) {
    const auto* s = static_cast<CPDFParsedString*>(value);
    if (s->Data) bytes.assign(s->Data, s->Data + s->Length);
  } else if (value->Type() == potStream) {
    ReadDecodedStream(table, static_cast<CPDFParsedDict*>(value), bytes);
  } else {
    Raise(kErrColorSpace);
  }
  // A short table gives as many colours as it holds whole entries: the
  // highest index comes down to the last of them (samples above it take
  // the last colour). A table without one whole entry gets one black
  // entry of zeros. Both are logged.
  const std::size_t n = static_cast<std::size_t>(std::max(base->GetNumComponents(), 1));
  if (bytes.size() < static_cast<std::size_t>(hival + 1) * n) {
    Warn(__LINE__, "Color table of indexed color space is smaller than expected!",
        table->Type() == potReference ? static_cast<std::int64_t>(static_cast<CPDFParsedRef*>(table)->ObjNum) : -1);
    if (bytes.size() >= n) {
      hival = static_cast<std::int32_t>(bytes.size() / n) - 1;
    } else {
      if (n > 32) Raise(kErrColorSpace);
      bytes.insert(bytes.end(), n, 0);
      hival = 0;
    }
  }
  auto* space = new (std::nothrow) CIndexedColorSpace(m_Engine.ColorManager());
  CNewSpace made(m_Engine.ColorSpaces(), space);
  space->Base = base;
  base->SetUsed();
  space->HiVal = hival;
  if (space->SetLookupTable(bytes.data(), static_cast<std::int32_t>(bytes.size())) < 0) Raise(ERR_OUT_OF_MEMORY);
  space->SetUsed();
  return made.Keep();
}

IPDFColorSpace* CPDFFile::ImportSeparationSpace(CPDFParsedObj* params, int depth) {
  CPDFParsedObj* nameNode = Target(params, false);
  const char* colorant = NameText(nameNode);
  if (!colorant) Raise(kErrColorSpace);
  if (std::strlen(colorant) <= 1) WarnStreamImport(__LINE__, "Missing spot colorant name!", -1);
  IPDFColorSpace* alternate = ImportColorSpace(Param(params, 1), depth + 1);
  if (!alternate || alternate->Kind() == esPattern || alternate->Kind() == esIndexed) Raise(kErrColorSpace);
  // The tint transform is the third element, or the first later one that
  // is a dictionary or a reference.
  CPDFParsedObj* tint = Param(params, 2);
  while (tint && tint->Type() != potReference && !IsDictLike(tint->Type())) tint = tint->Next;
  if (!tint) Raise(kErrColorSpace);
  IPDFFunction* function = ImportTintTransform(tint, 1, *alternate, depth);
  auto* space = new (std::nothrow) CSeparationColorSpace(m_Engine.ColorManager());
  CNewSpace made(m_Engine.ColorSpaces(), space);
  if (space->Colorant().SetStr(colorant, true) < 0) Raise(ERR_OUT_OF_MEMORY);
  space->SetAlternate(alternate);
  space->SetTintTransform(function);
  space->SetUsed();
  return made.Keep();
}

IPDFColorSpace* CPDFFile::ImportDeviceNSpace(CPDFParsedObj* params, int depth) {
  CPDFParsedObj* names = Target(params, false);
  std::vector<const char*> colorants;
  if (const char* single = NameText(names)) {
    colorants.push_back(single);
  } else if (names && names->Type() == potArray) {
    for (CPDFParsedObj* e = static_cast<CPDFParsedArray*>(names)->First; e; e = e->Next) {
      const char* name = NameText(Target(e, false));
      if (!name) Raise(ERR_READ_FILE);
      colorants.push_back(name);
    }
  }
  if (colorants.empty()) Raise(ERR_READ_FILE);
  if (colorants.size() > static_cast<std::size_t>(CDeviceNColorSpace::kMaxColorants)) Raise(kErrColorSpace);
  IPDFColorSpace* alternate = ImportColorSpace(Param(params, 1), depth + 1);
  CPDFParsedObj* tint = Param(params, 2);
  if (!alternate || !tint || alternate->Kind() == esPattern || alternate->Kind() == esIndexed) Raise(kErrColorSpace);
  IPDFFunction* function = ImportTintTransform(tint, static_cast<std::int32_t>(colorants.size()), *alternate, depth);
  auto* space = new (std::nothrow) CDeviceNColorSpace(m_Engine.ColorManager());
  CNewSpace made(m_Engine.ColorSpaces(), space);
  for (const char* name : colorants)
    if (space->AddColorant(name, true) < 0) Raise(ERR_OUT_OF_MEMORY);
  space->SetAlternate(alternate);
  space->SetTintTransform(function);
  if (CPDFParsedObj* attributes = Param(params, 3)) ImportDeviceNAttributes(attributes, *space, depth);
  space->SetUsed();
  return made.Keep();
}

IPDFFunction* CPDFFile::ImportTintTransform(CPDFParsedObj* node, std::int32_t inputs, IPDFColorSpace& alternate,
                                            int depth) {
  IPDFFunction* function = ImportFunction(node, depth + 1);
  if (!function) Raise(kErrColorSpace);
  // A transform that cannot map the colorants into the alternate space
  // would draw nothing: such a space is kept as the file wrote it.
  if (function->Prepare(inputs, alternate.GetNumComponents()) < 0) Raise(ResourceImport::kErrFunction);
  return function;
}

void CPDFFile::ImportDeviceNAttributes(CPDFParsedObj* node, CDeviceNColorSpace& space, int depth) {
  CPDFParsedDict* dict = GetDictionary(node, false, true);
  if (!dict) return;
  CDeviceNOptions& options = space.MakeAttributes();
  options.SetUsed();
  auto newName = [](const char* text, std::uint32_t length) {
    auto name = std::make_unique<DOCDRV::CPDFName>();
    const std::string raw(text, length);
    if (name->SetStr(raw.c_str(), true) < 0) throw DOCDRV::CDrvException(DOCDRV::E_OUT_OF_MEMORY);
    return name;
  };
  auto readNames = [&](CPDFParsedObj* value, std::vector<std::unique_ptr<DOCDRV::CPDFName>>& list, bool required) {
    CPDFParsedObj* v = Target(value, required);
    if (const char* single = NameText(v)) {
      list.push_back(newName(single, static_cast<std::uint32_t>(std::strlen(single))));
    } else if (v && v->Type() == potArray) {
      for (CPDFParsedObj* e = static_cast<CPDFParsedArray*>(v)->First; e; e = e->Next)
        if (const char* name = NameText(Target(e, false)))
          list.push_back(newName(name, static_cast<std::uint32_t>(std::strlen(name))));
    }
    if (required && list.empty()) Raise(ERR_READ_FILE);
  };
  // A dictionary keyed by colorant names into a list of named entries.
  auto namedEntries = [&](CPDFParsedObj* value, auto& list, auto read) {
    CPDFParsedDict* named = GetDictionary(value, false, true);
    for (CPDFParsedObj* n = named ? named->First : nullptr; n; n = n->Next) {
      if (!n->Key || n->KeyLength() < 2) continue;
      auto entry = std::make_unique<typename std::decay_t<decltype(list)>::value_type::element_type>();
      const std::string key(n->Key, n->KeyLength());
      if (entry->Name.SetStr(key.c_str(), true) < 0) Raise(ERR_OUT_OF_MEMORY);
      read(n, *entry);
      list.push_back(std::move(entry));
    }
  };
  for (CPDFParsedObj* e = dict->First; e; e = e->Next) {
    if (KeyIs(e, "/Subtype")) {
      const char* subtype = NameText(Target(e, false));
      if (subtype && std::strcmp(subtype, "/NChannel") == 0) space.SetNChannel(true);
    } else if (KeyIs(e, "/Colorants")) {
      CPDFParsedDict* colorants = GetDictionary(e, false, true);
      if (!colorants) continue;
      options.Colorants = std::make_unique<std::vector<std::unique_ptr<CDeviceNOptions::TColorant>>>();
      for (CPDFParsedObj* c = colorants->First; c; c = c->Next) {
        if (!c->Key || c->KeyLength() < 2) continue;
        auto entry = std::make_unique<CDeviceNOptions::TColorant>();
        const std::string key(c->Key, c->KeyLength());
        if (entry->Name.SetStr(key.c_str(), true) < 0) Raise(ERR_OUT_OF_MEMORY);
        entry->Space = ImportColorSpace(c, depth + 1);
        if (entry->Space) entry->Space->SetUsed();
        options.Colorants->push_back(std::move(entry));
      }
    } else if (KeyIs(e, "/Process")) {
      CPDFParsedDict* process = GetDictionary(e, false, true);
      if (!process) continue;
      if (!options.Process) options.Process = std::make_unique<CDeviceNOptions::TProcess>();
      for (CPDFParsedObj* p = process->First; p; p = p->Next) {
        if (KeyIs(p, "/ColorSpace")) {
          options.Process->Space = ImportColorSpace(p, depth + 1);
          if (options.Process->Space) options.Process->Space->SetUsed();
        } else if (KeyIs(p, "/Components")) {
          readNames(p, options.Process->Components, true);
        }
      }
    } else if (KeyIs(e, "/MixingHints")) {
      CPDFParsedDict* hints = GetDictionary(e, false, true);
      if (!hints) continue;
      if (!options.MixingHints) options.MixingHints = std::make_unique<CDeviceNOptions::TMixingHints>();
      CDeviceNOptions::TMixingHints& mixing = *options.MixingHints;
      for (CPDFParsedObj* h = hints->First; h; h = h->Next) {
        if (KeyIs(h, "/PrintingOrder")) {
          readNames(h, mixing.PrintingOrder, false);
          mixing.HasPrintingOrder = !mixing.PrintingOrder.empty();
        } else if (KeyIs(h, "/Solidities")) {
          namedEntries(h, mixing.Solidities, [&](CPDFParsedObj* value, CDeviceNOptions::TSolidity& entry) {
            entry.Value = GetNumber(value);
          });
          mixing.HasSolidities = !mixing.Solidities.empty();
        } else if (KeyIs(h, "/DotGain")) {
          namedEntries(h, mixing.DotGain, [&](CPDFParsedObj* value, CDeviceNOptions::TDotGain& entry) {
            entry.Function = ImportFunction(value, depth + 1);
            if (entry.Function) entry.Function->SetUsed();
          });
          mixing.HasDotGain = !mixing.DotGain.empty();
        }
      }
    }
  }
}

}  // namespace Tarvoni
