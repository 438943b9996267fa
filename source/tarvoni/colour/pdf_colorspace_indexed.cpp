// The indexed colour space: lookup tables per target, comparison and writer.
#include "tarvoni/colour/pdf_colorspace_indexed.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "foundation/drv_exception.h"
#include "tarvoni/document/pdf_object_writer.h"
#include "tarvoni/document/pdf_output.h"

namespace Tarvoni {

namespace {
// Turns palette indexes into RGB, CMYK or gray by converting each palette entry once through the
// base space and serving pixels from the results. The arrays here and the class's entries are
// indexed by target: 0 RGB, 1 CMYK, 2 gray. Until PrepareConversion has built a table, an entry
// holds a gray converter and a null table, so Convert has a function to call at any time.
// PrepareConversion also sets the intent by which Convert picks its entry, so it runs before
// pixels are converted. For output, AssignObjNumbers must run before WriteObject, which refers to
// the lookup stream by number.
constexpr TConvertOne kDefaults[3] = {ColorConv::GrayToRGB, ColorConv::GrayToCMYK, ColorConv::GrayToGray};
constexpr TConvertOne kLookups[3] = {ColorConv::LookupRGB, ColorConv::LookupCMYK, ColorConv::LookupGray};
constexpr std::int32_t kEntrySize[3] = {3, 4, 1};
} // namespace

CIndexedColorSpace::CIndexedColorSpace(CColorManager* manager) noexcept : IPDFColorSpace(esIndexed, manager) {
  for (int t = 0; t < 3; ++t)
    for (int i = 0; i < 4; ++i) m_Entries[t][i] = {kDefaults[t], false, nullptr};
  m_Lookup.SetTypeCode(104);
  m_Lookup.SetMemoryMode(1);
  m_Lookup.SetUsed();
}

CIndexedColorSpace::~CIndexedColorSpace() {
  for (auto& row : m_Entries)
    for (TEntry& e : row)
      if (!e.Shared) std::free(e.Table);
}

// Rounds to the nearest index and clamps to 0..255: 0.5 gives 127.5 + 0.5 = 128. The negated test
// also sends NaN to 0, which a plain v <= 0 would let through to the cast.
std::uint8_t CIndexedColorSpace::IndexOf(float f) noexcept {
  const double v = static_cast<double>(f) * 255.0 + 0.5;
  if (!(v > 0)) return 0;
  return v >= 255 ? 255 : static_cast<std::uint8_t>(v);
}

std::int32_t CIndexedColorSpace::Convert(std::int32_t target, std::uint8_t index, std::uint8_t* dest) {
  const TEntry& e = m_Entries[target][m_Intent >= 0 && m_Intent <= 3 ? m_Intent : 2];
  e.Convert(e.Table, index, dest);
  return kEntrySize[target];
}

void CIndexedColorSpace::FreeConversions() {
  if (Base) Base->FreeConversions();
  for (int t = 0; t < 3; ++t)
    for (int i = 0; i < 4; ++i) {
      TEntry& e = m_Entries[t][i];
      if (!e.Shared) std::free(e.Table);
      // Going back to the default pair keeps a later Convert from reading the freed table.
      e = {kDefaults[t], false, nullptr};
    }
}

void CIndexedColorSpace::SetColorManager(CColorManager* manager) {
  IPDFColorSpace::SetColorManager(manager);
  if (Base) Base->SetColorManager(manager);
}

// The result is null in every case; the table comes back through the out parameter, null while
// unprepared. The space keeps ownership, so the pointer ends with FreeConversions.
void* CIndexedColorSpace::GetConversion(std::int32_t target, std::int32_t intent, const std::uint8_t** table) {
  if (table) *table = nullptr;
  if (target < 0 || target > 2) return nullptr;
  if (table) *table = m_Entries[target][intent >= 0 && intent <= 3 ? intent : 2].Table;
  return nullptr;
}

std::int32_t CIndexedColorSpace::PrepareConversion(std::int32_t intent, std::int32_t target) {
  // A failure of the base is remembered and returned again without another attempt.
  if (m_ConversionResult < 0) return m_ConversionResult;
  if (target < 0 || target > 2) return DOCDRV::E_UNKNOWN_ERROR;
  if (intent < 0 || intent > 3) intent = riRelativeColorimetric;
  TEntry& e = m_Entries[target][intent];
  // A finished table is reused as it is, so changes to Base, HiVal or the lookup bytes show only
  // after FreeConversions.
  if (e.Table) {
    m_Target = target;
    m_Intent = intent;
    return 0;
  }
  if (!Base) return 0;
  m_ConversionResult = Base->PrepareConversion(intent, target);
  if (m_ConversionResult < 0) return m_ConversionResult;
  if (HiVal > 255) HiVal = 255;
  if (HiVal < 0) HiVal = 0;
  const std::int32_t count = HiVal + 1;
  const std::int32_t size = kEntrySize[target];
  // Room for all 256 entries whatever HiVal is, because Convert looks up any byte value without a
  // range check.
  auto* table = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(256 * size)));
  if (!table) return DOCDRV::E_OUT_OF_MEMORY;
  const std::uint32_t n = static_cast<std::uint32_t>(Base->GetNumComponents() > 0 ? Base->GetNumComponents() : 1);
  const std::uint32_t stored = m_Lookup.GetSize();
  const std::uint8_t* data = stored ? m_Lookup.GetBuffer(0) : nullptr;
  for (std::int32_t i = 0; i < count; ++i) {
    // An entry beyond the stored table reads zeros, never past the data.
    std::uint8_t entry[32] = {};
    const std::uint32_t offset = static_cast<std::uint32_t>(i) * n;
    if (data && offset < stored) {
      // With 3 components and 7 stored bytes, entry 2 starts at offset 6 and takes 1 byte; its
      // other two components stay zero.
      const std::uint32_t take = std::min<std::uint32_t>(std::min<std::uint32_t>(n, stored - offset), sizeof(entry));
      std::memcpy(entry, data + offset, take);
    }
    std::uint8_t* out = table + i * size;
    if (target == 1) Base->ConvertToCMYK(entry, out);
    else if (target == 2) Base->ConvertToGray(entry, out);
    else Base->ConvertToRGB(entry, out);
  }
  // Indexes above HiVal repeat the last valid colour: with HiVal 3, entries 4 to 255 copy entry 3.
  for (std::int32_t i = count; i < 256; ++i) std::memcpy(table + i * size, table + HiVal * size, static_cast<std::size_t>(size));
  e = {kLookups[target], false, table};
  m_Target = target;
  m_Intent = intent;
  return 0;
}

