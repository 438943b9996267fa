// Simple fonts of imported documents whose program is bare CFF data: the
// program's glyph map answers which characters the font can show.
#include <cstring>
#include <new>
#include <vector>

#include "font/drv_cff.h"
#include "font/drv_font_stream.h"
#include "font/drv_glyph_manager.h"
#include "foundation/drv_compr_stream.h"
#include "foundation/drv_exception.h"
#include "tarvoni/fonts/imported/pdf_ansi_font_base.h"
#include "tarvoni/fonts/pdf_font_descriptor.h"
#include "tarvoni/fonts/pdf_simple_truetype_glyphs.h"

namespace Tarvoni {

namespace {
// Programs beyond this size are taken as damage.
constexpr std::uint32_t kMaxType1CProgram = 64u << 20;
} // namespace

struct CPDFType1C::TProgram {
  std::vector<std::uint8_t> Data;
  DRV_FONT::CFontStream Stream;
  std::unique_ptr<DRV_FONT::CCFF> Reader;
  std::unique_ptr<DRV_FONT::IGlyphManager> Glyphs;
};

CPDFType1C::CPDFType1C(std::int32_t handle, CCMapFileList* cmaps)
    : CPDFAnsiFontBase(handle, DRV_FONT::fokType1C, cmaps) {}

CPDFType1C::CPDFType1C(std::int32_t handle, std::int32_t kind, CCMapFileList* cmaps)
    : CPDFAnsiFontBase(handle, kind, cmaps) {}

CPDFType1C::~CPDFType1C() = default;

DRV_FONT::IGlyphManager* CPDFType1C::ProgramGlyphs() {
  if (m_ProgramRead) return m_Program ? m_Program->Glyphs.get() : nullptr;
  m_ProgramRead = true;
  std::vector<std::uint8_t> data;
  // Bare CFF data starts with major version 1; an OpenType program with CFF
  // outlines keeps it in its "CFF " table.
  if (!DecodeProgram(kMaxType1CProgram, data) || data.size() < 4) return nullptr;
  const auto size = static_cast<std::uint32_t>(data.size());
  const std::uint32_t position =
      std::memcmp(data.data(), "OTTO", 4) == 0 ? FindSfntTable(data.data(), size, "CFF ") : 0;
  if (data[position] != 1) return nullptr;
  try {
    auto program = std::make_unique<TProgram>();
    program->Data = std::move(data);
    program->Stream.AttachBuffer(program->Data.data(), size);
    program->Reader = std::make_unique<DRV_FONT::CCFF>(&program->Stream, nullptr, position);
    program->Reader->ReadFont();
    if (program->Reader->IsCIDKeyed() || program->Reader->GlyphCount() == 0) return nullptr;
    if (program->Reader->CreateGlyphMap(program->Glyphs) != 0 || !program->Glyphs) return nullptr;
    m_Program = std::move(program);
  } catch (const DOCDRV::CDrvException&) {
    return nullptr;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return m_Program->Glyphs.get();
}

std::int32_t CPDFType1C::ProgramGlyphOfCode(std::uint8_t code) {
  DRV_FONT::IGlyphManager* glyphs = ProgramGlyphs();
  if (!glyphs) return -1;
  if (!(GetFlags() & afsUnicodeBuilt)) BuildUnicodeTable();
  // A program with its own encoding maps codes; any other finds the glyph
  // by the character the font's encoding gives the code.
  if (m_Program->Reader->HasBuiltInEncoding()) return glyphs->GetGlyph(code);
  const std::uint16_t value = m_CodeToUnicode[code];
  return value ? glyphs->GetGlyph(value) : 0;
}

void CPDFType1C::RefreshWidths() {
  CPDFAnsiFontBase::RefreshWidths();
  if (!m_Widths || !m_ImportedWidths.empty()) return;
  DRV_FONT::IGlyphManager* glyphs = ProgramGlyphs();
  if (!glyphs) return;
  for (std::uint32_t code = 0; code < 256; ++code) {
    const std::int32_t glyph = ProgramGlyphOfCode(static_cast<std::uint8_t>(code));
    if (glyph > 0) m_Widths[code] = glyphs->GetGlyphWidth(static_cast<std::uint16_t>(glyph));
  }
}

} // namespace Tarvoni
