#include "tarvoni/text/bidi/bidi_levels.h"

namespace Tarvoni {
namespace {

using Class = std::uint8_t;

bool IsOdd(std::uint8_t level) { return (level & 1) != 0; }
Class DirectionOf(std::uint8_t level) { return IsOdd(level) ? bcR : bcL; }

bool IsExplicitCode(Class c) { return c >= bcRLO && c <= bcPDF; }

// The class of the first reading: separators and whitespace are neutrals
// while types are resolved.
Class FirstReading(TBidiClass c) { return (c == bcS || c == bcWS) ? Class(bcON) : Class(c); }

// Explicit embeddings and overrides. Every unit takes the level of the
// embedding it stands in; an opening code takes the level it opens, a
// closing code the level it closes. Codes that would pass the deepest
// level open nothing but are counted, so that their closing codes do not
// close a valid embedding; while any is counted nothing opens. All
// explicit codes become BN.
void ResolveExplicit(const TBidiClassSource& source, Class* classes, std::uint8_t* levels,
                     std::size_t count, std::uint8_t paragraphLevel) {
  struct TEmbedding {
    std::uint8_t Level;
    Class Override;  // bcON for none, else bcL or bcR
  };
  TEmbedding stack[kBidiMaxEmbeddingLevel + 2];
  std::size_t depth = 0;
  stack[0] = {paragraphLevel, bcON};
  std::size_t overflow = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const Class c = FirstReading(source.At(i));
    const TEmbedding& current = stack[depth];
    switch (c) {
      case bcRLE:
      case bcRLO:
      case bcLRE:
      case bcLRO: {
        const bool rtl = (c == bcRLE || c == bcRLO);
        const auto level = static_cast<std::uint8_t>(rtl ? ((current.Level + 1) | 1)
                                                         : ((current.Level + 2) & ~1));
        classes[i] = bcBN;
        if (level <= kBidiMaxEmbeddingLevel && overflow == 0) {
          const Class override = (c == bcRLO) ? Class(bcR) : (c == bcLRO) ? Class(bcL) : Class(bcON);
          stack[++depth] = {level, override};
          levels[i] = level;
        } else {
          ++overflow;
          levels[i] = current.Level;
        }
        break;
      }
      case bcPDF:
        classes[i] = bcBN;
        levels[i] = current.Level;
        if (overflow > 0) {
          --overflow;
        } else if (depth > 0) {
          --depth;
        }
        break;
      case bcB:
        // A paragraph separator inside a line (U+2029 and its kin; CR and
        // LF end lines before this) ends every embedding and override, as
        // the end of a paragraph does, and stands at the paragraph level.
        depth = 0;
        overflow = 0;
        levels[i] = paragraphLevel;
        classes[i] = bcB;
        break;
      default:
        levels[i] = current.Level;
        classes[i] = (current.Override != bcON && c != bcBN) ? current.Override : c;
        break;
    }
  }
}

// Boundary neutrals (BN and the former explicit codes) take the level of
// the unit before them and are passed over by the type rules, except where
// the level changes: there the BN stands for the start or end of the level
// run and takes the direction of the higher level. Such a BN becomes L or R;
// the others stay BN, which the type rules skip.
void MarkLevelBoundaries(Class* classes, std::uint8_t* levels, std::size_t count,
                         std::uint8_t paragraphLevel) {
  std::uint8_t current = paragraphLevel;
  for (std::size_t i = 0; i < count; ++i) {
    if (classes[i] != bcBN) {
      current = levels[i];
      continue;
    }
    levels[i] = current;
    if (i + 1 == count) {
      if (current != paragraphLevel) classes[i] = DirectionOf(current);
    } else if (classes[i + 1] != bcBN && levels[i + 1] != current) {
      const std::uint8_t higher = levels[i + 1] > current ? levels[i + 1] : current;
      levels[i] = higher;
      classes[i] = DirectionOf(higher);
      current = levels[i + 1];
    }
  }
}

// Rules W1 to W7 over the units that are not BN, as if the skipped BN were
// not there. The start of the line has the direction of the paragraph, the
// end that of the level of the last unit; B acts as a neutral.
void ResolveWeak(Class* classes, std::size_t count, std::uint8_t paragraphLevel) {
  const Class start = DirectionOf(paragraphLevel);
  // W1 to W3: marks take the type before them, numbers after Arabic
  // letters are Arabic numbers, Arabic letters are right-to-left.
  Class before = start;  // type of the previous unit after W1
  Class strong = start;  // last strong type: L, R or AL
  for (std::size_t i = 0; i < count; ++i) {
    Class c = classes[i];
    if (c == bcBN) continue;
    if (c == bcNSM) c = before;
    before = (c == bcB) ? Class(bcON) : c;
    if (c == bcL || c == bcR || c == bcAL) strong = c;
    if (c == bcEN && strong == bcAL) c = bcAN;
    if (c == bcAL) c = bcR;
    if (classes[i] != bcB) classes[i] = c;
  }
  // W4: a single separator between two numbers of one type joins them.
  constexpr std::size_t kNone = ~std::size_t(0);
  std::size_t prev2 = kNone, prev1 = kNone;
  for (std::size_t i = 0; i < count; ++i) {
    if (classes[i] == bcBN) continue;
    if (prev2 != kNone && classes[prev1] == bcES && classes[prev2] == bcEN && classes[i] == bcEN) {
      classes[prev1] = bcEN;
    } else if (prev2 != kNone && classes[prev1] == bcCS &&
               (classes[prev2] == bcEN || classes[prev2] == bcAN) && classes[i] == classes[prev2]) {
      classes[prev1] = classes[i];
    }
    prev2 = prev1;
    prev1 = i;
  }
  // W5: terminators next to a European number join it, on either side.
  Class last = bcON;
  for (std::size_t i = 0; i < count; ++i) {
    if (classes[i] == bcBN) continue;
    if (classes[i] == bcET && last == bcEN) classes[i] = bcEN;
    last = classes[i];
  }
  last = bcON;
  for (std::size_t i = count; i-- > 0;) {
    if (classes[i] == bcBN) continue;
    if (classes[i] == bcET && last == bcEN) classes[i] = bcEN;
    last = classes[i];
  }
  // W6 and W7: remaining separators and terminators are neutral; European
  // numbers in left-to-right text are left-to-right.
  strong = start;
  for (std::size_t i = 0; i < count; ++i) {
    Class& c = classes[i];
    if (c == bcES || c == bcCS || c == bcET) c = bcON;
    if (c == bcL || c == bcR) strong = c;
    if (c == bcEN && strong == bcL) c = bcL;
  }
}

// Rules N1 and N2: a run of neutrals between two units of one direction
// takes it (numbers count as right-to-left); otherwise it takes the
// direction of its embedding level. BN and B are skipped.
void ResolveNeutral(Class* classes, const std::uint8_t* levels, std::size_t count,
                    std::uint8_t paragraphLevel) {
  constexpr std::size_t kNone = ~std::size_t(0);
  Class before = DirectionOf(paragraphLevel);
  std::size_t runStart = kNone;
  std::uint8_t level = paragraphLevel;  // level of the last unit not skipped
  auto settle = [&](std::size_t end, Class after) {
    const Class c = (before == after) ? before : DirectionOf(level);
    for (std::size_t j = runStart; j < end; ++j)
      if (classes[j] == bcON) classes[j] = c;
    runStart = kNone;
  };
  for (std::size_t i = 0; i < count; ++i) {
    const Class c = classes[i];
    if (c == bcBN || c == bcB) continue;
    if (c == bcON) {
      if (runStart == kNone) runStart = i;
    } else {
      const Class direction = (c == bcL) ? Class(bcL) : Class(bcR);
      if (runStart != kNone) settle(i, direction);
      before = direction;
    }
    level = levels[i];
  }
  if (runStart != kNone) settle(count, DirectionOf(level));
}

// Rules I1 and I2.
void ResolveImplicit(const Class* classes, std::uint8_t* levels, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const Class c = classes[i];
    if (!IsOdd(levels[i])) {
      if (c == bcR) levels[i] += 1;
      else if (c == bcAN || c == bcEN) levels[i] += 2;
    } else if (c == bcL || c == bcAN || c == bcEN) {
      levels[i] += 1;
    }
  }
}

