#include "tarvoni/render/font_glyph_store.h"

#include <cstring>
#include <new>
#include <vector>

#include "font/drv_cff.h"
#include "font/drv_cmap.h"
#include "font/drv_font_metrics.h"
#include "font/drv_font_stream.h"
#include "font/drv_glyph_manager.h"
#include "font/drv_truetype.h"
#include "font/drv_truetype_outline.h"
#include "foundation/drv_errlog.h"
#include "foundation/drv_exception.h"
#include "tarvoni/fonts/imported/pdf_type0.h"
#include "tarvoni/fonts/pdf_font_descriptor.h"
#include "tarvoni/fonts/pdf_ifont.h"
#include "tarvoni/fonts/pdf_truetype.h"

namespace Tarvoni {

namespace {

enum TProgramKind { pkNone, pkTrueType, pkCFF };

// Glyphs a single font may keep: a hostile CID font cannot make the store
// grow without bound.
constexpr std::size_t kMaxGlyphsPerFont = 8192;
// Programs beyond this size are not read for rendering.
constexpr std::uint32_t kMaxProgramSize = 64u << 20;

} // namespace

struct CFontGlyphStore::TFontEntry {
  TProgramKind Kind = pkNone;
  std::vector<std::uint8_t> Program;
  DRV_FONT::CFontStream Stream;
  DRV_FONT::IGlyphManager* GlyphMap = nullptr;  // owned by the TrueType reader
  DRV_FONT::TFontMetrics Metrics;
  std::unique_ptr<DRV_FONT::CTrueType> OwnTrueType;
  DRV_FONT::CTrueType* TrueType = nullptr;  // the font's own reader or OwnTrueType
  std::unique_ptr<DRV_FONT::CCFF> CFF;
  double UnitsPerEm = 1000.0;
  std::map<std::uint32_t, std::unique_ptr<DRV_FONT::CGlyphOutline>> Glyphs;  // by glyph id
};

CFontGlyphStore::CFontGlyphStore(DOCDRV::CErrLog* log) : m_Log(log) {}
CFontGlyphStore::~CFontGlyphStore() = default;

CFontGlyphStore::TFontEntry* CFontGlyphStore::Entry(DRV_FONT::IFont* font) {
  auto it = m_Fonts.find(font);
  if (it != m_Fonts.end()) return it->second.get();
  auto entry = std::make_unique<TFontEntry>();
  TFontEntry* e = entry.get();
  m_Fonts.emplace(font, std::move(entry));
  // A font the engine loaded for new text reads its program already.
  if (auto* engineFont = dynamic_cast<CPDFTrueType*>(font)) {
    if (engineFont->Reader() && engineFont->IsFontFileOpen() && !engineFont->IsCIDFont() && font->Glyphs()) {
      e->TrueType = engineFont->Reader();
      e->GlyphMap = font->Glyphs();
      e->UnitsPerEm = e->TrueType->GetUnitsPerEm() ? e->TrueType->GetUnitsPerEm() : 1000.0;
      e->Kind = pkTrueType;
    }
    return e;
  }
  CPDFFontDescriptor* descriptor = font->GetFontDescriptor();
  CPDFFontFile* file = descriptor ? descriptor->FontFile : nullptr;
  if (!file) return e;
  try {
    DOCDRV::CStream decoded(4096);
    file->DecodeInto(decoded, false, nullptr);
    const std::uint32_t size = decoded.GetSize();
    const std::uint8_t* data = decoded.GetBuffer(0);
    if (!data || size < 4 || size > kMaxProgramSize) return e;
    e->Program.assign(data, data + size);
    e->Stream.AttachBuffer(e->Program.data(), size);
    const bool trueType = file->FileKind == CPDFFontFile::fkTrueType ||
                          (size >= 4 && (std::memcmp(data, "\0\1\0\0", 4) == 0 || std::memcmp(data, "true", 4) == 0));
    if (trueType) {
      e->OwnTrueType = std::make_unique<DRV_FONT::CTrueType>(&e->Stream, &e->GlyphMap, &e->Metrics, m_Log);
      e->TrueType = e->OwnTrueType.get();
      std::uint32_t codePage = 0;
      e->TrueType->OpenEmbedded(nullptr, &codePage, font->GetFontType() == DRV_FONT::ftType0);
      e->UnitsPerEm = e->TrueType->GetUnitsPerEm() ? e->TrueType->GetUnitsPerEm() : 1000.0;
      e->Kind = pkTrueType;
    } else if (file->FileKind == CPDFFontFile::fkFontFile3 && data[0] == 1) {
      e->CFF = std::make_unique<DRV_FONT::CCFF>(&e->Stream, nullptr, 0);
      e->CFF->ReadFont();
      e->UnitsPerEm = e->CFF->UnitsPerEm() ? e->CFF->UnitsPerEm() : 1000.0;
      e->Kind = pkCFF;
    }
  } catch (const DOCDRV::CDrvException&) {
    e->OwnTrueType.reset();
    e->TrueType = nullptr;
    e->CFF.reset();
    e->Kind = pkNone;
    if (m_Log) m_Log->AddMessage("source/tarvoni/render/font_glyph_store", -1,
                                 "The embedded font program cannot be read for rendering", -1, -1);
  } catch (const std::bad_alloc&) {
    e->Kind = pkNone;
  }
  return e;
}

bool CFontGlyphStore::Outline(DRV_FONT::IFont* font, const std::uint8_t* code, std::uint32_t length,
                              const DRV_FONT::CGlyphOutline*& outline, double& unitsPerEm) {
  if (!font || !code || !length) return false;
  TFontEntry* e = Entry(font);
  if (e->Kind == pkNone) return false;
  // The glyph of the code.
  std::uint32_t glyph = 0;
  if (auto* type0 = dynamic_cast<CPDFType0*>(font)) {
    if (type0->LoadMaps() < 0 || !type0->CMaps().First) return false;
    std::uint32_t cid = 0;
    type0->CMaps().First->DecodeCode(code, static_cast<std::int32_t>(length), cid);
    glyph = cid;
    if (e->Kind == pkCFF && e->CFF->IsCIDKeyed()) glyph = e->CFF->CIDToGID(cid);
  } else if (e->Kind == pkCFF) {
    glyph = e->CFF->CodeToGlyph(code[0]);
  } else if (e->GlyphMap) {
    const std::uint16_t unicode = font->GetCodeToUnicode() ? font->GetCodeToUnicode()[code[0]] : 0;
    std::uint16_t offset = 0;
    if (e->GlyphMap->IsSymbolFont(offset)) glyph = e->GlyphMap->GetGlyph(code[0] + offset);
    if (!glyph && unicode) glyph = e->GlyphMap->GetGlyph(unicode);
    if (!glyph) glyph = e->GlyphMap->GetGlyph(code[0]);
  }
  auto found = e->Glyphs.find(glyph);
  if (found == e->Glyphs.end()) {
    if (e->Glyphs.size() >= kMaxGlyphsPerFont) e->Glyphs.clear();
    auto shape = std::make_unique<DRV_FONT::CGlyphOutline>();
    try {
      if (e->Kind == pkTrueType) {
        if (glyph >= e->TrueType->NumGlyphs() ||
            !DRV_FONT::LoadTrueTypeGlyphOutline(*e->TrueType, static_cast<std::uint16_t>(glyph), *shape, m_Log))
          shape->Clear();
      } else {
        if (glyph >= e->CFF->GlyphCount()) shape->Clear();
        else e->CFF->LoadGlyphOutline(static_cast<std::uint16_t>(glyph), *shape);
      }
    } catch (const DOCDRV::CDrvException&) {
      shape->Clear();
    }
    found = e->Glyphs.emplace(glyph, std::move(shape)).first;
  }
  outline = found->second.get();
  unitsPerEm = e->UnitsPerEm;
  return !outline->IsEmpty();
}

} // namespace Tarvoni
