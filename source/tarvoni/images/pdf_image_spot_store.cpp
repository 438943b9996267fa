// Images stored in Separation and DeviceN spaces: the samples are colorant
// tints (0 no ink). Separation images take gray or 1-bit pixels, where 0 is
// black, inverted; DeviceN images of one, three or four colorants take
// pixels of any layout converted to that many 8-bit components, others one
// sample per colorant as given.
#include <cstdlib>
#include <cstring>

#include "foundation/drv_exception.h"
#include "image/compression_filter.h"
#include "image/image_errors.h"
#include "tarvoni/colour/pdf_colorspace.h"
#include "tarvoni/images/pdf_image.h"

namespace Tarvoni {

namespace {
// Storage kinds of the encoder: 0 three, 1 four, 2 one 8-bit component,
// 10 n components as they are.
std::int32_t StorageKindFor(std::int32_t components) {
  switch (components) {
    case 1: return 2;
    case 3: return 0;
    case 4: return 1;
    default: return 10;
  }
}
} // namespace

// Pixels attached from the caller's rows are copied before they change.
std::int32_t CPDFImage::OwnPixelData() {
  DOCDRV::CImageBuffer& p = Pixels;
  if (!p.DataNotOwned || !p.Data) return 0;
  auto* copy = static_cast<std::uint8_t*>(std::malloc(p.DataSize ? p.DataSize : 1));
  if (!copy) return DOCDRV::ImgErr::OutOfMemory;
  std::memcpy(copy, p.Data, p.DataSize);
  p.Rows.RowBase = copy + (p.Rows.RowBase - p.Data);
  p.Data = copy;
  p.DataNotOwned = 0;
  return 0;
}

// Pixels of any layout become the 8-bit samples of a storage kind of one,
// three or four components, resampled first for a downscale decision of
// the one-component kind. A layout no conversion turns into that form is
// refused: its bytes would not be samples of the space.
std::int32_t CPDFImage::ConvertForStorage(std::int32_t storageKind) {
  DOCDRV::CImageBuffer& p = Pixels;
  std::int32_t rc = 0;
  if (storageKind == 2 && (Flags & DOCDRV::imfDownscale) && GetBitsPerPixel() > 1) {
    rc = p.Resample(static_cast<std::uint32_t>(TargetWidth), static_cast<std::uint32_t>(TargetHeight), 8, 2);
    if (rc >= 0) Flags &= ~static_cast<std::uint32_t>(DOCDRV::imfDownscale);
  } else if (storageKind == 2) {
    rc = p.ConvertToGray(255, 0, 8);
  } else {
    if (p.ComponentCount != 3 || p.Palette) rc = p.ConvertToRGBForced(0xFFFFFF, 0, 8);
    if (rc >= 0 && storageKind == 1) rc = p.ConvertToCMYK(0, 255, 8);
  }
  if (rc < 0) return rc;
  const std::uint16_t components = storageKind == 0 ? 3 : storageKind == 1 ? 4 : 1;
  if (p.Palette || p.BitsPerComponent != 8 || p.ComponentCount != components || (storageKind == 1) != bool(p.CMYK))
    return DOCDRV::ImgErr::InvalidColorSpace;
  return 0;
}

// Samples in the space's own meaning need no conversion: the rows are
// aligned and encoded as they are.
std::int32_t CPDFImage::StoreTints(std::int32_t storageKind) {
  if (!(Flags & DOCDRV::imfEncoded)) {
    std::int32_t rc = Pixels.AlignRows(8);
    if (rc < 0) return rc;
    if (storageKind == 10) CompressFilter = DOCDRV::cfFlate;
    rc = Pixels.EncodeToStream(Stream, storageKind, CompressFilter, CompressLevel, JPEGQuality);
    if (rc < 0) return rc;
  }
  if (ColorSpace) ColorSpace->SetUsed();
  return SwapOut();
}

std::int32_t CPDFImage::StoreSeparation() {
  auto* space = static_cast<IPDFColorSpace*>(ColorSpace);
  if (!space || space->Kind() != esSeparation) return DOCDRV::ImgErr::InvalidColorSpace;
  const std::uint16_t bpp = GetBitsPerPixel();
  if (!IsGrayImage() && bpp != 1) return DOCDRV::ImgErr::InvalidColorSpace;
  if (bpp == 1 && IsTransparent()) {
    // A transparent 1-bit image is a stencil mask.
    ColorSpaceKind = 2;
    return Encode();
  }
  if (!(Flags & DOCDRV::imfEncoded)) {
    std::int32_t rc = OwnPixelData();
    if (rc < 0) return rc;
    if (!(bpp == 1 && Pixels.MinIsWhite)) Pixels.InvertRows();
    Pixels.MinIsWhite = 0;
    if (bpp == 1) CompressFilter = DOCDRV::cfFlate;
    else if (Flags & DOCDRV::imfDownscale) {
      rc = ConvertForStorage(2);
      if (rc < 0) return rc;
    }
  }
  return StoreTints(2);
}

std::int32_t CPDFImage::StoreDeviceN() {
  auto* space = static_cast<IPDFColorSpace*>(ColorSpace);
  if (!space || (space->Kind() != esDeviceN && space->Kind() != esNChannel))
    return DOCDRV::ImgErr::InvalidColorSpace;
  const std::uint16_t bpp = GetBitsPerPixel();
  if (bpp == 1 && IsTransparent()) {
    ColorSpaceKind = 2;
    return Encode();
  }
  const std::int32_t n = space->GetNumComponents();
  const std::int32_t storageKind = StorageKindFor(n);
  // Samples kept as they are must be one component per colorant (no
  // palette); the other kinds take any layout converted to their form.
  if (storageKind == 10 && (Pixels.Palette || Pixels.ComponentCount != n)) return DOCDRV::ImgErr::InvalidColorSpace;
  if (!(Flags & DOCDRV::imfEncoded)) {
    if (bpp == 1 && n == 1) {
      std::int32_t rc = OwnPixelData();
      if (rc < 0) return rc;
      if (Pixels.MinIsWhite) Pixels.InvertRows();
      Pixels.MinIsWhite = 0;
      CompressFilter = DOCDRV::cfFlate;
    } else if (storageKind != 10) {
      const std::int32_t rc = ConvertForStorage(storageKind);
      if (rc < 0) return rc;
    }
  }
  return StoreTints(storageKind);
}

} // namespace Tarvoni
