// The editing font of an imported font. A simple TrueType font whose
// program maps Unicode takes new text into itself: the codes stay the
// imported font's, the subset keeps the glyphs of the imported codes and
// those of new text, and one font object serves the imported pages and
// the new text (CPDFTrueType::BindImportedCodes). A Type 0 font with a
// TrueType descendant and Identity-H codes does the same with its CIDs
// (CPDFTrueType::BindImportedCIDs). Fonts whose program has CFF outlines
// (bare CFF data, first put into an OpenType container, its characters
// taken from its glyph names or the imported ToUnicode map; or an OpenType
// font) and Type 1 fonts merge the same way (pdf_imported_font_merge).
// A font that cannot take new text into itself gets an editing font whose
// glyph records start afresh, so the program's glyphs that new text uses
// form a subset of their own, written beside the imported font dictionary
// that the imported pages keep naming. Characters the program lacks are
// missing glyphs as with any other font.
#include "tarvoni/fonts/pdf_imported_font_editing.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "font/drv_cff.h"
#include "font/drv_cmap.h"
#include "font/drv_font_stream.h"
#include "font/drv_gdi_subset.h"
#include "font/drv_glyph_names.h"
#include "foundation/drv_compr_stream.h"
#include "foundation/drv_exception.h"
#include "foundation/drv_font_name.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/imported_value.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/document/pdf_imported_object.h"
#include "tarvoni/document/pdf_version.h"
#include "tarvoni/fonts/imported/pdf_ansi_font_base.h"
#include "tarvoni/fonts/imported/pdf_type0.h"
#include "tarvoni/fonts/pdf_font_descriptor.h"
#include "tarvoni/fonts/pdf_font_manager.h"
#include "tarvoni/fonts/pdf_imported_font_merge.h"
#include "tarvoni/fonts/pdf_ifont.h"
#include "tarvoni/fonts/pdf_opentype.h"
#include "tarvoni/fonts/pdf_truetype.h"

