/*
 * Takes over blocks of decoded pixels with their palettes, edits or crops them, and answers
 * questions about palette colours and the area that is not white. Attach or AttachBits stores
 * Data, Palette and the row geometry in Rows, and the row-based methods then reach pixels through
 * Row(r), so they work for top-down and bottom-up storage alike. Data and Rows.RowBase describe
 * the same block and have to change together. A method that needs a block of another size goes
 * through AllocRowsFor, fills NewRows and hands it to AdoptRows, as Crop does. Palette methods
 * take a colour kind that fixes the entry size, so kind and palette layout must agree.
 */
#include "image/image_buffer.h"

#include <cstdlib>
#include <cstring>

#include "image/image_errors.h"

namespace DOCDRV {

// Goes through R,G,B whenever the kinds differ. Gray 0x80 to CMYK gives R = G = B = 128, so C, M
// and Y start at 127, all of it moves into black, and the result is 0x0000007F. An unknown kind on
// either side returns the colour unchanged, not an error.
std::uint32_t ConvertImageColor(std::int32_t fromKind, std::int32_t toKind, std::uint32_t color) {
  if (fromKind == toKind) return color;
  std::uint8_t rgb[3];
  switch (fromKind) {
    case ickRGB:
      rgb[0] = color & 0xFF, rgb[1] = (color >> 8) & 0xFF, rgb[2] = (color >> 16) & 0xFF;
      break;
    case ickCMYK:
      RGBFromCMYK(color >> 24, (color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF, rgb);
      break;
    case ickGray:
      rgb[0] = rgb[1] = rgb[2] = color & 0xFF;
      break;
    default:
      return color;
  }
  switch (toKind) {
    case ickRGB:
      return rgb[0] | (rgb[1] << 8) | (static_cast<std::uint32_t>(rgb[2]) << 16);
    case ickCMYK: {
      std::uint8_t k[4];
      CMYKFromRGB(rgb[0], rgb[1], rgb[2], k);
      return (static_cast<std::uint32_t>(k[0]) << 24) | (k[1] << 16) | (k[2] << 8) | k[3];
    }
    case ickGray:
      return GrayFromRGB(rgb[0], rgb[1], rgb[2]);
    default:
      return color;
  }
}

// Resetting PaletteNotOwned matters as much as the free: SetTwoColorPalette stores a malloc'ed
// block right after this call and relies on the flag being 0 for that block to be freed later.
void CImageBuffer::ReleasePalette() {
  if (!PaletteNotOwned) std::free(Palette);
  Palette = nullptr;
  PaletteCount = 0;
  PaletteNotOwned = 0;
}

// Rows.RowBase keeps the old address here, so the caller has to point Rows at a new block before
// Row() is used again.
void CImageBuffer::ReleaseData() {
  if (!DataNotOwned) std::free(Data);
  Data = nullptr;
  DataSize = 0;
  DataNotOwned = 0;
}

void CImageBuffer::Attach(std::uint8_t*& data, std::uint32_t& dataSize, bool dataNotOwned,
                          std::uint32_t width, std::uint32_t height, std::int32_t stride,
                          std::uint16_t bitsPerComponent, std::uint16_t componentCount, bool bgr,
                          bool cmyk, std::uint8_t minIsWhite, std::uint8_t*& palette,
                          std::uint32_t paletteCount, bool paletteNotOwned) {
  // Attaching the block or palette the buffer already holds must not free it, hence the pointer
  // comparison before each release.
  if (Data != data) ReleaseData();
  if (Palette != palette) ReleasePalette();
  Data = data;
  DataSize = dataSize;
  DataNotOwned = dataNotOwned;
  Palette = palette;
  PaletteCount = palette ? paletteCount : 0;
  PaletteNotOwned = paletteNotOwned;
  BGR = bgr;
  CMYK = cmyk;
  MinIsWhite = minIsWhite;
  BitsPerComponent = bitsPerComponent;
  ComponentCount = componentCount;
  // Whatever the buffer now owns, the caller must no longer free.
  if (!dataNotOwned) {
    data = nullptr;
    dataSize = 0;
    palette = nullptr;
  }
  if (!paletteNotOwned) palette = nullptr;
  // Runs only after PaletteNotOwned has its new value, so a borrowed palette is merely forgotten
  // while an owned one is freed. Pixels of several components carry their colour directly and have
  // no use for a palette.
  if (ComponentCount > 1 || !Palette) ReleasePalette();
  Rows.RowBase = Data;
  Rows.Width = width;
  Rows.Height = static_cast<std::int32_t>(height);
  // Comes after Height because the offset of row 0 depends on it: stride -4 with 3 rows gives (1 -
  // 3) * -4 = 8, the start of the last row in memory.
  Rows.SetStride(stride);
}

// Works like Attach, but derives the component layout from the pixel depth and decides about the
// palette by that depth. A 16-bit pixel counts as one component, yet its palette is dropped here,
// while Attach would keep it.
void CImageBuffer::AttachBits(std::uint8_t*& data, std::uint32_t& dataSize, bool dataNotOwned,
                              std::uint32_t width, std::uint32_t height, std::int32_t stride,
                              std::uint16_t bitsPerPixel, bool bgr, bool cmyk,
                              std::uint8_t minIsWhite, std::uint8_t*& palette,
                              std::uint32_t paletteCount, bool paletteNotOwned) {
  if (Data != data) ReleaseData();
  if (Palette != palette) ReleasePalette();
  Data = data;
  DataSize = dataSize;
  DataNotOwned = dataNotOwned;
  Palette = palette;
  PaletteCount = palette ? paletteCount : 0;
  PaletteNotOwned = paletteNotOwned;
  BGR = bgr;
  CMYK = cmyk;
  MinIsWhite = minIsWhite;
  if (!dataNotOwned) {
    data = nullptr;
    dataSize = 0;
    palette = nullptr;
  }
  if (!paletteNotOwned) palette = nullptr;
  SetBitsPerPixel(bitsPerPixel);
  if (bitsPerPixel > 8 || !Palette) ReleasePalette();
  Rows.RowBase = Data;
  Rows.Width = width;
  Rows.Height = static_cast<std::int32_t>(height);
  Rows.SetStride(stride);
}

void CImageBuffer::SetBitsPerPixel(std::uint16_t bpp) {
  switch (bpp) {
    case 1: case 2: case 4: case 8: case 16:
      BitsPerComponent = bpp;
      ComponentCount = 1;
      break;
    case 24:
      BitsPerComponent = 8;
      ComponentCount = 3;
      break;
    case 32:
      BitsPerComponent = 8;
      ComponentCount = 4;
      break;
    // Other depths are taken as whole 8-bit components, so 48 bits become 6 of them. A remainder
    // is cut off, and a depth below 8 such as 3 ends with 0 components.
    default:
      BitsPerComponent = 8;
      ComponentCount = static_cast<std::uint16_t>((bpp >> 3) & 0x1FFF);
      break;
  }
}

// Can be called repeatedly, since the pointers are null afterwards. Rows and the layout fields
// keep their values, so Row() must not be used until another block is attached.
void CImageBuffer::Free() {
  if (!DataNotOwned) std::free(Data);
  if (!PaletteNotOwned) std::free(Palette);
  std::free(NewRows);
  Data = Palette = NewRows = nullptr;
  DataSize = PaletteCount = 0;
  DataNotOwned = PaletteNotOwned = 0;
}

// The buffer forgets the palette without freeing it. The byte size follows the CMYK flag: 256
// entries are 768 bytes as RGB and 1024 as CMYK.
void CImageBuffer::DetachPalette(std::uint8_t*& palette, std::uint32_t& byteSize) {
  palette = Palette;
  byteSize = PaletteCount * (CMYK ? 4u : 3u);
  Palette = nullptr;
  PaletteCount = 0;
}

std::int32_t CImageBuffer::AllocRows(std::uint16_t bpp, std::uint8_t alignBits, TImageRows& out) {
  return AllocRowsFor(Rows.Width, static_cast<std::uint32_t>(Rows.Height), bpp, alignBits, out);
}

// Returns the block size, or a negative error. alignBits has to be a power of two of at least 8
// for the rounding to give whole bytes: 10 pixels of 1 bit aligned to 32 give (10 + 31) & ~31 = 32
// bits, a stride of 4. A value of 0 wraps to mask 255 and so aligns rows to 32 bytes.
std::int32_t CImageBuffer::AllocRowsFor(std::uint32_t width, std::uint32_t height,
                                        std::uint16_t bpp, std::uint8_t alignBits,
                                        TImageRows& out) {
  const std::uint64_t mask = static_cast<std::uint8_t>(alignBits - 1);
  const std::uint64_t stride = ((static_cast<std::uint64_t>(bpp) * width + mask) & ~mask) / 8;
  const std::uint64_t size = stride * height;
  // The limit keeps stride, height and the returned size inside a signed 32-bit integer; a larger
  // size would come back negative and read as an error.
  if (size > 0x7FFFFFFFu || stride > 0x7FFFFFFFu || height > 0x7FFFFFFFu)
    return ImgErr::OutOfMemory;
  // The previous output block, if any, is released: a conversion that failed
  // half-way must not leak it.
  std::free(NewRows);
  // An empty image still gets one byte, so a null pointer can only mean that the allocation
  // failed. Zeroed memory also gives the padding bits a defined value.
  NewRows = static_cast<std::uint8_t*>(std::calloc(size ? static_cast<std::size_t>(size) : 1, 1));
  if (!NewRows) return ImgErr::OutOfMemory;
  out.FirstRowOffset = 0;
  out.RowBase = NewRows;
  out.Width = width;
  out.Height = static_cast<std::int32_t>(height);
  out.Stride = static_cast<std::int32_t>(stride);
  return static_cast<std::int32_t>(size);
}

// Expects rows to describe the block in NewRows, which becomes Data and is owned from then on.
// Depth, palette and colour flags are not touched, so a caller that changes the pixel format has
// to set them itself.
void CImageBuffer::AdoptRows(const TImageRows& rows, std::uint32_t dataSize) {
  if (!DataNotOwned) std::free(Data);
  Data = NewRows;
  NewRows = nullptr;
  DataNotOwned = 0;
  DataSize = dataSize;
  Rows.RowBase = Data;
  Rows.Width = rows.Width;
  Rows.Height = rows.Height;
  Rows.SetStride(rows.Stride);
}

// Complements the whole block, row padding included, without looking at the geometry. Flipping
// MinIsWhite along with the bits keeps the meaning of a 1-bit image without a palette: white
// stored as 0 with the flag set becomes 1 with it clear.
void CImageBuffer::InvertData() {
  for (std::uint32_t i = 0; i < DataSize; ++i) Data[i] = static_cast<std::uint8_t>(~Data[i]);
  MinIsWhite ^= 1;
}

void CImageBuffer::InvertRows() {
  // A bottom-up image has a negative stride, so the byte count is its magnitude. Negating in 64
  // bits avoids overflow for the lowest 32-bit value.
  const std::uint32_t n = static_cast<std::uint32_t>(Rows.Stride < 0 ? -static_cast<std::int64_t>(Rows.Stride) : Rows.Stride);
  for (std::int32_t r = 0; r < Rows.Height; ++r) {
    std::uint8_t* p = Row(r);
    for (std::uint32_t i = 0; i < n; ++i) p[i] = static_cast<std::uint8_t>(~p[i]);
  }
  MinIsWhite ^= 1;
}

void CImageBuffer::ReverseComponents() {
  const std::uint16_t bpp = BitsPerPixel();
  // In a 32-bit CMYK pixel the first and third bytes are inks, and swapping them would exchange
  // cyan and yellow.
  if (bpp != 24 && (bpp != 32 || CMYK)) return;
  // R,G,B(,X) and B,G,R(,X) differ only in the first and third byte; the
  // fourth byte of a 32-bit RGB pixel stays last, where both orders keep it.
  const std::uint32_t step = bpp / 8;
  for (std::int32_t r = 0; r < Rows.Height; ++r) {
    std::uint8_t* p = Row(r);
    for (std::uint32_t x = 0; x < Rows.Width; ++x, p += step) {
      std::uint8_t t = p[0]; p[0] = p[2]; p[2] = t;
    }
  }
}

// The offset counts bytes, not entries: entry i starts at 3 * i for RGB, 4 * i for CMYK and i for
// gray. Neither the pointer nor the range is checked, so the caller must have a palette and stay
// inside it.
std::uint32_t CImageBuffer::GetPaletteColor(std::int32_t kind, std::uint32_t offset) const {
  const std::uint8_t* e = Palette + offset;
  switch (kind) {
    case ickRGB:
      return BGR ? (e[2] | (e[1] << 8) | (static_cast<std::uint32_t>(e[0]) << 16))
                 : (e[0] | (e[1] << 8) | (static_cast<std::uint32_t>(e[2]) << 16));
    case ickCMYK:
      return (static_cast<std::uint32_t>(e[0]) << 24) | (e[1] << 16) | (e[2] << 8) | e[3];
    case ickGray:
      return e[0];
    default:
      return 0;
  }
}

// Returns the first match when entries repeat, and -1 without a palette, a match or a known kind.
std::int32_t CImageBuffer::FindPaletteIndex(std::int32_t kind, std::uint32_t color) const {
  if (!Palette) return -1;
  const std::uint8_t c0 = color & 0xFF, c1 = (color >> 8) & 0xFF, c2 = (color >> 16) & 0xFF,
                     c3 = (color >> 24) & 0xFF;
  for (std::uint32_t i = 0; i < PaletteCount; ++i) {
    switch (kind) {
      case ickRGB: {
        const std::uint8_t* e = Palette + 3 * i;
        if (e[0] == c0 && e[1] == c1 && e[2] == c2) return static_cast<std::int32_t>(i);
        break;
      }
      case ickCMYK: {
        const std::uint8_t* e = Palette + 4 * i;
        // Packed CMYK has cyan in the top byte, so the bytes compare in reverse: 0x0A141E28
        // matches the entry 10, 20, 30, 40.
        if (e[0] == c3 && e[1] == c2 && e[2] == c1 && e[3] == c0) return static_cast<std::int32_t>(i);
        break;
      }
      case ickGray:
        if (Palette[i] == c0) return static_cast<std::int32_t>(i);
        break;
      default:
        return -1;
    }
  }
  return -1;
}

// The colour for 1 bits comes first in the arguments but second in the palette, because the pixel
// value is the entry index. For ickCMYK both colours are read as packed RGB and converted, so
// white 0xFFFFFF becomes 0, 0, 0, 0.
std::int32_t CImageBuffer::SetTwoColorPalette(std::int32_t kind, std::uint32_t c1, std::uint32_t c0) {
  ReleasePalette();
  if (kind == ickRGB || kind == ickGray) {
    std::uint8_t* p = static_cast<std::uint8_t*>(std::malloc(6));
    if (!p) return ImgErr::OutOfMemory;
    p[0] = c0 & 0xFF, p[1] = (c0 >> 8) & 0xFF, p[2] = (c0 >> 16) & 0xFF;
    p[3] = c1 & 0xFF, p[4] = (c1 >> 8) & 0xFF, p[5] = (c1 >> 16) & 0xFF;
    Palette = p;
    BGR = 0;
  } else if (kind == ickCMYK) {
    std::uint8_t* p = static_cast<std::uint8_t*>(std::malloc(8));
    if (!p) return ImgErr::OutOfMemory;
    CMYKFromRGB(c0 & 0xFF, (c0 >> 8) & 0xFF, (c0 >> 16) & 0xFF, p);
    CMYKFromRGB(c1 & 0xFF, (c1 >> 8) & 0xFF, (c1 >> 16) & 0xFF, p + 4);
    Palette = p;
    CMYK = 1;
  } else {
    return ImgErr::EnumNotDefined;
  }
  PaletteCount = 2;
  return 0;
}

// Builds one gray byte per palette entry; pure red becomes (77 * 255 + 128) >> 8 = 77. On success
// the caller must free the table, and on failure it comes back null.
std::int32_t CImageBuffer::PaletteToGray(std::int32_t kind, std::uint8_t*& table) const {
  table = static_cast<std::uint8_t*>(std::malloc(PaletteCount ? PaletteCount : 1));
  if (!table) return ImgErr::OutOfMemory;
  switch (kind) {
    case ickRGB:
      for (std::uint32_t i = 0; i < PaletteCount; ++i) {
        const std::uint8_t* e = Palette + 3 * i;
        table[i] = BGR ? GrayFromRGB(e[2], e[1], e[0]) : GrayFromRGB(e[0], e[1], e[2]);
      }
      return 0;
    case ickCMYK:
      // Without the CMYK flag the entries are not 4 bytes long, and reading them as such would run
      // past the palette.
      if (!CMYK) break;
      for (std::uint32_t i = 0; i < PaletteCount; ++i) {
        const std::uint8_t* e = Palette + 4 * i;
        std::uint8_t rgb[3];
        RGBFromCMYK(e[0], e[1], e[2], e[3], rgb);
        table[i] = GrayFromRGB(rgb[0], rgb[1], rgb[2]);
      }
      return 0;
    case ickGray:
      if (PaletteCount) std::memcpy(table, Palette, PaletteCount);
      return 0;
    default:
      break;
  }
  std::free(table);
  table = nullptr;
  return ImgErr::Unknown;
}

namespace {
// The leftmost pixel is the highest bit: x = 10 is byte 1, mask 0x80 >> 2 = 0x20.
inline bool GetBit(const std::uint8_t* row, std::uint32_t x) {
  return (row[x >> 3] & (0x80 >> (x & 7))) != 0;
}
inline void PutBit(std::uint8_t* row, std::uint32_t x, bool on) {
  if (on)
    row[x >> 3] = static_cast<std::uint8_t>(row[x >> 3] | (0x80 >> (x & 7)));
  else
    row[x >> 3] = static_cast<std::uint8_t>(row[x >> 3] & ~(0x80 >> (x & 7)));
}
// Handles depths up to 8. At 2 bits, x = 5 lies in byte 1 and is shifted down by 6 - 2 * 1 = 4.
inline std::uint32_t GetSample(const std::uint8_t* row, std::uint32_t x, unsigned bpp) {
  switch (bpp) {
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 2: return (row[x >> 2] >> (6 - 2 * (x & 3))) & 3;
    case 4: return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15;
    default: return row[x];
  }
}
} // namespace

// X2 and Y2 are exclusive. A null, reversed or out-of-range rectangle, or one that covers the full
// image, returns 0 and leaves the buffer as it is, so 0 does not prove that anything was cut.
std::int32_t CImageBuffer::Crop(const TIntRect* rect) {
  if (!rect) return 0;
  const std::int32_t x1 = rect->X1, y1 = rect->Y1, x2 = rect->X2, y2 = rect->Y2;
  const std::int64_t w = Rows.Width, h = Rows.Height;
  if (x1 > w || x2 > w || y1 > h || y2 > h) return 0;
  if (x1 < 0 || x2 < 0 || y1 < 0 || y2 < 0 || x2 < x1 || y2 < y1) return 0;
  if (x2 - x1 == w && y2 - y1 == h) return 0;
  const std::uint16_t bpp = BitsPerPixel();
  TImageRows out;
  std::int32_t size = AllocRowsFor(static_cast<std::uint32_t>(x2 - x1),
                                   static_cast<std::uint32_t>(y2 - y1), bpp, 8, out);
  if (size < 0) return size;
  // Rectangle rows count from the bottom edge: address the source bottom-up.
  TImageRows src = Rows;
  // Negating the stride makes row 0 the bottom row whichever way the source is stored. With 10
  // rows, Y1 = 2 then starts at row 7 counted from the top.
  src.SetStride(-src.Stride);
  const std::uint32_t outW = out.Width;
  for (std::int32_t i = 0; i < out.Height; ++i) {
    const std::uint8_t* s = src.Row(y1 + i);
    std::uint8_t* d = out.Row(i);
    // A left edge inside a byte forces a copy pixel by pixel, since each sample moves to another
    // bit position.
    if (bpp == 1 && (x1 & 7)) {
      for (std::uint32_t hh = 0; hh < outW; ++hh) PutBit(d, hh, GetBit(s, static_cast<std::uint32_t>(x1) + hh));
    } else if (bpp == 4 && (x1 & 1)) {
      std::memset(d, 0, static_cast<std::size_t>(out.Stride));
      for (std::uint32_t hh = 0; hh < outW; ++hh) {
        std::uint32_t v = GetSample(s, static_cast<std::uint32_t>(x1) + hh, 4);
        d[hh >> 1] = static_cast<std::uint8_t>(d[hh >> 1] | (v << ((hh & 1) ? 0 : 4)));
      }
    } else if (bpp == 2 && (x1 & 3)) {
      // An exact 2-bit shift rather than whole bytes from a rounded offset.
      std::memset(d, 0, static_cast<std::size_t>(out.Stride));
      for (std::uint32_t hh = 0; hh < outW; ++hh) {
        std::uint32_t v = GetSample(s, static_cast<std::uint32_t>(x1) + hh, 2);
        d[hh >> 2] = static_cast<std::uint8_t>(d[hh >> 2] | (v << (6 - 2 * (hh & 3))));
      }
    } else {
      // The left edge is on a byte boundary here, so the rounding changes nothing: x1 = 3 at 24
      // bits gives byte 9. The last byte copied may hold source pixels from beyond the right edge,
      // as with 10 pixels of 1 bit in 2 bytes.
      const std::size_t off = (static_cast<std::size_t>(x1) * bpp + 7) >> 3;
      if (out.Stride) std::memcpy(d, s + off, static_cast<std::size_t>(out.Stride));
    }
  }
  AdoptRows(out, static_cast<std::uint32_t>(size));
  // The block holds the rectangle's bottom row first; a bottom-up view keeps
  // the image upright.
  Rows.SetStride(-Rows.Stride);
  return 0;
}

// Returns 1 with the box filled in, or 0 when the depth is not handled or the palette can't be
// turned into grays. Gray levels above 252 count as background, so slightly off-white paper
// doesn't widen the box.
std::int32_t CImageBuffer::GetContentBBox(std::int32_t kind, TIntRect& box) const {
  const std::uint16_t bpp = BitsPerPixel();
  const std::uint32_t w = Rows.Width;
  const std::int32_t h = Rows.Height;
  std::uint8_t* grays = nullptr;
  std::uint32_t bgBit = 1;  // 1 bpp: the bit value that is background

  switch (bpp) {
    case 1:
      if (Palette && PaletteCount == 2) {
        const std::uint32_t entry = kind == ickRGB ? 3 : (kind == ickCMYK ? 4 : 1);
        const std::uint32_t g0 = ConvertImageColor(kind, ickGray, GetPaletteColor(kind, 0)) & 0xFF;
        const std::uint32_t g1 = ConvertImageColor(kind, ickGray, GetPaletteColor(kind, entry)) & 0xFF;
        // With two dark entries every pixel is content, so the full image is reported without a
        // scan.
        if (g0 <= 252 && g1 <= 252) {
          box.X1 = 0;
          box.Y1 = h;
          box.X2 = static_cast<std::int32_t>(w);
          box.Y2 = 0;
          return 1;
        }
        // For a palette of white then black, g0 is 255, background is bit 0 and the 1 bits are
        // content.
        bgBit = g0 > 252 ? 0 : 1;
      } else {
        bgBit = MinIsWhite ? 0 : 1;
      }
      break;
    case 2:
    case 4:
      // At these depths a sample is judged only through its palette entry, so there is no answer
      // without one.
      if (!Palette || !PaletteCount) return 0;
      if (PaletteToGray(kind, grays) < 0) return 0;
      break;
    case 8:
      if (Palette && PaletteCount) {
        if (PaletteToGray(kind, grays) < 0) return 0;
      }
      break;
    case 16:
    case 24:
    case 32:
      break;
    default:
      return 0;
  }

  auto isContent = [&](const std::uint8_t* row, std::uint32_t x) -> bool {
    switch (bpp) {
      case 1:
        return GetSample(row, x, 1) != bgBit;
      case 2:
      case 4:
      case 8: {
        std::uint32_t v = GetSample(row, x, bpp);
        if (grays) {
          // Pixel data may hold indexes past the end of a short palette; they are treated as the
          // last entry. The count can't be 0 here, because grays is only built for a palette with
          // entries.
          if (v >= PaletteCount) v = PaletteCount - 1;
          return grays[v] <= 252;
        }
        return v <= 252;
      }
      case 16: {
        const std::uint32_t v = row[2 * x] | (row[2 * x + 1] << 8);
        // Background needs all three 5-bit fields at 31. The top bit is ignored, so 0x7FFF and
        // 0xFFFF are both white.
        return ((v >> 10) & 31) != 31 || ((v >> 5) & 31) != 31 || (v & 31) != 31;
      }
      case 24: {
        const std::uint8_t* p = row + 3 * x;
        return !(p[0] > 252 && p[1] > 252 && p[2] > 252);
      }
      default: {
        const std::uint8_t* p = row + 4 * x;
        // Ink runs the other way from light: up to 2 in each channel is background, the same
        // tolerance as 253 to 255 in RGB.
        if (CMYK) return !(p[0] <= 2 && p[1] <= 2 && p[2] <= 2 && p[3] <= 2);
        return !(p[0] > 252 && p[1] > 252 && p[2] > 252);
      }
    }
  };

  // The bounds start inverted so that the first row with content replaces them. X1 still equal to
  // the width at the end therefore means that no content was found.
  std::int32_t x1 = static_cast<std::int32_t>(w), y1 = 0, x2 = 0, y2 = h;
  std::int64_t lastMax = 0;  // packed depths report one past the largest last column
  for (std::int32_t r = 0; r < h; ++r) {
    const std::uint8_t* row = Row(r);
    std::uint32_t j = 0;
    while (j < w && !isContent(row, j)) ++j;
    // Also catches a width of 0, so w - 1 below can't wrap around.
    if (j == w) continue;
    if (static_cast<std::int32_t>(j) < x1) x1 = static_cast<std::int32_t>(j);
    if (r < y2) y2 = r;
    if (r > y1) y1 = r;
    // The scan from the right needs no test of column j itself, which is already known to be
    // content.
    std::uint32_t k = w - 1;
    while (k > j && !isContent(row, k)) --k;
    if (static_cast<std::int64_t>(k) > lastMax) lastMax = k;
    if (static_cast<std::int32_t>(k + 1) > x2) x2 = static_cast<std::int32_t>(k + 1);
  }
  std::free(grays);
  box.X1 = x1;
  box.Y1 = y1;
  box.X2 = bpp <= 8 ? static_cast<std::int32_t>(lastMax + 1) : x2;
  box.Y2 = y2;
  return 1;
}

} // namespace DOCDRV
