// The dictionary entries of the annotation kinds kept from imported files.
#include "tarvoni/annotations/pdf_other_annots.h"

#include "tarvoni/document/pdf_object_writer.h"
#include "tarvoni/document/pdf_output.h"

namespace Tarvoni {

void CPDFPrinterMarkAnnot::WriteOwnKeys(IObjectWriter&, DOCDRV::CStream& out, std::int32_t) {
  if (MN.empty()) return;
  Put(out, "/MN");
  PutName(out, MN.data(), static_cast<std::uint32_t>(MN.size()));
}

void CPDFRedactAnnot::WriteOwnKeys(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) {
  if (!IC.IsNone()) WriteAnnotColor(out, "/IC", IC);
  if (!OverlayText.IsEmpty()) pdf.WriteStringKey(out, "/OverlayText", OverlayText, number);
  if (Q != 0) PutF(out, "/Q %d", Q);
  if (Repeat) Put(out, "/Repeat true");
}

void CPDFTrapNetAnnot::WriteOwnKeys(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) {
  if (!LastModified.IsEmpty()) pdf.WriteStringKey(out, "/LastModified", LastModified, number);
}

} // namespace Tarvoni