namespace Tarvoni {

namespace {

using DOCDRV::MakeErrCode;
// "Error reading font!": the font has no program new text can use.
constexpr std::int32_t kNoUsableProgram = MakeErrCode(DOCDRV::E_FILE_ERROR, 293);
// A program larger than this is taken as damaged.
constexpr std::uint32_t kMaxProgramSize = 64u << 20;
// The shortest OpenType program of a CID font that is read at all.
constexpr std::uint32_t kMinCIDProgramSize = 10;

// The /BaseFont of an imported font without slash and subset tag.
std::string PlainBaseName(const DRV_FONT::IFont& font) {
  const char* base = font.GetBaseFontName();
  std::string name = base ? base : "";
  if (!name.empty() && name[0] == '/') name.erase(0, 1);
  if (name.size() > 7 && name[6] == '+') name.erase(0, 7);
  return name;
}

std::uint32_t GetU32(const std::uint8_t* p) {
  return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

void PutU16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  PutU16(out, v >> 16);
  PutU16(out, v & 0xFFFF);
}

// A name table with the family, style, full and PostScript names (Windows
// Unicode records).
std::vector<std::uint8_t> MinimalNameTable(const std::string& name) {
  const std::string texts[4] = {name, "Regular", name, name};
  const std::uint32_t ids[4] = {1, 2, 4, 6};
  std::vector<std::uint8_t> table, strings;
  PutU16(table, 0);
  PutU16(table, 4);
  PutU16(table, 6 + 12 * 4);
  for (int i = 0; i < 4; ++i) {
    const std::uint32_t bytes = static_cast<std::uint32_t>(texts[i].size() * 2);
    PutU16(table, 3);
    PutU16(table, 1);
    PutU16(table, 0x409);
    PutU16(table, ids[i]);
    PutU16(table, bytes);
    PutU16(table, static_cast<std::uint32_t>(strings.size()));
    for (char c : texts[i]) PutU16(strings, static_cast<std::uint8_t>(c));
  }
  table.insert(table.end(), strings.begin(), strings.end());
  return table;
}

// A post table of version 3 (no glyph names) with neutral values.
std::vector<std::uint8_t> MinimalPostTable() {
  std::vector<std::uint8_t> table;
  PutU32(table, 0x00030000u);
  PutU32(table, 0);           // italic angle
  PutU16(table, 0xFF9C);      // underline position -100
  PutU16(table, 50);          // underline thickness
  for (int i = 0; i < 5; ++i) PutU32(table, 0);
  return table;
}

// A font table of an sfnt program being assembled.
struct TSfntTable {
  std::uint32_t tag;
  std::vector<std::uint8_t> bytes;
};

std::uint32_t TagOf(const char* tag) { return GetU32(reinterpret_cast<const std::uint8_t*>(tag)); }

// An sfnt program of the given version from its tables: the directory
// sorted by tag, with its search fields, each table on a four-byte boundary.
std::vector<std::uint8_t> AssembleSfnt(std::uint32_t version, std::vector<TSfntTable> tables) {
  std::sort(tables.begin(), tables.end(), [](const TSfntTable& a, const TSfntTable& b) { return a.tag < b.tag; });
  const auto n = static_cast<std::uint32_t>(tables.size());
  std::uint32_t selector = 0;
  while ((2u << selector) <= n) ++selector;
  std::vector<std::uint8_t> out;
  PutU32(out, version);
  PutU16(out, n);
  PutU16(out, 16u << selector);
  PutU16(out, selector);
  PutU16(out, n * 16 - (16u << selector));
  std::uint32_t offset = 12 + 16 * n;
  for (const TSfntTable& t : tables) {
    PutU32(out, t.tag);
    PutU32(out, 0);
    PutU32(out, offset);
    PutU32(out, static_cast<std::uint32_t>(t.bytes.size()));
    offset += static_cast<std::uint32_t>((t.bytes.size() + 3) & ~std::size_t(3));
  }
  for (const TSfntTable& t : tables) {
    out.insert(out.end(), t.bytes.begin(), t.bytes.end());
    out.resize((out.size() + 3) & ~std::size_t(3), 0);
  }
  return out;
}

// Embedded subsets often leave out the name and post tables, which a
// program loaded for new text needs: they are added, the name being the
// font's /BaseFont; so is the given cmap table when the program has none.
// False when the table directory is damaged.
bool CompleteTables(std::vector<std::uint8_t>& program, const std::string& name,
                    const std::vector<std::uint8_t>* cmap = nullptr) {
  const std::uint8_t* data = program.data();
  const std::size_t size = program.size();
  if (size < 12) return false;
  const std::uint32_t count = (std::uint32_t(data[4]) << 8) | data[5];
  if (count == 0 || count > 64 || 12 + 16 * std::size_t(count) > size) return false;
  std::vector<TSfntTable> tables;
  bool hasName = false, hasPost = false, hasCmap = !cmap;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint8_t* entry = data + 12 + 16 * i;
    const std::uint32_t offset = GetU32(entry + 8), length = GetU32(entry + 12);
    if (offset > size || length > size - offset) return false;
    hasName |= std::memcmp(entry, "name", 4) == 0;
    hasPost |= std::memcmp(entry, "post", 4) == 0;
    hasCmap |= std::memcmp(entry, "cmap", 4) == 0;
    tables.push_back({GetU32(entry), std::vector<std::uint8_t>(data + offset, data + offset + length)});
  }
  if (hasName && hasPost && hasCmap) return true;
  if (!hasCmap) tables.push_back({TagOf("cmap"), *cmap});
  if (!hasName) tables.push_back({TagOf("name"), MinimalNameTable(name)});
  if (!hasPost) tables.push_back({TagOf("post"), MinimalPostTable()});
  program = AssembleSfnt(GetU32(data), std::move(tables));
  return true;
}

// The characters of a bare CFF program's glyphs: the imported Type 0
// font's ToUnicode map (its codes being CIDs) where it has one, else the
// glyph names of a name-keyed program. Empty when the program offers none.
std::vector<std::pair<std::uint32_t, std::uint32_t>> CFFCharacters(DRV_FONT::CCFF& cff, DRV_FONT::IFont& imported) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> characters;
  // A name-keyed program of a CID font is reached by CID = glyph position;
  // its glyph names need not name the characters (a subset names its
  // glyphs by position), so the font's ToUnicode map gives them where it
  // can: with Identity-H its codes are the CIDs.
  auto* type0 = dynamic_cast<CPDFType0*>(&imported);
  const bool byToUnicode = type0 && type0->ToUnicode && !type0->EncodingCMap &&
                           type0->EncodingName == "/Identity-H" && type0->LoadMaps() >= 0 && type0->CMaps().Second;
  if (!cff.IsCIDKeyed() && !byToUnicode) {
    for (std::uint16_t glyph = 1; glyph < cff.GlyphCount(); ++glyph) {
      const std::string name = cff.GlyphName(glyph);
      const std::uint16_t unicode = name.empty() ? 0 : DRV_FONT::GlyphNameToUnicode(name.c_str());
      if (unicode) characters.emplace_back(unicode, glyph);
    }
    return characters;
  }
  if (!byToUnicode) return characters;
  DRV_FONT::ICMap& toUnicode = *type0->CMaps().Second;
  const std::uint32_t lastCID =
      cff.IsCIDKeyed() ? 0xFFFF : (cff.GlyphCount() ? std::min<std::uint32_t>(cff.GlyphCount(), 0x10000) - 1 : 0);
  for (std::uint32_t cid = 1; cid <= lastCID; ++cid) {
    const std::uint16_t glyph = cff.IsCIDKeyed() ? cff.CIDToGID(cid) : static_cast<std::uint16_t>(cid);
    if (glyph == 0) continue;
    std::uint16_t units[32] = {};
    if (toUnicode.LookupUnicodeStr(cid, units) == 1 && units[0] && (units[0] < 0xD800 || units[0] > 0xDFFF))
      characters.emplace_back(units[0], glyph);
  }
  return characters;
}

