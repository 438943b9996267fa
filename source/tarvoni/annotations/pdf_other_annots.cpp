// The dictionary entries of the annotation kinds kept from imported files.
#include "tarvoni/annotations/pdf_other_annots.h"

#include "tarvoni/document/pdf_object_writer.h"
#include "tarvoni/document/pdf_output.h"
#include "tarvoni/document/pdf_template.h"

namespace Tarvoni {

// Writes the entries particular to printer's marks, watermarks, redactions and trap networks. Most
// entries are left out while they hold their empty or default value. A redaction's overlay
// template takes three steps: NumberOwnObjects numbers it, WriteOwnKeys refers to it by that
// number, and WriteOwnObjects writes it.
void CPDFPrinterMarkAnnot::WriteOwnKeys(IObjectWriter&, DOCDRV::CStream& out, std::int32_t) {
  if (MN.empty()) return;
  Put(out, "/MN");
  PutName(out, MN.data(), static_cast<std::uint32_t>(MN.size()));
}

void CPDFFixedPrint::WriteKey(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t owner) {
  Put(out, "/FixedPrint<<");
  if (Matrix) {
    PutF(out, "/Matrix[%f %f %f %f %f %f]", Matrix[0], Matrix[1], Matrix[2], Matrix[3], Matrix[4], Matrix[5]);
  }
  // HasH keeps an explicit zero: H of 0 is written when HasH is set and left out otherwise. V
  // works the same way.
  if (H != 0 || HasH) PutF(out, "/H %f", static_cast<double>(H));
  if (V != 0 || HasV) PutF(out, "/V %f", static_cast<double>(V));
  pdf.WriteExtraKeys(this, out, owner);
  Put(out, ">>");
}

void CPDFWatermarkAnnot::WriteOwnKeys(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) {
  if (FixedPrint) FixedPrint->WriteKey(pdf, out, number);
}

void CPDFWatermarkAnnot::WriteOwnObjects(IObjectWriter& pdf, DOCDRV::CStream& out) {
  // The FixedPrint dictionary itself sits inline in the annotation, so only the objects it refers
  // to are written here.
  if (FixedPrint) pdf.WriteReferencedObjects(out, FixedPrint.get());
}

void CPDFRedactAnnot::WriteOwnKeys(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) {
  if (!IC.IsNone()) WriteAnnotColor(out, "/IC", IC);
  if (!OverlayText.IsEmpty()) pdf.WriteStringKey(out, "/OverlayText", OverlayText, number);
  if (Q != 0) PutF(out, "/Q %d", Q);
  WriteFloatArrayKey(out, "/QuadPoints", QuadPoints);
  if (Repeat) Put(out, "/Repeat true");
  if (RO && RO->GetObjNum() > 0) PutF(out, "/RO %R", RO->GetObjNum(), 0);
}

void CPDFRedactAnnot::WriteOwnObjects(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (RO) RO->WriteFormXObject(pdf, out);
}

std::int32_t CPDFRedactAnnot::NumberOwnObjects(std::int32_t next, bool mark, bool numberPass) {
  if (!RO) return next;
  // Marked as used before numbering, because numbering can pass over unused objects, as
  // CPDFMarkupAnnot::AssignObjNumbers does.
  RO->SetUsed();
  return RO->AssignObjNumbers(next, mark, numberPass);
}

void CPDFTrapNetAnnot::WriteOwnKeys(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) {
  // The key is written in either case: without a stored date, the output date takes its place.
  if (!LastModified.IsEmpty()) pdf.WriteStringKey(out, "/LastModified", LastModified, number);
  else pdf.WriteOutputDateKey(out, "/LastModified", number);
}

} // namespace Tarvoni
