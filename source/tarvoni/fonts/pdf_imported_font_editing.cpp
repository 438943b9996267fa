// The editing font of an imported font. A simple TrueType font whose
// program maps Unicode takes new text into itself: the codes stay the
// imported font's, the subset keeps the glyphs of the imported codes and
// those of new text, and one font object serves the imported pages and
// the new text (CPDFTrueType::BindImportedCodes). Other fonts get an editing font whose
// glyph records start afresh, so the program's glyphs that new text uses
// form a subset of their own, written beside the imported font dictionary
// that the imported pages keep naming. Characters the program lacks are
// missing glyphs as with any other font.
#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "foundation/drv_compr_stream.h"
#include "foundation/drv_exception.h"
#include "foundation/drv_font_name.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/fonts/imported/pdf_ansi_font_base.h"
#include "tarvoni/fonts/imported/pdf_type0.h"
#include "tarvoni/fonts/pdf_font_descriptor.h"
#include "tarvoni/fonts/pdf_font_manager.h"
#include "tarvoni/fonts/pdf_imported_font_editing.h"
#include "tarvoni/fonts/pdf_ifont.h"
#include "tarvoni/fonts/pdf_truetype.h"

namespace Tarvoni {

namespace {

using DOCDRV::MakeErrCode;
// "Error reading font!": the font has no program new text can use.
constexpr std::int32_t kNoUsableProgram = MakeErrCode(DOCDRV::E_FILE_ERROR, 293);
// A program larger than this is taken as damaged.
constexpr std::uint32_t kMaxProgramSize = 64u << 20;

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

// Embedded subsets often leave out the name and post tables, which a
// program loaded for new text needs: they are added, the name being the
// font's /BaseFont. False when the table directory is damaged.
bool CompleteTables(std::vector<std::uint8_t>& program, const std::string& name) {
  const std::uint8_t* data = program.data();
  const std::size_t size = program.size();
  if (size < 12) return false;
  const std::uint32_t count = (std::uint32_t(data[4]) << 8) | data[5];
  if (count == 0 || count > 64 || 12 + 16 * std::size_t(count) > size) return false;
  struct TTable {
    std::uint32_t tag;
    std::vector<std::uint8_t> bytes;
  };
  std::vector<TTable> tables;
  bool hasName = false, hasPost = false;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint8_t* entry = data + 12 + 16 * i;
    const std::uint32_t offset = GetU32(entry + 8), length = GetU32(entry + 12);
    if (offset > size || length > size - offset) return false;
    hasName |= std::memcmp(entry, "name", 4) == 0;
    hasPost |= std::memcmp(entry, "post", 4) == 0;
    tables.push_back({GetU32(entry), std::vector<std::uint8_t>(data + offset, data + offset + length)});
  }
  if (hasName && hasPost) return true;
  if (!hasName) tables.push_back({GetU32(reinterpret_cast<const std::uint8_t*>("name")), MinimalNameTable(name)});
  if (!hasPost) tables.push_back({GetU32(reinterpret_cast<const std::uint8_t*>("post")), MinimalPostTable()});
  std::sort(tables.begin(), tables.end(), [](const TTable& a, const TTable& b) { return a.tag < b.tag; });
  std::vector<std::uint8_t> out(data, data + 4);
  const auto n = static_cast<std::uint32_t>(tables.size());
  PutU16(out, n);
  PutU16(out, 0);
  PutU16(out, 0);
  PutU16(out, 0);
  std::uint32_t offset = 12 + 16 * n;
  for (const TTable& t : tables) {
    PutU32(out, t.tag);
    PutU32(out, 0);
    PutU32(out, offset);
    PutU32(out, static_cast<std::uint32_t>(t.bytes.size()));
    offset += static_cast<std::uint32_t>((t.bytes.size() + 3) & ~std::size_t(3));
  }
  for (const TTable& t : tables) {
    out.insert(out.end(), t.bytes.begin(), t.bytes.end());
    out.resize((out.size() + 3) & ~std::size_t(3), 0);
  }
  program.swap(out);
  return true;
}

void Log(CPDF& owner, const char* message) {
  owner.ErrLog().AddMessage("source/tarvoni/fonts/pdf_imported_font_editing", -1, message, -1, -1);
}

// Whether the text of every code the imported font shows is the
// character its encoding names: the merged font's ToUnicode map is built
// from the encoding, so the imported pages must read the same with it.
bool TextAgreesWithEncoding(CPDFAnsiFontBase& font, const std::uint16_t* unicodes) {
  const std::vector<float>& widths = font.ImportedWidths();
  const std::uint32_t first = font.GetFirstChar();
  for (std::size_t i = 0; i < widths.size() && first + i < 256; ++i) {
    if (!(widths[i] > 0.0f)) continue;
    const auto code = static_cast<std::uint8_t>(first + i);
    const std::uint16_t u = unicodes[code];
    if (u == 0 || (u >= 0xF000 && u <= 0xF8FF)) return false;
    std::uint16_t units[32] = {};
    if (font.TextOfCode(code, units) != 1 || units[0] != u) return false;
  }
  return true;
}

// New text merged into a simple TrueType font of an imported page; null
// when the font or its program does not allow it (a program loaded but not
// bound stays unused in the font list, excluded from reuse).
DRV_FONT::IFont* LoadMergedFont(CPDFFontManager& manager, DRV_FONT::IFont& imported,
                                const std::vector<std::uint8_t>& program, std::uint32_t style, double size) {
  auto* simple = dynamic_cast<CPDFAnsiFontBase*>(&imported);
  if (!simple || imported.GetFontObjectType() != DRV_FONT::fokTrueTypeAnsi) return nullptr;
  if (std::memcmp(program.data(), "OTTO", 4) == 0 || simple->ImportedWidths().empty()) return nullptr;
  simple->BuildUnicodeTable();
  std::uint16_t unicodes[256];
  std::memcpy(unicodes, imported.GetCodeToUnicode(), sizeof(unicodes));
  if (!TextAgreesWithEncoding(*simple, unicodes)) return nullptr;
  std::int32_t rc = 0;
  DRV_FONT::IFont* font = manager.LoadFontFromBuffer(program.data(), static_cast<std::uint32_t>(program.size()), 0,
                                                     style, size, true, DRV_FONT::fcp1252, rc);
  auto* trueType = dynamic_cast<CPDFTrueType*>(font);
  if (!trueType) return nullptr;
  const std::vector<float>& widths = simple->ImportedWidths();
  const std::uint32_t first = simple->GetFirstChar();
  const std::uint32_t last = first + static_cast<std::uint32_t>(widths.size()) - 1;
  if (!trueType->BindImportedCodes(unicodes, widths.data(), first, last)) {
    font->SetExcludedFromReuse();
    return nullptr;
  }
  imported.SetDelegateFont(font);
  simple->DocumentCopy().SetReplacement(font);
  return font;
}

} // namespace

