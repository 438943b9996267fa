#include "tarvoni/render/font_glyph_store.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "font/drv_cff.h"
#include "font/drv_cmap.h"
#include "font/drv_font_metrics.h"
#include "font/drv_font_stream.h"
#include "font/drv_glyph_manager.h"
#include "font/drv_glyph_names.h"
#include "font/drv_opentype.h"
#include "font/drv_truetype.h"
#include "font/drv_truetype_outline.h"
#include "font/drv_type1.h"
#include "foundation/drv_errlog.h"
#include "foundation/drv_exception.h"
#include "tarvoni/document/pdf_encoding.h"
#include "tarvoni/fonts/imported/pdf_ansi_font_base.h"
#include "tarvoni/fonts/imported/pdf_cid_font_base.h"
#include "tarvoni/fonts/imported/pdf_type0.h"
#include "tarvoni/fonts/pdf_font_descriptor.h"
#include "tarvoni/fonts/pdf_ifont.h"
#include "tarvoni/fonts/pdf_opentype.h"
#include "tarvoni/fonts/pdf_simple_truetype_glyphs.h"
#include "tarvoni/fonts/pdf_std_font_substitute.h"
#include "tarvoni/fonts/pdf_system_fonts.h"
#include "tarvoni/fonts/pdf_truetype.h"
#include "tarvoni/fonts/pdf_type1.h"
#include "tarvoni/render/embedded_program_log.h"
#include "tarvoni/render/embedded_truetype_log.h"

namespace Tarvoni {

// The kind of program a font's glyphs come from (a named scope: the entry
// that holds it is seen outside this file).
enum TGlyphProgramKind { pkNone, pkTrueType, pkCFF, pkType1 };

struct TFontIdentity {
  const void* Source = nullptr;
  const void* Program = nullptr;
  std::uint64_t Size = 0;
  std::uint64_t Lengths = 0;
  bool operator==(const TFontIdentity& o) const noexcept {
    return Source == o.Source && Program == o.Program && Size == o.Size && Lengths == o.Lengths;
  }
};

namespace {

// Glyphs a single font may keep: a hostile CID font cannot make the store
// grow without bound.
constexpr std::size_t kMaxGlyphsPerFont = 8192;
// Programs beyond this size are not read for rendering.
constexpr std::uint32_t kMaxProgramSize = 64u << 20;
// A CID font's OpenType program of this many bytes or fewer is not read.
constexpr std::uint32_t kMaxUnreadCIDProgramSize = 9;

bool ReadFontFile(const std::string& path, std::vector<std::uint8_t>& out) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::uint8_t buffer[65536];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof(buffer), f)) > 0 && out.size() < kMaxProgramSize;)
    out.insert(out.end(), buffer, buffer + n);
  std::fclose(f);
  return !out.empty();
}

std::uint32_t FindCFFTable(const std::uint8_t* data, std::uint32_t size) { return FindSfntTable(data, size, "CFF "); }

} // namespace

struct CFontGlyphStore::TFontEntry {
  TGlyphProgramKind Kind = pkNone;
  std::vector<std::uint8_t> Program;
  DRV_FONT::CFontStream Stream;
  // The font's own glyph map, or the one OwnTrueType made (freed with the entry).
  DRV_FONT::IGlyphManager* GlyphMap = nullptr;
  DRV_FONT::TFontMetrics Metrics;
  std::unique_ptr<DRV_FONT::CTrueType> OwnTrueType;
  DRV_FONT::CTrueType* TrueType = nullptr;  // the font's own reader or OwnTrueType
  // The CFF program: one of our own, or the one an OpenType reader holds.
  DRV_FONT::CCFF* CFF = nullptr;
  std::unique_ptr<DRV_FONT::CCFF> OwnCFF;
  std::unique_ptr<DRV_FONT::COpenType> OpenType;
  std::unique_ptr<DRV_FONT::CType1> Type1;
  std::unique_ptr<DRV_FONT::IGlyphManager> Type1Map;
  std::unordered_map<std::string, std::uint16_t> GlyphsByName;  // of a name-keyed CFF program
  double UnitsPerEm = 1000.0;
  std::map<std::uint32_t, std::unique_ptr<DRV_FONT::CGlyphOutline>> Glyphs;  // by glyph id
  // The glyph of each code of a simple font, found once: looking a glyph
  // up by its name in a Type 1 or CFF program costs far more than drawing
  // it. kUnresolved until first use, kNoGlyph when the font has none.
  static constexpr std::int32_t kUnresolved = -2, kNoGlyph = -1;
  std::int32_t CodeGlyphs[256];
  // A composite font without program drawn with an installed TrueType
  // font: its codes reach the glyphs through their Unicode values.
  bool GlyphsByUnicode = false;
  // A composite font the engine made for new text (TrueType or OpenType
  // with CFF outlines): the font tells the program glyph of each code its
  // text wrote.
  bool EngineComposite = false;
  // A simple font the engine made for new text from an OpenType program
  // with CFF outlines: its codes reach the glyphs through their characters
  // and the program's cmap table, as those of a TrueType font do.
  bool EngineSimpleCFF = false;
  // The glyphs come from the program the font itself carries.
  bool Embedded = false;
  // A simple TrueType program without cmap table.
  bool NoCmap = false;
  // A Type 1 font the engine made for new text in an imported composite
  // font: its two-byte codes are the positions of the glyphs in the
  // program.
  bool EngineType1CIDs = false;
  // What the font read its glyphs from, the page it was last checked on
  // and the memory it is estimated to take.
  TFontIdentity Identity;
  std::uint64_t CheckedPage = 0;
  std::size_t Bytes = 0;
  // An installed program standing in for a simple font without program
  // (the host font bound to it, or a standard font's substitute): its
  // glyphs are fitted to the widths the font gives its codes.
  bool FittedSubstitute = false;

