// Simple fonts of imported documents whose program is CFF data: the
// program's glyph map answers which characters the font can show.
#include <utility>
#include <vector>

#include "font/drv_glyph_manager.h"
#include "tarvoni/fonts/imported/pdf_ansi_font_base.h"
#include "tarvoni/fonts/imported/pdf_cff_glyph_program.h"

namespace Tarvoni {

namespace {
// Programs beyond this size are taken as damage.
constexpr std::uint32_t kMaxType1CProgram = 64u << 20;
} // namespace

struct CPDFType1C::TProgram {
  std::unique_ptr<CCFFGlyphProgram> CFF;
};

CPDFType1C::CPDFType1C(std::int32_t handle, CCMapFileList* cmaps)
    : CPDFAnsiFontBase(handle, DRV_FONT::fokType1C, cmaps) {}

CPDFType1C::CPDFType1C(std::int32_t handle, std::int32_t kind, CCMapFileList* cmaps)
    : CPDFAnsiFontBase(handle, kind, cmaps) {}

CPDFType1C::~CPDFType1C() = default;

// The read flag is set before the decode, so a program that cannot be decoded or read is tried
// once and later calls give null at once. m_Program is stored only when its CFF member is not
// null, which is why callers may follow m_Program->CFF after a non-null result here.
DRV_FONT::IGlyphManager* CPDFType1C::ProgramGlyphs() {
  if (!m_ProgramRead) {
    m_ProgramRead = true;
    std::vector<std::uint8_t> data;
    if (DecodeProgram(kMaxType1CProgram, data)) {
      auto program = std::make_unique<TProgram>();
      program->CFF = CCFFGlyphProgram::Read(std::move(data));
      if (program->CFF) m_Program = std::move(program);
    }
  }
  return m_Program ? &m_Program->CFF->Glyphs() : nullptr;
}

std::int32_t CPDFType1C::ProgramGlyphOfCode(std::uint8_t code) {
  if (!ProgramGlyphs()) return -1;
  // The glyph lookup below takes the code-to-Unicode table, so the table has to be built before
  // it.
  if (!(GetFlags() & afsUnicodeBuilt)) BuildUnicodeTable();
  return m_Program->CFF->GlyphOfCode(code, m_CodeToUnicode);
}

void CPDFType1C::RefreshWidths() {
  CPDFAnsiFontBase::RefreshWidths();
  // Widths given by the document win: the program's own widths are used only when the document
  // brought none.
  if (!m_Widths || !m_ImportedWidths.empty()) return;
  DRV_FONT::IGlyphManager* glyphs = ProgramGlyphs();
  if (!glyphs) return;
  for (std::uint32_t code = 0; code < 256; ++code) {
    const std::int32_t glyph = ProgramGlyphOfCode(static_cast<std::uint8_t>(code));
    // Glyph 0 is .notdef and -1 means no glyph; both keep the width the base class has set.
    if (glyph > 0) m_Widths[code] = glyphs->GetGlyphWidth(static_cast<std::uint16_t>(glyph));
  }
}

} // namespace Tarvoni
