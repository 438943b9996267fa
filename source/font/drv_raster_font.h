#pragma once

#include <cstdint>

namespace DRV_FONT {

// What the page rasterizer and the PDF font objects ask of every font-program
// reader besides its outlines.
class IRasterFont {
 public:
  IRasterFont() noexcept = default;
  IRasterFont(const IRasterFont&) = delete;
  IRasterFont& operator=(const IRasterFont&) = delete;
  virtual ~IRasterFont() = default;

  // Offset added to 8-bit codes of a symbol font (0xF000 or 0).
  virtual std::uint16_t GetSymbolOffset() const { return 0; }
  // Character value of a glyph name, 0 when unknown.
  virtual std::uint32_t GetUnicode(const char* glyphName) = 0;
  // Makes the reader use the program's own encoding.
  virtual void UseBuiltInEncoding() {}
  // True when the program's built-in encoding must be used (symbolic font).
  virtual bool IsSymbolic() = 0;
};

} // namespace DRV_FONT
