#pragma once

// Builds small PDF files in memory for the reader tests: objects are
// written in order and the cross-reference table gets their real offsets.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ReaderTest {

struct TObject {
  int Number;
  std::string Body;  // the text between "N 0 obj" and "endobj"
};

inline std::string MakePdf(const std::vector<TObject>& objects, const std::string& trailerExtra = "/Root 1 0 R",
                           const std::string& header = "%PDF-1.4\n") {
  std::string out = header;
  int maxNum = 0;
  for (const auto& o : objects) maxNum = o.Number > maxNum ? o.Number : maxNum;
  std::vector<std::uint64_t> offsets(static_cast<std::size_t>(maxNum) + 1, 0);
  for (const auto& o : objects) {
    offsets[static_cast<std::size_t>(o.Number)] = out.size();
    out += std::to_string(o.Number) + " 0 obj\n" + o.Body + "\nendobj\n";
  }
  std::uint64_t xref = out.size();
  out += "xref\n0 " + std::to_string(maxNum + 1) + "\n0000000000 65535 f \n";
  for (int i = 1; i <= maxNum; ++i) {
    char row[32];
    std::snprintf(row, sizeof(row), "%010llu 00000 %c \n", static_cast<unsigned long long>(offsets[static_cast<std::size_t>(i)]),
                  offsets[static_cast<std::size_t>(i)] != 0 ? 'n' : 'f');
    out += row;
  }
  out += "trailer\n<< /Size " + std::to_string(maxNum + 1) + " " + trailerExtra + " >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return out;
}

// A minimal document: catalog 1, page tree 2, one page 3, plus extra objects.
inline std::vector<TObject> MinimalObjects(std::vector<TObject> extra = {}) {
  std::vector<TObject> objs = {
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"},
  };
  for (auto& e : extra) objs.push_back(std::move(e));
  return objs;
}

inline const std::uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const std::uint8_t*>(s.data()); }

}  // namespace ReaderTest
