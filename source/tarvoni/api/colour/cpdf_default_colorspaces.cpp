// The document-wide default colour spaces /DefaultGray, /DefaultRGB and
// /DefaultCMYK that conformance repair and content rewriting need.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include <lcms2.h>

#include "foundation/drv_exception.h"
#include "foundation/drv_stream.h"
#include "tarvoni/colour/drv_color_management.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/colour/pdf_colorspace_icc.h"
#include "tarvoni/colour/pdf_icc_header.h"

namespace Tarvoni {

namespace {
// The values index m_DefaultSpaces, which caches one space for each slot, so renumbering them
// changes which entry a lookup reads.
enum TDefaultSlot : std::int32_t { kSlotGray, kSlotRGB, kSlotCMYK };

// Looks from both ends of the list towards the middle, lowest first.
template <class Match>
std::int32_t FindFromBothEnds(const CPDFColorSpaces& spaces, Match&& match) {
  // With five spaces the order of the tests is 0, 4, 1, 3, 2. An empty list starts with high at
  // -1, so the loop is skipped and the result is -1.
  std::int32_t low = 0, high = spaces.Count() - 1;
  while (low <= high) {
    if (match(*spaces.At(low))) return low;
    // Once the two ends meet, the middle entry has just been tested as low.
    if (high != low && match(*spaces.At(high))) return high;
    ++low;
    --high;
  }
  return -1;
}

bool SetName(IPDFColorSpace& space, const char* name) {
  return space.SetName(name, static_cast<std::uint32_t>(std::strlen(name))) >= 0;
}
} // namespace

// Takes over the lcms profile and closes it on each path past the null check. The profile is
// serialised to memory, its header is read, and an ICC space made from the bytes is named and
// cached in the slot.
std::int32_t CPDF::DefaultSpaceFromProfile(void* profile, const char* name, std::int32_t slot, IPDFColorSpace*& out) {
  if (!profile) return EngineErr::kOutOfMemory;
  cmsUInt32Number size = 0;
  // A null buffer makes lcms report only the size needed; the second call below does the writing.
  const bool sized = cmsSaveProfileToMem(profile, nullptr, &size) && size > 0;
  std::unique_ptr<std::uint8_t, decltype(&std::free)> bytes(
      sized ? static_cast<std::uint8_t*>(std::malloc(size)) : nullptr, &std::free);
  const bool saved = sized && bytes && cmsSaveProfileToMem(profile, bytes.get(), &size);
  cmsCloseProfile(profile);
  if (sized && !bytes) return EngineErr::kOutOfMemory;
  if (!saved) return EngineErr::kUnknown;
  // Declared after bytes, so the stream is destroyed first and the buffer outlives it.
  DOCDRV::CStream stream;
  stream.AttachBuffer(bytes.get(), size);
  CICCHeader header;
  std::int32_t rc = header.Read(stream);
  if (rc < 0) return rc;
  rc = CreateICCSpaceFromStream(stream, header);
  if (rc < 0) return rc;
  // From here rc is no error code but the handle of the new space.
  IPDFColorSpace* space = m_ColorSpaces.At(rc);
  if (!SetName(*space, name)) return EngineErr::kOutOfMemory;
  space->SetUsed();
  m_DefaultSpaces[slot] = space;
  out = space;
  return 0;
}

// Adds an ICC space with an empty profile and hands its handle to the callback, which is expected
// to load the profile. Whether it did is judged by the size of the profile stream alone.
std::int32_t CPDF::DefaultSpaceByCallback(const void* data, TReplaceICCProfile callback, std::int32_t type,
                                          std::int32_t slot, IPDFColorSpace*& out) {
  out = nullptr;
  CICCBasedColorSpace* space = nullptr;
  CICCProfStream* profile = nullptr;
  const std::int32_t handle = AddICCBasedSpace(space, profile);
  if (handle < 0) return handle;
  if (!SetName(*space, slot == kSlotRGB ? "/DefaultRGB" : "/DefaultCMYK")) return EngineErr::kOutOfMemory;
  profile->N = slot == kSlotRGB ? 3 : 4;
  space->SetAlternate(m_ColorSpaces.Device(slot == kSlotRGB ? esDeviceRGB : esDeviceCMYK));
  // Set before the callback runs, so a request for the same default from inside it gets this space
  // and adds no second one.
  m_DefaultSpaces[slot] = space;
  callback(data, type, handle);
  // The callback may have closed the document, and then neither space nor profile may be touched
  // any more.
  if (!DocumentAlive()) return m_LastError;
  if (profile->GetSize() == 0) {
    // Nothing was loaded: the space goes again (its empty stream stays
    // unreferenced with the document and is never written).
    m_DefaultSpaces[slot] = nullptr;
    // Spaces the callback added lie behind this one. Handles are list positions, so it is taken
    // out only while it is still the last.
    if (m_ColorSpaces.At(m_ColorSpaces.Count() - 1) == space) m_ColorSpaces.RemoveLast();
    // A missing RGB profile is an error, while -1 for CMYK is the same plain "none" that
    // GetDefaultCMYK returns without a callback.
    return slot == kSlotRGB ? DOCDRV::MakeErrCode(DOCDRV::E_FATAL_ERROR, 479) : -1;
  }
  space->SetUsed();
  out = space;
  return 0;
}

std::int32_t CPDF::GetDefaultGray(IPDFColorSpace*& out) {
  if ((out = m_DefaultSpaces[kSlotGray])) {
    out->SetUsed();
    return 0;
  }
  return DefaultSpaceFromProfile(CreateDefaultGrayProfile(), "/DefaultGray", kSlotGray, out);
}

// Tries the cached space, then the callback, then an ICC space already in the document, and last a
// built-in sRGB profile. A given callback therefore keeps the document's own spaces from being
// searched.
std::int32_t CPDF::GetDefaultRGB(const void* data, TReplaceICCProfile callback, IPDFColorSpace*& out) {
  if ((out = m_DefaultSpaces[kSlotRGB])) {
    out->SetUsed();
    return 0;
  }
  if (callback) return DefaultSpaceByCallback(data, callback, 1, kSlotRGB, out);
  const std::int32_t found = FindFromBothEnds(m_ColorSpaces, [](const IPDFColorSpace& s) {
    return s.GetColorSpaceType() == esICCBased && s.GetAlternateType() == esDeviceRGB;
  });
  if (found >= 0) {
    out = m_DefaultSpaces[kSlotRGB] = m_ColorSpaces.At(found);
    out->SetUsed();
    return 0;
  }
  return DefaultSpaceFromProfile(cmsCreate_sRGBProfileTHR(nullptr), "/DefaultRGB", kSlotRGB, out);
}

// Unlike the RGB case, the document's own ICC spaces come before the callback, and no built-in
// profile stands in at the end: without a callback the result is -1 and out is null.
std::int32_t CPDF::GetDefaultCMYK(const void* data, TReplaceICCProfile callback, IPDFColorSpace*& out) {
  if ((out = m_DefaultSpaces[kSlotCMYK])) {
    out->SetUsed();
    return 0;
  }
  const std::int32_t found = FindFromBothEnds(m_ColorSpaces, [](const IPDFColorSpace& s) {
    return s.GetColorSpaceType() == esICCBased && s.GetNumComponents() == 4 && s.GetAlternateType() == esDeviceCMYK;
  });
  if (found >= 0) {
    out = m_DefaultSpaces[kSlotCMYK] = m_ColorSpaces.At(found);
    out->SetUsed();
    return 0;
  }
  out = nullptr;
  if (!callback) return -1;
  return DefaultSpaceByCallback(data, callback, 2, kSlotCMYK, out);
}

} // namespace Tarvoni
