// Compressing the content of closed pages: a finished page keeps its content
// compressed, and the compression runs beside the building of the next
// pages. Past the document's budget the compressed content goes on to a
// temporary file, so that memory stays bounded however long the document.
#include <memory>
#include <new>
#include <system_error>

#include "foundation/drv_exception.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/document/pdf_object_access.h"

namespace Tarvoni {

std::int32_t CPDF::SetCompressionThreads(std::int32_t count) {
  if (count < 0) return SetError(EngineErr::kInvalidValue, "SetCompressionThreads");
  m_PageCompressor.SetThreads(count);
  return 0;
}

void CPDF::FinishPageCompression() {
  const std::int32_t result = m_PageCompressor.Finish();
  if (result < 0) throw DOCDRV::CDrvException(result);
}

namespace {
// Only a page of one plain stream of its own is compressed when closed: the
// streams of a page of several are joined at the close by rules that look at
// their plain sizes, and shared or imported streams are not the page's to change.
bool CompressibleContent(const CPDFPage& page) {
  if (page.ContentList().size() != 1) return false;
  const DOCDRV::CStreamObj* stream = page.ContentList()[0];
  return StreamUseCount(stream) == 1 && !StreamHasSource(stream) && !StreamHasFilters(stream) &&
         stream->GetSize() > 0 && stream->GetError() == 0 && stream->IsMemoryMode() &&
         !(stream->GetStreamFlags() & DOCDRV::CStream::kBufferNotOwned);
}
} // namespace

DOCDRV::CSpillFile& CPDF::ContentSpill() {
  if (!m_ContentSpill) {
    m_ContentSpill = std::make_unique<DOCDRV::CSpillFile>(m_Swap.Folder(), m_ContentSpillBudget);
    m_PageCompressor.SetSpillFile(m_ContentSpill.get());
  }
  return *m_ContentSpill;
}

std::int32_t CPDF::CompressClosedPage(CPDFPage* page, const char* operation) {
  std::int32_t result = 0;
  try {
    result = m_PageCompressor.Collect();
    if (page && m_CompressionLevel > 0 && CompressibleContent(*page)) {
      ContentSpill();
      const std::int32_t submitted = m_PageCompressor.Submit(page->ContentList()[0], m_CompressionLevel);
      if (result == 0) result = submitted;
    }
  } catch (const std::bad_alloc&) {
    result = DOCDRV::E_OUT_OF_MEMORY;
  } catch (const std::system_error&) {
    result = DOCDRV::E_OUT_OF_MEMORY;
  } catch (const DOCDRV::CDrvException& e) {
    result = e.Code();
  }
  return result < 0 ? SetError(result, operation) : 0;
}

} // namespace Tarvoni
