// Width rewriting of CFF subset glyphs: the copied charstring of a subset
// glyph gets a new advance width, so that the embedded program agrees with
// the widths the document gives for it.
#include "font/drv_cff.h"

#include <algorithm>
#include <cstdint>

namespace DRV_FONT {

namespace {

// Bytes of the Type 2 number starting with b0 (0 for an operator).
std::uint32_t NumberSize(std::uint8_t b0) noexcept {
  if (b0 == 28) return 3;
  if (b0 >= 32 && b0 <= 246) return 1;
  if (b0 >= 247 && b0 <= 254) return 2;
  if (b0 == 255) return 5;
  return 0;
}

// A whole number as the shortest Type 2 operand.
void PutNumber(std::vector<std::uint8_t>& out, std::int64_t v) {
  if (v >= -107 && v <= 107) {
    out.push_back(static_cast<std::uint8_t>(v + 139));
  } else if (v >= 108 && v <= 1131) {
    out.push_back(static_cast<std::uint8_t>(247 + (v - 108) / 256));
    out.push_back(static_cast<std::uint8_t>((v - 108) % 256));
  } else if (v >= -1131 && v <= -108) {
    out.push_back(static_cast<std::uint8_t>(251 + (-v - 108) / 256));
    out.push_back(static_cast<std::uint8_t>((-v - 108) % 256));
  } else {
    const auto u = static_cast<std::uint16_t>(static_cast<std::int16_t>(v));
    out.push_back(28);
    out.push_back(static_cast<std::uint8_t>(u >> 8));
    out.push_back(static_cast<std::uint8_t>(u));
  }
}

} // namespace

std::int16_t CFFWidthInUnits(std::int32_t width, std::uint16_t unitsPerEm) noexcept {
  // The width comes from the document and may be any 32-bit number: it is
  // scaled and searched in 64 bits, and kept to the 16 bits a charstring
  // width has (the nearest end for a width no charstring can hold).
  const std::int64_t u = unitsPerEm ? unitsPerEm : 1000;
  auto back = [u](std::int64_t g) { return g * 1000 / u; };
  std::int64_t g = std::clamp<std::int64_t>(static_cast<std::int64_t>(width) * u / 1000, INT16_MIN, INT16_MAX);
  int steps = 0;
  for (int i = 0; i < 10 && back(g) < width && g < INT16_MAX; ++i, ++steps) ++g;
  while (width < back(g) && steps < 9 && g > INT16_MIN) {
    --g;
    ++steps;
  }
  return static_cast<std::int16_t>(g);
}

std::int32_t CFFWidthOperandEnd(const std::uint8_t* program, std::uint32_t size) noexcept {
  std::uint32_t pos = 0, count = 0, firstEnd = 0;
  while (pos < size) {
    const std::uint8_t b0 = program[pos];
    if (const std::uint32_t n = NumberSize(b0)) {
      if (pos + n > size) return -1;
      pos += n;
      if (++count == 1) firstEnd = pos;
      if (count > 48) return -1;
      continue;
    }
    bool hasWidth;
    switch (b0) {
      case 1: case 3: case 18: case 23: case 19: case 20:  // stems and masks take pairs
        hasWidth = (count & 1) != 0;
        break;
      case 21:  // rmoveto
        hasWidth = count > 2;
        break;
      case 22: case 4:  // hmoveto, vmoveto
        hasWidth = count > 1;
        break;
      case 14:  // endchar
        hasWidth = count == 1 || count == 5;
        break;
      default:  // the width comes before any other operator
        return -1;
    }
    return hasWidth ? static_cast<std::int32_t>(firstEnd) : 0;
  }
  return -1;
}

bool CCFF::SetGlyphWidth(std::uint32_t index, std::int32_t width) {
  if (index >= m_Subset.size()) return false;
  TCFFSubsetGlyph& rec = m_Subset[index];
  if (static_cast<std::uint64_t>(rec.Offset) + rec.Size > m_Programs.size()) Throw(E_ERR_READING_FONT);
  const TCFFFontDict& dict = FontDictOf(rec.Glyph);
  const std::int16_t g = CFFWidthInUnits(width, UnitsPerEmOf(dict));
  // The subset copy has its subroutines inlined, so a width the original
  // charstring gave inside a subroutine stands at the start of this copy and
  // is rewritten like any other. Refusing it, as a charstring that still
  // calls its subroutines must, would leave the written program's widths
  // disagreeing with the font's /Widths.
  const std::int32_t widthEnd = CFFWidthOperandEnd(m_Programs.data() + rec.Offset, rec.Size);
  if (widthEnd < 0) return false;
  std::vector<std::uint8_t> copy;
  copy.reserve(rec.Size + 3);
  // 64 bits: the font's nominal width may be any 32-bit number.
  PutNumber(copy, static_cast<std::int64_t>(g) - dict.NominalWidthX);
  copy.insert(copy.end(), m_Programs.begin() + rec.Offset + widthEnd, m_Programs.begin() + rec.Offset + rec.Size);
  // The glyph added last gives its space to the new copy.
  if (static_cast<std::uint64_t>(rec.Offset) + rec.Size == m_Programs.size()) m_Programs.resize(rec.Offset);
  rec.Offset = static_cast<std::uint32_t>(m_Programs.size());
  rec.Size = static_cast<std::uint32_t>(copy.size());
  m_Programs.insert(m_Programs.end(), copy.begin(), copy.end());
  rec.Width = g;
  return true;
}

} // namespace DRV_FONT
