// Pages 1-10 of a vector document (random filled, stroked and dashed paths)
// and of text documents rendered at 150 dpi by the engine, beside mutool
// draw and pdftoppm rendering the same pages of the same files. Every
// renderer writes uncompressed pictures (BMP for the engine, PPM for the
// peers). The text documents: embedded TrueType text the engine drew on its
// own pages; and, read through import as a caller's file would be, text in
// a standard font without program (drawn with the installed substitute),
// embedded Type 1 text and Ghostscript's output (embedded CFF subsets).
// Each engine run also times one run of each peer on its file and reports
// the engine's time as a multiple of theirs (x_mutool, x_pdftoppm).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "tarvoni/api/pdf_flat.h"
#include "../tests/font_match.h"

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
  const std::string dejavu = test_fonts::FolderOf(test_fonts::MatchFont("DejaVu Sans:style=Book").file);
  Tarvoni::AddFontSearchPathA(pdf, dejavu.c_str(), false);
  for (int page = 0; page < 10; ++page) {
    Tarvoni::Append(pdf);
    Tarvoni::SetFontA(pdf, "DejaVu Sans", 0, 10, true, 2);
    for (int line = 0; line < 70; ++line)
      Tarvoni::WriteTextA(pdf, 40, 800 - line * 11,
                          "The quick brown fox jumps over the lazy dog; pack my box with five dozen liquor jugs.");
    Tarvoni::EndPage(pdf);
  }
}

const char kLine[] = "The quick brown fox jumps over the lazy dog; pack my box with five dozen liquor jugs.";

// Text in a standard font without program.
void DrawStandardFontPages(Tarvoni::IPDF* pdf) {
  for (int page = 0; page < 10; ++page) {
    Tarvoni::Append(pdf);
    Tarvoni::SetFontA(pdf, "Helvetica", 0, 10, false, 2);
    for (int line = 0; line < 70; ++line) Tarvoni::WriteTextA(pdf, 40, 800 - line * 11, kLine);
    Tarvoni::EndPage(pdf);
  }
}

// Text in an embedded Type 1 font (an installed URW font found through
// fontconfig).
void DrawType1Pages(Tarvoni::IPDF* pdf) {
  std::string folder;
  if (std::FILE* p = popen("fc-match -f '%{file}' 'Nimbus Roman:fontformat=Type 1'", "r")) {
    char buffer[512] = {};
    if (std::fgets(buffer, sizeof buffer, p)) folder = buffer;
    pclose(p);
  }
  folder = folder.substr(0, folder.rfind('/'));
  Tarvoni::AddFontSearchPathA(pdf, folder.c_str(), false);
  for (int page = 0; page < 10; ++page) {
    Tarvoni::Append(pdf);
    Tarvoni::SetFontA(pdf, "Nimbus Roman", 0, 10, true, 2);
    for (int line = 0; line < 70; ++line) Tarvoni::WriteTextA(pdf, 40, 800 - line * 11, kLine);
    Tarvoni::EndPage(pdf);
  }
}

// Ghostscript's output of a PostScript program that shows the same text.
void WriteGhostscriptFile(const std::string& pdf) {
  const std::string ps = kDir + "/ghostscript.ps";
  std::ofstream out(ps);
  out << "%!PS\n/Times-Roman findfont 10 scalefont setfont\n"
         "1 1 10 { pop 0 1 69 { 11 mul 800 exch sub 40 exch moveto ("
      << kLine << ") show } for showpage } for\n";
  out.close();
  std::system(("ps2pdf -sPAPERSIZE=a4 '" + ps + "' '" + pdf + "'").c_str());
}

// Writes the document and keeps it open for rendering.
Tarvoni::IPDF* Make(const std::string& name, void (*draw)(Tarvoni::IPDF*)) {
  Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
  Tarvoni::CreateNewPDFA(pdf, (kDir + "/" + name + ".pdf").c_str());
  draw(pdf);
  return pdf;
}

std::string PeerCommand(const std::string& name, bool mutool) {
  const std::string pdf = kDir + "/" + name + ".pdf";
  return mutool ? "mutool draw -q -r 150 -o " + kDir + "/" + name + "_mutool_%d.ppm " + pdf + " 1-10"
                : "pdftoppm -r 150 -f 1 -l 10 " + pdf + " " + kDir + "/" + name + "_poppler";
}

double SecondsOf(const std::string& command) {
  const auto start = std::chrono::steady_clock::now();
  if (std::system(command.c_str()) != 0) return 0;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Times the engine's runs: seconds per run, 0 when none ran.
template <class Run>
double Timed(benchmark::State& state, Run run) {
  double seconds = 0;
  int runs = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (!run()) return 0;
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ++runs;
  }
  return runs ? seconds / runs : 0;
}

