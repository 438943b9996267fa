// The content operators that paint an XObject.
#include "tarvoni/pdf_content_writer.h"

namespace Tarvoni {

void CContentWriter::DrawXObject(const double* matrix, const char* name, bool stencil) {
  // A path under construction cannot enclose "q": it is dropped unpainted,
  // as when the content ends.
  if (m_Segments > 0) Write("n\n", 2);
  EndPath();
  if (stencil) FlushState();
  // The placement first, then the writer's own matrix.
  const double* w = m_M;
  const double m[6] = {matrix[0] * w[0] + matrix[1] * w[2],
                       matrix[0] * w[1] + matrix[1] * w[3],
                       matrix[2] * w[0] + matrix[3] * w[2],
                       matrix[2] * w[1] + matrix[3] * w[3],
                       matrix[4] * w[0] + matrix[5] * w[2] + w[4],
                       matrix[4] * w[1] + matrix[5] * w[3] + w[5]};
  Format("q\n%f %f %f %f %f %f cm\n", m[0], m[1], m[2], m[3], m[4], m[5]);
  Format("%n Do\nQ\n", name);
}

} // namespace Tarvoni
