// libFuzzer target for the row decoders of the image reader: the first 16
// bytes choose the filter, its decode parameters, the image size, the row
// length and the destination size; the rest is the stream data. Every row
// is pulled and read whole; when the decoder wants the whole stream, it is
// decoded whole and read back through the raw decoder as the reader does.
//
// Layout of the head:
//   0      filter (raw, RunLength, LZW, Flate, DCT, JPX, CCITT), bit 6: parameters of
//          another kind, bit 7: no parameters
//   1      predictor (low nibble picks one, odd ones included), high nibble: colors
//   2      bits per component (low nibble picks one), high nibble: early change / CCITT flags
//   3, 4   columns
//   5      CCITT K (signed)
//   6, 7   width - 1 (12 bits)
//   8, 9   height - 1 (12 bits)
//   10     row length: 0 computed from width, colors and bits; else computed + (signed) 11
//   11     row length delta
//   12     target (0 RGB, 1 CMYK, 2 gray), CCITT rows (bit 7: from height)
//   13, 14 destination width and height as a fraction of the image's (1/16 steps, 0 = same)
//   15     CCITT: DamagedRowsBeforeError
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "foundation/drv_compr_stream.h"
#include "foundation/drv_decode_params.h"
#include "foundation/drv_exception.h"
#include "image/drv_scanline_decoder.h"

using namespace DOCDRV;

namespace {

constexpr std::uint32_t kFilters[] = {dfNone, dfRunLengthDecode, dfLZWDecode, dfFlateDecode,
                                      dfDCTDecode, dfJPXDecode, dfCCITTFaxDecode};
constexpr std::int32_t kPredictors[] = {1, 2, 10, 11, 12, 13, 14, 15, 0, 3, 9, 16, 255, -1, 12, 2};
constexpr std::int32_t kBits[] = {1, 2, 4, 8, 16, 8, 8, 1, 0, 3, 5, 7, 12, 32, -8, 255};

std::uint32_t Scaled(std::uint32_t size, std::uint8_t fraction) {
  if (fraction == 0) return size;
  const std::uint64_t v = static_cast<std::uint64_t>(size) * (fraction & 0x1F) / 16;
  return v == 0 ? 1 : static_cast<std::uint32_t>(v);
}

// Reads every byte of the row, so that the sanitizers see a row shorter than
// the length the decoder claims.
void Touch(const std::uint8_t* row, std::uint32_t length) {
  if (!row) std::abort();
  volatile std::uint8_t sink = 0;
  for (std::uint32_t i = 0; i < length; ++i) sink = static_cast<std::uint8_t>(sink + row[i]);
  (void)sink;
}

void PullRows(CLR::IScanlineDecoder& decoder) {
  // Decoders may change the size while starting (DCT scaling, JPX header):
  // keep what the run may read bounded all the same.
  if (static_cast<std::uint64_t>(decoder.Height()) * decoder.RowLength() > (64u << 20)) return;
  decoder.OutBitsPerComponent();
  decoder.OutComponents();
  decoder.ZeroBitValue();
  for (std::uint32_t r = 0; r < decoder.Height(); ++r) {
    decoder.HasMoreRows();
    Touch(decoder.NextRow(), decoder.RowLength());
  }
  decoder.AcceptRowLength(decoder.RowLength());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 16 || size > (1u << 20)) return 0;
  const std::uint32_t filter = kFilters[(data[0] & 0x3F) % (sizeof(kFilters) / sizeof(kFilters[0]))];
  const bool withParams = (data[0] & 0x80) == 0;
  const std::int32_t predictor = kPredictors[data[1] & 0x0F];
  const std::int32_t colors = data[1] >> 4;
  const std::int32_t bits = kBits[data[2] & 0x0F];
  const std::int32_t columns = data[3] << 8 | data[4];
  const std::uint32_t width = 1 + ((data[6] << 8 | data[7]) & 0xFFF);
  const std::uint32_t height = 1 + ((data[8] << 8 | data[9]) & 0xFFF);
  // A few megapixels at most, so that one input runs quickly.
  if (static_cast<std::uint64_t>(width) * height > (4u << 20)) return 0;
  const std::uint32_t compColors = colors ? static_cast<std::uint32_t>(colors) : 1;
  const std::uint32_t compBits = bits > 0 && bits <= 16 ? static_cast<std::uint32_t>(bits) : 8;
  std::int64_t rowBytes = (static_cast<std::int64_t>(width) * compColors * compBits + 7) / 8;
  if (data[10] != 0) rowBytes += static_cast<std::int8_t>(data[11]);
  if (rowBytes < 0) rowBytes = 0;
  if (static_cast<std::uint64_t>(rowBytes) * height > (64u << 20)) return 0;
  const std::int32_t target = data[12] % 3;
  const std::uint32_t destWidth = Scaled(width, data[13]);
  const std::uint32_t destHeight = Scaled(height, data[14]);