// An OpenType program around a bare CFF program (head, hhea, maxp and hmtx
// from the CFF data, a cmap of the given characters; CompleteTables adds
// name and post), so that it loads as any font with CFF outlines. False
// when the CFF data is damaged or names no character.
bool WrapBareCFF(std::vector<std::uint8_t>& program, DRV_FONT::IFont& imported, const std::string& name) {
  DRV_FONT::CFontStream stream;
  stream.AttachBuffer(program.data(), static_cast<std::uint32_t>(program.size()));
  DRV_FONT::CCFF cff(&stream, nullptr);
  std::vector<std::uint8_t> head, hhea, maxp, hmtx, cmap;
  try {
    cff.ReadFont();
    const std::uint32_t count = cff.GlyphCount();
    if (count == 0) return false;
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> characters = CFFCharacters(cff, imported);
    if (characters.empty()) return false;
    cmap = DRV_FONT::BuildFormat4Cmap(characters, 3, 1);
    const std::uint32_t upem = cff.UnitsPerEm() ? cff.UnitsPerEm() : 1000;
    std::uint32_t widest = 0;
    for (std::uint32_t glyph = 0; glyph < count; ++glyph) {
      const std::int32_t width = cff.GetGlyphWidth(static_cast<std::uint16_t>(glyph));
      const auto units =
          static_cast<std::uint32_t>(std::lround(std::max(0, std::min(width, 0xFFFF)) * double(upem) / 1000.0));
      widest = std::max(widest, units);
      PutU16(hmtx, std::min<std::uint32_t>(units, 0xFFFF));
      PutU16(hmtx, 0);
    }
    const std::int32_t* box = cff.TopDict().FontBBox;
    const bool hasBox = box[3] > box[1];
    const auto s16 = [](std::int32_t v) { return static_cast<std::uint32_t>(v) & 0xFFFF; };
    const std::int32_t ascent = hasBox ? box[3] : 800, descent = hasBox ? box[1] : -200;
    PutU32(head, 0x00010000u);
    PutU32(head, 0x00010000u);
    PutU32(head, 0);            // checksum adjustment
    PutU32(head, 0x5F0F3CF5u);  // magic
    PutU16(head, 3);
    PutU16(head, upem);
    for (int i = 0; i < 4; ++i) PutU32(head, 0);  // created, modified
    for (std::int32_t v : {box[0], box[1], box[2], box[3]}) PutU16(head, s16(v));
    PutU16(head, 0);  // mac style
    PutU16(head, 8);  // lowest readable size
    PutU16(head, 2);  // direction hint
    PutU16(head, 0);  // short loca (no loca)
    PutU16(head, 0);
    PutU32(hhea, 0x00010000u);
    PutU16(hhea, s16(ascent));
    PutU16(hhea, s16(descent));
    PutU16(hhea, 0);  // line gap
    PutU16(hhea, std::min<std::uint32_t>(widest, 0xFFFF));
    for (std::int32_t v : {box[0], 0, box[2]}) PutU16(hhea, s16(v));
    PutU16(hhea, 1);  // caret slope rise
    for (int i = 0; i < 7; ++i) PutU16(hhea, 0);  // slope run, caret offset, reserved, metric format
    PutU16(hhea, count);
    PutU32(maxp, 0x00005000u);
    PutU16(maxp, count);
  } catch (const DOCDRV::CDrvException&) {
    return false;
  }
  program = AssembleSfnt(TagOf("OTTO"), {{TagOf("CFF "), program},
                                         {TagOf("head"), head},
                                         {TagOf("hhea"), hhea},
                                         {TagOf("hmtx"), hmtx},
                                         {TagOf("maxp"), maxp}});
  return CompleteTables(program, name, &cmap);
}

