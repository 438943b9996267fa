// Embedding an installed TrueType program into an imported simple font
// that was written without one. The whole program goes into the font's
// descriptor as /FontFile2; its horizontal metrics are rewritten so that
// every glyph the font's codes reach advances by the dictionary's /Widths:
// the text keeps its layout and the widths agree with the program.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "font/drv_sfnt_read.h"
#include "foundation/drv_crc32.h"
#include "foundation/drv_object_types.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/document/conformance_checks.h"
#include "tarvoni/api/document/conformance_font_embedding.h"
#include "tarvoni/document/imported_value.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/document/pdf_imported_object.h"
#include "tarvoni/fonts/imported/pdf_ansi_font_base.h"
#include "tarvoni/fonts/pdf_font_kinds.h"
#include "tarvoni/fonts/pdf_font_manager.h"
#include "tarvoni/fonts/pdf_host_font_list.h"

namespace Tarvoni {
namespace conformance {

namespace {

using DRV_FONT::GetU16;
using DRV_FONT::GetU32;
using DRV_FONT::PutU16;
using DRV_FONT::PutU32;

constexpr std::int32_t kTrueTypeNonsymbolic = 32;
constexpr std::int32_t kTrueTypeSymbolic = 4;

// Largest program read: anything bigger is not a font to embed whole.
constexpr std::size_t kMaxTrueTypeProgram = 64u << 20;

struct TSfntTable {
  std::uint32_t Tag = 0;
  std::vector<std::uint8_t> Data;
};

std::uint32_t TagOf(const char* name) {
  return static_cast<std::uint32_t>(static_cast<std::uint8_t>(name[0])) << 24 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(name[1])) << 16 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(name[2])) << 8 | static_cast<std::uint8_t>(name[3]);
}

// The tables of a glyf-based sfnt file (not a collection, not CFF); false
// for anything else or a directory that points outside the file.
bool ReadSfntTables(const std::vector<std::uint8_t>& file, std::vector<TSfntTable>& tables) {
  if (file.size() < 12 || GetU32(file.data()) != 0x00010000u) return false;
  const std::uint32_t count = GetU16(file.data() + 4);
  if (count == 0 || 12 + 16ull * count > file.size()) return false;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint8_t* record = file.data() + 12 + 16 * i;
    const std::uint64_t offset = GetU32(record + 8), length = GetU32(record + 12);
    if (offset + length > file.size()) return false;
    TSfntTable table;
    table.Tag = GetU32(record);
    table.Data.assign(file.begin() + static_cast<std::ptrdiff_t>(offset),
                      file.begin() + static_cast<std::ptrdiff_t>(offset + length));
    tables.push_back(std::move(table));
  }
  return true;
}

TSfntTable* FindTable(std::vector<TSfntTable>& tables, const char* name) {
  const std::uint32_t tag = TagOf(name);
  for (TSfntTable& t : tables)
    if (t.Tag == tag) return &t;
  return nullptr;
}

// The OS/2 table's fsType: "restricted licence embedding" (bit 1) without
// a bit that allows some embedding (preview and print, editable) forbids
// the program to travel in a document, as the font list reads it.
bool LicenceForbidsEmbedding(std::vector<TSfntTable>& tables) {
  const TSfntTable* os2 = FindTable(tables, "OS/2");
  if (!os2 || os2->Data.size() < 10) return false;
  const std::uint16_t fsType = GetU16(os2->Data.data() + 8);
  return (fsType & 0x2) != 0 && (fsType & 0xC) == 0;
}