  std::unique_ptr<CBaseDecodeParams> params;
  // Bit 6 of the filter byte hands the decoder the parameters of another
  // filter kind, which it must ignore.
  std::uint32_t paramsOf = filter;
  if (data[0] & 0x40) paramsOf = filter == dfFlateDecode ? dfCCITTFaxDecode : dfFlateDecode;
  if (withParams) {
    if (paramsOf == dfLZWDecode || paramsOf == dfFlateDecode) {
      auto* p = new CFlateDecodeParams();
      params.reset(p);
      p->Predictor = predictor;
      p->Colors = colors;
      p->BitsPerComponent = bits;
      p->Columns = columns;
      p->EarlyChange = (data[2] >> 4) % 3;
    } else if (paramsOf == dfCCITTFaxDecode) {
      auto* p = new CCCITTDecodeParams();
      params.reset(p);
      p->K = static_cast<std::int8_t>(data[5]);
      p->Columns = columns;
      p->BlackIs1 = (data[2] >> 4) & 1;
      p->EncodedByteAlign = (data[2] >> 5) & 1;
      p->EndOfBlock = (data[2] >> 6) & 1;
      p->EndOfLine = (data[2] >> 7) & 1;
      p->Rows = (data[12] & 0x80) ? static_cast<std::int32_t>(height) : (data[12] >> 2);
      p->DamagedRowsBeforeError = data[15];
    } else if (paramsOf == dfDCTDecode) {
      auto* p = new CDCTDecodeParams();
      params.reset(p);
      p->ColorTransform = (data[2] >> 4) % 3;
    }
  }

  CComprStream stream(0);
  if (size > 16 && stream.Write(data + 16, static_cast<std::uint32_t>(size - 16)) < 0) return 0;
  stream.Seek(0);

  CLR::TScanlineRows rows;
  try {
    std::unique_ptr<CLR::IScanlineDecoder> decoder(CLR::CreateScanlineDecoder(filter, rows));
    if (!decoder) return 0;
    decoder->SetDecodeParams(params.get());
    const std::uint32_t rb = static_cast<std::uint32_t>(rowBytes);
    if (decoder->NeedsWholeStream(rb)) {
      CComprStream whole(128);
      const std::uint64_t total = static_cast<std::uint64_t>(rb) * height;
      if (!decoder->DecodeWhole(stream, whole, static_cast<std::uint32_t>(total))) return 0;
      if (whole.GetSize() > total) std::abort();
      std::unique_ptr<CLR::IScanlineDecoder> raw(CLR::CreateScanlineDecoder(dfNone, rows));
      raw->SetDecodeParams(nullptr);
      whole.Seek(0);
      if (raw->Start(whole, width, height, rb, target, destWidth, destHeight)) PullRows(*raw);
      return 0;
    }
    if (decoder->Start(stream, width, height, rb, target, destWidth, destHeight)) PullRows(*decoder);
    // A decoder is restarted for every stream it reads: once more on the
    // same data with the sides swapped, and the whole-stream path on it too.
    stream.Seek(0);
    const std::uint32_t swappedRow =
        static_cast<std::uint32_t>((static_cast<std::uint64_t>(height) * compColors * compBits + 7) / 8);
    if (decoder->Start(stream, height, width, swappedRow, (target + 1) % 3, destHeight, destWidth)) {
      if (decoder->Height()) Touch(decoder->NextRow(), decoder->RowLength());
    }
    stream.Seek(0);
    CComprStream whole(128);
    decoder->DecodeWhole(stream, whole, static_cast<std::uint32_t>(static_cast<std::uint64_t>(rb) * height));
  } catch (const CDrvException& e) {
    // Out of memory is the only exception a decoder may throw.
    if (e.Code() != E_OUT_OF_MEMORY) std::abort();
  }
  return 0;
}
