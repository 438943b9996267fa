// Layout conversions of the pixel buffer: to RGB, CMYK and gray, row
// alignment, palette conversion, dithering to one bit and 1-bit rotation.
#include <cstdlib>
#include <cstring>

#include "image/image_buffer.h"
#include "image/image_errors.h"

namespace DOCDRV {

namespace {

// ConvertToTarget derives the output pixel size from these values: 3, 4 and 1 bytes. The default
// branches of PutRGB and PutPacked stand for gray, so a new target needs its own case there.
enum Target { kToRGB = 0, kToCMYK = 1, kToGray = 2 };

// Looks at the low byte alone, as do the callers when they cast the value to 8 bits for the
// allocation, so 0x0120 counts as 32. Zero is refused.
bool AlignmentOk(std::uint32_t alignBits) {
  const std::uint32_t a = alignBits & 0xFF;
  return a == 8 || a == 16 || a == 24 || a == 32;
}

// Reads sample x of a row packed from the high bits down. With 2 bits and x = 5 it takes byte 1
// and shifts by 6 - 2 * 1 = 4; with 4 bits and x = 3 it takes the low half of byte 1. Any other
// depth is read as one byte per sample.
inline std::uint32_t Sample(const std::uint8_t* row, std::uint32_t x, unsigned bpp) {
  switch (bpp) {
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 2: return (row[x >> 2] >> (6 - 2 * (x & 3))) & 3;
    case 4: return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15;
    default: return row[x];
  }
}

// Gray levels of 2- and 4-bit samples without a palette: evenly spread
// from black to white (sample x (255 / maximum)). PNG and PDF define gray
// samples as linear in this way, so a decoded 2- or 4-bit gray image keeps
// its look when it is widened to 8 bits; an uneven table (such as 0, 34, 64,
// 255 for 2 bits) would darken the middle levels of every such image.
const std::uint8_t kGray2[4] = {0, 85, 170, 255};

// Low byte first, five bits per channel, red on top; bit 15 is masked away. 0x7C00 gives (248, 0,
// 0): the five bits land in the upper part of the byte and the lower three stay 0.
inline void Expand555(const std::uint8_t* p, std::uint8_t* rgb) {
  const std::uint32_t v = p[0] | (p[1] << 8);
  rgb[0] = static_cast<std::uint8_t>((v >> 7) & 0xF8);
  rgb[1] = static_cast<std::uint8_t>((v >> 2) & 0xF8);
  rgb[2] = static_cast<std::uint8_t>((v << 3) & 0xFF);
}

// Writes a colour given as RGB in the target layout.
inline void PutRGB(std::uint8_t* d, int target, const std::uint8_t* rgb) {
  switch (target) {
    case kToRGB: d[0] = rgb[0], d[1] = rgb[1], d[2] = rgb[2]; break;
    case kToCMYK: CMYKFromRGB(rgb[0], rgb[1], rgb[2], d); break;
    default: d[0] = GrayFromRGB(rgb[0], rgb[1], rgb[2]); break;
  }
}
// Writes a colour given as CMYK in the target layout.
inline void PutCMYK(std::uint8_t* d, int target, const std::uint8_t* cmyk) {
  // CMYK to CMYK is a plain copy, so the ink values survive a pure change of alignment or byte
  // order. Going through RGB here would mix the inks anew.
  if (target == kToCMYK) {
    d[0] = cmyk[0], d[1] = cmyk[1], d[2] = cmyk[2], d[3] = cmyk[3];
    return;
  }
  std::uint8_t rgb[3];
  RGBFromCMYK(cmyk[0], cmyk[1], cmyk[2], cmyk[3], rgb);
  PutRGB(d, target, rgb);
}
// Writes a packed colour argument (RGB, CMYK or gray by target).
inline void PutPacked(std::uint8_t* d, int target, std::uint32_t c) {
  // Red sits in the low byte of an RGB value, but cyan in the high byte of a CMYK value. The same
  // argument 255 therefore means full red, full black ink or white gray, depending on the target.
  switch (target) {
    case kToRGB: d[0] = c & 0xFF, d[1] = (c >> 8) & 0xFF, d[2] = (c >> 16) & 0xFF; break;
    case kToCMYK: d[0] = (c >> 24) & 0xFF, d[1] = (c >> 16) & 0xFF, d[2] = (c >> 8) & 0xFF, d[3] = c & 0xFF; break;
    default: d[0] = c & 0xFF; break;
  }
}

} // namespace

// The common body of the three conversions: builds the target rows from any
// supported source layout. Special cases (guards, alignment only) are
// decided by the callers.
std::int32_t CImageBuffer::ConvertToTarget(int target, std::uint32_t c1, std::uint32_t c0,
                                           std::uint32_t alignBits, bool /*forced*/) {
  // The source is described by the object's fields until the last row is written; they are changed
  // only at the end, after the last error return.
  const std::uint16_t bpp = BitsPerPixel();
  const unsigned outBytes = target == kToRGB ? 3 : (target == kToCMYK ? 4 : 1);
  const std::uint32_t w = Rows.Width;
  const std::int32_t h = Rows.Height;

  // Indexed sources go through a table of target pixels, one per sample value.
  std::uint8_t table[256 * 4];
  // Up to 8 bits there are at most 256 sample values, so each colour is converted once into the
  // table and the pixels become plain copies. 256 * 4 bytes hold the largest case, 8-bit samples
  // to CMYK.
  const bool indexed = bpp == 1 || bpp == 2 || bpp == 4 || bpp == 8;
  if (indexed) {
    const std::uint32_t n = 1u << bpp;
    if (bpp == 1) {
      // c0 is the colour of sample 0 and c1 that of sample 1; MinIsWhite exchanges them.
      // ConvertToGray(255, 0) thus maps sample 0 to 0 normally and to 255 when MinIsWhite is set.
      if (MinIsWhite) {
        const std::uint32_t t = c0;
        c0 = c1;
        c1 = t;
      }
      PutPacked(table, target, c0);
      PutPacked(table + outBytes, target, c1);
      // A palette of exactly two entries replaces both packed colours, whatever MinIsWhite says.
      // With another entry count the colours from c0 and c1 remain.
      if (Palette && PaletteCount == 2) {
        for (std::uint32_t i = 0; i < 2; ++i) {
          if (CMYK) {
            PutCMYK(table + i * outBytes, target, Palette + 4 * i);
          } else {
            const std::uint8_t* e = Palette + 3 * i;
            const std::uint8_t rgb[3] = {BGR ? e[2] : e[0], e[1], BGR ? e[0] : e[2]};
            PutRGB(table + i * outBytes, target, rgb);
          }
        }
      }
    } else if (Palette && PaletteCount) {
      for (std::uint32_t i = 0; i < n; ++i) {
        // Samples beyond a short palette take its last entry, which keeps the read inside the
        // palette. With 4-bit samples and 10 entries, samples 10 to 15 all get entry 9.
        // PaletteCount is not 0 here, so the subtraction cannot wrap.
        const std::uint32_t idx = i < PaletteCount ? i : PaletteCount - 1;
        if (CMYK) {
          const std::uint8_t* e = Palette + 4 * idx;
          // For four components BGR means the whole order is reversed (K, Y, M, C), not just the
          // outer two exchanged.
          const std::uint8_t cmyk[4] = {BGR ? e[3] : e[0], BGR ? e[2] : e[1], BGR ? e[1] : e[2],
                                        BGR ? e[0] : e[3]};
          PutCMYK(table + i * outBytes, target, cmyk);
        } else {
          const std::uint8_t* e = Palette + 3 * idx;
          const std::uint8_t rgb[3] = {BGR ? e[2] : e[0], e[1], BGR ? e[0] : e[2]};
          PutRGB(table + i * outBytes, target, rgb);
        }
      }
    } else {
      // Gray samples without a palette.
      for (std::uint32_t i = 0; i < n; ++i) {
        std::uint8_t g;
        if (bpp == 2)
          g = kGray2[i];
        else if (bpp == 4)
          g = static_cast<std::uint8_t>(i * 17);
        else
          g = static_cast<std::uint8_t>(i);
        std::uint8_t* d = table + i * outBytes;
        if (target == kToCMYK) {
          // Gray becomes black ink only, with the scale inverted: a 2-bit sample 1 is level 85 and
          // gives K = 170.
          d[0] = d[1] = d[2] = 0;
          d[3] = static_cast<std::uint8_t>(255 - g);  // 255 is white: no black ink
        } else {
          std::memset(d, g, outBytes);
        }
      }
    }
  } else if (bpp != 16 && bpp != 24 && bpp != 32) {
    // Returned before any rows are allocated, so there is nothing to clean up.
    return ImgErr::ColorCount;
  }

  TImageRows out;
  // A result below 0 is an error code, otherwise the byte size of the new block, which AdoptRows
  // needs at the end.
  const std::int32_t size = AllocRows(static_cast<std::uint16_t>(outBytes * 8),
                                      static_cast<std::uint8_t>(alignBits), out);
  if (size < 0) return size;

  for (std::int32_t r = 0; r < h; ++r) {
    const std::uint8_t* s = Row(r);
    std::uint8_t* d = out.Row(r);
    if (indexed) {
      for (std::uint32_t x = 0; x < w; ++x, d += outBytes)
        std::memcpy(d, table + Sample(s, x, bpp) * outBytes, outBytes);
    } else if (bpp == 16) {
      for (std::uint32_t x = 0; x < w; ++x, s += 2, d += outBytes) {
        std::uint8_t rgb[3];
        Expand555(s, rgb);
        PutRGB(d, target, rgb);
      }
    } else if (bpp == 24) {
      for (std::uint32_t x = 0; x < w; ++x, s += 3, d += outBytes) {
        const std::uint8_t rgb[3] = {BGR ? s[2] : s[0], s[1], BGR ? s[0] : s[2]};
        PutRGB(d, target, rgb);
      }
    } else if (CMYK) {
      for (std::uint32_t x = 0; x < w; ++x, s += 4, d += outBytes) {
        const std::uint8_t cmyk[4] = {BGR ? s[3] : s[0], BGR ? s[2] : s[1], BGR ? s[1] : s[2],
                                      BGR ? s[0] : s[3]};
        PutCMYK(d, target, cmyk);
      }
    } else {
      // Only the first three bytes of each 32-bit pixel are used; the fourth is skipped, so an RGB
      // image comes out with 24 bits.
      for (std::uint32_t x = 0; x < w; ++x, s += 4, d += outBytes) {
        const std::uint8_t rgb[3] = {BGR ? s[2] : s[0], s[1], BGR ? s[0] : s[2]};
        PutRGB(d, target, rgb);
      }
    }
  }

  // From here the fields describe the new rows. The loop above still needed the old CMYK and BGR,
  // so these lines cannot move up; BGR must be cleared because the bytes are now in normal order
  // and a later conversion would swap them back.
  BitsPerComponent = 8;
  ComponentCount = static_cast<std::uint16_t>(outBytes);
  CMYK = target == kToCMYK;
  BGR = 0;
  MinIsWhite = 0;
  // The colours are in the pixels now. A palette left behind would make the 8-bit result of a gray
  // conversion look indexed again.
  if (indexed) ReleasePalette();
  AdoptRows(out, static_cast<std::uint32_t>(size));
  return 0;
}

namespace {
// 8 bits per pixel of one gray channel without a palette: already gray.
bool IsPlainGray(const CImageBuffer& b) {
  // The range admits more than 8 bits per pixel depths, so callers test for 8 first. Two 4-bit
  // components also make 8 bits but fail the ComponentCount test.
  return b.BitsPerComponent >= 2 && b.BitsPerComponent <= 15 && b.ComponentCount == 1 &&
         !b.Palette;
}
} // namespace

// Success does not promise 24 bits: gray of 2, 4 or 8 bits without a palette is left as it is and
// 0 is returned. Callers must look at the depth afterwards.
std::int32_t CImageBuffer::ConvertToRGB(std::uint32_t c1, std::uint32_t c0, std::uint32_t alignBits) {
  if (!AlignmentOk(alignBits)) return ImgErr::InvalidValue;
  const std::uint16_t bpp = BitsPerPixel();
  // Pixels that already have 24 bits may still need their stride or byte order changed; AlignRows
  // does both and returns at once if neither is needed.
  if (bpp == 24) return AlignRows(alignBits);
  if (bpp == 8 && IsPlainGray(*this)) return 0;
  if ((bpp == 2 || bpp == 4) && !Palette) return 0;
  return ConvertToTarget(kToRGB, c1, c0, alignBits, false);
}

// Unlike ConvertToRGB, widens plain 8-bit gray to three equal bytes. A 24-bit image is returned
// untouched, including its stride and byte order.
std::int32_t CImageBuffer::ConvertToRGBForced(std::uint32_t c1, std::uint32_t c0,
                                              std::uint32_t alignBits) {
  if (!AlignmentOk(alignBits)) return ImgErr::InvalidValue;
  const std::uint16_t bpp = BitsPerPixel();
  if (bpp == 24) return 0;
  if ((bpp == 2 || bpp == 4) && !Palette) return 0;
  return ConvertToTarget(kToRGB, c1, c0, alignBits, true);
}

// An image that is CMYK already still goes through ConvertToTarget, which copies the inks while it
// applies the alignment and undoes a reversed byte order.
std::int32_t CImageBuffer::ConvertToCMYK(std::uint32_t c1, std::uint32_t c0, std::uint32_t alignBits) {
  if (!AlignmentOk(alignBits)) return ImgErr::InvalidValue;
  const std::uint16_t bpp = BitsPerPixel();
  if (bpp == 8 && IsPlainGray(*this)) return 0;
  if ((bpp == 2 || bpp == 4) && !Palette) return 0;
  return ConvertToTarget(kToCMYK, c1, c0, alignBits, false);
}

std::int32_t CImageBuffer::ConvertToCMYKForced(std::uint32_t c1, std::uint32_t c0,
                                               std::uint32_t alignBits) {
  if (!AlignmentOk(alignBits)) return ImgErr::InvalidValue;
  // CMYK pixels keep their present stride and byte order here, in contrast to ConvertToCMYK.
  if (BitsPerPixel() == 32 && CMYK) return 0;
  return ConvertToTarget(kToCMYK, c1, c0, alignBits, true);
}

// Gray of 2 and 4 bits is widened to 8 bits here, which the other two targets do not do, so
// success leaves one byte per pixel, as DitherToMono expects.
std::int32_t CImageBuffer::ConvertToGray(std::uint32_t g1, std::uint32_t g0, std::uint32_t alignBits) {
  if (!AlignmentOk(alignBits)) return ImgErr::InvalidValue;
  if (BitsPerPixel() == 8 && IsPlainGray(*this)) return 0;
  return ConvertToTarget(kToGray, g1 & 0xFF, g0 & 0xFF, alignBits, false);
}

// Rewrites the rows for the wanted alignment. The depth can change on the way: 16-bit pixels and
// 32-bit pixels that are not CMYK end up as 24-bit RGB, so callers must not keep an old depth.
std::int32_t CImageBuffer::AlignRows(std::uint32_t alignBits) {
  if (!AlignmentOk(alignBits)) return ImgErr::InvalidValue;
  const std::uint16_t bpp = BitsPerPixel();
  const std::uint32_t a = (alignBits & 0xFF) - 1;
  // Computed in 64 bits so that depth times width cannot overflow. Ten 1-bit pixels aligned to 32
  // give (10 + 31) & ~31 = 32 bits, a stride of 4 bytes.
  const std::uint64_t s = ((static_cast<std::uint64_t>(bpp) * Rows.Width + a) & ~static_cast<std::uint64_t>(a)) >> 3;
  // The wanted stride is not negative, so rows stored with a negative stride, as RotateMono leaves
  // them after 180 degrees, are rewritten.
  if (static_cast<std::int64_t>(s) == Rows.Stride && !BGR) return 0;
  const std::uint64_t l = (static_cast<std::uint64_t>(bpp) * Rows.Width + 7) >> 3;
  const std::uint64_t abs = Rows.Stride < 0 ? -static_cast<std::int64_t>(Rows.Stride) : Rows.Stride;
  // l is the number of bytes that hold pixels in a row. If the present stride is smaller, copying
  // l bytes would run into the next row or past the block.
  if (l > abs) return ImgErr::BufferTooShort;
  // Whole-byte pixels take the conversion path, even to their own layout, because it also puts BGR
  // bytes in order; a plain row copy would not.
  if (BitsPerComponent == 8 && ComponentCount == 3) return ConvertToTarget(kToRGB, 0, 0, alignBits, true);
  if (BitsPerComponent == 8 && ComponentCount == 4)
    return ConvertToTarget(CMYK ? kToCMYK : kToRGB, 0, 0, alignBits, true);
  if (BitsPerComponent == 16 && ComponentCount == 1) return ConvertToTarget(kToRGB, 0, 0, alignBits, true);
  TImageRows out;
  const std::int32_t size = AllocRows(bpp, static_cast<std::uint8_t>(alignBits), out);
  if (size < 0) return size;
  // Copies the bytes with pixels only, not the old padding. BGR keeps its value on this path,
  // since for indexed samples it describes the palette, which is not touched.
  for (std::int32_t r = 0; r < Rows.Height; ++r)
    if (l) std::memcpy(out.Row(r), Row(r), static_cast<std::size_t>(l));
  AdoptRows(out, static_cast<std::uint32_t>(size));
  return 0;
}

// Without a palette there is nothing to do and any kind succeeds. CMYK and RGB change the palette
// alone and leave the samples; gray replaces the samples and drops the palette.
std::int32_t CImageBuffer::ConvertPalette(std::int32_t kind, std::uint32_t alignBits) {
  if (!Palette) return 0;
  switch (kind) {
    case ickCMYK: {
      if (CMYK) return 0;
      // The extra byte keeps the request above zero for an empty palette; malloc(0) may return
      // null, which would be taken for lack of memory.
      std::uint8_t* p = static_cast<std::uint8_t*>(std::malloc(4u * PaletteCount + 1));
      if (!p) return ImgErr::OutOfMemory;
      for (std::uint32_t i = 0; i < PaletteCount; ++i) {
        const std::uint8_t* e = Palette + 3 * i;
        CMYKFromRGB(BGR ? e[2] : e[0], e[1], BGR ? e[0] : e[2], p + 4 * i);
      }
      const std::uint32_t count = PaletteCount;
      ReleasePalette();
      Palette = p;
      PaletteCount = count;
      CMYK = 1;
      BGR = 0;
      return 0;
    }
    case ickGray:
      return ConvertToGray(255, 0, alignBits);
    case ickRGB: {
      if (!BGR) return 0;
      std::uint8_t* p = Palette;
      // A borrowed palette is copied before the swap, so its owner's bytes stay as they were; an
      // owned one is swapped in place.
      if (PaletteNotOwned) {
        p = static_cast<std::uint8_t*>(std::malloc(3u * PaletteCount + 1));
        if (!p) return ImgErr::OutOfMemory;
        std::memcpy(p, Palette, 3u * PaletteCount);
      }
      for (std::uint32_t i = 0; i < PaletteCount; ++i) {
        std::uint8_t t = p[3 * i];
        p[3 * i] = p[3 * i + 2];
        p[3 * i + 2] = t;
      }
      Palette = p;
      PaletteNotOwned = 0;
      BGR = 0;
      return 0;
    }
    default:
      return ImgErr::Unknown;
  }
}

// The palette goes first: clearing BGR there lets AlignRows return early when the stride already
// fits. If the palette step fails the rows are not touched.
std::int32_t CImageBuffer::ConvertPaletteAndAlign(std::int32_t kind, std::uint32_t alignBits) {
  const std::int32_t rc = ConvertPalette(kind, alignBits);
  if (rc < 0) return rc;
  return AlignRows(alignBits);
}

namespace {
// Error diffusion to one bit, shared by the two dithering entries. Samples
// are gray bytes (255 white); the output block is prefilled with white.
struct MonoDither {
  // Both pointers stand one element inside their blocks, so that indexes -1 and width are valid.
  std::int32_t* cur;
  std::int32_t* next;

