// Article-thread operations of the engine object: threads with their
// titles and the beads placed on the open page.
#include <cstring>
#include <new>

#include "foundation/drv_exception.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/document/pdf_document.h"

namespace Tarvoni {

namespace {
constexpr std::int32_t kNoThread = DOCDRV::MakeErrCode(DOCDRV::E_SYNTAX_ERROR, 199);

std::uint32_t UnitCount(const std::uint16_t* text) noexcept {
  std::uint32_t n = 0;
  if (text)
    while (text[n]) ++n;
  return n;
}
} // namespace

std::int32_t CPDF::CreateArticleThread(const char* title8, const std::uint16_t* title16) {
  if (!DocumentAlive()) return SetError(EngineErr::kNoPDFInMemory, "CreateArticleThread");
  CPDFDocument& doc = Doc();
  try {
    if (!doc.Threads) doc.Threads.reset(new CPDFThreads());
    CPDFThread& thread = doc.Threads->Add();
    doc.CurrentThread = &thread;
    DOCDRV::CString& title = thread.AddInfo("/Title");
    // The 8-bit title is kept as its bytes in every mode.
    const std::int32_t rc = title8 ? title.SetValue(title8, static_cast<std::uint32_t>(std::strlen(title8)),
                                                    DOCDRV::CString::kWinAnsi)
                                   : title.SetUnicode(title16, UnitCount(title16));
    if (rc < 0) throw DOCDRV::CDrvException(rc);
    return doc.Threads->Count() - 1;
  } catch (const DOCDRV::CDrvException& e) {
    return SetError(e.Code(), "CreateArticleThread");
  } catch (const std::bad_alloc&) {
    return SetError(EngineErr::kOutOfMemory, "CreateArticleThread");
  } catch (...) {
    return SetError(EngineErr::kUnknown, "CreateArticleThread");
  }
}

std::int32_t CPDF::CreateArticleThreadA(const char* threadName) {
  return CreateArticleThread(threadName ? threadName : "", nullptr);
}

std::int32_t CPDF::CreateArticleThreadW(const std::uint16_t* threadName) {
  static const std::uint16_t kEmpty[1] = {0};
  return CreateArticleThread(nullptr, threadName ? threadName : kEmpty);
}

std::int32_t CPDF::AddArticle(double posX, double posY, double width, double height) {
  if (!m_OpenPage) return SetError(EngineErr::kNoOpenPage, "AddArticle");
  CPDFDocument& doc = Doc();
  if (!doc.CurrentThread) return SetError(kNoThread, "AddArticle");
  // The bead lies where an annotation of the same rectangle would: the
  // user matrix, a turned page and the coordinate mode all apply.
  float rect[4];
  ConvertRect(posX, posY, width, height, rect);
  try {
    doc.CurrentThread->AddBead(m_OpenPage, rect);
    return 0;
  } catch (const std::bad_alloc&) {
    return SetError(EngineErr::kOutOfMemory, "AddArticle");
  } catch (...) {
    return SetError(EngineErr::kUnknown, "AddArticle");
  }
}

} // namespace Tarvoni
