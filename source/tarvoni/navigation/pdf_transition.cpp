// The /Trans dictionary of pages and transition actions.
#include "tarvoni/navigation/pdf_transition.h"

#include "tarvoni/document/pdf_object_writer.h"
#include "tarvoni/document/pdf_output.h"

namespace Tarvoni {

void WriteNameEntry(DOCDRV::CStream& out, const char* key, const std::string& name) {
  // Leaves out the key as well, since a key without a value would break the dictionary.
  if (name.empty()) return;
  PutText(out, key);
  PutName(out, name.data(), static_cast<std::uint32_t>(name.size()));
}

// Values equal to the format's defaults are left out: a duration or scale of 1, a direction of 0,
// a false /B. A transition with nothing set therefore comes out as an empty dictionary, apart from
// any extra keys.
void CPDFTransition::Write(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t ownerNumber) {
  Put(out, "/Trans<<");
  pdf.WriteExtraKeys(this, out, ownerNumber);
  if (OpaqueFlyArea) Put(out, "/B true");
  if (Duration != 1.0f) PutF(out, "/D %f", static_cast<double>(Duration));
  if (!DirectionName.empty()) WriteNameEntry(out, "/Di", DirectionName);
  else if (Direction != 0.0f) PutF(out, "/Di %f", static_cast<double>(Direction));
  WriteNameEntry(out, "/Dm", Dimension);
  WriteNameEntry(out, "/M", Motion);
  WriteNameEntry(out, "/S", Style);
  if (Scale != 1.0f) PutF(out, "/SS %f", static_cast<double>(Scale));
  Put(out, ">>");
}

} // namespace Tarvoni
