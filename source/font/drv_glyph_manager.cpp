/*
 * Keeps glyph records in one malloc block that grows in steps, and finds them by scanning it.
 * Appending widens the first and last code bounds, and truncating rebuilds them from what is left.
 * Sorting reorders the records in place. The segment builder needs records in Unicode order, joins
 * consecutive values into cmap format 4 segments, and returns as codes the errors that the growing
 * methods throw.
 */
#include "font/drv_glyph_manager.h"

#include <cstdlib>
#include <cstring>

#include "font/drv_font_errors.h"

namespace DRV_FONT {

IGlyphManager::~IGlyphManager() { std::free(m_Items); }

namespace {

// Two-ended search: entries 0, n-1, 1, n-2, ... so that both early and
// recently appended records are found quickly.
template <class Pred>
TGlyph* FindTwoEnded(TGlyph* items, std::uint32_t count, Pred pred) noexcept {
  if (count == 0) return nullptr;
  std::uint32_t i = 0, j = count - 1;
  while (i <= j) {
    if (pred(items[i])) return &items[i];
    if (pred(items[j])) return &items[j];
    ++i;
    // With a single record j is already 0 here, and --j would wrap to 0xFFFFFFFF and keep the loop
    // running past the array.
    if (j == 0) break;
    --j;
  }
  return nullptr;
}

int CompareUnicode(const TGlyph& a, const TGlyph& b) {
  return a.Unicode < b.Unicode ? -1 : (a.Unicode > b.Unicode ? 1 : 0);
}
int CompareGlyph(const TGlyph& a, const TGlyph& b) {
  return a.GlyphID < b.GlyphID ? -1 : (a.GlyphID > b.GlyphID ? 1 : 0);
}
int CompareCode(const TGlyph& a, const TGlyph& b) {
  return a.Code < b.Code ? -1 : (a.Code > b.Code ? 1 : 0);
}

}  // namespace

TGlyph* IGlyphManager::FindByCode(std::uint16_t code) noexcept {
  return FindTwoEnded(m_Items, m_Count, [code](const TGlyph& g) { return g.Code == code; });
}
TGlyph* IGlyphManager::FindByGlyph(std::uint16_t glyph) noexcept {
  return FindTwoEnded(m_Items, m_Count, [glyph](const TGlyph& g) { return g.GlyphID == glyph; });
}
TGlyph* IGlyphManager::FindByUnicode(std::uint32_t value) noexcept {
  return FindTwoEnded(m_Items, m_Count, [value](const TGlyph& g) { return g.Unicode == value; });
}
TGlyph* IGlyphManager::FindByOrgGlyph(std::uint16_t glyph) noexcept {
  return FindTwoEnded(m_Items, m_Count, [glyph](const TGlyph& g) { return g.OrgGlyphID == glyph; });
}

void IGlyphManager::Reserve(std::uint32_t n) {
  if (n <= m_Capacity) return;
  if (n > 0x10000000u) Throw(DOCDRV::E_OUT_OF_MEMORY);
  void* grown = std::realloc(m_Items, sizeof(TGlyph) * n);
  // A failed realloc leaves the old block in m_Items. A successful one may move it, which makes
  // earlier TGlyph pointers stale.
  if (!grown) Throw(DOCDRV::E_OUT_OF_MEMORY);
  m_Items = static_cast<TGlyph*>(grown);
  m_Capacity = n;
}

TGlyph* IGlyphManager::AddEx(std::uint32_t unicode, std::uint16_t glyph, std::uint16_t width,
                             std::uint16_t code, std::uint16_t orgGlyph) {
  // Growing comes before the count changes, so a throw leaves the records as they were. By default
  // the capacity goes 0, 100, 200.
  if (m_Count == m_Capacity) Reserve(m_Capacity + m_AllocBy);
  TGlyph* rec = &m_Items[m_Count++];
  rec->GlyphID = glyph;
  rec->Width = width;
  rec->Code = code;
  rec->OrgGlyphID = orgGlyph;
  rec->Unicode = unicode;
  if (code != 0) {
    if (code < m_FirstCode) m_FirstCode = code;
    if (code > m_LastCode) m_LastCode = code;
  }
  return rec;
}

TGlyph* IGlyphManager::Add(std::uint32_t unicode, std::uint16_t glyph, std::uint16_t width,
                           std::uint16_t code) {
  return AddEx(unicode, glyph, width, code, 0);
}

void IGlyphManager::Truncate(std::uint32_t n) noexcept {
  // First above last is the empty state. The bounds are rebuilt even when n does not shorten the
  // array.
  m_FirstCode = 0xFFFF;
  m_LastCode = 0;
  if (n < m_Count) m_Count = n;
  if (m_Count <= 1) return;
  // Record 0 holds the default glyph's code-0 record; it never sets bounds.
  for (std::uint32_t i = 1; i < m_Count; ++i) {
    std::uint16_t code = m_Items[i].Code;
    if (code < m_FirstCode) m_FirstCode = code;
    if (code > m_LastCode) m_LastCode = code;
  }
}

void IGlyphManager::QuickSort(TGlyph* items, std::int32_t lo, std::int32_t hi, TCompare cmp) noexcept {
  // Partitions as a middle-pivot quicksort; the smaller side is sorted by
  // recursion and the larger by the loop, so hostile orders cannot exhaust
  // the stack. The order of disjoint partitions does not change the result.
  while (lo < hi) {
    TGlyph pivot = items[(lo + hi) / 2];
    std::int32_t i = lo, j = hi;
    while (i <= j) {
      while (i < hi && cmp(items[i], pivot) < 0) ++i;
      while (j > lo && cmp(items[j], pivot) > 0) --j;
      if (i <= j) {
        TGlyph tmp = items[i];
        items[i] = items[j];
        items[j] = tmp;
        ++i;
        --j;
      }
    }
    // Here lo..j and i..hi remain. With lo 0, j 2, i 4 and hi 9 the sides measure 2 and 5, so 0..2
    // recurses and the loop goes on with 4..9. This keeps the depth near log2 of the count at
    // most.
    if (j - lo < hi - i) {
      if (lo < j) QuickSort(items, lo, j, cmp);
      lo = i;
    } else {
      if (i < hi) QuickSort(items, i, hi, cmp);
      hi = j;
    }
  }
}

void IGlyphManager::Sort(int mode) noexcept {
  if (m_Count < 2) return;
  TCompare cmp = nullptr;
  switch (mode) {
    case 0: cmp = CompareUnicode; break;
    case 1: cmp = CompareGlyph; break;
    case 2: cmp = CompareCode; break;
    default: return;
  }
  // The sort is not stable: records with equal keys may change places, and pointers from the Find
  // methods may then refer to other records.
  QuickSort(m_Items, 0, static_cast<std::int32_t>(m_Count) - 1, cmp);
}

void IGlyphManager::MapCodesToSymbolRange() noexcept {
  // The OR leaves codes from 0xF000 up alone: 0x41 becomes 0xF041, and 0xF041 stays.
  for (std::uint32_t i = 0; i < m_Count; ++i) m_Items[i].Unicode = m_Items[i].Code | 0xF000u;
}

void IGlyphManager::GrowSegmentArrays(std::uint16_t*& start, std::uint16_t*& end, std::uint16_t*& delta,
                                      std::uint16_t*& rangeOffset, std::uint16_t*& scratch,
                                      std::uint32_t n) {
  std::uint16_t** arrays[] = {&start, &end, &delta, &scratch, &rangeOffset};
  for (std::uint16_t** a : arrays) {
    // Each block is stored back as soon as it has grown, so when a later one fails the pointers
    // still hold what their owners must free.
    void* grown = std::realloc(*a, sizeof(std::uint16_t) * (n ? n : 1));
    if (!grown) Throw(DOCDRV::E_OUT_OF_MEMORY);
    *a = static_cast<std::uint16_t*>(grown);
  }
}

int IGlyphManager::BuildSegments(int mode, const TGlyph* records, std::uint16_t count,
                                 std::uint16_t*& start, std::uint16_t*& end, std::uint16_t*& delta,
                                 std::uint16_t*& rangeOffset, std::uint16_t*& glyphs,
                                 std::uint16_t& glyphCount, std::uint16_t& segCount) {
  std::uint16_t* firstIndex = nullptr;  // scratch: first record of each segment
  segCount = 0;
  glyphCount = 0;
  try {
    std::uint32_t capacity = count >= 60 ? count / 4u : 15u;
    GrowSegmentArrays(start, end, delta, rangeOffset, firstIndex, capacity);
    std::uint32_t segs = 0;
    std::uint32_t i = 0;
    while (i < count) {
      const TGlyph& first = records[i];
      if (first.GlyphID == m_DefaultGlyph && first.Unicode == 0) {
        ++i;
        continue;
      }
      // One slot stays free for the closing segment: at capacity 15 the arrays grow once segs is
      // 14, to 65.
      if (segs + 1 >= capacity) {
        capacity = segs + 51;
        GrowSegmentArrays(start, end, delta, rangeOffset, firstIndex, capacity);
      }
      start[segs] = static_cast<std::uint16_t>(first.Unicode);
      delta[segs] = first.GlyphID;
      firstIndex[segs] = static_cast<std::uint16_t>(i);
      bool needsArray = false;
      std::uint32_t last = i;
      std::uint16_t prev = static_cast<std::uint16_t>(first.Unicode);
      // The run follows character values alone. Values 65, 66, 67 with glyphs 10, 11, 12 need just
      // a delta; with glyphs 10, 12, 11 the run stays whole but needs the glyph array.
      while (last + 1 < count &&
             records[last + 1].Unicode == static_cast<std::uint16_t>(prev + 1)) {
        ++last;
        prev = static_cast<std::uint16_t>(records[last].Unicode);
        if (records[last].GlyphID != static_cast<std::uint16_t>(first.GlyphID + (last - i)))
          needsArray = true;
      }
      end[segs] = static_cast<std::uint16_t>(records[last].Unicode);
      if (needsArray) {
        // 1 is a marker for the second pass; the real offset depends on the final segment count,
        // unknown until this loop ends.
        rangeOffset[segs] = 1;
        delta[segs] = 0xFFFF;
      } else {
        rangeOffset[segs] = 0xFFFF;
      }
      ++segs;
      i = last + 1;
    }
    bool fallback = false;
    // With no usable record, a segment mapping value 0 to glyph 0 stands in, so the closing
    // segment is not the only one.
    if (segs == 0) {
      start[0] = 0;
      end[0] = 0;
      delta[0] = 0;
      rangeOffset[0] = 0xFFFF;
      firstIndex[0] = 0;
      segs = 1;
      fallback = true;
    }
    // The closing segment; capacity always leaves room for it.
    start[segs] = 0xFFFF;
    end[segs] = 0xFFFF;
    // 0xFFFF + 1 wraps to 0 in 16 bits, so the closing value maps to glyph 0.
    delta[segs] = 1;
    rangeOffset[segs] = mode == 1 ? 0xFFFF : 0;
    std::uint32_t total = 0;
    for (std::uint32_t s = 0; s < segs; ++s) {
      if (rangeOffset[s] == 1) total += static_cast<std::uint16_t>(end[s] - start[s]) + 1u;
    }
    if (total > 0xFFFF) Throw(DOCDRV::E_OUT_OF_MEMORY);
    if (total > 0) {
      std::free(glyphs);
      glyphs = static_cast<std::uint16_t*>(std::malloc(sizeof(std::uint16_t) * total));
      if (!glyphs) Throw(DOCDRV::E_OUT_OF_MEMORY);
    }
    std::uint32_t k = 0;
    for (std::uint32_t s = 0; s < segs; ++s) {
      if (rangeOffset[s] == 1) {
        std::uint32_t len = static_cast<std::uint16_t>(end[s] - start[s]) + 1u;
        std::uint32_t d = segs + 1 - s;  // segments from here to the closing one
        delta[s] = 0;
        // The file form counts bytes from this range offset entry to the segment's first glyph.
        // For s = 0 of two segments plus the closing one, d is 3 and k is 0, giving 6: three
        // 2-byte entries to pass.
        rangeOffset[s] = static_cast<std::uint16_t>(mode == 1 ? k : 2 * d + 2 * k);
        for (std::uint32_t r = 0; r < len; ++r) glyphs[k + r] = records[firstIndex[s] + r].GlyphID;
        k += len;
      } else {
        if (!fallback)
          delta[s] = static_cast<std::uint16_t>(records[firstIndex[s]].GlyphID - start[s]);
        rangeOffset[s] = mode == 1 ? 0xFFFF : 0;
      }
    }
    glyphCount = static_cast<std::uint16_t>(k);
    segCount = static_cast<std::uint16_t>(segs + 1);
    std::free(firstIndex);
    return 0;
  } catch (const DOCDRV::CDrvException& e) {
    std::free(firstIndex);
    return e.Code();
  } catch (...) {
    std::free(firstIndex);
    return DOCDRV::E_UNKNOWN_ERROR;
  }
}

} // namespace DRV_FONT