  // The weight is in hundredths of a sixteenth: 700 is 7/16. An error of 100 is split by the four
  // weights into 44, 19, 31 and 6, which add up to 100 again.
  static std::int32_t Share(std::int32_t n, std::int32_t weight) {
    return (((n * weight) >> 4) + 50) / 100;
  }

  template <typename RowFn>
  void Run(std::uint32_t width, std::int32_t height, RowFn sampleRow, const TImageRows& out) {
    // Signed 64-bit, since x steps down to -1 at the end of a leftward row.
    const std::int64_t w = width;
    for (std::int32_t r = 0; r < height; ++r) {
      const std::uint8_t* s = sampleRow(r);
      std::uint8_t* d = out.Row(r);
      // The direction alternates, even rows right to left and odd rows left to right, so that the
      // error does not drift to one side.
      const int dir = (r & 1) ? 1 : -1;
      std::int64_t x = dir > 0 ? 0 : w - 1;
      for (std::int64_t i = 0; i < w; ++i, x += dir) {
        std::int32_t n = s[x] + cur[x];
        // Above 140 the pixel stays white and passes on its value minus 255; otherwise its bit is
        // cleared and the full value is passed on. A sample of 150 without carried error turns
        // white and hands on -105.
        if (n > 140) {
          n -= 255;
        } else {
          d[x >> 3] = static_cast<std::uint8_t>(d[x >> 3] & ~(0x80 >> (x & 7)));
        }
        cur[x + dir] += Share(n, 700);
        next[x - dir] += Share(n, 300);
        next[x] += Share(n, 500);
        next[x + dir] += Share(n, 100);
      }
      // Indexes -1 and width are used too: clear the whole row.
      std::memset(cur - 1, 0, static_cast<std::size_t>(w + 2) * sizeof(std::int32_t));
      // The row just cleared becomes the next one, which must start at zero. Only the struct's
      // pointers are exchanged; the callers free the blocks through their own.
      std::int32_t* t = cur;
      cur = next;
      next = t;
    }
  }
};
} // namespace

// Needs one gray byte per pixel and does not test the depth, so ConvertToGray has to come first.
// ComponentCount is left alone and must be 1 already.
std::int32_t CImageBuffer::DitherToMono(std::uint32_t alignBits) {
  if (!AlignmentOk(alignBits)) return ImgErr::InvalidValue;
  TImageRows out;
  const std::int32_t size = AllocRows(1, static_cast<std::uint8_t>(alignBits), out);
  if (size < 0) return size;
  const std::size_t n = static_cast<std::size_t>(Rows.Width) + 2;
  std::int32_t* e1 = static_cast<std::int32_t*>(std::calloc(n, sizeof(std::int32_t)));
  std::int32_t* e2 = static_cast<std::int32_t*>(std::calloc(n, sizeof(std::int32_t)));
  if (!e1 || !e2) {
    std::free(e1);
    std::free(e2);
    // The allocated rows hang on NewRows until AdoptRows takes them, so an early return has to
    // free them and reset the pointer.
    std::free(NewRows);
    NewRows = nullptr;
    return ImgErr::OutOfMemory;
  }
  // Run only clears bits, so the block has to start white; the padding bits keep this value.
  std::memset(NewRows, 0xFF, static_cast<std::size_t>(size));
  MonoDither md{e1 + 1, e2 + 1};
  md.Run(Rows.Width, Rows.Height, [this](std::int32_t r) { return Row(r); }, out);
  std::free(e1);
  std::free(e2);
  BitsPerComponent = 1;
  AdoptRows(out, static_cast<std::uint32_t>(size));
  return 0;
}

// Same diffusion as DitherToMono, but size and samples come from the caller's row list. The
// object's own pixels are not read, only replaced, hence both layout fields are set at the end.
std::int32_t CImageBuffer::DitherRowsToMono(const TRowList& rows, std::uint32_t alignBits) {
  if (!AlignmentOk(alignBits)) return ImgErr::InvalidValue;
  TImageRows out;
  const std::int32_t size =
      AllocRowsFor(rows.Width, rows.Count, 1, static_cast<std::uint8_t>(alignBits), out);
  if (size < 0) return size;
  const std::size_t n = static_cast<std::size_t>(rows.Width) + 2;
  std::int32_t* e1 = static_cast<std::int32_t*>(std::calloc(n, sizeof(std::int32_t)));
  std::int32_t* e2 = static_cast<std::int32_t*>(std::calloc(n, sizeof(std::int32_t)));
  if (!e1 || !e2) {
    std::free(e1);
    std::free(e2);
    std::free(NewRows);
    NewRows = nullptr;
    return ImgErr::OutOfMemory;
  }
  std::memset(NewRows, 0xFF, static_cast<std::size_t>(size));
  MonoDither md{e1 + 1, e2 + 1};
  md.Run(rows.Width, static_cast<std::int32_t>(rows.Count),
         [&rows](std::int32_t r) { return rows.Rows[r]; }, out);
  std::free(e1);
  std::free(e2);
  BitsPerComponent = 1;
  ComponentCount = 1;
  AdoptRows(out, static_cast<std::uint32_t>(size));
  return 0;
}


std::int32_t CImageBuffer::RotateMono(std::int32_t angle) {
  if (BitsPerPixel() != 1) return ImgErr::UnsupportedDepth;
  // Each pixel inside the width is written below, so the fill shows only in the padding bits,
  // which thus match the paper colour.
  const std::uint8_t fill = MinIsWhite ? 0 : 255;
  const std::uint32_t w = Rows.Width;
  const std::uint32_t h = static_cast<std::uint32_t>(Rows.Height);
  if (angle == 90 || angle == -270 || angle == 270 || angle == -90) {
    TImageRows out;
    const std::int32_t size = AllocRowsFor(h, w, 1, 8, out);
    if (size < 0) return size;
    std::memset(NewRows, fill, static_cast<std::size_t>(size));
    // Seen with row 0 on top, 90 turns the image counter-clockwise. A source 3 wide and 2 high
    // becomes 2 wide and 3 high, and its top right pixel (2, 0) moves to (0, 0).
    const bool quarter = angle == 90 || angle == -270;
    for (std::uint32_t yo = 0; yo < w; ++yo) {
      std::uint8_t* d = out.Row(static_cast<std::int32_t>(yo));
      for (std::uint32_t xo = 0; xo < h; ++xo) {
        // 90: output (x', y') = source (W - 1 - y', x'); 270: (y', H - 1 - x').
        const std::uint32_t sx = quarter ? w - 1 - yo : yo;
        const std::uint32_t sy = quarter ? xo : h - 1 - xo;
        const bool on = Sample(Row(static_cast<std::int32_t>(sy)), sx, 1) != 0;
        if (on)
          d[xo >> 3] = static_cast<std::uint8_t>(d[xo >> 3] | (0x80 >> (xo & 7)));
        else
          d[xo >> 3] = static_cast<std::uint8_t>(d[xo >> 3] & ~(0x80 >> (xo & 7)));
      }
    }
    AdoptRows(out, static_cast<std::uint32_t>(size));
    return 0;
  }
  if (angle == 180 || angle == -180) {
    // Rows change places through the stride; within a row the pixels are
    // mirrored inside the width, so padding bits stay at the row's end.
    Rows.SetStride(-Rows.Stride);
    const std::size_t n = static_cast<std::size_t>(Rows.Stride < 0 ? -static_cast<std::int64_t>(Rows.Stride) : Rows.Stride);
    std::uint8_t* tmp = static_cast<std::uint8_t*>(std::malloc(n ? n : 1));
    if (!tmp) {
      // Puts the row order back, so a failed call leaves the image unrotated instead of flipped.
      Rows.SetStride(-Rows.Stride);
      return ImgErr::OutOfMemory;
    }
    for (std::int32_t r = 0; r < Rows.Height; ++r) {
      std::uint8_t* p = Row(r);
      // The row is written in place while its bits are read from the other end, so the source must
      // be a copy. At width 10, pixel 0 takes old pixel 9 and pixel 9 later needs old pixel 0.
      std::memcpy(tmp, p, n);
      for (std::uint32_t x = 0; x < w; ++x) {
        const bool on = Sample(tmp, w - 1 - x, 1) != 0;
        if (on)
          p[x >> 3] = static_cast<std::uint8_t>(p[x >> 3] | (0x80 >> (x & 7)));
        else
          p[x >> 3] = static_cast<std::uint8_t>(p[x >> 3] & ~(0x80 >> (x & 7)));
      }
    }
    std::free(tmp);
    return 0;
  }
  // Other angles, 0 among them, leave the image as it is and count as success.
  return 0;
}

} // namespace DOCDRV
