#pragma once
// Documents with images made through the flat entries, rendered back with
// pdftoppm at one pixel per point and compared with reference pixels.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "image/codecs/image_test_util.h"
#include "tarvoni/api/pdf_flat.h"

namespace inserttest {

using imgtest::RGBImage;

inline std::string Shell(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return out;
  char buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof(buf), p)) > 0) out.append(buf, n);
  const int raw = pclose(p);
  if (status) *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return out;
}

inline bool FileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

inline std::string Tmp(const std::string& name) { return imgtest::TmpDir() + "/" + name; }

inline bool QpdfCheck(const std::string& path, std::string* out) {
  int status = -1;
  *out = Shell("qpdf --check '" + path + "'", &status);
  return status == 0;
}

// Reference pixels of an image file from the netpbm converters (alpha
// mixed over white, as the page shows it).
inline RGBImage Reference(const std::string& file) {
  RGBImage img;
  const std::string ext = file.substr(file.rfind('.') + 1);
  std::string tool = "anytopnm";
  if (ext == "png") tool = "pngtopnm -mix -background=#ffffff";
  else if (ext == "jpg" || ext == "jpeg") tool = "jpegtopnm";
  else if (ext == "bmp") tool = "bmptopnm";
  else if (ext == "gif") tool = "giftopnm";
  else if (ext == "tif" || ext == "tiff") tool = "tifftopnm";
  const std::string ppm = Tmp("reference.ppm");
  Shell("(" + tool + " '" + file + "' > '" + ppm + "') 2>/dev/null");
  imgtest::ParsePNM(imgtest::ReadFile(ppm), img);
  return img;
}

// A page rendered by poppler (its cairo back end) at 72 dpi, one pixel per
// point: images placed at device size come out sample for sample.
inline RGBImage Render(const std::string& pdf, int page = 1) {
  RGBImage img;
  const std::string stem = pdf + ".render";
  const std::string p = std::to_string(page);
  Shell("pdftocairo -r 72 -png -singlefile -f " + p + " -l " + p + " '" + pdf + "' '" + stem + "'");
  Shell("(pngtopnm '" + stem + ".png' > '" + stem + ".ppm') 2>/dev/null");
  imgtest::ParsePNM(imgtest::ReadFile(stem + ".ppm"), img);
  return img;
}

// The top-left w x h pixels of an image.
inline std::vector<std::uint8_t> Crop(const RGBImage& img, std::uint32_t w, std::uint32_t h) {
  std::vector<std::uint8_t> out;
  if (img.width < w || img.height < h) return out;
  for (std::uint32_t y = 0; y < h; ++y) {
    const auto* row = &img.pixels[(static_cast<std::size_t>(y) * img.width) * 3];
    out.insert(out.end(), row, row + 3 * w);
  }
  return out;
}

// A new document on a page of w x h points whose top-left corner holds the
// image when it is placed at (0, 0) in top-down coordinates.
class PageDocument {
 public:
  explicit PageDocument(const std::string& name) : path(Tmp(name)), pdf(Tarvoni::NewPDF()) {}
  ~PageDocument() { Tarvoni::DeletePDF(pdf); }
  PageDocument(const PageDocument&) = delete;
  PageDocument& operator=(const PageDocument&) = delete;

  bool Begin(double w, double h) {
    return Tarvoni::CreateNewPDFA(pdf, path.c_str()) == 1 && Tarvoni::SetPageWidth(pdf, w) == 1 &&
           Tarvoni::SetPageHeight(pdf, h) == 1 && Tarvoni::Append(pdf) == 1 &&
           Tarvoni::SetPageCoords(pdf, 1) == 1;
  }
  bool Close() { return Tarvoni::EndPage(pdf) == 1 && Tarvoni::CloseFile(pdf) == 1; }
  std::string Error() const { return Tarvoni::GetErrorMessage(pdf); }

  std::string path;
  Tarvoni::IPDF* pdf;
};

} // namespace inserttest