// One run of each peer on the written file, and the engine's time as a
// multiple of theirs.
void Ratios(benchmark::State& state, const std::string& name, double seconds) {
  if (seconds <= 0) return;
  const double mutool = SecondsOf(PeerCommand(name, true)), poppler = SecondsOf(PeerCommand(name, false));
  if (mutool > 0) state.counters["x_mutool"] = seconds / mutool;
  if (poppler > 0) state.counters["x_pdftoppm"] = seconds / poppler;
}

bool RenderPages(benchmark::State& state, Tarvoni::IPDF* pdf, const std::string& name, int pages) {
  for (int p = 1; p <= pages; ++p) {
    const std::string out = kDir + "/" + name + "_engine_" + std::to_string(p) + ".bmp";
    if (Tarvoni::RenderPageToImage(pdf, p, out.c_str(), 150, 0, 0, 0, 2, 0, 4) != 1) {
      state.SkipWithError(Tarvoni::GetErrorMessage(pdf));
      return false;
    }
  }
  return true;
}

// The engine's own document, drawn and rendered in memory.
void Engine(benchmark::State& state, void (*draw)(Tarvoni::IPDF*), const char* name) {
  std::system(("mkdir -p " + kDir).c_str());
  Tarvoni::IPDF* pdf = Make(name, draw);
  const double seconds = Timed(state, [&] { return RenderPages(state, pdf, name, 10); });
  Tarvoni::CloseFile(pdf);
  Tarvoni::DeletePDF(pdf);
  Ratios(state, name, seconds);
}

// A file read through import and rendered, as a caller's file is; the
// import counts, as the peers' parsing does.
void Imported(benchmark::State& state, const char* name, void (*write)(const std::string&)) {
  std::system(("mkdir -p " + kDir).c_str());
  const std::string path = kDir + "/" + name + ".pdf";
  write(path);
  const double seconds = Timed(state, [&] {
    Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
    Tarvoni::CreateNewPDFA(pdf, nullptr);
    bool ok = Tarvoni::OpenImportFileA(pdf, path.c_str(), 0, nullptr) == 0 && Tarvoni::ImportPDFFile(pdf, 1, 1.0, 1.0) > 0;
    if (!ok) state.SkipWithError("the file cannot be imported");
    ok = ok && RenderPages(state, pdf, name, std::min(10, Tarvoni::GetPageCount(pdf)));
    Tarvoni::DeletePDF(pdf);
    return ok;
  });
  Ratios(state, name, seconds);
}

// Writes a file with the engine's flat entry points.
template <void (*Draw)(Tarvoni::IPDF*)>
void WriteWith(const std::string& path) {
  Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
  Tarvoni::CreateNewPDFA(pdf, path.c_str());
  Draw(pdf);
  Tarvoni::CloseFile(pdf);
  Tarvoni::DeletePDF(pdf);
}

void Peer(benchmark::State& state, const char* name, bool mutool) {
  const std::string cmd = PeerCommand(name, mutool);
  for (auto _ : state)
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("peer tool failed");
}

void BM_Vector_Engine(benchmark::State& s) { Engine(s, DrawVectorPages, "vector"); }
void BM_Vector_Mutool(benchmark::State& s) { Peer(s, "vector", true); }
void BM_Vector_Pdftoppm(benchmark::State& s) { Peer(s, "vector", false); }
void BM_Text_Engine(benchmark::State& s) { Engine(s, DrawTextPages, "text"); }
void BM_Text_Mutool(benchmark::State& s) { Peer(s, "text", true); }
void BM_Text_Pdftoppm(benchmark::State& s) { Peer(s, "text", false); }
void BM_StandardFontText_Imported(benchmark::State& s) {
  Imported(s, "standard", WriteWith<DrawStandardFontPages>);
}
void BM_Type1Text_Imported(benchmark::State& s) { Imported(s, "type1", WriteWith<DrawType1Pages>); }
void BM_GhostscriptText_Imported(benchmark::State& s) { Imported(s, "ghostscript", WriteGhostscriptFile); }

// The engine runs first: it writes the files the peers read.
BENCHMARK(BM_Vector_Engine)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Vector_Mutool)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Vector_Pdftoppm)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Text_Engine)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Text_Mutool)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Text_Pdftoppm)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_StandardFontText_Imported)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Type1Text_Imported)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_GhostscriptText_Imported)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
