// Raw content of the open page or template: read back decoded, and bytes of
// the caller's own appended to it.
#include <cstring>
#include <new>

#include "foundation/drv_exception.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/document/pdf_object_access.h"
#include "tarvoni/document/pdf_template.h"

namespace Tarvoni {

namespace {
using DOCDRV::MakeErrCode;
using Tarvoni::EngineErr::kBufferTooShort;
using Tarvoni::EngineFlags::gfAnsiStringIsUTF8;
} // namespace

std::int32_t CPDF::GetContent(const char** buffer) {
  if (buffer) *buffer = nullptr;
  CPDFTemplate* target = OpenTarget();
  if (!target) return SetError(EngineErr::kNoOpenPage, "GetContent");
  if (!buffer) return SetError(EngineErr::kNullPointer, "GetContent");
  try {
    // A closed page's stream may still be on its way through the compressor.
    FinishPageCompression();
    if (!m_ContentBuffer) m_ContentBuffer.reset(new DOCDRV::CStream(0));
    DOCDRV::CStream& out = *m_ContentBuffer;
    out.SetSize(0);
    out.SetPosition(0);
    for (DOCDRV::CStreamObj* stream : target->ContentList()) StreamDecodeJoined(stream, out);
    if (out.GetError() < 0) return SetError(EngineErr::kOutOfMemory, "GetContent");
    if (out.GetSize() > 0x7FFFFFFFu) return SetError(EngineErr::kOutOfMemory, "GetContent");
    *buffer = out.GetSize() > 0 ? reinterpret_cast<const char*>(out.GetBuffer(0)) : "";
    return static_cast<std::int32_t>(out.GetSize());
  } catch (const std::bad_alloc&) {
    return SetError(EngineErr::kOutOfMemory, "GetContent");
  } catch (const DOCDRV::CDrvException& e) {
    return SetError(e.Code(), "GetContent");
  }
}

std::int32_t CPDF::SetContent(const char* buffer, std::int32_t bufSize) {
  CPDFTemplate* target = OpenTarget();
  if (!target) return SetError(EngineErr::kNoOpenPage, "SetContent");
  if (bufSize < 0) return SetError(EngineErr::kInvalidValue, "SetContent");
  if (bufSize > 0 && !buffer) return SetError(kBufferTooShort, "SetContent");
  if (bufSize == 0) return 0;
  const char* bytes = buffer;
  std::uint32_t length = static_cast<std::uint32_t>(bufSize);
  if (m_GStateFlags & gfAnsiStringIsUTF8) {
    DOCDRV::TUnicodeSlot* ansi = m_UniBuf.UTF8ToAnsi(buffer, length, &m_ErrLog);
    if (!ansi) return SetError(EngineErr::kOutOfMemory, "SetContent");
    bytes = ansi->Bytes();
    length = ansi->Length;
  }
  try {
    m_TextWriter.EndText();
    if (m_Writer.Attached() && m_WriterPage == target) {
      // The writer goes on after the caller's operators: whatever they set
      // is unknown to it, so it writes every value again.
      m_Writer.WriteRaw("\n", 1);
      m_Writer.WriteRaw(bytes, length);
      m_Writer.WriteRaw("\n", 1);
      m_Writer.ForgetWrittenState();
      return 0;
    }
    if (!target->CurrentStream()) {
      const std::int32_t rc = target->BeginContent(*this, static_cast<std::uint32_t>(m_AllocBy));
      if (rc < 0) return SetError(rc, "SetContent");
    }
    DOCDRV::CStreamObj* stream = target->CurrentStream();
    // Reading or decompressing the stream may have left its position
    // anywhere; the bytes go after its end.
    stream->SetPosition(stream->GetSize());
    // Separated from what is there already, so that the last operator of
    // the old content and the first of the new stay apart.
    if (stream->GetSize() > 0 && stream->Append("\n", 1) < 0) return SetError(EngineErr::kOutOfMemory, "SetContent");
    if (stream->Append(bytes, length) < 0) return SetError(EngineErr::kOutOfMemory, "SetContent");
    return 0;
  } catch (const std::bad_alloc&) {
    return SetError(EngineErr::kOutOfMemory, "SetContent");
  } catch (const DOCDRV::CDrvException& e) {
    return SetError(e.Code(), "SetContent");
  }
}

} // namespace Tarvoni
