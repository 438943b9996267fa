// Filling 1,000 text fields and building their appearance streams: the
// engine sets the values and writes the file (every widget gets its
// appearance at the close) against pdftk filling the same empty form from
// an FDF file of the same values (fill_form also builds appearances).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "tarvoni/api/cpdf.h"

namespace {

constexpr int kFields = 1000;
constexpr int kPerPage = 40;

std::string FieldName(int i) { return "field" + std::to_string(i); }
std::string FieldValue(int i) { return "Value number " + std::to_string(i * 7919 % 100000); }

// A form of kFields text fields on pages of kPerPage rows; with fill the
// values are set too. Empty on success, else the engine's message.
std::string WriteForm(const std::string& path, bool fill) {
  Tarvoni::CPDF pdf;
  if (pdf.CreateNewPDFA(path.c_str()) != 0) return pdf.GetErrorMessage();
  for (int i = 0; i < kFields; ++i) {
    if (i % kPerPage == 0) {
      if (i > 0 && pdf.EndPageEx("EndPage", true) != 0) return pdf.GetErrorMessage();
      if (pdf.Append() != 0) return pdf.GetErrorMessage();
      if (pdf.SetFontA("Helvetica", 0, 10, false, 2) < 0) return pdf.GetErrorMessage();
    }
    const double y = 780 - (i % kPerPage) * 19;
    const std::int32_t field = pdf.CreateTextField(FieldName(i).c_str(), -1, false, 0, 50, y, 300, 16);
    if (field < 0) return pdf.GetErrorMessage();
    if (fill && pdf.SetTextFieldValueA(field, FieldValue(i).c_str(), nullptr, 0) != 0) return pdf.GetErrorMessage();
  }
  if (pdf.EndPageEx("EndPage", true) != 0) return pdf.GetErrorMessage();
  if (pdf.CloseFile() != 0) return pdf.GetErrorMessage();
  return std::string();
}

void BM_EngineFillsAndDrawsFields(benchmark::State& state) {
  const std::string path = "/tmp/form_fill_bench_engine.pdf";
  for (auto _ : state) {
    const std::string error = WriteForm(path, true);
    if (!error.empty()) state.SkipWithError(error.c_str());
  }
  state.SetItemsProcessed(state.iterations() * kFields);
  std::remove(path.c_str());
}
BENCHMARK(BM_EngineFillsAndDrawsFields)->Unit(benchmark::kMillisecond);

void BM_PdftkFillForm(benchmark::State& state) {
  if (std::system("command -v pdftk > /dev/null") != 0) {
    state.SkipWithError("pdftk is not installed");
    return;
  }
  const std::string form = "/tmp/form_fill_bench_empty.pdf", fdf = "/tmp/form_fill_bench.fdf",
                    out = "/tmp/form_fill_bench_pdftk.pdf";
  if (const std::string error = WriteForm(form, false); !error.empty()) {
    state.SkipWithError(error.c_str());
    return;
  }
  {
    std::ofstream f(fdf, std::ios::binary);
    f << "%FDF-1.2\n1 0 obj\n<</FDF<</Fields[";
    for (int i = 0; i < kFields; ++i) f << "<</T(" << FieldName(i) << ")/V(" << FieldValue(i) << ")>>";
    f << "]>>>>\nendobj\ntrailer\n<</Root 1 0 R>>\n%%EOF\n";
  }
  const std::string command = "pdftk " + form + " fill_form " + fdf + " output " + out + " > /dev/null 2>&1";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("pdftk fill_form failed");
  state.SetItemsProcessed(state.iterations() * kFields);
  std::remove(form.c_str());
  std::remove(fdf.c_str());
  std::remove(out.c_str());
}
BENCHMARK(BM_PdftkFillForm)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