// The program stream of the copy of an imported Type 0 font that its pages
// are written with takes the subtype given; its data stay as they are.
void RelabelCopiedCIDProgram(CPDF& owner, DRV_FONT::IFont& imported, const char* subtype) {
  auto* type0 = dynamic_cast<CPDFType0*>(&imported);
  if (!type0) return;
  const CImportedValue program = CImportedValue::Of(type0->DocumentCopy().Copy())
                                     .Get("/DescendantFonts")
                                     .At(0)
                                     .Get("/FontDescriptor")
                                     .Get("/FontFile3");
  auto* stream = const_cast<CPDFImportedObject*>(program.Stream());
  if (!stream) return;
  while (stream->RemoveKey("/Subtype", 8)) {
  }
  stream->HasDigest = false;
  owner.Doc().Keys.AddName(stream, nullptr, "/Subtype", subtype);
}

// OpenType data with CFF outlines, tagged "OTTO" or "typ1".
bool HasOpenTypeCFFTag(const std::uint8_t* data) {
  return std::memcmp(data, "OTTO", 4) == 0 || std::memcmp(data, "typ1", 4) == 0;
}

void Log(CPDF& owner, const char* message) {
  owner.ErrLog().AddMessage("source/tarvoni/fonts/pdf_imported_font_editing", -1, message, -1, -1);
}

// The text of each code of an imported simple font whose ToUnicode map
// reads it otherwise than its encoding (by code, empty for the others);
// false when a code the font shows has no character by its encoding (its
// glyph cannot be found) or none by its map.
bool KeptImportedText(CPDFAnsiFontBase& font, const std::uint16_t* unicodes, std::vector<std::u16string>& kept) {
  const std::vector<float>& widths = font.ImportedWidths();
  const std::uint32_t first = font.GetFirstChar();
  kept.assign(256, std::u16string());
  for (std::size_t i = 0; i < widths.size() && first + i < 256; ++i) {
    if (!(widths[i] > 0.0f)) continue;
    const auto code = static_cast<std::uint8_t>(first + i);
    const std::uint16_t u = unicodes[code];
    if (u == 0 || (u >= 0xF000 && u <= 0xF8FF)) return false;
    std::uint16_t units[32] = {};
    const std::uint32_t count = font.TextOfCode(code, units);
    if (count == 0 || count > 32 || units[0] == 0) return false;
    if (count == 1 && units[0] == u) continue;
    kept[code].assign(units, units + count);
  }
  return true;
}

// Why a program of no known form cannot take new text, named by the kind
// of program its font file holds.
const char* UnreadableProgramMessage(const CPDFFontFile& file) {
  if (file.FileKind == CPDFFontFile::fkType1)
    return "The embedded Type 1 program of an imported font is damaged; another font is searched";
  if (file.FileKind == CPDFFontFile::fkTrueType)
    return "The embedded TrueType program of an imported font is damaged; another font is searched";
  if (file.Subtype == DRV_FONT::ffsOpenType)
    return "The embedded OpenType program of an imported font is damaged; another font is searched";
  return "The embedded CFF program of an imported font is damaged or names no character; another font is searched";
}

// New text merged into a simple TrueType font of an imported page; null
// when the font or its program does not allow it (a program loaded but not
// bound stays unused in the font list, excluded from reuse).
DRV_FONT::IFont* LoadMergedFont(CPDFFontManager& manager, DRV_FONT::IFont& imported,
                                const std::vector<std::uint8_t>& program, std::uint32_t style, double size) {
  auto* simple = dynamic_cast<CPDFAnsiFontBase*>(&imported);
  if (!simple || imported.GetFontObjectType() != DRV_FONT::fokTrueTypeAnsi) return nullptr;
  if (HasOpenTypeCFFTag(program.data()) || simple->ImportedWidths().empty()) return nullptr;
  simple->BuildUnicodeTable();
  std::uint16_t unicodes[256];
  std::memcpy(unicodes, imported.GetCodeToUnicode(), sizeof(unicodes));
  // A ToUnicode map that reads codes otherwise than their encoding keeps
  // the font: the written map keeps the imported text of those codes.
  std::vector<std::u16string> keptText;
  if (!TextAgreesWithEncoding(*simple, unicodes) && !KeptImportedText(*simple, unicodes, keptText)) return nullptr;
  std::int32_t rc = 0;
  DRV_FONT::IFont* font = manager.LoadFontFromBuffer(program.data(), static_cast<std::uint32_t>(program.size()), 0,
                                                     style, size, true, DRV_FONT::fcp1252, rc);
  auto* trueType = dynamic_cast<CPDFTrueType*>(font);
  if (!trueType) return nullptr;
  // A licence that forbids embedding does not keep the program out of the
  // file: the page embeds it already, and the font that takes new text is
  // written in place of the page's font.
  if (trueType->ProhibitsEmbedding()) trueType->SetEmbed(true);
  const std::vector<float>& widths = simple->ImportedWidths();
  const std::uint32_t first = simple->GetFirstChar();
  const std::uint32_t last = first + static_cast<std::uint32_t>(widths.size()) - 1;
  bool bound = false;
  try {
    bound = trueType->BindImportedCodes(unicodes, widths.data(), first, last);
  } catch (const DOCDRV::CDrvException&) {
    font->SetExcludedFromReuse();
    throw;
  }
  if (!bound) {
    font->SetExcludedFromReuse();
    return nullptr;
  }
  if (!keptText.empty()) trueType->KeepImportedText(std::move(keptText));
  imported.SetDelegateFont(font);
  simple->DocumentCopy().SetReplacement(font);
  return font;
}

