#pragma once
// Pages of two files drawn by MuPDF or poppler (50 dpi, no anti-aliasing) and compared
// by their peak signal-to-noise ratio.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>
#include <utility>
#include <string>
#include <vector>

#include "rendered_page.h"
#include "run_tool.h"

namespace page_compare {

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t at = 0;
  for (std::size_t nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1)
    if (nl > at) out.push_back(text.substr(at, nl - at));
  if (at < text.size()) out.push_back(text.substr(at));
  return out;
}

// PSNR in dB; 0 when the pictures do not match in size, 99 when equal.
inline double Psnr(const rendered_page::Raster& a, const rendered_page::Raster& b) {
  if (a.width != b.width || a.height != b.height || a.data.size() != b.data.size() || a.data.empty()) return 0.0;
  double sum = 0;
  for (std::size_t i = 0; i < a.data.size(); ++i) {
    const double d = static_cast<unsigned char>(a.data[i]) - static_cast<unsigned char>(b.data[i]);
    sum += d * d;
  }
  if (sum == 0) return 99.0;
  return 10.0 * std::log10(255.0 * 255.0 / (sum / static_cast<double>(a.data.size())));
}

// The pictures a renderer wrote as STEM-N.ppm (N counted from 1, zero-padded
// or not), in page order; each file is removed once read.
inline std::vector<rendered_page::Raster> TakePages(const std::string& stem) {
  namespace fs = std::filesystem;
  const fs::path base(stem);
  const std::string prefix = base.filename().string() + "-";
  std::vector<std::pair<long, std::string>> files;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(base.parent_path(), ec)) {
    const std::string name = entry.path().filename().string();
    if (name.size() <= prefix.size() + 4 || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - 4, 4, ".ppm") != 0)
      continue;
    const std::string number = name.substr(prefix.size(), name.size() - prefix.size() - 4);
    if (number.find_first_not_of("0123456789") != std::string::npos) continue;
    files.emplace_back(std::stol(number), entry.path().string());
  }
  std::sort(files.begin(), files.end());
  std::vector<rendered_page::Raster> pages;
  for (const auto& file : files) pages.push_back(rendered_page::ReadPPM(file.second));
  return pages;
}

// Every page of `pdf` drawn by one run of a renderer writing STEM-N.ppm
// (`command` of a stem); pictures a failed earlier run left behind are
// cleared first. A corpus file is drawn into a folder of its own instead,
// once per build (test_tools::RunIntoFolder).
template <class Command>
std::vector<rendered_page::Raster> RenderWith(const Command& command, const std::string& pdf, const std::string& stem) {
  if (test_tools::corpus_answers::InCorpus(pdf)) {
    rendered_page::CScratchFolder folder;
    if (folder.Path().empty()) return {};
    const std::string own = folder.Path() + "/page";
    test_tools::RunIntoFolder(command(own), folder.Path(), pdf);
    return TakePages(own);
  }
  TakePages(stem);
  test_tools::RunTool(command(stem));
  return TakePages(stem);
}

inline std::vector<rendered_page::Raster> RenderAll(const std::string& pdf, const std::string& stem) {
  return RenderWith(
      [&](const std::string& to) {
        return "mutool draw -q -r 50 -A 0 -c rgb -o '" + to + "-%d.ppm' '" + pdf + "' 2>/dev/null";
      },
      pdf, stem);
}

// The same drawn by poppler (pdftoppm, 50 dpi unless given, no anti-aliasing).
inline std::vector<rendered_page::Raster> RenderAllPoppler(const std::string& pdf, const std::string& stem,
                                                            int dpi = 50) {
  return RenderWith(
      [&](const std::string& to) {
        return "pdftoppm -q -r " + std::to_string(dpi) + " -aa no -aaVector no '" + pdf + "' '" + to + "' 2>/dev/null";
      },
      pdf, stem);
}

} // namespace page_compare
