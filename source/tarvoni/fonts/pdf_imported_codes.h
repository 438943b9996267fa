#pragma once
// What a font made for new text takes over from the imported font it is
// merged into: the codes of a simple font (their characters, glyph names
// and widths) or the CIDs of a composite one.

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace DRV_FONT {
class IGlyphManager;
struct TGlyph;
}

namespace Tarvoni {

// The codes of an imported simple font. Every code the font gives a width
// keeps the glyph it shows on the imported pages.
struct TImportedCodes {
  std::uint16_t Unicodes[256] = {};  // the character each code stands for (0: none)
  std::string Names[256];            // the glyph name /Differences give a code; empty: none given
  std::vector<float> Widths;         // /Widths, from First on
  std::uint32_t First = 0;
  bool HasEncoding = false;  // the font names an encoding (else the program's own encoding applies)

  float WidthOf(std::uint32_t code) const noexcept {
    return code >= First && code - First < Widths.size() ? Widths[code - First] : 0.0f;
  }
};

// One CID of an imported composite font that new text merges into: its
// glyph in the program, its character (0 when it has none) and width.
struct TImportedCID {
  std::uint16_t CID = 0;
  std::uint16_t Glyph = 0;
  std::uint32_t Unicode = 0;
  std::uint16_t Width = 0;
  bool OpenWidth = false;  // the imported font gives no width of its own
};

// The code of a character in a font that keeps imported codes: the
// printable range first, then the control codes; -1 when no code has it.
std::int32_t ImportedCodeOf(const std::uint16_t* codeToUnicode, std::uint32_t unicode) noexcept;

// The code new text writes for a character in a font that keeps imported
// codes. A character without a code is reported through `reportMissing`
// and written as the code of '?' (or the space when no code has '?').
std::uint32_t ImportedCodeForText(const std::uint16_t* codeToUnicode, std::uint32_t unicode,
                                  const std::function<void(std::uint32_t)>& reportMissing);

// How a simple font's program finds the glyph of an imported code. Each
// lookup answers -1 when the program has no such glyph.
struct TImportedGlyphLookup {
  std::function<std::int32_t(const std::string& name)> ByName;  // a glyph name the imported encoding gives
  std::function<std::int32_t(std::uint32_t code)> ByOwnCode;    // the program's own encoding
  std::uint16_t Missing = 0;       // the glyph shown where the program has none: .notdef
  bool RecordsKeepGlyph = false;   // records carry the program glyph too (the subset renumbers it)
};

// The widths the imported codes give the glyphs they share. A program has
// one width per glyph: two codes that show one glyph with widths more than
// one unit apart cannot both agree with it, and the font would be written
// with a glyph that disagrees with the /Widths entry of one of its codes.
class CSharedGlyphWidths {
 public:
  // Notes the width a code gives a glyph; throws E_INCONSISTENT_WIDTHS
  // when a code before it gave the glyph a width more than 1 apart.
  void Take(std::uint16_t glyph, std::uint16_t width);

 private:
  std::unordered_map<std::uint16_t, std::uint16_t> m_First;
};

// The start every font that keeps imported simple codes makes: the code
// table is the imported one and record 0 is the default glyph's.
void StartImportedCodes(DRV_FONT::IGlyphManager& glyphs, const std::uint16_t* unicodes,
                        std::uint16_t* codeToUnicode, std::uint16_t missingWidth);

// Gives the space a record of code 32 when the imported font has none.
void AddImportedSpaceIfMissing(DRV_FONT::IGlyphManager& glyphs, std::uint16_t& spaceGlyph,
                               std::uint16_t& spaceWidth);

// Records every code the imported font gives a width under the glyph the
// encoding names (or the program's own encoding picks) and that width;
// the space keeps the imported code 32 when there is one. Codes that share
// a glyph with widths more than 1 apart throw E_INCONSISTENT_WIDTHS.
void BindImportedCodeRecords(DRV_FONT::IGlyphManager& glyphs, const TImportedCodes& codes,
                             std::uint16_t* codeToUnicode, std::uint16_t missingWidth,
                             const TImportedGlyphLookup& lookup, std::uint16_t& spaceGlyph,
                             std::uint16_t& spaceWidth);

// A glyph the imported CID font keeps without a character takes this one;
// a width the imported font left to its default becomes the glyph's own.
void ClaimKeptGlyph(DRV_FONT::IGlyphManager& glyphs, DRV_FONT::TGlyph& kept, std::uint32_t unicode,
                    const std::vector<bool>& openWidths);

// The space of a font that keeps imported CIDs: the record of U+0020 when
// there is one, else the values stay as they are.
void TakeImportedSpace(DRV_FONT::IGlyphManager& glyphs, std::uint16_t& spaceGlyph, std::uint16_t& spaceCode16,
                       std::uint16_t& spaceWidth);

} // namespace Tarvoni
