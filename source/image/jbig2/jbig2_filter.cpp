/*
 * Connects the JBIG2 decoder to the stream filters and caches decoded globals in the decode
 * parameters. The filter opens a decoder through OpenJBIG2WithGlobals, decodes the page at the
 * size given by the buffer, and swaps the result in for the compressed bytes. Globals are decoded
 * under one mutex while the parameters hold no segments; later images borrow the cached ones.
 */
#include "image/jbig2/jbig2_filter.h"

#include <cstdlib>
#include <mutex>

#include "foundation/drv_decode_stream.h"
#include "foundation/drv_exception.h"
#include "image/image_errors.h"
#include "image/jbig2/jbig2_decoder.h"

namespace DOCDRV {

namespace {
// Guards the first decoding of globals that images of several threads share.
std::mutex g_GlobalsMutex;

void AddGlobalSegments(CJBIG2DecodeParams& params, const std::uint8_t* data, std::size_t size, CErrLog* log) {
  CJB2SegmentList list;
  {
    CJB2Decoder decoder(log, nullptr);
    decoder.DecodeGlobals(size ? data : nullptr, size, list);
  }
  for (std::unique_ptr<CJB2Segment>& segment : list.TakeAll()) {
    // Released only after the add, so the list still owns the segment if AddSegment throws.
    params.AddSegment(segment.get());
    segment.release();
  }
}

void CacheGlobals(CJBIG2DecodeParams& params, CErrLog* log) {
  CStreamObj* globals = params.Globals;
  // Asked before Recompress, so it describes the stream as it arrived.
  const bool fromInputFile = globals->GetSource() != nullptr;
  const std::int32_t rc = globals->Recompress(0, false);
  if (rc < 0) throw CDrvException(rc);
  const std::uint32_t size = globals->CStream::GetSize();
  AddGlobalSegments(params, size ? globals->GetBuffer(0) : nullptr, size, log);
  if (fromInputFile) globals->FreeBuffer();
}
} // namespace

void OpenJBIG2WithGlobals(CJB2Decoder& decoder, const std::uint8_t* data, std::size_t size,
                          CJBIG2DecodeParams* params, CErrLog* log) {
  if (!params || (!params->Globals && params->NumSegments == 0)) {
    decoder.Open(data, size, nullptr);
    return;
  }
  // Held over both the check and the decoding, so a second thread waits and then finds the
  // segments ready.
  std::lock_guard<std::mutex> lock(g_GlobalsMutex);
  if (params->NumSegments == 0 && params->Globals) CacheGlobals(*params, log);
  // The decoder keeps this array without copying it, so the parameters must outlive its use.
  decoder.Open(data, size, params->Segments, params->NumSegments);
}

void SetJBIG2Globals(CJBIG2DecodeParams& params, const std::uint8_t* data, std::size_t size, CErrLog* log) {
  std::lock_guard<std::mutex> lock(g_GlobalsMutex);
  if (params.NumSegments == 0) AddGlobalSegments(params, data, size, log);
}

namespace {

std::int32_t DecodeJBIG2Filter(TDecodeBuffer& r, const TFilterEntry& entry, bool& owned, bool&,
                               std::uint32_t& consumed) {
  auto* params = entry.Params && entry.Params->Kind == CBaseDecodeParams::kJBIG2
                     ? static_cast<CJBIG2DecodeParams*>(entry.Params)
                     : nullptr;
  if (r.Width <= 0 || r.Height <= 0) return ImgErr::ReadingImage;
  std::size_t bytes = 0;
  std::uint8_t* page = nullptr;
  {
    // The scope ends the decoder before its input may be freed; the detached page survives it.
    CJB2Decoder decoder(nullptr, nullptr);
    OpenJBIG2WithGlobals(decoder, r.Data, r.Size, params, nullptr);
    decoder.DecodePage(r.Width, r.Height);
    page = decoder.DetachPage(bytes);
  }
  if (!page) return E_OUT_OF_MEMORY;
  // The decoder read this buffer in place, so it is freed only now, and only if the stream owned
  // it. On the error returns above it is left untouched.
  if (owned) std::free(r.Data);
  consumed = r.Size;
  r.Data = page;
  r.Size = static_cast<std::uint32_t>(bytes);
  owned = true;
  return static_cast<std::int32_t>(bytes);
}

} // namespace

void InstallJBIG2FilterDecoder() { SetImageFilterDecoder(dfJBIG2Decode, DecodeJBIG2Filter); }

} // namespace DOCDRV
