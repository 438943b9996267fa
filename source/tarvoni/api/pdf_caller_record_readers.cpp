// Readers of the engine objects that records hand out as handles: each
// copies the object's values into the caller's record or outputs, with
// pointers into the object itself.
#include <algorithm>
#include <new>

#include "foundation/drv_exception.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/pdf_annotation_types.h"
#include "tarvoni/api/pdf_caller_records.h"
#include "tarvoni/api/pdf_colorspace_types.h"
#include "tarvoni/api/pdf_field_types.h"
#include "tarvoni/api/record_text_pointers.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/document/pdf_optional_content.h"
#include "tarvoni/forms/pdf_field_kinds.h"
#include "tarvoni/forms/pdf_sig_dicts.h"
#include "tarvoni/navigation/measure/pdf_measure.h"
#include "tarvoni/navigation/measure/pdf_number_format.h"
#include "tarvoni/navigation/measure/pdf_point_data.h"

namespace Tarvoni {

namespace {

// An optional text: both pointers null when there is none.
void TextPointers(const DOCDRV::CString* text, const char*& ansi, const std::uint16_t*& wide) {
  ansi = nullptr;
  wide = nullptr;
  // The qualified name is needed: an unqualified call would find only this function, which takes a
  // pointer and not a reference.
  if (text) Tarvoni::TextPointers(*text, ansi, wide);
}

// 8-bit text only: a UTF-16 string gives none.
const char* AnsiOf(const DOCDRV::CString* text) {
  return text && !text->IsEmpty() && !text->IsUnicode() ? text->Bytes() : nullptr;
}

// The result points into the string passed in, so that must be a member of the object being read
// and not a temporary.
const char* NameOf(const std::string& name) { return name.empty() ? nullptr : name.c_str(); }

// Zeroes the record, keeping the caller's size word.
template <class Record>
void ClearKeepingSize(Record& record) {
  // The size has to be saved first, because assigning Record{} clears StructSize as well.
  const std::int32_t size = record.StructSize;
  record = Record{};
  record.StructSize = size;
}

// The handle must be the address of a live CBaseObject, since this cast checks nothing. Going
// through the base type lets the readers find the real class with dynamic_cast and refuse an
// object of another kind.
const DOCDRV::CBaseObject* ObjectOf(const void* handle) { return static_cast<const DOCDRV::CBaseObject*>(handle); }

// The number formats of a list as handles, kept by the measure for the
// record's lifetime.
void FormatHandles(const TNumberFormatList* list, std::vector<const void*>& keep, const TNumberFormatHandle*& handles,
                   std::uint32_t& count) {
  // The array is rebuilt on each read, so handles given out by an earlier read of the same measure
  // are no longer valid afterwards.
  keep.clear();
  handles = nullptr;
  count = 0;
  if (!list || list->empty()) return;
  // Each format is converted to its base object before it becomes a void pointer, which is the
  // form GetNumberFormatObj expects back.
  for (const CPDFNumberFormat* format : *list) keep.push_back(static_cast<const DOCDRV::CBaseObject*>(format));
  // The address is taken only after the last push_back, because a growing vector moves its
  // storage.
  handles = keep.data();
  count = static_cast<std::uint32_t>(keep.size());
}

// Counts single floats, not points: four coordinate pairs give 8. An empty vector gives null and
// 0.
void Floats(const std::vector<float>& values, const float*& data, std::uint32_t& count) {
  data = values.empty() ? nullptr : values.data();
  count = static_cast<std::uint32_t>(values.size());
}

} // namespace

std::int32_t GetFieldExFromHandle(const void* field, TPDFFieldEx* record) {
  if (!field || !record) return 0;
  // The version is worked out from the caller's record and decides how FillFieldExRecord fills it;
  // 0 or less refuses the record before anything is written.
  const std::int32_t version = FieldExVersion(record);
  if (version <= 0) return 0;
  const auto* object = dynamic_cast<const CPDFBaseField*>(ObjectOf(field));
  if (!object) return 0;
  // The record's texts point into the field's record data, which it keeps.
  CPDF::FillFieldExRecord(const_cast<CPDFBaseField&>(*object), *record, version);
  return 1;
}

// Returns 1 when the record was filled and 0 otherwise. The size and the object's class are both
// tested before the record is cleared, so a refused call leaves it untouched.
std::int32_t GetNumberFormatObj(const void* format, TPDFNumberFormat* record) {
  if (!format || !CallerRecordFits(TCallerRecord::NumberFormat, record)) return 0;
  const auto* f = dynamic_cast<const CPDFNumberFormat*>(ObjectOf(format));
  if (!f) return 0;
  ClearKeepingSize(*record);
  record->C = f->C;
  record->D = f->D;
  record->F = f->F;
  record->FD = f->FD;
  record->O = f->O;
  TextPointers(f->PS.get(), record->PSA, record->PSW);
  TextPointers(f->RD.get(), record->RDA, record->RDW);
  TextPointers(f->RT.get(), record->RTA, record->RTW);
  TextPointers(f->SS.get(), record->SSA, record->SSW);
  TextPointers(f->U, record->UA, record->UW);
  return 1;
}

// Tries the two kinds of measure in turn and fills only the fields of the one that matches. The
// record is cleared inside each branch, so an object of neither kind returns 0 and leaves the
// record as it was.
std::int32_t GetMeasureObj(const void* measure, TPDFMeasure* record) {
  if (!measure || !CallerRecordFits(TCallerRecord::Measure, record)) return 0;
  const DOCDRV::CBaseObject* object = ObjectOf(measure);
  if (const auto* rl = dynamic_cast<const CPDFMeasureRL*>(object)) {
    ClearKeepingSize(*record);
    TPDFMeasure& r = *record;
    // The flag tells the caller which half of the record is filled; left 0
    // for both kinds, a rectilinear measure would read as a geospatial one.
    r.IsRectilinear = 1;
    // These arrays belong to the measure and are changed although it is read as const. The
    // record's handle arrays point into them, so they last no longer than the measure.
    CPDFMeasureRL::TRecordHandles& keep = rl->RecordHandles;
    // T, S and Y are held by pointer and may be missing; FormatHandles turns a null list and an
    // empty one into the same null and 0.
    FormatHandles(rl->T.get(), keep.Angles, r.Angles, r.AnglesCount);
    FormatHandles(&rl->A, keep.Area, r.Area, r.AreaCount);
    r.CXY = rl->CXY;
    FormatHandles(&rl->D, keep.Distance, r.Distance, r.DistanceCount);
    r.OriginX = rl->OriginX;
    r.OriginY = rl->OriginY;
    TextPointers(rl->R, r.RA, r.RW);
    FormatHandles(rl->S.get(), keep.Slope, r.Slope, r.SlopeCount);
    FormatHandles(&rl->X, keep.X, r.X, r.XCount);
    FormatHandles(rl->Y.get(), keep.Y, r.Y, r.YCount);
    return 1;
  }
  if (const auto* geo = dynamic_cast<const CPDFMeasureGeo*>(object)) {
    ClearKeepingSize(*record);
    TPDFMeasure& r = *record;
    Floats(geo->Bounds, r.Bounds, r.BoundsCount);
    // Without a DCS the cleared values stay, and DCS_IsSet at 0 tells the caller so. GCS has no
    // such flag: its fields just remain 0 and null.
    if (geo->DCS) {
      r.DCS_IsSet = 1;
      r.DCS_Projected = geo->DCS->Projected;
      r.DCS_EPSG = geo->DCS->EPSG;
      r.DCS_WKT = AnsiOf(geo->DCS->WKT.get());
    }
    if (geo->GCS) {
      r.GCS_Projected = geo->GCS->Projected;
      r.GCS_EPSG = geo->GCS->EPSG;
      r.GCS_WKT = AnsiOf(geo->GCS->WKT.get());
    }
    Floats(geo->GPTS, r.GPTS, r.GPTSCount);
    Floats(geo->LPTS, r.LPTS, r.LPTSCount);
    // The three names are given together or not at all: with two entries all three pointers stay
    // null, and entries after the third are ignored.
    if (geo->PDU.size() > 2) {
      r.PDU1 = geo->PDU[0].c_str();
      r.PDU2 = geo->PDU[1].c_str();
      r.PDU3 = geo->PDU[2].c_str();
    }
    return 1;
  }
  return 0;
}

// A signature field that is not signed still returns 1, with an empty record; 0 means a wrong
// handle or a record that does not fit.
std::int32_t GetSigDict(const void* signatureField, TPDFSigDict* record) {
  if (!signatureField || !CallerRecordFits(TCallerRecord::SigDict, record)) return 0;
  const auto* field = dynamic_cast<const CPDFSigField*>(ObjectOf(signatureField));
  if (!field) return 0;
  ClearKeepingSize(*record);
  TPDFSigDict& r = *record;
  // A field not signed yet has no signature values: they read as null and 0.
  if (!field->SigDict) return 1;
  const CPDFSigFieldCert& sig = *field->SigDict;
  // The signing time as the dictionary's /M was read.
  r.SignTime = AnsiOf(&sig.SignTime);
  // Only the first certificate is handed out; a missing or empty one leaves Cert null and CertLen
  // 0.
  if (!sig.Cert.empty() && sig.Cert.front() && !sig.Cert.front()->IsEmpty()) {
    r.Cert = reinterpret_cast<const std::uint8_t*>(sig.Cert.front()->Bytes());
    r.CertLen = sig.Cert.front()->Length();
  }
  if (sig.ByteRange.size() >= 2) {
    r.ByteRange = sig.ByteRange.data();
    // Counts pairs, not values: four numbers give 2, and an odd last number is not counted.
    r.ByteRangeCount = static_cast<std::uint32_t>(sig.ByteRange.size() / 2);
  }
  // The record gets no count for Changes, so the pointer is set only when there are exactly three
  // values to read.
  if (sig.Changes.size() == 3) r.Changes = sig.Changes.data();
  if (!sig.Contents.IsEmpty()) {
    r.Contents = reinterpret_cast<const std::uint8_t*>(sig.Contents.Bytes());
    r.ContentsLen = sig.Contents.Length();
  }
  r.Filter = NameOf(sig.Filter);
  TextPointers(sig.ContactInfo, r.ContactInfoA, r.ContactInfoW);
  TextPointers(sig.Location, r.LocationA, r.LocationW);
  TextPointers(sig.Name, r.NameA, r.NameW);
  r.PropAuthTime = sig.PropAuthTime;
  r.PropAuthType = NameOf(sig.PropAuthType);
  TextPointers(sig.Reason, r.ReasonA, r.ReasonW);
  r.Revision = sig.Revision;
  r.SubFilter = NameOf(sig.SubFilter);
  r.Version = sig.Version;
  return 1;
}

// Unlike an unsigned signature field in GetSigDict, a text field without PMD returns 0 and leaves
// the record untouched.
std::int32_t GetBarcodeField(const void* barcodeField, TPDFBarcode* record) {
  if (!barcodeField || !CallerRecordFits(TCallerRecord::Barcode, record)) return 0;
  const auto* field = dynamic_cast<const CPDFTextField*>(ObjectOf(barcodeField));
  if (!field || !field->PMD) return 0;
  const CPDFPMD& pmd = *field->PMD;
  ClearKeepingSize(*record);
  TPDFBarcode& r = *record;
  TextPointers(pmd.Caption, r.CaptionA, r.CaptionW);
  r.ECC = pmd.ECC;
  r.Height = pmd.Height;
  r.nCodeWordCol = pmd.CodeWordCol;
  r.nCodeWordRow = pmd.CodeWordRow;
  r.Resolution = pmd.Resolution;
  r.Symbology = NameOf(pmd.Symbology);
  r.Version = pmd.Version;
  r.Width = pmd.Width;
  r.XSymHeight = pmd.XSymHeight;
  r.XSymWidth = pmd.XSymWidth;
  return 1;
}

std::int32_t GetColorSpaceObjEx(const void* colorSpace, TPDFColorSpaceObj* record) {
  if (!colorSpace || !record) return 0;
  // This handle is cast straight to IPDFColorSpace without a class test, so it must have been made
  // from a pointer of that type.
  auto* space = const_cast<IPDFColorSpace*>(static_cast<const IPDFColorSpace*>(colorSpace));
  try {
    // FillColorSpaceObj reports success as 0, which is turned into the 1 that these readers
    // return.
    return CPDF::FillColorSpaceObj(space, *record) == 0 ? 1 : 0;
  } catch (const DOCDRV::CDrvException&) {
    return 0;
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

std::int32_t GetPtDataObj(const void* pointData, const char** subtype, std::uint32_t* count) {
  if (!pointData || !subtype || !count) return 0;
  // The subtype points into the point data and lives as long as it does. The count is the shorter
  // of the two lists, so every index below it has both a name and values: three names with two
  // value lists give 2.
  const auto& data = *static_cast<const CPDFPointData*>(pointData);
  *subtype = data.Subtype.c_str();
  *count = static_cast<std::uint32_t>(std::min(data.Names.size(), data.Points.size()));
  return 1;
}

std::int32_t GetPtDataArray(const void* pointData, std::uint32_t index, const char** dataType,
                            const float** values, std::uint32_t* count) {
  if (!pointData || !dataType || !values || !count) return 0;
  *dataType = nullptr;
  *values = nullptr;
  *count = 0;
  const auto& data = *static_cast<const CPDFPointData*>(pointData);
  // Same limit as the count from GetPtDataObj. The outputs were cleared before this test, so an
  // index past the end leaves null, null and 0.
  if (index >= std::min(data.Names.size(), data.Points.size())) return 0;
  *dataType = data.Names[index].c_str();
  Floats(data.Points[index], *values, *count);
  return 1;
}

std::int32_t GetInkList(const void* inkList, const float** points, std::uint32_t* count) {
  if (!inkList || !points || !count) return 0;
  // The handle is a plain record and not an engine object, so its type cannot be tested here. The
  // values are not copied.
  const auto& list = *static_cast<const TPDFInkList*>(inkList);
  *points = list.Values;
  *count = list.Count;
  return 1;
}

// Turns an object pointer into the integer handle: a group gives its Index, a membership
// dictionary its Index with kOCMembershipFlag set, which keeps the two apart. There is no engine
// object here to record an error, so the error code itself is returned.
std::int32_t GetOCHandle(const void* oc) {
  if (!oc) return EngineErr::kNullPointer;
  const DOCDRV::CBaseObject* object = ObjectOf(oc);
  if (const auto* group = dynamic_cast<const CPDFOCGroup*>(object)) return group->Index;
  if (const auto* md = dynamic_cast<const CPDFOCMD*>(object)) return md->Index | kOCMembershipFlag;
  return EngineErr::kInvalidValue;
}

} // namespace Tarvoni
