/*
 * Numbers and writes measure dictionaries and the objects they refer to. Numbering runs first,
 * over the measure and then its number formats or coordinate systems, because references are
 * written only to objects that are in use and have a number. Writing closes the measure's own
 * dictionary before the referenced objects follow. The written flag keeps an object shared by
 * several holders from being written twice.
 */
#include "tarvoni/navigation/measure/pdf_measure.h"

#include "tarvoni/document/pdf_object_access.h"
#include "tarvoni/document/pdf_object_writer.h"
#include "tarvoni/document/pdf_output.h"
#include "tarvoni/navigation/measure/pdf_number_format.h"

namespace Tarvoni {

namespace {
// Passes next through the formats in list order. A null list, as for an absent S, T or Y, returns
// it unchanged.
std::int32_t NumberFormats(const TNumberFormatList* list, std::int32_t next, bool mark, bool numberPass) {
  if (!list) return next;
  for (CPDFNumberFormat* format : *list)
    if (format) next = format->AssignObjNumbers(next, mark, numberPass);
  return next;
}

// "/Key[n 0 R ...]"; formats that are not written are left out, so that no
// reference points to a missing object.
void WriteFormatRefs(DOCDRV::CStream& out, const char* key, const TNumberFormatList& list) {
  PutText(out, key);
  Put(out, "[");
  bool first = true;
  for (const CPDFNumberFormat* format : list) {
    if (!format || !format->IsUsed() || format->GetObjNum() <= 0) continue;
    PutF(out, first ? "%R" : " %R", format->GetObjNum(), 0);
    first = false;
  }
  Put(out, "]");
}

// A format may stand in several lists; its own WriteObject skips it after the first time.
void WriteFormats(IObjectWriter& pdf, DOCDRV::CStream& out, const TNumberFormatList* list) {
  if (!list) return;
  for (CPDFNumberFormat* format : *list)
    if (format) format->WriteObject(pdf, out);
}

// "/Key[...]"; an empty array only when it is given as one (present).
void WriteFloats(DOCDRV::CStream& out, const char* key, const std::vector<float>& values, bool present = false) {
  if (values.empty() && !present) return;
  PutText(out, key);
  Put(out, "[");
  for (std::size_t i = 0; i < values.size(); ++i) PutF(out, i ? " %f" : "%f", static_cast<double>(values[i]));
  Put(out, "]");
}

// Tells whether an object can be referred to, being in use and numbered. Whether it is already in
// the stream is a separate question, answered by IsWritten.
bool Written(const DOCDRV::CBaseObject* object) {
  return object && object->IsUsed() && object->GetObjNum() > 0;
}
} // namespace

std::int32_t CPDFMeasureRL::AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) {
  // Tested before the base call, which may number the measure. It also keeps a measure reached
  // through several viewports from walking its formats again.
  if (IsNumbered() || !IsUsed()) return next;
  next = CBaseObject::AssignObjNumbers(next, mark, numberPass);
  // S, T and Y yield null pointers when absent, which NumberFormats accepts.
  for (const TNumberFormatList* list : {&A, &D, S.get(), T.get(), &X, Y.get()})
    next = NumberFormats(list, next, mark, numberPass);
  return next;
}

void CPDFMeasureRL::WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (!Written(this) || IsWritten()) return;
  SetWritten();
  const std::int32_t number = GetObjNum();
  pdf.WriteObjHeader(out, number, 0);
  // Readers take a measure without /Subtype as rectilinear.
  WriteFormatRefs(out, "/A", A);
  if (CXY != 0.0f) PutF(out, "/CYX %f", static_cast<double>(CXY));
  WriteFormatRefs(out, "/D", D);
  // /O is a pair, so one nonzero coordinate writes both: an origin of 0 and 5 keeps its 0.
  if (OriginX != 0.0f || OriginY != 0.0f)
    PutF(out, "/O[%f %f]", static_cast<double>(OriginX), static_cast<double>(OriginY));
  pdf.WriteStringKey(out, "/R", R, number);
  if (S) WriteFormatRefs(out, "/S", *S);
  if (T) WriteFormatRefs(out, "/T", *T);
  // Like /A and /D, this is written even when empty, as /X[], whereas /S, /T and /Y disappear when
  // their list is null.
  WriteFormatRefs(out, "/X", X);
  if (Y) WriteFormatRefs(out, "/Y", *Y);
  pdf.WriteExtraKeys(this, out, number);
  WriteDictEnd(out);
  // Indirect objects cannot be nested, so the formats wait until the dictionary is closed.
  for (const TNumberFormatList* list : {&A, &D, S.get(), T.get(), &X, Y.get()}) WriteFormats(pdf, out, list);
  pdf.WriteReferencedObjects(out, this);
}

void CPDFCoordSystem::WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (!Written(this) || IsWritten()) return;
  SetWritten();
  const std::int32_t number = GetObjNum();
  pdf.WriteObjHeader(out, number, 0);
  // Any value other than 1 counts as geographic.
  PutText(out, Projected == 1 ? "/Type/PROJCS" : "/Type/GEOGCS");
  // The text is used only without an EPSG code; with neither, the dictionary names no system.
  if (EPSG != 0) PutF(out, "/EPSG %d", EPSG);
  else if (WKT) pdf.WriteStringKey(out, "/WKT", *WKT, number);
  pdf.WriteExtraKeys(this, out, number);
  WriteDictEnd(out);
  pdf.WriteReferencedObjects(out, this);
}

// The systems are numbered along with the measure, so that WriteObject can refer to them before
// they are written.
std::int32_t CPDFMeasureGeo::AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) {
  if (IsNumbered() || !IsUsed()) return next;
  next = CBaseObject::AssignObjNumbers(next, mark, numberPass);
  if (DCS) next = DCS->AssignObjNumbers(next, mark, numberPass);
  if (GCS) next = GCS->AssignObjNumbers(next, mark, numberPass);
  return next;
}

void CPDFMeasureGeo::WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (!Written(this) || IsWritten()) return;
  SetWritten();
  const std::int32_t number = GetObjNum();
  pdf.WriteObjHeader(out, number, 0);
  PutText(out, "/Type/Measure/Subtype/GEO");
  WriteFloats(out, "/Bounds", Bounds, HasBoundsArray);
  // A system that is null, unused or unnumbered gets no key, which avoids a reference to a missing
  // object.
  if (Written(DCS)) PutF(out, "/DCS %R", DCS->GetObjNum(), 0);
  if (Written(GCS)) PutF(out, "/GCS %R", GCS->GetObjNum(), 0);
  WriteFloats(out, "/GPTS", GPTS);
  WriteFloats(out, "/LPTS", LPTS, HasLPTSArray);
  if (!PDU.empty()) {
    Put(out, "/PDU[");
    // Each name begins with a slash, which also separates it from the one before.
    for (const std::string& unit : PDU) WriteNameBytes(out, unit.data(), static_cast<std::uint32_t>(unit.size()));
    Put(out, "]");
  }
  pdf.WriteExtraKeys(this, out, number);
  WriteDictEnd(out);
  // Both pointers may name the same system; its written flag then makes the second call do
  // nothing.
  if (DCS) DCS->WriteObject(pdf, out);
  if (GCS) GCS->WriteObject(pdf, out);
  pdf.WriteReferencedObjects(out, this);
}

} // namespace Tarvoni
