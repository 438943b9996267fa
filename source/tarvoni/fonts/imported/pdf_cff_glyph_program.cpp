/*
 * Reads the CFF outlines of a simple font so that character codes can be turned into glyph
 * numbers. Read locates the CFF data, attaches a stream to the bytes, parses them with a reader on
 * that stream and asks the reader for the glyph map; a failed check or a caught exception gives
 * null. GlyphOfCode uses reader and map unchecked, so it needs an object that Read returned.
 */
#include "tarvoni/fonts/imported/pdf_cff_glyph_program.h"

#include <cstring>
#include <new>
#include <utility>

#include "foundation/drv_exception.h"
#include "tarvoni/fonts/pdf_simple_truetype_glyphs.h"

namespace Tarvoni {

bool CCFFGlyphProgram::IsOpenTypeCFF(const std::vector<std::uint8_t>& data) noexcept {
  return data.size() >= 4 && (std::memcmp(data.data(), "OTTO", 4) == 0 || std::memcmp(data.data(), "typ1", 4) == 0);
}

std::unique_ptr<CCFFGlyphProgram> CCFFGlyphProgram::Read(std::vector<std::uint8_t> data) {
  if (data.size() < 4) return nullptr;
  // Taken before the bytes are moved into the program, since data no longer holds them afterwards.
  const auto size = static_cast<std::uint32_t>(data.size());
  // Bare CFF data starts with major version 1; an OpenType program with CFF
  // outlines keeps it in its "CFF " table.
  const std::uint32_t position = IsOpenTypeCFF(data) ? FindSfntTable(data.data(), size, "CFF ") : 0;
  if (position >= size || data[position] != 1) return nullptr;
  try {
    auto program = std::make_unique<CCFFGlyphProgram>();
    program->m_Data = std::move(data);
    program->m_Stream.AttachBuffer(program->m_Data.data(), size);
    program->m_Reader = std::make_unique<DRV_FONT::CCFF>(&program->m_Stream, nullptr, position);
    program->m_Reader->ReadFont();
    if (program->m_Reader->IsCIDKeyed() || program->m_Reader->GlyphCount() == 0) return nullptr;
    if (program->m_Reader->CreateGlyphMap(program->m_Glyphs) != 0 || !program->m_Glyphs) return nullptr;
    return program;
  } catch (const DOCDRV::CDrvException&) {
    return nullptr;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

std::int32_t CCFFGlyphProgram::GlyphOfCode(std::uint8_t code, const std::uint16_t* codeToUnicode) const {
  if (m_Reader->HasBuiltInEncoding()) return m_Glyphs->GetGlyph(code);
  // The table is read only for programs without their own encoding.
  const std::uint16_t value = codeToUnicode[code];
  return value ? m_Glyphs->GetGlyph(value) : 0;
}

} // namespace Tarvoni