// The position of a table of an sfnt program; false when it is missing or
// lies outside the data.
bool FindProgramTable(const std::vector<std::uint8_t>& program, const char* tag,
                      std::uint32_t& offset, std::uint32_t& length) {
  if (program.size() < 12) return false;
  const std::uint32_t count = (std::uint32_t(program[4]) << 8) | program[5];
  if (12 + 16 * std::size_t(count) > program.size()) return false;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint8_t* entry = program.data() + 12 + 16 * i;
    if (std::memcmp(entry, tag, 4) != 0) continue;
    offset = GetU32(entry + 8);
    length = GetU32(entry + 12);
    return offset <= program.size() && length <= program.size() - offset;
  }
  return false;
}

// Which glyphs of a TrueType program have outline data; empty when the
// head, maxp, loca or glyf table is missing or damaged.
std::vector<bool> GlyphsWithOutlines(const std::vector<std::uint8_t>& program) {
  std::uint32_t head = 0, headLength = 0, maxp = 0, maxpLength = 0, loca = 0, locaLength = 0,
                glyf = 0, glyfLength = 0;
  if (!FindProgramTable(program, "head", head, headLength) || headLength < 54 ||
      !FindProgramTable(program, "maxp", maxp, maxpLength) || maxpLength < 6 ||
      !FindProgramTable(program, "loca", loca, locaLength) ||
      !FindProgramTable(program, "glyf", glyf, glyfLength))
    return {};
  const std::uint8_t* data = program.data();
  const bool longOffsets = ((std::uint32_t(data[head + 50]) << 8) | data[head + 51]) != 0;
  const std::uint32_t count = (std::uint32_t(data[maxp + 4]) << 8) | data[maxp + 5];
  if (std::size_t(count + 1) * (longOffsets ? 4 : 2) > locaLength) return {};
  const auto at = [&](std::uint32_t g) -> std::uint32_t {
    const std::uint8_t* p = data + loca + g * (longOffsets ? 4u : 2u);
    return longOffsets ? GetU32(p) : 2u * ((std::uint32_t(p[0]) << 8) | p[1]);
  };
  std::vector<bool> present(count, false);
  for (std::uint32_t g = 0; g < count; ++g) {
    const std::uint32_t from = at(g), to = at(g + 1);
    present[g] = from < to && to <= glyfLength;
  }
  return present;
}

