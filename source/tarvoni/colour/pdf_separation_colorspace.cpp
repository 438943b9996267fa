// The Separation colour space.
#include "tarvoni/colour/pdf_separation_colorspace.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "foundation/drv_exception.h"
#include "tarvoni/colour/pdf_function.h"
#include "tarvoni/colour/pdf_process_ink.h"
#include "tarvoni/document/pdf_object_writer.h"
#include "tarvoni/document/pdf_output.h"
#include "tarvoni/document/engine_errors.h"

namespace Tarvoni {

namespace {
using Tarvoni::EngineErr::kUnknownError;
using Tarvoni::EngineErr::kOutOfMemory;
// Rows are indexed by target (0 RGB, 1 CMYK, 2 gray), as are kLookups, kEntrySize and m_Entries.
// These converters serve an entry that has no table yet.
constexpr TConvertOne kTintDefaults[3] = {ColorConv::TintToRGB, ColorConv::TintToCMYK, ColorConv::TintToGray};
constexpr TConvertOne kLookups[3] = {ColorConv::LookupRGB, ColorConv::LookupCMYK, ColorConv::LookupGray};
constexpr std::int32_t kEntrySize[3] = {3, 4, 1};
// Same order as TProcessColorant from pcAll = 0, because Classify stores the index as the enum
// value.
constexpr const char* kProcessNames[6] = {"/All", "/None", "/Cyan", "/Magenta", "/Yellow", "/Black"};

// An unknown intent falls back to relative colorimetric, so the result can index the four columns
// of m_Entries.
std::int32_t IntentIndex(std::int32_t intent) { return intent >= 0 && intent <= 3 ? intent : riRelativeColorimetric; }
} // namespace

// The negated comparison also catches NaN, which gives 0 instead of reaching the cast. For example
// 0.5 becomes 127.5 + 0.5 = 128.
std::uint8_t TintByte(float x) noexcept {
  const float v = x * 255.0f + 0.5f;
  if (!(v > 0.0f)) return 0;
  if (v >= 255.0f) return 255;
  return static_cast<std::uint8_t>(v);
}

CSeparationColorSpace::CSeparationColorSpace(CColorManager* manager) noexcept
    : IPDFColorSpace(esSeparation, manager) {
  for (int t = 0; t < 3; ++t)
    for (int i = 0; i < 4; ++i) m_Entries[t][i] = {kTintDefaults[t], false, nullptr};
}

CSeparationColorSpace::~CSeparationColorSpace() {
  for (auto& row : m_Entries)
    for (TEntry& e : row)
      if (!e.Shared) std::free(e.Table);
}

// The space takes its number first, then the alternate and the function continue from the returned
// value. An alternate that is only a name is written inline and needs no number.
std::int32_t CSeparationColorSpace::AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) {
  if (IsNumbered() || !IsUsed()) return next;
  next = IPDFColorSpace::AssignObjNumbers(next, mark, numberPass);
  if (m_Alternate && !m_Alternate->IsNameOnly()) next = m_Alternate->AssignObjNumbers(next, mark, numberPass);
  if (m_TintTransform) next = m_TintTransform->AssignObjNumbers(next, mark, numberPass);
  return next;
}

// The intent is the one the last successful PrepareConversion selected, while the target comes
// from the caller. A target not prepared for that intent converts through its default ramp with a
// null table. The result is the number of bytes in the entry.
std::int32_t CSeparationColorSpace::Convert(std::int32_t target, std::uint8_t tint, std::uint8_t* dest) {
  const TEntry& e = m_Entries[target][IntentIndex(m_Intent)];
  e.Convert(e.Table, tint, dest);
  return kEntrySize[target];
}

std::int32_t CSeparationColorSpace::ConvertToRGB(const std::uint8_t* s, std::uint8_t* d) { return Convert(0, s[0], d); }
std::int32_t CSeparationColorSpace::ConvertToCMYK(const std::uint8_t* s, std::uint8_t* d) { return Convert(1, s[0], d); }
std::int32_t CSeparationColorSpace::ConvertToGray(const std::uint8_t* s, std::uint8_t* d) { return Convert(2, s[0], d); }
// Float tints are rounded to a byte first, so they share the 256-entry tables: 0.5 uses entry 128.
std::int32_t CSeparationColorSpace::ConvertToRGBF(const float* s, std::uint8_t* d) { return Convert(0, TintByte(s[0]), d); }
std::int32_t CSeparationColorSpace::ConvertToCMYKF(const float* s, std::uint8_t* d) { return Convert(1, TintByte(s[0]), d); }
std::int32_t CSeparationColorSpace::ConvertToGrayF(const float* s, std::uint8_t* d) { return Convert(2, TintByte(s[0]), d); }

