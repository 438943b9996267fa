/*
 * Turns an image file or a raw bitmap into a compressed stream and keeps that stream in memory or
 * in a swap file. ReadFromStream and CreateFromBitmap both fill Pixels, let CheckResolution choose
 * a target size, set the display size and end in Encode, which finishes with SwapOut.
 * CheckResolution has to come before Encode, which acts on its downscale flag and target size. A
 * swapped stream lies at SwapPos until WriteStreamTo loads it for output. Negative results are
 * errors; the decoder selection also returns 1 for JPEG.
 */
#include "image/image_resource.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "image/bmp_decoder.h"
#include "image/compression_filter.h"
#include "image/gif_decoder.h"
#include "image/image_errors.h"
#include "image/image_format.h"
#include "image/jpeg_codec.h"
#include "image/png_codec.h"
#include "image/tiff_codec.h"

namespace DOCDRV {

// ------------------------------------------------------------- file bytes

TFileBytes::~TFileBytes() { std::free(Data); }

namespace {

// Image files are read whole: every decoder works on a bounded block, so a
// damaged file can never make one read past its end. Files of 2 GB and more
// do not fit the 32-bit sizes of the image code.
std::int32_t LoadOpenStream(CStream& file, TFileBytes& bytes) {
  const std::int64_t length = file.FileLength();
  if (length < 0) return ImgErr::ReadingFile;
  if (length >= 0x7FFFFFFF) return ImgErr::OutOfMemory;
  // The extra byte makes the allocation non-zero, so an empty file also gets a block and a null
  // pointer can only mean lack of memory.
  auto* data = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(length) + 1));
  if (!data) return ImgErr::OutOfMemory;
  if (!file.FileSeek(0)) {
    std::free(data);
    return ImgErr::ReadingFile;
  }
  const std::uint32_t read = length ? file.FileRead(data, static_cast<std::uint32_t>(length)) : 0;
  if (read != static_cast<std::uint32_t>(length)) {
    std::free(data);
    return ImgErr::ReadingFile;
  }
  // The old block is given up once the new one is completely read, so a failed load leaves the
  // earlier content in place.
  std::free(bytes.Data);
  bytes.Data = data;
  bytes.Size = static_cast<std::size_t>(length);
  return 0;
}

} // namespace

std::int32_t TFileBytes::Load(const char* path) {
  if (!path || !*path) return ImgErr::CannotOpenFile;
  CStream file;
  if (!file.OpenFile(path, "rb")) return ImgErr::CannotOpenFile;
  return LoadOpenStream(file, *this);
}

std::int32_t TFileBytes::LoadW(const std::uint16_t* path) {
  if (!path || !*path) return ImgErr::CannotOpenFile;
  CStream file;
  if (!file.OpenFileW(path, "rb")) return ImgErr::CannotOpenFile;
  return LoadOpenStream(file, *this);
}

// ---------------------------------------------------------------- life cycle

CImage::CImage(std::int32_t handle) : CBaseResource(kTypeCode), Handle(handle) {
  SetUsed();
}

// Gives the stream's bytes back to the memory budget shared through SwapFile. A swapped stream is
// not counted there, so it must not be subtracted.
CImage::~CImage() {
  Decoder.reset();
  if (!SwappedOut && SwapFile) SwapFile->InMemory -= StreamSize;
}

// True for single-component pixels of 2 to 15 bits without a palette. 1-bit images and 16-bit
// components do not count as gray here.
bool CImage::IsGrayImage() const noexcept {
  return Pixels.BitsPerComponent >= 2 && Pixels.BitsPerComponent <= 15 &&
         Pixels.ComponentCount == 1 && !Pixels.Palette;
}

// Derives the other end of the transparent colour range by moving each component 3 steps and
// clamping it. RGB (0) and gray (2) go down, so 0xFFFFFF gives 0xFCFCFC; CMYK (1) goes up, so an
// ink of 0 gives 3 and 254 gives 255. Gray uses the lowest byte alone, and other kinds return the
// colour unchanged.
std::uint32_t CImage::GetColorKeyLimit() const noexcept {
  const std::uint32_t t = TransparentColor;
  auto minus3 = [](std::uint32_t b) { return b >= 3 ? b - 3 : 0u; };
  auto plus3 = [](std::uint32_t b) { return b + 3 <= 255 ? b + 3 : 255u; };
  switch (ColorSpaceKind) {
    case 0:
      return minus3(t & 0xFF) | minus3((t >> 8) & 0xFF) << 8 | minus3((t >> 16) & 0xFF) << 16;
    case 1:
      return plus3(t & 0xFF) | plus3((t >> 8) & 0xFF) << 8 | plus3((t >> 16) & 0xFF) << 16 |
             plus3(t >> 24) << 24;
    case 2:
      return minus3(t & 0xFF);
    default:
      return t;
  }
}

