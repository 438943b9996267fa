#pragma once
// Pages of two files drawn by MuPDF or poppler (50 dpi, no anti-aliasing) and compared
// by their peak signal-to-noise ratio.

#include <cmath>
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

inline std::vector<rendered_page::Raster> RenderAll(const std::string& pdf, const std::string& stem) {
  test_tools::RunTool("rm -f '" + stem + "'-*.ppm; mutool draw -q -r 50 -A 0 -c rgb -o '" + stem + "-%d.ppm' '" +
                      pdf + "' 2>/dev/null");
  std::vector<rendered_page::Raster> pages;
  for (const std::string& file : Lines(test_tools::RunTool("ls '" + stem + "'-*.ppm 2>/dev/null | sort -V")))
    pages.push_back(rendered_page::ReadPPM(file));
  return pages;
}

// The same drawn by poppler (pdftoppm, 50 dpi, no anti-aliasing).
inline std::vector<rendered_page::Raster> RenderAllPoppler(const std::string& pdf, const std::string& stem) {
  test_tools::RunTool("rm -f '" + stem + "'-*.ppm; pdftoppm -q -r 50 -aa no -aaVector no '" + pdf + "' '" + stem +
                      "' 2>/dev/null");
  std::vector<rendered_page::Raster> pages;
  for (const std::string& file : Lines(test_tools::RunTool("ls '" + stem + "'-*.ppm 2>/dev/null | sort -V")))
    pages.push_back(rendered_page::ReadPPM(file));
  return pages;
}

} // namespace page_compare