// The glyph of a Unicode value through the (3,1) format 4 subtable; 0
// (the missing glyph) when there is none.
std::uint16_t UnicodeGlyph(const std::vector<std::uint8_t>& cmap, std::uint16_t unicode) {
  if (cmap.size() < 4) return 0;
  const std::uint32_t subtables = GetU16(cmap.data() + 2);
  for (std::uint32_t i = 0; i < subtables && 4 + 8ull * (i + 1) <= cmap.size(); ++i) {
    const std::uint8_t* record = cmap.data() + 4 + 8 * i;
    if (GetU16(record) != 3 || GetU16(record + 2) != 1) continue;
    const std::uint64_t at = GetU32(record + 4);
    if (at + 14 > cmap.size() || GetU16(cmap.data() + at) != 4) continue;
    const std::uint64_t length = std::min<std::uint64_t>(GetU16(cmap.data() + at + 2), cmap.size() - at);
    const std::uint32_t segments = GetU16(cmap.data() + at + 6) / 2;
    const std::uint64_t ends = at + 14, starts = ends + 2ull * segments + 2, deltas = starts + 2ull * segments,
                        ranges = deltas + 2ull * segments;
    if (ranges + 2ull * segments > at + length) continue;
    for (std::uint32_t s = 0; s < segments; ++s) {
      const std::uint16_t end = GetU16(cmap.data() + ends + 2 * s), start = GetU16(cmap.data() + starts + 2 * s);
      if (unicode > end) continue;
      if (unicode < start) return 0;
      const std::uint16_t delta = GetU16(cmap.data() + deltas + 2 * s);
      const std::uint16_t range = GetU16(cmap.data() + ranges + 2 * s);
      if (range == 0) return static_cast<std::uint16_t>(unicode + delta);
      const std::uint64_t glyphAt = ranges + 2 * s + range + 2ull * (unicode - start);
      if (glyphAt + 2 > at + length) return 0;
      const std::uint16_t glyph = GetU16(cmap.data() + glyphAt);
      return glyph ? static_cast<std::uint16_t>(glyph + delta) : 0;
    }
  }
  return 0;
}

// The file with its tables, in their order, each at a four-byte boundary.
std::vector<std::uint8_t> WriteSfnt(const std::vector<TSfntTable>& tables) {
  const std::uint16_t count = static_cast<std::uint16_t>(tables.size());
  std::uint16_t power = 1, log2 = 0;
  while (power * 2 <= count) power = static_cast<std::uint16_t>(power * 2), ++log2;
  std::vector<std::uint8_t> out(12 + 16u * count, 0);
  PutU32(out.data(), 0x00010000u);
  PutU16(out.data() + 4, count);
  PutU16(out.data() + 6, static_cast<std::uint16_t>(power * 16));
  PutU16(out.data() + 8, log2);
  PutU16(out.data() + 10, static_cast<std::uint16_t>(count * 16 - power * 16));
  for (std::uint16_t i = 0; i < count; ++i) {
    const TSfntTable& t = tables[i];
    std::vector<std::uint8_t> padded = t.Data;
    padded.resize((padded.size() + 3) & ~static_cast<std::size_t>(3), 0);
    std::uint32_t sum = 0;
    for (std::size_t k = 0; k < padded.size(); k += 4) sum += GetU32(padded.data() + k);
    std::uint8_t* record = out.data() + 12 + 16 * i;
    PutU32(record, t.Tag);
    PutU32(record + 4, sum);
    PutU32(record + 8, static_cast<std::uint32_t>(out.size()));
    PutU32(record + 12, static_cast<std::uint32_t>(t.Data.size()));
    out.insert(out.end(), padded.begin(), padded.end());
  }
  return out;
}

bool ReadProgramFile(const std::string& path, std::vector<std::uint8_t>& out) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  std::uint8_t buffer[65536];
  std::size_t n = 0;
  bool ok = true;
  while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0) {
    out.insert(out.end(), buffer, buffer + n);
    if (out.size() > kMaxTrueTypeProgram) {
      ok = false;
      break;
    }
  }
  std::fclose(file);
  return ok && !out.empty();
}

// Encodings a non-symbolic TrueType font may name.
bool HasTrueTypeEncoding(const CImportedValue& dict) {
  const CImportedValue encoding = dict.Get("/Encoding");
  const CImportedValue base = encoding.IsDict() ? encoding.Get("/BaseEncoding") : encoding;
  return base.IsName("/WinAnsiEncoding") || base.IsName("/MacRomanEncoding");
}

