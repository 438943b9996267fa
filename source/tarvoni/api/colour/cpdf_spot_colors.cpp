// Spot colours: creating and editing Separation and DeviceN spaces with
// their tint transforms and attributes, and renaming spot colorants.
#include <cstring>
#include <memory>
#include <new>

#include "foundation/drv_exception.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/colour/pdf_devicen_colorspace.h"
#include "tarvoni/colour/pdf_postscript_function.h"
#include "tarvoni/colour/pdf_separation_colorspace.h"

namespace Tarvoni {

namespace {
using Tarvoni::EngineFlags::gfAnsiStringIsUTF8;
// Callers pack this marker into a count or handle to say that the names are UTF-8. 0x10000003
// means three names in UTF-8: the mask below leaves 3.
constexpr std::uint32_t kUTF8Bit = 0x10000000;
constexpr std::uint32_t kCountMask = 0x0FFFFFFF;
constexpr std::int32_t kStringNull = DOCDRV::MakeErrCode(DOCDRV::E_VALUE_ERROR, 150);
constexpr std::int32_t kBadAlternate = DOCDRV::MakeErrCode(DOCDRV::E_SYNTAX_ERROR, 359);
constexpr std::int32_t kTooManyColorants = DOCDRV::MakeErrCode(DOCDRV::E_FILE_ERROR, 364);
using Tarvoni::EngineErr::kComponentCount;
constexpr std::int32_t kColorantUnknown = DOCDRV::MakeErrCode(DOCDRV::E_SYNTAX_ERROR, 392);
constexpr std::int32_t kColorantMismatch = DOCDRV::MakeErrCode(DOCDRV::E_SYNTAX_ERROR, 393);

// Turns a failed allocation into the engine's exception, so that the callers' CDrvException
// handler reports it as out of memory.
template <class T, class... Args>
std::unique_ptr<T> Make(Args&&... args) {
  try {
    return std::make_unique<T>(std::forward<Args>(args)...);
  } catch (const std::bad_alloc&) {
    throw DOCDRV::CDrvException(EngineErr::kOutOfMemory);
  }
}

// Lets a helper's negative return code leave through the caller's catch block; zero and positive
// results pass.
void Check(std::int32_t rc) {
  if (rc < 0) throw DOCDRV::CDrvException(rc);
}

// The space of a handle when its own stored kind is one of the two kinds.
IPDFColorSpace* SpaceOfKind(CPDFColorSpaces& spaces, std::uint32_t handle, std::int32_t kind1, std::int32_t kind2) {
  // The cast below would make such a handle negative.
  if (handle > 0x7FFFFFFFu) return nullptr;
  IPDFColorSpace* space = spaces.At(static_cast<std::int32_t>(handle));
  // Callers cast the result to the concrete class without a further test, so this check is what
  // makes the cast valid. To ask for a single kind they pass it twice.
  if (!space || (space->Kind() != kind1 && space->Kind() != kind2)) return nullptr;
  return space;
}

// A UTF-8 byte-order mark (or the bytes EF BF BE) before a name of three
// or more bytes is not part of it.
const char* SkipMark(const char* name) {
  if (!name || std::strlen(name) < 3) return name;
  const auto* b = reinterpret_cast<const unsigned char*>(name);
  // EF BB BF followed by "Gold" gives "Gold", and the mark on its own gives an empty name.
  if (b[0] == 0xEF && ((b[1] == 0xBB && b[2] == 0xBF) || (b[1] == 0xBF && b[2] == 0xBE))) return name + 3;
  return name;
}
} // namespace

// Colour spaces refer to their tint functions by plain pointer, so none may use its tint transform
// after this call.
void CPDF::DropSpotColorDocument() noexcept {
  m_Functions.Clear();
  m_SeparationInfos.clear();
}

IPDFColorSpace* CPDF::RawImageColorSpace(std::int32_t kind, std::int32_t handle) noexcept {
  // The device kinds need no object; any other kind means the handle names
  // the space, of whatever family.
  if (kind >= esDeviceRGB && kind <= esDeviceGray) return nullptr;
  // Null therefore has two meanings, a device kind or a handle that names nothing, and the caller
  // has to tell them apart by the kind.
  return m_ColorSpaces.At(handle);
}

// Resolves the alternate space the caller asked for. Device kinds ignore the handle; other kinds
// up to esICCBased need a handle whose space is of just that kind, or the caller's handleError
// comes back. On failure space is null.
std::int32_t CPDF::SelectAlternate(std::int32_t kind, std::int32_t handle, std::int32_t handleError,
                                   IPDFColorSpace*& space) {
  space = nullptr;
  if (kind >= esDeviceRGB && kind <= esDeviceGray) {
    space = m_ColorSpaces.Device(kind);
    return 0;
  }
  if (kind < esDeviceRGB || kind > esICCBased) return kBadAlternate;
  IPDFColorSpace* chosen = m_ColorSpaces.At(handle);
  if (!chosen || chosen->GetColorSpaceType() != kind) return handleError;
  // A space chosen through a handle is marked used at once, before the caller has finished its own
  // object.
  chosen->SetUsed();
  space = chosen;
  return 0;
}

// Creates a Separation space whose sampled tint function leads to colorValue in the alternate
// space, and returns its handle. The handle parameter may carry the UTF-8 marker for the colorant
// name.
std::int32_t CPDF::CreateSeparationCS(const char* colorant, std::int32_t alternate, std::int32_t handle,
                                      std::uint32_t colorValue) {
  static constexpr const char* kOp = "CreateSeparationCS";
  if (!colorant || !*colorant) return SetError(kStringNull, kOp);
  // A negative handle (-1 for "none") carries no marker: its bits are all set.
  const bool marked = handle >= 0 && (static_cast<std::uint32_t>(handle) & kUTF8Bit) != 0;
  // The marker applies to this call alone, the graphics state flag to each call made while it is
  // set.
  const bool utf8 = marked || (m_GStateFlags & gfAnsiStringIsUTF8);
  // The marker has to go before the lookup: 0x10000005 becomes handle 5. For a device alternate
  // the value is not looked at.
  const auto altHandle = static_cast<std::int32_t>(static_cast<std::uint32_t>(handle) & kCountMask);
  try {
    IPDFColorSpace* alt = nullptr;
    // Resolved before anything is added, so a bad alternate leaves the lists as they were.
    Check(SelectAlternate(alternate, altHandle, EngineErr::kInvalidHandle, alt));
    auto owned = Make<CSeparationColorSpace>(ColorManager());
    CSeparationColorSpace* space = owned.get();
    const std::int32_t result = m_ColorSpaces.Add(std::move(owned));
    if (space->Colorant().SetStr(colorant, utf8) < 0) throw DOCDRV::CDrvException(EngineErr::kOutOfMemory);
    // m_Functions owns the function; the space only points to it.
    CSampledFunction* function = m_Functions.Add(Make<CSampledFunction>());
    space->SetTintTransform(function);
    // The function needs one output for each component of the alternate. Lab is announced
    // separately because its components do not run from 0 to 1 as those of device spaces do.
    const std::int32_t rc = function->BuildTintTransform(colorValue, alt->GetNumComponents(), alternate == esLab);
    if (rc < 0) return SetError(rc, kOp);
    space->SetAlternate(alt);
    return result;
  } catch (const DOCDRV::CDrvException& e) {
    return SetError(e.Code(), kOp);
  } catch (...) {
    return SetError(EngineErr::kUnknown, kOp);
  }
}

// Creates a DeviceN space from colorant names and a PostScript tint program. The UTF-8 marker
// travels in numColorants, not in the handle, which is used as it stands.
std::int32_t CPDF::CreateDeviceNColorSpace(const char* const* colorants, std::uint32_t numColorants,
                                           const char* postScriptFunc, std::int32_t alternate,
                                           std::int32_t handle) {
  static constexpr const char* kOp = "CreateDeviceNColorSpace";
  try {
    if (!colorants || numColorants == 0) throw DOCDRV::CDrvException(kStringNull);
    const std::uint32_t count = numColorants & kCountMask;
    // Tested after the marker has been masked off; otherwise a marked count would look far too
    // large.
    if (count > CDeviceNColorSpace::kMaxColorants) throw DOCDRV::CDrvException(kTooManyColorants);
    const bool utf8 = (numColorants & kUTF8Bit) != 0;
    IPDFColorSpace* alt = nullptr;
    Check(SelectAlternate(alternate, handle, EngineErr::kInvalidHandle, alt));
    auto owned = Make<CDeviceNColorSpace>(ColorManager());
    CDeviceNColorSpace* space = owned.get();
    const std::int32_t result = m_ColorSpaces.Add(std::move(owned));
    for (std::uint32_t i = 0; i < count; ++i) {
      // A missing name cannot stand for a colorant; an empty one is a name
      // ("/") like any other.
      if (!colorants[i]) {
        // Nothing has been added since the space, so the last entry is the one to take back.
        m_ColorSpaces.RemoveLast();
        throw DOCDRV::CDrvException(kStringNull);
      }
      Check(space->AddColorant(colorants[i], utf8));
    }
    space->SetAlternate(alt);
    CPostScriptFunction* function = m_Functions.Add(Make<CPostScriptFunction>());
    if (postScriptFunc) Check(function->Write(postScriptFunc, static_cast<std::uint32_t>(std::strlen(postScriptFunc))));
    // The colorants are the inputs and the alternate's components the outputs: two colorants over
    // DeviceCMYK make a function with 2 inputs and 4 outputs.
    const std::int32_t rc =
        function->InitDomainAndRange(static_cast<std::int32_t>(count), alt->GetNumComponents(), alternate == esLab);
    if (rc < 0) {
      // Both objects are the latest in their lists. The function is attached to the space only
      // below, so nothing points to it when it is removed.
      m_ColorSpaces.RemoveLast();
      m_Functions.RemoveLast();
      return SetError(rc, kOp);
    }
    space->SetTintTransform(function);
    return result;
  } catch (const DOCDRV::CDrvException& e) {
    return SetError(e.Code(), kOp);
  } catch (...) {
    return SetError(EngineErr::kUnknown, kOp);
  }
}

// Sets the process colour space of a DeviceN space and the names of its components, replacing an
// earlier record. A count of zero removes the record.
std::int32_t CPDF::AddDeviceNProcessColorants(std::uint32_t deviceNCS, const char* const* colorants,
                                              std::uint32_t numProcessColorants, std::int32_t processCS,
                                              std::int32_t handle) {
  static constexpr const char* kOp = "AddDeviceNProcessColorants";
  auto* space = static_cast<CDeviceNColorSpace*>(SpaceOfKind(m_ColorSpaces, deviceNCS, esDeviceN, esNChannel));
  if (!space) return SetError(EngineErr::kInvalidHandle, kOp);
  try {
    if (numProcessColorants == 0) {
      if (CDeviceNOptions* options = space->Attributes()) options->Process.reset();
      return 0;
    }
    IPDFColorSpace* process = nullptr;
    // For a device kind the handle is ignored. For the others processCS itself is not compared
    // with the space found; the checks below go by what the handle names.
    if (processCS >= esDeviceRGB && processCS <= esDeviceGray) {
      process = m_ColorSpaces.Device(processCS);
    } else {
      process = m_ColorSpaces.At(handle);
      if (!process) return SetError(EngineErr::kInvalidHandle, kOp);
    }
    // An indexed space passes as a device space when its own base is one.
    const bool device = process->IsDeviceSpace() ||
                        (process->Kind() == esIndexed && process->GetAlternate() &&
                         process->GetAlternate()->IsDeviceSpace());
    if (!device && process->GetColorSpaceType() != esICCBased) return SetError(kBadAlternate, kOp);
    // Compared in 64 bits, so that a huge unsigned count is not turned into a negative number
    // first. The count carries no UTF-8 marker here: one name is needed for each component, such
    // as four for DeviceCMYK.
    if (static_cast<std::int64_t>(numProcessColorants) != process->GetNumComponents())
      return SetError(kComponentCount, kOp);
    if (!colorants) return SetError(EngineErr::kNullPointer, kOp);
    // A missing name cannot stand for a component; an empty one is a name.
    for (std::uint32_t i = 0; i < numProcessColorants; ++i)
      if (!colorants[i]) return SetError(kStringNull, kOp);
    // The record is built apart and moved in only when complete, so a failure on the way leaves
    // the previous one in place.
    auto record = Make<CDeviceNOptions::TProcess>();
    record->Space = process;
    for (std::uint32_t i = 0; i < numProcessColorants; ++i) {
      auto name = Make<DOCDRV::CPDFName>();
      // Process names are read as UTF-8 whatever the graphics state flag says.
      if (name->SetStr(colorants[i], true) < 0) throw DOCDRV::CDrvException(EngineErr::kOutOfMemory);
      record->Components.push_back(std::move(name));
    }
    process->SetUsed();
    // MakeAttributes is called only at this point, so a call that fails earlier does not ask for
    // attributes.
    space->MakeAttributes().Process = std::move(record);
    return 0;
  } catch (const DOCDRV::CDrvException& e) {
    return SetError(e.Code(), kOp);
  } catch (const std::bad_alloc&) {
    return SetError(EngineErr::kOutOfMemory, kOp);
  } catch (...) {
    return SetError(EngineErr::kUnknown, kOp);
  }
}

// Records for the named colorants of a DeviceN space which Separation space describes each.
// colorants[i] belongs to separationCS[i], and the new list replaces the old one as a whole; a
// count of zero removes it.
std::int32_t CPDF::AddDeviceNSeparations(std::uint32_t deviceNCS, const char* const* colorants,
                                         const std::int32_t* separationCS, std::uint32_t numSeparations) {
  static constexpr const char* kOp = "AddDeviceNSeparations";
  auto* space = static_cast<CDeviceNColorSpace*>(SpaceOfKind(m_ColorSpaces, deviceNCS, esDeviceN, esNChannel));
  if (!space) return SetError(EngineErr::kInvalidHandle, kOp);
  const std::uint32_t count = numSeparations & kCountMask;
  const bool utf8 = (numSeparations & kUTF8Bit) || (m_GStateFlags & gfAnsiStringIsUTF8);
  try {
    // Tested on the masked count, so a lone UTF-8 marker also means removal, and the arrays may
    // then be null.
    if (count == 0) {
      if (CDeviceNOptions* options = space->Attributes()) options->Colorants.reset();
      return 0;
    }
    if (!colorants || !separationCS) return SetError(EngineErr::kNullPointer, kOp);
    // Every pair is checked before anything changes.
    for (std::uint32_t i = 0; i < count; ++i) {
      const char* name = colorants[i];
      // The name must already be a colorant of this DeviceN space.
      if (!name || space->FindColorant(name, utf8) < 0)
        return SetError(kColorantUnknown, kOp, name ? name : "(null)");
      // A negative handle becomes a value above 0x7FFFFFFF, -1 for instance 0xFFFFFFFF, which
      // SpaceOfKind refuses.
      auto* sep = static_cast<CSeparationColorSpace*>(
          SpaceOfKind(m_ColorSpaces, static_cast<std::uint32_t>(separationCS[i]), esSeparation, esSeparation));
      if (!sep) return SetError(EngineErr::kInvalidHandle, kOp);
      // The Separation space must stand for the same colorant as the entry, otherwise the two
      // descriptions would disagree.
      if (sep->Colorant().CompareText(name, utf8) != 0) {
        // Skips the leading slash so that the message shows the bare name.
        const char* other = sep->Colorant().Text() ? sep->Colorant().Text() + 1 : "";
        return SetError(kColorantMismatch, kOp, name, other);
      }
    }
    auto list = Make<std::vector<std::unique_ptr<CDeviceNOptions::TColorant>>>();
    list->reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
      auto entry = Make<CDeviceNOptions::TColorant>();
      if (entry->Name.SetStr(colorants[i], utf8) < 0) throw DOCDRV::CDrvException(EngineErr::kOutOfMemory);
      // The first loop has already proved that this handle names a Separation space, so the result
      // needs no test.
      entry->Space = m_ColorSpaces.At(separationCS[i]);
      entry->Space->SetUsed();
      list->push_back(std::move(entry));
    }
    // From here the attributes own the entries, while the Separation spaces stay the property of
    // m_ColorSpaces.
    space->MakeAttributes().Colorants = std::move(list);
    return 0;
  } catch (const DOCDRV::CDrvException& e) {
    return SetError(e.Code(), kOp);
  } catch (const std::bad_alloc&) {
    return SetError(EngineErr::kOutOfMemory, kOp);
  } catch (...) {
    return SetError(EngineErr::kUnknown, kOp);
  }
}