// New text merged into a Type 0 font of an imported page whose descendant
// is a TrueType program reached by Identity-H codes: the CIDs whose glyphs
// the program holds keep their glyphs, widths and characters, new text
// adds glyphs of the program. Null, with the reason logged, when the font
// cannot take new glyphs this way.
DRV_FONT::IFont* LoadMergedCIDFont(CPDF& owner, CPDFFontManager& manager, DRV_FONT::IFont& imported,
                                   std::vector<std::uint8_t>& program, const std::string& name,
                                   std::uint32_t style, double size) {
  auto* type0 = dynamic_cast<CPDFType0*>(&imported);
  // The descendant may say /CIDFontType0 over TrueType data: its CIDs are
  // the program's glyphs all the same, and the merged font is written as
  // the /CIDFontType2 font it is.
  if (!type0 || !type0->Descendant) return nullptr;
  const auto refuse = [&owner](const char* why) -> DRV_FONT::IFont* {
    owner.ErrLog().AddMessage("source/tarvoni/fonts/pdf_imported_font_editing", -1, why, -1, -1);
    return nullptr;
  };
  if (type0->EncodingCMap || type0->EncodingName != "/Identity-H" || !type0->ToUnicode)
    return refuse(
        "New text joins only CID fonts with Identity-H codes and a ToUnicode map; it gets a font "
        "of "
        "its own");
  CPDFCIDFontBase& cidFont = *type0->Descendant;
  if (type0->LoadMaps() < 0 || !type0->CMaps().Second || cidFont.PrepareMetrics() < 0)
    return refuse(
        "The CMaps of an imported CID font cannot be read; new text gets a font of its own");
  const std::vector<bool> outlines = GlyphsWithOutlines(program);
  if (outlines.empty())
    return refuse(
        "The program of an imported CID font has no readable glyph table; new text gets a font of "
        "its own");
  DRV_FONT::ICMap& toUnicode = *type0->CMaps().Second;
  const std::uint32_t end =
      std::min<std::uint32_t>(cidFont.HasGidMap ? static_cast<std::uint32_t>(cidFont.GidMap.size())
                                                : static_cast<std::uint32_t>(outlines.size()),
                              CPDFCIDFontBase::kMaxCID + 1);
  // CIDs that /W gives a width; the others have the default width only
  // because the imported font says nothing of them.
  std::vector<bool> declared(end, false);
  for (const TCIDWidthEntry& entry : cidFont.W) {
    if (!entry.IsRange && entry.Values.empty()) continue;
    const std::uint32_t last =
        entry.IsRange ? entry.Last
                      : entry.First + static_cast<std::uint32_t>(entry.Values.size()) - 1;
    for (std::uint32_t cid = entry.First; cid <= last && cid < end; ++cid) declared[cid] = true;
  }
  std::vector<CPDFTrueType::TImportedCID> cids;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> characters;
  const auto widthOf = [&cidFont](std::uint32_t cid) {
    const float w = cidFont.WidthOf(cid);
    return static_cast<std::uint16_t>(w > 0.0f && w < 65535.0f ? std::lround(w) : 0);
  };
  // Every CID whose glyph has an outline, or that the font gives a width
  // or a character (a space has no outline), is kept.
  for (std::uint32_t cid = 1; cid < end; ++cid) {
    const std::uint32_t glyph = cidFont.GlyphOf(cid);
    if (glyph == 0 || glyph >= outlines.size()) continue;
    std::uint16_t units[32] = {};
    const std::uint32_t count = toUnicode.LookupUnicodeStr(cid, units);
    if (!outlines[glyph] && !declared[cid] && units[0] == 0) continue;
    // One glyph record carries one character: ligatures mapped to several
    // characters (and characters beyond the BMP) would lose their text.
    if (count != 1 || (units[0] >= 0xD800 && units[0] <= 0xDFFF))
      return refuse(
          "An imported CID font maps a glyph to several characters; new text gets a font of its "
          "own");
    cids.push_back({static_cast<std::uint16_t>(cid), static_cast<std::uint16_t>(glyph), units[0],
                    widthOf(cid), !declared[cid] && units[0] == 0});
    if (units[0]) characters.emplace_back(units[0], glyph);
  }
  std::vector<std::uint8_t> cmap;
  try {
    cmap = DRV_FONT::BuildFormat4Cmap(characters, 3, 1);
  } catch (const DOCDRV::CDrvException&) {
    return refuse(
        "The characters of an imported CID font do not fit a cmap table; new text gets a font of "
        "its own");
  }
  if (!CompleteTables(program, name, &cmap)) return nullptr;
  std::int32_t rc = 0;
  DRV_FONT::IFont* font =
      manager.LoadFontFromBuffer(program.data(), static_cast<std::uint32_t>(program.size()), 0,
                                 style, size, true, DRV_FONT::fcpUnicode, rc);
  auto* trueType = dynamic_cast<CPDFTrueType*>(font);
  if (!trueType) return refuse("The program of an imported CID font cannot be loaded for new text");
  bool bound = false;
  try {
    bound = trueType->BindImportedCIDs(cids, widthOf(0));
  } catch (const DOCDRV::CDrvException&) {
    font->SetExcludedFromReuse();
    throw;
  }
  if (!bound) {
    font->SetExcludedFromReuse();
    return refuse(
        "The program of an imported CID font cannot take new glyphs; new text gets a font of its "
        "own");
  }
  imported.SetDelegateFont(font);
  type0->DocumentCopy().SetReplacement(font);
  return font;
}

// A font with CFF outlines made from an imported program completes the
// metrics its program lacks from the imported descriptor.
void ApplyImportedDescriptorMetrics(DRV_FONT::IFont& font, const CPDFFontDescriptor& descriptor, bool programHasOS2,
                                    bool programHasPost) {
  if (auto* openType = dynamic_cast<CPDFOpenType*>(&font))
    openType->ApplyDescriptorMetrics(descriptor, programHasOS2, programHasPost);
}

} // namespace

