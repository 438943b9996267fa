#pragma once
// Resolution of the embedding levels of one paragraph line: explicit
// embeddings and overrides, weak and neutral types, implicit levels and
// the whitespace rule. Reordering and mirroring build on the levels.

#include <cstddef>
#include <cstdint>

#include "tarvoni/text/bidi/bidi_classes.h"

namespace Tarvoni {

// The deepest embedding level an explicit code may open; the implicit step
// may raise a unit one above it.
constexpr std::uint8_t kBidiMaxEmbeddingLevel = 61;

// Where the raw classes of a line come from: the UTF-16 units or UTF-32
// characters of a text, classified as they are read (characters beyond
// U+FFFF as L, like the surrogate units that carry them), or classes given
// directly.
class TBidiClassSource {
 public:
  explicit TBidiClassSource(const std::uint16_t* text) noexcept : m_Text(text) {}
  explicit TBidiClassSource(const char16_t* text) noexcept
      : m_Text(reinterpret_cast<const std::uint16_t*>(text)) {}
  explicit TBidiClassSource(const char32_t* text) noexcept : m_Wide(text) {}
  explicit TBidiClassSource(const TBidiClass* classes) noexcept : m_Classes(classes) {}

  TBidiClass At(std::size_t i) const noexcept {
    if (m_Text) return BidiClassOf(m_Text[i]);
    if (m_Wide) return m_Wide[i] <= 0xFFFF ? BidiClassOf(static_cast<std::uint16_t>(m_Wide[i])) : bcL;
    return m_Classes[i];
  }

 private:
  const std::uint16_t* m_Text = nullptr;
  const char32_t* m_Wide = nullptr;
  const TBidiClass* m_Classes = nullptr;
};

// Resolves the levels of `count` units of one line at the paragraph level
// (0 left-to-right, 1 right-to-left). `classes` is working memory of count
// bytes; `levels` receives the level of every unit.
void ResolveBidiLevels(const TBidiClassSource& source, std::uint8_t* classes, std::uint8_t* levels,
                       std::size_t count, std::uint8_t paragraphLevel) noexcept;

// The paragraph level a text sets by itself: 0 when its first strong unit
// is L or it has none, 1 when that unit is R or AL.
std::uint8_t BidiParagraphLevel(const TBidiClassSource& source, std::size_t count) noexcept;

}  // namespace Tarvoni