// The installed TrueType face the font's name stands for: by PostScript
// name first (spaces and a subset tag ignored), then by family and style,
// also with the family and style parsed from a "Family-Style" name. Only an
// exact face counts: another weight or slant would draw other glyphs.
const CHostFont* FindInstalledFace(CPDF& pdf, const DRV_FONT::IFont& font, const std::string& baseFont) {
  std::string name = baseFont;
  if (!name.empty() && name[0] == '/') name.erase(0, 1);
  if (name.size() > 7 && name[6] == '+') name.erase(0, 7);
  if (name.empty()) return nullptr;
  CHostFontList& hosts = pdf.HostFonts();
  hosts.ScanFiles();
  const CHostFontFamilies& list = hosts.List(fbtTrueType);
  auto key = [](const std::string& text) {
    std::uint32_t state = 0xFFFFFFFFu;
    return DOCDRV::CRC32Str(state, DOCDRV::crcNoSpaces, text.c_str());
  };
  if (const CHostFont* face = CHostFontList::FindHostFamily(list, DOCDRV::crcNoSpaces, key(name), smPostScriptName))
    return face;
  std::uint32_t style = font.GetStyle();
  std::string family = name;
  const std::size_t dash = name.find('-');
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (CHostFont* head = CHostFontList::FindHostFamily(list, DOCDRV::crcNoSpaces, key(family), smFamilyName)) {
      bool inexact = false;
      const CHostFont* face = CHostFontList::SelectFamilyRecord(head, style, StyleWeight(style), inexact);
      if (face && !inexact) return face;
    }
    if (dash == std::string::npos) break;
    family = name.substr(0, dash);
    const std::string suffix = name.substr(dash + 1);
    const bool bold = suffix.find("Bold") != std::string::npos;
    const bool italic = suffix.find("Italic") != std::string::npos || suffix.find("Oblique") != std::string::npos;
    style = (bold ? DRV_FONT::fsBold : DRV_FONT::fsRegular) | (italic ? DRV_FONT::fsItalic : 0u);
  }
  return nullptr;
}

// A cmap table of one (3,0) format 4 subtable: the code c reaches, as
// U+F000 + c, the glyph of glyphs[c]; codes without glyph (-1) reach none.
// Readers look the codes of a symbolic font up there, with and without the
// U+F000 offset.
std::vector<std::uint8_t> SymbolCmap(const std::int32_t (&glyphs)[256]) {
  struct TSegment {
    std::uint16_t Start, End, Delta;
  };
  std::vector<TSegment> segments;
  for (std::uint32_t code = 0; code < 256; ++code) {
    if (glyphs[code] <= 0 || glyphs[code] > 0xFFFF) continue;
    const auto unicode = static_cast<std::uint16_t>(0xF000 + code);
    const auto delta = static_cast<std::uint16_t>(glyphs[code] - unicode);
    if (!segments.empty() && segments.back().End + 1 == unicode && segments.back().Delta == delta)
      segments.back().End = unicode;
    else
      segments.push_back({unicode, unicode, delta});
  }
  segments.push_back({0xFFFF, 0xFFFF, 1});  // the closing segment, to the missing glyph
  const auto count = static_cast<std::uint16_t>(segments.size());
  std::uint16_t range = 2, selector = 0;
  while (range * 2 <= count * 2) range = static_cast<std::uint16_t>(range * 2), ++selector;
  const std::uint32_t length = 16 + 8u * count;
  std::vector<std::uint8_t> table(12 + length, 0);
  PutU16(table.data() + 2, 1);        // one subtable
  PutU16(table.data() + 4, 3);        // Microsoft
  PutU16(table.data() + 6, 0);        // symbol
  PutU32(table.data() + 8, 12);       // right after the directory
  std::uint8_t* sub = table.data() + 12;
  PutU16(sub, 4);
  PutU16(sub + 2, static_cast<std::uint16_t>(length));
  PutU16(sub + 6, static_cast<std::uint16_t>(count * 2));
  PutU16(sub + 8, range);
  PutU16(sub + 10, selector);
  PutU16(sub + 12, static_cast<std::uint16_t>(count * 2 - range));
  for (std::uint16_t i = 0; i < count; ++i) {
    PutU16(sub + 14 + 2 * i, segments[i].End);
    PutU16(sub + 16 + 2 * count + 2 * i, segments[i].Start);
    PutU16(sub + 16 + 4 * count + 2 * i, segments[i].Delta);
    // idRangeOffset stays 0: the glyph is the code plus the delta.
  }
  return table;
}

} // namespace

