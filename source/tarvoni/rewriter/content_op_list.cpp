/*
 * Keeps operations as two parallel arrays, a kind byte and a record pointer under the same index.
 * AddOp looks up the size with RecordSize and draws the record from the pool through Alloc, which
 * CopyString uses too, so a failed allocation surfaces as an exception and not as a null pointer.
 */
#include "tarvoni/rewriter/content_op_list.h"

#include <cstring>
#include <limits>

#include "foundation/drv_exception.h"

namespace Tarvoni {

ContentOpList::ContentOpList() : m_Pool(8, 131072) {}

std::uint32_t ContentOpList::RecordSize(std::uint8_t kind) noexcept {
  switch (kind) {
    case okBeginMarkedContent: return sizeof(MarkedContentRecord);
    case okClipPaintPath:
    case okPaintPath: return sizeof(PathRecord);
    case okDrawImage: return sizeof(ImageRecord);
    case okPaintShading: return sizeof(ShadingRecord);
    case okDrawPostScript: return sizeof(PostScriptRecord);
    case okDrawForm:
    case okDrawGroupForm: return sizeof(FormRecord);
    case okSetExtGState: return sizeof(ExtGStateRecord);
    case okInlineImage: return sizeof(InlineImageRecord);
    case okSetCharWidth:
    case okSetCacheDevice: return sizeof(GlyphMetricRecord);
    case okMarkPoint: return sizeof(MarkPointRecord);
    case okConcatMatrix: return sizeof(MatrixRecord);
    case okSetCharSpacing:
    case okSetFlatness:
    case okSetLineCap:
    case okSetLineJoin:
    case okSetLineWidth:
    case okSetMiterLimit:
    case okSetIntent:
    case okSetTextRender:
    case okSetHorzScaling:
    case okSetWordSpacing: return sizeof(OneValueRecord);
    case okSetFillColor:
    case okSetStrokeColor: return sizeof(ColorRecord);
    case okSetFillColorSpace:
    case okSetStrokeColorSpace: return sizeof(ColorSpaceRecord);
    case okSetFillPattern:
    case okSetStrokePattern: return sizeof(PatternRecord);
    case okSetFont: return sizeof(FontRecord);
    case okSetDash: return sizeof(DashRecord);
    case okShowText: return sizeof(ShowTextRecord);
    // Kinds such as okSaveGState carry no operands; the 0 makes AddOp store a null record for
    // them.
    default: return 0;
  }
}

void* ContentOpList::Alloc(std::size_t size) {
  // The pool takes a 32-bit size, so a larger request would be cut short by the cast below.
  if (size > std::numeric_limits<std::uint32_t>::max() - 16) throw DOCDRV::CDrvException(DOCDRV::E_OUT_OF_MEMORY);
  void* p = m_Pool.Alloc(static_cast<std::uint32_t>(size ? size : 1));
  if (!p) throw DOCDRV::CDrvException(DOCDRV::E_OUT_OF_MEMORY);
  return p;
}

const char* ContentOpList::CopyString(const char* text, std::size_t length) {
  auto* out = static_cast<char*>(Alloc(length + 1));
  // With length 0 the text is not read and may be null; the result is then an empty string.
  if (length) std::memcpy(out, text, length);
  out[length] = 0;
  return out;
}

void* ContentOpList::AddOp(std::uint8_t kind) {
  const std::uint32_t size = RecordSize(kind);
  void* record = size ? Alloc(size) : nullptr;
  // Fields the caller leaves unset read as zero or null.
  if (record) std::memset(record, 0, size);
  // Both arrays grow together, null records included, so that indexes keep matching.
  m_Kinds.push_back(kind);
  m_Records.push_back(record);
  return record;
}

} // namespace Tarvoni
