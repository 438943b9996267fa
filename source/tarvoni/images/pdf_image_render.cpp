// Decoding of image objects for the renderer: the image reader is given the
// image's description (size, bits, colour space, masks, lookup table) and
// reads the encoded stream into rows in the target's colour model.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "foundation/drv_exception.h"
#include "image/compression_filter.h"
#include "image/drv_ras_image.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/colour/pdf_colorspace.h"
#include "tarvoni/images/pdf_image.h"

namespace Tarvoni {

namespace {


// Colour-key values of a sample depth in the 8-bit scale the reader's
// unpackers deliver for non-indexed images.
std::uint16_t KeyTo8Bit(std::uint32_t value, std::uint32_t bits) noexcept {
  if (bits == 16) return static_cast<std::uint16_t>(value >> 8);
  if (bits >= 8 || bits == 0) return static_cast<std::uint16_t>(value & 0xFF);
  const std::uint32_t top = (1u << bits) - 1;
  if (value > top) value = top;
  return static_cast<std::uint16_t>(value * 255 / top);
}

void ResetDescription(DOCDRV::CRasImage& reader) {
  reader.ColorSpace = nullptr;
  reader.DecodeValues = nullptr;
  reader.DecodeCount = 0;
  reader.HasAlpha = false;
  reader.ColorKeyMask = false;
  reader.HasSoftMask = false;
  reader.Stencil = false;
  reader.DecodeInverted = false;
  reader.LookupTableBuilt = false;
  reader.SpaceComponents = 0;
  std::memset(reader.ColorKeyRanges, 0xFF, sizeof(reader.ColorKeyRanges));
  std::memset(reader.LookupTable, 0xFF, sizeof(reader.LookupTable));
}

} // namespace

bool CPDFImage::DecodeForRendering(std::int32_t maskMode, std::int32_t outputModel, std::uint32_t option,
                                   std::uint32_t width, std::uint32_t height, DOCDRV::CRasImage& reader) {
  // Images imported from PDF files keep their own dictionary; they are
  // read by another road.
  if (Flags & DOCDRV::imfImported) return false;
  const std::int32_t rc = ReloadSwapped();
  if (rc < 0) throw DOCDRV::CDrvException(rc);

  ResetDescription(reader);
  std::uint32_t bits = GetBitsPerPixel();
  if (bits == 0) bits = 1;
  if (!DecodeArray.empty()) {
    reader.DecodeValues = DecodeArray.data();
    reader.DecodeCount = static_cast<std::uint32_t>(DecodeArray.size());
  }
  reader.Width = GetWidth();
  reader.Height = GetHeight();
  reader.Intent = Intent == 4 ? riRelativeColorimetric : Intent;
  reader.StencilColor = option;

  // The data as it is written: one filter chosen by the compression.
  DOCDRV::CComprStream& data = reader.SourceStream();
  data.FreeBuffer();
  data.Filters().Clear();
  std::uint8_t* bytes = Stream.GetBuffer(0);
  std::uint32_t size = Stream.GetSize();
  if (!bytes || size == 0) return false;
  std::uint32_t filter = 0;
  DOCDRV::CBaseDecodeParams* params = nullptr;
  if (!StoredDataFilter(filter, params)) throw DOCDRV::CDrvException(DOCDRV::E_OUT_OF_MEMORY);
  if (filter == DOCDRV::dfCCITTFaxDecode) {
    // Fax data follows an 8-byte header of its own.
    if (size <= 8) {
      delete params;
      return false;
    }
    bytes += 8;
    size -= 8;
  }
  data.AttachBuffer(bytes, size);
  data.Filters().Append(filter, params);

  const bool palette = !IsGrayImage() && Pixels.Palette && Pixels.PaletteCount >= 1;
  if (palette) {
    // Index samples; the palette becomes the reader's table in the target's
    // model, with an alpha byte per entry when one entry is transparent.
    // The palette's own layout (3 or 4 bytes an entry) decides how it is read.
    const std::int32_t kind = Pixels.CMYK ? 1 : 0;
    const std::uint32_t count = Pixels.PaletteCount < 256 ? Pixels.PaletteCount : 256;
    std::int32_t transparent = -1;
    if (TransparentPaletteIndex < count) transparent = TransparentPaletteIndex;
    else if (IsTransparent()) transparent = Pixels.FindPaletteIndex(kind, TransparentColor);
    const std::int32_t comps = outputModel == 0 ? 3 : outputModel == 1 ? 4 : 1;
    const std::int32_t entry = comps + (transparent >= 0 ? 1 : 0);
    IPDFColorSpace* space = Document.ColorSpaces().Device(kind);
    const std::int32_t inSize = kind == 0 ? 3 : 4;
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint8_t* in = Pixels.Palette + i * static_cast<std::uint32_t>(inSize);
      std::uint8_t* out = reader.LookupTable + i * static_cast<std::uint32_t>(entry);
      if (static_cast<std::int32_t>(i) == transparent) {
        const std::uint8_t white = outputModel == 1 ? 0 : 255;
        std::memset(out, white, static_cast<std::size_t>(comps));
        out[comps] = 0;
        continue;
      }
      if (outputModel == 0) space->ConvertToRGB(in, out);
      else if (outputModel == 1) space->ConvertToCMYK(in, out);
      else space->ConvertToGray(in, out);
      if (transparent >= 0) out[comps] = 255;
    }
    reader.HasAlpha = transparent >= 0;
    reader.LookupTableBuilt = true;
    reader.Components = 1;
    reader.BitsPerComponent = bits;
  } else if (bits == 1) {
    // Transparent 1-bit images are stencil masks painted with the fill
    // colour (0 bits paint unless the rows are stored min-is-white); the
    // others are 1-bit gray images.
    reader.Components = 1;
    reader.BitsPerComponent = 1;
    if (maskMode) {
      // As a mask of another image the flag only says which bits are opaque.
      reader.Stencil = Pixels.MinIsWhite == 0;
    } else {
      reader.Stencil = IsImageMask();
      reader.DecodeInverted = (Pixels.MinIsWhite != 0) != reader.Stencil;
    }
  } else {
    std::int32_t comps;
    IPDFColorSpace* space = nullptr;
    switch (IsGrayImage() ? 2 : ColorSpaceKind) {
      case 0: comps = 3; space = Document.ColorSpaces().Device(0); break;
      case 1: comps = 4; space = Document.ColorSpaces().Device(1); break;
      case 2: comps = 1; space = Document.ColorSpaces().Device(2); break;
      default:
        space = dynamic_cast<IPDFColorSpace*>(ColorSpace);
        comps = space ? space->GetNumComponents() : static_cast<std::int32_t>(Pixels.ComponentCount);
        break;
    }
    if (comps <= 0) return false;
    reader.ColorSpace = space;
    reader.Components = static_cast<std::uint32_t>(comps);
    reader.BitsPerComponent = bits / static_cast<std::uint32_t>(comps);
    const std::uint32_t bpc = reader.BitsPerComponent;
    if (Mask && !Mask->ColorKey.empty() && !Mask->MaskImage) {
      const std::size_t n = Mask->ColorKey.size() < 64 ? Mask->ColorKey.size() : 64;
      for (std::size_t i = 0; i < n; ++i) reader.ColorKeyRanges[i] = KeyTo8Bit(Mask->ColorKey[i], bpc);
      reader.ColorKeyMask = true;
    } else if (IsTransparent() && !SoftMask && !maskMode && !Mask) {
      const std::uint32_t t = GetTransparentColorFor(IsGrayImage() ? 2 : ColorSpaceKind);
      const std::uint32_t l = GetColorKeyLimit();
      auto byte = [](std::uint32_t v, int i) { return (v >> (8 * i)) & 0xFF; };
      std::uint32_t ranges[8] = {};
      std::int32_t pairs = 0;
      if (IsGrayImage() || ColorSpaceKind == 2) {
        ranges[0] = byte(l, 0);
        ranges[1] = byte(t, 0);
        pairs = 1;
      } else if (ColorSpaceKind == 1) {
        const std::uint32_t r[8] = {byte(t, 3), byte(l, 3), byte(t, 2), byte(l, 2),
                                    byte(t, 1), byte(l, 1), byte(t, 0), byte(l, 0)};
        std::memcpy(ranges, r, sizeof(r));
        pairs = 4;
      } else if (ColorSpaceKind == 0) {
        const std::uint32_t r[6] = {byte(l, 0), byte(t, 0), byte(l, 1), byte(t, 1), byte(l, 2), byte(t, 2)};
        std::memcpy(ranges, r, sizeof(r));
        pairs = 3;
      }
      for (std::int32_t i = 0; i < 2 * pairs; ++i) reader.ColorKeyRanges[i] = KeyTo8Bit(ranges[i], bpc);
      reader.ColorKeyMask = pairs > 0;
    }
  }

