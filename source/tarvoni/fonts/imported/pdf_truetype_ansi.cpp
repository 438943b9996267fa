// Simple fonts of imported documents with a TrueType program: the glyph map
// of the program's cmap table answers which characters the font can show
// (of an OpenType program with CFF outlines, the map of its CFF table).
#include <cstring>
#include <new>
#include <vector>

#include "font/drv_font_metrics.h"
#include "font/drv_font_stream.h"
#include "font/drv_glyph_manager.h"
#include "font/drv_truetype.h"
#include "foundation/drv_exception.h"
#include "tarvoni/document/pdf_encoding.h"
#include "tarvoni/fonts/imported/pdf_ansi_font_base.h"
#include "tarvoni/fonts/imported/pdf_cff_glyph_program.h"
#include "tarvoni/fonts/pdf_font_descriptor.h"
#include "tarvoni/fonts/pdf_simple_truetype_glyphs.h"

namespace Tarvoni {

namespace {
// Programs beyond this size are not read for glyph tests (as for rendering).
constexpr std::uint32_t kMaxTrueTypeProgram = 64u << 20;
} // namespace

struct CPDFTrueTypeAnsi::TProgram {
  std::vector<std::uint8_t> Data;
  DRV_FONT::CFontStream Stream;
  DRV_FONT::IGlyphManager* GlyphMap = nullptr;  // made by the reader, ours
  DRV_FONT::TFontMetrics Metrics;
  std::unique_ptr<DRV_FONT::CTrueType> Reader;
  TGlyphsByName GlyphsByName;  // of the post table, for /Differences names
  bool NoCmap = false;
  // An OpenType program with CFF outlines: its glyphs are those of the CFF
  // table, which the renderer draws by their names (no reader above).
  std::unique_ptr<CCFFGlyphProgram> CFF;
  TProgram() = default;
  TProgram(const TProgram&) = delete;
  TProgram& operator=(const TProgram&) = delete;
  ~TProgram() { delete GlyphMap; }
};

CPDFTrueTypeAnsi::CPDFTrueTypeAnsi(std::int32_t handle, std::int32_t format, CCMapFileList* cmaps)
    : CPDFAnsiFontBase(handle, DRV_FONT::fokTrueTypeAnsi, cmaps), m_Format(format) {}

CPDFTrueTypeAnsi::~CPDFTrueTypeAnsi() = default;

bool CPDFTrueTypeAnsi::ReadProgram() {
  if (m_ProgramRead) return m_Program != nullptr;
  m_ProgramRead = true;
  const CPDFFontFile* file = m_Descriptor ? m_Descriptor->FontFile : nullptr;
  if (!file) return false;
  std::vector<std::uint8_t> data;
  if (!DecodeProgram(kMaxTrueTypeProgram, data) || data.size() < 12) return false;
  if (CCFFGlyphProgram::IsOpenTypeCFF(data)) {
    auto program = std::make_unique<TProgram>();
    program->CFF = CCFFGlyphProgram::Read(std::move(data));
    if (program->CFF) m_Program = std::move(program);
    return m_Program != nullptr;
  }
  const bool trueType = file->FileKind == CPDFFontFile::fkTrueType || std::memcmp(data.data(), "\0\1\0\0", 4) == 0 ||
                        std::memcmp(data.data(), "true", 4) == 0;
  if (!trueType) return false;
  try {
    auto program = std::make_unique<TProgram>();
    program->Data = std::move(data);
    const auto size = static_cast<std::uint32_t>(program->Data.size());
    program->Stream.AttachBuffer(program->Data.data(), size);
    program->Reader =
        std::make_unique<DRV_FONT::CTrueType>(&program->Stream, &program->GlyphMap, &program->Metrics, nullptr);
    std::uint32_t codePage = 0;
    program->Reader->OpenEmbedded(nullptr, &codePage, false);
    if (!program->Reader->NumGlyphs()) return false;
    program->NoCmap = !FindSfntTable(program->Data.data(), size, "cmap");
    if ((m_Encoding && m_Encoding->HasDifferences) || program->NoCmap)
      ReadPostGlyphNames(program->Data.data(), size, program->GlyphsByName);
    if (!program->NoCmap && !program->GlyphMap) return false;
    m_Program = std::move(program);
  } catch (const DOCDRV::CDrvException&) {
    return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

std::int32_t CPDFTrueTypeAnsi::ProgramGlyphOfCode(std::uint8_t code) {
  if (!ReadProgram() || m_Program->NoCmap) return -1;
  if (!(GetFlags() & afsUnicodeBuilt)) BuildUnicodeTable();
  if (m_Program->CFF) return m_Program->CFF->GlyphOfCode(code, m_CodeToUnicode);
  return static_cast<std::int32_t>(SimpleTrueTypeGlyph(this, *m_Program->GlyphMap, m_Program->GlyphsByName, code));
}

bool CPDFTrueTypeAnsi::ProgramHasGlyphOfCode(std::uint8_t code) {
  if (!ReadProgram()) return false;
  const std::uint32_t glyphs = m_Program->CFF ? m_Program->CFF->GlyphCount() : m_Program->Reader->NumGlyphs();
  if (m_Program->NoCmap) return !NoCmapCodeLacksGlyph(this, m_Program->GlyphsByName, glyphs, code);
  // Glyph 0 is the program's .notdef: it stands for a glyph it does not have.
  const std::int32_t glyph = ProgramGlyphOfCode(code);
  return glyph > 0 && static_cast<std::uint32_t>(glyph) < glyphs;
}

} // namespace Tarvoni
