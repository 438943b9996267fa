/*
 * Numbers and writes a viewport together with the measure it points to. Numbering must come first,
 * since the /Measure reference needs the measure's object number. Point data goes inside the
 * viewport's dictionary, while the measure follows as a separate object.
 */
#include "tarvoni/navigation/measure/pdf_viewport.h"

#include "tarvoni/document/pdf_object_writer.h"
#include "tarvoni/document/pdf_output.h"
#include "tarvoni/navigation/measure/pdf_measure.h"

namespace Tarvoni {

std::int32_t CPDFViewport::AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) {
  // A viewport already numbered returns early and does not visit its measure again.
  if (IsNumbered() || !IsUsed()) return next;
  next = CBaseObject::AssignObjNumbers(next, mark, numberPass);
  if (Measure) next = Measure->AssignObjNumbers(next, mark, numberPass);
  return next;
}

void CPDFViewport::WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (!IsUsed() || GetObjNum() <= 0 || IsWritten()) return;
  SetWritten();
  const std::int32_t number = GetObjNum();
  pdf.WriteObjHeader(out, number, 0);
  PutF(out, "/Type/Viewport/BBox[%f %f %f %f]", static_cast<double>(x1), static_cast<double>(y1),
       static_cast<double>(x2), static_cast<double>(y2));
  if (Measure && Measure->IsUsed() && Measure->GetObjNum() > 0) PutF(out, "/Measure %R", Measure->GetObjNum(), 0);
  if (Name) pdf.WriteStringKey(out, "/Name", *Name, number);
  if (PtData) PtData->Write(out);
  pdf.WriteExtraKeys(this, out, number);
  WriteDictEnd(out);
  pdf.WriteReferencedObjects(out, this);
  // Viewports may share a measure, because it skips itself once written.
  if (Measure) Measure->WriteObject(pdf, out);
}

} // namespace Tarvoni
