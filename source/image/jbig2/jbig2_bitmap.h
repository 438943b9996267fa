// One-bit bitmaps of the JBIG2 decoder and the results of earlier segments
// that later segments refer to (intermediate regions, symbol and pattern
// dictionaries, user-defined Huffman tables).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/drv_decode_params.h"

namespace DOCDRV {

struct TJB2HuffLine;

// The base of every kept segment result; the kind tells what it is.
class CJB2Segment : public IJBIG2Segment {
 public:
  enum TKind : std::int32_t { kBitmap = 0, kCodeTable = 1, kPattern = 2, kSymbol = 3 };
  explicit CJB2Segment(std::uint32_t number = 0) noexcept : Number(number) {}
  ~CJB2Segment() override = default;
  CJB2Segment(const CJB2Segment&) = delete;
  CJB2Segment& operator=(const CJB2Segment&) = delete;

  virtual const std::vector<TJB2HuffLine>* GetLines() const { return nullptr; }
  virtual std::uint32_t GetCount() const { return 0; }
  virtual std::int32_t GetKind() const = 0;

  std::uint32_t Number;  // 0: belongs to no segment
};

// Reads one row of a bitmap pixel by pixel; yields 0 outside the bitmap.
struct TJB2PixelReader {
  const std::uint8_t* Row = nullptr;  // null: only zeros
  std::int32_t X = 0;
  std::int32_t Width = 0;
};

// One bit per pixel, rows top to bottom, most significant bit leftmost,
// 1 = black; stride = ceil(width / 8); one spare 0 byte after the last row.
class CJB2Bitmap : public CJB2Segment {
 public:
  enum TCompose : std::int32_t { kOr = 0, kAnd = 1, kXor = 2, kXnor = 3, kReplace = 4 };

  CJB2Bitmap() noexcept = default;
  CJB2Bitmap(std::int32_t width, std::int32_t height) noexcept : Height(height), Width(width) {}
  ~CJB2Bitmap() override;
  std::int32_t GetKind() const override { return kBitmap; }

  // Allocates stride * height + 1 bytes (the spare byte is 0, the rest not
  // set). Throws E_OUT_OF_MEMORY, also for sizes beyond what the decoder
  // accepts (kMaxBytes).
  void AllocData();
  void Fill(std::uint8_t value);
  CJB2Bitmap* Clone() const;
  // A new w x h bitmap (cleared) with the rectangle at (x, y) copied in.
  CJB2Bitmap* Extract(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) const;

  void OpenReader(std::int32_t x, std::int32_t y, TJB2PixelReader& reader) const;
  static std::int32_t ReadPixel(TJB2PixelReader& reader) {
    const std::int32_t x = reader.X++;
    if (!reader.Row || x < 0 || x >= reader.Width) return 0;
    return (reader.Row[x >> 3] >> (7 - (x & 7))) & 1;
  }

  std::int32_t GetPixel(std::int32_t x, std::int32_t y) const {
    if (x < 0 || y < 0 || x >= Width || y >= Height) return 0;
    return (Data[static_cast<std::size_t>(y) * Stride + (x >> 3)] >> (7 - (x & 7))) & 1;
  }
  void SetPixel(std::int32_t x, std::int32_t y) {
    Data[static_cast<std::size_t>(y) * Stride + (x >> 3)] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
  }
  std::uint8_t* RowPtr(std::int32_t y) const { return Data + static_cast<std::size_t>(y) * Stride; }

  // The pixels of this bitmap that a w x h source at (x, y) covers.
  std::uint64_t CoveredPixels(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h) const {
    const std::int64_t cw = std::min<std::int64_t>(Width, x + w) - std::max<std::int64_t>(0, x);
    const std::int64_t ch = std::min<std::int64_t>(Height, y + h) - std::max<std::int64_t>(0, y);
    return cw > 0 && ch > 0 ? static_cast<std::uint64_t>(cw) * static_cast<std::uint64_t>(ch) : 0;
  }
  // What a region may have composed onto it (pixels covered, summed over
  // every symbol instance or pattern placed): 16 times its own area, within
  // 2^28 and 2^32. Real pages stay far below: text covers its region about
  // once, halftone patterns a few times, and heavily overlapping small
  // regions fit under the floor. Only hostile data goes beyond. Composing
  // runs at 0.6 to 1 Gpixel/s (plain build, busy machine): a whole budget
  // takes about 0.4 s at the floor and 7 s at the ceiling, where the
  // renderer's abort flag still ends it between two placements.
  static constexpr std::uint64_t kComposeFloor = std::uint64_t(1) << 28;
  static constexpr std::uint64_t kComposeCeiling = std::uint64_t(1) << 32;
  std::uint64_t ComposeBudget() const {
    const std::uint64_t area = static_cast<std::uint64_t>(Width) * static_cast<std::uint64_t>(Height);
    return std::min(kComposeCeiling, std::max(kComposeFloor, 16 * area));
  }
  // Combines source into this bitmap with its top-left pixel at (x, y).
  void Compose(const CJB2Bitmap& source, std::int32_t x, std::int32_t y, std::int32_t op);

  // Hands the data to the caller (malloc'd; freed with free).
  std::uint8_t* Detach() noexcept;

  // The largest bitmap the decoder makes: 128 MB of rows (2^30 pixels when
  // the rows are whole bytes), far above any page (A0 at 1200 dpi is
  // 2^27.4 pixels), so that hostile sizes fail early. The limit counts the
  // bytes a bitmap takes, row padding included: a page one pixel wide still
  // costs a byte a row.
  static constexpr std::uint64_t kMaxBytes = std::uint64_t(1) << 27;
  static constexpr std::uint64_t kMaxPixels = kMaxBytes * 8;
  // Whether `rows` rows of `stride` bytes stay within kMaxBytes. Rows of no
  // width count as a byte each: the decoders still visit every row.
  static bool SizeAllowed(std::uint64_t stride, std::uint64_t rows) noexcept {
    return rows <= kMaxBytes / (stride ? stride : 1);
  }

  std::uint8_t* Data = nullptr;
  std::int32_t Height = 0;
  std::uint32_t Stride = 0;
  std::int32_t Width = 0;
};

// The symbols of a symbol dictionary (owned), with the adaptive contexts the
// dictionary may leave to later ones.
class CJB2Symbol : public CJB2Segment {
 public:
  explicit CJB2Symbol(std::uint32_t number = 0) noexcept : CJB2Segment(number) {}
  ~CJB2Symbol() override;
  std::int32_t GetKind() const override { return kSymbol; }
  std::uint32_t GetCount() const override { return Count; }
  void AllocSymbols(std::uint32_t n);

  CJB2Bitmap** Symbols = nullptr;
  std::uint32_t Count = 0;
  std::vector<std::uint8_t> RetainedGB;
  std::vector<std::uint8_t> RetainedGR;
};

// The patterns of a pattern dictionary (owned).
class CJB2Pattern : public CJB2Segment {
 public:
  explicit CJB2Pattern(std::uint32_t number = 0) noexcept : CJB2Segment(number) {}
  ~CJB2Pattern() override;
  std::int32_t GetKind() const override { return kPattern; }
  std::uint32_t GetCount() const override { return Count; }
  void AllocPatterns(std::uint32_t n);

  CJB2Bitmap** Patterns = nullptr;
  std::uint32_t Count = 0;
};

} // namespace DOCDRV
