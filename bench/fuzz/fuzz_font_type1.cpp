// Fuzz target: a Type 1 program opened as a font file (PFA, PFB or binary)
// and as an embedded program split by the first input byte, then every
// glyph drawn, its glyph map walked and the program written back.
#include <cstdint>
#include <memory>
#include <vector>

#include "font/drv_glyph_manager.h"
#include "font/drv_type1.h"
#include "foundation/drv_errlog.h"
#include "foundation/drv_exception.h"

namespace {

void Exercise(DRV_FONT::CType1& reader, DRV_FONT::IGlyphManager* map) {
  DOCDRV::CErrLog log;
  for (std::uint32_t g = 0; g < reader.GlyphCount() && g < 256; ++g) {
    DRV_FONT::CGlyphOutline outline;
    DRV_FONT::TGlyphMetrics metrics;
    reader.LoadGlyphOutline(&log, g, metrics, outline);
  }
  if (map) {
    for (std::uint32_t c : {0x20u, 0x41u, 0xE9u, 0x20ACu, 0xF041u}) map->GetGlyphWidth(map->GetGlyph(c));
    map->LoadGlyphs(nullptr);
  }
  for (std::uint32_t g = 0; g < reader.GlyphCount() && g < 64; ++g) reader.SetGlyphWidth(g, static_cast<std::uint16_t>(g * 37 % 1500));
  std::uint16_t table[256];
  reader.GetCodeToGlyphMap(table);
  reader.GetUnicode("A");
  reader.GetUnicode("a.sc");
  std::vector<std::uint8_t> program;
  std::uint32_t length1 = 0, length2 = 0;
  reader.WriteProgram(program, length1, length2);
  reader.WriteCharSet();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2 || size > (1u << 20)) return 0;
  {
    DRV_FONT::CType1 reader;
    DRV_FONT::TType1Names names;
    DRV_FONT::TFontMetrics metrics;
    std::unique_ptr<DRV_FONT::IGlyphManager> map;
    if (reader.Open(std::vector<std::uint8_t>(data + 1, data + size), names, metrics, map, (data[0] & 1) != 0) == 0)
      Exercise(reader, map.get());
  }
  {
    // The embedded form: Length1 from the first byte's share of the data.
    const std::uint32_t body = static_cast<std::uint32_t>(size - 1);
    const std::uint32_t length1 = static_cast<std::uint32_t>(static_cast<std::uint64_t>(body) * data[0] / 255);
    DRV_FONT::CType1 reader;
    DRV_FONT::TFontMetrics metrics;
    std::unique_ptr<DRV_FONT::IGlyphManager> map;
    DOCDRV::CErrLog log;
    try {
      reader.LoadEmbedded(&log, data + 1, body, length1, body - length1, metrics, map, false);
      Exercise(reader, map.get());
    } catch (const DOCDRV::CDrvException&) {
    }
  }
  return 0;
}
