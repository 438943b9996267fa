// Size checks and initial states of the records callers allocate.
#include "tarvoni/api/pdf_caller_records.h"

#include <climits>

namespace Tarvoni {

namespace {

// The size word of a record, read as the first 32 bits the caller owns.
std::int32_t SizeWord(const void* record) noexcept { return *static_cast<const std::int32_t*>(record); }

}  // namespace

std::int32_t FieldExVersion(const TPDFFieldEx* record) noexcept {
  if (!record) return kErrStructSize;
  // Only the size word is read here, so a caller may own just the bytes of an older version.
  const std::int32_t size = record->StructSize;
  // The match is exact: a size between those of versions 2 and 3 ends in kErrStructSize and is not
  // rounded down to 2.
  for (std::int32_t version = 1; version <= kFieldExNewestVersion; ++version)
    if (size > 0 && static_cast<std::size_t>(size) == FieldExVersionSize(version)) return version;
  return kErrStructSize;
}

bool CallerRecordFits(TCallerRecord kind, const void* record) noexcept {
  if (!record) return false;
  const std::int32_t size = SizeWord(record);
  // This must come before the casts below: a size of -1 would turn into the largest std::size_t
  // and pass every at_least test.
  if (size <= 0) return false;
  const auto at_least = [size](std::size_t n) { return static_cast<std::size_t>(size) >= n; };
  switch (kind) {
    case TCallerRecord::OCGContUsage: return at_least(sizeof(TPDFOCGContUsage));
    case TCallerRecord::NumberFormat: return at_least(sizeof(TPDFNumberFormat));
    case TCallerRecord::Measure: return at_least(sizeof(TPDFMeasure));
    case TCallerRecord::SigDict: return static_cast<std::size_t>(size) == sizeof(TPDFSigDict);
    case TCallerRecord::Barcode: return static_cast<std::size_t>(size) == sizeof(TPDFBarcode);
  }
  // Reached only when kind holds a value outside the enumeration, such as a number cast to it.
  return false;
}

bool InitOCGContUsageRecord(TPDFOCGContUsage* record) noexcept {
  if (!CallerRecordFits(TCallerRecord::OCGContUsage, record)) return false;
  // The reset below clears StructSize too, so the caller's value is kept aside. A size larger than
  // this build's record survives as it was given.
  const std::int32_t size = record->StructSize;
  *record = TPDFOCGContUsage{};
  record->StructSize = size;
  record->ExportState = INT_MAX;
  record->LangPreferred = INT_MAX;
  record->PageElement = 4;  // not set
  record->PrintState = INT_MAX;
  record->UserType = 3;     // not set
  record->ViewState = INT_MAX;
  record->ZoomMin = -1.0f;
  record->ZoomMax = -1.0f;
  return true;
}

std::int32_t GetStructVersion(const void* record) {
  return FieldExVersion(static_cast<const TPDFFieldEx*>(record));
}

std::int32_t InitExtGState(TPDFExtGState* record) {
  // No size word is tested here, so the caller must own a whole TPDFExtGState.
  if (!record) return 0;
  *record = TPDFExtGState{};
  return 1;
}

std::int32_t InitOCGContUsage(TPDFOCGContUsage* record) { return InitOCGContUsageRecord(record) ? 1 : 0; }

std::int32_t GetPageBBox(const CPDFTemplate* page, std::int32_t boxType, TPDFRect* rect) {
  if (!page || !rect) return 0;
  // Only a positive result of GetBox counts as success; zero and negative results both become 0.
  return page->GetBox(boxType, *rect) > 0 ? 1 : 0;
}

std::int32_t GetPageOrientation(const CPDFTemplate* page) { return page ? page->Rotation() : 0; }

}  // namespace Tarvoni
