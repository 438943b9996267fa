// ConvertColors: the colour operators of the open page's content, and of
// the templates and coloured tiling patterns it draws, become gray
// operators of the same length, written back into the content streams.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "foundation/drv_compr_stream.h"
#include "foundation/drv_object_types.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/engine_errors.h"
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

// Templates inside templates deeper than this are left as they are.
constexpr int kMaxConvertedFormDepth = 28;

// Converts the content of one page or template in place, then the
// templates and the engine's coloured tiling patterns it draws, each once
// (a pattern is a template of its own). The interpreter's result, or the first
// below -1 of a template.
std::int32_t ConvertTemplateColors(DOCDRV::CErrLog* log, CPDFTemplate& target, std::int32_t flags, float adjust,
                                   std::vector<const void*>& converted, int depth) {
  // Plain content in every stream; the pieces the interpreter reads and
  // where each non-blank stream begins in the text it makes of them.
  std::vector<DOCDRV::CStreamObj*> streams;
  std::vector<std::size_t> offsets;
  TContentPieces pieces;
  std::size_t total = 0;
  for (DOCDRV::CStreamObj* stream : target.ContentList()) {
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
  CColorConvert receiver(flags, adjust);
  CPDFParser parser(log, std::make_shared<CTemplateResources>(target), std::move(pieces), receiver);
  const std::int32_t rc = parser.Parse();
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
  if (rc < -1 || depth >= kMaxConvertedFormDepth) return rc;
  for (CPDFResGroup* g = target.Resources().First(); g; g = g->Next) {
    if (!g->Resource) continue;
    const std::int32_t type = g->Resource->GetType();
    if (type != DOCDRV::otTemplate && type != DOCDRV::otPattern) continue;
    auto* form = dynamic_cast<CPDFTemplate*>(g->Resource);
    if (!form || std::find(receiver.Forms.begin(), receiver.Forms.end(), form) == receiver.Forms.end()) continue;
    if (std::find(converted.begin(), converted.end(), form) != converted.end()) continue;
    converted.push_back(form);
    const std::int32_t nested = ConvertTemplateColors(log, *form, flags, adjust, converted, depth + 1);
    if (nested < -1) return nested;
  }
  return rc;
}
} // namespace

std::int32_t CPDF::ConvertColors(std::int32_t flags, const float* adjust) {
  if (!m_OpenPage) return SetError(EngineErr::kNoOpenPage, "ConvertColors");
  CPDFTemplate* target = OpenTarget();
  std::int32_t rc = 0;
  try {
    FinishDrawing();  // the content written so far becomes readable
    std::vector<const void*> converted{target};
    rc = ConvertTemplateColors(&ErrLog(), *target, flags, adjust ? *adjust : 0.0f, converted, 0);
  } catch (const DOCDRV::CDrvException& e) {
    return SetError(e.Code(), "ConvertColors");
  } catch (const std::bad_alloc&) {
    return SetError(DOCDRV::E_OUT_OF_MEMORY, "ConvertColors");
  }
  if (rc < -1) return SetError(rc, "ConvertColors");
  return rc;
}

} // namespace Tarvoni

