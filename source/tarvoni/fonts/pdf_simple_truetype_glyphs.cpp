/*
 * Finds which glyph of a TrueType program a one-byte code of a simple font shows.
 * ReadPostGlyphNames fills a name-to-glyph map from the raw sfnt bytes, and the lookups take that
 * map along with the font's encoding and code-to-Unicode table. SimpleTrueTypeGlyph also asks a
 * glyph manager, while NoCmapCodeGlyph does without one and falls back to the code as glyph index.
 */
#include "tarvoni/fonts/pdf_simple_truetype_glyphs.h"

#include <cstring>
#include <vector>

#include "font/drv_glyph_manager.h"
#include "font/drv_glyph_names.h"
#include "font/drv_sfnt_read.h"
#include "tarvoni/document/pdf_encoding.h"
#include "tarvoni/fonts/pdf_font_descriptor.h"
#include "tarvoni/fonts/pdf_ifont.h"

namespace Tarvoni {

// Returns the table's offset, or 0 when it is absent or unusable; 0 is free for this because the
// sfnt header sits there.
std::uint32_t FindSfntTable(const std::uint8_t* data, std::uint32_t size, const char* tag) {
  if (size < 12) return 0;
  const std::uint32_t tables = DRV_FONT::GetU16(data + 4);
  for (std::uint32_t i = 0; i < tables && 12 + 16 * (i + 1) <= size; ++i) {
    const std::uint8_t* entry = data + 12 + 16 * i;
    if (std::memcmp(entry, tag, 4) != 0) continue;
    const std::uint32_t offset = DRV_FONT::GetU32(entry + 8), length = DRV_FONT::GetU32(entry + 12);
    // Subtracting after the offset test avoids the 32-bit wrap that offset + length could have.
    return offset < size && length <= size - offset && length >= 4 ? offset : 0;
  }
  return 0;
}

// Since emplace keeps an existing entry, a name used by several glyphs stays with the lowest one.
void ReadPostGlyphNames(const std::uint8_t* data, std::uint32_t size, TGlyphsByName& names) {
  if (size < 12) return;
  const std::uint32_t tables = DRV_FONT::GetU16(data + 4);
  const std::uint8_t* post = nullptr;
  std::uint32_t length = 0;
  for (std::uint32_t i = 0; i < tables && 12 + 16 * (i + 1) <= size; ++i) {
    const std::uint8_t* entry = data + 12 + 16 * i;
    if (std::memcmp(entry, "post", 4) != 0) continue;
    const std::uint32_t offset = DRV_FONT::GetU32(entry + 8);
    length = DRV_FONT::GetU32(entry + 12);
    if (offset >= size || length > size - offset) return;
    post = data + offset;
  }
  // The 34 bytes are the 32-byte header and the glyph count, so both can be read below.
  if (!post || length < 34 || DRV_FONT::GetU32(post) != 0x00020000u) return;
  const std::uint32_t count = DRV_FONT::GetU16(post + 32);
  // The index array takes two bytes a glyph: 100 glyphs need 234 bytes.
  if (34 + 2 * std::size_t(count) > length) return;
  // Where each Pascal string of the table starts.
  std::vector<std::uint32_t> starts;
  // An empty string still advances one byte and keeps its place in the numbering. The last string
  // may overrun the table, which is checked on use.
  for (std::uint32_t at = 34 + 2 * count; at < length; at += 1u + post[at]) starts.push_back(at);
  for (std::uint32_t g = 0; g < count; ++g) {
    const std::uint32_t index = DRV_FONT::GetU16(post + 34 + 2 * g);
    if (index < 258) {
      names.emplace(DRV_FONT::MacGlyphName(index), static_cast<std::uint16_t>(g));
      continue;
    }
    // Index 258 is the table's first own string, so 260 reads starts[2].
    if (index - 258 >= starts.size()) continue;
    const std::uint32_t at = starts[index - 258];
    const std::uint32_t n = post[at];
    if (n == 0 || at + 1u + n > length) continue;
    names.emplace(std::string(reinterpret_cast<const char*>(post + at + 1), n), static_cast<std::uint16_t>(g));
  }
}

// The result may point into `buffer`, which must outlive it unchanged.
const char* CodeGlyphName(DRV_FONT::IFont* font, std::uint8_t code, std::string& buffer) {
  if (CPDFEncoding* encoding = font->GetEncoding()) {
    if (encoding->GetDifferenceName(code, buffer) && !buffer.empty()) {
      if (buffer[0] == '/') buffer.erase(0, 1);
      return buffer.c_str();
    }
  }
  const std::uint16_t* unicode = font->GetCodeToUnicode();
  if (!unicode || !unicode[code] || (unicode[code] & 0xFF00) == 0xF000) return nullptr;
  // The encodings of PDF give space and hyphen a second code (WinAnsi 240
  // and 255 octal, MacRoman 312 octal) whose character has names of its
  // own that programs seldom hold: the code shows the space or hyphen.
  if (unicode[code] == 0x00A0) return "space";
  if (unicode[code] == 0x00AD) return "hyphen";
  return DRV_FONT::UnicodeToGlyphName(unicode[code]);
}

std::uint32_t SimpleTrueTypeGlyph(DRV_FONT::IFont* font, DRV_FONT::IGlyphManager& map, const TGlyphsByName& names,
                                  std::uint8_t code) {
  std::uint32_t glyph = 0;
  std::string name;
  const CPDFEncoding* encoding = font->GetEncoding();
  // A symbolic font's codes are the codes of its program's cmap table: its
  // /Differences name no glyphs.
  const bool symbolic = (font->GetDescriptorFlags() & fdSymbolic) != 0;
  if (!symbolic && !names.empty() && encoding && encoding->GetDifferenceName(code, name) && name.size() > 1) {
    auto named = names.find(name[0] == '/' ? name.substr(1) : name);
    if (named != names.end()) glyph = named->second;
  }
  const std::uint16_t unicode = font->GetCodeToUnicode() ? font->GetCodeToUnicode()[code] : 0;
  std::uint16_t offset = 0;
  // With an offset of 0xF000, code 0x41 is looked up as 0xF041.
  if (!glyph && map.IsSymbolFont(offset)) glyph = map.GetGlyph(code + offset);
  // The character of a symbolic font's code may come from a /Differences
  // name: the code itself goes first.
  if (!glyph && symbolic) glyph = map.GetGlyph(code);
  if (!glyph && unicode) glyph = map.GetGlyph(unicode);
  // Glyph 0 means not found at every step, so it is also the final answer when all fail.
  if (!glyph) glyph = map.GetGlyph(code);
  return glyph;
}

std::int32_t NoCmapCodeGlyph(DRV_FONT::IFont* font, const TGlyphsByName& names, std::uint32_t numGlyphs,
                             std::uint8_t code) {
  std::string buffer;
  const char* name = names.empty() ? nullptr : CodeGlyphName(font, code, buffer);
  // The null test keeps a std::string from being built from a null pointer.
  const auto named = name ? names.find(name) : names.end();
  if (named != names.end() && named->second != 0 && named->second < numGlyphs) return named->second;
  // With 50 glyphs, an unnamed code 49 gives glyph 49 and code 65 gives -1.
  return code == 0 || code >= numGlyphs ? -1 : code;
}

// Without names the answer is false, even where NoCmapCodeGlyph gives -1.
bool NoCmapCodeLacksGlyph(DRV_FONT::IFont* font, const TGlyphsByName& names, std::uint32_t numGlyphs,
                          std::uint8_t code) {
  return !names.empty() && NoCmapCodeGlyph(font, names, numGlyphs, code) < 0;
}

} // namespace Tarvoni
