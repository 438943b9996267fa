// Text of CID fonts bound to a CMap: each code is decoded to a CID by the
// CMap, its Unicode value comes from the CMap's Unicode map, and the glyph
// record of the CID is made on first use. Embedded fonts write the glyphs of
// their subset, the others the codes as given.
#include "font/drv_cmap.h"
#include "font/drv_cmap_pair.h"
#include "font/drv_glyph_manager.h"
#include "tarvoni/fonts/pdf_font_base.h"

namespace Tarvoni {

using namespace DRV_FONT;

std::uint16_t CPDFFontBase::GlyphOfCID(std::uint32_t, std::uint32_t unicode) { return m_Glyphs->GetGlyph(unicode); }

CPDFFontBase::TExtCode CPDFFontBase::DecodeExt(const std::uint8_t* bytes, const std::uint16_t* units,
                                               std::uint32_t count, bool record) {
  TExtCode c;
  if (!count || !m_CMapPair || !m_CMapPair->Encoding) return c;
  ICMap& cmap = *m_CMapPair->Encoding;
  std::uint32_t cid = 0;
  const std::int32_t n = static_cast<std::int32_t>(count > 0x7FFFFFFF ? 0x7FFFFFFF : count);
  c.Consumed = bytes ? cmap.DecodeCode(bytes, n, cid) : cmap.DecodeCodeW(units, n, cid);
  if (c.Consumed == 0) c.Consumed = 1;
  if (c.Consumed > count) c.Consumed = count;
  c.CID = cid;
  // A Unicode-coded CMap takes the Unicode value from the code itself.
  ICMap* unicodeMap = m_CMapPair->Unicode;
  if (!unicodeMap || unicodeMap->IsBuiltIn()) {
    std::uint32_t code = 0;
    for (std::uint32_t i = 0; i < c.Consumed; ++i) code = bytes ? (code << 8 | bytes[i]) : (code << 16 | units[i]);
    c.Unicode = code;
  } else {
    c.Unicode = unicodeMap->LookupUnicode(cid);
  }
  IGlyphManager& glyphs = *m_Glyphs;
  for (std::uint32_t i = 0; i < glyphs.Count(); ++i) {
    if (glyphs[i].Code == (c.CID & 0xFFFF)) {
      c.Glyph = glyphs[i].GlyphID;
      c.Width = glyphs[i].Width;
      // Records of CMap text keep the program's glyph as OrgGlyphID.
      c.Missing = glyphs[i].OrgGlyphID == glyphs.DefaultGlyph();
      return c;
    }
  }
  const std::uint16_t g = GlyphOfCID(c.CID, c.Unicode);
  c.Missing = g == glyphs.DefaultGlyph();
  c.Width = glyphs.GetGlyphWidth(g);
  c.Glyph = g;
  if (record) {
    if (Embedded()) c.Glyph = SubsetGlyphFor(g);
    glyphs.AddEx(c.Unicode, c.Glyph, c.Width, static_cast<std::uint16_t>(c.CID), g);
  }
  return c;
}

namespace {

// A space of text through a CMap: a code whose Unicode value is U+0020, or
// the one-byte (one-unit) code 32 itself, which CMaps such as the Japanese
// ones give a CID whose Unicode value is another blank (U+2002).
bool IsExtSpace(std::uint32_t unicode, std::uint32_t consumed, std::uint32_t first) noexcept {
  return unicode == 0x20 || (consumed == 1 && first == 0x20);
}

std::int32_t ClampedSum(std::uint64_t sum) noexcept {
  return static_cast<std::int32_t>(sum > 0x7FFFFFFF ? 0x7FFFFFFF : sum);
}

} // namespace

std::int32_t CPDFFontBase::WriteTextAExt(DOCDRV::CStream& out, const char* text, std::uint32_t& length,
                                         std::uint32_t& characters, std::uint32_t& spaces, double wordSpacingUnits) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text);
  const std::int64_t start = out.Tell();
  std::uint64_t sum = 0;
  for (std::uint32_t i = 0; i < length;) {
    const TExtCode c = DecodeExt(bytes + i, nullptr, length - i, true);
    if (c.Missing) AddMissingGlyphBytes(bytes + i, c.Consumed > 4 ? 4 : c.Consumed);
    const bool embedded = Embedded();
    if (embedded) WriteCode16(out, c.Glyph);
    else
      for (std::uint32_t k = 0; k < c.Consumed; ++k) WriteByte(out, bytes[i + k]);
    if (IsExtSpace(c.Unicode, c.Consumed, bytes[i])) {
      ++spaces;
      // A one-byte code 32 written as it stands takes Tw already.
      if (embedded || c.Consumed != 1 || bytes[i] != 0x20) WriteWordSpacingNumber(out, wordSpacingUnits);
    }
    ++characters;
    sum += c.Width;
    i += c.Consumed;
  }
  length = static_cast<std::uint32_t>(out.Tell() - start);
  return ClampedSum(sum);
}