// ------------------------------------------------------------------ reading

std::int32_t CImage::DetectFormat(CByteSource& source) noexcept { return DetectImageFormat(source); }

// Stores a decoder for the detected format in Decoder and returns 1 for JPEG, 0 for other formats
// or a negative error. On an error the previous decoder stays in place, because the new one is
// moved in last.
std::int32_t CImage::CreateDecoder(CByteSource& source, bool keepAlpha) {
  const std::int32_t format = DetectFormat(source);
  if (format == 0) return ImgErr::UnsupportedFormat;
  // A file without file header takes every byte of 32-bit pixels.
  const bool ignoreAlpha = format == iffBMP && (Flags & imfNoBitmapAlpha);
  std::unique_ptr<IDecoder> decoder = CreateImageDecoder(format, keepAlpha, ignoreAlpha);
  if (!decoder) return ImgErr::OutOfMemory;
  Decoder = std::move(decoder);
  return format == iffJPEG ? 1 : 0;
}

// A bitmap file can carry a whole JPEG or PNG as its pixel data. In that case the bitmap decoder
// is replaced and the source is moved to the embedded image. A result of 0 also covers the case
// that nothing was switched, and then the source position is restored.
std::int32_t CImage::SwitchToEmbeddedImage(CByteSource& source, std::int32_t& index,
                                           bool keepAlpha) {
  auto* bmp = dynamic_cast<CBMPDecoder*>(Decoder.get());
  if (!bmp || Decoder->GetFileFormat() != iffBMP) return 0;
  const std::size_t start = source.Tell();
  const std::int32_t offset = bmp->GetEmbeddedImage(source);
  if (offset <= 0) {
    source.Seek(start);
    return 0;
  }
  // Bit 30 of the offset marks a JPEG and the other bits are the distance from start: 0x40000036
  // means a JPEG 54 bytes after start, 0x36 a PNG at the same place.
  const bool jpeg = (offset & 0x40000000) != 0;
  const std::size_t at = start + static_cast<std::size_t>(offset & ~0x40000000);
  std::unique_ptr<IDecoder> decoder = CreateImageDecoder(jpeg ? iffJPEG : iffPNG, keepAlpha, false);
  if (!decoder) return ImgErr::OutOfMemory;
  // This destroys the bitmap decoder, so bmp must not be used from here on.
  Decoder = std::move(decoder);
  source.Seek(at);
  // The caller's number counted images of the outer file; the embedded data is read as its first
  // image. index is a reference, so ReadImage gets the new value.
  index = 0;
  return jpeg ? 1 : 0;
}

// Moves the decoded blocks from the decoder into Pixels. Between the Take calls and AttachBits
// this method owns both blocks, so each error exit has to free them.
std::int32_t CImage::TakeDecodedPixels() {
  std::uint8_t* pixels = nullptr;
  std::uint32_t size = 0;
  std::uint8_t* palette = nullptr;
  std::uint32_t count = 0;
  Decoder->TakePixels(pixels, size);
  Decoder->TakePalette(palette, count);
  if (!pixels) {
    std::free(palette);
    return ImgErr::ReadingImage;
  }
  if (!IsReadableDepth(Decoder->GetBitsPerPixel())) {
    std::free(pixels);
    std::free(palette);
    return ImgErr::UnsupportedDepth;
  }
  // The block must hold every row the layout claims.
  const std::int64_t stride = Decoder->GetScanlineSize();
  const std::uint64_t rowBytes = (static_cast<std::uint64_t>(Decoder->GetBitsPerPixel()) *
                                      Decoder->GetWidth() + 7) / 8;
  // A negative stride means that the rows run upwards; the size check needs just its magnitude.
  const std::uint64_t absStride = static_cast<std::uint64_t>(stride < 0 ? -stride : stride);
  const std::uint64_t height = Decoder->GetHeight();
  // The last row needs its pixel bytes but no padding: 5 rows of 10 pixels at 24 bits with a
  // stride of 32 need 32 * 4 + 30 = 158 bytes. Testing for height 0 first keeps height - 1 from
  // wrapping.
  if (height == 0 || Decoder->GetWidth() == 0 || absStride < rowBytes ||
      absStride * (height - 1) + rowBytes > size) {
    std::free(pixels);
    std::free(palette);
    return ImgErr::ReadingImage;
  }
  Pixels.Free();
  Pixels.AttachBits(pixels, size, false, Decoder->GetWidth(), Decoder->GetHeight(),
                    static_cast<std::int32_t>(stride), Decoder->GetBitsPerPixel(), Decoder->IsBGR(),
                    Decoder->IsCMYK(), Decoder->IsMinIsWhite() ? 1 : 0, palette, count, false);
  return 0;
}