// Puts each entry back to its default converter, so PrepareConversion builds the tables anew.
// Pointers obtained from GetConversion are invalid afterwards.
void CSeparationColorSpace::FreeConversions() {
  if (m_Alternate) m_Alternate->FreeConversions();
  for (int t = 0; t < 3; ++t)
    for (int i = 0; i < 4; ++i) {
      TEntry& e = m_Entries[t][i];
      if (!e.Shared) std::free(e.Table);
      e = {kTintDefaults[t], false, nullptr};
    }
}

std::int32_t CSeparationColorSpace::GetDeviceFamily() const { return m_Alternate ? m_Alternate->GetDeviceFamily() : 2; }
// Without an alternate the space answers as gray with one component, in line with the /DeviceGray
// that WriteObject then writes.
std::int32_t CSeparationColorSpace::GetAlternateType() const {
  return m_Alternate ? m_Alternate->GetColorSpaceType() : esDeviceGray;
}
std::int32_t CSeparationColorSpace::GetNumDeviceComponents() const {
  return m_Alternate ? m_Alternate->GetNumDeviceComponents() : 1;
}

// There is no transform handle to return, so the result is null and the table goes out through the
// parameter. It is null until that target and intent were prepared, and it stays owned by the
// space.
void* CSeparationColorSpace::GetConversion(std::int32_t target, std::int32_t intent, const std::uint8_t** table) {
  if (table) *table = (target >= 0 && target <= 2) ? m_Entries[target][IntentIndex(intent)].Table : nullptr;
  return nullptr;
}

// False means that the name was not valid UTF-8 and has been replaced. An empty name passes, since
// WriteObject writes /None for it.
bool CSeparationColorSpace::CheckColorantNames() {
  if (m_Colorant.IsEmpty() || m_Colorant.IsValidUTF8()) return true;
  if (m_Colorant.SetStr("/UnknownColorantName", true) < 0) throw DOCDRV::CDrvException(kOutOfMemory);
  return false;
}

// The flag is set even when no name matches, so the comparison runs once. The colorant must
// therefore be set before the first PrepareConversion.
void CSeparationColorSpace::Classify() {
  for (std::int32_t i = 0; i < 6; ++i) {
    if (!m_Colorant.IsEmpty() && m_Colorant.CompareStr(kProcessNames[i]) == 0) {
      m_ProcessColorant = i;
      if (i == pcNoneInk) SetFlags(kFlagNone);
      break;
    }
  }
  SetFlags(kFlagClassified);
}

bool CSeparationColorSpace::FillProcessTable(std::int32_t target, std::int32_t intent, std::uint8_t* table) {
  const bool all = m_ProcessColorant == pcAll;
  // Magenta gives 3 - 2 = channel 1. All passes 0, which is ignored because every channel is
  // filled.
  return FillProcessInkTable(*m_ColorManager, target, intent, all, all ? 0 : m_ProcessColorant - pcCyan, table);
}