DRV_FONT::IFont* FindImportedFont(CPDF& owner, std::int32_t keyVariant, std::uint32_t key) {
  if (!owner.HasDocument()) return nullptr;
  for (DRV_FONT::IFont* font : owner.Doc().ImportedFonts) {
    // A Type 3 font goes by its /Name, a resource name rather than a font
    // name, and has no program new text could use.
    if (!font || font->GetFontObjectType() == DRV_FONT::fokType3) continue;
    if (font->DOCDRV::CFontName::HasKey(keyVariant, key)) return font;
    const std::string name = PlainBaseName(*font);
    if (name.empty()) continue;
    DOCDRV::CFontName names;
    names.AddNameA(name.c_str());
    if (names.HasKey(keyVariant, key)) return font;
  }
  return nullptr;
}

DRV_FONT::IFont* LoadImportedFontForEditing(CPDF& owner, CPDFFontManager& manager, DRV_FONT::IFont& imported,
                                            std::uint32_t style, double size, std::int32_t codePage,
                                            std::int32_t& error, bool* endsSearch) {
  if (endsSearch) *endsSearch = false;
  // PDF/A-1 knows no OpenType programs: such a font takes no new text
  // there, not even through a font it was given before, and no other font
  // is searched in its place.
  if (IsPDFA1Version(owner.PDFVersionCode()) && imported.GetFontFileSubtype() == DRV_FONT::ffsOpenTypeC) {
    error = kOpenTypeNotInPDFA1;
    return nullptr;
  }
  if (DRV_FONT::IFont* font = imported.GetDelegateFont()) {
    font->SelectCodePage(codePage);
    manager.UseFont(font, size, true, style);
    return font;
  }
  error = kNoUsableProgram;
  const CPDFFontDescriptor* descriptor = imported.GetFontDescriptor();
  CPDFFontFile* file = descriptor ? descriptor->FontFile : nullptr;
  // Type 3 fonts and fonts without program have nothing to write new
  // glyphs with.
  if (!file || imported.GetFontObjectType() == DRV_FONT::fokType3) {
    Log(owner, "An imported font without embedded program cannot write new text; another font is searched");
    return nullptr;
  }
  std::vector<std::uint8_t> program;
  try {
    DOCDRV::CStream decoded(4096);
    file->DecodeInto(decoded, false, nullptr);
    const std::uint32_t n = decoded.GetSize();
    const std::uint8_t* data = decoded.GetBuffer(0);
    // A CID font's OpenType program too short to hold even a table
    // directory's header cannot be read; the font is not stood in for.
    if (imported.GetFontType() == DRV_FONT::ftType0 && imported.GetFontFileSubtype() == DRV_FONT::ffsOpenTypeC &&
        n < kMinCIDProgramSize) {
      if (endsSearch) *endsSearch = true;
      return nullptr;
    }
    if (!data || n < 4 || n > kMaxProgramSize) {
      Log(owner, "The embedded program of an imported font is empty or damaged; another font is searched");
      return nullptr;
    }
    program.assign(data, data + n);
  } catch (const DOCDRV::CDrvException& e) {
    error = e.Code() == DOCDRV::E_OUT_OF_MEMORY ? e.Code() : kNoUsableProgram;
    Log(owner, "The embedded program of an imported font cannot be decoded; another font is searched");
    return nullptr;
  } catch (const std::bad_alloc&) {
    error = DOCDRV::E_OUT_OF_MEMORY;
    return nullptr;
  }
  const std::uint8_t* data = program.data();
  const bool sfnt = std::memcmp(data, "\0\1\0\0", 4) == 0 || std::memcmp(data, "true", 4) == 0 ||
                    HasOpenTypeCFFTag(data);
  const bool type1 = file->FileKind == CPDFFontFile::fkType1 && (data[0] == '%' || data[0] == 0x80);
  const std::string plain = PlainBaseName(imported);
  // Which metrics the embedded program itself gives (before tables are
  // added to it): a font made from it takes the others from the descriptor.
  std::uint32_t tableOffset = 0, tableLength = 0;
  const bool programHasOS2 = sfnt && FindProgramTable(program, "OS/2", tableOffset, tableLength);
  const bool programHasPost = sfnt && FindProgramTable(program, "post", tableOffset, tableLength);
  // A CID font whose stream says OpenType but holds bare CFF data is read
  // as what it holds; the log tells of the wrong subtype, and the program,
  // written back unchanged, gets the subtype that matches its data.
  // Such a program is written back whole, as it came.
  std::vector<std::uint8_t> asImported;
  if (!sfnt && data[0] == 1 && file->Subtype == DRV_FONT::ffsOpenType &&
      imported.GetFontType() == DRV_FONT::ftType0) {
    asImported = program;
    file->Subtype = DRV_FONT::ffsCIDFontType0C;
    RelabelCopiedCIDProgram(owner, imported, "/CIDFontType0C");
    // The message names the OpenType font class and its place, as the
    // rendering side of the same font does.
    owner.ErrLog().AddMessage("source/tarvoni/pdf_opentype", 1288, "Invalid font subtype! Expected an OpenType font!",
                              -1, -1);
  }
  if (!sfnt && !type1) {
    // A bare CFF program is written through an OpenType container made
    // around it: the new text gets a font of its own from the program.
    bool wrapped = false;
    try {
      wrapped = file->FileKind == CPDFFontFile::fkFontFile3 && data[0] == 1 &&
                WrapBareCFF(program, imported, plain.empty() ? std::string("ImportedFont") : plain);
    } catch (const std::bad_alloc&) {
      error = DOCDRV::E_OUT_OF_MEMORY;
      return nullptr;
    }
    if (!wrapped) {
      Log(owner, UnreadableProgramMessage(*file));
      return nullptr;
    }
  }
  if (sfnt && !CompleteTables(program, plain.empty() ? std::string("ImportedFont") : plain)) {
    Log(owner, "The embedded program of an imported font has a damaged table directory; another font is searched");
    return nullptr;
  }
  try {
    DRV_FONT::IFont* merged = nullptr;
    if (type1) {
      merged = imported.GetFontType() == DRV_FONT::ftType0
                   ? LoadMergedType1CIDFont(owner, manager, imported, program, style, size)
                   : LoadMergedType1Font(owner, manager, imported, program, style, size);
    } else if (HasOpenTypeCFFTag(program.data())) {
      // CFF outlines: the CFF table of the program (a bare program is the
      // table of the container made around it).
      std::uint32_t offset = 0, length = 0;
      const bool hasCFF = FindProgramTable(program, "CFF ", offset, length);
      merged = LoadMergedCFFFont(owner, manager, imported, program, style, size);
      if (!merged)
        merged = LoadMergedCFFCIDFont(owner, manager, imported, program, hasCFF ? program.data() + offset : nullptr,
                                      hasCFF ? length : 0, style, size);
    } else if (sfnt) {
      merged = LoadMergedFont(manager, imported, program, style, size);
      if (!merged)
        merged =
            LoadMergedCIDFont(owner, manager, imported, program,
                              plain.empty() ? std::string("ImportedFont") : plain, style, size);
    }
    if (merged) {
      if (auto* cff = dynamic_cast<CPDFOpenType*>(merged); cff && !asImported.empty()) {
        const char* base = imported.GetBaseFontName();
        std::string name = base ? base : "";
        if (!name.empty() && name[0] == '/') name.erase(0, 1);
        cff->KeepProgramWhole(std::move(asImported), name);
      }
      ApplyImportedDescriptorMetrics(*merged, *descriptor, programHasOS2, programHasPost);
      error = 0;
      return merged;
    }
  } catch (const DOCDRV::CDrvException& e) {
    // Codes of the imported font that show one glyph with different
    // widths: no program written for the font can agree with all of them.
    if (e.Code() == DOCDRV::E_OUT_OF_MEMORY || e.Code() == DRV_FONT::E_INCONSISTENT_WIDTHS) {
      error = e.Code();
      return nullptr;
    }
    Log(owner, "The embedded program of an imported font cannot take new glyphs; new text gets a font of its own");
  } catch (const std::bad_alloc&) {
    error = DOCDRV::E_OUT_OF_MEMORY;
    return nullptr;
  }
  std::int32_t rc = 0;
  DRV_FONT::IFont* font =
      manager.LoadFontFromBuffer(program.data(), static_cast<std::uint32_t>(program.size()), 0, style, size, true,
                                 codePage, rc);
  if (!font) {
    error = rc == DOCDRV::E_OUT_OF_MEMORY ? rc : kNoUsableProgram;
    Log(owner, "The embedded program of an imported font cannot be loaded for new text; another font is searched");
    return nullptr;
  }
  // The new font is found through the imported one only, never by its own
  // name: the subset it holds is not the whole font the name promises.
  font->SetExcludedFromReuse();
  ApplyImportedDescriptorMetrics(*font, *descriptor, programHasOS2, programHasPost);
  Log(owner,
      "New text with an imported font is written with a font of its own: its program cannot take "
      "new glyphs into the imported font");
  imported.SetDelegateFont(font);
  error = 0;
  return font;
}

} // namespace Tarvoni
