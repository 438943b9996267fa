/*
 * Manages the memory of packed one-bit bitmaps and copies or combines their pixels, and owns the
 * bitmap arrays of symbol and pattern dictionaries. A bitmap gets its dimensions first and its
 * rows from AllocData, which leaves them unset, so they have to be filled or overwritten before
 * being read. Compose works on whole destination bytes with edge masks, while Extract copies bytes
 * when aligned and single pixels otherwise. Rows come from malloc and bitmap objects from new, so
 * each must be released by its own counterpart.
 */
#include "image/jbig2/jbig2_bitmap.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "foundation/drv_exception.h"

namespace DOCDRV {

CJB2Bitmap::~CJB2Bitmap() { std::free(Data); }

void CJB2Bitmap::AllocData() {
  std::free(Data);
  // Cleared before anything can throw, or the destructor would free the old block a second time.
  Data = nullptr;
  if (Width < 0 || Height < 0) throw CDrvException(E_OUT_OF_MEMORY);
  // Rounds up to whole bytes: a width of 9 takes 2.
  Stride = (static_cast<std::uint32_t>(Width) + 7) >> 3;
  if (!SizeAllowed(Stride, static_cast<std::uint64_t>(Height))) throw CDrvException(E_OUT_OF_MEMORY);
  // The extra byte also keeps the request above zero for an empty bitmap, so a null result means
  // failure.
  const std::size_t size = static_cast<std::size_t>(Stride) * static_cast<std::size_t>(Height) + 1;
  Data = static_cast<std::uint8_t*>(std::malloc(size));
  if (!Data) throw CDrvException(E_OUT_OF_MEMORY);
  Data[size - 1] = 0;
}

void CJB2Bitmap::Fill(std::uint8_t value) {
  if (Data) std::memset(Data, value, static_cast<std::size_t>(Stride) * static_cast<std::size_t>(Height));
}

// The caller owns the copy. The unique_ptr frees it if AllocData throws.
CJB2Bitmap* CJB2Bitmap::Clone() const {
  std::unique_ptr<CJB2Bitmap> copy(new CJB2Bitmap(Width, Height));
  copy->Number = Number;
  copy->AllocData();
  if (Data) std::memcpy(copy->Data, Data, static_cast<std::size_t>(Stride) * static_cast<std::size_t>(Height));
  return copy.release();
}

CJB2Bitmap* CJB2Bitmap::Extract(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) const {
  std::unique_ptr<CJB2Bitmap> part(new CJB2Bitmap(w, h));
  part->AllocData();
  // Needed because the pixel loop below only sets 1 bits, and rows or columns outside the source
  // are skipped.
  part->Fill(0);
  if (x >= Width || y >= Height || !Data) return part.release();
  const std::int32_t rows = std::min(h, Height - y);
  for (std::int32_t row = 0; row < rows; ++row) {
    const std::int32_t sy = y + row;
    if (sy < 0) continue;
    if (x >= 0 && (x & 7) == 0) {
      const std::uint32_t bytes = std::min(Stride - static_cast<std::uint32_t>(x >> 3), part->Stride);
      std::memcpy(part->RowPtr(row), RowPtr(sy) + (x >> 3), bytes);
      // Bits past the source's width that came with the last byte are not pixels.
      const std::int32_t valid = Width - x;
      // With Width 20, x 16 and w 8, valid is 4 and the mask 0xF0 keeps just the four real pixels.
      if (valid < w && valid > 0 && (valid & 7)) part->RowPtr(row)[valid >> 3] &= static_cast<std::uint8_t>(0xFF00 >> (valid & 7));
    } else {
      const std::int32_t cols = std::min(w, Width - x);
      for (std::int32_t col = 0; col < cols; ++col)
        if (GetPixel(x + col, sy)) part->SetPixel(col, row);
    }
  }
  return part.release();
}

// A negative x is accepted: ReadPixel yields 0 until X reaches column 0. Starting at or past the
// right edge can use a null row because X only grows.
void CJB2Bitmap::OpenReader(std::int32_t x, std::int32_t y, TJB2PixelReader& reader) const {
  reader.X = x;
  reader.Width = Width;
  reader.Row = (y < 0 || y >= Height || x >= Width || !Data) ? nullptr : RowPtr(y);
}

// Parts of source outside this bitmap are clipped, and an unknown op or missing data changes
// nothing. For x = 3 and a source 10 wide, columns 3 to 12 are covered, which are bytes 0 and 1.
void CJB2Bitmap::Compose(const CJB2Bitmap& source, std::int32_t x, std::int32_t y, std::int32_t op) {
  if (op < kOr || op > kReplace || !Data || !source.Data || x >= Width) return;
  // 64-bit: hostile positions near the int range must not overflow.
  const std::int32_t firstRow = static_cast<std::int32_t>(
      std::min<std::int64_t>(source.Height, std::max<std::int64_t>(0, -std::int64_t(y))));
  // Falls to zero or below when y is at or past the bottom, so the loop does not run.
  const std::int32_t endRow =
      static_cast<std::int32_t>(std::min<std::int64_t>(source.Height, std::int64_t(Height) - y));
  // Destination columns covered: [x0, x1).
  const std::int32_t x0 = std::max(0, x);
  const std::int32_t x1 = static_cast<std::int32_t>(std::min<std::int64_t>(Width, std::int64_t(x) + source.Width));
  if (x1 <= x0) return;
  const std::int32_t firstByte = x0 >> 3, lastByte = (x1 - 1) >> 3;
  for (std::int32_t row = firstRow; row < endRow; ++row) {
    const std::uint8_t* src = source.RowPtr(row);
    std::uint8_t* dst = RowPtr(y + row);
    for (std::int32_t b = firstByte; b <= lastByte; ++b) {
      // The source bits that land in destination byte b: destination pixel
      // d comes from source pixel d - x.
      const std::int32_t d0 = b * 8;
      const std::int32_t s0 = d0 - x;  // source pixel for the byte's first bit
      // Gather 8 source bits starting at s0 (may be negative or past the end).
      std::uint32_t bits;
      // Two neighbouring source bytes form a 16-bit window. In the example above, byte 1 has s0 =
      // 5, so the window is shifted right by 3 to yield source pixels 5 to 12.
      if (s0 >= 0) {
        const std::int32_t byte = s0 >> 3, shift = s0 & 7;
        std::uint32_t w = static_cast<std::uint32_t>(src[byte]) << 8;
        // Keeps the read inside the row; bits absent here lie past the source's width and are
        // masked off below.
        if (byte + 1 < static_cast<std::int32_t>(source.Stride)) w |= src[byte + 1];
        bits = (w >> (8 - shift)) & 0xFF;
      } else {
        // Only the tail of the byte is covered; s0 in (-8, 0).
        bits = (static_cast<std::uint32_t>(src[0]) >> (-s0)) & 0xFF;
      }
      std::uint32_t mask = 0xFF;
      // Protects destination pixels outside [x0, x1). In the example, byte 0 gets mask 0x1F and
      // byte 1 gets 0xF8.
      if (d0 < x0) mask &= 0xFFu >> (x0 - d0);
      if (d0 + 8 > x1) mask &= (0xFF00u >> (x1 - d0)) & 0xFF;
      const std::uint32_t old = dst[b];
      std::uint32_t value;
      switch (op) {
        case kOr: value = old | bits; break;
        case kAnd: value = old & bits; break;
        case kXor: value = old ^ bits; break;
        case kXnor: value = ~(old ^ bits); break;
        default: value = bits; break;
      }
      dst[b] = static_cast<std::uint8_t>((old & ~mask) | (value & mask));
    }
  }
}

// Zeroed dimensions make GetPixel return 0 instead of touching the data given away.
std::uint8_t* CJB2Bitmap::Detach() noexcept {
  std::uint8_t* data = Data;
  Data = nullptr;
  Width = Height = 0;
  Stride = 0;
  return data;
}

CJB2Symbol::~CJB2Symbol() {
  // Slots never filled are null from calloc, and deleting null does nothing.
  for (std::uint32_t i = 0; i < Count; ++i) delete Symbols[i];
  std::free(Symbols);
}

// Discards the present symbols, so pointers to them become invalid. The new array is obtained
// first, so a failed allocation leaves the old set intact.
void CJB2Symbol::AllocSymbols(std::uint32_t n) {
  auto* array = static_cast<CJB2Bitmap**>(std::calloc(n ? n : 1, sizeof(CJB2Bitmap*)));
  if (!array) throw CDrvException(E_OUT_OF_MEMORY);
  for (std::uint32_t i = 0; i < Count; ++i) delete Symbols[i];
  std::free(Symbols);
  Symbols = array;
  Count = n;
}

CJB2Pattern::~CJB2Pattern() {
  for (std::uint32_t i = 0; i < Count; ++i) delete Patterns[i];
  std::free(Patterns);
}

// Follows the same order as AllocSymbols; for n = 0 one slot is still requested, so null can only
// mean out of memory.
void CJB2Pattern::AllocPatterns(std::uint32_t n) {
  auto* array = static_cast<CJB2Bitmap**>(std::calloc(n ? n : 1, sizeof(CJB2Bitmap*)));
  if (!array) throw CDrvException(E_OUT_OF_MEMORY);
  for (std::uint32_t i = 0; i < Count; ++i) delete Patterns[i];
  std::free(Patterns);
  Patterns = array;
  Count = n;
}

} // namespace DOCDRV
