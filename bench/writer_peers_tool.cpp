// Writes the same two documents with the engine, libharu and PoDoFo in one
// run and prints time, peak memory and file size of each, with the engine's
// ratios to each peer:
//   text:   500 pages of 60 lines of text in Helvetica;
//   vector: 200 pages of 2,000 filled and stroked rectangles and circles.
// Compression is on everywhere. Each producer runs in a child process of its
// own, so that its peak memory (max RSS read through wait4) is its own. The
// producers take turns for a number of rounds (5 by default); the figures
// are medians over the rounds, the ratios medians of each round's ratios.
// On a shared machine pin the tool to one core (taskset -c N).
//
//   writer_peers_tool [--runs=N] [output folder] [engine threads] [text|vector]
//
// With a document named, only the engine writes it, in the tool's own
// process (for perf and callgrind).
//
// The engine writes once more with one thread; the two files must be equal
// byte for byte. Every file is checked with `qpdf --check` when qpdf exists.
#include <hpdf.h>
#include <podofo/podofo.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "bench_documents.h"

namespace {

using namespace bench_documents;

constexpr int kTextPages = 500;
constexpr int kVectorPages = 200;

bool EngineTextPages(const std::string& path, int threads) { return EngineText(path, threads, kTextPages); }
bool EngineVectorPages(const std::string& path, int threads) { return EngineVector(path, threads, kVectorPages); }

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

// The medians of several rounds of one producer.
struct TRounds {
  std::vector<double> Seconds, Cpu, Peak;
  TResult Last;
  bool Ok = true;
  void Add(const TResult& r) {
    Seconds.push_back(r.seconds);
    Cpu.push_back(r.cpuSeconds);
    Peak.push_back(r.peakMiB);
    Last = r;
    Ok = Ok && r.ok;
  }
  TResult Median() const {
    TResult m = Last;
    m.seconds = bench_documents::Median(Seconds);
    m.cpuSeconds = bench_documents::Median(Cpu);
    m.peakMiB = bench_documents::Median(Peak);
    m.ok = Ok;
    return m;
  }
};

bool RunDocument(const char* name, const std::string& folder, int threads, int runs,
                 bool (*engine)(const std::string&, int), bool (*haru)(const std::string&),
                 bool (*podofo)(const std::string&)) {
  std::printf("%s document, %d rounds\n", name, runs);
  const std::string base = folder + "/peers_" + name;
  const std::string enginePath = base + "_engine.pdf";
  const std::string singlePath = base + "_engine_1thread.pdf";
  TRounds e, e1, h, d;
  std::vector<double> toHaru, toPodofo, toHaru1, toPodofo1, cpuToHaru1, cpuToPodofo1;
  for (int round = 0; round < runs; ++round) {
    e.Add(Measure(enginePath, [&](const std::string& p) { return engine(p, threads); }));
    e1.Add(Measure(singlePath, [&](const std::string& p) { return engine(p, 1); }));
    h.Add(Measure(base + "_libharu.pdf", haru));
    d.Add(Measure(base + "_podofo.pdf", podofo));
    toHaru.push_back(e.Seconds.back() / h.Seconds.back());
    toPodofo.push_back(e.Seconds.back() / d.Seconds.back());
    toHaru1.push_back(e1.Seconds.back() / h.Seconds.back());
    toPodofo1.push_back(e1.Seconds.back() / d.Seconds.back());
    cpuToHaru1.push_back(e1.Cpu.back() / h.Cpu.back());
    cpuToPodofo1.push_back(e1.Cpu.back() / d.Cpu.back());
  }
  bool good = e.Ok && e1.Ok && h.Ok && d.Ok;
  const bool checks[4] = {QpdfCheck(enginePath), QpdfCheck(singlePath), QpdfCheck(base + "_libharu.pdf"),
                          QpdfCheck(base + "_podofo.pdf")};
  for (bool c : checks) good = good && c;
  const TResult em = e.Median(), e1m = e1.Median(), hm = h.Median(), dm = d.Median();
  Print("engine", em, checks[0]);
  Print("engine 1 thread", e1m, checks[1]);
  Print("libharu", hm, checks[2]);
  Print("PoDoFo", dm, checks[3]);
  const bool same = SameExceptClock(ReadAll(enginePath), ReadAll(singlePath));
  good = good && same;
  // On a busy machine the processor time is the steadier measure: the
  // wall time also counts the waits for a core.
  std::printf("  engine / libharu time %.2f, / PoDoFo %.2f (1 thread: %.2f, %.2f; its cpu time %.2f, %.2f); peak "
              "memory engine / PoDoFo %.2f, / libharu %.2f; one thread and many %s\n",
              Median(toHaru), Median(toPodofo), Median(toHaru1), Median(toPodofo1), Median(cpuToHaru1),
              Median(cpuToPodofo1), em.peakMiB / dm.peakMiB, em.peakMiB / hm.peakMiB,
              same ? "byte-identical" : "DIFFER");
  return good;
}

} // namespace

int main(int argc, char** argv) {
  int runs = 5;
  const std::vector<std::string> args = bench_documents::ReadArguments(argc, argv, runs);
  const std::string folder = args.size() > 0 ? args[0] : ".";
  const int threads = args.size() > 1 ? std::atoi(args[1].c_str()) : 0;
  if (args.size() > 2) {
    // One document by the engine alone, in this process: for profilers.
    const std::string document = args[2];
    const std::string path = folder + "/engine_" + document + ".pdf";
    return (document == "text" ? EngineTextPages(path, threads) : EngineVectorPages(path, threads)) ? 0 : 1;
  }
  bool good = RunDocument("text", folder, threads, runs, EngineTextPages, HaruText, PodofoText);
  good = RunDocument("vector", folder, threads, runs, EngineVectorPages, HaruVector, PodofoVector) && good;
  return good ? 0 : 1;
}
