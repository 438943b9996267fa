#pragma once

#include <cstdint>
#include <vector>

namespace DRV_FONT {

class CCFF;
class IGlyphOutlineSink;
struct TCFFFontDict;

// Interpreter of Type 2 charstrings, the glyph programs of CFF fonts. One
// core serves three passes: finding a glyph's advance width, walking its
// outline into a sink, and copying its program for a subset with every
// subroutine call replaced by the subroutine's body. Operands are 16.16
// fixed-point values on a stack of 49; subroutine calls nest at most 10 deep
// (an eleventh call fails), so a recursive program ends with an error.
class CType2CharString {
 public:
  explicit CType2CharString(const CCFF& font) noexcept : m_Font(font) {}

  // Advance width in font units.
  std::int32_t GetGlyphWidth(const std::uint8_t* start, const std::uint8_t* end, const TCFFFontDict& dict);
  // Outline in font units, starting at (x, y); returns the advance width.
  std::int32_t BuildOutline(const std::uint8_t* start, const std::uint8_t* end, const TCFFFontDict& dict,
                            IGlyphOutlineSink& sink, double x = 0, double y = 0, int accentDepth = 0);
  // Appends the glyph's program to out with subroutines inlined; returns
  // the advance width.
  std::int32_t WriteGlyph(const std::uint8_t* start, const std::uint8_t* end, const TCFFFontDict& dict,
                          std::vector<std::uint8_t>& out);

  // The standard codes of base and accent of the last glyph copied when it
  // was an accented character (endchar with four operands); false else.
  bool LastAccents(std::uint8_t& base, std::uint8_t& accent) const noexcept {
    base = m_AccentBase;
    accent = m_AccentMark;
    return m_HasAccents;
  }

  static constexpr int kStackSize = 49;
  static constexpr int kMaxCallDepth = 10;
  // Numbers and operators one run may execute, its subroutines included:
  // ten levels of subroutines that each call the next one many times would
  // otherwise take years (and, copied with their calls inlined, fill the
  // memory). No real glyph comes close.
  static constexpr std::uint32_t kMaxOperations = 1u << 17;

 private:
  enum class Pass { Width, Outline, Copy };
  struct Frame {
    const std::uint8_t* Pos;
    const std::uint8_t* End;
  };
  std::int32_t Run(Pass pass, const std::uint8_t* start, const std::uint8_t* end, const TCFFFontDict& dict,
                   IGlyphOutlineSink* sink, std::vector<std::uint8_t>* out, double x, double y, int accentDepth);
  void Push(std::int32_t v);

  const CCFF& m_Font;
  std::int32_t m_Stack[kStackSize] = {};
  int m_Top{0};
  std::int32_t m_Transient[32] = {};
  std::uint32_t m_Random{0x2545F491u};
  bool m_HasAccents{false};
  std::uint8_t m_AccentBase{0}, m_AccentMark{0};
};

} // namespace DRV_FONT