DRV_FONT::IFont* FindImportedFont(CPDF& owner, std::int32_t keyVariant, std::uint32_t key) {
  if (!owner.HasDocument()) return nullptr;
  for (DRV_FONT::IFont* font : owner.Doc().ImportedFonts) {
    if (!font) continue;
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
                                            std::int32_t& error) {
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
                    std::memcmp(data, "OTTO", 4) == 0;
  const bool type1 = file->FileKind == CPDFFontFile::fkType1 && (data[0] == '%' || data[0] == 0x80);
  if (!sfnt && !type1) {
    // Bare CFF programs are written only through an OpenType container.
    Log(owner, "The embedded program of an imported font is bare CFF data, which new text cannot use; "
        "another font is searched");
    return nullptr;
  }
  const std::string plain = PlainBaseName(imported);
  if (sfnt && !CompleteTables(program, plain.empty() ? std::string("ImportedFont") : plain)) {
    Log(owner, "The embedded program of an imported font has a damaged table directory; another font is searched");
    return nullptr;
  }
  try {
    if (sfnt) {
      if (DRV_FONT::IFont* merged = LoadMergedFont(manager, imported, program, style, size)) {
        error = 0;
        return merged;
      }
    }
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
  imported.SetDelegateFont(font);
  error = 0;
  return font;
}

} // namespace Tarvoni
