#include "tarvoni/fonts/pdf_imported_codes.h"

#include <cmath>

#include "font/drv_glyph_manager.h"
#include "foundation/drv_exception.h"
#include "tarvoni/fonts/pdf_ifont.h"

namespace Tarvoni {

using DRV_FONT::IGlyphManager;
using DRV_FONT::TGlyph;

std::int32_t ImportedCodeOf(const std::uint16_t* codeToUnicode, std::uint32_t unicode) noexcept {
  if (unicode == 0) return -1;
  // The imported encoding need not be Latin-1: every code is searched.
  for (std::uint32_t c = 32; c < 256; ++c)
    if (codeToUnicode[c] == unicode) return static_cast<std::int32_t>(c);
  for (std::uint32_t c = 1; c < 32; ++c)
    if (codeToUnicode[c] == unicode) return static_cast<std::int32_t>(c);
  return -1;
}

std::uint32_t ImportedCodeForText(const std::uint16_t* codeToUnicode, std::uint32_t unicode,
                                  const std::function<void(std::uint32_t)>& reportMissing) {
  const std::int32_t code = ImportedCodeOf(codeToUnicode, unicode);
  if (code >= 0) return static_cast<std::uint32_t>(code);
  reportMissing(unicode);
  for (std::uint32_t c = 32; c < 256; ++c)
    if (codeToUnicode[c] == '?') return c;
  return 0x20;
}

void CSharedGlyphWidths::Take(std::uint16_t glyph, std::uint16_t width) {
  const auto first = m_First.emplace(glyph, width).first->second;
  const std::int32_t difference = static_cast<std::int32_t>(first) - static_cast<std::int32_t>(width);
  if (difference > 1 || difference < -1) throw DOCDRV::CDrvException(DRV_FONT::E_INCONSISTENT_WIDTHS);
}

void StartImportedCodes(IGlyphManager& glyphs, const std::uint16_t* unicodes, std::uint16_t* codeToUnicode,
                        std::uint16_t missingWidth) {
  for (std::uint32_t c = 0; c < 256; ++c) codeToUnicode[c] = unicodes[c];
  glyphs.Truncate(0);
  // Record 0 is the default glyph's, as every simple font starts with.
  glyphs.Add(codeToUnicode[0], glyphs.DefaultGlyph(), missingWidth, 0);
}

void AddImportedSpaceIfMissing(IGlyphManager& glyphs, std::uint16_t& spaceGlyph, std::uint16_t& spaceWidth) {
  if (glyphs.FindByCode(32)) return;
  spaceGlyph = glyphs.GetGlyph(0x20);
  spaceWidth = glyphs.GetGlyphWidth(spaceGlyph);
  glyphs.Add(0x20, spaceGlyph, spaceWidth, 32);
}

namespace {

// The glyph of one imported code; the lookup's missing glyph when the
// program has none.
std::uint16_t GlyphOfImportedCode(IGlyphManager& glyphs, const TImportedCodes& codes, std::uint32_t c,
                                  const TImportedGlyphLookup& lookup) {
  std::int32_t found = -1;
  if (!codes.Names[c].empty()) {
    // A glyph name the program lacks shows .notdef on the imported pages,
    // and so it does here.
    found = lookup.ByName(codes.Names[c]);
  } else if (!codes.HasEncoding) {
    // Without /Encoding the program's own (or the standard) encoding
    // picks the glyph.
    found = lookup.ByOwnCode(c);
  } else if (codes.Unicodes[c] != 0) {
    return glyphs.GetGlyph(codes.Unicodes[c]);
  }
  return found >= 0 ? static_cast<std::uint16_t>(found) : lookup.Missing;
}

} // namespace

void BindImportedCodeRecords(IGlyphManager& glyphs, const TImportedCodes& codes, std::uint16_t* codeToUnicode,
                             std::uint16_t missingWidth, const TImportedGlyphLookup& lookup,
                             std::uint16_t& spaceGlyph, std::uint16_t& spaceWidth) {
  StartImportedCodes(glyphs, codes.Unicodes, codeToUnicode, missingWidth);
  // Every code the imported font gives a width keeps its glyph and width:
  // the imported content may show any of them.
  const std::uint32_t end = codes.First + static_cast<std::uint32_t>(codes.Widths.size());
  CSharedGlyphWidths shared;
  for (std::uint32_t c = codes.First; c < end && c < 256; ++c) {
    const float w = codes.WidthOf(c);
    // A code without character keeps its width and the glyph a name
    // gives it, else .notdef. Code 0 is record 0's.
    if (c == 0 || !(w > 0.0f)) continue;
    const std::uint16_t g = GlyphOfImportedCode(glyphs, codes, c, lookup);
    const auto width = static_cast<std::uint16_t>(w < 65535.0f ? std::lround(w) : glyphs.GetGlyphWidth(g));
    // Codes without a glyph show .notdef, whatever widths they are given.
    if (g != lookup.Missing && g != glyphs.DefaultGlyph()) shared.Take(g, width);
    glyphs.AddEx(codes.Unicodes[c], g, width, static_cast<std::uint16_t>(c), lookup.RecordsKeepGlyph ? g : 0);
    if (c == 32) {
      spaceGlyph = g;
      spaceWidth = width;
    }
  }
  AddImportedSpaceIfMissing(glyphs, spaceGlyph, spaceWidth);
}

void ClaimKeptGlyph(IGlyphManager& glyphs, TGlyph& kept, std::uint32_t unicode, const std::vector<bool>& openWidths) {
  kept.Unicode = unicode;
  if (kept.Code < openWidths.size() && openWidths[kept.Code]) kept.Width = glyphs.GetGlyphWidth(kept.OrgGlyphID);
}

void TakeImportedSpace(IGlyphManager& glyphs, std::uint16_t& spaceGlyph, std::uint16_t& spaceCode16,
                       std::uint16_t& spaceWidth) {
  const TGlyph* space = glyphs.FindByUnicode(0x20);
  if (!space) return;
  spaceGlyph = space->OrgGlyphID;
  spaceCode16 = space->Code;
  spaceWidth = space->Width;
}

} // namespace Tarvoni