  TFontEntry() { std::fill(std::begin(CodeGlyphs), std::end(CodeGlyphs), kUnresolved); }
  TFontEntry(const TFontEntry&) = delete;
  TFontEntry& operator=(const TFontEntry&) = delete;
  // A reader of our own only fills the slot; the map it made is ours.
  ~TFontEntry() {
    if (OwnTrueType || OpenType) delete GlyphMap;
  }
};

CFontGlyphStore::CFontGlyphStore(DOCDRV::CErrLog* log, TSubstituteFinder substitutes)
    : m_Log(log), m_Substitutes(std::move(substitutes)) {}
CFontGlyphStore::~CFontGlyphStore() = default;

namespace {

// What a font reads its glyphs from, as far as it can change while the
// document is open: the reader of a font the engine loaded for new text,
// else the descriptor and the stored program (a program replaced or
// changed in size is read again).
TFontIdentity IdentityOf(DRV_FONT::IFont* font) {
  TFontIdentity id;
  if (auto* engineFont = dynamic_cast<CPDFTrueType*>(font)) {
    id.Source = engineFont->Reader();
    id.Program = font->Glyphs();
    id.Size = engineFont->IsFontFileOpen() ? 1 : 0;
    return id;
  }
  if (auto* engineFont = dynamic_cast<CPDFOpenType*>(font)) {
    id.Source = engineFont->CFFProgram();
    id.Program = font->Glyphs();
    id.Size = engineFont->IsFontFileOpen() ? 1 : 0;
    return id;
  }
  CPDFFontDescriptor* descriptor = font->GetFontDescriptor();
  id.Source = descriptor;
  if (CPDFFontFile* file = descriptor ? descriptor->FontFile : nullptr) {
    id.Program = file;
    id.Size = (std::uint64_t(file->GetSize()) << 2) | std::uint64_t(file->FileKind & 3);
    id.Lengths = (std::uint64_t(std::uint32_t(file->Length1)) << 32) | std::uint32_t(file->Length2);
  }
  return id;
}

std::size_t OutlineBytes(const DRV_FONT::CGlyphOutline& outline) {
  return sizeof(outline) + 64 + outline.Ops().capacity() + outline.Points().capacity() * sizeof(DRV_FONT::TOutlinePoint);
}

} // namespace

void CFontGlyphStore::BeginPage() {
  ++m_Page;
  if (m_Bytes > kMaxBytes) Clear();
}

void CFontGlyphStore::Clear() noexcept {
  const bool dropped = !m_Fonts.empty();
  m_Fonts.clear();
  m_Bytes = 0;
  if (dropped && m_OnDropped) m_OnDropped();
}

bool CFontGlyphStore::StillValid(DRV_FONT::IFont* font, const TFontEntry& e) const {
  // A font that found no program is asked again: the host fonts it may be
  // drawn with can have been added since.
  return e.Kind != pkNone && e.Identity == IdentityOf(font);
}

CFontGlyphStore::TFontEntry* CFontGlyphStore::Entry(DRV_FONT::IFont* font) {
  auto it = m_Fonts.find(font);
  if (it != m_Fonts.end()) {
    TFontEntry* e = it->second.get();
    if (e->CheckedPage == m_Page) return e;
    if (StillValid(font, *e)) {
      e->CheckedPage = m_Page;
      return e;
    }
    const bool hadGlyphs = e->Kind != pkNone;
    m_Bytes -= std::min(m_Bytes, e->Bytes);
    m_Fonts.erase(it);
    if (hadGlyphs && m_OnDropped) m_OnDropped();
  }
  TFontEntry* e = LoadEntry(font);
  ++m_FontsRead;
  e->Identity = IdentityOf(font);
  e->CheckedPage = m_Page;
  e->Bytes = e->Program.size() + (e->Type1 ? std::max(kReaderBytes, e->Program.size()) : 0) +
             e->GlyphsByName.size() * 48 + (e->Kind == pkNone ? 0 : sizeof(TFontEntry));
  if (e->Kind != pkNone && !e->Type1 && e->Program.empty()) e->Bytes += kReaderBytes;
  m_Bytes += e->Bytes;
  return e;
}

