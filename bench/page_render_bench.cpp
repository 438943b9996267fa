// Pages 1-10 of a vector document (random filled, stroked and dashed paths)
// and of a text document (embedded TrueType text) rendered at 150 dpi by the
// engine, beside mutool draw and pdftoppm rendering the same pages of the
// written files. Every renderer writes uncompressed pictures (BMP for the
// engine, PPM for the peers).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "tarvoni/api/pdf_flat.h"

namespace {

const std::string kDir = "/tmp/tarvoni_page_render_bench";

void DrawVectorPages(Tarvoni::IPDF* pdf) {
  std::mt19937 rng(77);
  auto uni = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); };
  for (int page = 0; page < 10; ++page) {
    Tarvoni::Append(pdf);
    for (int i = 0; i < 1500; ++i) {
      Tarvoni::SetFillColor(pdf, static_cast<std::uint32_t>(rng() & 0xFFFFFF));
      Tarvoni::SetStrokeColor(pdf, static_cast<std::uint32_t>(rng() & 0xFFFFFF));
      Tarvoni::SetLineWidth(pdf, uni(0.2, 6));
      const double x = uni(0, 595), y = uni(0, 842);
      switch (i % 4) {
        case 0: Tarvoni::Rectangle(pdf, x, y, uni(5, 80), uni(5, 80), i % 3); break;
        case 1: Tarvoni::DrawCircle(pdf, x, y, uni(3, 40), i % 3); break;
        case 2: Tarvoni::Triangle(pdf, x, y, x + uni(-50, 50), y + uni(-50, 50), x + uni(-50, 50), y + uni(-50, 50), i % 3); break;
        default:
          Tarvoni::SetLineDashPattern(pdf, "[6 3]", 0);
          Tarvoni::MoveTo(pdf, x, y);
          Tarvoni::Bezier_1_2_3(pdf, x + 30, y + 60, x + 90, y - 40, x + 120, y + 10);
          Tarvoni::StrokePath(pdf);
          Tarvoni::SetLineDashPattern(pdf, "", 0);
          break;
      }
    }
    Tarvoni::EndPage(pdf);
  }
}

void DrawTextPages(Tarvoni::IPDF* pdf) {
  Tarvoni::AddFontSearchPathA(pdf, "/usr/share/fonts/truetype/dejavu", false);
  for (int page = 0; page < 10; ++page) {
    Tarvoni::Append(pdf);
    Tarvoni::SetFontA(pdf, "DejaVu Sans", 0, 10, true, 2);
    for (int line = 0; line < 70; ++line)
      Tarvoni::WriteTextA(pdf, 40, 800 - line * 11,
                          "The quick brown fox jumps over the lazy dog; pack my box with five dozen liquor jugs.");
    Tarvoni::EndPage(pdf);
  }
}

// Writes the document and keeps it open for rendering.
Tarvoni::IPDF* Make(const std::string& name, void (*draw)(Tarvoni::IPDF*)) {
  Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
  Tarvoni::CreateNewPDFA(pdf, (kDir + "/" + name + ".pdf").c_str());
  draw(pdf);
  return pdf;
}

void Engine(benchmark::State& state, void (*draw)(Tarvoni::IPDF*), const char* name) {
  std::system(("mkdir -p " + kDir).c_str());
  Tarvoni::IPDF* pdf = Make(name, draw);
  for (auto _ : state)
    for (int p = 1; p <= 10; ++p) {
      const std::string out = kDir + "/" + name + "_engine_" + std::to_string(p) + ".bmp";
      if (Tarvoni::RenderPageToImage(pdf, p, out.c_str(), 150, 0, 0, 0, 2, 0, 4) != 1)
        state.SkipWithError(Tarvoni::GetErrorMessage(pdf));
    }
  Tarvoni::CloseFile(pdf);
  Tarvoni::DeletePDF(pdf);
}

void Peer(benchmark::State& state, const char* name, bool mutool) {
  const std::string pdf = kDir + "/" + name + ".pdf";
  const std::string cmd = mutool ? "mutool draw -q -r 150 -o " + kDir + "/" + name + "_mutool_%d.ppm " + pdf + " 1-10"
                                 : "pdftoppm -r 150 -f 1 -l 10 " + pdf + " " + kDir + "/" + name + "_poppler";
  for (auto _ : state)
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("peer tool failed");
}

void BM_Vector_Engine(benchmark::State& s) { Engine(s, DrawVectorPages, "vector"); }
void BM_Vector_Mutool(benchmark::State& s) { Peer(s, "vector", true); }
void BM_Vector_Pdftoppm(benchmark::State& s) { Peer(s, "vector", false); }
void BM_Text_Engine(benchmark::State& s) { Engine(s, DrawTextPages, "text"); }
void BM_Text_Mutool(benchmark::State& s) { Peer(s, "text", true); }
void BM_Text_Pdftoppm(benchmark::State& s) { Peer(s, "text", false); }

// The engine runs first: it writes the files the peers read.
BENCHMARK(BM_Vector_Engine)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Vector_Mutool)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Vector_Pdftoppm)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Text_Engine)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Text_Mutool)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Text_Pdftoppm)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
