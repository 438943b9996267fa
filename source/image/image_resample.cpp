// Scaling of a pixel buffer with a separable triangle filter, converting to
// gray, RGB or CMYK in the same run.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "image/image_buffer.h"
#include "image/image_errors.h"

namespace DOCDRV {

namespace {

// One source sample's share in a target sample. Index is already mirrored into the source, so the
// passes use it without a range check. The rounded weights of a target need not add up to 256,
// which is why the passes divide by the sum they really used.
struct ContributionItem {
  std::int32_t Weight;  // 256 = 1.0
  std::int32_t Index;   // source column or row
};

// Weights for one axis: for every target index the source indexes that
// contribute to it. Built once per axis so the passes only multiply and add.
class ContributionList {
 public:
  // Fills the list for one axis and may be called again for the other, since it drops the old
  // content first. Target i is centred at i / scale in the source. When shrinking, the triangle
  // reaches 1 / scale samples to both sides, so that skipped samples still count; otherwise it
  // reaches one sample, which is linear interpolation.
  std::int32_t Build(std::uint32_t newSize, double scale, std::uint32_t oldSize) {
    m_Count.clear();
    m_Items.clear();
    m_Capacity = 0;
    try {
      // Every target index owns a slot of cap items, so Items finds it by multiplication.
      // Shrinking to half gives 2 * 2 + 1 = 5 items, enlarging takes 3. The loops below also stop
      // at n == m_Capacity, which keeps a slot from running into the next one.
      const std::size_t cap =
          scale < 1.0 ? static_cast<std::size_t>(2.0 * (1.0 / scale) + 1.0) : 3u;
      m_Capacity = cap;
      m_Count.assign(newSize, 0);
      m_Items.resize(static_cast<std::size_t>(newSize) * cap);
    } catch (...) {
      m_Count.clear();
      m_Items.clear();
      return ImgErr::OutOfMemory;
    }
    const std::int64_t old = oldSize;
    // Reflects indexes beyond the edges back into the source. With 10 samples, -1 becomes 1, while
    // 10 becomes 9 and 11 becomes 8, so the far edge sample is repeated and the near one is not.
    auto mirror = [old](std::int64_t j) -> std::int32_t {
      if (j < 0) j = -j;
      if (j >= old) j = 2 * old - j - 1;
      // Tiny sources can mirror past the far edge; keep to real samples.
      if (j < 0) j = 0;
      if (j >= old) j = old - 1;
      return static_cast<std::int32_t>(j);
    };
    for (std::uint32_t i = 0; i < newSize; ++i) {
      ContributionItem* items = &m_Items[static_cast<std::size_t>(i) * m_Capacity];
      std::uint32_t n = 0;
      const double center = i / scale;
      if (scale < 1.0) {
        const double width = 1.0 / scale;
        const std::int64_t left = static_cast<std::int64_t>(std::floor(center - width));
        const std::int64_t right = static_cast<std::int64_t>(std::ceil(center + width));
        for (std::int64_t j = left; j <= right && n < m_Capacity; ++j) {
          // Scaling by 0.5 gives target 3 the centre 6 and the source samples 5, 6 and 7 with
          // weights 64, 128 and 64. Samples 4 and 8 get weight 0 and are not stored.
          const double g = std::fabs(scale * (center - static_cast<double>(j)));
          const double w = g < 1.0 ? scale * (1.0 - g) * 256.0 : 0.0;
          const std::int32_t weight = static_cast<std::int32_t>(w >= 0 ? w + 0.5 : w - 0.5);
          if (weight) items[n++] = {weight, mirror(j)};
        }
      } else {
        const std::int64_t left = static_cast<std::int64_t>(std::floor(center - 1.0));
        const std::int64_t right = static_cast<std::int64_t>(std::ceil(center + 1.0));
        for (std::int64_t j = left; j <= right && n < m_Capacity; ++j) {
          // Scaling by 2 puts target 3 at 1.5, so samples 1 and 2 get 128 each. At scale 1 just
          // the sample itself remains, with 256, and the pass copies it.
          const double f = std::fabs(center - static_cast<double>(j));
          if (f < 1.0) {
            const std::int32_t weight = static_cast<std::int32_t>((1.0 - f) * 256.0);
            if (weight) items[n++] = {weight, mirror(j)};
          }
        }
      }
      m_Count[i] = n;
    }
    return 0;
  }
  std::uint32_t Count(std::uint32_t i) const { return m_Count[i]; }
  const ContributionItem* Items(std::uint32_t i) const {
    return &m_Items[static_cast<std::size_t>(i) * m_Capacity];
  }

