// Image objects of a document: settings, masks and the insertion roads
// from image files, memory blocks and raw rows.
#include "tarvoni/images/pdf_image.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "image/compression_filter.h"
#include "image/image_errors.h"
#include "image/jpeg_codec.h"
#include "image/stream_adapters.h"
#include "image/psd_decoder.h"
#include "image/tiff_codec.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/colour/pdf_colorspace.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/document/pdf_template.h"

namespace Tarvoni {

using DOCDRV::CByteSource;
namespace ImgErr = DOCDRV::ImgErr;

// ------------------------------------------------------------------- list

CPDFImageList::~CPDFImageList() { TruncateTo(0); }

void CPDFImageListDeleter::operator()(CPDFImageList* list) const noexcept { delete list; }

bool CPDFImageList::Add(CPDFImage* image) noexcept {
  try {
    m_Items.push_back(image);
    return true;
  } catch (...) {
    delete image;
    return false;
  }
}

void CPDFImageList::TruncateTo(std::int32_t count) noexcept {
  if (count < 0) count = 0;
  while (Count() > count) {
    delete m_Items.back();
    m_Items.pop_back();
  }
}

CPDFImage* CPDFImageList::FindByDigest(const std::uint8_t* digest) const noexcept {
  if (!digest || m_Items.empty()) return nullptr;
  auto matches = [digest](const CPDFImage* image) {
    const std::uint8_t* key = image->GetChecksum();
    return key && std::memcmp(key, digest, 16) == 0;
  };
  std::size_t front = 0, back = m_Items.size() - 1;
  while (front <= back) {
    if (matches(m_Items[front])) return m_Items[front];
    if (back != front && matches(m_Items[back])) return m_Items[back];
    ++front;
    if (back == 0) break;
    --back;
  }
  return nullptr;
}

// ------------------------------------------------------------- the object

CPDFImage::CPDFImage(std::int32_t handle, CPDF& document, DOCDRV::TImageSwap* swap,
                     const TImageSettings* settings)
    : DOCDRV::CImage(handle), Document(document) {
  SwapFile = swap;
  if (!settings) return;
  CompressLevel = settings->CompressLevel;
  CompressFilter = settings->CompressFilter;
  DefBitsPerPixel = settings->DefBitsPerPixel;
  JPEGQuality = settings->JPEGQuality;
  TransparentColor = settings->TransparentColor;
  if (settings->GStateFlags & gfBytePassThrough) Flags |= DOCDRV::imfBytePassThrough;
  if (settings->SaveNewFormat) Flags |= DOCDRV::imfSaveNewFormat;
  if (settings->UseTransparency) Flags |= DOCDRV::imfTransparent;
  if (settings->GStateFlags & gfNoBitmapAlpha) Flags |= DOCDRV::imfNoBitmapAlpha;
  if (JPEGQuality < 0) {
    Flags |= DOCDRV::imfNoJPEGPassThrough;
    JPEGQuality = -JPEGQuality;
  }
}

CPDFImage::~CPDFImage() = default;

std::int32_t CPDFImage::GetComponentCount() const noexcept {
  if (IsImported()) {
    std::int32_t kind = 0, n = 1;
    return ImportedSpaceLayout(kind, n, nullptr) ? n : 1;
  }
  if (IsGrayImage() || Pixels.Palette || GetBitsPerPixel() == 1) return 1;
  switch (ColorSpaceKind) {
    case 0: return 3;
    case 1: return 4;
    case 2: return 1;
    default: return 0;
  }
}

void CPDFImage::CorrectColorKeyRanges() {
  if (!Mask || Mask->MaskImage || Mask->ColorKey.empty()) return;
  std::vector<std::uint16_t>& keys = Mask->ColorKey;
  const std::uint32_t bits = Pixels.BitsPerComponent;
  if (bits == 1) {
    // Two values on an image that is not itself a stencil: each is 0 or 1.
    if (keys.size() == 2 && !IsImageMask()) {
      for (std::uint16_t& v : keys) v = v > 1 ? 1 : v;
    } else {
      keys.clear();
    }
    return;
  }
  if (bits != 2 && bits != 4 && bits != 8 && bits != 16) return;
  std::int32_t kind = -1, components = 0;
  if (auto* space = dynamic_cast<IPDFColorSpace*>(ColorSpace)) {
    kind = space->Kind();
    components = space->GetNumComponents();
  } else if (IsImported()) {
    if (!ImportedSpaceLayout(kind, components, nullptr)) components = 0;
  } else {
    components = GetComponentCount();
  }
  const std::size_t want = 2u * static_cast<std::size_t>(components > 0 ? components : 1);
  if (keys.size() != want) {
    keys.clear();
    return;
  }
  if (kind == esLab) {
    // Keys are unsigned: the a and b ranges can only lose their top.
    for (std::size_t i = 0; i < keys.size(); ++i) {
      const std::uint16_t top = i < 2 ? 100 : 127;
      if (keys[i] > top) keys[i] = top;
    }
    return;
  }
  const std::uint32_t largest = (1u << bits) - 1;
  for (std::uint16_t& v : keys)
    if (v > largest) v = static_cast<std::uint16_t>(largest);
}

void CPDFImage::SetMaskOptions(bool saveNewFormat, bool transparent, std::uint32_t color) noexcept {
  if (saveNewFormat) Flags |= DOCDRV::imfSaveNewFormat;
  else Flags &= ~static_cast<std::uint32_t>(DOCDRV::imfSaveNewFormat);
  SetTransparent(transparent);
  TransparentColor = color;
}

CPDFImage* CPDFImage::NewMaskImage(std::int32_t& error) {
  CPDFImageList& list = Document.Images();
  auto* mask = new (std::nothrow) CPDFImage(list.Count(), Document, SwapFile, nullptr);
  if (!mask || !list.Add(mask)) {
    error = ImgErr::OutOfMemory;
    return nullptr;
  }
  if (mask->SetRandomName("SM") < 0) {
    error = ImgErr::OutOfMemory;
    return nullptr;  // the list owns it; it is never drawn
  }
  mask->SetUsed();
  mask->SetMaskOptions((Flags & DOCDRV::imfSaveNewFormat) != 0, false, 0);
  mask->ColorSpaceKind = 2;
  mask->CompressFilter = DOCDRV::cfFlate;
  mask->CompressLevel = 1;
  error = 0;
  return mask;
}

// ------------------------------------------------------- files and memory

std::int32_t CPDFImage::CreateSoftMask(double width, double height, float resolution,
                                       const DOCDRV::TIntRect* crop, bool flip) {
  if (!Decoder || !Decoder->HasAlphaChannel()) return 0;
  std::uint8_t* alpha = nullptr;
  std::uint32_t size = 0;
  const std::uint32_t expected = Decoder->TakeAlphaChannel(alpha, size);
  if (!alpha) return 0;
  const std::uint32_t w = Decoder->GetWidth(), h = Decoder->GetHeight();
  if (static_cast<std::uint64_t>(w) * h > size || expected > size) {
    std::free(alpha);
    return ImgErr::ReadingImage;
  }
  std::int32_t rc = 0;
  CPDFImage* mask = NewMaskImage(rc);
  if (!mask) {
    std::free(alpha);
    return rc;
  }
  SoftMask = mask;
  std::uint8_t* palette = nullptr;
  mask->Pixels.Attach(alpha, size, false, w, h, static_cast<std::int32_t>(w), 8, 1, false, false, 0,
                      palette, 0, false);
  mask->Resolution = resolution;
  if (flip) mask->Pixels.Rows.SetStride(-mask->Pixels.Rows.Stride);
  rc = mask->Pixels.Crop(crop);
  if (rc < 0) return rc;
  mask->CheckResolution(width, height);
  mask->SetDisplaySizeFor(w, h, width, height);
  SetTransparent(false);
  return 0;
}

std::int32_t CPDFImage::LoadJPEG(CByteSource& source, std::int32_t index, double width,
                                 double height, float resolution) {
  const std::size_t start = source.Tell();
  std::int32_t rc = Decoder->ReadHeader(source, index);
  if (rc < 0) return rc;
  source.Seek(start);
  std::uint8_t* none = nullptr;
  std::uint32_t noneSize = 0;
  std::uint8_t* noPalette = nullptr;
  Pixels.Free();
  Pixels.AttachBits(none, noneSize, false, Decoder->GetWidth(), Decoder->GetHeight(),
                    Decoder->GetScanlineSize(), Decoder->GetBitsPerPixel(), Decoder->IsBGR(),
                    Decoder->IsCMYK(), Decoder->IsMinIsWhite() ? 1 : 0, noPalette, 0, false);
  Resolution = resolution;
  CheckResolution(width, height);
  const std::uint16_t bpp = GetBitsPerPixel();
  const bool gray = bpp == 8;
  if (Document.GetGStateFlags() & gfUseImageColorSpace)
    ColorSpaceKind = bpp == 24 ? 0 : (bpp == 32 ? 1 : (gray ? 2 : ColorSpaceKind));
  bool pass = !(Flags & (DOCDRV::imfNoJPEGPassThrough | DOCDRV::imfDownscale));
  if (pass) {
    // RGB data goes into RGB spaces as it is: DeviceRGB, CalRGB and ICC
    // profiles of three components.
    const auto* space = dynamic_cast<const IPDFColorSpace*>(ColorSpace);
    const bool rgbProfile = ColorSpaceKind == esICCBased && space && space->GetNumComponents() == 3;
    pass = gray || (bpp == 24 && (ColorSpaceKind == 0 || ColorSpaceKind == 4 || rgbProfile)) ||
           (bpp == 32 && ColorSpaceKind == 1);
  }
  if (pass) {
    Flags |= DOCDRV::imfEncoded;
    SetDisplaySize(width, height);
    Stream.Close();
    if (Flags & DOCDRV::imfBytePassThrough) {
      // The file goes in unchanged, byte for byte.
      const std::uint32_t size = static_cast<std::uint32_t>(source.Remaining());
      if (Stream.Reserve(size) < 0) return ImgErr::OutOfMemory;
      if (size && Stream.Write(source.Current(), size) != static_cast<std::int32_t>(size))
        return ImgErr::OutOfMemory;
    } else {
      // The coefficients are copied losslessly; the file's own ICC profile is
      // left out of the image data.
      const std::uint32_t size = static_cast<std::uint32_t>(source.Remaining());
      if (Stream.Reserve(size) < 0) return ImgErr::OutOfMemory;
      Stream.SetGrowBy(8192);
      DOCDRV::CStreamSink sink(Stream);
      rc = static_cast<DOCDRV::CJPGDecoder*>(Decoder.get())->TranscodeWithoutICC(source, sink);
      if (rc < 0) return rc;
    }
    // A gray file keeps the colour space the caller chose: the store step
    // accepts it or refuses it as it does for every other gray image.
    CompressFilter = DOCDRV::cfJPEG;
    return 0;
  }
  rc = Decoder->Decode(source, index);
  if (rc < 0) return rc;
  rc = TakeDecodedPixels();
  if (rc < 0) return rc;
  SetDisplaySize(width, height);
  return 0;
}

std::int32_t CPDFImage::InsertFromStream(CPDFTemplate* page, CByteSource& source,
                                         std::int32_t index, double width, double height,
                                         float resolution, std::int32_t kind,
                                         DOCDRV::CBaseResource* colorSpace) {
  (void)page;
  ColorSpaceKind = kind;
  ColorSpace = colorSpace;
  const bool useFileSpace = (Document.GetGStateFlags() & gfUseImageColorSpace) != 0;
  std::int32_t rc = CreateDecoder(source, true);
  if (rc < 0) return rc;
  // Only a file that is itself a JPEG may pass through; a JPEG inside a
  // bitmap is decoded and stored with the document's filter like the
  // bitmap's own pixels would be.
  const bool jpegFile = rc == 1;
  if (!jpegFile) rc = SwitchToEmbeddedImage(source, index, true);
  if (useFileSpace) {
    if (auto* tiff = dynamic_cast<DOCDRV::CTIFDecoder*>(Decoder.get())) tiff->ReadSpotChannels = true;
    if (auto* psd = dynamic_cast<DOCDRV::CPSDDecoder*>(Decoder.get())) psd->ReadSpotChannels = true;
  }
  if (jpegFile) {
    rc = LoadJPEG(source, index, width, height, resolution);
  } else if (rc >= 0) {
    rc = ReadImage(source, index, width, height, resolution, nullptr, false);
    if (rc >= 0 && SoftMask) rc = SoftMask->Encode();
  }
  if (rc >= 0) rc = TakeFileColorSpace(useFileSpace);
  Decoder.reset();
  if (rc < 0) return rc;
  return StoreByKind();
}

std::int32_t CPDFImage::StoreByKind() {
  switch (ColorSpaceKind) {
    case 1:
      if (SpotChannels) return StoreCMYKSpots();
      return Encode();
    case 0:
    case 2:
      return Encode();
    case 9:
      return StoreSeparation();
    case 10:
    case 11:
      return StoreDeviceN();
    case esICCBased:
      if (SpotChannels) return StoreCMYKSpots();
      return StoreInColorSpace();
    case esCalGray:
    case esCalRGB:
    case esLab:
    case esIndexed:
      return StoreInColorSpace();
    default:
      // The pattern space holds no image samples.
      return ImgErr::InvalidColorSpace;
  }
}

// Images in a colour space of the document: the pixels are stored in the
// device layout of the space's component count (indexes as bytes for an
// indexed space) and the dictionary refers to the space.
std::int32_t CPDFImage::StoreInColorSpace() {
  auto* space = dynamic_cast<IPDFColorSpace*>(ColorSpace);
  if (!space || space->Kind() != ColorSpaceKind) return ImgErr::InvalidColorSpace;
  if (ColorSpaceKind == esIndexed) {
    // One index per byte; the pixel buffer's own palette is not the space's.
    const std::uint16_t bpp = GetBitsPerPixel();
    if (bpp == 1 && (Flags & DOCDRV::imfTransparent)) {
      ColorSpaceKind = 2;  // a stencil mask
      return Encode();
    }
    // Colour samples of more than 8 bits are no indexes: a layout the space
    // cannot take. Depths below 8 that do not split a byte evenly cannot be
    // unpacked index by index.
    if (bpp > 8) return EngineErr::kBadColorSpace;
    if (bpp != 1 && bpp != 2 && bpp != 4 && bpp != 8) return ImgErr::UnsupportedDepth;
    if (bpp < 8) {
      const std::int32_t rc = UnpackIndexes();
      if (rc < 0) return rc;
    }
    if (Pixels.Palette) {
      // A palette in the caller's rows is not ours to free.
      const bool owned = !Pixels.PaletteNotOwned;
      std::uint8_t* palette = nullptr;
      std::uint32_t bytes = 0;
      Pixels.DetachPalette(palette, bytes);
      if (owned) std::free(palette);
    }
    Flags &= ~static_cast<std::uint32_t>(DOCDRV::imfDownscale);
    // Indexes are no samples to approximate: a lossy filter would turn them
    // into other palette entries.
    if (CompressFilter == DOCDRV::cfJPEG || CompressFilter == DOCDRV::cfJP2K) CompressFilter = DOCDRV::cfFlate;
    ColorSpaceKind = 2;
  } else {
    const std::int32_t n = space->GetNumComponents();
    const std::int32_t fit = LayoutFitsSpace(n);
    if (fit < 0) return fit;
    if (fit == kStencilLayout) {
      ColorSpaceKind = 2;  // a stencil mask: drawn in the fill colour, no samples of the space
      return Encode();
    }
    if (ColorSpaceKind == esLab || (ColorSpaceKind == esICCBased && space->GetAlternateType() == esLab))
      Flags &= ~static_cast<std::uint32_t>(DOCDRV::imfDownscale);  // Lab samples are not resampled
    ColorSpaceKind = n == 3 ? 0 : n == 4 ? 1 : n == 1 ? 2 : -1;
    if (ColorSpaceKind < 0) return ImgErr::InvalidColorSpace;
    // Resampled here, not in Encode: Encode may reduce device RGB to a
    // palette, and palette indexes are no samples of this space.
    const std::int32_t rc = ResampleForStorage();
    if (rc < 0) return rc;
  }
  const std::int32_t rc = Encode();
  if (rc < 0) return rc;
  space->SetUsed();
  return rc;
}

// A downscale decision resamples the pixels at 8 bits in the storage model
// and is then done with; the colours stay samples of the storage kind.
std::int32_t CPDFImage::ResampleForStorage() {
  if (!(Flags & DOCDRV::imfDownscale) || (Flags & DOCDRV::imfEncoded) || GetBitsPerPixel() <= 1) return 0;
  const std::int32_t rc = Pixels.Resample(static_cast<std::uint32_t>(TargetWidth),
                                          static_cast<std::uint32_t>(TargetHeight), 8, ColorSpaceKind);
  if (rc < 0) return rc;
  Flags &= ~static_cast<std::uint32_t>(DOCDRV::imfDownscale);
  return 0;
}

// The pixel layouts a calibrated, Lab or ICC-based space of n components
// takes: gray rows for one component (a CalGray space also 1-bit rows),
// else 8-bit samples of n components, or RGBA rows whose alpha already
// became the soft mask (three components). 1-bit rows with a transparent colour are a stencil
// mask in any of them. Anything else would have to be converted into a
// space the caller did not choose for it: kBadColorSpace.
std::int32_t CPDFImage::LayoutFitsSpace(std::int32_t n) const {
  const std::uint16_t bpp = GetBitsPerPixel();
  if (bpp == 1 && !Pixels.Palette && (Flags & DOCDRV::imfTransparent)) return kStencilLayout;
  const bool rgbaWithMask = bpp == 32 && !Pixels.CMYK && SoftMask && n == 3;
  switch (ColorSpaceKind) {
    case esCalGray:
      return IsGrayImage() || (bpp == 1 && !Pixels.Palette) ? 0 : EngineErr::kBadColorSpace;
    case esLab:
      return bpp == 24 || rgbaWithMask ? 0 : EngineErr::kBadColorSpace;
    default:  // CalRGB and ICC-based; gray rows of any depth are samples of one component
      return bpp == 8 * n || rgbaWithMask || (n == 1 && IsGrayImage()) ? 0 : EngineErr::kBadColorSpace;
  }
}

// Indexes of 1, 2 or 4 bits become one byte each, the first pixel of a
// byte in its high bits.
std::int32_t CPDFImage::UnpackIndexes() {
  const std::uint16_t bpp = GetBitsPerPixel();
  const std::uint32_t w = Pixels.Width();
  const std::uint32_t h = static_cast<std::uint32_t>(Pixels.Height() < 0 ? -Pixels.Height() : Pixels.Height());
  const std::size_t bytes = static_cast<std::size_t>(w) * h;
  if (bytes > 0x7FFFFFFFu) return ImgErr::OutOfMemory;
  auto* indexes = static_cast<std::uint8_t*>(std::malloc(bytes + 1));
  if (!indexes) return ImgErr::OutOfMemory;
  const std::uint32_t mask = (1u << bpp) - 1;
  for (std::uint32_t r = 0; r < h; ++r) {
    const std::uint8_t* src = Pixels.Row(static_cast<std::int32_t>(r));
    std::uint8_t* dst = indexes + static_cast<std::size_t>(r) * w;
    for (std::uint32_t x = 0; x < w; ++x) {
      const std::uint32_t bit = x * bpp;
      dst[x] = static_cast<std::uint8_t>((src[bit / 8] >> (8 - bpp - bit % 8)) & mask);
    }
  }
  std::uint32_t size = static_cast<std::uint32_t>(bytes);
  std::uint8_t* none = nullptr;
  Pixels.Free();  // the palette too, unless it is the caller's
  Pixels.AttachBits(indexes, size, false, w, h, static_cast<std::int32_t>(w), 8, false, false, 0, none, 0, false);
  return 0;
}

// ---------------------------------------------------------------- raw rows

std::int32_t CPDFImage::InsertRaw(CPDFTemplate* page, const std::uint8_t* data,
                                  std::uint16_t bitsPerPixel, std::uint32_t colorCountAndFlags,
                                  std::int32_t width, std::int32_t height, double scaleWidth,
                                  double scaleHeight, float resolution, std::int32_t kind,
                                  DOCDRV::CBaseResource* colorSpace) {
  (void)page;
  const std::uint32_t w = static_cast<std::uint32_t>(width < 0 ? -static_cast<std::int64_t>(width) : width);
  const std::uint32_t h = static_cast<std::uint32_t>(height < 0 ? -static_cast<std::int64_t>(height) : height);
  ColorSpaceKind = kind;
  ColorSpace = colorSpace;
  Resolution = resolution;
  const std::uint32_t count = colorCountAndFlags & 0x1FF;
  if ((colorCountAndFlags & rifCMYKData) && bitsPerPixel != 32) return ImgErr::ColorCount;
  const std::uint64_t rowBytes =
      (colorCountAndFlags & rifByteAligned)
          ? (static_cast<std::uint64_t>(bitsPerPixel) * w + 7) / 8
          : ((static_cast<std::uint64_t>(bitsPerPixel) * w + 31) / 32) * 4;
  if (rowBytes * h > 0x7FFFFFFF) return ImgErr::OutOfMemory;
  std::uint8_t* palette = nullptr;
  std::uint32_t paletteCount = 0;
  const std::uint8_t* rows = data;
  if (count && bitsPerPixel >= 2 && bitsPerPixel <= 15) {
    if (count > 256) return ImgErr::ColorCount;
    paletteCount = count;
    // The palette is written with the document, long after the caller's
    // buffer may be gone: the image keeps a copy of its own.
    palette = static_cast<std::uint8_t*>(std::malloc(3u * count + 1));
    if (!palette) return ImgErr::OutOfMemory;
    if (colorCountAndFlags & rifRGBData) {
      std::memcpy(palette, data, 3u * count);
      rows = data + 3u * count;
    } else {
      for (std::uint32_t i = 0; i < count; ++i) {
        palette[3 * i] = data[4 * i + 2];
        palette[3 * i + 1] = data[4 * i + 1];
        palette[3 * i + 2] = data[4 * i];
      }
      rows = data + 4u * count;
    }
  }
  if (!palette && bitsPerPixel > 32) CompressFilter = DOCDRV::cfFlate;
  const bool bgr = !palette && bitsPerPixel >= 24 && !(colorCountAndFlags & rifRGBData);
  const bool cmyk = (colorCountAndFlags & rifCMYKData) != 0;
  const std::int32_t stride = static_cast<std::int32_t>(rowBytes);
  std::uint8_t* block = const_cast<std::uint8_t*>(rows);
  std::uint32_t size = static_cast<std::uint32_t>(rowBytes * h);
  Pixels.Free();
  Pixels.AttachBits(block, size, true, w, h, height > 0 ? -stride : stride, bitsPerPixel, bgr, cmyk,
                    0, palette, paletteCount, false);
  if (bitsPerPixel == 32 && !cmyk) {
    // The fourth byte is alpha: it becomes a soft mask.
    auto* alpha = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(w) * h + 1));
    if (!alpha) return ImgErr::OutOfMemory;
    for (std::uint32_t r = 0; r < h; ++r) {
      const std::uint8_t* src = Pixels.Row(static_cast<std::int32_t>(r));
      std::uint8_t* dst = alpha + static_cast<std::size_t>(r) * w;
      for (std::uint32_t x = 0; x < w; ++x) dst[x] = src[4 * x + 3];
    }
    const std::int32_t rc = AddMaskImage(alpha, w * h, static_cast<std::int32_t>(w), true,
                                         scaleWidth, scaleHeight, resolution, w, h, 8);
    if (rc < 0) return rc;
  }
  CheckResolution(scaleWidth, scaleHeight);
  SetDisplaySize(scaleWidth, scaleHeight);
  return StoreByKind();
}

