// Samples of image records in colour spaces that are no device spaces:
// converted through the space into device colours (gray, RGB or CMYK) as
// the record's flags ask, or into the space's own device family; the
// lookup tables of indexed spaces over such spaces likewise.
#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/drv_exception.h"
#include "image/image_errors.h"
#include "tarvoni/colour/pdf_colorspace.h"
#include "tarvoni/colour/pdf_colorspace_cie.h"
#include "tarvoni/colour/pdf_colorspace_icc.h"
#include "tarvoni/colour/pdf_colorspace_indexed.h"
#include "tarvoni/images/image_record_colors.h"
#include "tarvoni/images/pdf_image.h"

namespace Tarvoni {

namespace ImgErr = DOCDRV::ImgErr;

namespace {

constexpr std::int32_t kMaxComponents = 32;

// The device family the record's samples end in: the one the flags force,
// else the space's own.
std::int32_t TargetFamily(const IPDFColorSpace& space, std::uint32_t flags) {
  if (flags & (pfDitherImagesToBW | pfConvImagesToGray)) return esDeviceGray;
  if (flags & pfConvImagesToRGB) return esDeviceRGB;
  if (flags & pfConvImagesToCMYK) return esDeviceCMYK;
  const std::int32_t family = space.GetDeviceFamily();
  return family == 0 || family == 1 ? family : esDeviceGray;
}

std::int32_t FamilyBytes(std::int32_t family) { return family == esDeviceRGB ? 3 : family == esDeviceCMYK ? 4 : 1; }

std::int32_t ConvertColor(IPDFColorSpace& space, std::int32_t family, const float* values, std::uint8_t* out) {
  if (family == esDeviceRGB) return space.ConvertToRGBF(values, out);
  if (family == esDeviceCMYK) return space.ConvertToCMYKF(values, out);
  return space.ConvertToGrayF(values, out);
}

// Sample `index` of a row packed at `bits` per sample (1, 2, 4, 8 or 16),
// most significant bits first.
std::uint32_t SampleAt(const std::uint8_t* row, std::uint32_t index, std::uint32_t bits) {
  if (bits == 8) return row[index];
  if (bits == 16) return static_cast<std::uint32_t>(row[2 * index]) << 8 | row[2 * index + 1];
  const std::uint64_t bit = static_cast<std::uint64_t>(index) * bits;
  const std::uint32_t shift = 8 - bits - static_cast<std::uint32_t>(bit % 8);
  return (row[bit / 8] >> shift) & ((1u << bits) - 1);
}

// How the samples of one component become the values the space's float
// conversions take: sample / full scale spread over the decode range (the
// record's or the space's default), then, for ICC-based spaces whose
// conversions take fractions of their range, brought back to 0..1.
struct TComponentScale {
  float Low = 0, High = 1;    // decode range
  float From = 0, Span = 1;   // input = (value - From) / Span
  // The input of a sample given as a fraction of its full scale.
  float Value(float fraction) const noexcept { return (Low + fraction * (High - Low) - From) / Span; }
};

void ScalesOf(IPDFColorSpace& space, const float* decode, std::int32_t n, TComponentScale* scales) {
  const float* labRange = nullptr;
  const float* iccRange = nullptr;
  if (space.Kind() == esLab) labRange = static_cast<CLabColorSpace&>(space).Range;
  if (space.Kind() == esICCBased) {
    const CICCProfStream* stream = static_cast<CICCBasedColorSpace&>(space).ProfileStream();
    // A first value at or below the marker means no range, as the writer
    // and the colour-space record take it.
    if (stream && stream->Range[0] > CICCProfStream::kNoRange && n <= 4) iccRange = stream->Range;
  }
  for (std::int32_t c = 0; c < n; ++c) {
    TComponentScale& s = scales[c];
    if (labRange) {
      s.Low = c == 0 ? 0.0f : labRange[2 * (c - 1)];
      s.High = c == 0 ? 100.0f : labRange[2 * (c - 1) + 1];
    } else if (iccRange && iccRange[2 * c + 1] > iccRange[2 * c]) {
      s.Low = s.From = iccRange[2 * c];
      s.High = iccRange[2 * c + 1];
      s.Span = s.High - s.Low;
    }
    if (decode) {
      s.Low = decode[2 * c];
      s.High = decode[2 * c + 1];
    }
  }
}

} // namespace

std::int32_t RecordIntent(std::int32_t intent) {
  return intent >= 0 && intent < 4 ? intent : riRelativeColorimetric;
}

IPDFColorSpace* RecordConversionSpace(IPDFColorSpace* space, const TPDFImage& r) {
  if (!space || r.ColorTable || space->IsDeviceSpace()) return nullptr;
  const std::int32_t kind = space->Kind();
  if (kind == esIndexed || kind == esPattern) return nullptr;
  return RecordLayoutConverts(*space, r) ? space : nullptr;
}

bool RecordLayoutConverts(IPDFColorSpace& space, const TPDFImage& r) {
  const std::int32_t n = space.GetNumComponents();
  if (n <= 0 || n > kMaxComponents || n != r.NumComponents || r.BitsPerPixel % n != 0) return false;
  const std::int32_t bits = r.BitsPerPixel / n;
  return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16;
}

std::int32_t ConvertRecordColors(std::int32_t intent, TPDFImage& r, IPDFColorSpace& space, std::uint32_t flags,
                                 std::uint8_t*& data, std::uint32_t& size) {
  const std::int32_t n = space.GetNumComponents();
  const std::uint32_t bits = static_cast<std::uint32_t>(r.BitsPerPixel / n);
  const std::int32_t family = TargetFamily(space, flags);
  const std::uint32_t outBytes = static_cast<std::uint32_t>(FamilyBytes(family));
  const std::uint32_t width = static_cast<std::uint32_t>(r.Width), height = static_cast<std::uint32_t>(r.Height);
  const std::uint64_t line = static_cast<std::uint64_t>(width) * outBytes;
  const std::uint64_t total = line * height;
  if (total > 0x7FFFFFFFu) return ImgErr::OutOfMemory;
  auto* out = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(total) + 1));
  if (!out) return ImgErr::OutOfMemory;

  TComponentScale scales[kMaxComponents];
  ScalesOf(space, r.Decode, n, scales);
  const float full = static_cast<float>((1ull << bits) - 1);
  float values[kMaxComponents];
  auto valuesOf = [&](const std::uint8_t* row, std::uint32_t x) {
    for (std::int32_t c = 0; c < n; ++c)
      values[c] = scales[c].Value(
          static_cast<float>(SampleAt(row, x * static_cast<std::uint32_t>(n) + static_cast<std::uint32_t>(c), bits)) / full);
  };
  try {
    std::int32_t rc = space.PrepareConversion(RecordIntent(intent), family);
    if (rc < 0) {
      std::free(out);
      return rc;
    }
    if (n == 1 && bits <= 8) {
      // One component of at most 256 values: each converted once.
      std::uint8_t table[256 * 4];
      for (std::uint32_t v = 0; v <= static_cast<std::uint32_t>(full); ++v) {
        const std::uint8_t sample[2] = {static_cast<std::uint8_t>(v << (8 - bits)), 0};
        valuesOf(sample, 0);
        ConvertColor(space, family, values, table + v * outBytes);
      }
      for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint8_t* row = data + static_cast<std::uint64_t>(y) * static_cast<std::uint32_t>(r.ScanLineLength);
        std::uint8_t* dst = out + y * line;
        for (std::uint32_t x = 0; x < width; ++x, dst += outBytes)
          std::memcpy(dst, table + SampleAt(row, x, bits) * outBytes, outBytes);
      }
    } else {
      // Runs of equal pixels are converted once.
      float last[kMaxComponents];
      std::uint8_t lastOut[4] = {};
      bool haveLast = false;
      for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint8_t* row = data + static_cast<std::uint64_t>(y) * static_cast<std::uint32_t>(r.ScanLineLength);
        std::uint8_t* dst = out + y * line;
        for (std::uint32_t x = 0; x < width; ++x, dst += outBytes) {
          valuesOf(row, x);
          if (!haveLast || std::memcmp(values, last, sizeof(float) * static_cast<std::size_t>(n)) != 0) {
            ConvertColor(space, family, values, lastOut);
            std::memcpy(last, values, sizeof(float) * static_cast<std::size_t>(n));
            haveLast = true;
          }
          std::memcpy(dst, lastOut, outBytes);
        }
      }
    }
  } catch (const DOCDRV::CDrvException& e) {
    std::free(out);
    return e.Code();
  }
  std::free(data);
  data = out;
  size = static_cast<std::uint32_t>(total);
  r.BitsPerPixel = static_cast<std::int32_t>(8 * outBytes);
  r.ColorSpace = family;
  // NumComponents stays the colour space's count: colour keys and callers
  // read it as the image's, while BitsPerPixel and ColorSpace describe the
  // converted samples.
  r.ScanLineLength = static_cast<std::int32_t>(line);
  // The decode values are applied: the samples are colours now.
  r.MinIsWhite = 0;
  r.Decode = nullptr;
  return 0;
}