CFontGlyphStore::TFontEntry* CFontGlyphStore::LoadEntry(DRV_FONT::IFont* font) {
  auto entry = std::make_unique<TFontEntry>();
  TFontEntry* e = entry.get();
  m_Fonts.emplace(font, std::move(entry));
  // A font the engine loaded for new text reads its program already.
  if (auto* engineFont = dynamic_cast<CPDFTrueType*>(font)) {
    if (engineFont->Reader() && engineFont->IsFontFileOpen() && font->Glyphs()) {
      e->TrueType = engineFont->Reader();
      e->GlyphMap = font->Glyphs();
      e->UnitsPerEm = e->TrueType->GetUnitsPerEm() ? e->TrueType->GetUnitsPerEm() : 1000.0;
      e->Kind = pkTrueType;
      e->EngineComposite = engineFont->IsCIDFont();
    }
    return e;
  }
  // So does one loaded from an OpenType program with CFF outlines: its
  // glyphs are drawn from that program's charstrings.
  if (auto* engineFont = dynamic_cast<CPDFOpenType*>(font)) {
    DRV_FONT::CCFF* program = engineFont->CFFProgram();
    if (program && engineFont->IsFontFileOpen() && font->Glyphs() && program->GlyphCount()) {
      e->CFF = program;
      e->GlyphMap = font->Glyphs();
      e->UnitsPerEm = program->UnitsPerEm() ? program->UnitsPerEm() : 1000.0;
      e->Kind = pkCFF;
      e->EngineComposite = engineFont->IsCIDFont();
      e->EngineSimpleCFF = !e->EngineComposite;
    } else if (m_Log) {
      m_Log->AddMessage("source/tarvoni/render/font_glyph_store", -1,
                        "The font's OpenType program cannot be read for rendering, its text is not drawn", -1, -1);
    }
    return e;
  }
  // A copy of its program is read for drawing: the font's own reader
  // belongs to the text being written.
  if (auto* engineFont = dynamic_cast<CPDFType1*>(font); engineFont && engineFont->IsCIDFont()) {
    auto reader = std::make_unique<DRV_FONT::CType1>();
    std::uint32_t length1 = 0, length2 = 0;
    bool read = false;
    try {
      if (engineFont->Reader() && engineFont->Reader()->WriteProgram(e->Program, length1, length2) == 0) {
        reader->LoadEmbedded(m_Log, e->Program.data(), static_cast<std::uint32_t>(e->Program.size()), length1,
                             length2, e->Metrics, e->Type1Map, false);
        read = reader->GlyphCount() != 0;
      }
    } catch (const DOCDRV::CDrvException&) {
      read = false;
    } catch (const std::bad_alloc&) {
      read = false;
    }
    if (read) {
      e->Type1 = std::move(reader);
      e->UnitsPerEm = e->Type1->UnitsPerEm() ? e->Type1->UnitsPerEm() : 1000.0;
      e->Kind = pkType1;
      e->EngineType1CIDs = true;
    } else if (m_Log) {
      m_Log->AddMessage("source/tarvoni/render/font_glyph_store", -1,
                        "The font's Type 1 program cannot be read for rendering, its text is not drawn", -1, -1);
    }
    return e;
  }
  CPDFFontDescriptor* descriptor = font->GetFontDescriptor();
  CPDFFontFile* file = descriptor ? descriptor->FontFile : nullptr;
  if (!file) {
    LoadSubstitute(font, *e);
    return e;
  }
  const bool loaded = LoadEmbeddedProgram(font, *file, *e);
  // A CID font's OpenType program (as its stream names it) of 9 bytes or
  // fewer is no program at all: it is neither read nor reported.
  const bool openTypeCID =
      font->GetFontType() == DRV_FONT::ftType0 && font->GetFontFileSubtype() == DRV_FONT::ffsOpenTypeC;
  const bool tooShort = openTypeCID && e->Program.size() <= kMaxUnreadCIDProgramSize;
  const bool logged = tooShort || LogEmbeddedTrueTypeLoad(m_Log, *font, e->Program.data(), e->Program.size(), loaded);
  if (!logged) LogEmbeddedProgramLoad(m_Log, *font, *file, e->Program.data(), e->Program.size(), loaded);
  if (loaded) {
    e->Embedded = true;
    return e;
  }
  // The embedded program of such a font is the only source it draws with:
  // when it fails, no other font is searched and its text is not drawn.
  if (openTypeCID) {
    auto none = std::make_unique<TFontEntry>();
    e = none.get();
    m_Fonts[font] = std::move(none);
    return e;
  }
  // A program lost to damage (a file cut short, data that does not decode)
  // is drawn with the substitute its descriptor implies, as for a font
  // without program: the text stays readable.
  auto fresh = std::make_unique<TFontEntry>();
  e = fresh.get();
  m_Fonts[font] = std::move(fresh);
  LoadSubstitute(font, *e);
  return e;
}