// Expects Decoder to be set. The steps depend on each other: Resolution is stored before
// CheckResolution reads it, and cropping comes before the size decisions, so these see the pixels
// that are left. The GIF step follows CheckResolution because it may have to take back the
// downscale flag.
std::int32_t CImage::ReadImage(CByteSource& source, std::int32_t index, double width,
                               double height, float resolution, const TIntRect* crop, bool flip) {
  std::int32_t rc = Decoder->Decode(source, index);
  if (rc < 0) return rc;
  Resolution = resolution;
  rc = TakeDecodedPixels();
  if (rc < 0) return rc;
  // Flipping moves no pixels; the rows are just walked in the other direction.
  if (flip) Pixels.Rows.SetStride(-Pixels.Rows.Stride);
  rc = Pixels.Crop(crop);
  if (rc < 0) return rc;
  CheckResolution(width, height);
  rc = CreateSoftMask(width, height, resolution, crop, flip);
  if (rc < 0) return rc;

  const std::int32_t format = Decoder->GetFileFormat();
  if (format == iffGIF) {
    auto* gif = static_cast<CGIFDecoder*>(Decoder.get());
    // The index comes from the file, so it is compared with the palette size before the entry is
    // read.
    if (gif->TransparentIndex.HasTransparency && gif->TransparentIndex.Index < Pixels.PaletteCount) {
      const std::uint8_t* e = Pixels.Palette + 3u * gif->TransparentIndex.Index;
      TransparentPaletteIndex = gif->TransparentIndex.Index;
      // Red goes into the lowest byte: the entry 255, 128, 0 gives 0x0080FF.
      TransparentColor = e[0] | e[1] << 8 | e[2] << 16;
      // The transparent colour has to survive exactly. Flate is lossless, and scaling is switched
      // off because averaging would mix that colour with its neighbours.
      CompressFilter = cfFlate;
      Flags |= imfTransparent;
      Flags &= ~static_cast<std::uint32_t>(imfDownscale | imfSaveNewFormat);
    } else {
      Flags &= ~static_cast<std::uint32_t>(imfTransparent);
    }
  }
  const std::uint32_t pw = Pixels.Width(), ph = GetHeight();
  if (format == iffTIFF && GetBitsPerPixel() == 1) {
    // Fax pages come with different horizontal and vertical resolutions:
    // the display size keeps the page's proportions.
    float x = 0, y = 0;
    Decoder->GetResolution(x, y);
    if (x != y && x > 0 && y > 0) {
      // The ratio is cut to a whole number: a page of 1728 by 1100 pixels at 204 by 98 dpi counts
      // as 1728 by 2200, while 204 by 196 dpi gives the factor 1 and changes nothing.
      if (x > y) SetDisplaySizeFor(pw, ph * static_cast<std::uint32_t>(x / y), width, height);
      else SetDisplaySizeFor(pw * static_cast<std::uint32_t>(y / x), ph, width, height);
      return 0;
    }
  }
  SetDisplaySizeFor(pw, ph, width, height);
  return 0;
}

