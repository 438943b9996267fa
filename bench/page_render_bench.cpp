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
//
// The paired cases (BM_Paired_...) take turns with mutool round by round
// on the same file, every document read through import: dense text
// (Ghostscript's output of 50 pages of Times 9 pt, 70 lines a page, with
// its Type 1 program embedded as Type 1) and the text documents above,
// rendered into memory (a caller's rasterizer; mutool draws without
// output) and into image files (BMP beside mutool's PPM, PNG beside its
// PNG, TIFF beside its PNG). They report the medians of the processor
// times (the engine's own, mutool's from its child process) and their
// ratio, x_mutool_cpu, beside the ratio of the median wall times. Run them
// pinned to one core (taskset -c N); TARVONI_BENCH_ROUNDS sets the rounds
// (default 5). BM_DenseText_PeakMemory renders the first 10 and all 500
// pages of a dense document page by page, each in a child process, and
// reports both peaks and their ratio (render_pages_tool in a child).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/api/pdf_flat_rasterizers.h"
#include "tarvoni/api/pdf_render_types.h"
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

// Dense text as Ghostscript writes it: Times 9 pt (the installed Nimbus
// Roman), 70 lines of varied words a page, the Type 1 program embedded as
// Type 1 (a PDF 1.1 file; later versions get a CFF conversion).
void WriteDenseText(const std::string& pdf, int pages) {
  static const char* const kWords[] = {"the", "of", "and", "to", "in", "is", "that", "for", "it", "as", "was",
                                       "with", "be", "by", "on", "not", "this", "are", "or", "his", "from",
                                       "at", "which", "but", "have", "an", "they", "were", "her", "there",
                                       "been", "one", "all", "can", "their", "would", "what", "more", "when",
                                       "will", "about", "who", "some", "could", "into", "then", "time", "may",
                                       "only", "other", "new", "these", "any", "than", "first", "like", "over",
                                       "also", "after", "such", "Quixotic", "Zephyr", "jump", "vexing", "(42)"};
  std::mt19937 rng(81);
  const std::string ps = pdf + ".ps";
  std::ofstream out(ps);
  out << "%!PS\n/NimbusRoman-Regular findfont 9 scalefont setfont\n";
  for (int page = 0; page < pages; ++page) {
    for (int line = 0; line < 70; ++line) {
      std::string text;
      while (text.size() < 118) {
        std::string word = kWords[rng() % (sizeof kWords / sizeof *kWords)];
        if (word[0] == '(') word = "\\" + word.substr(0, word.size() - 1) + "\\)";
        text += word + " ";
      }
      out << "40 " << 800 - line * 10.5 << " moveto (" << text << ") show\n";
    }
    out << "showpage\n";
  }
  out.close();
  std::system(("gs -q -dBATCH -dNOPAUSE -dSAFER -sDEVICE=pdfwrite -sPAPERSIZE=a4 -dCompatibilityLevel=1.1 "
               "-sOutputFile='" + pdf + "' '" + ps + "'").c_str());
}
void WriteDenseText50(const std::string& pdf) { WriteDenseText(pdf, 50); }

double ProcessSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double Seconds(const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; }

struct TRunTimes {
  double Wall = 0, Cpu = 0;
  long PeakKiB = 0;
};

