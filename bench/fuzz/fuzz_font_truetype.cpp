// Fuzz target: a TrueType program opened as a font file and as an embedded
// program, then looked up, listed and subset as a document would.
#include <cstdint>
#include <cstring>

#include "font/drv_font_stream.h"
#include "font/drv_glyph_manager.h"
#include "font/drv_truetype.h"
#include "foundation/drv_errlog.h"
#include "foundation/drv_exception.h"

namespace {

void Run(const std::uint8_t* data, std::size_t size, bool embedded, bool cidMode) {
  using namespace DRV_FONT;
  CFontStream stream;
  stream.AttachBuffer(data, static_cast<std::uint32_t>(size));
  IGlyphManager* map = nullptr;
  TFontMetrics metrics;
  DOCDRV::CErrLog log;
  std::uint32_t cp = 2;
  {
    CTrueType font(&stream, &map, &metrics, &log);
    try {
      if (embedded) {
        font.OpenEmbedded(nullptr, &cp, cidMode);
      } else if (font.Open(nullptr, nullptr, nullptr, false, nullptr, 0, 0, false, &cp, cidMode) != 0) {
        delete map;
        return;
      }
      // The code points run from ASCII and Latin-1 through a CJK ideograph to 0x1F600, which does
      // not fit in 16 bits.
      for (std::uint32_t c : {0x20u, 0x41u, 0xE9u, 0x4E2Du, 0x1F600u}) map->GetGlyph(c);
      font.GetUnicode("A");
      if (cidMode) {
        for (std::uint16_t g = 0; g < font.NumGlyphs() && g < 64; ++g) {
          // The call gets a copy, so the loop counter stays intact whatever happens to the
          // argument.
          std::uint16_t x = g;
          font.AddGlyphToSubset(0, x, true, false);
        }
      } else {
        map->Add(0, 0, 0, 0);
        map->LoadGlyphs(nullptr);
      }
      font.WriteSubset(CFontString::FromUTF16(u"Fuzz"), CFontString::FromAnsi("Fuzz"));
    } catch (const DOCDRV::CDrvException&) {
    }
  }
  // This function owns the map that the reader hands back through &map. A caught exception also
  // ends up here, perhaps with map still null, which delete accepts.
  delete map;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1u << 24)) return 0;
  // The last byte picks the mode but stays part of the font data, so the header keeps its place at
  // offset 0. A final 3 means embedded with cidMode, while 0 or empty input takes the font file
  // path without it.
  const std::uint8_t mode = size ? data[size - 1] : 0;
  Run(data, size, (mode & 1) != 0, (mode & 2) != 0);
  return 0;
}
