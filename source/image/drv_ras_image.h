#pragma once

#include <atomic>
#include <cstdint>

#include "foundation/drv_compr_stream.h"
#include "foundation/drv_mempool.h"
#include "image/drv_scanline_decoder.h"

namespace DOCDRV {

class CErrLog;
class IImageColorSpace;

namespace CLR {
class IColorConv;
}

// Spreads the next decoded row of a decoder into one byte per sample
// (count samples); zero and one are the bytes 0 and 1 bits stand for.
// Returns the samples: the sample buffer, or the decoder's row itself.
using TUnpackRow = const std::uint8_t* (*)(CLR::IScanlineDecoder& decoder, std::uint8_t* samples,
                                           std::uint32_t count, std::uint8_t zero, std::uint8_t one);

// Unpackers by bits per sample, most significant bits first.
const std::uint8_t* UnpackBits1(CLR::IScanlineDecoder&, std::uint8_t*, std::uint32_t, std::uint8_t, std::uint8_t);
const std::uint8_t* UnpackIndex2(CLR::IScanlineDecoder&, std::uint8_t*, std::uint32_t, std::uint8_t, std::uint8_t);
const std::uint8_t* UnpackScaled2(CLR::IScanlineDecoder&, std::uint8_t*, std::uint32_t, std::uint8_t, std::uint8_t);
const std::uint8_t* UnpackIndex4(CLR::IScanlineDecoder&, std::uint8_t*, std::uint32_t, std::uint8_t, std::uint8_t);
const std::uint8_t* UnpackScaled4(CLR::IScanlineDecoder&, std::uint8_t*, std::uint32_t, std::uint8_t, std::uint8_t);
const std::uint8_t* UnpackSamples8(CLR::IScanlineDecoder&, std::uint8_t*, std::uint32_t, std::uint8_t, std::uint8_t);
const std::uint8_t* UnpackSamples16(CLR::IScanlineDecoder&, std::uint8_t*, std::uint32_t, std::uint8_t, std::uint8_t);

// The image reader of the renderer: turns the stream of one image XObject
// into a table of rows in the target's layout (RGB 3, CMYK 4 or gray 1 byte
// per pixel, one more for alpha when the image is masked), scaled to about
// its size on the page while reading when it is drawn smaller than twice its
// own size.
//
// The caller fills the description fields (size, bits per component,
// components, colour space, Decode array, masks, stencil colour), decodes the
// soft-mask reader first (soft-mask mode, gray) and then this reader. The
// rows live until the next Decode or the reader's destruction; the first row
// of the image is the last entry of the table.
//
// Bad data never throws: problems go to the error log (source
// "image/drv_scanline_decoder") and Decode returns false. Out of memory and
// filters without a row decoder are thrown as CDrvException.
class CRasImage {
 public:
  // abortFlag: shared with the renderer, non-zero means stop (may be null);
  // errLog: receives the reader's messages (may be null).
  CRasImage(const std::atomic<std::int32_t>* abortFlag, CErrLog* errLog);
  CRasImage(const CRasImage&) = delete;
  CRasImage& operator=(const CRasImage&) = delete;
  ~CRasImage();

  // --- Description of the image (filled by the caller) -------------------
  std::uint32_t BitsPerComponent = 0;
  // (minimum, maximum) per component in the 8-bit sample scale.
  std::uint16_t ColorKeyRanges[64];
  IImageColorSpace* ColorSpace = nullptr;
  // 256 entries of the target's components plus alpha when HasAlpha.
  std::uint8_t LookupTable[1280];
  const float* DecodeValues = nullptr;  // not owned
  std::uint32_t DecodeCount = 0;
  std::uint32_t StencilColor = 0;  // packed fill colour of stencil masks
  std::int32_t Intent = 2;
  bool HasAlpha = false;
  bool ColorKeyMask = false;
  bool HasSoftMask = false;
  std::uint32_t Height = 0;
  bool Stencil = false;
  bool DecodeInverted = false;
  std::uint32_t Components = 0;
  std::uint32_t Width = 0;
  bool LookupTableBuilt = false;
  // The components of the image's own colour space when the caller converts
  // it without a colour-space object (device spaces, lookup tables); 0 when
  // the image names none. Checked against the decoded data as ColorSpace is.
  std::uint32_t SpaceComponents = 0;

  // The soft-mask reader, created on first request (throws out of memory).
  CRasImage& SoftMaskReader();
  CRasImage* SoftMask() const noexcept { return m_SoftMask; }

  // Decodes the stream (its filter chain tells how) for a target of kind
  // 0 RGB, 1 CMYK or 2 gray drawn at destWidth x destHeight device pixels.
  // In soft-mask mode only the decoder is started; ReadSoftMask reads the rows.
  bool Decode(CComprStream& stream, bool softMaskMode, std::int32_t target, std::uint32_t destWidth,
              std::uint32_t destHeight);
  // On a soft-mask reader after its Decode: gray rows (with alpha when the
  // mask is colour-keyed) of exactly width x height.
  bool ReadSoftMask(std::uint32_t width, std::uint32_t height);

