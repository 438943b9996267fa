// ConvertColors: the colour operators of the open page's content, and of
// the templates and coloured tiling patterns it draws, become gray
// operators of the same length, written back into the content streams.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "foundation/drv_compr_stream.h"
#include "foundation/drv_object_types.h"
#include "tarvoni/document/pdf_object_access.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/document/pdf_template.h"
#include "tarvoni/interpreter/content_errors.h"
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

bool IsSpace(char c) { return static_cast<std::uint8_t>(c) <= 0x20; }

// A non-blank content stream and where it begins in the text the
// interpreter reads. That text has a line end between two streams, which
// is no byte of either: the k-th stream begins k - 1 bytes after the
// streams before it.
struct TJoinedStream {
  DOCDRV::CStreamObj* Stream;
  std::size_t Start;
};

// The bytes of one stream that an operator's text covers.
struct TSpanPart {
  std::uint8_t* Data;
  std::size_t Length;
};

// The parts of the text [at, at + span) that lie in the streams, in order;
// the line ends between the streams are left out.
std::vector<TSpanPart> SpanParts(const std::vector<TJoinedStream>& streams, std::size_t at, std::size_t span) {
  std::vector<TSpanPart> parts;
  const std::size_t end = at + span;
  // From the stream the text starts in (the streams are in the order of their starts).
  auto s = std::upper_bound(streams.begin(), streams.end(), at,
                            [](std::size_t offset, const TJoinedStream& stream) { return offset < stream.Start; });
  if (s != streams.begin()) --s;
  for (; s != streams.end() && s->Start < end; ++s) {
    const std::size_t size = s->Stream->GetSize();
    const std::size_t from = std::max(at, s->Start), to = std::min(end, s->Start + size);
    if (from < to) parts.push_back(TSpanPart{s->Stream->GetBuffer(0) + (from - s->Start), to - from});
  }
  return parts;
}

// Lays the words of `text` into the parts, a space between two words of
// one part and the rest of each part blank: a stream end separates two
// tokens, so no word may be cut by it. False when the words do not fit.
bool LayWords(const std::string& text, std::vector<std::string>& laid, const std::vector<TSpanPart>& parts) {
  laid.clear();
  for (const TSpanPart& part : parts) laid.emplace_back(part.Length, ' ');
  std::size_t part = 0, used = 0;
  for (std::size_t i = 0; i < text.size();) {
    if (IsSpace(text[i])) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < text.size() && !IsSpace(text[j])) ++j;
    const std::size_t length = j - i;
    while (part < parts.size() && used + (used ? 1 : 0) + length > parts[part].Length) {
      ++part;
      used = 0;
    }
    if (part == parts.size()) return false;
    if (used) ++used;
    laid[part].replace(used, length, text, i, length);
    used += length;
    i = j;
  }
  return true;
}

// Writes a rewritten operator back into the streams its text covers. Text
// that lies in one stream replaces its bytes one for one; text cut by a
// stream end takes the first of the new texts whose words fit the parts.
std::int32_t WriteEdit(const std::vector<TJoinedStream>& streams, std::size_t at,
                       const std::vector<std::string>& texts) {
  if (texts.empty()) return 0;
  const std::vector<TSpanPart> parts = SpanParts(streams, at, texts.front().size());
  if (parts.size() == 1 && parts[0].Length == texts.front().size()) {
    std::memcpy(parts[0].Data, texts.front().data(), parts[0].Length);
    return 0;
  }
  std::vector<std::string> laid;
  for (const std::string& text : texts) {
    if (!LayWords(text, laid, parts)) continue;
    for (std::size_t i = 0; i < parts.size(); ++i) std::memcpy(parts[i].Data, laid[i].data(), parts[i].Length);
    return 0;
  }
  return kErrUndefinedOperator;  // as a new text longer than the operator's
}

// Templates inside templates deeper than this are left as they are.
constexpr int kMaxConvertedFormDepth = 28;

// Converts the content of one page or template in place, then the
// templates and the engine's coloured tiling patterns it draws, each once
// (a pattern is a template of its own). The interpreter's result, or the first
// below -1 of a template.
std::int32_t ConvertTemplateColors(IObjectWriter& pdf, DOCDRV::CErrLog* log, CPDFTemplate& target, std::int32_t flags,
                                   float adjust, std::vector<const void*>& converted, int depth) {
  // Plain content in every stream; the pieces the interpreter reads and
  // where each non-blank stream begins in the text it makes of them.
  std::vector<TJoinedStream> streams;
  TContentPieces pieces;
  TContentStreams sources;  // where the interpreter's repairs go back to
  std::size_t total = 0;
  for (DOCDRV::CStreamObj* stream : target.ContentList()) {
    // Data under a filter that cannot be undone holds no content to convert.
    if (!stream || StreamIsOpaque(stream)) continue;
    stream->Decompress();
    const std::uint32_t size = stream->GetSize();
    const std::uint8_t* data = size ? stream->GetBuffer(0) : nullptr;
    if (!data || IsBlank(data, size)) continue;
    if (!streams.empty()) ++total;  // the line end the interpreter puts between two streams
    streams.push_back(TJoinedStream{stream, total});
    pieces.emplace_back(data, data + size);
    sources.push_back(stream);
    total += size;
  }
  CColorConvert receiver(flags, adjust);
  CPDFParser parser(log, std::make_shared<CTemplateResources>(target), std::move(pieces), receiver,
                    std::move(sources));
  const std::int32_t rc = parser.Parse();
  const std::uint8_t* base = parser.ContentStart();
  // A stream other pages or templates show too is edited in a copy of
  // this target's own (the same bytes, so every offset stays).
  if (!receiver.Edits.empty())
    for (TJoinedStream& joined : streams) joined.Stream = target.OwnContentStream(pdf, joined.Stream);
  for (const CColorConvert::TEdit& edit : receiver.Edits) {
    const std::int32_t written = WriteEdit(streams, static_cast<std::size_t>(edit.At - base), edit.Texts);
    if (written < 0) return written;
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
    const std::int32_t nested = ConvertTemplateColors(pdf, log, *form, flags, adjust, converted, depth + 1);
    if (nested < -1) return nested;
  }
  return rc;
}
} // namespace

std::int32_t CPDF::ConvertColors(std::int32_t flags, const float* adjust) {
  // The page, or a template begun with or without a page.
  CPDFTemplate* target = OpenTarget();
  if (!target) return SetError(EngineErr::kNoOpenPage, "ConvertColors");
  std::int32_t rc = 0;
  bool drawing = false;
  try {
    // The content written so far becomes readable; the drawing goes on
    // afterwards as it was, writing its colours again.
    drawing = FlushDrawing();
    std::vector<const void*> converted{target};
    rc = ConvertTemplateColors(*this, &ErrLog(), *target, flags, adjust ? *adjust : 0.0f, converted, 0);
  } catch (const DOCDRV::CDrvException& e) {
    rc = e.Code();
  } catch (const std::bad_alloc&) {
    rc = DOCDRV::E_OUT_OF_MEMORY;
  }
  if (drawing) ResumeDrawing(true);
  if (rc < -1) return SetError(rc, "ConvertColors");
  return rc;
}

} // namespace Tarvoni