// Rule L1 by the raw classes: separators, and the whitespace and boundary
// neutrals before them or at the end of the line, go to the paragraph
// level; other boundary neutrals go with the unit before them.
void ResolveWhitespace(const TBidiClassSource& source, std::uint8_t* levels, std::size_t count,
                       std::uint8_t paragraphLevel) {
  constexpr std::size_t kNone = ~std::size_t(0);
  std::size_t runStart = kNone;
  auto reset = [&](std::size_t end) {
    for (std::size_t j = runStart; j < end; ++j) levels[j] = paragraphLevel;
    runStart = kNone;
  };
  for (std::size_t i = 0; i < count; ++i) {
    const TBidiClass c = source.At(i);
    if (c == bcWS || c == bcBN || IsExplicitCode(c)) {
      if (runStart == kNone) runStart = i;
      if (c != bcWS) levels[i] = i == 0 ? paragraphLevel : levels[i - 1];
    } else if (c == bcS || c == bcB) {
      if (runStart == kNone) runStart = i;
      reset(i + 1);
    } else {
      runStart = kNone;
    }
  }
  if (runStart != kNone) reset(count);
}

}  // namespace

void ResolveBidiLevels(const TBidiClassSource& source, std::uint8_t* classes, std::uint8_t* levels,
                       std::size_t count, std::uint8_t paragraphLevel) noexcept {
  ResolveExplicit(source, classes, levels, count, paragraphLevel);
  MarkLevelBoundaries(classes, levels, count, paragraphLevel);
  ResolveWeak(classes, count, paragraphLevel);
  ResolveNeutral(classes, levels, count, paragraphLevel);
  ResolveImplicit(classes, levels, count);
  ResolveWhitespace(source, levels, count, paragraphLevel);
}

std::uint8_t BidiParagraphLevel(const TBidiClassSource& source, std::size_t count) noexcept {
  for (std::size_t i = 0; i < count; ++i) {
    const TBidiClass c = source.At(i);
    if (c == bcL) return 0;
    if (c == bcR || c == bcAL) return 1;
  }
  return 0;
}

}  // namespace Tarvoni