  // The soft mask, or else the mask image, is read by a reader of its own.
  CPDFImage* mask = SoftMask ? SoftMask : (Mask ? Mask->MaskImage : nullptr);
  if (mask && !maskMode && mask != this) {
    DOCDRV::CRasImage& maskReader = reader.SoftMaskReader();
    reader.HasSoftMask = mask->DecodeForRendering(1, 2, option, width, height, maskReader);
  }
  return reader.Decode(data, maskMode != 0, outputModel, width, height);
}

} // namespace Tarvoni

namespace Tarvoni {

std::int32_t CPDFImage::ConvertToDeviceSpace(std::uint32_t flags, std::int32_t intent, float resolution,
                                             std::int32_t targetModel, DOCDRV::CRasImage& reader) {
  if (GetFlags() & kConversionVisited) return 0;
  SetFlags(kConversionVisited);
  if (IsWritten()) return 0;  // in the file already (written early): its samples have left memory
  if (targetModel < 0 || targetModel > 2) return DOCDRV::E_UNKNOWN_ERROR;
  if (Flags & DOCDRV::imfImported) return IsImported() ? ConvertImportedToDeviceSpace(flags, targetModel) : 0;
  if (IsImageMask()) return 0;  // a stencil has no colour space
  const std::uint16_t bpp = GetBitsPerPixel();
  if (bpp == 0 || (bpp == 1 && !(flags & 8))) return 0;
  if (resolution <= 0) resolution = 72.0f;
  if (Intent != 4) intent = Intent;

  const bool palette = !IsGrayImage() && Pixels.Palette && Pixels.PaletteCount >= 1;
  IPDFColorSpace* own = dynamic_cast<IPDFColorSpace*>(ColorSpace);
  std::int32_t kind;
  IPDFColorSpace* space;
  if (palette) {
    kind = Pixels.CMYK ? 1 : 0;  // the base of the indexed space, as the palette is laid out
    space = Document.ColorSpaces().Device(kind);
  } else if (IsGrayImage() || bpp == 1 || (ColorSpaceKind >= 0 && ColorSpaceKind <= 2)) {
    kind = IsGrayImage() || bpp == 1 ? 2 : ColorSpaceKind;
    space = Document.ColorSpaces().Device(kind);
  } else if (own) {
    kind = own->Kind();
    space = own;
  } else {
    return 0;  // no colour space
  }
  if (kind == esDeviceGray && targetModel != 2) return 0;
  if (kind == esICCBased) return 0;
  if ((kind == esSeparation || kind == esDeviceN) && !(flags & 2)) return 0;
  // Colour keys name colours of the old space; such images stay as they are.
  const bool keyed = IsTransparent() || (Mask && !Mask->ColorKey.empty()) ||
                     (palette && TransparentPaletteIndex < Pixels.PaletteCount);
  if (keyed) return 0;
  const std::int32_t rc = space->PrepareConversion(intent, targetModel);
  if (rc < 0) return rc;

  const std::uint32_t comps = targetModel == 0 ? 3u : targetModel == 1 ? 4u : 1u;
  if (palette && targetModel != 2) {
    // Only the palette changes; the index samples stay.
    const std::uint32_t count = Pixels.PaletteCount;
    const std::uint32_t inSize = kind == 0 ? 3u : 4u;
    auto* table = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(count) * comps + 1));
    if (!table) return DOCDRV::E_OUT_OF_MEMORY;
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint8_t* in = Pixels.Palette + i * inSize;
      std::uint8_t* out = table + i * comps;
      if (targetModel == 0) space->ConvertToRGB(in, out);
      else space->ConvertToCMYK(in, out);
    }
    if (!Pixels.PaletteNotOwned) std::free(Pixels.Palette);
    Pixels.Palette = table;
    Pixels.PaletteNotOwned = 0;
    Pixels.CMYK = targetModel == 1 ? 1 : 0;
    ColorSpaceKind = targetModel;
    return 0;
  }

  // Samples are read through the renderer's reader in the target model at
  // the requested resolution and stored again as 8-bit Flate data.
  const double scale = static_cast<double>(resolution) / 72.0;
  const double w = GetWidth() * scale, h = GetHeight() * scale;
  if (w < 1 || h < 1 || w > 0x7FFFFFFF || h > 0x7FFFFFFF) return 0;
  // Masks are read apart from the samples: set them aside so that neither
  // their alpha nor their size enters the new samples.
  CPDFImage* softMask = SoftMask;
  SoftMask = nullptr;
  std::unique_ptr<TImageMask> mask = std::move(Mask);
  std::int32_t result = 0;
  try {
    if (DecodeForRendering(0, targetModel, 0, static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h),
                           reader)) {
      const std::uint32_t outW = reader.Width, outH = reader.Height;
      const std::uint32_t pixel = reader.RowLength() / (outW ? outW : 1);
      const std::uint64_t line = static_cast<std::uint64_t>(outW) * comps;
      const std::uint64_t size = line * outH;
      auto* block = size <= 0x7FFFFFFF ? static_cast<std::uint8_t*>(std::malloc(size + 1)) : nullptr;
      if (!block) throw DOCDRV::CDrvException(DOCDRV::E_OUT_OF_MEMORY);
      for (std::uint32_t y = 0; y < outH; ++y) {
        const std::uint8_t* src = reader.Rows()[outH - 1 - y];
        std::uint8_t* dst = block + y * line;
        if (pixel == comps) {
          std::memcpy(dst, src, static_cast<std::size_t>(line));
        } else {
          for (std::uint32_t x = 0; x < outW; ++x) std::memcpy(dst + x * comps, src + x * pixel, comps);
        }
      }
      reader.ReleaseBuffers();
      Stream.FreeBuffer();
      const std::int32_t written = Stream.Write(block, static_cast<std::uint32_t>(size));
      std::int32_t rc2 = written < 0 ? written : Stream.Compress(1, true);
      if (rc2 < 0) {
        std::free(block);
        throw DOCDRV::CDrvException(rc2);
      }
      std::uint32_t blockSize = static_cast<std::uint32_t>(size);
      std::uint8_t* noPalette = nullptr;
      Pixels.Free();
      Pixels.Attach(block, blockSize, false, outW, outH, static_cast<std::int32_t>(line), 8,
                    static_cast<std::uint16_t>(comps), false, targetModel == 1, 0, noPalette, 0, true);
      StreamReplaced();
      DecodeArray.clear();
      CompressFilter = DOCDRV::cfFlate;
      Flags |= DOCDRV::imfEncoded;
      ColorSpaceKind = targetModel;
      ColorSpace = nullptr;
    }
  } catch (const DOCDRV::CDrvException& e) {
    result = e.Code();
  }
  SoftMask = softMask;
  Mask = std::move(mask);
  return result;
}

} // namespace Tarvoni
