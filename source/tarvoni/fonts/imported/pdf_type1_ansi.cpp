// Simple fonts of imported documents with a Type 1 program: the program's
// glyph map answers which characters the font can show.
#include <new>
#include <vector>

#include "font/drv_font_metrics.h"
#include "font/drv_glyph_manager.h"
#include "font/drv_type1.h"
#include "foundation/drv_compr_stream.h"
#include "foundation/drv_exception.h"
#include "tarvoni/fonts/imported/pdf_ansi_font_base.h"
#include "tarvoni/fonts/pdf_font_descriptor.h"

namespace Tarvoni {

struct CPDFType1Ansi::TProgram {
  DRV_FONT::CType1 Reader;
  std::unique_ptr<DRV_FONT::IGlyphManager> Glyphs;
  // A symbolic font without /Encoding shows its codes through the
  // program's own encoding, as readers and the renderer draw them.
  bool BuiltInEncoding = false;
};

CPDFType1Ansi::CPDFType1Ansi(std::int32_t handle, std::int32_t fontType, CCMapFileList* cmaps)
    : CPDFAnsiFontBase(handle, DRV_FONT::fokType1Ansi, cmaps), m_FontType(fontType) {}

CPDFType1Ansi::~CPDFType1Ansi() = default;

DRV_FONT::IGlyphManager* CPDFType1Ansi::ProgramGlyphs() {
  if (m_ProgramRead) return m_Program ? m_Program->Glyphs.get() : nullptr;
  m_ProgramRead = true;
  const CPDFFontFile* file = m_Descriptor ? m_Descriptor->FontFile : nullptr;
  if (!file || file->FileKind != CPDFFontFile::fkType1 || file->Length1 <= 0 || file->Length2 <= 0) return nullptr;
  std::vector<std::uint8_t> data;
  if (!DecodeProgram(DRV_FONT::CType1::kMaxProgramSize, data)) return nullptr;
  try {
    auto program = std::make_unique<TProgram>();
    const bool symbolic = IsSymbolicDescriptor() && !m_Encoding;
    DRV_FONT::TFontMetrics metrics;
    program->Reader.LoadEmbedded(nullptr, data.data(), static_cast<std::uint32_t>(data.size()),
                                 static_cast<std::uint32_t>(file->Length1),
                                 static_cast<std::uint32_t>(file->Length2), metrics, program->Glyphs, symbolic);
    if (!program->Glyphs || program->Reader.GlyphCount() == 0) return nullptr;
    program->BuiltInEncoding = symbolic;
    m_Program = std::move(program);
  } catch (const DOCDRV::CDrvException&) {
    return nullptr;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return m_Program->Glyphs.get();
}

std::int32_t CPDFType1Ansi::ProgramGlyphOfCode(std::uint8_t code) {
  DRV_FONT::IGlyphManager* glyphs = ProgramGlyphs();
  if (!glyphs) return -1;
  if (!(GetFlags() & afsUnicodeBuilt)) BuildUnicodeTable();
  if (m_Program->BuiltInEncoding) {
    // The glyph the program's encoding names for the code, never one found
    // by the code's value.
    const char* name = m_Program->Reader.EncodingName(code);
    const std::int32_t glyph = name ? m_Program->Reader.FindGlyph(name) : -1;
    return glyph >= 0 ? glyph : glyphs->DefaultGlyph();
  }
  // Any other program finds the glyph by the character the font's encoding
  // gives the code.
  const std::uint16_t value = m_CodeToUnicode[code];
  return value ? glyphs->GetGlyph(value) : glyphs->DefaultGlyph();
}

bool CPDFType1Ansi::ProgramHasGlyphOfCode(std::uint8_t code) {
  const std::int32_t glyph = ProgramGlyphOfCode(code);
  // The map answers a value it lacks with the program's .notdef.
  return glyph >= 0 && glyph < m_Program->Reader.GlyphCount() &&
         glyph != m_Program->Glyphs->DefaultGlyph();
}

} // namespace Tarvoni
