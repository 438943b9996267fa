/*
 * Replaces LZW data of an imported stream by Flate or plain data and makes its dictionary fit. The
 * filter chain is examined first, then the data is decoded and packed in separate buffers, and the
 * stream is changed only when nothing can fail in those steps any more.
 */
#include "tarvoni/document/imported_stream_recode.h"

#include <cstdlib>
#include <vector>

#include "foundation/drv_decode_params.h"
#include "foundation/drv_flate_compress.h"
#include "tarvoni/document/imported_value.h"
#include "tarvoni/document/pdf_imported_object.h"
#include "tarvoni/document/pdf_key_node.h"

namespace Tarvoni {

bool RecodeImportedLZWStream(CPDFImportedObject& stream, CPDFKeyStore& keys, std::int32_t level) {
  if (stream.Kind() != CPDFImportedObject::kStream || stream.Data().empty()) return false;
  const CImportedValue dict = CImportedValue::Of(&stream);
  DOCDRV::CFilterList chain;
  if (!dict.FilterChain(chain)) return false;
  bool lzw = false;
  for (const DOCDRV::TFilterEntry* e = chain.Head(); e; e = e->Next) {
    switch (e->Code) {
      case DOCDRV::dfLZWDecode: lzw = true; break;
      case DOCDRV::dfASCII85Decode: case DOCDRV::dfASCIIHexDecode:
      case DOCDRV::dfFlateDecode: case DOCDRV::dfRunLengthDecode: break;
      default: return false;
    }
  }
  if (!lzw) return false;
  std::vector<std::uint8_t> data;
  if (!dict.DecodedData(data)) return false;
  // Level 0, empty data and metadata all lead to storage without a filter.
  const bool flate = level > 0 && !data.empty() && !dict.Get("/Type").IsName("/Metadata");
  if (flate) {
    std::uint8_t* packed = nullptr;
    std::uint32_t size = 0, capacity = 0;
    if (DOCDRV::FlateCompressBuffer(data.data(), static_cast<std::uint32_t>(data.size()), level, &packed, &size,
                                    &capacity) < 0)
      return false;
    stream.Data().assign(packed, packed + size);
    std::free(packed);
  } else {
    stream.Data() = std::move(data);
  }
  // The data was replaced, so a digest noted for the former bytes no longer applies. The old
  // decode parameters must go as well, or a reader would apply a predictor that has already been
  // undone.
  stream.HasDigest = false;
  stream.RemoveKey("/Filter", 7);
  stream.RemoveKey("/DecodeParms", 12);
  if (flate) keys.AddName(&stream, nullptr, "/Filter", "/FlateDecode");
  return true;
}

} // namespace Tarvoni