bool ConvertIndexedTable(const CPDFImage& image, CIndexedColorSpace& space, std::int32_t& kind,
                         std::vector<std::uint8_t>& table) {
  if (!space.Base) return false;
  const std::int32_t count = space.HiVal >= 0 && space.HiVal <= 255 ? space.HiVal + 1 : 256;
  DOCDRV::CStreamObj& stored = space.LookupStream();
  return ConvertLookupTable(*space.Base, RecordIntent(image.Intent), count,
                            stored.GetSize() ? stored.GetBuffer(0) : nullptr, stored.GetSize(), kind, table);
}

bool ConvertLookupTable(IPDFColorSpace& base, std::int32_t intent, std::int32_t count, const std::uint8_t* bytes,
                        std::size_t byteCount, std::int32_t& kind, std::vector<std::uint8_t>& table) {
  // Bases of four device components give CMYK entries, the others RGB.
  kind = base.GetNumDeviceComponents() == 4 ? esDeviceCMYK : esDeviceRGB;
  return ConvertLookupTableTo(base, intent, count, bytes, byteCount, kind, table);
}

bool ConvertLookupTableTo(IPDFColorSpace& base, std::int32_t intent, std::int32_t count, const std::uint8_t* bytes,
                          std::size_t byteCount, std::int32_t kind, std::vector<std::uint8_t>& table) {
  const std::int32_t n = base.GetNumComponents();
  if (n <= 0 || n > kMaxComponents || count <= 0 || count > 256) return false;
  const std::size_t size = static_cast<std::size_t>(FamilyBytes(kind));
  // Entries shorter than the table asks for read as zero bytes.
  std::vector<std::uint8_t> lookup(static_cast<std::size_t>(count) * static_cast<std::size_t>(n), 0);
  if (bytes && byteCount) std::memcpy(lookup.data(), bytes, byteCount < lookup.size() ? byteCount : lookup.size());
  // Each byte of an entry spreads over the base's range, as an 8-bit sample.
  TComponentScale scales[kMaxComponents];
  ScalesOf(base, nullptr, n, scales);
  table.assign(static_cast<std::size_t>(count) * size, 0);
  try {
    if (base.PrepareConversion(intent >= 0 && intent < 4 ? intent : riRelativeColorimetric, kind) < 0) return false;
    float values[kMaxComponents];
    for (std::int32_t i = 0; i < count; ++i) {
      for (std::int32_t c = 0; c < n; ++c)
        values[c] = scales[c].Value(static_cast<float>(lookup[static_cast<std::size_t>(i * n + c)]) / 255.0f);
      ConvertColor(base, kind, values, table.data() + static_cast<std::size_t>(i) * size);
    }
  } catch (const DOCDRV::CDrvException&) {
    return false;
  }
  return true;
}

} // namespace Tarvoni