bool CFontGlyphStore::LoadEmbeddedProgram(DRV_FONT::IFont* font, CPDFFontFile& file, TFontEntry& e) {
  try {
    DOCDRV::CStream decoded(4096);
    file.DecodeInto(decoded, false, nullptr);
    const std::uint32_t size = decoded.GetSize();
    const std::uint8_t* data = decoded.GetBuffer(0);
    if (!data || size > kMaxProgramSize) return false;
    e.Program.assign(data, data + size);
    if (size < 4) return false;
    if (size <= kMaxUnreadCIDProgramSize && font->GetFontType() == DRV_FONT::ftType0 &&
        font->GetFontFileSubtype() == DRV_FONT::ffsOpenTypeC)
      return false;
    e.Stream.AttachBuffer(e.Program.data(), size);
    // OpenType data with CFF outlines (tagged "OTTO", or "typ1") is read as
    // such whatever stream holds it (a TrueType font's /FontFile2 too), as
    // the glyph tests read it.
    const bool openTypeCFF = std::memcmp(data, "OTTO", 4) == 0 || std::memcmp(data, "typ1", 4) == 0;
    const bool trueType = !openTypeCFF && (file.FileKind == CPDFFontFile::fkTrueType ||
                                           std::memcmp(data, "\0\1\0\0", 4) == 0 ||
                                           std::memcmp(data, "true", 4) == 0);
    if (trueType) {
      e.OwnTrueType = std::make_unique<DRV_FONT::CTrueType>(&e.Stream, &e.GlyphMap, &e.Metrics, m_Log);
      e.TrueType = e.OwnTrueType.get();
      std::uint32_t codePage = 0;
      e.TrueType->OpenEmbedded(nullptr, &codePage, font->GetFontType() == DRV_FONT::ftType0);
      e.UnitsPerEm = e.TrueType->GetUnitsPerEm() ? e.TrueType->GetUnitsPerEm() : 1000.0;
      e.Kind = pkTrueType;
      e.NoCmap = font->GetFontType() != DRV_FONT::ftType0 && !FindSfntTable(data, size, "cmap");
      // /Differences may name glyphs that only the post table knows; without
      // a cmap table the names are how readers find the glyphs.
      const CPDFEncoding* encoding = font->GetEncoding();
      if ((encoding && encoding->HasDifferences) || e.NoCmap) ReadPostGlyphNames(data, size, e.GlyphsByName);
    } else if (openTypeCFF || (file.FileKind == CPDFFontFile::fkFontFile3 && data[0] == 1)) {
      // Bare CFF data, or an OpenType program whose outlines are CFF.
      const std::uint32_t position = data[0] == 1 ? 0 : FindCFFTable(data, size);
      if (data[0] != 1 && !position) return false;
      e.OwnCFF = std::make_unique<DRV_FONT::CCFF>(&e.Stream, nullptr, position);
      e.CFF = e.OwnCFF.get();
      e.CFF->ReadFont();
      e.UnitsPerEm = e.CFF->UnitsPerEm() ? e.CFF->UnitsPerEm() : 1000.0;
      if (!e.CFF->IsCIDKeyed())
        for (std::uint32_t g = 0; g < e.CFF->GlyphCount(); ++g)
          e.GlyphsByName.emplace(e.CFF->GlyphName(static_cast<std::uint16_t>(g)), static_cast<std::uint16_t>(g));
      e.Kind = pkCFF;
    } else if (file.FileKind == CPDFFontFile::fkType1) {
      e.Type1 = std::make_unique<DRV_FONT::CType1>();
      e.Type1->LoadEmbedded(m_Log, data, size, static_cast<std::uint32_t>(file.Length1),
                             static_cast<std::uint32_t>(file.Length2), e.Metrics, e.Type1Map,
                             font->IsSymbolic());
      e.UnitsPerEm = e.Type1->UnitsPerEm() ? e.Type1->UnitsPerEm() : 1000.0;
      e.Kind = pkType1;
    }
    // A program that yields no glyph at all is damaged: nothing is drawn.
    const std::uint32_t glyphs = e.Kind == pkTrueType ? e.TrueType->NumGlyphs()
                                 : e.Kind == pkCFF    ? e.CFF->GlyphCount()
                                 : e.Kind == pkType1  ? e.Type1->GlyphCount()
                                                       : 1;
    if (!glyphs) DRV_FONT::Throw(DOCDRV::E_UNKNOWN_ERROR);
  } catch (const DOCDRV::CDrvException&) {
    return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
  return e.Kind != pkNone;
}

bool CFontGlyphStore::LoadInstalledTrueType(const TSystemFontFile& file, TFontEntry& e) {
  std::vector<std::uint8_t> program;
  if (!ReadFontFile(file.Path, program)) return false;
  e.Program = std::move(program);
  e.Stream.AttachBuffer(e.Program.data(), static_cast<std::uint32_t>(e.Program.size()));
  e.OwnTrueType = std::make_unique<DRV_FONT::CTrueType>(&e.Stream, &e.GlyphMap, &e.Metrics, m_Log);
  // The Unicode cmap subtable: glyphs are looked up by Unicode values.
  std::uint32_t codePage = DRV_FONT::fcpUnicode;
  const std::int32_t rc =
      e.OwnTrueType->Open(nullptr, nullptr, nullptr, false, nullptr, 0, file.Index, false, &codePage, true);
  if (rc < 0 || !e.GlyphMap || !e.OwnTrueType->NumGlyphs()) {
    e.OwnTrueType.reset();
    delete e.GlyphMap;
    e.GlyphMap = nullptr;
    e.Program.clear();
    return false;
  }
  e.TrueType = e.OwnTrueType.get();
  e.UnitsPerEm = e.TrueType->GetUnitsPerEm() ? e.TrueType->GetUnitsPerEm() : 1000.0;
  e.Kind = pkTrueType;
  return true;
}

bool CFontGlyphStore::LoadInstalledType1(const TSystemFontFile& file, bool symbolic, TFontEntry& e) {
  e.Type1 = OpenInstalledType1(file.Path, symbolic, e.Metrics, e.Type1Map);
  if (!e.Type1) return false;
  e.UnitsPerEm = e.Type1->UnitsPerEm() ? e.Type1->UnitsPerEm() : 1000.0;
  e.Kind = pkType1;
  return true;
}

bool CFontGlyphStore::LoadInstalledCFF(const TSystemFontFile& file, TFontEntry& e) {
  std::vector<std::uint8_t> program;
  if (!ReadFontFile(file.Path, program) || program.size() < 4) return false;
  const std::uint32_t size = static_cast<std::uint32_t>(program.size());
  const std::uint32_t position = program[0] == 1 ? 0 : FindCFFTable(program.data(), size);
  if (program[0] != 1 && !position) return false;
  e.Program = std::move(program);
  e.Stream.AttachBuffer(e.Program.data(), size);
  try {
    e.OwnCFF = std::make_unique<DRV_FONT::CCFF>(&e.Stream, nullptr, position);
    e.CFF = e.OwnCFF.get();
    e.CFF->ReadFont();
    // Codes of a simple font reach the glyphs by their names.
    if (e.CFF->IsCIDKeyed() || !e.CFF->GlyphCount()) DRV_FONT::Throw(DOCDRV::E_UNKNOWN_ERROR);
    for (std::uint32_t g = 0; g < e.CFF->GlyphCount(); ++g)
      e.GlyphsByName.emplace(e.CFF->GlyphName(static_cast<std::uint16_t>(g)), static_cast<std::uint16_t>(g));
  } catch (const DOCDRV::CDrvException&) {
    e.CFF = nullptr;
    e.OwnCFF.reset();
    e.GlyphsByName.clear();
    e.Program.clear();
    return false;
  }
  e.UnitsPerEm = e.CFF->UnitsPerEm() ? e.CFF->UnitsPerEm() : 1000.0;
  e.Kind = pkCFF;
  return true;
}

bool CFontGlyphStore::LoadInstalledOpenType(const TSystemFontFile& file, TFontEntry& e) {
  std::vector<std::uint8_t> program;
  if (!ReadFontFile(file.Path, program)) return false;
  e.Program = std::move(program);
  e.Stream.AttachBuffer(e.Program.data(), static_cast<std::uint32_t>(e.Program.size()));
  auto cff = std::make_unique<DRV_FONT::CCFF>(&e.Stream, nullptr);
  DRV_FONT::CCFF* reader = cff.get();
  e.OpenType = std::make_unique<DRV_FONT::COpenType>(&e.Stream, &e.GlyphMap, &e.Metrics, m_Log, std::move(cff));
  // The reader finds the face of a collection, reads the CFF program of
  // its "CFF " table and the Unicode subtable of its cmap table.
  std::uint32_t codePage = DRV_FONT::fcpUnicode;
  const std::int32_t rc =
      e.OpenType->Open(nullptr, nullptr, nullptr, false, nullptr, 0, file.Index, false, &codePage, true);
  if (rc < 0 || !reader->GlyphCount()) {
    delete e.GlyphMap;
    e.GlyphMap = nullptr;
    e.OpenType.reset();
    e.Program.clear();
    return false;
  }
  e.CFF = reader;
  e.UnitsPerEm = e.CFF->UnitsPerEm() ? e.CFF->UnitsPerEm() : 1000.0;
  e.Kind = pkCFF;
  return true;
}

namespace {

// Whether a CID-keyed CFF program's character collection is the font's:
// then a CID names the same character in both.
bool SameCollection(const DRV_FONT::CCFF& cff, const CPDFType0& font) {
  if (!cff.IsCIDKeyed() || !font.Descendant) return false;
  const TCIDSystemInfo& info = font.Descendant->CIDSystemInfo;
  return cff.GetString(cff.TopDict().Registry) == info.Registry &&
         cff.GetString(cff.TopDict().Ordering) == info.Ordering;
}

} // namespace

void CFontGlyphStore::LoadCIDSubstitute(CPDFType0& font, TFontEntry& e) {
  const TSystemFontFile file = m_Substitutes ? m_Substitutes(font) : TSystemFontFile();
  if (file.Found() && file.Format == TSystemFontFormat::TrueType && LoadInstalledTrueType(file, e)) {
    e.GlyphsByUnicode = true;
    return;
  }
  // OpenType fonts with CFF outlines (the common CJK families): a program
  // of the font's own collection is reached by CID through its charset,
  // any other (Adobe-Identity, name-keyed) by the codes' Unicode values
  // through its cmap table.
  if (file.Found() && file.Format == TSystemFontFormat::CFF && LoadInstalledOpenType(file, e)) {
    e.GlyphsByUnicode = !SameCollection(*e.CFF, font);
    if (!e.GlyphsByUnicode || e.GlyphMap) return;
    e.Kind = pkNone;  // neither a CID nor a Unicode value reaches its glyphs
  }
  if (m_Log)
    m_Log->AddMessage("source/tarvoni/render/font_glyph_store", -1,
                      "No substitute font is installed for a composite font without program", -1, -1);
}

bool CFontGlyphStore::LoadAltFont(DRV_FONT::IFont& font, TFontEntry& e) {
  const TSystemFontFile file = m_Substitutes ? m_Substitutes(font) : TSystemFontFile();
  if (!file.Found()) return false;
  switch (file.Format) {
    case TSystemFontFormat::TrueType: return LoadInstalledTrueType(file, e);
    case TSystemFontFormat::CFF: return LoadInstalledCFF(file, e);
    case TSystemFontFormat::Type1: return LoadInstalledType1(file, font.IsSymbolic(), e);
    case TSystemFontFormat::Any: break;
  }
  return false;
}

void CFontGlyphStore::LoadSubstitute(DRV_FONT::IFont* font, TFontEntry& e) {
  if (auto* composite = dynamic_cast<CPDFType0*>(font)) {
    LoadCIDSubstitute(*composite, e);
    return;
  }
  if (font->GetFontType() == DRV_FONT::ftType3) return;
  // An imported font carries the standard font chosen for it at import; a
  // standard font the engine made for new text is one itself.
  std::int32_t index = -1;
  if (auto* simple = dynamic_cast<CPDFAnsiFontBase*>(font)) {
    index = simple->SubstituteIndex();
    // A font whose embedded program cannot be read had none chosen at
    // import: the standard font its name and descriptor imply stands in.
    if (index < 0)
      index = GetStdFontSubstitute(simple->BaseFont().c_str(), static_cast<std::uint32_t>(simple->BaseFont().size()),
                                   simple->GetFontDescriptor());
    // A font the file names (not one of the standard fonts) is drawn with
    // the host font the engine binds to it, as other readers draw it with
    // the installed font of that name; the standard font chosen at import
    // stands in otherwise. Either is fitted to the font's widths.
    if (LoadAltFont(*font, e)) {
      e.FittedSubstitute = true;
      return;
    }
  } else if (font->IsStandardFont()) {
    index = font->GetStdFontIndex();
  }
  if (index < 0) return;
  e.Type1 = OpenStdFontSubstitute(index, font->IsSymbolic(), e.Metrics, e.Type1Map);
  if (!e.Type1) {
    if (m_Log) m_Log->AddMessage("source/tarvoni/render/font_glyph_store", -1,
                                 "No substitute font is installed for a font without program", -1, -1);
    return;
  }
  e.UnitsPerEm = e.Type1->UnitsPerEm() ? e.Type1->UnitsPerEm() : 1000.0;
  e.Kind = pkType1;
  e.FittedSubstitute = true;
}

std::int32_t CFontGlyphStore::SimpleGlyph(DRV_FONT::IFont* font, TFontEntry& entry, std::uint8_t code) {
  TFontEntry* e = &entry;
  std::uint32_t glyph = 0;
  if (e->EngineSimpleCFF) {
    glyph = SimpleTrueTypeGlyph(font, *e->GlyphMap, e->GlyphsByName, code);
  } else if (e->Kind == pkCFF) {
    // A name-keyed program finds the glyph by the name the font's encoding
    // gives the code, else by its own encoding. /Differences name the glyph
    // of every code they list, also above /LastChar: the encoding, not the
    // width table, says what a code shows (as other readers draw it and as
    // its extracted text reads).
    std::string buffer;
    const char* name = e->GlyphsByName.empty() ? nullptr : CodeGlyphName(font, code, buffer);
    auto named = name ? e->GlyphsByName.find(name) : e->GlyphsByName.end();
    glyph = named != e->GlyphsByName.end() ? named->second : e->CFF->CodeToGlyph(code);
  } else if (e->Kind == pkType1) {
    // By the name the font's encoding gives the code, else by the program's
    // own encoding; a code neither names draws the program's .notdef (or
    // nothing), never whatever glyph the program happens to hold first. A
    // symbolic font without /Encoding shows its codes through its program's
    // own encoding alone, as readers draw it and its glyph tests answer.
    const bool builtIn =
        e->Embedded && !font->GetEncoding() && (font->GetDescriptorFlags() & fdSymbolic) != 0;
    std::string buffer;
    const char* name = builtIn ? nullptr : CodeGlyphName(font, code, buffer);
    std::int32_t found = name ? e->Type1->FindGlyph(name) : -1;
    if (found < 0 && e->Type1->EncodingName(code)) found = e->Type1->FindGlyph(e->Type1->EncodingName(code));
    if (found < 0) found = e->Type1->FindGlyph(".notdef");
    return found < 0 ? TFontEntry::kNoGlyph : found;
  } else if (e->GlyphMap) {
    glyph = SimpleTrueTypeGlyph(font, *e->GlyphMap, e->GlyphsByName, code);
  } else if (e->Kind == pkTrueType) {
    // A program without a usable cmap table: codes are glyph ids, as
    // other readers take them.
    glyph = code;
  }
  return static_cast<std::int32_t>(glyph);
}

bool CFontGlyphStore::GlyphOfCode(DRV_FONT::IFont* font, TFontEntry& entry, const std::uint8_t* code,
                                  std::uint32_t length, std::uint32_t& glyph) {
  TFontEntry* e = &entry;
  glyph = 0;
  auto* type0 = dynamic_cast<CPDFType0*>(font);
  if (e->EngineType1CIDs) {
    if (length < 2) return false;
    glyph = (std::uint32_t(code[0]) << 8) | code[1];
    return glyph < e->Type1->GlyphCount();
  }
  if (e->EngineComposite) {
    std::uint16_t id = 0;
    if (!static_cast<CPDFFontBase*>(font)->ProgramGlyphOfCode(code, length, id)) return false;
    glyph = id;
  } else if (type0 && e->GlyphsByUnicode) {
    double width = 0;
    std::uint32_t unicode = 0, used = 0, characters = 0;
    if (type0->MeasureChar(code, length, width, unicode, used, characters, 0, 0, 100) < 0 || !unicode) return false;
    glyph = e->GlyphMap->GetGlyph(unicode);
  } else if (type0) {
    if (type0->LoadMaps() < 0 || !type0->CMaps().First) return false;
    std::uint32_t cid = 0;
    type0->CMaps().First->DecodeCode(code, static_cast<std::int32_t>(length), cid);
    glyph = type0->Descendant ? type0->Descendant->GlyphOf(cid) : cid;
    if (e->Kind == pkCFF) glyph = e->CFF->IsCIDKeyed() ? e->CFF->CIDToGID(cid) : cid;
  } else {
    std::int32_t& known = e->CodeGlyphs[code[0]];
    if (known == TFontEntry::kUnresolved) known = SimpleGlyph(font, *e, code[0]);
    if (known == TFontEntry::kNoGlyph) return false;
    glyph = static_cast<std::uint32_t>(known);
  }
  return true;
}

bool CFontGlyphStore::LacksGlyph(DRV_FONT::IFont* font, const std::uint8_t* code, std::uint32_t length) {
  if (!font || !code || !length || font->GetFontType() == DRV_FONT::ftType3) return false;
  // No substitute is looked for a font without program.
  const CPDFFontDescriptor* descriptor = font->GetFontDescriptor();
  if (!descriptor || !descriptor->FontFile) return false;
  TFontEntry* e = Entry(font);
  // Only a program the file carries can lack a glyph: a substitute or a
  // font the engine embeds for its own text is another matter.
  if (!e->Embedded || e->EngineComposite) return false;
  // A simple TrueType program without cmap table has its codes resolved
  // by the glyph names of its post table, or taken as glyph ids, as the
  // cmap table a conversion gives it says: a code lacks its glyph when
  // neither finds one.
  if (e->NoCmap) {
    if (length != 1 || !e->TrueType) return false;
    return NoCmapCodeGlyph(font, e->GlyphsByName, e->TrueType->NumGlyphs(), code[0]) < 0;
  }
  std::uint32_t glyph = 0;
  if (!GlyphOfCode(font, *e, code, length, glyph)) return true;
  // The program's .notdef stands for a glyph it does not have.
  switch (e->Kind) {
    case pkTrueType: return glyph == 0 || glyph >= e->TrueType->NumGlyphs();
    case pkCFF: return glyph == 0 || glyph >= e->CFF->GlyphCount();
    case pkType1: {
      const std::int32_t notdef = e->Type1->FindGlyph(".notdef");
      return glyph >= e->Type1->GlyphCount() || (notdef >= 0 && glyph == static_cast<std::uint32_t>(notdef));
    }
    default: return false;
  }
}

bool CFontGlyphStore::NoCmapCodeGlyphs(DRV_FONT::IFont* font, std::int32_t (&glyphs)[256]) {
  if (!font || font->GetFontType() == DRV_FONT::ftType3 || font->GetFontType() == DRV_FONT::ftType0) return false;
  const CPDFFontDescriptor* descriptor = font->GetFontDescriptor();
  if (!descriptor || !descriptor->FontFile) return false;
  TFontEntry* e = Entry(font);
  if (!e->Embedded || e->EngineComposite || !e->NoCmap || !e->TrueType) return false;
  for (std::uint32_t code = 0; code < 256; ++code)
    glyphs[code] = NoCmapCodeGlyph(font, e->GlyphsByName, e->TrueType->NumGlyphs(), static_cast<std::uint8_t>(code));
  return true;
}

bool CFontGlyphStore::Outline(DRV_FONT::IFont* font, const std::uint8_t* code, std::uint32_t length,
                              const DRV_FONT::CGlyphOutline*& outline, double& unitsPerEm) {
  if (!font || !code || !length) return false;
  TFontEntry* e = Entry(font);
  if (e->Kind == pkNone) return false;
  // The glyph of the code.
  std::uint32_t glyph = 0;
  if (!GlyphOfCode(font, *e, code, length, glyph)) return false;
  // Fitted glyphs depend on the width of their code as well.
  const std::uint32_t key = e->FittedSubstitute ? (static_cast<std::uint32_t>(code[0]) + 1) << 16 | glyph : glyph;
  auto found = e->Glyphs.find(key);
  if (found == e->Glyphs.end()) {
    if (e->Glyphs.size() >= kMaxGlyphsPerFont) {
      for (const auto& kept : e->Glyphs) {
        const std::size_t bytes = std::min(OutlineBytes(*kept.second), std::min(m_Bytes, e->Bytes));
        m_Bytes -= bytes;
        e->Bytes -= bytes;
      }
      e->Glyphs.clear();
    }
    auto shape = std::make_unique<DRV_FONT::CGlyphOutline>();
    double advance = 0;  // the glyph's own, in the outline's units
    try {
      if (e->Kind == pkTrueType) {
        std::int32_t units = 0;
        if (glyph >= e->TrueType->NumGlyphs() ||
            !DRV_FONT::LoadTrueTypeGlyphOutline(*e->TrueType, static_cast<std::uint16_t>(glyph), *shape, m_Log,
                                                &units))
          shape->Clear();
        advance = units;
      } else if (e->Kind == pkType1) {
        DRV_FONT::TGlyphMetrics metrics{};
        if (glyph >= e->Type1->GlyphCount() || e->Type1->LoadGlyphOutline(m_Log, glyph, metrics, *shape) < 0)
          shape->Clear();
        advance = metrics.AdvanceX * e->UnitsPerEm / 1000.0;
      } else {
        if (glyph >= e->CFF->GlyphCount()) shape->Clear();
        else advance = e->CFF->LoadGlyphOutline(static_cast<std::uint16_t>(glyph), *shape, m_Log);
      }
    } catch (const DOCDRV::CDrvException&) {
      shape->Clear();
    }
    // A program standing in for one the file does not carry keeps to the
    // advance the font gives the code, whatever kind of program it is.
    if (e->FittedSubstitute) {
      std::uint32_t width = 0;
      bool fitted = false;
      try {
        fitted = font->GetCharWidth(code, 1, 0, width) == 1;
      } catch (const DOCDRV::CDrvException&) {
        // A replacement set for the font may refuse the code's width for
        // the text it writes; the page still shows the width the font
        // gives the code, and drawing never ends the document.
        fitted = width > 0;
      }
      if (fitted) DecodeFittedOutline(*shape, advance, width * e->UnitsPerEm / 1000.0);
    }
    const std::size_t bytes = OutlineBytes(*shape);
    found = e->Glyphs.emplace(key, std::move(shape)).first;
    e->Bytes += bytes;
    m_Bytes += bytes;
  }
  outline = found->second.get();
  unitsPerEm = e->UnitsPerEm;
  return !outline->IsEmpty();
}

} // namespace Tarvoni
