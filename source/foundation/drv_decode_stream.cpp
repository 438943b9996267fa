#include "foundation/drv_decode_stream.h"

#include <atomic>
#include <cstdlib>

#include "foundation/drv_exception.h"
#include "foundation/drv_stream_errors.h"
#include "foundation/drv_stream_filters.h"

namespace DOCDRV {

namespace {

std::atomic<TImageFilterDecoder> g_ImageDecoders[4] = {};

int DecoderSlot(std::uint32_t code) {
  switch (code) {
    case dfCCITTFaxDecode: return 0;
    case dfDCTDecode: return 1;
    case dfJBIG2Decode: return 2;
    case dfJPXDecode: return 3;
    default: return -1;
  }
}

bool EndsJpeg(std::uint8_t c) {
  if (c == 0xA0 || c < 0x21) return true;
  switch (c) {
    case '(': case ')': case '<': case '>': case '[': case ']': case '/': case '%': case '{': case '}':
      return true;
    default:
      return false;
  }
}

// Finds the JPEG data of an inline image: from the first 0xFF byte to the
// first end marker followed by white space or a delimiter. Returns the
// consumed count; start and length receive the JPEG bytes.
std::uint32_t DelimitJpeg(const std::uint8_t* data, std::uint32_t size, std::uint32_t& start,
                          std::uint32_t& length) {
  start = 0;
  while (start < size && data[start] != 0xFF) ++start;
  if (start == size) {
    length = 0;
    return size;
  }
  std::uint32_t end = size;
  for (std::uint32_t i = start; i + 1 < size; ++i) {
    if (data[i] == 0xFF && data[i + 1] == 0xD9 && (i + 2 == size || EndsJpeg(data[i + 2]))) {
      end = i + 2;
      break;
    }
  }
  length = end - start;
  return end;
}

} // namespace

void SetImageFilterDecoder(std::uint32_t code, TImageFilterDecoder decoder) {
  int slot = DecoderSlot(code);
  if (slot >= 0) g_ImageDecoders[slot].store(decoder);
}

std::int32_t DecodeStream(TDecodeBuffer& r, std::uint32_t flags, bool& owned, bool& tableOwned,
                          CFilterList& chain, bool mark) {
  if (flags & kDecodeProbeOnly) {
    // The probe only decodes the JBIG2 globals and reports the first filter.
    TFilterEntry* first = chain.Head();
    if (first && first->Code == dfJBIG2Decode && first->Params &&
        first->Params->Kind == CBaseDecodeParams::kJBIG2) {
      auto* p = static_cast<CJBIG2DecodeParams*>(first->Params);
      if (p->Globals) {
        std::int32_t res = p->Globals->Recompress(0, true);
        if (res < 0) return res;
        r.GlobalsData = p->Globals->GetBuffer(0);
        r.GlobalsSize = p->Globals->CStream::GetSize();
      }
    }
    r.StopCode = r.CurrentCode = first ? first->Code : 0;
    return -1;
  }

  std::int32_t consumedResult = -1;
  auto report = [&](std::uint32_t consumed) {
    if (consumedResult < 0) consumedResult = static_cast<std::int32_t>(consumed);
  };
  auto result = [&]() { return consumedResult < 0 ? 0 : consumedResult; };
  r.StopCode = 0;
  for (TFilterEntry* e = chain.Head(); e; e = e->Next) {
    r.CurrentCode = e->Code;
    std::uint32_t consumed = 0;
    std::int32_t n = 0;
    bool endsHere = false;
    switch (e->Code) {
      case dfNone:
      case dfCrypt:
      case dfNamed:
        continue;
      case dfASCII85Decode:
        n = ASCII85DecodeFilter(r.Data, r.Size, owned, consumed, false);
        break;
      case dfASCIIHexDecode:
        n = ASCIIHexDecodeFilter(r.Data, r.Size, owned, consumed, false);
        break;
      case dfRunLengthDecode:
        n = RunLengthDecodeFilter(r.Data, r.Size, owned, consumed, false);
        break;
      case dfLZWDecode:
      case dfFlateDecode: {
        const CFlateDecodeParams* p = FlateParams(*e);
        if (e->Code == dfLZWDecode) {
          n = LZWDecodeFilter(r.Data, r.Size, p ? p->EarlyChange : 1, owned, consumed, false);
        } else {
          std::uint64_t rowBytes = (static_cast<std::uint64_t>(r.Bits > 0 ? r.Bits : 0) *
                                        static_cast<std::uint64_t>(r.Width > 0 ? r.Width : 0) + 7) / 8;
          std::uint64_t expected = rowBytes * static_cast<std::uint64_t>(r.Height > 0 ? r.Height : 0);
          // PNG predictors put a tag byte before each row.
          if (p && p->Predictor >= 10 && expected > 0) expected += static_cast<std::uint64_t>(r.Height);
          // The image size only sizes the first buffer; an absurd one is ignored.
          if (expected > 0x7FFFFFFEull) expected = 0;
          n = FlateDecode(r.Data, r.Size, static_cast<std::uint32_t>(expected), owned, consumed, false);
        }
        if (n > 0 && p && p->Predictor > 1) {
          n = DecodePredictor(r.Data, static_cast<std::uint32_t>(n), p->Predictor, p->BitsPerComponent,
                              p->Colors, p->Columns);
          if (n < 0) {
            std::free(r.Data);
            r.Data = nullptr;
            r.Size = 0;
            owned = false;
          }
        }
        break;
      }
      case dfDCTDecode: {
        std::uint32_t start = 0, length = r.Size;
        if (!owned && mark) {
          consumed = DelimitJpeg(r.Data, r.Size, start, length);
          r.Data += start;
          r.Size = length;
          report(consumed);
        }
        bool mustDecode = (r.ColorModel != csDeviceRGB && r.ColorModel != csDeviceGray) ||
                          (flags & kDecodeDCTAlways);
        if (!mustDecode) {
          r.StopCode = dfDCTDecode;
          return result();
        }
        TImageFilterDecoder d = g_ImageDecoders[DecoderSlot(dfDCTDecode)].load();
        if (!d) return ERR_UNSUPPORTED_FILTER;
        n = d(r, *e, owned, tableOwned, consumed);
        break;
      }
      case dfJPXDecode: {
        if (!(flags & kDecodeDCTAlways) || (flags & kDecodeKeepJPX)) {
          r.StopCode = dfJPXDecode;
          return result();
        }
        TImageFilterDecoder d = g_ImageDecoders[DecoderSlot(dfJPXDecode)].load();
        if (!d) return ERR_UNSUPPORTED_FILTER;
        n = d(r, *e, owned, tableOwned, consumed);
        if (n < 0 && n != E_OUT_OF_MEMORY) {
          // Data the decoder cannot read stays encoded for the caller.
          r.StopCode = dfJPXDecode;
          return result();
        }
        break;
      }
      case dfCCITTFaxDecode:
      case dfJBIG2Decode: {
        TImageFilterDecoder d = g_ImageDecoders[DecoderSlot(e->Code)].load();
        if (!d) return ERR_UNSUPPORTED_FILTER;
        // JBIG2 data is read whole: what it consumed is its encoded size,
        // not the size of the bitmap that replaces it.
        const std::uint32_t encodedSize = r.Size;
        try {
          n = d(r, *e, owned, tableOwned, consumed);
        } catch (const CDrvException& ex) {
          return ex.Code();
        } catch (...) {
          return E_UNKNOWN_ERROR;
        }
        if (e->Code == dfJBIG2Decode) {
          if (n >= 0) {
            consumed = encodedSize;
            r.Invert = !r.Invert;
          }
          endsHere = true;
        }
        break;
      }
      default:
        return ERR_UNSUPPORTED_FILTER;
    }
    if (n < 0) return n;
    // The general decoders hand over their buffer through the data field;
    // an empty result is null and still the decoder's own.
    if (e->Code != dfDCTDecode && e->Code != dfJPXDecode && e->Code != dfCCITTFaxDecode &&
        e->Code != dfJBIG2Decode) {
      r.Size = static_cast<std::uint32_t>(n);
      owned = true;
    }
    report(consumed);
    if (mark) e->Code = dfNone;
    // Empty data goes on through the chain like any other: an image filter
    // after it still stops the chain (or fails) as it would on data, so the
    // caller learns that the image is JPEG or JPEG 2000 data, not samples.
    if (endsHere) break;
  }
  return result();
}

} // namespace DOCDRV
