/*
 * Turns a compressed image stream into rows in the rendering target's colour model. Decode picks a
 * row decoder from the stream's last filter, adopts the geometry that decoder reports, fixes the
 * output size, and then installs an unpacker and a colour converter before the rows are read. A
 * soft mask is a second reader of the same class. Its own Decode has to run first in soft mask
 * mode, which stops before the rows are read; the owning image then calls ReadSoftMask with the
 * output size it has settled on. Decoders, buffers and the mask reader stay allocated from one
 * image to the next.
 */
#include "image/drv_ras_image.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/drv_errlog.h"
#include "foundation/drv_exception.h"
#include "image/drv_color_conv.h"
#include "image/drv_scanline_decoders.h"
#include "image/image_color_space.h"

namespace DOCDRV {

namespace {

constexpr const char* kSource = "image/drv_scanline_decoder";
// A filter that has no row decoder: "This image format is currently disabled!"
constexpr std::int32_t kFormatDisabled = MakeErrCode(E_FILE_ERROR, 266);

bool IsAsciiFilter(std::uint32_t code) noexcept {
  return code == dfASCII85Decode || code == dfASCIIHexDecode;
}

// Null for an empty list. SelectDecoder asks again after Recompress and RemoveNullFilters instead
// of keeping an entry pointer across them.
TFilterEntry* LastFilter(CFilterList& list) noexcept {
  TFilterEntry* last = nullptr;
  for (TFilterEntry* e = list.Head(); e; e = e->Next) last = e;
  return last;
}

} // namespace

// The abort flag and the log are borrowed: the destructor leaves both alone, so they must outlive
// the reader.
CRasImage::CRasImage(const std::atomic<std::int32_t>* abortFlag, CErrLog* errLog)
    : m_Abort(abortFlag), m_ErrLog(errLog) {
  std::memset(ColorKeyRanges, 0xFF, sizeof(ColorKeyRanges));
  std::memset(LookupTable, 0xFF, sizeof(LookupTable));
}

// m_Decoder is not deleted because it only points at one of m_Decoders. The decoders were created
// with m_RowBuffers and go here, in the body, while that member still exists.
CRasImage::~CRasImage() {
  delete m_SoftMask;
  for (CLR::IScanlineDecoder*& d : m_Decoders) {
    delete d;
    d = nullptr;
  }
  delete m_Conv;
  std::free(m_Rows);
  std::free(m_Samples);
}

// Created on first use and then kept, sharing the abort flag and the log. Since it outlives the
// image it was made for, HasSoftMask and not this pointer tells Decode whether the current image
// has a mask.
CRasImage& CRasImage::SoftMaskReader() {
  if (!m_SoftMask) {
    m_SoftMask = new (std::nothrow) CRasImage(m_Abort, m_ErrLog);
    if (!m_SoftMask) throw CDrvException(E_OUT_OF_MEMORY);
  }
  return *m_SoftMask;
}

// Pointers and capacities are reset together, so the next GrowSamples starts from a null block,
// which realloc treats as a fresh allocation. Decoders, converter and mask reader are kept.
void CRasImage::ReleaseBuffers() noexcept {
  m_RowPool.Clear();
  std::free(m_Rows);
  m_Rows = nullptr;
  m_RowCapacity = 0;
  m_RowLength = 0;
  std::free(m_Samples);
  m_Samples = nullptr;
  m_SampleCapacity = 0;
  m_WholeStream.FreeBuffer();
  m_Source.FreeBuffer();
}

void CRasImage::Log(std::int32_t line, const char* message) noexcept {
  if (m_ErrLog) m_ErrLog->AddMessage(kSource, line, message, -1, -1);
}

// Takes ownership. Callers pass the result of a nothrow new directly: null is stored before the
// throw, so m_Conv never points at the deleted converter.
void CRasImage::SetConverter(CLR::IColorConv* conv) {
  delete m_Conv;
  m_Conv = conv;
  if (!conv) throw CDrvException(E_OUT_OF_MEMORY);
}

bool CRasImage::ConverterAlpha() const noexcept { return m_Conv && m_Conv->HasAlpha(); }

// Never shrinks, so rows of later images reuse the block. The result of realloc goes through a
// local because on failure the old block is still valid and must stay owned by m_Samples.
void CRasImage::GrowSamples(std::uint32_t count) {
  m_SampleCount = count;
  if (count <= m_SampleCapacity) return;
  void* grown = std::realloc(m_Samples, count);
  if (!grown) throw CDrvException(E_OUT_OF_MEMORY);
  m_Samples = static_cast<std::uint8_t*>(grown);
  m_SampleCapacity = count;
}

void CRasImage::SelectDecoder(CComprStream& stream) {
  CFilterList& filters = stream.Filters();
  TFilterEntry* last = LastFilter(filters);
  // Filters before the last one are undone on the whole data first; a lone
  // ASCII filter too, since its data is text and not image rows.
  if (last && (filters.CountFilters(false) > 1 || IsAsciiFilter(last->Code))) {
    ThrowIfError(stream.Recompress(0, false));
    last = LastFilter(filters);
  }
  // Only a truly encoding filter needs a row decoder; ASCII and Crypt
  // entries that remain pass the bytes through. A Crypt entry left last
  // behind a decoding filter is not refused either: the data it stands for
  // is already decrypted (or Identity), and other readers draw such an
  // image from its decoded bytes.
  const bool decoding = last && filters.RemoveNullFilters();
  last = LastFilter(filters);
  int kind = kRaw;
  std::uint32_t code = dfNone;
  CBaseDecodeParams* params = nullptr;
  if (last && decoding && last->Code != dfNone) {
    code = last->Code;
    params = last->Params;
    switch (code) {
      case dfCCITTFaxDecode: kind = kCCITT; break;
      case dfDCTDecode: kind = kDCT; break;
      case dfFlateDecode: kind = kFlate; break;
      case dfJBIG2Decode: kind = kJBIG2; break;
      case dfJPXDecode: kind = kJPX; break;
      case dfLZWDecode: kind = kLZW; break;
      case dfRunLengthDecode: kind = kRunLength; break;
      // An unknown filter is refused; falling back to kRaw would show its encoded bytes as pixels.
      default: throw CDrvException(kFormatDisabled);
    }
  }
  // Decoders are cached by kind, so this one may have served an earlier image. That is why the
  // parameters below are set for each image and not only on creation.
  if (!m_Decoders[kind]) {
    m_Decoders[kind] = CLR::CreateScanlineDecoder(kind == kRaw ? dfNone : code, m_RowBuffers);
    if (!m_Decoders[kind]) throw CDrvException(kFormatDisabled);
  }
  m_Decoder = m_Decoders[kind];
  m_Decoder->SetDecodeParams(kind == kRaw ? nullptr : params);
  if (kind == kJBIG2) static_cast<CLR::CJBIG2Scanline*>(m_Decoder)->SetAbortFlag(m_Abort);
}

// Samples of 2 and 4 bits get the index form here, which keeps their raw values; callers that need
// levels replace it with the scaled form afterwards. An unsupported depth leaves m_Unpack as it
// was.
bool CRasImage::ChooseUnpacker(std::uint32_t bits) {
  switch (bits) {
    case 1: m_Unpack = UnpackBits1; return true;
    case 2: m_Unpack = UnpackIndex2; return true;
    case 4: m_Unpack = UnpackIndex4; return true;
    case 8: m_Unpack = UnpackSamples8; return true;
    case 16: m_Unpack = UnpackSamples16; return true;
    default: return false;
  }
}

// The two bytes are always complements. If the decoder reports 0x00 for a zero bit and inverted is
// set, m_ZeroByte becomes 0xFF and m_OneByte 0x00. m_Decoder must already be chosen.
void CRasImage::SetBitValues(bool inverted) {
  const std::uint8_t v = m_Decoder->ZeroBitValue();
  m_ZeroByte = inverted ? static_cast<std::uint8_t>(~v) : v;
  m_OneByte = static_cast<std::uint8_t>(~m_ZeroByte);
}

// Needed because Decode may adopt another width, depth or component count after m_RowBytes was
// computed. Bits round up to whole bytes: 10 pixels of one 1-bit component need (10 + 7) >> 3 = 2
// bytes. The 64-bit product keeps large sizes from wrapping.
bool CRasImage::RowsLongEnough() const noexcept {
  const std::uint64_t need =
      (static_cast<std::uint64_t>(Components) * Width * BitsPerComponent + 7) >> 3;
  return need <= m_Decoder->RowLength();
}

// Width, Height, BitsPerComponent and Components go in as the declared values and are overwritten
// with the decoder's, so they have to be set again for each image. Failures of the data return
// false; size limits, allocation failures and refused filters throw.
bool CRasImage::Decode(CComprStream& stream, bool softMaskMode, std::int32_t target,
                       std::uint32_t destWidth, std::uint32_t destHeight) {
  m_RowPool.Clear();
  // m_WholeStream is filled only after the raw decoder has been created, so without that decoder
  // there is nothing to free.
  if (m_Decoders[kRaw]) m_WholeStream.FreeBuffer();
  if (Height == 0 || destWidth == 0 || Width == 0 || destHeight == 0 || stream.GetSize() == 0)
    return false;
  // The declared size is kept apart because Width and Height change below; an owning image
  // compares its own size with these values of its mask.
  m_SrcWidth = Width;
  m_SrcHeight = Height;
  // Reset for each image, since a 1-bit image clears it further down.
  m_UseDecode = true;
  const std::uint64_t rowBytes =
      (static_cast<std::uint64_t>(Components) * Width * BitsPerComponent + 7) >> 3;
  // Rows beyond 2 GiB cannot be addressed by the row readers.
  if (rowBytes > 0x7FFFFFFFu) throw CDrvException(E_OUT_OF_MEMORY);
  m_RowBytes = static_cast<std::uint32_t>(rowBytes);

  // Only a stream with a source has its buffer freed by releaseLoaded; the data of other streams
  // is left in place.
  m_FromInputFile = stream.GetSource() != nullptr;
  if (m_FromInputFile) ThrowIfError(stream.Recompress(0, false));
  stream.Seek(0);
  SelectDecoder(stream);

  auto releaseLoaded = [&]() {
    if (m_FromInputFile) stream.FreeBuffer();
  };
  const std::uint64_t whole = static_cast<std::uint64_t>(m_RowBytes) * Height;
  if (m_Decoder->NeedsWholeStream(m_RowBytes)) {
    // DecodeWhole takes a 32-bit size. Rows of 70,000 bytes times 70,000 rows give 4,900,000,000,
    // which is over the limit and would wrap in the cast.
    if (whole > 0xFFFFFFFFu) throw CDrvException(E_OUT_OF_MEMORY);
    if (!m_Decoders[kRaw]) {
      m_Decoders[kRaw] = CLR::CreateScanlineDecoder(dfNone, m_RowBuffers);
      if (!m_Decoders[kRaw]) throw CDrvException(E_OUT_OF_MEMORY);
    }
    if (!m_Decoder->DecodeWhole(stream, m_WholeStream, static_cast<std::uint32_t>(whole))) {
      Log(2978, "Error decompressing image!");
      return false;
    }
    releaseLoaded();
    // From here on the raw decoder cuts rows out of the decompressed data, and all later questions
    // about size, row length and bit polarity go to it and not to the decoder of the filter.
    m_Decoder = m_Decoders[kRaw];
    m_WholeStream.Seek(0);
    if (!m_Decoder->Start(m_WholeStream, Width, Height, m_RowBytes, target, destWidth, destHeight))
      return false;
  } else if (!m_Decoder->Start(stream, Width, Height, m_RowBytes, target, destWidth, destHeight)) {
    releaseLoaded();
    Log(2989, "Error decompressing image!");
    return false;
  }

  Width = m_Decoder->Width();
  Height = m_Decoder->Height();
  const std::int32_t outBits = m_Decoder->OutBitsPerComponent();
  // Zero means the decoder reports no sample format, and the declared depth and component count
  // stand.
  if (outBits != 0) {
    BitsPerComponent = static_cast<std::uint32_t>(outBits);
    const std::int32_t outComps = m_Decoder->OutComponents();
    if (outComps != 0) {
      // A mask declared with 1 component whose decoder reports 3 keeps its declared count,
      // provided the decoder agrees to deliver rows of m_RowBytes. Otherwise the reported count is
      // adopted.
      if (softMaskMode && static_cast<std::uint32_t>(outComps) > Components) {
        if (!m_Decoder->AcceptRowLength(m_RowBytes)) {
          Log(3005, "Wrong soft mask color space!");
          return false;
        }
      } else {
        Components = static_cast<std::uint32_t>(outComps);
      }
    }
  }
  if (Components > static_cast<std::uint32_t>(CLR::IColorConv::kMaxComponents)) {
    // The converters hold at most 32 components a pixel.
    releaseLoaded();
    Log(2794, "Invalid image color space!");
    return false;
  }
  const std::uint32_t spaceComponents =
      ColorSpace ? static_cast<std::uint32_t>(ColorSpace->GetNumComponents()) : SpaceComponents;
  // Zero means the count is unknown and nothing is compared. On a mismatch the data wins: with a
  // 3-component space and 4-component samples the space is dropped, along with the table built for
  // it, and the samples are converted as device CMYK.
  if (spaceComponents != 0 && spaceComponents != Components) {
    ColorSpace = nullptr;
    LookupTableBuilt = false;
    SpaceComponents = 0;
    Log(3015, "Incompatible image and PDF color space!");
  }
  if (Width == 0 || Height == 0) {
    releaseLoaded();
    return false;
  }

  m_ScaleX = static_cast<double>(destWidth) / Width;
  m_ScaleY = static_cast<double>(destHeight) / Height;

  std::uint32_t outW = Width, outH = Height;
  bool scaling = false;
  CRasImage* mask = HasSoftMask ? m_SoftMask : nullptr;
  // A mask larger than the image in either direction sets the output size. For a 100x100 image
  // with a 400x400 mask, a 300x300 destination gives 300x300 output, while an 800x800 destination
  // gives 400x400.
  if (mask && (mask->m_SrcWidth > Width || mask->m_SrcHeight > Height)) {
    m_SizeDiffers = true;
    scaling = true;
    if (mask->m_SrcWidth >= destWidth && mask->m_SrcHeight >= destHeight) {
      outW = destWidth;
      outH = destHeight;
    } else {
      outW = mask->m_SrcWidth;
      outH = mask->m_SrcHeight;
    }
  } else if (destWidth == Width && destHeight == Height) {
    m_SizeDiffers = false;
  } else {
    m_SizeDiffers = true;
    // Rows are resampled unless both factors reach 2. From 100x100, a 150x300 destination (1.5 and
    // 3) is resampled, while 250x250 leaves the output at 100x100 with m_SizeDiffers set.
    if (m_ScaleX < 2.0 || m_ScaleY < 2.0) {
      scaling = true;
      outW = destWidth;
      outH = destHeight;
    }
  }

  // The buffer stays loaded on this exit because ReadSoftMask still has to read the rows from it.
  if (softMaskMode) return !Aborted();

  if (mask) {
    // Reading the mask at the output size makes its pixels match the image's one to one. If the
    // mask fails, HasSoftMask is cleared and the image goes on without it.
    HasSoftMask = mask->ReadSoftMask(outW, outH);
    if (Aborted()) {
      releaseLoaded();
      return false;
    }
  }

  if (!ChooseUnpacker(BitsPerComponent)) {
    releaseLoaded();
    Log(3043, "Invalid bits per component!");
    return false;
  }
  if (BitsPerComponent == 1) m_UseDecode = false;  // the inversion flag carries it
  if (Components == 0 || !RowsLongEnough()) {
    releaseLoaded();
    Log(2989, "Error decompressing image!");
    return false;
  }
  SetBitValues(DecodeInverted);
  const std::uint64_t samples = static_cast<std::uint64_t>(Components) * Width;
  if (samples > 0x7FFFFFFFu) throw CDrvException(E_OUT_OF_MEMORY);
  GrowSamples(static_cast<std::uint32_t>(samples));

  if ((Stencil || !ColorSpace) && !LookupTableBuilt) {
    const bool ok = SetupDeviceConverter(scaling, target, outW, outH);
    releaseLoaded();
    return ok;
  }
  SetupSpaceConverter(target);
  if (BitsPerComponent == 1 && Components == 1) {
    if (scaling) {
      // Lookup converters hold finished colours for both bit values and need the general scaler.
      // Of the converters SetupSpaceConverter installs, only CConvPDFCSToDevice takes the bilevel
      // one.
      if (m_Conv->IsLookupConverter()) ReadScaled(target, outW, outH);
      else ReadScaledBilevel(target, HasAlpha, outW, outH);
    } else {
      ReadRows(target);
    }
  } else if (scaling) {
    ReadScaled(target, outW, outH);
  } else {
    ReadRows(target);
  }
  releaseLoaded();
  return !Aborted();
}

// Needs either a built lookup table or a colour space; the test in Decode ensures this, so
// ColorSpace is used without a null check once the table case has returned.
void CRasImage::SetupSpaceConverter(std::int32_t target) {
  const int comps = ColorSpace ? ColorSpace->GetNumComponents() : 1;
  if (LookupTableBuilt) {
    if (BitsPerComponent == 1) {
      m_Unpack = UnpackSamples8;  // the converter reads the packed bits itself
      SetConverter(new (std::nothrow) CLR::CConv1LutToDevice(LookupTable, HasAlpha));
    } else {
      SetConverter(new (std::nothrow) CLR::CConvLutToDevice(LookupTable, HasAlpha));
    }
    m_Conv->Init(ConvDecode(), DecodeCount, ColorKeyMask, ColorKeyRanges, ColorSpace, comps, target);
    // Polarity follows Init because the size of the two entries depends on the target that Init
    // stores.
    if (BitsPerComponent == 1) m_Conv->SetPolarity(DecodeInverted, m_Decoder->ZeroBitValue());
    return;
  }
  // A colour space: its prepared conversion (a table or a colour-managed
  // transform), else its own per-pixel conversion.
  const std::uint8_t* table = nullptr;
  void* transform = nullptr;
  const std::int32_t rc = ColorSpace->PrepareConversionEx(Intent, target, BitsPerComponent);
  if (rc < 0) {
    // Only a fatal error stops the image. After any other error GetConversion is still asked, and
    // if it yields nothing the per-pixel converter takes over.
    if (ErrCategory(rc) & E_FATAL_ERROR) throw CDrvException(rc);
    Log(3866, "Damaged image color space!");
  }
  transform = ColorSpace->GetConversion(target, Intent, &table);
  if (table || transform) {
    auto* icc = new (std::nothrow) CLR::CConvICCToDevice();
    // Handing the object over before it is set up stops a null from reaching Init and keeps it
    // owned should PrepareOutput throw.
    SetConverter(icc);
    icc->Init(ConvDecode(), DecodeCount, ColorKeyMask, ColorKeyRanges, ColorSpace, comps, target);
    icc->PrepareOutput(transform, table, static_cast<int>(Width));
  } else {
    SetConverter(new (std::nothrow) CLR::CConvPDFCSToDevice());
    m_Conv->Init(ConvDecode(), DecodeCount, ColorKeyMask, ColorKeyRanges, ColorSpace, comps, target);
  }
  // Index values must stay as they are, so that a 2-bit 3 means entry 3; for other spaces the same
  // 3 is full intensity and has to become 255.
  if (!ColorSpace->TakesIndexes()) {
    if (BitsPerComponent == 2) m_Unpack = UnpackScaled2;
    else if (BitsPerComponent == 4) m_Unpack = UnpackScaled4;
  }
}

// Also reads the rows, unlike SetupSpaceConverter, which leaves that to Decode. Returns false on
// an unsupported component count or an abort.
bool CRasImage::SetupDeviceConverter(bool scaling, std::int32_t target, std::uint32_t width,
                                     std::uint32_t height) {
  if (Stencil) {
    HasAlpha = true;
    const std::uint32_t c = StencilColor;
    // LookupTable serves as storage for two entries of the same colour, the first with alpha 0 and
    // the second with 255. The converter keeps a pointer to it, so it must stay unchanged while
    // rows are read. RGB takes the low byte first (0x00332211 gives R 0x11, G 0x22, B 0x33), CMYK
    // the high byte first, and gray the low byte alone.
    std::uint8_t* e = LookupTable;
    if (target == 0) {
      const std::uint8_t rgb[8] = {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8),
                                   static_cast<std::uint8_t>(c >> 16), 0,
                                   static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8),
                                   static_cast<std::uint8_t>(c >> 16), 255};
      std::memcpy(e, rgb, sizeof(rgb));
    } else if (target == 1) {
      const std::uint8_t cmyk[10] = {static_cast<std::uint8_t>(c >> 24), static_cast<std::uint8_t>(c >> 16),
                                     static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c), 0,
                                     static_cast<std::uint8_t>(c >> 24), static_cast<std::uint8_t>(c >> 16),
                                     static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c), 255};
      std::memcpy(e, cmyk, sizeof(cmyk));
    } else {
      const std::uint8_t gray[4] = {static_cast<std::uint8_t>(c), 0, static_cast<std::uint8_t>(c), 255};
      std::memcpy(e, gray, sizeof(gray));
    }
    SetConverter(new (std::nothrow) CLR::CConv1LutToDevice(LookupTable, true));
    m_Conv->Init(nullptr, 0, ColorKeyMask, ColorKeyRanges, nullptr, 1, target);
    // The inversion takes a different route on each path: scaled rows get it from SetBitValues,
    // unscaled ones from SetPolarity, because there UnpackSamples8 hands the packed bits on
    // unchanged.
    if (scaling) {
      m_Unpack = UnpackBits1;
      SetBitValues(DecodeInverted);
      ReadScaledBilevel(target, true, width, height);
    } else {
      m_Unpack = UnpackSamples8;
      m_Conv->SetPolarity(DecodeInverted, m_Decoder->ZeroBitValue());
      ReadRows(target);
    }
    return !Aborted();
  }
  if (BitsPerComponent == 1 && Components == 1) {
    SetConverter(new (std::nothrow) CLR::CConvDeviceToDevice());
    m_Conv->Init(ConvDecode(), DecodeCount, ColorKeyMask, ColorKeyRanges, nullptr, 1, target);
  } else {
    // Samples reach the converter as bytes: 16-bit ones as their high
    // bytes, those of 1, 2 and 4 bits scaled to the full byte range, so
    // that RGB and CMYK samples of any depth name their device space. The
    // device space is named by the components, not by the stored bits per
    // pixel: the renderer hands DeviceRGB and DeviceCMYK images over without
    // a colour space, and counting their stored bits would refuse every
    // such image of 2, 4 or 16 bits a sample.
    if (BitsPerComponent == 2) m_Unpack = UnpackScaled2;
    else if (BitsPerComponent == 4) m_Unpack = UnpackScaled4;
    // Counts unpacked bytes, so 1, 3 and 4 components give 8, 24 and 32 and pass, while 2
    // components give 16 and are refused.
    const std::uint64_t bitsPerPixel = static_cast<std::uint64_t>(Components) * 8;
    if (bitsPerPixel != 8 && bitsPerPixel != 24 && bitsPerPixel != 32) {
      Log(2794, "Invalid image color space!");
      return false;
    }
    // Without a colour manager the device families convert by the fixed
    // formulas.
    SetConverter(new (std::nothrow) CLR::CConvDeviceToDevice());
    m_Conv->Init(ConvDecode(), DecodeCount, ColorKeyMask, ColorKeyRanges, nullptr,
                 static_cast<int>(Components), target);
  }
  if (scaling) ReadScaled(target, width, height);
  else ReadRows(target);
  return !Aborted();
}

