// Marked-content sequences of the content writer: the content between
// "/OC<name> BDC" and "EMC" belongs to a layer, the content of a tagged
// document between "/<type><</MCID n>>BDC" and "EMC" to a structure element.
#include <string>

#include "foundation/drv_base_object.h"
#include "foundation/drv_exception.h"
#include "foundation/drv_format.h"
#include "tarvoni/content/pdf_content_writer.h"
#include "tarvoni/document/pdf_resources.h"

namespace Tarvoni {

void CContentWriter::BeginLayer(DOCDRV::CBaseResource* layer) {
  // A sequence must not cut into a text object or a pending clip.
  FlushClip(false, false);
  CloseText();
  if (m_Resources) {
    const std::int32_t rc = m_Resources->AddResource(layer);
    if (rc < 0) {
      m_LastError = rc;
      throw DOCDRV::CDrvException(rc);
    }
  }
  char line[96];
  const std::int32_t length = DOCDRV::FormatStr(line, line + sizeof(line) - 1, "/OC%n BDC\n", layer->GetName());
  if (length <= 0) throw DOCDRV::CDrvException(DOCDRV::MakeErrCode(DOCDRV::E_FATAL_ERROR, 105));
  Write(line, static_cast<std::size_t>(length));
  ++m_LayerCount;
}

void CContentWriter::EndLayer() {
  if (m_LayerCount <= 0) throw DOCDRV::CDrvException(DOCDRV::MakeErrCode(DOCDRV::E_WARNING, 426));
  FlushClip(false, false);
  CloseText();
  --m_LayerCount;
  Write("EMC\n", 4);
}

void CContentWriter::BeginTag(const char* line, std::size_t length) {
  EndPendingDrawing();
  Write(line, length);
  ++m_TagCount;
}

void CContentWriter::EndPendingDrawing() {
  // A path still being built is stroked where it stands: its operators
  // cannot follow the marked-content boundary, and nothing else would
  // paint it before the page ends.
  if (m_Segments > 0) StrokePath();
  FlushClip(false, false);
  CloseText();
}

std::string CContentWriter::BeginUntaggedSequence(TUntagged kind) {
  if (m_TagCount > 0 || !m_UntaggedTagger) return std::string();
  return m_UntaggedTagger(kind, m_UntaggedTaggerData);
}

bool CContentWriter::EndTag() {
  if (m_TagCount <= 0) return false;
  EndPendingDrawing();
  --m_TagCount;
  Write("EMC\n", 4);
  return true;
}

} // namespace Tarvoni
