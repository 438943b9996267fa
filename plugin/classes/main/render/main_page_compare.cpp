// Visual comparison of a page of this document with a page of another:
// both are rendered into RGBA buffers of one size, compared in blocks of
// 8 x 8 pixels, and every horizontal run of differing blocks becomes a
// highlight annotation on the page of this document.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "classes/main/main_frame.h"
#include "classes/main/render/main_rendering.h"
#include "host/host_exceptions.h"
#include "tarvoni/api/pdf_caller_records.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/api/pdf_flat_rasterizers.h"
#include "tarvoni/render/render_options.h"

namespace {

constexpr std::int32_t kPxfRGBA = 4;
constexpr std::int32_t kAtHighlight = 4;
// Differing pixels a block may have and still count as equal.
constexpr int kEqualBlockPixels = 3;

struct Pixels {
  std::vector<std::uint32_t> data;  // (H + 7) rows of A pixels
  std::uint32_t* Row(std::int32_t y, std::int32_t a) { return data.data() + std::size_t(y) * std::size_t(a); }
};

bool Render(Tarvoni::IPDF* engine, std::int32_t pageNum, Pixels& buffer, std::int32_t w, std::int32_t h,
            std::int32_t a, bool& rendered) {
  Tarvoni::RasterizerHandle ras =
      Tarvoni::CreateRasterizer(engine, nullptr, buffer.data.data(), std::uint32_t(w), std::uint32_t(h), 4 * a, kPxfRGBA);
  if (!ras) return false;
  Tarvoni::TRasterImageRecord options;
  // The pictures are compared as they are seen: on white paper, opaque.
  // Left transparent, the page's untouched background (alpha 0) would
  // differ from anything painted on it, white included (alpha 255).
  options.Flags = Tarvoni::rfDisableAntiAliasing | Tarvoni::rfCompositeWhite;
  options.InitWhite = 1;
  rendered = Tarvoni::RenderPage(engine, Tarvoni::GetPageObject(engine, pageNum), ras, &options) != 0;
  Tarvoni::DeleteRasterizer(&ras);
  return true;
}

// A negative tolerance makes every pixel differ, as |a - b| > t always holds.
bool PixelsDiffer(std::uint32_t p, std::uint32_t q, std::int32_t tolerance) {
  if (tolerance < 0) return true;
  if (tolerance == 0) return p != q;
  for (int shift = 0; shift < 32; shift += 8)
    if (std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF)) > tolerance) return true;
  return false;
}

// Content that only moved up or down: rows found in both pictures are
// blanked with the first pixel of the first picture.
void BlankMatchingRows(Pixels& one, Pixels& two, std::int32_t w, std::int32_t h, std::int32_t a) {
  const std::uint32_t fill = one.data[0];
  const std::size_t rowBytes = std::size_t(a) * 4;
  std::vector<unsigned char> flagged1(std::size_t(h), 0), flagged2(std::size_t(h), 0);
  for (std::int32_t i = 0; i < h; ++i) {
    if (std::memcmp(one.Row(i, a), two.Row(i, a), rowBytes) != 0) continue;
    std::fill(one.Row(i, a), one.Row(i, a) + w, fill);
    std::fill(two.Row(i, a), two.Row(i, a) + w, fill);
    flagged1[std::size_t(i)] = flagged2[std::size_t(i)] = 1;
  }
  for (std::int32_t i = 0; i + 1 < h; ++i) {
    if (flagged1[std::size_t(i)]) continue;
    for (std::int32_t j = 0; j < h; ++j) {
      if (flagged2[std::size_t(j)] || std::memcmp(one.Row(i, a), two.Row(j, a), rowBytes) != 0) continue;
      std::fill(one.Row(i, a), one.Row(i, a) + w, fill);
      std::fill(two.Row(j, a), two.Row(j, a) + w, fill);
    }
  }
}