std::int32_t GiveProgramCodeCmap(CPDF& pdf, DRV_FONT::IFont& font, const std::int32_t (&glyphs)[256]) {
  auto* simple = dynamic_cast<CPDFAnsiFontBase*>(&font);
  if (!simple) return -1;
  // The codes of a font with an encoding reach their glyphs through the
  // names it gives them: no table of codes can answer for those.
  auto* copy = dynamic_cast<CPDFImportedObject*>(simple->DocumentCopy().Copy());
  if (!copy || !CImportedValue::Of(copy).Get("/Encoding").IsNone()) return -1;
  CPDFImportedObject* descriptor = ImportedFontDescriptor(*copy);
  if (!descriptor) return -1;
  const CImportedValue written = CImportedValue::Of(descriptor);
  std::vector<std::uint8_t> file;
  std::vector<TSfntTable> tables;
  if (!written.Get("/FontFile2").DecodedData(file) || !ReadSfntTables(file, tables) || FindTable(tables, "cmap"))
    return -1;
  TSfntTable cmap;
  cmap.Tag = TagOf("cmap");
  cmap.Data = SymbolCmap(glyphs);
  // The directory stays sorted by tag.
  const auto at = std::find_if(tables.begin(), tables.end(), [&](const TSfntTable& t) { return t.Tag > cmap.Tag; });
  tables.insert(at, std::move(cmap));
  std::vector<std::uint8_t> program = WriteSfnt(tables);
  const auto length1 = static_cast<std::int32_t>(program.size());
  const auto flags = static_cast<std::int32_t>(written.Get("/Flags").Number(0));
  CPDFKeyStore& keys = pdf.Doc().Keys;
  CPDFImportedObject* stream = AdoptImportedObject(pdf, CPDFImportedObject::kStream);
  stream->Data() = std::move(program);
  keys.AddInteger(stream, nullptr, "/Length1", length1);
  SetImportedFontProgram(*descriptor, "/FontFile2", stream, keys);
  // The table is a symbol table: the font says so.
  while (descriptor->RemoveKey("/Flags", 6)) {
  }
  keys.AddInteger(descriptor, nullptr, "/Flags", (flags & ~kTrueTypeNonsymbolic) | kTrueTypeSymbolic);
  return 0;
}

std::int32_t EmbedInstalledTrueType(CPDF& pdf, DRV_FONT::IFont& font) {
  auto* simple = dynamic_cast<CPDFAnsiFontBase*>(&font);
  if (!simple) return -1;
  const CHostFont* face = FindInstalledFace(pdf, font, simple->BaseFont());
  // Collections and OpenType programs are not embedded whole.
  if (!face || face->FileType != 0 || face->FilePath.empty()) return -1;
  return EmbedTrueTypeProgram(pdf, font, face->FilePath.c_str());
}

