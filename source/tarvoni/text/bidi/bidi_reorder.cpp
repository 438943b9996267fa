#include "tarvoni/text/bidi/bidi_reorder.h"

#include <algorithm>
#include <memory>
#include <new>
#include <utility>

#include "foundation/drv_exception.h"
#include "foundation/drv_mempool.h"
#include "tarvoni/text/bidi/bidi_classes.h"
#include "tarvoni/text/bidi/bidi_levels.h"

namespace Tarvoni {
namespace {

// Joiners, directional marks and explicit codes steer the layout and have
// no place in the shown text.
template <class Unit>
bool IsDroppedFromDisplay(Unit u) {
  return (u >= 0x200C && u <= 0x200F) || (u >= 0x202A && u <= 0x202E);
}

template <class Unit>
Unit MirrorOf(Unit u) {
  return u <= 0xFFFF ? static_cast<Unit>(BidiMirrorOf(static_cast<std::uint16_t>(u))) : u;
}

// Reverses every run at `level` or above, sub-runs at higher levels first;
// a run is reversed once for every odd level from the lowest one up to its
// own. Returns the number of units the run covers. Levels reach at most
// one above the deepest embedding, which bounds the recursion.
template <class Unit>
std::size_t ReverseRuns(Unit* text, std::int32_t* map, const std::uint8_t* levels, std::size_t count,
                        std::uint8_t level, bool reverse) {
  reverse = reverse || (level & 1) != 0;
  std::size_t i = 0;
  while (i < count && levels[i] >= level) {
    if (levels[i] > level) {
      i += ReverseRuns(text + i, map ? map + i : nullptr, levels + i, count - i,
                       static_cast<std::uint8_t>(level + 1), reverse);
    } else {
      ++i;
    }
  }
  if (reverse) {
    std::reverse(text, text + i);
    if (map) std::reverse(map, map + i);
  }
  return i;
}

// Resolves, mirrors and reorders one line in place (classes and levels
// are working memory of count bytes each).
template <class Unit>
void ReorderLine(Unit* text, std::int32_t* map, std::uint8_t* classes, std::uint8_t* levels,
                 std::size_t count, std::uint8_t paragraphLevel) {
  if (count == 0) return;
  ResolveBidiLevels(TBidiClassSource(text), classes, levels, count, paragraphLevel);
  for (std::size_t i = 0; i < count; ++i)
    if (levels[i] & 1) text[i] = MirrorOf(text[i]);
  ReverseRuns(text, map, levels, count, paragraphLevel, false);
}

// Moves the units of [from, end) that stay shown to `to` (to <= from),
// with their map elements; returns the new write position.
template <class Unit>
std::size_t Compact(Unit* text, std::int32_t* map, std::size_t from, std::size_t end, std::size_t to) {
  for (std::size_t i = from; i < end; ++i) {
    if (IsDroppedFromDisplay(text[i])) continue;
    text[to] = text[i];
    if (map) map[to] = map[i];
    ++to;
  }
  return to;
}

// Paragraph levels other than 0 and 1 are not meant, but must not push
// levels past what the resolution can hold.
std::uint8_t UsableParagraphLevel(std::int32_t paragraphLevel) {
  const auto level = static_cast<std::uint8_t>(paragraphLevel & 0xFF);
  if (level < kBidiMaxEmbeddingLevel) return level;
  return static_cast<std::uint8_t>((kBidiMaxEmbeddingLevel - 1) | (level & 1));
}

bool IsLineEnd(std::uint16_t u) { return u == 0x000D || u == 0x000A; }

template <class Char>
TDisplayLine<Char> ReorderParagraph(std::basic_string_view<Char> line, TBidiDirection direction) {
  TDisplayLine<Char> out;
  out.Text.assign(line.begin(), line.end());
  out.Source.resize(line.size());
  for (std::size_t i = 0; i < line.size(); ++i) out.Source[i] = static_cast<std::int32_t>(i);
  std::vector<std::uint8_t> classes(line.size()), levels(line.size());
  std::uint8_t paragraphLevel = static_cast<std::uint8_t>(direction);
  if (direction == TBidiDirection::FromText)
    paragraphLevel = BidiParagraphLevel(TBidiClassSource(line.data()), line.size());
  ReorderLine(out.Text.data(), out.Source.data(), classes.data(), levels.data(), line.size(),
              paragraphLevel);
  const std::size_t kept = Compact(out.Text.data(), out.Source.data(), 0, line.size(), 0);
  out.Text.resize(kept);
  out.Source.resize(kept);
  return out;
}

TBidiLayout LayoutOf(const TBidiClassSource& source, std::size_t count, TBidiDirection direction) {
  TBidiLayout layout;
  layout.ParagraphLevel = direction == TBidiDirection::FromText ? BidiParagraphLevel(source, count)
                                                                  : static_cast<std::uint8_t>(direction);
  layout.Levels.resize(count);
  layout.Order.resize(count);
  std::vector<std::uint8_t> classes(count);
  ResolveBidiLevels(source, classes.data(), layout.Levels.data(), count, layout.ParagraphLevel);
  for (std::size_t i = 0; i < count; ++i) layout.Order[i] = static_cast<std::int32_t>(i);
  std::vector<std::int32_t> scratch(layout.Order);
  ReverseRuns(scratch.data(), layout.Order.data(), layout.Levels.data(), count, layout.ParagraphLevel, false);
  return layout;
}

}  // namespace

TBidiLayout BidiLayoutOfClasses(const TBidiClass* classes, std::size_t count, TBidiDirection direction) {
  return LayoutOf(TBidiClassSource(classes), count, direction);
}

TBidiLayout BidiLayoutOfText(std::u32string_view line, TBidiDirection direction) {
  return LayoutOf(TBidiClassSource(line.data()), line.size(), direction);
}

std::int32_t BidiReorderUTF16(std::uint16_t* text, std::int32_t length, std::int32_t paragraphLevel) noexcept {
  if (!text || length <= 1) return length;
  const auto size = static_cast<std::size_t>(length);
  std::unique_ptr<std::uint8_t[]> classes(new (std::nothrow) std::uint8_t[size + 1]);
  std::unique_ptr<std::uint8_t[]> levels(new (std::nothrow) std::uint8_t[size + 1]);
  if (!classes || !levels) return DOCDRV::E_OUT_OF_MEMORY;
  classes[size] = 0;
  levels[size] = 0;
  const std::uint8_t level = UsableParagraphLevel(paragraphLevel);
  // Lines use the working arrays one after the other; the line ends
  // between them take no place there.
  std::size_t work = 0, read = 0, write = 0;
  for (;;) {
    std::size_t end = read;
    while (end < size && !IsLineEnd(text[end])) ++end;
    ReorderLine(text + read, nullptr, classes.get() + work, levels.get() + work, end - read, level);
    work += end - read;
    write = Compact(text, static_cast<std::int32_t*>(nullptr), read, end, write);
    while (end < size && IsLineEnd(text[end])) text[write++] = text[end++];
    if (end >= size) break;
    read = end;
  }
  text[write] = 0;
  return static_cast<std::int32_t>(write);
}

std::int32_t BidiReorderIndexed(DOCDRV::CMemPool& pool, std::uint16_t* text, std::int32_t* indexMap,
                                std::int32_t length) {
  if (!text || length <= 1) return length;
  const auto size = static_cast<std::size_t>(length);
  auto* classes = static_cast<std::uint8_t*>(pool.Alloc(static_cast<std::uint32_t>(size) + 1));
  auto* levels = static_cast<std::uint8_t*>(pool.Alloc(static_cast<std::uint32_t>(size) + 1));
  classes[size] = 0;
  levels[size] = 0;
  const std::uint8_t level = BidiParagraphLevel(TBidiClassSource(text), size);
  ReorderLine(text, indexMap, classes, levels, size, level);
  return static_cast<std::int32_t>(Compact(text, indexMap, 0, size, 0));
}

bool BidiReorderCodePageText(std::uint16_t* text, std::uint32_t count, std::int32_t mode) {
  if (count > 0x7FFFFFFEu) return false;
  return BidiReorderUTF16(text, static_cast<std::int32_t>(count), mode) >= 0;
}

TDisplayLine<char16_t> ReorderForDisplay(std::u16string_view line, TBidiDirection direction) {
  return ReorderParagraph(line, direction);
}

TDisplayLine<char32_t> ReorderForDisplay(std::u32string_view line, TBidiDirection direction) {
  return ReorderParagraph(line, direction);
}

}  // namespace Tarvoni
