/*
 * Reverses TIFF and PNG prediction in place, turning stored differences back into sample bytes.
 * PredictorRowLength turns a pixel layout into a byte count, which PredictorRowsDiffer compares
 * with the image's row size. UndoTIFFRow and UndoPNGRow restore single rows, while
 * UndoPredictorWhole cuts a buffer into TIFF rows itself and leaves other predictors to
 * DecodePredictor. Rows are worked left to right because each sample builds on ones already
 * restored.
 */
#include "image/drv_scanline_predictor.h"

#include "foundation/drv_stream_errors.h"
#include "foundation/drv_stream_filters.h"

namespace DOCDRV {
namespace CLR {

namespace {

// Picks the neighbour closest to left + up - upLeft; ties go to left, then up, an order the PNG
// format fixes. With left 10, up 20 and upLeft 12 the estimate is 18, the distances are 8, 2 and
// 6, and up wins.
inline int PaethPredictor(int left, int up, int upLeft) {
  const int p = left + up - upLeft;
  const int pa = p > left ? p - left : left - p;
  const int pb = p > up ? p - up : up - p;
  const int pc = p > upLeft ? p - upLeft : upLeft - p;
  if (pa <= pb && pa <= pc) return left;
  if (pb <= pc) return up;
  return upLeft;
}

// Sub-byte samples: sample k = difference k + sample k - colors (modulo the
// sample range), most significant bits first. This is the TIFF predictor for
// 1-, 2- and 4-bit samples as writers apply it. An XOR of each stored byte
// with its own bits shifted right by the colour count does not invert it:
// such rows come out wrong for 1 bit, and 2 and 4 bits would be refused
// although their data is sound.
void UndoTIFFPacked(std::uint8_t* row, std::uint32_t n, std::uint32_t bits, std::uint32_t colors) {
  // Counted from the bytes, so padding bits at the row's end are processed as samples too; 64 bits
  // keep n * 8 from overflowing.
  const std::uint64_t samples = static_cast<std::uint64_t>(n) * 8 / bits;
  const std::uint32_t mask = (1u << bits) - 1;
  auto get = [&](std::uint64_t k) -> std::uint32_t {
    const std::uint64_t bit = k * bits;
    const unsigned shift = static_cast<unsigned>(8 - bits - (bit & 7));
    return (row[bit >> 3] >> shift) & mask;
  };
  // The first pixel is stored as it is. With 4 bits and one colour, byte 0x35 holds 3 and 5 and
  // becomes 0x38.
  for (std::uint64_t k = colors; k < samples; ++k) {
    const std::uint32_t v = (get(k) + get(k - colors)) & mask;
    const std::uint64_t bit = k * bits;
    const unsigned shift = static_cast<unsigned>(8 - bits - (bit & 7));
    std::uint8_t& b = row[bit >> 3];
    b = static_cast<std::uint8_t>((b & ~(mask << shift)) | (v << shift));
  }
}

} // namespace

bool PredictorRowsDiffer(std::int32_t predictor, std::int32_t bitsPerComponent, std::int32_t colors,
                         std::int32_t columns, std::uint32_t rowBytes) {
  if (predictor <= 1 || colors == 0 || columns == 0) return false;
  std::uint32_t rowLength = 0;
  // A layout that cannot be measured counts as different, which rules out decoding row by row.
  if (!PredictorRowLength(bitsPerComponent, colors, columns, rowLength)) return true;
  return rowLength != rowBytes;
}

bool PredictorRowLength(std::int32_t bitsPerComponent, std::int32_t colors, std::int32_t columns,
                        std::uint32_t& rowLength) {
  if (bitsPerComponent <= 0 || bitsPerComponent > 32 || colors <= 0 || colors > 256 ||
      columns <= 0)
    return false;
  // The limits above keep this product within 2^44, so it cannot overflow.
  const std::uint64_t bits = static_cast<std::uint64_t>(bitsPerComponent) *
                             static_cast<std::uint64_t>(colors) *
                             static_cast<std::uint64_t>(columns);
  // A partly used last byte counts in full: 15 bits take 2 bytes.
  const std::uint64_t bytes = (bits + 7) >> 3;
  // Staying below this bound keeps the length positive as a signed 32-bit value; on failure
  // rowLength is left unchanged.
  if (bytes >= 0x7FFFFFF0u) return false;
  rowLength = static_cast<std::uint32_t>(bytes);
  return true;
}

std::int32_t UndoTIFFRow(std::uint8_t* row, std::uint32_t n, std::int32_t bitsPerComponent,
                         std::int32_t colors) {
  if (colors <= 0) return ERR_DECOMPRESS_STREAM;
  const std::uint32_t c = static_cast<std::uint32_t>(colors);
  switch (bitsPerComponent) {
    case 8:
      // Sums wrap at 256: with one colour, bytes 250 and 10 become 250 and 4.
      for (std::uint32_t j = c; j < n; ++j) row[j] = static_cast<std::uint8_t>(row[j] + row[j - c]);
      return 0;
    case 16: {
      const std::uint32_t step = 2 * c;
      // Samples are big-endian and added as a whole so that the low byte's carry reaches the high
      // byte; an odd last byte stays unchanged.
      for (std::uint32_t j = step; j + 1 < n; j += 2) {
        const std::uint32_t v = ((row[j] << 8) | row[j + 1]) +
                                ((row[j - step] << 8) | row[j - step + 1]);
        row[j] = static_cast<std::uint8_t>(v >> 8);
        row[j + 1] = static_cast<std::uint8_t>(v);
      }
      return 0;
    }
    case 1:
    case 2:
    case 4:
      UndoTIFFPacked(row, n, static_cast<std::uint32_t>(bitsPerComponent), c);
      return 0;
    default:
      return ERR_DECOMPRESS_STREAM;
  }
}

// The row must hold n + 1 bytes, and prev must be a separate row that is already decoded.
void UndoPNGRow(std::uint8_t type, std::uint8_t* row, const std::uint8_t* prev, std::uint32_t n,
                std::uint32_t bpp) {
  // With a distance of 0, row[j - bpp] would read the byte about to be written instead of its left
  // neighbour.
  if (bpp == 0) bpp = 1;
  // Output byte j lies before input byte j + 1, so the row is decoded left
  // to right in place.
  switch (type) {
    case 1:
      for (std::uint32_t j = 0; j < n; ++j)
        row[j] = static_cast<std::uint8_t>(row[j + 1] + (j >= bpp ? row[j - bpp] : 0));
      break;
    case 2:
      for (std::uint32_t j = 0; j < n; ++j) row[j] = static_cast<std::uint8_t>(row[j + 1] + prev[j]);
      break;
    case 3:
      for (std::uint32_t j = 0; j < n; ++j) {
        const int left = j >= bpp ? row[j - bpp] : 0;
        // The sum is halved as an int: 200 and 100 average to 150, where a sum cut to 8 bits would
        // give 22.
        row[j] = static_cast<std::uint8_t>(row[j + 1] + ((left + prev[j]) >> 1));
      }
      break;
    case 4:
      for (std::uint32_t j = 0; j < n; ++j) {
        const int left = j >= bpp ? row[j - bpp] : 0;
        const int upLeft = j >= bpp ? prev[j - bpp] : 0;
        row[j] = static_cast<std::uint8_t>(row[j + 1] + PaethPredictor(left, prev[j], upLeft));
      }
      break;
    // Type 0 and unknown types only drop the filter byte.
    default:
      for (std::uint32_t j = 0; j < n; ++j) row[j] = row[j + 1];
      break;
  }
}

std::int32_t UndoPredictorWhole(std::uint8_t* data, std::uint32_t length, std::int32_t predictor,
                                std::int32_t bitsPerComponent, std::int32_t colors,
                                std::int32_t columns) {
  if (predictor != 2)
    return DecodePredictor(data, length, predictor, bitsPerComponent, colors, columns);
  // The length is returned as a signed value whose negative range is kept for errors.
  if (length > 0x7FFFFFFF) return ERR_DECOMPRESS_STREAM;
  std::uint32_t rowLength = 0;
  if (!PredictorRowLength(bitsPerComponent, colors, columns, rowLength))
    return ERR_DECOMPRESS_STREAM;
  // A valid rowLength is at least 1, so the loop advances, and both limits together keep start
  // from wrapping.
  for (std::uint32_t start = 0; start < length; start += rowLength) {
    // The last row may be short: 10 bytes in rows of 4 give 4, 4 and 2.
    const std::uint32_t n = length - start < rowLength ? length - start : rowLength;
    const std::int32_t r = UndoTIFFRow(data + start, n, bitsPerComponent, colors);
    if (r < 0) return r;
  }
  return static_cast<std::int32_t>(length);
}

} // namespace CLR
} // namespace DOCDRV
