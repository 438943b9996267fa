// Writing finished pages before the document is closed, and the swap file
// of the engine object: both keep the memory of long documents small.
#include <new>
#include <string>
#include <vector>

#include "foundation/drv_exception.h"
#include "foundation/drv_stream.h"
#include "tarvoni/document/pdf_object_access.h"
#include "tarvoni/api/pdf_settings_types.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/document/pdf_template.h"
#include "tarvoni/interpreter/document/template_resources.h"
#include "tarvoni/interpreter/text/page_text_walk.h"

namespace Tarvoni {

namespace {
constexpr std::uint32_t kOptUseSwapFile = 0x00020000;
using Tarvoni::EngineErr::kStackNotInitialized;
constexpr std::int32_t kFlushWithEncryption = DOCDRV::MakeErrCode(DOCDRV::E_FATAL_ERROR, 488);

using Tarvoni::EngineErr::MadeFatal;
} // namespace

void CPDF::FlushFinishedPages(std::int32_t end, bool firstNodeAfterPage) {
  CPDFDocument& doc = Doc();
  // The content of the pages is released once it is in the file.
  std::vector<DOCDRV::CStreamObj*> content;
  for (std::int32_t i = doc.PagesFlushed; i < end; ++i)
    for (DOCDRV::CStreamObj* stream : doc.Pages[i]->ContentList()) content.push_back(stream);
  WriteFinishedPages(*m_OutStream, end, firstNodeAfterPage);
  for (DOCDRV::CStreamObj* stream : content)
    if (stream->IsWritten()) stream->FreeBuffer();
}

std::int32_t CPDF::FlushPages(std::uint32_t flags) {
  if (PageCount() == 0) return 0;
  if (!m_OutStream || m_OutKind == TOutputKind::Memory) return SetError(EngineErr::kNoOutputFile, "FlushPages");
  // Pages written now could not be encrypted with the keys made at the close.
  if (Doc().Encryption.IsActive()) return ReportFatal("FlushPages", kFlushWithEncryption);
  std::int32_t failure = 0;
  try {
    CopySettingsToDocument();  // the header carries the version
    CPDFDocument& doc = Doc();
    if (flags & fpfImagesOnly) {
      // The pixels of images are the bulk of most documents: they leave
      // memory now, while the pages stay editable.
      WriteImagesEarly(*m_OutStream);
    } else {
      std::int32_t end = PageCount();
      if (m_OpenPage || (flags & fpfExclLastPage)) --end;
      // The open page is never written early, wherever it stands.
      const std::int32_t open = m_OpenPage ? PageIndexOf(m_OpenPage) : -1;
      if (open >= 0 && open < end) end = open;
      if (end > doc.PagesFlushed) {
        m_Options |= kOptFlushingPages;
        FlushFinishedPages(end);
      }
    }
    if (m_OutStream->GetError() < 0) throw DOCDRV::CDrvException(m_OutStream->GetError());
  } catch (const DOCDRV::CDrvException& e) {
    failure = MadeFatal(e.Code() < 0 ? e.Code() : EngineErr::kUnknown);
  } catch (const std::bad_alloc&) {
    failure = DOCDRV::E_OUT_OF_MEMORY;
  } catch (...) {
    failure = EngineErr::kUnknown;
  }
  m_Options &= ~kOptFlushingPages;
  // An import file whose streams could not be read again is named; the
  // pages written so far go with the document and its output file.
  if (failure != 0) return ReportFatal("FlushPages", failure, ImportedFileFailure());
  return 0;
}

std::int32_t CPDF::FlushPageContent(TPDFStack* stack) {
  if (!stack) return SetError(EngineErr::kNullPointer, "FlushPageContent");
  // Only content opened for editing by the content stack can be written
  // back; without it there is nothing this record could refer to.
  if (!m_TextWalk || !m_OpenPage || m_TextWalk->Owner() != OpenTarget())
    return SetError(kStackNotInitialized, "FlushPageContent");
  if (!m_TextWalk->Edited()) return 0;
  CPDFTemplate* target = OpenTarget();
  try {
    // Text written since the walk began (the new text of the Ex forms)
    // follows the edited content.
    FinishDrawing();
    TContentPieces now;
    CTemplateResources::ReadContents(*target, now);
    std::vector<std::uint8_t> added;
    std::size_t skip = m_TextWalk->ContentSize();
    for (const auto& piece : now) {
      const std::size_t from = skip < piece.size() ? skip : piece.size();
      skip -= from;
      added.insert(added.end(), piece.begin() + static_cast<std::ptrdiff_t>(from), piece.end());
    }
    std::vector<std::uint8_t> content = m_TextWalk->TakeEditedContent();
    content.insert(content.end(), added.begin(), added.end());
    m_TextWalk.reset();
    for (DOCDRV::CStreamObj* stream : target->ContentList())
      if (stream && !StreamIsOpaque(stream)) stream->Decompress();
    std::int32_t rc = target->ClearContent(*this, static_cast<std::uint32_t>(m_AllocBy), true);
    if (rc < 0) return SetError(rc, "FlushPageContent");
    DOCDRV::CStreamObj* stream = target->CurrentStream();
    if (!stream) return SetError(EngineErr::kUnknown, "FlushPageContent");
    stream->SetPosition(0);
    if (!content.empty() && stream->Append(content.data(), static_cast<std::uint32_t>(content.size())) < 0)
      return SetError(EngineErr::kOutOfMemory, "FlushPageContent");
  } catch (const std::bad_alloc&) {
    return SetError(EngineErr::kOutOfMemory, "FlushPageContent");
  } catch (const DOCDRV::CDrvException& e) {
    return SetError(e.Code(), "FlushPageContent");
  }
  return 0;
}

std::int32_t CPDF::BeginSwapFile(const char* operation) {
  if (m_Swap.Threshold() < 1 || m_Swap.HasStream()) return 0;
  const std::int32_t result = m_Swap.Create((m_Options & kOptUseSwapFile) != 0);
  if (result < 0) return SetError(result, operation);
  return 0;
}

std::int32_t CPDF::SetUseSwapFile(bool swapContents, std::uint32_t swapLimit) {
  return SetUseSwapFileEx(swapContents, swapLimit, nullptr);
}

std::int32_t CPDF::SetUseSwapFileEx(bool swapContents, std::uint32_t swapLimit, const char* swapDir) {
  if (swapContents) m_Options |= kOptUseSwapFile;
  else m_Options &= ~kOptUseSwapFile;
  std::string folder;
  try {
    folder = swapDir ? swapDir : "";
  } catch (const std::bad_alloc&) {
    return SetError(DOCDRV::E_OUT_OF_MEMORY, "SetUseSwapFile");
  }
  const std::uint32_t oldThreshold = m_Swap.Threshold();
  m_Swap.ExchangeFolder(folder);  // `folder` now holds the previous one
  m_Swap.SetThreshold(swapLimit);
  if (swapLimit == 0 || m_Swap.HasStream()) return 0;
  const std::int32_t result = m_Swap.Create(swapContents);
  if (result < 0) {
    // A setting whose file cannot be made is not kept: every later document
    // would otherwise fail to begin with the same error.
    m_Swap.ExchangeFolder(folder);
    m_Swap.SetThresholdBytes(oldThreshold);
    return SetError(result, "SetUseSwapFile");
  }
  return 0;
}

} // namespace Tarvoni
