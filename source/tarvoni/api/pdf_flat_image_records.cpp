/*
 * Forwards keeping and releasing of image records to the engine; a null engine gives 0 or does
 * nothing.
 */
#include "tarvoni/api/pdf_flat_image_records.h"

#include "tarvoni/api/cpdf.h"

namespace Tarvoni {

std::int32_t KeepImageRecord(IPDF* pdf, TPDFImage* record) {
  return pdf && static_cast<CPDF*>(pdf)->KeepImageRecord(record) ? 1 : 0;
}

void ReleaseImageRecord(IPDF* pdf, const TPDFImage* record) {
  if (pdf) static_cast<CPDF*>(pdf)->ReleaseImageRecord(record);
}

} // namespace Tarvoni