// Runs the whole way from file data to encoded stream. Once a decoder has been created, both the
// error path and the normal path release it, so it does not outlive the call.
std::int32_t CImage::ReadFromStream(CByteSource& source, std::int32_t index, double width,
                                    double height, float resolution, std::int32_t kind) {
  ColorSpaceKind = kind;
  std::int32_t rc = CreateDecoder(source, false);
  if (rc < 0) return rc;
  rc = SwitchToEmbeddedImage(source, index, false);
  if (rc >= 0) rc = ReadImage(source, index, width, height, resolution, nullptr, false);
  if (rc < 0) {
    Decoder.reset();
    return rc;
  }
  // Must happen before Decoder is reset, because LabRange belongs to the decoder, and before
  // Encode, which would take the L, a and b bytes for colour components.
  if (auto* tiff = dynamic_cast<CTIFDecoder*>(Decoder.get()))
    if (tiff->ColorKind == kTIFFColorKindLab) ConvertLabToRGB(tiff->LabRange);
  Decoder.reset();
  return Encode();
}

// Takes rows padded to 4 bytes, optionally led by a palette. The block's length is not passed in,
// so the caller has to guarantee that the palette and stride * h bytes are readable. A negative
// height marks rows stored from top to bottom; a positive one gets a negative stride, as in
// Windows bitmaps.
std::int32_t CImage::CreateFromBitmap(const std::uint8_t* data, std::uint16_t bitsPerPixel,
                                      std::int32_t colorCount, std::int32_t width,
                                      std::int32_t height, double scaleWidth, double scaleHeight,
                                      float resolution, std::int32_t kind) {
  if (!data || width == 0 || height == 0 || bitsPerPixel == 0 || bitsPerPixel > 32)
    return ImgErr::InvalidValue;
  // Widened to 64 bits before negation, since the smallest 32-bit value has no positive
  // counterpart.
  const std::uint32_t w = static_cast<std::uint32_t>(width < 0 ? -static_cast<std::int64_t>(width) : width);
  const std::uint32_t h = static_cast<std::uint32_t>(height < 0 ? -static_cast<std::int64_t>(height) : height);
  // Rounds the row up to whole 32-bit words: 10 pixels at 24 bits are 240 bits, which gives 8
  // words or 32 bytes.
  const std::uint64_t stride = ((static_cast<std::uint64_t>(bitsPerPixel) * w + 31) / 32) * 4;
  if (stride * h > 0x7FFFFFFF) return ImgErr::OutOfMemory;
  ColorSpaceKind = kind;
  Resolution = resolution;
  std::uint8_t* palette = nullptr;
  std::uint32_t count = 0;
  const std::uint8_t* rows = data;
  // At other depths colorCount is ignored and the rows are taken to start at data itself.
  if (colorCount > 0 && bitsPerPixel >= 2 && bitsPerPixel <= 15) {
    if (colorCount > 256) return ImgErr::ColorCount;
    // The palette leads the rows as 4-byte B, G, R, reserved entries.
    count = static_cast<std::uint32_t>(colorCount);
    palette = static_cast<std::uint8_t*>(std::malloc(3u * count + 1));
    if (!palette) return ImgErr::OutOfMemory;
    // Entries are reordered to R, G, B and the fourth byte is dropped. 16 colours take 64 bytes in
    // the input, so the rows then start at data + 64.
    for (std::uint32_t i = 0; i < count; ++i) {
      palette[3 * i] = data[4 * i + 2];
      palette[3 * i + 1] = data[4 * i + 1];
      palette[3 * i + 2] = data[4 * i];
    }
    rows = data + 4u * count;
  }
  std::uint8_t* block = const_cast<std::uint8_t*>(rows);
  std::uint32_t size = static_cast<std::uint32_t>(stride * h);
  const std::int32_t s = static_cast<std::int32_t>(stride);
  Pixels.Free();
  Pixels.AttachBits(block, size, true, w, h, height > 0 ? -s : s, bitsPerPixel, bitsPerPixel >= 24,
                    false, 0, palette, count, false);
  CheckResolution(scaleWidth, scaleHeight);
  SetDisplaySize(scaleWidth, scaleHeight);
  return Encode();
}

std::int32_t CImage::CreateSoftMask(double, double, float, const TIntRect*, bool) { return 0; }

// ------------------------------------------------------------ size decisions

void CImage::SetDisplaySize(double width, double height) {
  SetDisplaySizeFor(Pixels.Width(), GetHeight(), width, height);
}

