#pragma once
// One-page PDF files with given content, and the PNM and PAM images that
// mutool and Ghostscript render them to: the reference side of the
// rasterizer's comparison tests.

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace reference_page {

// Writes a one-page PDF of the given size (points) with the content
// stream, a resources dictionary and further objects, numbered from 5 on.
inline void WritePagePdf(const std::string& content, int width, int height,
                         const std::string& file, const std::string& resources,
                         const std::vector<std::string>& more_objects) {
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(width) + " " +
          std::to_string(height) + "] /Contents 4 0 R /Resources " + resources + " >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"};
  objects.insert(objects.end(), more_objects.begin(), more_objects.end());
  std::string out = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(out.size());
    out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const std::size_t xref = out.size();
  out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t off : offsets) {
    char line[24];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
    out += line;
  }
  out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
         " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  std::ofstream(file, std::ios::binary) << out;
}

// A stream object of binary data with the given dictionary entries.
inline std::string StreamObject(const std::string& entries, const std::string& data) {
  return "<< " + entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
         "\nendstream";
}

// Writes a one-page PDF of the given size (points) with the content stream.
inline void WritePagePdf(const std::string& content, int width, int height,
                         const std::string& file) {
  WritePagePdf(content, width, height, file, "<< >>", {});
}

struct Image {
  int width = 0, height = 0, channels = 0;
  std::vector<unsigned char> pixels;  // interleaved, 8 bits per channel
};

// Reads binary PGM (P5), PPM (P6) or PAM (P7) with maxval 255; an empty
// image when the file is none of these.
inline Image ReadNetpbm(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::string magic;
  in >> magic;
  Image img;
  int maxval = 0;
  if (magic == "P5" || magic == "P6") {
    in >> img.width >> img.height >> maxval;
    img.channels = magic == "P5" ? 1 : 3;
    in.get();
  } else if (magic == "P7") {
    for (std::string key; in >> key && key != "ENDHDR";) {
      if (key == "WIDTH")
        in >> img.width;
      else if (key == "HEIGHT")
        in >> img.height;
      else if (key == "DEPTH")
        in >> img.channels;
      else if (key == "MAXVAL")
        in >> maxval;
      else
        std::getline(in, key);
    }
    in.get();
  } else {
    return {};
  }
  if (maxval != 255 || img.width <= 0 || img.height <= 0 || img.width > 20000 ||
      img.height > 20000 || img.channels < 1 || img.channels > 5)
    return {};
  img.pixels.resize(std::size_t(img.width) * std::size_t(img.height) * std::size_t(img.channels));
  in.read(reinterpret_cast<char*>(img.pixels.data()), std::streamsize(img.pixels.size()));
  if (!in) return {};
  return img;
}

}  // namespace reference_page
