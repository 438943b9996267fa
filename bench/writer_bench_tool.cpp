// Writes documents of many pages to memory and to a file and prints the time
// and the peak memory of each case. Each case runs in a child process of its
// own so that its peak memory is its own.
//
//   bench_pdf_writer [output folder]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/drv_exception.h"
#include "foundation/drv_stream.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/pdf_document.h"

using namespace Tarvoni;

namespace {

// The name is both the printed label and, for file cases, the name of the PDF in the output
// folder, so two file cases need different names.
struct TCase {
  const char* name;
  int pages;
  int operatorsPerPage;  // 0: empty pages
  bool toFile;
  int version;
};

// Some vector drawing per page (about 30 bytes per operator line).
std::string PageContent(int page, int operators) {
  // With page 2 and i 1 the line reads "9 13 11 13 re f". The modulo limits keep a line to 19
  // characters with its newline, so snprintf never cuts it and n is its exact length.
  std::string content;
  content.reserve(static_cast<std::size_t>(operators) * 32);
  char line[64];
  for (int i = 0; i < operators; ++i) {
    const int n = std::snprintf(line, sizeof(line), "%d %d %d %d re %s\n", (i * 7 + page) % 500, (i * 13) % 700,
                                10 + i % 40, 10 + (i * 3) % 40, (i & 1) ? "f" : "S");
    content.append(line, static_cast<std::size_t>(n));
  }
  return content;
}

// Runs in the child process. It exits with 2 when the output cannot be opened and 1 when writing
// throws; main reports either as FAILED.
void RunCase(const TCase& c, const std::string& folder) {
  CPDF pdf;
  CPDFDocument& doc = pdf.Doc();
  doc.Version = c.version;
  for (int i = 0; i < c.pages; ++i) {
    CPDFPage* page = pdf.AppendPage();
    if (c.operatorsPerPage > 0) {
      page->BeginContent(pdf, 4096);
      const std::string content = PageContent(i, c.operatorsPerPage);
      page->CurrentStream()->Write(content.data(), static_cast<std::uint32_t>(content.size()));
    }
  }
  // The pages are complete by now, so the time covers opening and writing the output but not
  // building the content. The peak memory covers both.
  const auto start = std::chrono::steady_clock::now();
  std::uint64_t size = 0;
  try {
    if (c.toFile) {
      const std::string path = folder + "/" + c.name + ".pdf";
      DOCDRV::CStream out;
      if (!out.OpenFile(path.c_str(), "wb")) {
        std::fprintf(stderr, "cannot open %s\n", path.c_str());
        std::exit(2);
      }
      pdf.WriteDocument(out);
      size = static_cast<std::uint64_t>(out.Tell());
    } else {
      DOCDRV::CStream out(1 << 20);
      pdf.WriteDocument(out);
      size = out.GetSize();
    }
  } catch (const DOCDRV::CDrvException& e) {
    std::fprintf(stderr, "%s failed: 0x%08X\n", c.name, static_cast<unsigned>(e.Code()));
    std::exit(1);
  }
  // The output stream has left its scope here, so the time includes its destructor.
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::printf("%-28s %6d pages %10.1f ms %12llu bytes", c.name, c.pages, ms,
              static_cast<unsigned long long>(size));
  // The child ends through _Exit, which need not flush stdio, so the line must be pushed out here.
  // It has no newline because the parent appends the peak memory to it.
  std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : "/tmp";
  // The first two cases differ only in destination and the second and third only in PDF version,
  // so each pair isolates one effect.
  const TCase cases[] = {
      {"small_pages_memory_xref", 10000, 0, false, pvPDF_1_4},
      {"small_pages_file_xref", 10000, 0, true, pvPDF_1_4},
      {"small_pages_file_xrefstream", 10000, 0, true, pvPDF_1_7},
      {"content_pages_memory", 1000, 400, false, pvPDF_1_7},
      {"content_pages_file", 1000, 400, true, pvPDF_1_7},
  };
  for (const TCase& c : cases) {
    // Text still buffered at the fork would be copied into the child and printed twice.
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
      RunCase(c, folder);
      std::_Exit(0);
    }
    int status = 0;
    struct rusage usage {};
    wait4(child, &status, 0, &usage);
    // The exit code means something only after a normal exit, so WIFEXITED is tested first; a
    // child killed by a signal also counts as FAILED.
    std::printf("   peak %8ld KiB%s\n", usage.ru_maxrss, (WIFEXITED(status) && WEXITSTATUS(status) == 0) ? "" : "  FAILED");
  }
  return 0;
}
