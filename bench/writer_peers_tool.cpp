// Writes the same two documents with the engine, libharu and PoDoFo in one
// run and prints time, peak memory and file size of each, with the engine's
// ratios to the faster peer:
//   text:   500 pages of 60 lines of text in Helvetica;
//   vector: 200 pages of 2,000 filled and stroked rectangles and circles.
// Compression is on everywhere. Each producer runs in a child process of its
// own, so that its peak memory (max RSS read through wait4) is its own.
//
//   writer_peers_tool [output folder] [engine threads] [text|vector]
//
// With a document named, only the engine writes it, in the tool's own
// process (for perf and callgrind).
//
// The engine writes once more with one thread; the two files must be equal
// byte for byte. Every file is checked with `qpdf --check` when qpdf exists.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <hpdf.h>
#include <podofo/podofo.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "tarvoni/api/cpdf.h"

namespace {

constexpr int kTextPages = 500;
constexpr int kTextLines = 60;
constexpr int kVectorPages = 200;
constexpr int kShapesPerPage = 2000;
constexpr int kCodePage1252 = 2;  // the engine's number of Windows code page 1252

// One line of body text; varies with page and line so that pages differ.
std::string TextLine(int page, int line) {
  static const char* const kWords[] = {"lorem", "ipsum",   "dolor", "sit",    "amet",  "consectetur",
                                       "adipiscing", "elit", "sed",  "do",     "eiusmod", "tempor",
                                       "incididunt", "ut",   "labore", "et",   "dolore", "magna"};
  std::string text;
  unsigned seed = static_cast<unsigned>(page * 131 + line * 17);
  while (text.size() < 85) {
    seed = seed * 1103515245u + 12345u;
    if (!text.empty()) text += ' ';
    text += kWords[(seed >> 16) % (sizeof(kWords) / sizeof(kWords[0]))];
  }
  return text;
}

// One shape of a vector page: position, size, colours and kind.
struct TShape {
  double x, y, w, h;
  int r, g, b;  // fill colour; the stroke colour is its inverse
  bool circle;
};

TShape ShapeAt(int page, int i) {
  TShape s;
  s.x = 20 + std::fmod(i * 37.31 + page * 3.7, 540.0);
  s.y = 20 + std::fmod(i * 53.17 + page * 1.3, 780.0);
  s.w = 4 + (i % 23) * 1.25;
  s.h = 3 + (i % 17) * 1.5;
  s.r = (i * 53 + page) & 255;
  s.g = (i * 97) & 255;
  s.b = (i * 31 + page * 7) & 255;
  s.circle = (i % 3) == 0;
  return s;
}

// --- the producers --------------------------------------------------------------

bool EngineText(const std::string& path, int threads) {
  Tarvoni::CPDF pdf;
  std::srand(1);  // resource names are drawn from rand(), seeded by the engine object from the clock
  pdf.SetCompressionThreads(threads);
  if (pdf.CreateNewPDFA(path.c_str()) != 0) return false;
  pdf.SetCompressionLevel(1);
  for (int p = 0; p < kTextPages; ++p) {
    if (pdf.Append() != 0 || pdf.SetFontA("Helvetica", 0, 10, false, kCodePage1252) < 0) return false;
    for (int l = 0; l < kTextLines; ++l)
      if (pdf.WriteTextA(50, 800 - 12.5 * l, TextLine(p, l).c_str()) != 0) return false;
    if (pdf.EndPage() != 0) return false;
  }
  return pdf.CloseFile() == 0;
}

std::uint32_t EngineColor(int r, int g, int b) {
  return static_cast<std::uint32_t>(r) | static_cast<std::uint32_t>(g) << 8 | static_cast<std::uint32_t>(b) << 16;
}

bool EngineVector(const std::string& path, int threads) {
  Tarvoni::CPDF pdf;
  std::srand(1);  // resource names are drawn from rand(), seeded by the engine object from the clock
  pdf.SetCompressionThreads(threads);
  if (pdf.CreateNewPDFA(path.c_str()) != 0) return false;
  pdf.SetCompressionLevel(1);
  for (int p = 0; p < kVectorPages; ++p) {
    if (pdf.Append() != 0) return false;
    pdf.SetLineWidth(0.5);
    for (int i = 0; i < kShapesPerPage; ++i) {
      const TShape s = ShapeAt(p, i);
      pdf.SetFillColor(EngineColor(s.r, s.g, s.b));
      pdf.SetStrokeColor(EngineColor(255 - s.r, 255 - s.g, 255 - s.b));
      const int rc = s.circle ? pdf.DrawCircle(s.x, s.y, s.w / 2, 5) : pdf.Rectangle(s.x, s.y, s.w, s.h, 5);
      if (rc != 0) return false;
    }
    if (pdf.EndPage() != 0) return false;
  }
  return pdf.CloseFile() == 0;
}

void HaruError(HPDF_STATUS error, HPDF_STATUS detail, void*) {
  std::fprintf(stderr, "libharu error 0x%04X (%u)\n", static_cast<unsigned>(error), static_cast<unsigned>(detail));
  std::exit(3);
}

bool HaruText(const std::string& path) {
  HPDF_Doc pdf = HPDF_New(HaruError, nullptr);
  if (!pdf) return false;
  HPDF_SetCompressionMode(pdf, HPDF_COMP_ALL);
  HPDF_Font font = HPDF_GetFont(pdf, "Helvetica", "WinAnsiEncoding");
  for (int p = 0; p < kTextPages; ++p) {
    HPDF_Page page = HPDF_AddPage(pdf);
    HPDF_Page_SetSize(page, HPDF_PAGE_SIZE_A4, HPDF_PAGE_PORTRAIT);
    HPDF_Page_SetFontAndSize(page, font, 10);
    for (int l = 0; l < kTextLines; ++l) {
      HPDF_Page_BeginText(page);
      HPDF_Page_TextOut(page, 50, static_cast<HPDF_REAL>(800 - 12.5 * l), TextLine(p, l).c_str());
      HPDF_Page_EndText(page);
    }
  }
  const bool ok = HPDF_SaveToFile(pdf, path.c_str()) == HPDF_OK;
  HPDF_Free(pdf);
  return ok;
}

bool HaruVector(const std::string& path) {
  HPDF_Doc pdf = HPDF_New(HaruError, nullptr);
  if (!pdf) return false;
  HPDF_SetCompressionMode(pdf, HPDF_COMP_ALL);
  for (int p = 0; p < kVectorPages; ++p) {
    HPDF_Page page = HPDF_AddPage(pdf);
    HPDF_Page_SetSize(page, HPDF_PAGE_SIZE_A4, HPDF_PAGE_PORTRAIT);
    HPDF_Page_SetLineWidth(page, 0.5);
    for (int i = 0; i < kShapesPerPage; ++i) {
      const TShape s = ShapeAt(p, i);
      HPDF_Page_SetRGBFill(page, s.r / 255.f, s.g / 255.f, s.b / 255.f);
      HPDF_Page_SetRGBStroke(page, (255 - s.r) / 255.f, (255 - s.g) / 255.f, (255 - s.b) / 255.f);
      if (s.circle)
        HPDF_Page_Circle(page, static_cast<HPDF_REAL>(s.x), static_cast<HPDF_REAL>(s.y),
                         static_cast<HPDF_REAL>(s.w / 2));
      else
        HPDF_Page_Rectangle(page, static_cast<HPDF_REAL>(s.x), static_cast<HPDF_REAL>(s.y),
                            static_cast<HPDF_REAL>(s.w), static_cast<HPDF_REAL>(s.h));
      HPDF_Page_ClosePathFillStroke(page);
    }
  }
  const bool ok = HPDF_SaveToFile(pdf, path.c_str()) == HPDF_OK;
  HPDF_Free(pdf);
  return ok;
}

bool PodofoText(const std::string& path) {
  try {
    PoDoFo::PdfMemDocument doc;
    PoDoFo::PdfFont* font = doc.CreateFont("Helvetica", false, false, false,
                                           PoDoFo::PdfEncodingFactory::GlobalWinAnsiEncodingInstance());
    PoDoFo::PdfPainter painter;
    for (int p = 0; p < kTextPages; ++p) {
      PoDoFo::PdfPage* page = doc.CreatePage(PoDoFo::PdfPage::CreateStandardPageSize(PoDoFo::ePdfPageSize_A4));
      painter.SetPage(page);
      font->SetFontSize(10);
      painter.SetFont(font);
      for (int l = 0; l < kTextLines; ++l) painter.DrawText(50, 800 - 12.5 * l, TextLine(p, l).c_str());
      painter.FinishPage();
    }
    doc.Write(path.c_str());
  } catch (const PoDoFo::PdfError& e) {
    e.PrintErrorMsg();
    return false;
  }
  return true;
}

bool PodofoVector(const std::string& path) {
  try {
    PoDoFo::PdfMemDocument doc;
    PoDoFo::PdfPainter painter;
    for (int p = 0; p < kVectorPages; ++p) {
      PoDoFo::PdfPage* page = doc.CreatePage(PoDoFo::PdfPage::CreateStandardPageSize(PoDoFo::ePdfPageSize_A4));
      painter.SetPage(page);
      painter.SetStrokeWidth(0.5);
      for (int i = 0; i < kShapesPerPage; ++i) {
        const TShape s = ShapeAt(p, i);
        painter.SetColor(s.r / 255.0, s.g / 255.0, s.b / 255.0);
        painter.SetStrokingColor((255 - s.r) / 255.0, (255 - s.g) / 255.0, (255 - s.b) / 255.0);
        if (s.circle) painter.Circle(s.x, s.y, s.w / 2);
        else painter.Rectangle(s.x, s.y, s.w, s.h);
        painter.FillAndStroke();
      }
      painter.FinishPage();
    }
    doc.Write(path.c_str());
  } catch (const PoDoFo::PdfError& e) {
    e.PrintErrorMsg();
    return false;
  }
  return true;
}

// --- measuring ------------------------------------------------------------------

struct TResult {
  double seconds = 0;
  double cpuSeconds = 0;  // user and system time of all threads
  double peakMiB = 0;
  long bytes = 0;
  bool ok = false;
};

long FileSize(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

template <typename Producer>
TResult Measure(const std::string& path, Producer produce) {
  TResult result;
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) std::_Exit(produce(path) ? 0 : 1);
  int status = 0;
  struct rusage usage {};
  if (child < 0 || wait4(child, &status, 0, &usage) != child) return result;
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  result.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                      static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  result.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;  // KiB on Linux
  result.bytes = FileSize(path);
  result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && result.bytes > 0;
  return result;
}

bool QpdfCheck(const std::string& path) {
  if (std::system("command -v qpdf >/dev/null 2>&1") != 0) return true;
  const std::string command = "qpdf --check '" + path + "' >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The file ID, the dates and the XMP document ID come from the clock; they
// are the only parts that may differ between two runs of the engine.
std::string WithoutClock(std::string s) {
  const std::size_t id = s.rfind("/ID[");
  if (id != std::string::npos) {
    const std::size_t end = s.find(']', id);
    if (end != std::string::npos) s.erase(id, end - id);
  }
  static const std::regex kDates(
      "D:[0-9]{14}|[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}|uuid:[0-9a-f-]{36}");
  return std::regex_replace(s, kDates, "#");
}

bool SameExceptClock(const std::string& a, const std::string& b) { return WithoutClock(a) == WithoutClock(b); }

void Print(const char* producer, const TResult& r, bool checked) {
  std::printf("  %-16s %8.3f s (cpu %7.3f s) %9.1f MiB %12ld bytes  %s%s\n", producer, r.seconds, r.cpuSeconds,
              r.peakMiB, r.bytes,
              r.ok ? "" : "FAILED ", checked ? "qpdf ok" : "qpdf FAILED");
}

bool RunDocument(const char* name, const std::string& folder, int threads, bool (*engine)(const std::string&, int),
                 bool (*haru)(const std::string&), bool (*podofo)(const std::string&)) {
  std::printf("%s document\n", name);
  const std::string base = folder + "/peers_" + name;
  const std::string enginePath = base + "_engine.pdf";
  const std::string singlePath = base + "_engine_1thread.pdf";
  const TResult e = Measure(enginePath, [&](const std::string& p) { return engine(p, threads); });
  const TResult e1 = Measure(singlePath, [&](const std::string& p) { return engine(p, 1); });
  const TResult h = Measure(base + "_libharu.pdf", haru);
  const TResult d = Measure(base + "_podofo.pdf", podofo);
  bool good = e.ok && e1.ok && h.ok && d.ok;
  const bool checks[4] = {QpdfCheck(enginePath), QpdfCheck(singlePath), QpdfCheck(base + "_libharu.pdf"),
                          QpdfCheck(base + "_podofo.pdf")};
  for (bool c : checks) good = good && c;
  Print("engine", e, checks[0]);
  Print("engine 1 thread", e1, checks[1]);
  Print("libharu", h, checks[2]);
  Print("PoDoFo", d, checks[3]);
  const double fasterPeer = h.seconds < d.seconds ? h.seconds : d.seconds;
  const bool same = SameExceptClock(ReadAll(enginePath), ReadAll(singlePath));
  good = good && same;
  std::printf("  engine / faster peer time %.2f (1 thread %.2f); engine / PoDoFo peak memory %.2f; "
              "engine / libharu peak memory %.2f; one thread and many %s\n",
              e.seconds / fasterPeer, e1.seconds / fasterPeer, e.peakMiB / d.peakMiB, e.peakMiB / h.peakMiB,
              same ? "byte-identical" : "DIFFER");
  return good;
}

} // namespace

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : ".";
  const int threads = argc > 2 ? std::atoi(argv[2]) : 0;
  if (argc > 3) {
    // One document by the engine alone, in this process: for profilers.
    const std::string document = argv[3];
    const std::string path = folder + "/engine_" + document + ".pdf";
    return (document == "text" ? EngineText(path, threads) : EngineVector(path, threads)) ? 0 : 1;
  }
  bool good = RunDocument("text", folder, threads, EngineText, HaruText, PodofoText);
  good = RunDocument("vector", folder, threads, EngineVector, HaruVector, PodofoVector) && good;
  return good ? 0 : 1;
}