// Gives an existing Separation space a new colour and alternate; its handle and colorant name stay
// the same. altHandle is a plain handle without a UTF-8 marker.
std::int32_t CPDF::ChangeSeparationColor(std::uint32_t csHandle, std::uint32_t newColor, std::int32_t alternate,
                                         std::int32_t altHandle) {
  static constexpr const char* kOp = "ChangeSeparationColor";
  auto* space =
      static_cast<CSeparationColorSpace*>(SpaceOfKind(m_ColorSpaces, csHandle, esSeparation, esSeparation));
  if (!space) return SetError(EngineErr::kInvalidHandle, kOp);
  try {
    IPDFColorSpace* alt = nullptr;
    Check(SelectAlternate(alternate, altHandle, EngineErr::kInvalidHandle, alt));
    IPDFFunction* current = space->TintTransform();
    CSampledFunction* function = nullptr;
    // Type 0 is a sampled function in PDF, which can be rebuilt in place. For any other type, or
    // none, a new sampled function is added and takes its place.
    if (current && current->GetFunctionType() == 0) function = static_cast<CSampledFunction*>(current);
    else function = m_Functions.Add(Make<CSampledFunction>());
    space->SetTintTransform(function);
    // Rebuilt even when the colour is unchanged, because the number of outputs follows the
    // alternate: from DeviceRGB to DeviceCMYK it goes from 3 to 4.
    const std::int32_t rc = function->BuildTintTransform(newColor, alt->GetNumComponents(), alternate == esLab);
    if (rc < 0) return SetError(rc, kOp);
    space->SetAlternate(alt);
    // The tables built from the old colour would still convert tints.
    space->FreeConversions();
    return 0;
  } catch (const DOCDRV::CDrvException& e) {
    return SetError(e.Code(), kOp);
  } catch (...) {
    return SetError(EngineErr::kUnknown, kOp);
  }
}