std::int32_t EmbedTrueTypeProgram(CPDF& pdf, DRV_FONT::IFont& font, const char* programPath) {
  auto* simple = dynamic_cast<CPDFAnsiFontBase*>(&font);
  if (!simple || !programPath || font.GetFontType() == DRV_FONT::ftType3 || simple->IsSymbolic()) return -1;
  auto* copy = dynamic_cast<CPDFImportedObject*>(simple->DocumentCopy().Copy());
  if (!copy || copy->Kind() != CPDFImportedObject::kDictionary) return -1;
  const CImportedValue dict = CImportedValue::Of(copy);
  if (!HasTrueTypeEncoding(dict)) return -1;
  CPDFImportedObject* descriptor = ImportedFontDescriptor(*copy);
  if (!dict.Get("/FontDescriptor").IsNone() && !descriptor) return -1;

  std::vector<std::uint8_t> file;
  std::vector<TSfntTable> tables;
  if (!ReadProgramFile(programPath, file) || !ReadSfntTables(file, tables)) return -1;
  TSfntTable *head = FindTable(tables, "head"), *hhea = FindTable(tables, "hhea"), *hmtx = FindTable(tables, "hmtx"),
             *maxp = FindTable(tables, "maxp"), *cmap = FindTable(tables, "cmap");
  if (!head || !hhea || !hmtx || !maxp || !cmap || !FindTable(tables, "glyf") || head->Data.size() < 54 ||
      hhea->Data.size() < 36 || maxp->Data.size() < 6)
    return -1;
  if (LicenceForbidsEmbedding(tables)) return kEmbeddingNotAllowed;
  const std::uint32_t unitsPerEm = GetU16(head->Data.data() + 18);
  const std::uint32_t glyphCount = GetU16(maxp->Data.data() + 4);
  const std::uint32_t metricCount = GetU16(hhea->Data.data() + 34);
  if (unitsPerEm < 16 || glyphCount == 0 || metricCount == 0 || metricCount > glyphCount ||
      hmtx->Data.size() < 4ull * metricCount + 2ull * (glyphCount - metricCount))
    return -1;

  // Every glyph gets a metric of its own, so that each can take its width.
  std::vector<std::uint16_t> advance(glyphCount), bearing(glyphCount);
  for (std::uint32_t g = 0; g < glyphCount; ++g) {
    const bool full = g < metricCount;
    advance[g] = GetU16(hmtx->Data.data() + 4 * (full ? g : metricCount - 1));
    bearing[g] = GetU16(hmtx->Data.data() + (full ? 4 * g + 2 : 4 * metricCount + 2 * (g - metricCount)));
  }
  simple->BuildUnicodeTable();
  const std::uint16_t* unicode = simple->GetCodeToUnicode();
  const CImportedValue widths = dict.Get("/Widths");
  const double first = dict.Get("/FirstChar").Number(-1);
  std::vector<float> wanted = widths.IsArray() && first >= 0 && first <= 255
                                  ? widths.Numbers(256 - static_cast<std::uint32_t>(first))
                                  : std::vector<float>{};
  std::vector<float> written(256, 0.0f);
  std::map<std::uint16_t, std::uint16_t> taken;  // glyph -> advance set by a code
  for (std::uint32_t code = 0; code < 256; ++code) {
    const std::uint16_t glyph = unicode ? UnicodeGlyph(cmap->Data, unicode[code]) : 0;
    if (glyph == 0 || glyph >= glyphCount) continue;
    const std::size_t at = code - static_cast<std::uint32_t>(std::max(first, 0.0));
    if (!wanted.empty() && code >= first && at < wanted.size() && std::isfinite(wanted[at]) && wanted[at] >= 0 &&
        wanted[at] <= 32767) {
      const long units = std::lround(wanted[at] * unitsPerEm / 1000.0);
      const auto value = static_cast<std::uint16_t>(std::min<long>(units, 0xFFFF));
      // A glyph two codes reach keeps the first code's width.
      if (taken.emplace(glyph, value).second) advance[glyph] = value;
    }
    written[code] = static_cast<float>(advance[glyph] * 1000.0 / unitsPerEm);
  }
  hmtx->Data.assign(4ull * glyphCount, 0);
  for (std::uint32_t g = 0; g < glyphCount; ++g) {
    PutU16(hmtx->Data.data() + 4 * g, advance[g]);
    PutU16(hmtx->Data.data() + 4 * g + 2, bearing[g]);
  }
  PutU16(hhea->Data.data() + 34, static_cast<std::uint16_t>(glyphCount));
  std::vector<std::uint8_t> program = WriteSfnt(tables);
  const std::uint32_t length1 = static_cast<std::uint32_t>(program.size());

  CPDFKeyStore& keys = pdf.Doc().Keys;
  CPDFImportedObject* stream = AdoptImportedObject(pdf, CPDFImportedObject::kStream);
  stream->Data() = std::move(program);
  keys.AddInteger(stream, nullptr, "/Length1", static_cast<std::int32_t>(length1));
  if (!descriptor) {
    // The descriptor's metrics in thousandths of the em, from head and hhea.
    auto scaled = [unitsPerEm](const std::uint8_t* p) {
      return static_cast<std::int32_t>(std::lround(DRV_FONT::GetI16(p) * 1000.0 / unitsPerEm));
    };
    TDescriptorValues values;
    values.FontName = simple->BaseFont().c_str();
    values.Flags = kTrueTypeNonsymbolic;
    for (int i = 0; i < 4; ++i) values.FontBBox[i] = scaled(head->Data.data() + 36 + 2 * i);
    values.Ascent = scaled(hhea->Data.data() + 4);
    values.Descent = scaled(hhea->Data.data() + 6);
    values.CapHeight = values.Ascent;
    descriptor = AddImportedDescriptor(pdf, *copy, values);
  }
  SetImportedFontProgram(*descriptor, "/FontFile2", stream, keys);
  // The program is the font's: a non-symbolic TrueType font.
  while (descriptor->RemoveKey("/Flags", 6)) {
  }
  keys.AddInteger(descriptor, nullptr, "/Flags", kTrueTypeNonsymbolic);
  if (!dict.Get("/Subtype").IsName("/TrueType")) {
    while (copy->RemoveKey("/Subtype", 8)) {
    }
    keys.AddName(copy, nullptr, "/Subtype", "/TrueType");
  }
  if (wanted.empty()) {
    for (const char* key : {"/FirstChar", "/LastChar", "/Widths"})
      while (copy->RemoveKey(key, static_cast<std::uint32_t>(std::strlen(key)))) {
      }
    keys.AddInteger(copy, nullptr, "/FirstChar", 0);
    keys.AddInteger(copy, nullptr, "/LastChar", 255);
    keys.AddReals(nullptr, keys.AddArray(copy, nullptr, "/Widths"), nullptr, written.data(), 256);
  }
  return 0;
}

} // namespace conformance
} // namespace Tarvoni