// A side of -1 takes the pixel count, and a side of 0 follows from the other one in proportion:
// 200 by 100 pixels with w = 0 and h = 50 give a width of 100. The derived side is positive even
// if the given one is negative. If both are 0, both stay 0.
void CImage::SetDisplaySizeFor(std::uint32_t pw, std::uint32_t ph, double w, double h) {
  DisplayWidth = static_cast<float>(w);
  DisplayHeight = static_cast<float>(h);
  if (w == -1) DisplayWidth = static_cast<float>(pw);
  if (h == -1) DisplayHeight = static_cast<float>(ph);
  if (w == 0 && h != 0) {
    if (ph) DisplayWidth = static_cast<float>(pw * (std::fabs(DisplayHeight) / ph));
    return;
  }
  if (h == 0 && w != 0 && pw) DisplayHeight = static_cast<float>(ph * (std::fabs(DisplayWidth) / pw));
}

// Decides whether the image has more pixels than its placement needs at Resolution. 1000 by 1000
// pixels placed at 72 by 72 units, with scale 1 and 150 dpi, need 150 by 150 and are marked for
// downscaling. 1-bit images are left out, as Resample does not accept them.
void CImage::CheckResolution(double w, double h) {
  if (!(Flags & imfSaveNewFormat) || GetBitsPerPixel() == 1) return;
  const double W = Pixels.Width(), H = GetHeight();
  if (W <= 0 || H <= 0) return;
  if (ScaleX > 0 && ScaleX < 0.001f) ScaleX = 1.0f;
  if (ScaleY > 0 && ScaleY < 0.001f) ScaleY = 1.0f;
  // Gives the placed size in units: -1 stands for the pixel count, and a scaled size below 2 falls
  // back to the unscaled one.
  auto requested = [](double v, float scale, double pixels) {
    if (v == -1) return pixels;
    const double a = std::fabs(v) * scale;
    return a < 2 ? std::fabs(v) : a;
  };
  double gw = requested(w, ScaleX, W);
  double gh = requested(h, ScaleY, H);
  if (w == 0 && gh > 0) gw = W * gh / H;
  else if (h == 0 && gw > 0) gh = H * gw / W;
  // 72 units make one inch, so this is the number of pixels the placement needs.
  const double tw = gw * Resolution / 72.0, th = gh * Resolution / 72.0;
  if (W > tw || H > th) {
    // Huge placements stay representable; resampling refuses such sizes.
    auto pixels = [](double v) {
      return v >= 2147483647.0 ? std::int32_t(2147483647) : static_cast<std::int32_t>(std::lround(v));
    };
    TargetWidth = pixels(tw);
    TargetHeight = pixels(th);
  } else {
    TargetWidth = static_cast<std::int32_t>(W);
    TargetHeight = static_cast<std::int32_t>(H);
  }
  if (TargetHeight <= 0) TargetHeight = 1;
  if (TargetWidth <= 0) TargetWidth = 1;
  // Small gains are not worth a resampling: 5 percent and 20 pixels are tolerated. For a target of
  // 1000, images up to 1050 + 20 = 1070 pixels stay as they are, provided the other axis is within
  // its limit too.
  const std::uint32_t twp = static_cast<std::uint32_t>(TargetWidth) + static_cast<std::uint32_t>(TargetWidth) * 5 / 100;
  const std::uint32_t thp = static_cast<std::uint32_t>(TargetHeight) + static_cast<std::uint32_t>(TargetHeight) * 5 / 100;
  if (!(W - twp <= 20 && H - thp <= 20)) Flags |= imfDownscale;
}

// ------------------------------------------------------------------ encoding