// Renames a colorant in the Separation and DeviceN spaces of the document and returns how many
// spaces the loop changed, zero when the name does not occur. Both names are read as UTF-8.
std::int32_t CPDF::RenameSpotColor(const char* colorant, const char* newName) {
  static constexpr const char* kOp = "RenameSpotColor";
  if (!colorant) return SetError(kStringNull, kOp);
  colorant = SkipMark(colorant);
  newName = SkipMark(newName);
  // A null or empty new name, also one that held only a byte-order mark, turns the colorant into
  // "None", the PDF name for a colorant that leaves no marks.
  if (newName && !*newName) newName = nullptr;
  const char* target = newName ? newName : "None";
  std::int32_t changed = 0;
  auto rename = [&](DOCDRV::CPDFName& name) {
    if (name.SetStr(target, true) < 0) throw DOCDRV::CDrvException(EngineErr::kOutOfMemory);
  };
  try {
    for (std::int32_t h = 0; h < m_ColorSpaces.Count(); ++h) {
      IPDFColorSpace* space = m_ColorSpaces.At(h);
      if (space->Kind() == esSeparation) {
        auto* sep = static_cast<CSeparationColorSpace*>(space);
        if (sep->Colorant().CompareText(colorant, true) == 0) {
          rename(sep->Colorant());
          ++changed;
        }
      } else if (space->Kind() == esDeviceN || space->Kind() == esNChannel) {
        // PDF reserves "All" for Separation spaces, so DeviceN spaces keep their old name in that
        // case.
        if (newName && std::strcmp(newName, "All") == 0) continue;
        auto* dn = static_cast<CDeviceNColorSpace*>(space);
        const std::int32_t index = dn->FindColorant(colorant, true);
        if (index < 0) continue;
        rename(dn->ColorantAt(index));
        // A DeviceN space counts once; the attribute entries renamed with it below add nothing.
        ++changed;
        CDeviceNOptions* options = dn->Attributes();
        if (!options || !options->Colorants) continue;
        // The attributes repeat the colorant name, and AddDeviceNSeparations demands that entry,
        // DeviceN colorant and Separation space agree, so all three are renamed together.
        for (auto& entry : *options->Colorants) {
          if (entry->Name.CompareText(colorant, true) != 0) continue;
          rename(entry->Name);
          if (entry->Space && entry->Space->Kind() == esSeparation)
            rename(static_cast<CSeparationColorSpace*>(entry->Space)->Colorant());
        }
      }
    }
    return changed;
  } catch (const DOCDRV::CDrvException& e) {
    return SetError(e.Code(), kOp);
  } catch (...) {
    return SetError(EngineErr::kUnknown, kOp);
  }
}

} // namespace Tarvoni
