// Embedding text in a large CJK font: opening a member of the WenQuanYi Zen
// Hei collection (about 17 MB), mapping a page of Chinese text to glyphs and
// writing the CID-keyed subset program a document embeds. The counters give
// the subset's size against the whole font. Also the scan of the installed
// font folders that the host font list makes on AddFontSearchPath.
#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <cstdint>
#include <vector>

#include "font/drv_font_stream.h"
#include "font/drv_glyph_manager.h"
#include "font/drv_truetype.h"
#include "tarvoni/pdf_host_font_list.h"

using namespace DRV_FONT;

namespace {

constexpr const char* kCJKFont = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc";

// The characters of a text: every n-th code point of the CJK unified
// ideographs block, the way distinct characters of a long text spread.
std::vector<std::uint32_t> TextCharacters(std::size_t count) {
  std::vector<std::uint32_t> chars;
  for (std::uint32_t c = 0x4E00; c < 0x9FA5 && chars.size() < count; c += 7) chars.push_back(c);
  return chars;
}

void BM_EmbedCJKSubset(benchmark::State& state) {
  CFontStream stream;
  if (!stream.OpenFile(kCJKFont)) {
    state.SkipWithError("CJK font not installed");
    return;
  }
  const auto chars = TextCharacters(static_cast<std::size_t>(state.range(0)));
  std::uint32_t subsetSize = 0, glyphCount = 0;
  for (auto _ : state) {
    IGlyphManager* map = nullptr;
    TFontMetrics metrics;
    std::uint32_t cp = 2;
    {
      CTrueType font(&stream, &map, &metrics, nullptr);
      if (font.Open(nullptr, nullptr, nullptr, false, nullptr, 0, 0, false, &cp, true) != 0) {
        state.SkipWithError("font did not open");
        delete map;
        return;
      }
      std::uint16_t notdef = 0;
      font.AddGlyphToSubset(0, notdef, true, false);
      for (std::uint32_t c : chars) {
        std::uint16_t g = map->GetGlyph(c);
        if (g) font.AddGlyphToSubset(0, g, true, false);
      }
      font.WriteSubset(CFontString::FromUTF16(u"WenQuanYi Zen Hei"), CFontString::FromAnsi("WenQuanYiZenHei"));
      subsetSize = font.GetOutputStream().Size();
      glyphCount = font.SubsetGlyphCount();
    }
    delete map;
  }
  state.counters["font_bytes"] = static_cast<double>(stream.Size());
  state.counters["subset_bytes"] = subsetSize;
  state.counters["subset_glyphs"] = glyphCount;
  state.counters["subset_percent"] = 100.0 * subsetSize / static_cast<double>(stream.Size());
}
BENCHMARK(BM_EmbedCJKSubset)->Arg(50)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_ScanInstalledFontFolders(benchmark::State& state) {
  struct stat st;
  if (stat("/usr/share/fonts/truetype", &st) != 0) {
    state.SkipWithError("no font folder");
    return;
  }
  std::uint32_t fonts = 0;
  for (auto _ : state) {
    Tarvoni::CHostFontList list;
    list.AddSearchPath("/usr/share/fonts", true);
    list.ScanFiles();
    fonts = list.FontCount(0x00020103);
  }
  state.counters["fonts"] = fonts;
}
BENCHMARK(BM_ScanInstalledFontFolders)->Unit(benchmark::kMillisecond);

}  // namespace
