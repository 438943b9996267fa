// Embedding text in a large CJK font: opening a member of the WenQuanYi Zen
// Hei collection (about 17 MB), mapping a page of Chinese text to glyphs and
// writing the CID-keyed subset program a document embeds. The counters give
// the subset's size against the whole font. Also the scan of the installed
// font folders that the host font list makes on AddFontSearchPath.
#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "font/drv_font_stream.h"
#include "font/drv_glyph_manager.h"
#include "font/drv_truetype.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/fonts/pdf_host_font_list.h"
#include "tarvoni/document/pdf_object_access.h"
#include "tarvoni/fonts/pdf_truetype.h"
#include "../tests/font_match.h"

using namespace DRV_FONT;

namespace {

// Empty when the font is not installed: each benchmark then reports it.
const std::string kCJKFont = test_fonts::MatchFont("WenQuanYi Zen Hei").file;

// The characters of a text: every n-th code point of the CJK unified
// ideographs block, the way distinct characters of a long text spread.
std::vector<std::uint32_t> TextCharacters(std::size_t count) {
  std::vector<std::uint32_t> chars;
  for (std::uint32_t c = 0x4E00; c < 0x9FA5 && chars.size() < count; c += 7) chars.push_back(c);
  return chars;
}

void BM_EmbedCJKSubset(benchmark::State& state) {
  CFontStream stream;
  if (!stream.OpenFile(kCJKFont.c_str())) {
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

// The whole road of a document: the font loaded for Unicode text, a page of
// Chinese text written with it, the document with its subset saved.
void BM_DocumentWithCJKText(benchmark::State& state) {
  struct stat st;
  if (stat(kCJKFont.c_str(), &st) != 0) {
    state.SkipWithError("CJK font not installed");
    return;
  }
  const auto chars = TextCharacters(static_cast<std::size_t>(state.range(0)));
  std::vector<std::uint16_t> text(chars.begin(), chars.end());
  std::uint32_t fileSize = 0, programSize = 0;
  for (auto _ : state) {
    Tarvoni::CPDF pdf;
    Tarvoni::CPDFPage* page = pdf.AppendPage();
    page->SetBox(Tarvoni::pbMediaBox, Tarvoni::TPDFRect{0, 0, 595, 842});
    page->BeginContent(pdf, 65536);
    Tarvoni::CPDFTrueType font(0, &pdf);
    if (font.LoadFromFile(kCJKFont.c_str(), 0, Tarvoni::fltSubset, DRV_FONT::fsRegular, true, 39) != 0) {
      state.SkipWithError("font did not load");
      return;
    }
    page->AddResource(&font);
    DOCDRV::CStream& out = *page->CurrentStream();
    font.SetFontSize(10);
    out.Write("BT 10 800 Td (", 14);
    std::uint32_t length = static_cast<std::uint32_t>(text.size()), spaces = 0;
    double width = 0;
    font.WriteTextW(out, text.data(), length, width, 0, 0, 100, spaces);
    out.Write(") Tj ET", 7);
    DOCDRV::CStream file(1 << 20);
    pdf.WriteDocument(file);
    fileSize = file.GetSize();
    programSize = font.Reader()->GetOutputStream().Size();
  }
  state.counters["font_bytes"] = static_cast<double>(st.st_size);
  state.counters["pdf_bytes"] = fileSize;
  state.counters["subset_bytes"] = programSize;
}
BENCHMARK(BM_DocumentWithCJKText)->Arg(50)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_ScanInstalledFontFolders(benchmark::State& state) {
  const std::vector<std::string> folders = test_fonts::ConfiguredFontFolders();
  if (folders.empty()) {
    state.SkipWithError("no font folder");
    return;
  }
  std::uint32_t fonts = 0;
  for (auto _ : state) {
    Tarvoni::CHostFontList list;
    for (const std::string& folder : folders) list.AddSearchPath(folder.c_str(), true);
    list.ScanFiles();
    fonts = list.FontCount(0x00020103);
  }
  state.counters["fonts"] = fonts;
}
BENCHMARK(BM_ScanInstalledFontFolders)->Unit(benchmark::kMillisecond);

}  // namespace
