// The content operators that paint an XObject.
#include <string>

#include "foundation/drv_format.h"
#include "tarvoni/content/pdf_content_writer.h"

namespace Tarvoni {

void CContentWriter::DrawXObject(const double* matrix, const char* name, bool stencil) {
  CloseText();
  // A clip waiting for its paint applies to the XObject too.
  FlushClip(false, false);
  std::string text;
  // A stencil image mask paints with the fill colour; any image with the
  // current ExtGState.
  if (stencil) FlushFillState(text);
  else WriteExtGState(text);
  // The placement first, then the writer's own matrix.
  const double* w = m_M;
  const double m[6] = {matrix[0] * w[0] + matrix[1] * w[2],
                       matrix[0] * w[1] + matrix[1] * w[3],
                       matrix[2] * w[0] + matrix[3] * w[2],
                       matrix[2] * w[1] + matrix[3] * w[3],
                       matrix[4] * w[0] + matrix[5] * w[2] + w[4],
                       matrix[4] * w[1] + matrix[5] * w[3] + w[5]};
  // An image outside any tag of a tagged document is a figure of its own.
  const std::string figure = BeginUntaggedSequence(TUntagged::Image);
  text += figure;
  char buffer[512];
  std::int32_t n = DOCDRV::FormatStr(buffer, buffer + sizeof(buffer) - 1, "q\n%f %f %f %f %f %f cm\n",
                                     m[0], m[1], m[2], m[3], m[4], m[5]);
  text.append(buffer, static_cast<std::size_t>(n));
  n = DOCDRV::FormatStr(buffer, buffer + sizeof(buffer) - 1, "%n Do\nQ\n", name);
  text.append(buffer, static_cast<std::size_t>(n));
  if (!figure.empty()) text += "EMC\n";
  Write(text);
}

} // namespace Tarvoni
