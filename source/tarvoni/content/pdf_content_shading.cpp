// Shadings in content: "sh" paints a shading over the current clip.
#include <string>

#include "foundation/drv_base_object.h"
#include "foundation/drv_exception.h"
#include "foundation/drv_format.h"
#include "tarvoni/content/pdf_content_writer.h"
#include "tarvoni/document/pdf_resources.h"

namespace Tarvoni {

void CContentWriter::PaintShading(DOCDRV::CBaseResource* shading) {
  // The shading is clipped by a pending clip and must not cut into text.
  FlushClip(false, false);
  CloseText();
  if (m_Resources) {
    const std::int32_t rc = m_Resources->AddResource(shading);
    if (rc < 0) {
      m_LastError = rc;
      throw DOCDRV::CDrvException(rc);
    }
  }
  // The current ExtGState (alpha, blend mode) applies to the shading too.
  std::string text;
  WriteExtGState(text);
  char line[96];
  const std::int32_t length = DOCDRV::FormatStr(line, line + sizeof(line) - 1, "%n sh\n", shading->GetName());
  if (length <= 0) throw DOCDRV::CDrvException(DOCDRV::MakeErrCode(DOCDRV::E_FATAL_ERROR, 105));
  text.append(line, static_cast<std::size_t>(length));
  Write(text);
}

} // namespace Tarvoni