  // A stream of the reader's own for callers that lay a temporary stream
  // over encoded data: it must live as long as the decoder reads from it,
  // which for a soft mask is until its image has been read.
  CComprStream& SourceStream() noexcept { return m_Source; }

  // --- Result ---------------------------------------------------------------
  // Height rows of RowLength() bytes; entry Height-1 is the image's first row.
  std::uint8_t* const* Rows() const noexcept { return m_Rows; }
  // True when the last Decode padded rows its data did not hold.
  bool DataEndedEarly() const noexcept { return m_Decoder && m_Decoder->EndedEarly(); }
  std::uint32_t RowLength() const noexcept { return m_RowLength; }
  bool SizeDiffers() const noexcept { return m_SizeDiffers; }
  std::uint32_t SourceWidth() const noexcept { return m_SrcWidth; }
  std::uint32_t SourceHeight() const noexcept { return m_SrcHeight; }
  double ScaleX() const noexcept { return m_ScaleX; }
  double ScaleY() const noexcept { return m_ScaleY; }
  // Frees the rows and buffers of the last image (decoders stay).
  void ReleaseBuffers() noexcept;

  // --- Row readers --------------------------------------------------------------
  // Rows at the image's own size.
  void ReadRows(std::int32_t target);
  // Box-filtered rows at the destination size; the size becomes it.
  void ReadScaled(std::int32_t target, std::uint32_t destWidth, std::uint32_t destHeight);
  bool ReadScaledRGB(std::uint32_t w, std::uint32_t h) { return ReadScaledBox(3, w, h); }
  bool ReadScaledRGBA(std::uint32_t w, std::uint32_t h) { return ReadScaledBox(4, w, h); }
  bool ReadScaledCMYK(std::uint32_t w, std::uint32_t h) { return ReadScaledBox(4, w, h); }
  bool ReadScaledCMYKA(std::uint32_t w, std::uint32_t h) { return ReadScaledBox(5, w, h); }
  bool ReadScaledGray(std::uint32_t w, std::uint32_t h) { return ReadScaledBox(1, w, h); }
  bool ReadScaledGrayA(std::uint32_t w, std::uint32_t h) { return ReadScaledBox(2, w, h); }
  // Coverage of 1-bit rows at the destination size, expanded to the target
  // layout (with alpha: the first lookup entry's colour and the coverage).
  void ReadScaledBilevel(std::int32_t target, bool alpha, std::uint32_t destWidth,
                         std::uint32_t destHeight);

 private:
  bool Aborted() const noexcept { return m_Abort && *m_Abort != 0; }
  void Log(std::int32_t line, const char* message) noexcept;
  void SelectDecoder(CComprStream& stream);
  void SetConverter(CLR::IColorConv* conv);
  void SetupSpaceConverter(std::int32_t target);
  bool SetupDeviceConverter(bool scaling, std::int32_t target, std::uint32_t width, std::uint32_t height);
  // Decode values for the converters: none once 1-bit images dropped them.
  const float* ConvDecode() const noexcept { return m_UseDecode ? DecodeValues : nullptr; }
  bool ChooseUnpacker(std::uint32_t bits);
  void SetBitValues(bool inverted);
  void GrowSamples(std::uint32_t count);
  // True when the decoder's rows hold every byte the unpacker reads.
  bool RowsLongEnough() const noexcept;
  void PrepareRowTable(std::uint32_t rows, std::uint32_t rowLength, std::uint64_t extra);
  std::uint8_t* AllocRow(std::uint32_t length);
  const std::uint8_t* NextSamples();
  bool ConverterAlpha() const noexcept;
  bool ReadScaledBox(std::uint32_t p, std::uint32_t w, std::uint32_t h);

  const std::atomic<std::int32_t>* m_Abort;
  CErrLog* m_ErrLog;
  CRasImage* m_SoftMask = nullptr;
  bool m_SizeDiffers = false;
  bool m_UseDecode = true;
  double m_ScaleX = 1.0;
  double m_ScaleY = 1.0;
  std::uint32_t m_SrcWidth = 0;
  std::uint32_t m_SrcHeight = 0;
  std::uint32_t m_RowBytes = 0;

  // Decoders by filter kind, created on first use.
  enum { kRaw, kCCITT, kDCT, kFlate, kJBIG2, kJPX, kLZW, kRunLength, kDecoderKinds };
  CLR::IScanlineDecoder* m_Decoders[kDecoderKinds] = {};
  CLR::IScanlineDecoder* m_Decoder = nullptr;
  CLR::IColorConv* m_Conv = nullptr;
  std::uint8_t m_ZeroByte = 0x00;
  std::uint8_t m_OneByte = 0xFF;
  TUnpackRow m_Unpack = nullptr;

  std::uint8_t** m_Rows = nullptr;
  std::uint32_t m_RowCapacity = 0;
  std::uint32_t m_RowLength = 0;
  CMemPool m_RowPool{1, 4096};
  CLR::TScanlineRows m_RowBuffers;
  std::uint8_t* m_Samples = nullptr;
  std::uint32_t m_SampleCount = 0;
  std::uint32_t m_SampleCapacity = 0;
  CComprStream m_WholeStream{128};
  CComprStream m_Source{128};
  bool m_FromInputFile = false;
};

} // namespace DOCDRV