// Runs a shell command in a child process of its own; its wall and
// processor time and peak memory (the shell is replaced by the command).
TRunTimes RunChild(const std::string& command) {
  TRunTimes t;
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    execl("/bin/sh", "sh", "-c", ("exec " + command).c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return t;
  t.Wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  t.Cpu = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
  t.PeakKiB = usage.ru_maxrss;
  return t;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

int Rounds() {
  const char* env = std::getenv("TARVONI_BENCH_ROUNDS");
  const int n = env ? std::atoi(env) : 0;
  return n > 0 ? n : 5;
}

// Where a paired case renders to: memory (a caller's rasterizer), or image
// files of a format (the engine's image format number and extension,
// mutool's format, 0 filter: Flate for TIFF).
struct TOutputKind {
  const char* Name;
  std::int32_t Format;  // -1: memory
  const char* Extension;
  const char* MutoolExtension;  // null: mutool draws without output
};
const TOutputKind kMemory{"memory", -1, nullptr, nullptr};
const TOutputKind kBMP{"bmp", 4, "bmp", "ppm"};
const TOutputKind kPNG{"png", 2, "png", "png"};
const TOutputKind kTIFF{"tiff", 0, "tif", "png"};

// Imports the file and renders pages 1-10 (or fewer) as the kind asks.
bool EngineRenders(const std::string& path, const std::string& name, const TOutputKind& kind, int pages,
                   std::string& error) {
  Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
  Tarvoni::CreateNewPDFA(pdf, nullptr);
  bool ok = Tarvoni::OpenImportFileA(pdf, path.c_str(), 0, nullptr) == 0 && Tarvoni::ImportPDFFile(pdf, 1, 1.0, 1.0) > 0;
  if (!ok) error = "the file cannot be imported";
  pages = ok ? std::min(pages, Tarvoni::GetPageCount(pdf)) : 0;
  if (ok && kind.Format < 0) {
    // A4 at 150 dpi, fitted to the width.
    const std::uint32_t w = 1240, h = 1754, stride = w * 3;
    std::vector<std::uint8_t> pixels(std::size_t(stride) * h);
    Tarvoni::RasterizerHandle ras = Tarvoni::CreateRasterizer(pdf, nullptr, pixels.data(), w, h, stride, 2);
    ok = ras != nullptr;
    for (int p = 1; ok && p <= pages; ++p) {
      Tarvoni::TRasterImageRecord o;
      o.InitWhite = 1;
      ok = Tarvoni::RenderPage(pdf, Tarvoni::GetPageObject(pdf, p), ras, &o) == 1;
    }
    if (ras) Tarvoni::DeleteRasterizer(&ras);
    if (!ok) error = "a page cannot be rendered";
  } else if (ok) {
    for (int p = 1; ok && p <= pages; ++p) {
      const std::string out = kDir + "/" + name + "_engine_" + std::to_string(p) + "." + kind.Extension;
      ok = Tarvoni::RenderPageToImage(pdf, p, out.c_str(), 150, 0, 0, 0, 2, 0, kind.Format) == 1;
    }
    if (!ok) error = Tarvoni::GetErrorMessage(pdf) ? Tarvoni::GetErrorMessage(pdf) : "no image written";
  }
  Tarvoni::DeletePDF(pdf);
  return ok;
}

std::string MutoolCommand(const std::string& path, const std::string& name, const TOutputKind& kind) {
  std::string out;
  if (kind.MutoolExtension) out = "-o " + kDir + "/" + name + "_mutool_%d." + kind.MutoolExtension + " ";
  return "mutool draw -q -r 150 " + out + path + " 1-10";
}

// Rounds of the engine and mutool taking turns on one file; medians.
void Paired(benchmark::State& state, const char* name, void (*write)(const std::string&), const TOutputKind& kind) {
  std::system(("mkdir -p " + kDir).c_str());
  const std::string path = kDir + "/" + name + ".pdf";
  if (access(path.c_str(), R_OK) != 0) write(path);
  const std::string peer = MutoolCommand(path, name, kind);
  std::vector<double> engineCpu, engineWall, peerCpu, peerWall;
  for (auto _ : state) {
    for (int round = 0; round < Rounds(); ++round) {
      std::string error;
      const double cpu = ProcessSeconds();
      const auto start = std::chrono::steady_clock::now();
      if (!EngineRenders(path, name, kind, 10, error)) {
        state.SkipWithError(error.c_str());
        return;
      }
      engineWall.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      engineCpu.push_back(ProcessSeconds() - cpu);
      const TRunTimes t = RunChild(peer + " 2>/dev/null");
      if (t.Wall <= 0) {
        state.SkipWithError("mutool failed");
        return;
      }
      peerWall.push_back(t.Wall);
      peerCpu.push_back(t.Cpu);
    }
  }
  state.counters["engine_cpu_ms"] = Median(engineCpu) * 1e3;
  state.counters["mutool_cpu_ms"] = Median(peerCpu) * 1e3;
  state.counters["engine_wall_ms"] = Median(engineWall) * 1e3;
  state.counters["mutool_wall_ms"] = Median(peerWall) * 1e3;
  if (Median(peerCpu) > 0) state.counters["x_mutool_cpu"] = Median(engineCpu) / Median(peerCpu);
  if (Median(peerWall) > 0) state.counters["x_mutool_wall"] = Median(engineWall) / Median(peerWall);
}

void WriteEngineText(const std::string& path) { WriteWith<DrawTextPages>(path); }

// Peak memory of rendering the first n pages of a 500-page dense document
// one by one into memory, in a child process of its own (render_pages_tool
// beside this program).
long PeakOfPages(const std::string& path, int pages) {
  char self[4096] = {};
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return 0;
  std::string tool(self, std::size_t(n));
  tool = tool.substr(0, tool.rfind('/')) + "/render_pages_tool";
  return RunChild("'" + tool + "' '" + path + "' " + std::to_string(pages)).PeakKiB;
}

void BM_DenseText_PeakMemory(benchmark::State& state) {
  std::system(("mkdir -p " + kDir).c_str());
  const std::string path = kDir + "/dense500.pdf";
  if (access(path.c_str(), R_OK) != 0) WriteDenseText(path, 500);
  long first = 0, all = 0;
  for (auto _ : state) {
    first = PeakOfPages(path, 10);
    all = PeakOfPages(path, 500);
  }
  if (!first || !all) {
    state.SkipWithError("rendering failed");
    return;
  }
  state.counters["peak_10_pages_MiB"] = first / 1024.0;
  state.counters["peak_500_pages_MiB"] = all / 1024.0;
  state.counters["ratio"] = double(all) / double(first);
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

#define PAIRED(Case, name, writer)                                                                     \
  void BM_Paired_##Case##_Memory(benchmark::State& s) { Paired(s, name, writer, kMemory); }            \
  void BM_Paired_##Case##_BMP(benchmark::State& s) { Paired(s, name, writer, kBMP); }                  \
  void BM_Paired_##Case##_PNG(benchmark::State& s) { Paired(s, name, writer, kPNG); }                  \
  void BM_Paired_##Case##_TIFF(benchmark::State& s) { Paired(s, name, writer, kTIFF); }                \
  BENCHMARK(BM_Paired_##Case##_Memory)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime(); \
  BENCHMARK(BM_Paired_##Case##_BMP)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();    \
  BENCHMARK(BM_Paired_##Case##_PNG)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();    \
  BENCHMARK(BM_Paired_##Case##_TIFF)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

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

PAIRED(DenseText, "dense", WriteDenseText50)
PAIRED(TrueTypeText, "paired_truetype", WriteEngineText)
PAIRED(CFFText, "paired_cff", WriteGhostscriptFile)
PAIRED(Type1Text, "paired_type1", WriteWith<DrawType1Pages>)
PAIRED(StandardFontText, "paired_standard", WriteWith<DrawStandardFontPages>)
PAIRED(VectorPages, "paired_vector", WriteWith<DrawVectorPages>)
BENCHMARK(BM_DenseText_PeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
