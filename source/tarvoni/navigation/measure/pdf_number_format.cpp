/*
 * Writes one number format as its own dictionary object, once, provided it is in use and numbered.
 * The conversion factor and unit label are written whatever their value, while the other keys
 * appear only when they are set or differ from the default.
 */
#include "tarvoni/navigation/measure/pdf_number_format.h"

#include "tarvoni/document/pdf_object_writer.h"
#include "tarvoni/document/pdf_output.h"

namespace Tarvoni {

void CPDFNumberFormat::WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (!IsUsed() || GetObjNum() <= 0 || IsWritten()) return;
  SetWritten();
  const std::int32_t number = GetObjNum();
  pdf.WriteObjHeader(out, number, 0);
  PutF(out, "/C %f", static_cast<double>(C));
  if (D != 16) PutF(out, "/D %d", D);
  static const char* const kFractions[] = {nullptr, "/F/F", "/F/R", "/F/T"};
  // The bounds limit the index to 1 through 3, so the null slot for decimal is never passed on:
  // nfRound (2) writes /F/R.
  if (F >= nfFraction && F <= nfTruncate) PutText(out, kFractions[F]);
  if (FD) PutText(out, "/FD true");
  if (O == 1) PutText(out, "/O/P");
  if (PS) pdf.WriteStringKey(out, "/PS", *PS, number);
  if (RD) pdf.WriteStringKey(out, "/RD", *RD, number);
  if (RT) pdf.WriteStringKey(out, "/RT", *RT, number);
  if (SS) pdf.WriteStringKey(out, "/SS", *SS, number);
  pdf.WriteStringKey(out, "/U", U, number);
  pdf.WriteExtraKeys(this, out, number);
  WriteDictEnd(out);
  pdf.WriteReferencedObjects(out, this);
}

} // namespace Tarvoni
