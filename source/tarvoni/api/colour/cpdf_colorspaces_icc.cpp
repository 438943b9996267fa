// Creation of calibrated, Lab and ICC-based colour spaces, output intents
// from ICC profiles, and the colour-management set-up of the engine object.
#include <cstring>
#include <memory>
#include <new>

#include "foundation/drv_exception.h"
#include "foundation/drv_stream.h"
#include "tarvoni/colour/drv_color_management.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/colour/pdf_colorspace_cie.h"
#include "tarvoni/colour/pdf_colorspace_icc.h"
#include "tarvoni/colour/pdf_icc_header.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/document/pdf_object_access.h"
#include "tarvoni/document/pdf_output_intent.h"

namespace Tarvoni {

namespace {
using DOCDRV::MakeErrCode;
constexpr std::int32_t kInvalidParameter = MakeErrCode(DOCDRV::E_SYNTAX_ERROR, 357);
constexpr std::int32_t kBufferNull = MakeErrCode(DOCDRV::E_VALUE_ERROR, 148);
constexpr std::int32_t kColorCountMismatch = MakeErrCode(DOCDRV::E_VALUE_ERROR, 152);
constexpr std::int32_t kProfileVersion = MakeErrCode(DOCDRV::E_FATAL_ERROR, 327);
constexpr std::int32_t kScanLimit = 4096;  // bytes decoded to compare a profile's header

constexpr std::int32_t kProfileMismatch = MakeErrCode(DOCDRV::E_SYNTAX_ERROR, 328);
constexpr std::int32_t kNoSuchOutputIntent = MakeErrCode(DOCDRV::E_SYNTAX_ERROR, 269);  // "Value index does not exist!"
// Set while a conformance conversion runs.
constexpr std::uint32_t kOptConverting = 0x00800000;

// Version 14 passes both this test and IsPDFA1, whereas 16 passes only IsPDFA1, so the two cannot
// stand in for each other.
bool IsPDFXOrPDFA2005(std::int32_t version) noexcept { return version >= 10 && version <= 14; }
bool IsPDFA1(std::int32_t version) noexcept { return version == 14 || version == 16; }

// Loads a whole file into a memory stream positioned at 0.
bool LoadProfileFile(DOCDRV::CStream& stream, const char* path8, const std::uint16_t* path16, std::int32_t& rc) {
  // A non-null path8 wins; path16 is looked at only when path8 is null. With both null nothing is
  // opened and the result is the cannot-open error.
  const bool opened = path8 ? stream.OpenFile(path8, "rb") : (path16 && stream.OpenFileW(path16, "rb"));
  if (!opened) {
    rc = EngineErr::kCannotOpenFile;
    return false;
  }
  rc = stream.LoadFile();
  // The file is closed whether or not loading worked, and rc keeps the loading result for the
  // final test. The position goes back to 0 so that a header read starts at the first byte.
  stream.CloseFile();
  stream.SetMemoryMode(1);
  stream.SetPosition(0);
  return rc >= 0;
}

// Whether a profile stream of the document holds the bytes of a profile
// given in memory.
bool SameProfileData(CICCProfStream& held, DOCDRV::CStream& given) {
  // Decoding goes into a separate stream, so the held profile stays compressed. The whole profile
  // is needed here, hence the largest possible limit instead of kScanLimit. Sizes are compared
  // first, and a size of 0 never reaches memcmp.
  DOCDRV::CStream data(4096);
  if (held.DecompressTo(data, 0xFFFFFFFFu) < 0) return false;
  const std::uint32_t size = given.GetSize();
  const std::uint8_t* bytes = given.GetBuffer(0);
  return data.GetSize() == size && (size == 0 || (bytes && std::memcmp(data.GetBuffer(0), bytes, size) == 0));
}

// Whether the intent's condition identifier is the profile's description.
bool NamesCondition(const CPDFOutputIntent& intent, const CICCHeader& header) {
  const DOCDRV::CString& identifier = intent.OutputConditionIdentifier();
  // A null description becomes an empty string, so neither comparison below receives a null
  // pointer.
  const char* description = header.Description() ? header.Description() : "";
  const auto length = static_cast<std::uint32_t>(header.DescriptionLength());
  if (identifier.Class() == DOCDRV::CString::kRawBytes)  // bytes the text comparison does not take
    return identifier.Length() == length && (length == 0 || std::memcmp(identifier.Bytes(), description, length) == 0);
  return identifier.CompareN(description, length, DOCDRV::CString::kWinAnsi) == 0;
}
} // namespace

// Deleting needs the complete CColorManager type, which is known here. A separate deleter lets the
// owning pointer be declared where the class is only named.
void CPDF::CColorManagerDeleter::operator()(CColorManager* manager) const noexcept { delete manager; }

// ------------------------------------------------------------ CIE spaces

std::int32_t CPDF::CreateCIEColorSpace(std::int32_t base, const float* whitePoint, const float* blackPoint,
                                       const float* gamma, const float* matrix) {
  // The gamma argument changes meaning with the base: three gamma values for CalRGB, the four
  // Range values for Lab, and a single value for CalGray. The matrix is used for CalRGB and
  // ignored for the other two.
  static const char kName[] = "CreateCIEColorSpace";
  // The tests are written so that a NaN fails them as well: a NaN would be
  // written into the colour-space dictionary, which no reader can use.
  if (!whitePoint || !(whitePoint[0] > 0) || !(whitePoint[2] > 0))
    return SetError(kInvalidParameter, kName, "WhitePoint");
  if (blackPoint && (!(blackPoint[0] >= 0) || !(blackPoint[1] >= 0) || !(blackPoint[2] >= 0)))
    return SetError(kInvalidParameter, kName, "BlackPoint");
  std::unique_ptr<CBaseCIEColorSpace> made;
  switch (base) {
    case esCalRGB: made.reset(new (std::nothrow) CCalRGBColorSpace(ColorManager())); break;
    case esLab: made.reset(new (std::nothrow) CLabColorSpace(ColorManager())); break;
    case esCalGray: made.reset(new (std::nothrow) CCalGrayColorSpace(ColorManager())); break;
    default: return SetError(EngineErr::kEnumUndefined, kName);
  }
  // The nothrow allocations above turn a lack of memory into a null pointer, which becomes an
  // error code here instead of an exception leaving the method.
  if (!made) return SetError(EngineErr::kOutOfMemory, kName);
  // The plain pointer is taken before the move below, because afterwards the list owns the space
  // and made is empty.
  CBaseCIEColorSpace* space = made.get();
  std::int32_t handle;
  try {
    handle = m_ColorSpaces.Add(std::move(made));
  } catch (const DOCDRV::CDrvException& e) {
    return SetError(e.Code(), kName);
  }
  if (space->SetRandomName("CS") < 0) return SetError(EngineErr::kOutOfMemory, kName);
  // The middle value is neither checked nor copied. PDF requires it to be 1, so a caller's
  // different value there has no effect.
  space->WhitePoint[0] = whitePoint[0];
  space->WhitePoint[2] = whitePoint[2];
  if (blackPoint) {
    std::memcpy(space->BlackPoint, blackPoint, sizeof(space->BlackPoint));
    // The flags mark which optional entries were supplied. FillColorSpaceObj, for one, reports the
    // black point only when this flag is set.
    space->SetFlags(CBaseCIEColorSpace::kBlackPointSet);
  }
  // The casts in these branches are sound because the same base value chose the class that was
  // created in the switch above.
  if (base == esCalRGB) {
    auto* rgb = static_cast<CCalRGBColorSpace*>(space);
    if (gamma) {
      std::memcpy(rgb->Gamma, gamma, sizeof(rgb->Gamma));
      rgb->SetFlags(CBaseCIEColorSpace::kGammaSet);
    }
    if (matrix) {
      std::memcpy(rgb->Matrix, matrix, sizeof(rgb->Matrix));
      rgb->SetFlags(CBaseCIEColorSpace::kMatrixSet);
    }
  } else if (base == esLab) {
    auto* lab = static_cast<CLabColorSpace*>(space);
    if (gamma) {
      std::memcpy(lab->Range, gamma, sizeof(lab->Range));
      lab->SetFlags(CBaseCIEColorSpace::kRangeSet);
    }
  } else if (gamma) {
    static_cast<CCalGrayColorSpace*>(space)->Gamma = gamma[0];
    space->SetFlags(CBaseCIEColorSpace::kGammaSet);
  }
  return handle;
}

CLabColorSpace* CPDF::FindOrCreateLabSpace(const float* whitePoint, const float* range) {
  // Looks for a Lab space that can be shared before making one. A space with a black point or
  // matrix is passed over, since the caller has no way to ask for either and would get colours it
  // did not describe.
  for (std::int32_t i = 0; i < m_ColorSpaces.Count(); ++i) {
    IPDFColorSpace* s = m_ColorSpaces.At(i);
    if (s->Kind() != esLab) continue;
    auto* lab = static_cast<CLabColorSpace*>(s);
    if (lab->HasFlag(CBaseCIEColorSpace::kBlackPointSet) || lab->HasFlag(CBaseCIEColorSpace::kMatrixSet)) continue;
    // The comparison is bytewise over the whole white point, so two values that differ in the last
    // bit count as different and lead to a new space.
    if (std::memcmp(lab->WhitePoint, whitePoint, sizeof(lab->WhitePoint)) != 0) continue;
    // Without a range argument, the range of the space found does not matter.
    if (range && std::memcmp(lab->Range, range, sizeof(lab->Range)) != 0) continue;
    return lab;
  }
  auto* lab = new (std::nothrow) CLabColorSpace(ColorManager());
  if (!lab) return nullptr;
  try {
    // Ownership passes to the smart pointer at once. If Add throws, the space is destroyed with
    // it, so the handler must not delete or use lab.
    m_ColorSpaces.Add(std::unique_ptr<IPDFColorSpace>(lab));
  } catch (const DOCDRV::CDrvException&) {
    return nullptr;
  }
  if (lab->SetRandomName("CS") < 0) return nullptr;
  lab->WhitePoint[0] = whitePoint[0];
  lab->WhitePoint[2] = whitePoint[2];
  if (range) std::memcpy(lab->Range, range, sizeof(lab->Range));
  lab->SetFlags(CBaseCIEColorSpace::kRangeSet);
  return lab;
}

// ------------------------------------------------------------ ICC-based spaces

std::int32_t CPDF::AddICCBasedSpace(CICCBasedColorSpace*& space, CICCProfStream*& profile) {
  // Creates an ICC-based space with an empty profile stream and returns its handle or a negative
  // error. The two objects have different owners: the space goes to the colour-space list and the
  // stream to the document. The caller still has to fill in the name, component count, alternate
  // and profile data.
  space = new (std::nothrow) CICCBasedColorSpace(ColorManager());
  if (!space) return EngineErr::kOutOfMemory;
  std::int32_t handle;
  try {
    handle = m_ColorSpaces.Add(std::unique_ptr<IPDFColorSpace>(space));
  } catch (const DOCDRV::CDrvException& e) {
    // The space was destroyed together with the smart pointer, so the caller's pointer is cleared
    // to keep it from being used.
    space = nullptr;
    return e.Code();
  }
  profile = new (std::nothrow) CICCProfStream();
  if (!profile) return EngineErr::kOutOfMemory;
  try {
    AdoptObject(profile);
  } catch (const DOCDRV::CDrvException& e) {
    // A plain pointer was handed over here, so when adoption fails the stream still belongs to
    // this method and has to be deleted by it.
    delete profile;
    profile = nullptr;
    return e.Code();
  }
  space->SetProfileStream(profile);
  return handle;
}

std::int32_t CPDF::CreateICCSpaceFromStream(DOCDRV::CStream& stream, const CICCHeader& header) {
  const std::int32_t n = header.ComponentCount();
  // Four is the upper limit for an ICC-based space in PDF. Counts below that which still have no
  // matching alternate are refused further down.
  if (n > 4) return kColorCountMismatch;
  // For these versions a profile with major version 4 is turned away before anything is added to
  // the document.
  if (IsPDFXOrPDFA2005(GetPDFVersion()) && header.MajorVersion() > 2) return kProfileVersion;
  // An embedded profile with the same component count and description is reused.
  for (std::int32_t i = 0; i < m_ColorSpaces.Count(); ++i) {
    IPDFColorSpace* s = m_ColorSpaces.At(i);
    if (s->Kind() != esICCBased || s->GetNumComponents() != n) continue;
    CICCProfStream* profile = static_cast<CICCBasedColorSpace*>(s)->ProfileStream();
    DOCDRV::CStream scratch(128);
    // Just the first part of each candidate is decoded, enough to read its header. The full and
    // costlier comparison in SameProfileData is left to the few that match by description. A
    // profile that cannot be decoded or read is passed over, not treated as an error.
    if (profile->DecompressTo(scratch, kScanLimit) < 0) continue;
    scratch.SetPosition(0);
    CICCHeader other;
    if (other.Read(scratch) < 0) continue;
    if (other.DescriptionLength() != header.DescriptionLength() ||
        std::memcmp(other.Description(), header.Description(), static_cast<std::size_t>(header.DescriptionLength())) != 0)
      continue;
    // Another profile under the same description (one edited and kept
    // under its old name) is no reuse: its colours would be drawn with
    // the first one's.
    if (!SameProfileData(*profile, stream)) continue;
    // A reused space may not have a listed name yet, so it receives one before its handle is given
    // out.
    if (!s->ListedName() && s->SetRandomName("CS") < 0) return EngineErr::kOutOfMemory;
    return i;
  }
  CICCBasedColorSpace* space = nullptr;
  CICCProfStream* profile = nullptr;
  const std::int32_t handle = AddICCBasedSpace(space, profile);
  if (handle < 0) return handle;
  if (space->SetRandomName("CS") < 0) return EngineErr::kOutOfMemory;
  profile->N = n;
  IPDFColorSpace* alternate = nullptr;
  if (n == 3 && header.ColorSpace() == esLab) {
    // One Lab alternate serves all the Lab profiles of a document. It is made on first need and
    // kept until ForgetDocumentColorSpaces clears the pointer.
    if (!m_LabAlternate) {
      static const float kD50[3] = {0.9642f, 1.0f, 0.82491f};
      static const float kRange[4] = {-128, 127, -128, 127};
      auto* lab = new (std::nothrow) CLabColorSpace(ColorManager());
      if (!lab) return EngineErr::kOutOfMemory;
      try {
        m_ColorSpaces.Add(std::unique_ptr<IPDFColorSpace>(lab));
      } catch (const DOCDRV::CDrvException& e) {
        return e.Code();
      }
      const std::int32_t rc = lab->SetRandomName("CS");
      if (rc < 0) return rc;
      std::memcpy(lab->WhitePoint, kD50, sizeof(kD50));
      std::memcpy(lab->Range, kRange, sizeof(kRange));
      lab->SetFlags(CBaseCIEColorSpace::kRangeSet);
      lab->PrepareConversion(riRelativeColorimetric, 0);
      lab->SetUsed();
      // Remembered only after every step has succeeded, so a Lab space that was left half set up
      // is never taken as the alternate of a later profile.
      m_LabAlternate = lab;
    }
    alternate = m_LabAlternate;
  } else if (n == 3) {
    alternate = m_ColorSpaces.Device(esDeviceRGB);
  } else if (n == 4) {
    alternate = m_ColorSpaces.Device(esDeviceCMYK);
  } else if (n == 1) {
    alternate = m_ColorSpaces.Device(esDeviceGray);
  } else {
    // Reached by a count such as 2, which passes the upper limit above but has no device space to
    // serve as alternate.
    return kColorCountMismatch;
  }
  space->SetAlternate(alternate);
  // Reading the header and comparing profiles may have moved the position. Without the rewind, the
  // copy could miss the beginning of the profile.
  stream.SetPosition(0);
  const std::int32_t copied = stream.CopyToStream(*profile);
  if (copied < 0) return copied;
  // Compression comes after the copy because it works on the data the stream holds by then. The
  // handle is returned only once this has succeeded.
  const std::int32_t compressed = profile->Compress(CompressionLevel(), true);
  if (compressed < 0) return compressed;
  return handle;
}

std::int32_t CPDF::CreateICCFromFile(const char* operation, const char* path8, const std::uint16_t* path16) {
  DOCDRV::CStream stream(4096);
  std::int32_t rc = 0;
  if (!LoadProfileFile(stream, path8, path16, rc)) return SetError(rc, operation);
  CICCHeader header;
  rc = header.Read(stream);
  if (rc < 0) return SetError(rc, operation);
  rc = CreateICCSpaceFromStream(stream, header);
  // The helpers return plain codes, and the error is recorded here under the name of the public
  // operation. A result of 0 or more is the handle.
  return rc < 0 ? SetError(rc, operation) : rc;
}

std::int32_t CPDF::CreateICCBasedColorSpaceA(const char* iccFile) {
  // Null is replaced because a null path8 would make LoadProfileFile take the wide-character
  // branch.
  return CreateICCFromFile("CreateICCBasedColorSpace", iccFile ? iccFile : "", nullptr);
}

std::int32_t CPDF::CreateICCBasedColorSpaceW(const std::uint16_t* iccFile) {
  static const std::uint16_t kEmpty[1] = {0};
  return CreateICCFromFile("CreateICCBasedColorSpace", nullptr, iccFile ? iccFile : kEmpty);
}

std::int32_t CPDF::CreateICCBasedColorSpaceEx(const void* buffer, std::uint32_t bufSize) {
  static const char kName[] = "CreateICCBasedColorSpaceEx";
  if (!buffer || bufSize == 0) return SetError(kBufferNull, kName);
  // The caller keeps its buffer: the stream only reads it, the profile is copied.
  DOCDRV::CStream stream;
  stream.AttachBuffer(static_cast<std::uint8_t*>(const_cast<void*>(buffer)), bufSize);
  CICCHeader header;
  std::int32_t rc = header.Read(stream);
  if (rc >= 0) rc = CreateICCSpaceFromStream(stream, header);
  return rc < 0 ? SetError(rc, kName) : rc;
}

// ------------------------------------------------------------ output intents

std::int32_t CPDF::AddOutputIntentFromStream(DOCDRV::CStream& stream) {
  // The whole profile has to be in memory, since it is read several times: for the header, for the
  // comparison with existing profiles and for the copy. A stream already in memory mode skips the
  // loading.
  if (!stream.IsMemoryMode()) {
    const std::int32_t rc = stream.LoadFile();
    if (rc < 0) return rc;
    stream.CloseFile();
    stream.SetMemoryMode(1);
  }
  stream.SetPosition(0);
  CICCHeader header;
  std::int32_t rc = header.Read(stream);
  if (rc < 0) return rc;
  // The profile enters the document as a colour space first. An intent and a colour space with
  // identical profile data thus share a single stream.
  const std::int32_t handle = CreateICCSpaceFromStream(stream, header);
  if (handle < 0) return handle;
  auto* space = static_cast<CICCBasedColorSpace*>(m_ColorSpaces.At(handle));
  CICCProfStream* profile = space->ProfileStream();
  DOCDRV::CTArrayE<CPDFOutputIntent>& intents = Doc().OutputIntents;
  CPDFOutputIntent* target = nullptr;
  std::int32_t index = -1;
  // The search ends at the first usable intent. An intent whose profile has the same component
  // count gives way to the new one: adding a second four-component profile replaces the first,
  // while a three-component one is left in place.
  for (std::int32_t i = 0; i < intents.Count() && !target; ++i) {
    CPDFOutputIntent* intent = intents[i];
    // An intent imported with a profile the engine could not read holds a
    // copied stream, which is no ICC profile of the document.
    auto* held = dynamic_cast<CICCProfStream*>(intent->DestProfile());
    // Because identical profiles are reused, adding the same one again ends up here and returns
    // the existing index without changing anything.
    if (held == profile) return i;
    if (held && held->N == space->GetNumComponents()) {
      // The intent gives up its old profile. The stream stays with the
      // document's object list: a colour space may still embed it, and an
      // open import file may name it again; without holders it is no
      // longer written.
      if (held->RefCount > 0) --held->RefCount;
      intent->SetDestProfile(nullptr);
      target = intent;
      index = i;
    } else if (!held && NamesCondition(*intent, header)) {
      // An intent that names its printing condition but carries no profile
      // receives the profile of that condition, and only that one.
      target = intent;
      index = i;
    }
  }
  try {
    if (!target) {
      target = AddOutputIntentObject();
      // The new intent is the last one in the array, so its index is the count less one.
      index = intents.Count() - 1;
    }
    target->SetDestProfile(profile);
    // Counts this intent as a holder of the stream. It is matched by the decrements made when an
    // intent is replaced or deleted, and a stream without holders is not written.
    ++profile->RefCount;
    const char* description = header.Description() ? header.Description() : "";
    target->SetOutputCondition(description);
    // The description also serves as identifier, the text that NamesCondition compares with a
    // profile's description in later calls.
    target->SetOutputConditionIdentifier(description);
  } catch (const DOCDRV::CDrvException& e) {
    return e.Code();
  } catch (const std::bad_alloc&) {
    return EngineErr::kOutOfMemory;
  }
  // Set after all the changes have succeeded. The early return for a profile already in place
  // leaves it alone, as nothing has changed then.
  m_OutputIntentsChanged = true;
  return index;
}

std::int32_t CPDF::AddOutputIntentFile(const char* operation, const char* path8, const std::uint16_t* path16) {
  DOCDRV::CStream stream(4096);
  std::int32_t rc = 0;
  if (!LoadProfileFile(stream, path8, path16, rc)) return SetError(rc, operation);
  rc = AddOutputIntentFromStream(stream);
  return rc < 0 ? SetError(rc, operation) : rc;
}

std::int32_t CPDF::AddOutputIntentA(const char* iccFile) {
  return AddOutputIntentFile("AddOutputIntent", iccFile ? iccFile : "", nullptr);
}

std::int32_t CPDF::AddOutputIntentW(const std::uint16_t* iccFile) {
  static const std::uint16_t kEmpty[1] = {0};
  return AddOutputIntentFile("AddOutputIntent", nullptr, iccFile ? iccFile : kEmpty);
}

std::int32_t CPDF::AddOutputIntentEx(const void* buffer, std::uint32_t bufSize) {
  static const char kName[] = "AddOutputIntentEx";
  if (!buffer || bufSize == 0) return SetError(kBufferNull, kName);
  DOCDRV::CStream stream;
  stream.AttachBuffer(static_cast<std::uint8_t*>(const_cast<void*>(buffer)), bufSize);
  const std::int32_t rc = AddOutputIntentFromStream(stream);
  return rc < 0 ? SetError(rc, kName) : rc;
}

std::int32_t CPDF::DeleteOutputIntent(std::int32_t index) {
  static const char kName[] = "DeleteOutputIntent";
  // Deleting them all leaves none, with or without a document; a single
  // intent needs one that exists.
  if (!HasDocument()) return index < 0 ? 0 : SetError(kNoSuchOutputIntent, kName);
  DOCDRV::CTArrayE<CPDFOutputIntent>& intents = Doc().OutputIntents;
  if (index >= intents.Count()) return SetError(kNoSuchOutputIntent, kName);
  auto release = [](CPDFOutputIntent* intent) {
    // The profile stream belongs to the document's object list, which keeps
    // it while the import files that read it are open; without holders it
    // is no longer written.
    if (auto* held = dynamic_cast<CICCProfStream*>(intent->DestProfile()))
      if (held->RefCount > 0) --held->RefCount;
    delete intent;
  };
  if (index < 0) {
    while (intents.Count() > 0) release(intents.Detach(intents.Count() - 1));
    // The loop has already detached and freed the intents, so no object can be deleted twice here.
    intents.DeleteAll();
  } else {
    // Detaching comes first so that the array no longer refers to the intent when release frees
    // it.
    release(intents.Detach(index));
  }
  m_OutputIntentsChanged = true;
  return intents.Count();
}

// ------------------------------------------------------------ colour management

void CPDF::EndColorManagement() noexcept {
  // The manager is destroyed last. The listed spaces and the three device spaces may still point
  // to it, and would be left with a dangling pointer if it went first. Calling this without a
  // manager does no harm to the last step, as resetting an empty pointer does nothing.
  for (std::int32_t i = 0; i < m_ColorSpaces.Count(); ++i) m_ColorSpaces.At(i)->ResetColorManager(nullptr);
  m_ColorSpaces.Device(esDeviceCMYK)->ResetColorManager(nullptr);
  m_ColorSpaces.Device(esDeviceGray)->ResetColorManager(nullptr);
  m_ColorSpaces.Device(esDeviceRGB)->ResetColorManager(nullptr);
  m_ColorManager.reset();
}

void CPDF::ForgetDocumentColorSpaces() noexcept {
  // The manager itself outlives the document. Only its links to the default spaces and the output
  // intent are cut, so that it does not go on using objects of a document that is being given up.
  if (m_ColorManager) {
    m_ColorManager->SetDefaultSpaces(nullptr, nullptr, nullptr);
    m_ColorManager->DropOutputIntent();
  }
  // These pointers do not own their spaces, so clearing them frees nothing. Left in place,
  // m_LabAlternate would be picked up as the alternate for the next document's Lab profiles.
  m_LabAlternate = nullptr;
  for (IPDFColorSpace*& space : m_DefaultSpaces) space = nullptr;
}

// Common frame of the two InitColorManagement methods. The check result is worked out by the
// caller beforehand, and init does the actual loading on a manager that is either new or reset.
// Exceptions are turned into error codes, and any result other than 0 counts as a failure.
template <class Init>
std::int32_t CPDF::SetUpColorManagement(const char* operation, std::int32_t check, Init init) {
  // A request that fails the manager's first check changes nothing: a
  // working colour manager is not reset for a call that could never succeed.
  if (check < 0) return SetError(check, operation);
  bool created = false;
  std::int32_t rc;
  try {
    if (m_ColorManager) {
      // An existing manager is reset in place instead of being replaced, so colour spaces that
      // point to it keep a valid pointer.
      m_ColorManager->Reset();
    } else {
      m_ColorManager.reset(new CColorManager(&m_ErrLog, &m_ColorSpaces));
      created = true;
    }
    rc = init(*m_ColorManager);
  } catch (const DOCDRV::CDrvException& e) {
    rc = e.Code();
  } catch (...) {
    rc = EngineErr::kUnknown;
  }
  if (rc == 0) return 0;
  // Takes down only a manager that this call created and that has no device profile. One that
  // existed before stays allocated, in whatever state the reset and the failed set-up left it.
  if (created && m_ColorManager && !m_ColorManager->DeviceProfile()) EndColorManagement();
  return SetError(rc, operation);
}

std::int32_t CPDF::InitColorManagementEx(const TPDFColorProfilesEx* profiles, std::int32_t destSpace,
                                         std::int32_t flags) {
  DOCDRV::CLockGuard lock(&m_Lock);
  // Null profiles switch colour management off, which counts as success. The lock is held over
  // this as well as over the whole set-up.
  if (!profiles) {
    EndColorManagement();
    return 0;
  }
  return SetUpColorManagement("InitColorManagementEx", CColorManager::CheckSetUp(profiles, destSpace),
                              [&](CColorManager& manager) {
    return manager.InitFromBuffers(profiles, destSpace, flags);
  });
}

std::int32_t CPDF::InitColorManagement(const TPDFColorProfiles* profiles, std::int32_t destSpace,
                                       std::int32_t flags) {
  DOCDRV::CLockGuard lock(&m_Lock);
  if (!profiles) {
    EndColorManagement();
    return 0;
  }
  return SetUpColorManagement("InitColorManagement", CColorManager::CheckSetUp(profiles, destSpace),
                              [&](CColorManager& manager) {
    // Differs from the Ex variant in reading the profiles from files instead of from the caller's
    // buffers.
    return manager.InitFromFiles(profiles, destSpace, flags);
  });
}

// ------------------------------------------------------------ profile replacement

std::int32_t CPDF::ReplaceICCProfileFile(std::int32_t handle, const char* path8, const std::uint16_t* path16) {
  static const char kName[] = "ReplaceICCProfile";
  if (handle < 0 || handle >= m_ColorSpaces.Count()) return SetError(EngineErr::kInvalidHandle, kName);
  IPDFColorSpace* space = m_ColorSpaces.At(handle);
  const std::int32_t kind = space->Kind();
  // For an ICC-based space the profile data is exchanged inside the existing stream, so the handle
  // and whatever refers to the space or the stream remain valid.
  if (kind == esICCBased) {
    DOCDRV::CStream stream(4096);
    std::int32_t rc = 0;
    if (!LoadProfileFile(stream, path8, path16, rc)) return SetError(rc, kName);
    CICCHeader header;
    rc = header.Read(stream);
    if (rc < 0) return SetError(rc, kName);
    // The content painted in the space keeps its number of components.
    if (header.ComponentCount() != space->GetNumComponents()) return SetError(kProfileMismatch, kName);
    // A profile of major version 4 is refused only while a conversion to one of these versions
    // runs; otherwise it is accepted here.
    if ((m_Options & kOptConverting) && IsPDFA1(GetPDFVersion()) && header.MajorVersion() > 2)
      return SetError(kProfileVersion, kName);
    CICCProfStream* profile = static_cast<CICCBasedColorSpace*>(space)->ProfileStream();
    if (!profile) return SetError(EngineErr::kInvalidHandle, kName);
    try {
      // The header read has moved the position, so the stream is rewound before its data is taken
      // over.
      stream.SetPosition(0);
      StreamTakeData(profile, stream);
      profile->SetPosition(0);
      rc = profile->Compress(CompressionLevel(), true);
    } catch (const DOCDRV::CDrvException& e) {
      rc = e.Code();
    }
    if (rc < 0) return SetError(rc, kName);
    // The space is told about the new profile only after the data has been exchanged and
    // compressed without error.
    static_cast<CICCBasedColorSpace*>(space)->ProfileReplaced();
    return 0;
  }
  if (kind == esSeparation || kind == esDeviceN || kind == esNChannel) {
    // Separation and DeviceN spaces have no profile of their own, so an ICC-based space is created
    // or reused as their new alternate. CreateICCFromFile records its own errors, which is why the
    // code is returned as it is.
    const std::int32_t created = CreateICCFromFile(kName, path8, path16);
    if (created < 0) return created;
    IPDFColorSpace* alternate = m_ColorSpaces.At(created);
    // The tint transform yields one value per component of the alternate:
    // a profile of another family would not fit it.
    if (space->GetAlternate() && alternate->GetNumComponents() != space->GetAlternate()->GetNumComponents())
      return SetError(kProfileMismatch, kName);
    alternate->SetUsed();
    space->SetAlternate(alternate);
    // Conversions prepared for the previous alternate no longer apply and are dropped once the new
    // one is in place.
    space->FreeConversions();
    return 0;
  }
  return SetError(EngineErr::kInvalidHandle, kName);
}

std::int32_t CPDF::ReplaceICCProfileA(std::int32_t colorSpace, const char* iccFile) {
  // A null name is refused outright here, whereas CreateICCBasedColorSpaceA passes an empty one
  // on.
  if (!iccFile) return SetError(EngineErr::kNullPointer, "ReplaceICCProfile");
  return ReplaceICCProfileFile(colorSpace, iccFile, nullptr);
}

std::int32_t CPDF::ReplaceICCProfileW(std::int32_t colorSpace, const std::uint16_t* iccFile) {
  if (!iccFile) return SetError(EngineErr::kNullPointer, "ReplaceICCProfile");
  return ReplaceICCProfileFile(colorSpace, nullptr, iccFile);
}

} // namespace Tarvoni
