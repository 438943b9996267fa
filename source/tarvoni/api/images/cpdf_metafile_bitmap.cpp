// The document side of metafile bitmaps: one image object per distinct
// bitmap and drawing mode, found again when a metafile draws the same
// bitmap twice.
#include <cstring>
#include <new>
#include <vector>

#include "foundation/drv_exception.h"
#include "image/image_errors.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/api/engine_md5.h"
#include "tarvoni/images/pdf_metafile_bitmap.h"

namespace Tarvoni {

namespace {

// The duplicate key: every value that changes the image object, then the
// digests of the bitmap and of its logical palette.
void MetafileBitmapKey(const TMetafileBitmap& b, float resolution, std::int32_t kind,
                       const DOCDRV::TIntRect* crop, std::uint32_t transparency,
                       std::uint32_t transparentColor, std::uint8_t digest[16]) {
  std::vector<std::uint8_t> bytes;
  // Values go in one by one, never the buffer pointers, so equal bitmaps at different addresses
  // give the same key.
  auto add = [&bytes](const auto& value) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(&value);
    bytes.insert(bytes.end(), p, p + sizeof(value));
  };
  // A buffer of any size adds just 16 bytes to the key.
  auto addDigest = [&](const void* data, std::size_t size) {
    std::uint8_t d[16];
    EngineMD5(data, size, d);
    bytes.insert(bytes.end(), d, d + 16);
  };
  add(b.OpKind);
  add(b.SetBitColor);
  add(b.ClearBitColor);
  add(b.RasterOp);
  add(b.BkMode);
  add(b.BitmapSize);
  add(b.FlipAfterRead);
  add(b.FlipWhileRead);
  add(b.DisplayWidth);
  add(b.DisplayHeight);
  add(b.KeepPolarity);
  add(b.UseKeyColor);
  if (b.UseKeyColor) add(b.KeyColor);
  add(b.Opaque);
  add(resolution);
  add(kind);
  // The flag goes in before the rectangle, so an uncropped image and a cropped one differ even at
  // this byte.
  add(static_cast<std::uint32_t>(crop ? 1 : 0));
  if (crop) {
    add(crop->X1);
    add(crop->Y1);
    add(crop->X2);
    add(crop->Y2);
  }
  add(transparency);
  // The colour counts only while transparency applies; otherwise changing it would split identical
  // images.
  if (transparency) add(transparentColor);
  addDigest(b.Bitmap, b.BitmapSize);
  // DecoderValue1 points to the palette and DecoderValue2 counts its 4-byte entries: 256 entries
  // digest 1024 bytes. A null pointer counts as no palette.
  const std::uint32_t paletteCount = b.DecoderValue1 ? b.DecoderValue2 : 0;
  add(paletteCount);
  if (paletteCount) addDigest(b.DecoderValue1, static_cast<std::size_t>(paletteCount) * 4);
  const std::uint32_t maskBytes = b.MaskRows ? b.MaskStride * b.MaskHeight : 0;
  add(maskBytes);
  if (maskBytes) {
    // Width is needed beside the byte count: 25 and 32 pixels both fit a 4-byte row.
    add(b.MaskWidth);
    add(b.MaskHeight);
    addDigest(b.MaskRows, maskBytes);
  }
  EngineMD5(bytes.data(), bytes.size(), digest);
}

} // namespace

CPDFImage* CPDF::MetafileBitmapImage(const TMetafileBitmap& bitmap, float resolution,
                                     std::int32_t kind, const DOCDRV::TIntRect* crop,
                                     std::int32_t& error) {
  error = 0;
  if (!bitmap.Bitmap || bitmap.BitmapSize == 0) {
    error = EngineErr::kNullPointer;
    return nullptr;
  }
  try {
    CPDFImageList& list = Images();
    const bool check = !(m_GStateFlags & gfNoImageDuplCheck);
    std::uint8_t digest[16];
    if (check) {
      // Opaque forces 0 here just as it clears UseTransparency in the settings below; key and
      // settings must agree, or a lookup could return an image built differently.
      const std::uint32_t transparency = (m_Options & kOptUseTransparency) && !bitmap.Opaque ? 1 : 0;
      MetafileBitmapKey(bitmap, resolution, kind, crop, transparency, m_TransparentColor, digest);
      if (CPDFImage* found = list.FindByDigest(digest)) return found;
    }
    // Taken before Add, this count serves as the new image's index and as the mark to roll back
    // to.
    const std::int32_t before = list.Count();
    TImageSettings settings = ImageSettings();
    if (bitmap.Opaque) settings.UseTransparency = false;
    // A key colour of the bitmap itself (TransparentBlt) masks that colour
    // whatever the document's transparency setting says.
    if (bitmap.UseKeyColor) {
      // Runs after the Opaque test, so a key colour wins when both are set.
      settings.UseTransparency = true;
      settings.TransparentColor = bitmap.KeyColor;
    }
    auto* image = new (std::nothrow) CPDFImage(before, *this, m_Swap.ImageSwap(), &settings);
    if (!image || !list.Add(image)) {
      error = EngineErr::kOutOfMemory;
      return nullptr;
    }
    std::int32_t rc = image->SetRandomName("IM");
    if (rc >= 0) rc = image->CreateFromMetafileBitmap(bitmap, resolution, kind, crop);
    // The mask is attached only if it matches the created image's size and its rows are long
    // enough at one bit per pixel: 17 pixels need (17 + 7) / 8 = 3 bytes. Otherwise the image
    // stays, unmasked, without an error.
    if (rc >= 0 && bitmap.MaskRows && bitmap.MaskWidth == image->GetWidth() &&
        bitmap.MaskHeight == image->GetHeight() && bitmap.MaskStride >= (bitmap.MaskWidth + 7) / 8)
      rc = image->AddMaskImage(const_cast<std::uint8_t*>(bitmap.MaskRows), bitmap.MaskStride * bitmap.MaskHeight,
                               static_cast<std::int32_t>(bitmap.MaskStride), false, image->GetDisplayWidth(),
                               image->GetDisplayHeight(), image->GetResolution(), bitmap.MaskWidth,
                               bitmap.MaskHeight, 1);
    // The checksum is stored last, so a later lookup by digest finds only a finished image.
    if (rc >= 0 && check && image->SetChecksum(digest) < 0) rc = EngineErr::kOutOfMemory;
    if (rc < 0) {
      // The image and the masks it brought along go again.
      list.TruncateTo(before);
      error = rc;
      return nullptr;
    }
    return image;
  } catch (const DOCDRV::CDrvException& e) {
    error = e.Code();
  } catch (const std::bad_alloc&) {
    error = EngineErr::kOutOfMemory;
  }
  // Reached only from the handlers, which have set the error.
  return nullptr;
}

} // namespace Tarvoni