bool CIndexedColorSpace::IsEqual(const IPDFColorSpace& other) const {
  if (other.Kind() != esIndexed) return false;
  const auto& o = static_cast<const CIndexedColorSpace&>(other);
  if (!Base || !o.Base || !Base->IsEqual(*o.Base) || HiVal != o.HiVal) return false;
  auto* self = const_cast<CIndexedColorSpace*>(this);
  auto* that = const_cast<CIndexedColorSpace*>(&o);
  try {
    // The bytes can only be compared uncompressed. Decompressing changes the streams themselves,
    // hence the const_casts.
    self->m_Lookup.Decompress();
    that->m_Lookup.Decompress();
  } catch (const DOCDRV::CDrvException&) {
    return false;
  }
  const std::uint32_t size = m_Lookup.GetSize();
  if (size != o.m_Lookup.GetSize()) return false;
  return size == 0 || std::memcmp(m_Lookup.GetBuffer(0), o.m_Lookup.GetBuffer(0), size) == 0;
}

std::int32_t CIndexedColorSpace::SetLookupTable(const std::uint8_t* data, std::int32_t size) {
  if (size < 0 || (size > 0 && !data)) return DOCDRV::E_OUT_OF_MEMORY;
  m_Lookup.SetGrowBy(size > 0 ? static_cast<std::uint32_t>(size) : 128);
  if (size == 0) return 0;
  return m_Lookup.Append(data, static_cast<std::uint32_t>(size)) < 0 ? DOCDRV::E_OUT_OF_MEMORY : 0;
}

std::int32_t CIndexedColorSpace::AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) {
  next = IPDFColorSpace::AssignObjNumbers(next, mark, numberPass);
  if (Base && !Base->IsNameOnly()) {
    // A base that is not marked used may take no number and write nothing, which would leave the
    // reference to it without an object.
    Base->SetUsed();
    next = Base->AssignObjNumbers(next, mark, numberPass);
  }
  return m_Lookup.AssignObjNumbers(next, mark, numberPass);
}

void CIndexedColorSpace::WriteName(DOCDRV::CStream& out) { PutF(out, " %R", GetObjNum(), 0); }

void CIndexedColorSpace::WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (IsWritten() || !IsUsed() || !Base) return;
  SetWritten();
  pdf.WriteObjNumber(out, GetObjNum(), 0);
  Put(out, "[/Indexed");
  Base->WriteName(out);
  PutF(out, " %d %R]\rendobj\r", HiVal, m_Lookup.GetObjNum(), 0);
  if (!Base->IsNameOnly()) Base->WriteObject(pdf, out);
  pdf.WriteStreamObject(&m_Lookup);
}

} // namespace Tarvoni
