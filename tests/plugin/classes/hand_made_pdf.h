#pragma once
// Small PDF files written by hand for tests: numbered object bodies with a
// correct cross-reference table.

#include <cstdio>
#include <string>
#include <vector>

namespace hand_made_pdf {

// A PDF file of the given object bodies, numbered from 1; object 1 is the
// catalog.
inline std::string BuildPdf(const std::vector<std::string>& bodies) {
  std::string pdf = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + bodies[i] + "\nendobj\n";
  }
  const std::size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(bodies.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t offset : offsets) {
    char row[24];
    std::snprintf(row, sizeof(row), "%010zu 00000 n \n", offset);
    pdf += row;
  }
  pdf += "trailer\n<< /Size " + std::to_string(bodies.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

inline std::string Stream(const std::string& dict, const std::string& data) {
  return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// A 300 x 200 page showing the codes A and B in Helvetica, whose ToUnicode
// map makes them the ligatures "ffi" and "fl".
inline std::string LigaturePage() {
  const std::string cmap =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Ligatures def "
      "1 begincodespacerange <00> <FF> endcodespacerange "
      "2 beginbfchar <41> <006600660069> <42> <0066006C> endbfchar "
      "endcmap CMapName currentdict /CMap defineresource pop end end";
  return BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                   "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Resources << /Font << /F1 4 0 R >> >> "
                   "/Contents 5 0 R >>",
                   "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding /ToUnicode 6 0 R >>",
                   Stream("", "BT /F1 24 Tf 40 100 Td (AB) Tj ET"), Stream("", cmap)});
}

}  // namespace hand_made_pdf