std::int32_t CImage::Encode() {
  std::int32_t rc = 0;
  const std::int32_t kindBefore = ColorSpaceKind;
  // With imfEncoded set, the pixel work is skipped and just the colour space correction and the
  // swap decision below remain.
  if (!(Flags & imfEncoded)) {
    const std::uint16_t bpp = GetBitsPerPixel();
    if ((Flags & imfDownscale) && bpp > 1) {
      rc = Pixels.Resample(static_cast<std::uint32_t>(TargetWidth),
                           static_cast<std::uint32_t>(TargetHeight), 8, ColorSpaceKind);
      if (rc < 0) return rc;
      // Scaling turns palette images into 24-bit RGB. For Flate output they are reduced to 256
      // colours again, as are deeper sources when DefBitsPerPixel is 23 or less.
      if ((GetBitsPerPixel() > bpp || DefBitsPerPixel <= 23) && ColorSpaceKind == 0 &&
          CompressFilter == cfFlate && GetBitsPerPixel() == 24) {
        rc = Pixels.Quantize(256, 8);
        if (rc < 0) return rc;
        if (Flags & imfTransparent) {
          // Quantize builds a new palette, so the old index no longer fits and the colour is
          // looked up again. If it is not found, the old index stays.
          const std::int32_t index = Pixels.FindPaletteIndex(0, TransparentColor);
          if (index >= 0) TransparentPaletteIndex = static_cast<std::uint16_t>(index);
        }
      }
    } else if (bpp <= 15) {
      rc = Pixels.ConvertPaletteAndAlign(ColorSpaceKind, 8);
    } else {
      // The kinds are 0 for RGB, 1 for CMYK and 2 for gray; any other value ends the encoding
      // before anything is written to Stream.
      switch (ColorSpaceKind) {
        case 0: rc = Pixels.ConvertToRGB(0xFFFFFF, 0, 8); break;
        case 1: rc = Pixels.ConvertToCMYK(0, 255, 8); break;
        case 2: rc = Pixels.ConvertToGray(255, 0, 8); break;
        default: return ImgErr::InvalidColorSpace;
      }
    }
    if (rc < 0) return rc;
    rc = Pixels.AlignRows(8);
    if (rc < 0) return rc;
    // Only the rows go into the stream, not a spare tail of the block.
    const std::uint64_t used = static_cast<std::uint64_t>(Pixels.Rows.Stride) * GetHeight();
    // The product of stride and height describes the used part just for rows that run downwards
    // from the start of the block, so the other layouts keep their size.
    if (Pixels.Data && Pixels.Rows.Stride > 0 && Pixels.Rows.FirstRowOffset == 0 &&
        Pixels.Rows.RowBase == Pixels.Data && used < Pixels.DataSize)
      Pixels.DataSize = static_cast<std::uint32_t>(used);
    rc = Pixels.EncodeToStream(Stream, ColorSpaceKind, CompressFilter, CompressLevel, JPEGQuality);
    if (rc < 0) return rc;
  }
  // The pixels may have ended up gray although another kind was requested, so the kind follows
  // them. A TransparentColor of 0 then becomes 255, but not if gray was requested from the start.
  if (IsGrayImage() || (GetBitsPerPixel() == 8 && !Pixels.Palette && Pixels.ComponentCount == 1)) {
    ColorSpaceKind = 2;
    if (kindBefore != 2 && TransparentColor == 0) TransparentColor = 255;
  }
  return SwapOut();
}

// Keeps the stream in memory as long as the total of the images sharing SwapFile does not exceed
// Limit, and otherwise appends it to the swap file. Without a SwapFile it stays in memory.
std::int32_t CImage::SwapOut() {
  StreamSize = Stream.GetSize();
  if (!SwapFile) return 0;
  if (SwapFile->InMemory + StreamSize <= SwapFile->Limit) {
    SwapFile->InMemory += StreamSize;
    return 0;
  }
  CStream* file = SwapFile->File;
  if (!file || !file->GetFile()) {
    SwapPos = -1;
    return ImgErr::SwapWrite;
  }
  // Writing starts at the end of the file, so streams swapped out earlier are not overwritten.
  if (!file->FileSeek(file->FileLength())) {
    SwapPos = -1;
    return ImgErr::SwapWrite;
  }
  SwapPos = file->FileTell();
  if (SwapPos < 0) return ImgErr::SwapWrite;
  if (StreamSize && file->FileWrite(Stream.GetBuffer(0), StreamSize) != StreamSize)
    return ImgErr::SwapWrite;
  // Set after the complete write, so a failed one keeps the buffer. StreamSize stays valid and
  // tells ReloadSwapped how much to read.
  SwappedOut = true;
  Stream.FreeBuffer();
  return 0;
}

// Corrects the memory budget after Stream got new content. A swapped stream was not counted, so
// its full new size is added; otherwise the difference is, which is -40 when 100 bytes become 60.
// StreamSize still holds the old size here and has to be updated last.
void CImage::StreamReplaced() noexcept {
  const std::uint32_t size = Stream.GetSize();
  if (SwapFile) SwapFile->InMemory += SwappedOut ? static_cast<std::int64_t>(size)
                                                 : static_cast<std::int64_t>(size) - StreamSize;
  SwappedOut = false;
  StreamSize = size;
}