std::int32_t CPDFImage::InsertRawEx(CPDFTemplate* page, double scaleWidth, double scaleHeight,
                                    float resolution, const TPDFRawImage& record,
                                    DOCDRV::CBaseResource* colorSpace) {
  (void)page;
  ColorSpaceKind = record.CS;
  ColorSpace = colorSpace;
  Resolution = resolution;
  const std::int32_t bpc = record.BitsPerComponent;
  const std::int32_t c = record.NumComponents - (record.HasAlpha ? 1 : 0);
  if (bpc == 1) {
    if (CompressFilter != DOCDRV::cfFlate && CompressFilter != DOCDRV::cfCCITT3 &&
        CompressFilter != DOCDRV::cfCCITT4 && CompressFilter != DOCDRV::cfJP2K)
      CompressFilter = DOCDRV::cfCCITT4;
  } else if (c > 4 || bpc < 8) {
    CompressFilter = DOCDRV::cfFlate;
  }
  if (bpc != 1 && bpc != 2 && bpc != 4 && bpc != 8 && bpc != 16) return ImgErr::UnsupportedDepth;
  if (!((bpc == 1 && c == 1) || (bpc == 8 && c <= 4))) SetTransparent(false);
  const std::uint32_t w = static_cast<std::uint32_t>(record.Width);
  const std::uint32_t h = static_cast<std::uint32_t>(record.Height);
  const std::int64_t stride = record.Stride;
  const std::uint64_t absStride = static_cast<std::uint64_t>(stride < 0 ? -stride : stride);
  auto* base = static_cast<const std::uint8_t*>(record.Buffer);
  // Row r of the image, whichever way the rows are stored.
  auto rowAt = [&](std::uint32_t r) {
    return stride >= 0 ? base + absStride * r : base + absStride * (h - 1 - r);
  };
  std::uint8_t* data = const_cast<std::uint8_t*>(base);
  std::uint32_t size = static_cast<std::uint32_t>(absStride * (h - 1) + (static_cast<std::uint64_t>(record.NumComponents) * w * bpc + 7) / 8);
  std::int32_t rowStride = static_cast<std::int32_t>(stride);
  bool owned = false;
  if (record.HasAlpha) {
    if (bpc != 8) return ImgErr::UnsupportedDepth;
    const std::size_t pixels = static_cast<std::size_t>(w) * h;
    auto* alpha = static_cast<std::uint8_t*>(std::malloc(pixels + 1));
    auto* colour = static_cast<std::uint8_t*>(std::malloc(pixels * static_cast<std::size_t>(c) + 1));
    if (!alpha || !colour) {
      std::free(alpha);
      std::free(colour);
      return ImgErr::OutOfMemory;
    }
    const std::uint32_t n = static_cast<std::uint32_t>(record.NumComponents);
    for (std::uint32_t r = 0; r < h; ++r) {
      const std::uint8_t* src = rowAt(r);
      std::uint8_t* a = alpha + static_cast<std::size_t>(r) * w;
      std::uint8_t* d = colour + static_cast<std::size_t>(r) * w * static_cast<std::size_t>(c);
      for (std::uint32_t x = 0; x < w; ++x, src += n) {
        std::memcpy(d, src, static_cast<std::size_t>(c));
        d += c;
        a[x] = src[c];
      }
    }
    const std::int32_t rc = AddMaskImage(alpha, static_cast<std::uint32_t>(pixels),
                                         static_cast<std::int32_t>(w), true, scaleWidth,
                                         scaleHeight, resolution, w, h, 8);
    if (rc < 0) {
      std::free(colour);
      return rc;
    }
    data = colour;
    size = static_cast<std::uint32_t>(pixels * static_cast<std::size_t>(c));
    rowStride = static_cast<std::int32_t>(w * static_cast<std::uint32_t>(c));
    owned = true;
  }
  std::int32_t storedBpc = bpc;
  // The device spaces store 8-bit samples: 16-bit samples (most significant
  // byte first, as PDF orders them) keep their high byte, and 1-bit samples
  // of several components become 0 or 255. The pixel buffer would read
  // such rows as 5-5-5 words or as a layout it does not know.
  if (record.CS >= 0 && record.CS <= 2 && (bpc == 16 || (bpc == 1 && c > 1))) {
    const std::size_t samples = static_cast<std::size_t>(w) * static_cast<std::size_t>(c);
    auto* wide = static_cast<std::uint8_t*>(std::malloc(samples * h + 1));
    if (!wide) return ImgErr::OutOfMemory;
    for (std::uint32_t r = 0; r < h; ++r) {
      const std::uint8_t* src = rowAt(r);
      std::uint8_t* dst = wide + samples * r;
      for (std::size_t i = 0; i < samples; ++i)
        dst[i] = bpc == 16 ? src[2 * i] : ((src[i / 8] >> (7 - i % 8)) & 1) ? 0xFF : 0;
    }
    data = wide;
    size = static_cast<std::uint32_t>(samples * h);
    rowStride = static_cast<std::int32_t>(samples);
    owned = true;
    storedBpc = 8;
    // Fax codes take 1-bit rows only.
    if (CompressFilter == DOCDRV::cfCCITT3 || CompressFilter == DOCDRV::cfCCITT4) CompressFilter = DOCDRV::cfFlate;
  }
  std::uint8_t* noPalette = nullptr;
  Pixels.Free();
  Pixels.Attach(data, size, !owned, w, h, rowStride, static_cast<std::uint16_t>(storedBpc),
                static_cast<std::uint16_t>(c), record.CS == 0 && record.IsBGR, record.CS == 1,
                record.MinIsWhite ? 1 : 0, noPalette, 0, false);
  CheckResolution(scaleWidth, scaleHeight);
  SetDisplaySize(scaleWidth, scaleHeight);
  return StoreByKind();
}