std::int32_t CPDFFontBase::WriteTextWExt(DOCDRV::CStream& out, const std::uint16_t* text, std::uint32_t& length,
                                         std::uint32_t& characters, std::uint32_t& spaces, double wordSpacingUnits) {
  const std::int64_t start = out.Tell();
  std::uint64_t sum = 0;
  for (std::uint32_t i = 0; i < length;) {
    const TExtCode c = DecodeExt(nullptr, text + i, length - i, true);
    if (c.Missing) AddMissingGlyphCodes(text + i, c.Consumed > 2 ? 2 : c.Consumed);
    if (Embedded()) WriteCode16(out, c.Glyph);
    else
      for (std::uint32_t k = 0; k < c.Consumed; ++k) WriteCode16(out, text[i + k]);
    if (IsExtSpace(c.Unicode, c.Consumed, text[i])) {
      ++spaces;
      WriteWordSpacingNumber(out, wordSpacingUnits);
    }
    ++characters;
    sum += c.Width;
    i += c.Consumed;
  }
  length = static_cast<std::uint32_t>(out.Tell() - start);
  return ClampedSum(sum);
}

std::int32_t CPDFFontBase::MeasureTextAExt(const char* text, std::uint32_t& length, std::uint32_t& spaces) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text);
  std::uint64_t sum = 0;
  std::uint32_t codes = 0;
  spaces = 0;
  for (std::uint32_t i = 0; i < length; ++codes) {
    const TExtCode c = DecodeExt(bytes + i, nullptr, length - i, false);
    if (IsExtSpace(c.Unicode, c.Consumed, bytes[i])) ++spaces;
    sum += c.Width;
    i += c.Consumed;
  }
  length = codes;
  return ClampedSum(sum);
}

std::int32_t CPDFFontBase::MeasureTextWExt(const std::uint16_t* text, std::uint32_t& length, std::uint32_t& spaces) {
  std::uint64_t sum = 0;
  std::uint32_t codes = 0;
  spaces = 0;
  for (std::uint32_t i = 0; i < length; ++codes) {
    const TExtCode c = DecodeExt(nullptr, text + i, length - i, false);
    if (IsExtSpace(c.Unicode, c.Consumed, text[i])) ++spaces;
    sum += c.Width;
    i += c.Consumed;
  }
  length = codes;
  return ClampedSum(sum);
}

std::int32_t CPDFFontBase::FindUnsupportedCharAExt(const char* text, std::uint32_t length) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text);
  for (std::uint32_t i = 0; i < length;) {
    const TExtCode c = DecodeExt(bytes + i, nullptr, length - i, false);
    if (c.Missing) return static_cast<std::int32_t>(i);
    i += c.Consumed;
  }
  return -1;
}

std::int32_t CPDFFontBase::FindUnsupportedCharWExt(const std::uint16_t* text, std::uint32_t length) {
  for (std::uint32_t i = 0; i < length;) {
    const TExtCode c = DecodeExt(nullptr, text + i, length - i, false);
    if (c.Missing) return static_cast<std::int32_t>(i);
    i += c.Consumed;
  }
  return -1;
}

} // namespace Tarvoni