std::int32_t MarkDifferentBlocks(Tarvoni::IPDF* engine, Pixels& one, Pixels& two, std::int32_t w, std::int32_t h,
                                 std::int32_t a, std::int32_t tolerance, std::int32_t scale, std::uint32_t color,
                                 float originX, float originY) {
  std::int32_t added = 0;
  const auto close = [&](std::int32_t runX, std::int32_t runW, std::int32_t y) {
    const float s = float(scale);
    if (Tarvoni::HighlightAnnotW(engine, kAtHighlight, originX + float(runX) / s, originY + float(y) / s,
                                 float(runW) / s, 8.0f / s, color, nullptr, nullptr, nullptr) >= 0)
      ++added;
  };
  for (std::int32_t top = 0; top < h; top += 8) {
    const std::int32_t y = h - 8 - top;
    std::int32_t runX = 0, runW = 0;
    for (std::int32_t left = 0; left < w; left += 8) {
      int differing = 0;
      for (std::int32_t row = top; row < top + 8 && differing <= kEqualBlockPixels; ++row) {
        const std::uint32_t* p = one.Row(row, a) + left;
        const std::uint32_t* q = two.Row(row, a) + left;
        for (int x = 0; x < 8; ++x) differing += PixelsDiffer(p[x], q[x], tolerance);
      }
      if (differing > kEqualBlockPixels) {
        if (runW == 0) runX = left;
        runW += 8;
      } else if (runW) {
        close(runX, runW, y);
        runW = 0;
      }
    }
    if (runW) close(runX, runW, y);
  }
  return added;
}

std::int32_t ShowDifferencesEntry(HostObject self, std::int32_t page1, HostObject other, std::int32_t page2,
                                  bool checkMoving, std::uint32_t color, std::int32_t scale, std::int32_t tolerance) {
  if (!other) return RaiseNilObjectException("PDF object is nil."), 0;
  Tarvoni::IPDF* engine = DocumentEngine(self);
  Tarvoni::IPDF* otherEngine = DocumentEngine(other);
  if (!engine || !otherEngine) return RaiseNilObjectException("PDF is nil."), 0;
  if (Tarvoni::HaveOpenPage(engine) && !Tarvoni::EndPage(engine)) return -2;
  const std::int32_t count1 = Tarvoni::GetPageCount(engine), count2 = Tarvoni::GetPageCount(otherEngine);
  if (page1 < 1 || page1 > count1)
    return RaiseOutOfBoundsException(page1, 1, std::int64_t(count1) + 1, "pageIndex1", "ShowDifferences"), 0;
  if (page2 < 1 || page2 > count2)
    return RaiseOutOfBoundsException(page2, 1, std::int64_t(count2) + 1, "pageIndex2", "ShowDifferences"), 0;
  Tarvoni::CPDFPage* p1 = Tarvoni::GetPageObject(engine, page1);
  if (!p1) return -3;
  if (!Tarvoni::GetPageObject(otherEngine, page2)) return -4;
  Tarvoni::TPDFRect box{};
  if (!Tarvoni::GetPageBBox(p1, 2, &box) && !Tarvoni::GetPageBBox(p1, 4, &box)) return -5;
  scale = std::clamp(scale, 1, 8);
  // The sizes are worked out in doubles: a box read from a file may be of
  // any size. Each picture is capped at 1 GiB (a page of 14400 units at
  // scale 8 needs 13 GiB), which is refused as an allocation that failed.
  const double wide = std::max(std::trunc(std::fabs(double(box.x2) - double(box.x1))) * scale, 100.0);
  const double high = std::max(std::trunc(std::fabs(double(box.y1) - double(box.y2))) * scale, 100.0);
  // Written so that a NaN size fails too.
  if (!((wide + 7) * (high + 7) * 4 <= double(1u << 30))) {
    RaiseHostException("OutOfMemoryException", "Failed to allocate memory for temporary buffers.");
    return -6;
  }
  const std::int32_t w = std::int32_t(wide), h = std::int32_t(high);
  const std::int32_t a = (w + 7) / 8 * 8;
  Pixels one, two;
  try {
    one.data.assign(std::size_t(a) * std::size_t(h + 7), 0);
    two.data.assign(std::size_t(a) * std::size_t(h + 7), 0);
  } catch (const std::bad_alloc&) {
    RaiseHostException("OutOfMemoryException", "Failed to allocate memory for temporary buffers.");
    return -6;
  }
  bool rendered1 = false, rendered2 = false;
  if (!Render(engine, page1, one, w, h, a, rendered1) || !Render(otherEngine, page2, two, w, h, a, rendered2)) return -7;
  if (!rendered1 || !rendered2) return 0;
  if (checkMoving) BlankMatchingRows(one, two, w, h, a);
  if (!Tarvoni::EditPage(engine, page1)) return -7;
  // The highlights sit on the page's own box, wherever its corner is.
  const std::int32_t added = MarkDifferentBlocks(engine, one, two, w, h, a, tolerance, scale, color,
                                                 std::min(box.x1, box.x2), std::min(box.y1, box.y2));
  if (!Tarvoni::EndPage(engine)) return -7;
  return added;
}

}  // namespace

void* Wrapper_ShowDifferences() { return EntryFunction(&ShowDifferencesEntry); }