// ------------------------------------------------------------------ masks

std::int32_t CPDFImage::AddMaskImage(std::uint8_t* data, std::uint32_t size, std::int32_t stride,
                                     bool owned, double scaleWidth, double scaleHeight,
                                     float resolution, std::uint32_t width, std::uint32_t height,
                                     std::uint16_t bitsPerPixel) {
  std::int32_t rc = 0;
  CPDFImage* mask = NewMaskImage(rc);
  if (!mask) {
    if (owned) std::free(data);
    return rc;
  }
  if (bitsPerPixel == 8) {
    SoftMask = mask;
    Mask.reset();
  } else {
    SoftMask = nullptr;
    if (!Mask) Mask.reset(new (std::nothrow) TImageMask());
    if (!Mask) {
      if (owned) std::free(data);
      return ImgErr::OutOfMemory;
    }
    Mask->ColorKey.clear();
    Mask->MaskImage = mask;
    // An explicit mask must be a stencil: its set bits are painted.
    mask->SetTransparent(true);
  }
  std::uint8_t* noPalette = nullptr;
  mask->Pixels.AttachBits(data, size, !owned, width, height, stride, bitsPerPixel, false, false, 0,
                          noPalette, 0, false);
  mask->Resolution = resolution;
  mask->CheckResolution(scaleWidth, scaleHeight);
  mask->SetDisplaySize(scaleWidth, scaleHeight);
  SetTransparent(false);
  return mask->Encode();
}

} // namespace Tarvoni