// Builds the table of one target and intent on first use and selects it for Convert. A failure of
// the alternate or the tint transform is kept in m_ConversionResult and returned by later calls,
// whereas a failed allocation can be retried.
std::int32_t CSeparationColorSpace::PrepareConversion(std::int32_t intent, std::int32_t target) {
  if (m_ConversionResult < 0) return m_ConversionResult;
  if (!(GetFlags() & kFlagClassified)) Classify();
  if (target < 0 || target > 2) return kUnknownError;
  intent = IntentIndex(intent);
  TEntry& e = m_Entries[target][intent];
  if (e.Table) {
    m_Target = target;
    m_Intent = intent;
    return 0;
  }
  const std::int32_t size = kEntrySize[target];
  bool done = false;
  // Without a colour manager a process ink takes the tint transform like any other colorant.
  if (m_ProcessColorant != pcNone && m_ColorManager) {
    // Owned here until the entry takes it: a failed device conversion throws.
    std::unique_ptr<std::uint8_t, decltype(&std::free)> table(
        static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(256 * size))), &std::free);
    if (!table) return kOutOfMemory;
    if (m_ProcessColorant == pcNoneInk) {
      std::memset(table.get(), 0, static_cast<std::size_t>(256 * size));
      done = true;
    } else {
      done = FillProcessTable(target, intent, table.get());
    }
    if (done) {
      // The entry owns the table from here on. If the fill failed, the unique_ptr frees it at the
      // end of the block.
      e = {kLookups[target], false, table.release()};
    } else if (m_ProcessColorant == pcAll && target == 2) {
      // Gray keeps its default ramp for All when the manager has no transform.
      done = true;
    }
  }
  if (!done) {
    if (!m_Alternate || !m_TintTransform) return kUnknownError;
    const std::int32_t m = m_Alternate->GetNumDeviceComponents();
    // The outputs buffer below holds 32 floats.
    if (m < 1 || m > 32) return kUnknownError;
    // The float conversions in the loop need the alternate prepared for this same target and
    // intent.
    m_ConversionResult = m_Alternate->PrepareConversion(intent, target);
    if (m_ConversionResult < 0) return m_ConversionResult;
    m_ConversionResult = m_TintTransform->Prepare(1, m);
    if (m_ConversionResult < 0) return m_ConversionResult;
    auto* table = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(256 * size)));
    if (!table) return kOutOfMemory;
    float outputs[32] = {};
    for (std::int32_t i = 0; i < 256; ++i) {
      // Entry 51 holds tint 51 / 255 = 0.2 and starts at byte 153 of an RGB table.
      const float tint = static_cast<float>(i) / 255.0f;
      m_TintTransform->Evaluate(&tint, 1, outputs, m);
      LimitColorComponents(outputs, m);
      std::uint8_t* dest = table + i * size;
      if (target == 0) m_Alternate->ConvertToRGBF(outputs, dest);
      else if (target == 1) m_Alternate->ConvertToCMYKF(outputs, dest);
      else m_Alternate->ConvertToGrayF(outputs, dest);
    }
    e = {kLookups[target], false, table};
  }
  // Set only on success, so a failed call leaves the previous selection in force.
  m_Target = target;
  m_Intent = intent;
  return 0;
}

// Only the colorant names are compared, not the alternate or the tint transform. Two names without
// text are equal.
bool CSeparationColorSpace::IsEqual(const IPDFColorSpace& other) const {
  if (other.Kind() != esSeparation) return false;
  const auto& sep = static_cast<const CSeparationColorSpace&>(other);
  const char* a = m_Colorant.Text();
  const char* b = sep.m_Colorant.Text();
  if (!a || !b) return a == b;
  return m_Colorant.Length() == sep.m_Colorant.Length() && std::memcmp(a, b, m_Colorant.Length()) == 0;
}

// Marking the alternate as used matters for output, where unused spaces are skipped.
void CSeparationColorSpace::SetAlternate(IPDFColorSpace* space) {
  m_Alternate = space;
  if (space) space->SetUsed();
}

// Tables already built are kept, so a new manager takes effect on them only after FreeConversions.
void CSeparationColorSpace::SetColorManager(CColorManager* manager) {
  m_ColorManager = manager;
  if (m_Alternate) m_Alternate->SetColorManager(manager);
}

void CSeparationColorSpace::WriteName(DOCDRV::CStream& out) { PutF(out, " %R", GetObjNum(), 0); }

void CSeparationColorSpace::WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (IsWritten() || !IsUsed()) return;
  // Marked before anything is written, so a space reached by several references is written once.
  SetWritten();
  pdf.WriteObjNumber(out, GetObjNum(), 0);
  Put(out, "[/Separation");
  if (m_Colorant.IsEmpty()) Put(out, "/None");
  else m_Colorant.Write(out);
  if (m_Alternate) m_Alternate->WriteName(out);
  else Put(out, "/DeviceGray");
  // The function is referenced by number, so AssignObjNumbers must have run before.
  PutF(out, " %R]", m_TintTransform ? m_TintTransform->GetObjNum() : 0, 0);
  WriteObjEnd(out);
  // The alternate and the function follow after the end of this object, because indirect objects
  // cannot be nested.
  if (m_Alternate && !m_Alternate->IsNameOnly()) m_Alternate->WriteObject(pdf, out);
  if (m_TintTransform) m_TintTransform->WriteObject(pdf, out);
}

} // namespace Tarvoni
