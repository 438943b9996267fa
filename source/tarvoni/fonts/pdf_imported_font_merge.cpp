#include "tarvoni/fonts/pdf_imported_font_merge.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "font/drv_cff.h"
#include "font/drv_cmap.h"
#include "font/drv_font_stream.h"
#include "font/drv_glyph_names.h"
#include "font/drv_type1.h"
#include "foundation/drv_exception.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/pdf_encoding.h"
#include "tarvoni/fonts/imported/pdf_ansi_font_base.h"
#include "tarvoni/fonts/imported/pdf_type0.h"
#include "tarvoni/fonts/pdf_font_manager.h"
#include "tarvoni/fonts/pdf_imported_codes.h"
#include "tarvoni/fonts/pdf_opentype.h"
#include "tarvoni/fonts/pdf_type1.h"

namespace Tarvoni {

namespace {

DRV_FONT::IFont* Refuse(CPDF& owner, const char* why) {
  owner.ErrLog().AddMessage("source/tarvoni/fonts/pdf_imported_font_merge", -1, why, -1, -1);
  return nullptr;
}

// The codes, characters, glyph names and widths of an imported simple
// font; false when its text and its encoding disagree.
bool CollectImportedCodes(CPDFAnsiFontBase& font, TImportedCodes& codes) {
  font.BuildUnicodeTable();
  std::memcpy(codes.Unicodes, font.GetCodeToUnicode(), sizeof(codes.Unicodes));
  if (font.ImportedWidths().empty() || !TextAgreesWithEncoding(font, codes.Unicodes, true)) return false;
  codes.Widths = font.ImportedWidths();
  codes.First = font.GetFirstChar();
  const CPDFEncoding* encoding = font.GetEncoding();
  codes.HasEncoding = encoding != nullptr;
  for (std::uint32_t c = 0; encoding && c < 256; ++c) {
    const std::string* name = nullptr;
    if (!encoding->FindName(c, name) || !name) continue;
    codes.Names[c] = !name->empty() && (*name)[0] == '/' ? name->substr(1) : *name;
  }
  return true;
}

// A font name (with its slash) that begins with a subset tag: six
// letters and a plus sign.
bool HasSubsetTag(const std::string& name) { return name.size() > 8 && name[7] == '+'; }

// The font takes the imported font's place: the imported pages and the
// new text name it.
template <class TImported>
DRV_FONT::IFont* Replace(TImported& imported, DRV_FONT::IFont* font) {
  imported.SetDelegateFont(font);
  imported.DocumentCopy().SetReplacement(font);
  return font;
}

// Loads `program` as a TFont for new text and lets `bind` hand it the
// imported codes or CIDs; null, with the reason logged, when either fails.
template <class TFont, class Bind>
DRV_FONT::IFont* LoadAndBind(CPDF& owner, CPDFFontManager& manager, const std::vector<std::uint8_t>& program,
                             std::uint32_t style, double size, std::int32_t codePage, Bind bind,
                             const char* unreadable, const char* refused) {
  std::int32_t rc = 0;
  DRV_FONT::IFont* font = manager.LoadFontFromBuffer(program.data(), static_cast<std::uint32_t>(program.size()), 0,
                                                     style, size, true, codePage, rc);
  auto* merged = dynamic_cast<TFont*>(font);
  if (!merged) return Refuse(owner, unreadable);
  // The page embeds the program already, whatever its licence says; the
  // merged font is written in place of the page's font.
  if (merged->ProhibitsEmbedding()) merged->SetEmbed(true);
  bool bound = false;
  try {
    bound = bind(*merged);
  } catch (const DOCDRV::CDrvException&) {
    // The half-bound font serves no text.
    font->SetExcludedFromReuse();
    throw;
  }
  if (!bound) {
    // No later text may reuse a font that could not take them.
    font->SetExcludedFromReuse();
    return Refuse(owner, refused);
  }
  return font;
}

// The refusals a simple font's loader logs, by the kind of its program.
struct TMergeRefusals {
  const char* disagrees;   // its text and its encoding disagree
  const char* unreadable;  // the program cannot be loaded
  const char* refused;     // the program cannot take the imported codes
};

// A simple font loaded from `program` as a TFont that takes over the codes
// of the imported font.
template <class TFont>
DRV_FONT::IFont* LoadMergedSimpleFont(CPDF& owner, CPDFFontManager& manager, DRV_FONT::IFont& imported,
                                      const std::vector<std::uint8_t>& program, std::uint32_t style, double size,
                                      const TMergeRefusals& refusals) {
  auto* simple = dynamic_cast<CPDFAnsiFontBase*>(&imported);
  if (!simple) return nullptr;
  TImportedCodes codes;
  if (!CollectImportedCodes(*simple, codes)) return Refuse(owner, refusals.disagrees);
  DRV_FONT::IFont* font = LoadAndBind<TFont>(
      owner, manager, program, style, size, DRV_FONT::fcp1252,
      [&codes](TFont& merged) { return merged.BindImportedCodes(codes); }, refusals.unreadable, refusals.refused);
  return font ? Replace(*simple, font) : nullptr;
}

// The CIDs of an imported Type 0 font with Identity-H codes that a merged
// font takes over: every CID below `end` whose glyph (glyphOf, 0 for none)
// the program holds, with its width and character, and the width of CID
// 0. The characters come from the ToUnicode map; a font without one names
// them by the glyph names (nameOf) of a name-keyed program (byGlyphName)
// or by the map of its character collection. False, with the reason
// logged, when the font cannot be merged.
template <class GlyphOf, class NameOf>
bool CollectImportedCIDs(CPDF& owner, CPDFType0& type0, std::uint32_t end, bool byGlyphName, GlyphOf glyphOf,
                         NameOf nameOf, std::vector<TImportedCID>& cids, std::uint16_t& width0) {
  if (type0.EncodingCMap || type0.EncodingName != "/Identity-H") {
    Refuse(owner, "New text joins only CID fonts with Identity-H codes; it gets a font of its own");
    return false;
  }
  CPDFCIDFontBase& cidFont = *type0.Descendant;
  if (type0.LoadMaps() < 0 || !type0.CMaps().Second || cidFont.PrepareMetrics() < 0) {
    Refuse(owner, "The CMaps of an imported CID font cannot be read; new text gets a font of its own");
    return false;
  }
  // Under the Identity ordering a CID-keyed program without ToUnicode map
  // names no character: new text could not find its glyphs.
  const bool namesByGlyph = !type0.ToUnicode && byGlyphName;
  if (!type0.ToUnicode && !byGlyphName && cidFont.CIDSystemInfo.Ordering == "Identity") {
    Refuse(owner, "An imported CID font names the characters of its CIDs nowhere; new text gets a font of its own");
    return false;
  }
  // CIDs that /W gives a width; the others have the default width only
  // because the imported font says nothing of them.
  std::vector<bool> declared(end, false);
  for (const TCIDWidthEntry& entry : cidFont.W) {
    if (!entry.IsRange && entry.Values.empty()) continue;
    const std::uint32_t last =
        entry.IsRange ? entry.Last : entry.First + static_cast<std::uint32_t>(entry.Values.size()) - 1;
    for (std::uint32_t cid = entry.First; cid <= last && cid < end; ++cid) declared[cid] = true;
  }
  const auto widthOf = [&cidFont](std::uint32_t cid) {
    const float w = cidFont.WidthOf(cid);
    return static_cast<std::uint16_t>(w > 0.0f && w < 65535.0f ? std::lround(w) : 0);
  };
  DRV_FONT::ICMap& toUnicode = *type0.CMaps().Second;
  // Every CID of the program is kept: the imported pages may show any.
  for (std::uint32_t cid = 1; cid < end; ++cid) {
    const std::uint16_t glyph = glyphOf(cid);
    if (glyph == 0) continue;
    std::uint16_t units[32] = {};
    std::uint32_t count = 0;
    if (namesByGlyph) {
      const std::string name = nameOf(glyph);
      units[0] = name.empty() ? 0 : DRV_FONT::GlyphNameToUnicode(name.c_str());
      count = units[0] ? 1 : 0;
    } else {
      count = toUnicode.LookupUnicodeStr(cid, units);
    }
    // One glyph record carries one character: ligatures mapped to several
    // characters (and characters beyond the BMP) would lose their text.
    if (count > 1 || (count == 1 && units[0] >= 0xD800 && units[0] <= 0xDFFF)) {
      Refuse(owner, "An imported CID font maps a glyph to several characters; new text gets a font of its own");
      return false;
    }
    const std::uint16_t unicode = count == 1 ? units[0] : 0;
    cids.push_back({static_cast<std::uint16_t>(cid), glyph, unicode, widthOf(cid), !declared[cid] && unicode == 0});
  }
  width0 = widthOf(0);
  return true;
}

} // namespace

bool TextAgreesWithEncoding(CPDFAnsiFontBase& font, const std::uint16_t* unicodes, bool unnamedCodesAllowed) {
  const std::vector<float>& widths = font.ImportedWidths();
  const std::uint32_t first = font.GetFirstChar();
  for (std::size_t i = 0; i < widths.size() && first + i < 256; ++i) {
    if (!(widths[i] > 0.0f)) continue;
    const auto code = static_cast<std::uint8_t>(first + i);
    const std::uint16_t u = unicodes[code];
    std::uint16_t units[32] = {};
    const std::uint32_t count = font.TextOfCode(code, units);
    if (u == 0 && unnamedCodesAllowed) {
      if (count != 0 && units[0] != 0) return false;
      continue;
    }
    if (u == 0 || (u >= 0xF000 && u <= 0xF8FF)) return false;
    if (count != 1 || units[0] != u) return false;
  }
  return true;
}

DRV_FONT::IFont* LoadMergedCFFFont(CPDF& owner, CPDFFontManager& manager, DRV_FONT::IFont& imported,
                                   const std::vector<std::uint8_t>& program, std::uint32_t style, double size) {
  return LoadMergedSimpleFont<CPDFOpenType>(
      owner, manager, imported, program, style, size,
      {"The text of an imported CFF font disagrees with its encoding; new text gets a font of its own",
       "The CFF program of an imported font cannot be loaded for new text",
       "The CFF program of an imported font cannot take new glyphs under its codes; new text gets a font of its "
       "own"});
}

DRV_FONT::IFont* LoadMergedCFFCIDFont(CPDF& owner, CPDFFontManager& manager, DRV_FONT::IFont& imported,
                                      const std::vector<std::uint8_t>& program, const std::uint8_t* cffData,
                                      std::size_t cffSize, std::uint32_t style, double size) {
  auto* type0 = dynamic_cast<CPDFType0*>(&imported);
  if (!type0 || !type0->Descendant || type0->Descendant->IsCIDFontType2) return nullptr;
  if (!cffData || cffSize == 0 || cffSize > 0xFFFFFFFFu)
    return Refuse(owner, "An imported CID font has no CFF program; new text gets a font of its own");
  DRV_FONT::CFontStream stream;
  stream.AttachBuffer(cffData, static_cast<std::uint32_t>(cffSize));
  DRV_FONT::CCFF cff(&stream, nullptr);
  try {
    cff.ReadFont();
  } catch (const DOCDRV::CDrvException&) {
    return Refuse(owner, "The CFF program of an imported CID font is damaged; new text gets a font of its own");
  }
  // The CIDs of the program: those of its charset, or its glyph numbers
  // when it is name-keyed.
  const bool cidKeyed = cff.IsCIDKeyed();
  const std::uint32_t end =
      cidKeyed ? CPDFCIDFontBase::kMaxCID + 1 : std::min<std::uint32_t>(cff.GlyphCount(), CPDFCIDFontBase::kMaxCID + 1);
  std::vector<TImportedCID> cids;
  std::uint16_t width0 = 0;
  if (!CollectImportedCIDs(
          owner, *type0, end, !cidKeyed,
          [&](std::uint32_t cid) { return cidKeyed ? cff.CIDToGID(cid) : static_cast<std::uint16_t>(cid); },
          [&](std::uint16_t glyph) { return cff.GlyphName(glyph); }, cids, width0))
    return nullptr;
  DRV_FONT::IFont* font = LoadAndBind<CPDFOpenType>(
      owner, manager, program, style, size, DRV_FONT::fcpUnicode,
      [&cids, width0](CPDFOpenType& merged) { return merged.BindImportedCIDs(cids, width0); },
      "The program of an imported CID font cannot be loaded for new text",
      "The program of an imported CID font cannot take new glyphs; new text gets a font of its own");
  if (!font) return nullptr;
  return Replace(*type0, font);
}

DRV_FONT::IFont* LoadMergedType1CIDFont(CPDF& owner, CPDFFontManager& manager, DRV_FONT::IFont& imported,
                                        const std::vector<std::uint8_t>& program, std::uint32_t style,
                                        double size) {
  auto* type0 = dynamic_cast<CPDFType0*>(&imported);
  if (!type0 || !type0->Descendant || type0->Descendant->IsCIDFontType2) return nullptr;
  // The font is written with CIDs that are glyph positions: a CIDToGIDMap
  // (which this kind of font should not have) would be lost.
  if (type0->Descendant->HasGidMap)
    return Refuse(owner, "An imported Type 1 CID font maps its CIDs to other glyphs; new text gets a font of its own");
  // The program's glyphs, in the order that makes them CIDs.
  DRV_FONT::CType1 reader;
  DRV_FONT::TType1Names names;
  DRV_FONT::TFontMetrics metrics{};
  std::unique_ptr<DRV_FONT::IGlyphManager> map;
  if (reader.Open(program, names, metrics, map, true) != 0 || reader.GlyphCount() == 0)
    return Refuse(owner, "The Type 1 program of an imported CID font is damaged; new text gets a font of its own");
  const std::uint32_t end = std::min<std::uint32_t>(reader.GlyphCount(), CPDFCIDFontBase::kMaxCID + 1);
  std::vector<TImportedCID> cids;
  std::uint16_t width0 = 0;
  if (!CollectImportedCIDs(
          owner, *type0, end, true, [](std::uint32_t cid) { return static_cast<std::uint16_t>(cid); },
          [&](std::uint16_t glyph) { return reader.Glyph(glyph).Name; }, cids, width0))
    return nullptr;
  // A program whose first glyph is not .notdef shows it under CID 0.
  if (reader.Glyph(0).Name != ".notdef") {
    std::uint16_t units[32] = {};
    std::uint32_t unicode = 0;
    if (type0->ToUnicode)
      unicode = type0->CMaps().Second->LookupUnicodeStr(0, units) == 1 ? units[0] : 0;
    else
      unicode = DRV_FONT::GlyphNameToUnicode(reader.Glyph(0).Name.c_str());
    if (unicode >= 0xD800 && unicode <= 0xDFFF) unicode = 0;
    cids.insert(cids.begin(), {0, 0, unicode, width0, false});
  }
  DRV_FONT::IFont* font = LoadAndBind<CPDFType1>(
      owner, manager, program, style, size, DRV_FONT::fcp1252,
      [&cids, &reader, width0](CPDFType1& merged) {
        return merged.Reader()->GlyphCount() == reader.GlyphCount() && merged.BindImportedCIDs(cids, width0);
      },
      "The Type 1 program of an imported CID font cannot be loaded for new text",
      "The Type 1 program of an imported CID font cannot take new glyphs; new text gets a font of its own");
  if (!font) return nullptr;
  return Replace(*type0, font);
}

DRV_FONT::IFont* LoadMergedType1Font(CPDF& owner, CPDFFontManager& manager, DRV_FONT::IFont& imported,
                                     const std::vector<std::uint8_t>& program, std::uint32_t style, double size) {
  DRV_FONT::IFont* font = LoadMergedSimpleFont<CPDFType1>(
      owner, manager, imported, program, style, size,
      {"The text of an imported Type 1 font disagrees with its encoding; new text gets a font of its own",
       "The Type 1 program of an imported font cannot be loaded for new text",
       "The Type 1 program of an imported font cannot take new text under its codes; new text gets a font of its "
       "own"});
  // A program the imported document embedded as a subset says so by a
  // subset tag in its names: the font written in its place lists the
  // glyphs the program holds.
  auto* merged = dynamic_cast<CPDFType1*>(font);
  auto* simple = dynamic_cast<CPDFAnsiFontBase*>(&imported);
  const char* descriptorName = simple ? simple->GetDescriptorFontName() : nullptr;
  if (merged && simple &&
      (HasSubsetTag(simple->BaseFont()) || (descriptorName && HasSubsetTag(std::string("/") + descriptorName))))
    merged->ListGlyphNames();
  return font;
}

} // namespace Tarvoni
