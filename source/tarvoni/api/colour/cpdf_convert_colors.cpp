// ConvertColors: the colour operators of the open page's content become
// gray operators of the same length, written back into the content streams.
#include <cstring>
#include <new>
#include <vector>

#include "foundation/drv_compr_stream.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/engine_errors.h"
#include "tarvoni/document/pdf_template.h"
#include "tarvoni/interpreter/convert/pdf_color_convert.h"
#include "tarvoni/interpreter/document/template_resources.h"
#include "tarvoni/interpreter/pdf_content_parser.h"

namespace Tarvoni {

namespace {
// The interpreter reads the non-blank streams as one text.
bool IsBlank(const std::uint8_t* data, std::uint32_t size) {
  for (std::uint32_t i = 0; i < size; ++i)
    if (data[i] > 0x20) return false;
  return true;
}
} // namespace

std::int32_t CPDF::ConvertColors(std::int32_t flags, const float* adjust) {
  if (!m_OpenPage) return SetError(EngineErr::kNoOpenPage, "ConvertColors");
  CPDFTemplate* target = OpenTarget();
  std::int32_t rc = 0;
  try {
    FinishDrawing();  // the content written so far becomes readable
    // Plain content in every stream; the pieces the interpreter reads and
    // where each non-blank stream begins in the text it makes of them.
    std::vector<DOCDRV::CStreamObj*> streams;
    std::vector<std::size_t> offsets;
    TContentPieces pieces;
    std::size_t total = 0;
    for (DOCDRV::CStreamObj* stream : target->ContentList()) {
      if (!stream) continue;
      stream->Decompress();
      const std::uint32_t size = stream->GetSize();
      const std::uint8_t* data = size ? stream->GetBuffer(0) : nullptr;
      if (!data || IsBlank(data, size)) continue;
      streams.push_back(stream);
      offsets.push_back(total);
      pieces.emplace_back(data, data + size);
      total += size;
    }
    CColorConvert receiver(flags, adjust ? *adjust : 0.0f);
    CPDFParser parser(&ErrLog(), std::make_shared<CTemplateResources>(*target), std::move(pieces), receiver);
    rc = parser.Parse();
    // Rewritten operators go back byte for byte, also across a stream end.
    const std::uint8_t* base = parser.ContentStart();
    for (const CColorConvert::TEdit& edit : receiver.Edits) {
      std::size_t at = static_cast<std::size_t>(edit.At - base);
      for (char c : edit.Text) {
        std::size_t s = streams.size();
        while (s > 0 && offsets[s - 1] > at) --s;
        if (s == 0) break;
        DOCDRV::CStreamObj* stream = streams[s - 1];
        const std::size_t local = at - offsets[s - 1];
        if (local >= stream->GetSize()) break;
        stream->GetBuffer(0)[local] = static_cast<std::uint8_t>(c);
        ++at;
      }
    }
  } catch (const DOCDRV::CDrvException& e) {
    return SetError(e.Code(), "ConvertColors");
  } catch (const std::bad_alloc&) {
    return SetError(DOCDRV::E_OUT_OF_MEMORY, "ConvertColors");
  }
  if (rc < -1) return SetError(rc, "ConvertColors");
  return rc;
}

} // namespace Tarvoni