// Second half of the mask's work, after its Decode in soft mask mode has started the decoder. The
// output is always gray (target 2).
bool CRasImage::ReadSoftMask(std::uint32_t width, std::uint32_t height) {
  if (!m_Decoder) return false;
  // Only a log entry: masks of 3 or 4 components are still converted to gray, and other counts are
  // refused below.
  if (Components != 1) Log(3092, "Image mask with invalid number of components!");
  if (!ChooseUnpacker(BitsPerComponent)) {
    Log(3103, "Image mask with invalid bits per component!");
    return false;
  }
  // Mask values are levels, not indexes: samples of 2 and 4 bits are
  // scaled to the full byte range like those of 1, 8 and 16 bits.
  if (BitsPerComponent == 2) m_Unpack = UnpackScaled2;
  else if (BitsPerComponent == 4) m_Unpack = UnpackScaled4;
  if (Components != 1 && Components != 3 && Components != 4) {
    Log(3109, "Image mask with invalid number of components!");
    return false;
  }
  if (!RowsLongEnough()) {
    Log(2989, "Error decompressing image!");
    return false;
  }
  SetConverter(new (std::nothrow) CLR::CConvDeviceToDevice());
  m_Conv->Init(DecodeValues, DecodeCount, ColorKeyMask, ColorKeyRanges, ColorSpace,
               static_cast<int>(Components), 2);
  HasAlpha = false;
  // For a mask, Stencil and not DecodeInverted swaps the two bit values; the decode values go to
  // the converter above, for 1-bit masks too.
  SetBitValues(Stencil);
  GrowSamples(Components * Width);
  if (width == Width && height == Height) {
    ReadRows(2);
  } else {
    // A colour key on the mask gives every output pixel an alpha byte, so the rows need the
    // two-byte gray and alpha scaler.
    const bool alpha = ConverterAlpha();
    const bool done = alpha ? ReadScaledGrayA(width, height) : ReadScaledGray(width, height);
    if (done) {
      // The size and alpha flag change only once the scaled rows exist, so they describe the rows
      // actually held.
      Width = width;
      Height = height;
      HasAlpha = alpha;
    }
  }
  return !Aborted();
}

} // namespace DOCDRV
