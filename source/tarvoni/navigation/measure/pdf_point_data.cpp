/*
 * Writes point data directly into the dictionary of whatever holds it. It has no object number and
 * no written flag, so each call writes the whole entry again.
 */
#include "tarvoni/navigation/measure/pdf_point_data.h"

#include "tarvoni/document/pdf_object_access.h"
#include "tarvoni/document/pdf_output.h"

namespace Tarvoni {

void CPDFPointData::Write(DOCDRV::CStream& out) const {
  Put(out, "/PtData<<");
  // Held without its "/", a one-letter name is one byte long.
  if (!Subtype.empty()) {
    Put(out, "/Subtype");
    WriteNameBytes(out, Subtype.data(), static_cast<std::uint32_t>(Subtype.size()));
  }
  Put(out, "/Names[");
  for (const std::string& name : Names) WriteNameBytes(out, name.data(), static_cast<std::uint32_t>(name.size()));
  Put(out, "]/XPTS[");
  // Each point becomes an inner array with its values in stored order. Their number is not
  // compared with Names, so the caller must keep the two in step.
  for (const std::vector<float>& point : Points) {
    Put(out, "[");
    for (std::size_t i = 0; i < point.size(); ++i) PutF(out, i ? " %f" : "%f", static_cast<double>(point[i]));
    Put(out, "]");
  }
  Put(out, "]>>");
}

} // namespace Tarvoni