 private:
  std::vector<std::uint32_t> m_Count;
  std::vector<ContributionItem> m_Items;
  std::size_t m_Capacity = 0;
};

} // namespace

// Brings the pixels into a form that can be averaged, 8-bit gray or 24 or 32 bits, and then scales
// them. Palette indexes have to be expanded first, as the mean of two indexes is no colour between
// them. Depths not listed, 1 bit among them, return ColorSpaceRead. If scaling fails after a
// conversion, the buffer keeps the converted pixels.
std::int32_t CImageBuffer::Resample(std::uint32_t newWidth, std::uint32_t newHeight,
                                    std::uint8_t alignBits, std::int32_t model) {
  const std::uint16_t bpp = BitsPerPixel();
  std::int32_t rc;
  switch (bpp) {
    case 32:
    case 24:
      return ResampleWide(newWidth, newHeight, alignBits, model);
    case 16:
      if ((rc = ConvertToRGB(255, 0, alignBits)) < 0) return rc;
      return ResampleWide(newWidth, newHeight, alignBits, model);
    case 8:
      if (Palette) {
        // Two entries, one pure black and the other with all components at 250 or more, in either
        // order. Such an image becomes 8-bit gray whatever model asks for, so the caller must look
        // at the resulting depth.
        const bool twoTone =
            PaletteCount == 2 && ((Palette[0] == 0 && Palette[1] == 0 && Palette[2] == 0 &&
                                   Palette[3] >= 250 && Palette[4] >= 250 && Palette[5] >= 250) ||
                                  (Palette[3] == 0 && Palette[4] == 0 && Palette[5] == 0 &&
                                   Palette[0] >= 250 && Palette[1] >= 250 && Palette[2] >= 250));
        if (twoTone) {
          if ((rc = ConvertToGray(255, 0, alignBits)) < 0) return rc;
          return ResampleGray(newWidth, newHeight, alignBits);
        }
        if ((rc = ConvertToRGB(255, 0, alignBits)) < 0) return rc;
        return ResampleWide(newWidth, newHeight, alignBits, model);
      }
      return ResampleGray(newWidth, newHeight, alignBits);
    case 4:
    case 2:
      if (Palette) {
        if ((rc = ConvertToRGB(255, 0, alignBits)) < 0) return rc;
        return ResampleWide(newWidth, newHeight, alignBits, model);
      }
      if ((rc = ConvertToGray(255, 0, alignBits)) < 0) return rc;
      return ResampleGray(newWidth, newHeight, alignBits);
    default:
      return ImgErr::ColorSpaceRead;
  }
}


// The gray path reads and writes one byte per pixel; graySource makes ResampleWide skip its model
// check and colour conversion.
std::int32_t CImageBuffer::ResampleGray(std::uint32_t newWidth, std::uint32_t newHeight,
                                        std::uint8_t alignBits) {
  return ResampleWide(newWidth, newHeight, alignBits, 2, true);
}

// Scales in two passes: rows into a block of newWidth by source height, then the columns of that
// block into new rows. Model 0 writes RGB, 1 CMYK and 2 gray. The old rows stay attached until
// AdoptRows at the end, so an error return leaves the image unchanged.
std::int32_t CImageBuffer::ResampleWide(std::uint32_t newWidth, std::uint32_t newHeight,
                                        std::uint8_t alignBits, std::int32_t model, bool graySource) {
  const std::uint16_t bpp = BitsPerPixel();
  if (!graySource && (model < 0 || model > 2)) return ImgErr::ColorSpaceRead;
  const std::uint32_t srcW = Rows.Width;
  const std::uint32_t srcH = static_cast<std::uint32_t>(Rows.Height);
  if (!srcW || !srcH || !newWidth || !newHeight) return ImgErr::InvalidValue;
  const unsigned srcBytes = graySource ? 1u : bpp / 8u;
  const unsigned midBytes = srcBytes;
  const bool cmykSrc = srcBytes == 4 && CMYK;
  const unsigned outBytes = graySource ? 1u : (model == 0 ? 3u : (model == 1 ? 4u : 1u));

  // Computed in 64 bits, so that large sizes reach the limit test instead of wrapping around.
  const std::uint64_t midSize = static_cast<std::uint64_t>(newWidth) * srcH * midBytes;
  if (midSize > 0x7FFFFFFFu) return ImgErr::OutOfMemory;
  std::uint8_t* mid = static_cast<std::uint8_t*>(std::malloc(midSize ? static_cast<std::size_t>(midSize) : 1));
  if (!mid) return ImgErr::OutOfMemory;
  const std::size_t midStride = static_cast<std::size_t>(newWidth) * midBytes;

  ContributionList list;
  std::int32_t rc = list.Build(newWidth, static_cast<double>(newWidth) / srcW, srcW);
  if (rc < 0) {
    std::free(mid);
    return rc;
  }

  // Row pass: source rows to intermediate pixels. A CMYK intermediate holds
  // the inverted inks (255 - C, ...) in C, M, Y, K order.
  const std::uint8_t midDefault = cmykSrc ? 255 : 0;
  for (std::uint32_t r = 0; r < srcH; ++r) {
    const std::uint8_t* s = Row(static_cast<std::int32_t>(r));
    std::uint8_t* d = mid + midStride * r;
    for (std::uint32_t x = 0; x < newWidth; ++x, d += midBytes) {
      const ContributionItem* it = list.Items(x);
      const std::uint32_t n = list.Count(x);
      std::int64_t sum[4] = {0, 0, 0, 0};
      std::int64_t wsum = 0;
      for (std::uint32_t k = 0; k < n; ++k) {
        const std::uint8_t* p = s + static_cast<std::size_t>(it[k].Index) * srcBytes;
        const std::int64_t w = it[k].Weight;
        wsum += w;
        for (unsigned c = 0; c < srcBytes && c < 4; ++c) sum[c] += w * p[c];
      }
      if (!n || !wsum) {
        std::memset(d, midDefault, midBytes);
        if (midBytes == 4 && !cmykSrc) d[3] = 0;
        continue;
      }
      // Dividing by the real weight sum keeps flat areas flat: scaling to a third gives the
      // weights 28, 57, 85, 57 and 28, together 255, and a division by 256 would darken the
      // result.
      if (srcBytes == 1) {
        d[0] = static_cast<std::uint8_t>(sum[0] / wsum);
      } else if (cmykSrc) {
        // With BGR set, the four inks lie in reverse order, so index 3 - c restores C, M, Y, K. A
        // mean ink of 200 is stored as 55.
        for (unsigned c = 0; c < 4; ++c)
          d[c] = static_cast<std::uint8_t>(255 - sum[BGR ? 3 - c : c] / wsum);
      } else {
        d[0] = static_cast<std::uint8_t>(sum[BGR ? 2 : 0] / wsum);
        d[1] = static_cast<std::uint8_t>(sum[1] / wsum);
        d[2] = static_cast<std::uint8_t>(sum[BGR ? 0 : 2] / wsum);
        if (midBytes == 4) d[3] = 0;
      }
    }
  }

  // The list is rebuilt for the vertical axis; the row pass no longer needs the horizontal
  // weights.
  rc = list.Build(newHeight, static_cast<double>(newHeight) / srcH, srcH);
  if (rc < 0) {
    std::free(mid);
    return rc;
  }
  TImageRows out;
  const std::int32_t size = AllocRowsFor(newWidth, newHeight, static_cast<std::uint16_t>(outBytes * 8),
                                         alignBits, out);
  if (size < 0) {
    std::free(mid);
    return size;
  }

  // Column pass: intermediate columns to output pixels in the output model.
  for (std::uint32_t y = 0; y < newHeight; ++y) {
    const ContributionItem* it = list.Items(y);
    const std::uint32_t n = list.Count(y);
    std::uint8_t* d = out.Row(static_cast<std::int32_t>(y));
    for (std::uint32_t x = 0; x < newWidth; ++x, d += outBytes) {
      std::int64_t sum[4] = {0, 0, 0, 0};
      std::int64_t wsum = 0;
      for (std::uint32_t k = 0; k < n; ++k) {
        const std::uint8_t* p = mid + midStride * static_cast<std::size_t>(it[k].Index) + x * midBytes;
        const std::int64_t w = it[k].Weight;
        wsum += w;
        for (unsigned c = 0; c < midBytes; ++c) sum[c] += w * p[c];
      }
      const bool empty = !n || !wsum;
      if (graySource) {
        d[0] = empty ? 0 : static_cast<std::uint8_t>(sum[0] / wsum);
        continue;
      }
      if (cmykSrc) {
        // The second subtraction undoes the inversion of the row pass: a stored 55 becomes ink 200
        // again.
        if (model == 1) {
          for (unsigned c = 0; c < 4; ++c)
            d[c] = empty ? 255 : static_cast<std::uint8_t>(255 - sum[c] / wsum);
          continue;
        }
        if (empty) {
          std::memset(d, 0, outBytes);
          continue;
        }
        // RGB and gray output both go through RGB, after the inks have been turned back from their
        // inverted form.
        std::uint8_t rgb[3];
        RGBFromCMYK(static_cast<std::uint32_t>(255 - sum[0] / wsum), static_cast<std::uint32_t>(255 - sum[1] / wsum),
                    static_cast<std::uint32_t>(255 - sum[2] / wsum), static_cast<std::uint32_t>(255 - sum[3] / wsum), rgb);
        if (model == 0)
          d[0] = rgb[0], d[1] = rgb[1], d[2] = rgb[2];
        else
          d[0] = GrayFromRGB(rgb[0], rgb[1], rgb[2]);
        continue;
      }
      if (empty) {
        std::memset(d, 0, outBytes);
        // Full black ink with no colour is the CMYK counterpart of the zeros written for RGB and
        // gray.
        if (model == 1) d[3] = 255;
        continue;
      }
      // The row pass already put the components into R, G, B order, so BGR must not be applied a
      // second time.
      const std::uint32_t r = static_cast<std::uint32_t>(sum[0] / wsum);
      const std::uint32_t g = static_cast<std::uint32_t>(sum[1] / wsum);
      const std::uint32_t b = static_cast<std::uint32_t>(sum[2] / wsum);
      if (model == 0)
        d[0] = static_cast<std::uint8_t>(r), d[1] = static_cast<std::uint8_t>(g), d[2] = static_cast<std::uint8_t>(b);
      else if (model == 1)
        CMYKFromRGB(r, g, b, d);
      else
        d[0] = GrayFromRGB(r, g, b);
    }
  }
  std::free(mid);

  // Nothing can fail any more, so the description may now change to that of the new rows. BGR is
  // cleared because the output is always in R, G, B or C, M, Y, K order.
  BitsPerComponent = 8;
  ComponentCount = static_cast<std::uint16_t>(outBytes);
  CMYK = !graySource && model == 1;
  BGR = 0;
  MinIsWhite = 0;
  AdoptRows(out, static_cast<std::uint32_t>(size));
  return 0;
}

} // namespace DOCDRV
