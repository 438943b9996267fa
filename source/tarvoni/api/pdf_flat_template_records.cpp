/*
 * Reads a template's handle through CPDF, so pdf must really be one.
 */
#include "tarvoni/api/pdf_flat_template_records.h"

#include "tarvoni/api/cpdf.h"

namespace Tarvoni {

std::int32_t TemplateHandleAt(IPDF* pdf, std::int32_t index) {
  return pdf ? static_cast<CPDF*>(pdf)->TemplateResourceHandle(index) : -1;
}

} // namespace Tarvoni