// Brings the bytes back for a short use. SwappedOut stays set and the budget is not charged, so
// the buffer can be freed and loaded again later.
std::int32_t CImage::ReloadSwapped() {
  if (!SwappedOut) return 0;
  if (!SwapFile || !SwapFile->File || SwapPos < 0) return ImgErr::OutOfMemory;
  CStream* file = SwapFile->File;
  auto* block = static_cast<std::uint8_t*>(std::malloc(StreamSize ? StreamSize : 1));
  if (!block) return ImgErr::OutOfMemory;
  if (!file->FileSeek(SwapPos) ||
      (StreamSize && file->FileRead(block, StreamSize) != StreamSize)) {
    std::free(block);
    return ImgErr::OutOfMemory;
  }
  Stream.AdoptBuffer(&block, StreamSize);
  return 0;
}

// Releases the buffer after writing, even when the write failed. A swapped stream can be loaded
// again from its file, but for one that was held in memory this was the sole copy.
std::int32_t CImage::WriteStreamTo(CStream& target) {
  std::int32_t rc = ReloadSwapped();
  if (rc < 0) return rc;
  const std::uint32_t size = Stream.GetSize();
  if (size && target.Write(Stream.GetBuffer(0), size) < static_cast<std::int32_t>(size))
    rc = ImgErr::ReadingFile;
  Stream.FreeBuffer();
  return rc;
}

// ------------------------------------------------------------------- L*a*b*

namespace {
// Three rows of three factors that turn X, Y, Z into linear red, green and blue.
constexpr float kLabToRGB[9] = {3.2404490f,  -1.5371360f, -0.4985310f, -0.9692650f, 1.8760110f,
                                0.0415560f,  0.0556430f,  -0.2040260f, 1.0572290f};

// Inverse of the CIE Lab curve: a cube above 6/29 and a straight line below. Both parts give about
// 0.00886 at the threshold, so there is no jump.
double LabInverse(double t) { return t >= 0.20689656 ? t * t * t : (t - 0.13793103) * 0.12841855; }

void TransformXYZ(const float* m, double x, double y, double z, double& r, double& g, double& b) {
  r = m[0] * x + m[1] * y + m[2] * z;
  g = m[3] * x + m[4] * y + m[5] * z;
  b = m[6] * x + m[7] * y + m[8] * z;
}

// The square root stands in for a gamma of 2: 0.25 becomes 127. Clamping first keeps negative
// values away from the root.
std::uint8_t ToByte(double v) {
  if (v < 0) return 0;
  if (v > 1) return 255;
  return static_cast<std::uint8_t>(std::sqrt(v) * 255.0);
}
} // namespace

// Converts 24-bit L, a, b pixels in place to R, G, B; other depths are left alone. range holds the
// minimum and maximum of a, then those of b.
void CImage::ConvertLabToRGB(const std::int16_t* range) {
  if (GetBitsPerPixel() != 24 || !Pixels.Data) return;
  double rw, gw, bw;
  // The D50 white point is sent through the matrix and its result becomes the divisor for each
  // channel. L = 100 with a = b = 0 therefore gives about 1 in all three channels, which is white.
  TransformXYZ(kLabToRGB, 0.9642, 1.0, 0.8249, rw, gw, bw);
  const double nr = 1 / rw, ng = 1 / gw, nb = 1 / bw;
  for (std::int32_t row = 0; row < Pixels.Height(); ++row) {
    std::uint8_t* p = Pixels.Row(row);
    for (std::uint32_t x = 0; x < Pixels.Width(); ++x, p += 3) {
      // L is stored as 0 to 255 for 0 to 100, and a and b with an offset of 128, so the bytes 255,
      // 128, 128 mean L = 100 and a = b = 0.
      const double l = p[0] / 2.55;
      double a = p[1] - 128.0, bb = p[2] - 128.0;
      if (a < range[0]) a = range[0];
      if (a > range[1]) a = range[1];
      if (bb < range[2]) bb = range[2];
      if (bb > range[3]) bb = range[3];
      const double fy = (l + 16) / 116, fx = fy + a / 500, fz = fy - bb / 200;
      double r, g, b;
      TransformXYZ(kLabToRGB, 0.9642 * LabInverse(fx), LabInverse(fy), 0.8249 * LabInverse(fz), r, g, b);
      p[0] = ToByte(r * nr);
      p[1] = ToByte(g * ng);
      p[2] = ToByte(b * nb);
    }
  }
}

} // namespace DOCDRV
