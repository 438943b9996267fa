#pragma once
// A small checker of the PDF/X clauses the tests rely on, read with outside
// tools (no PDF/X validator is packaged here):
//   file structure: qpdf --check passes, the header of the version (1.3 for
//     PDF/X-1a and -3, 1.6 for PDF/X-4), no encryption;
//   identification: /GTS_PDFXVersion in the Info dictionary (qpdf --json)
//     and in the XMP, /GTS_PDFXConformance for PDF/X-1a;
//   printing condition: an output intent /GTS_PDFX with a destination
//     profile;
//   pages: every page object has a /TrimBox or an /ArtBox;
//   fonts: every font is embedded (pdffonts);
//   PDF/X-1a and -3: no transparency; PDF/X-1a: no RGB, CalRGB or Lab
//     colour spaces;
//   actions: no JavaScript and no prohibited action anywhere (read with
//     pikepdf by pdfa_clauses.py).

#include <string>
#include <vector>

#include "pdfa_clauses.h"
#include "run_tool.h"

namespace pdfx_clauses {

using pdfa_clauses::Contains;

struct TPDFXLevel {
  int Code;               // pvPDFX1a_2001 10 .. pvPDFX3_2003 13, pvPDFX_4 15
  const char* Version;    // the /GTS_PDFXVersion value
  const char* Conformance;  // /GTS_PDFXConformance, or null
};

constexpr TPDFXLevel kLevels[] = {
    {10, "PDF/X-1:2001", "PDF/X-1a:2001"}, {11, "PDF/X-1:2003", "PDF/X-1a:2003"}, {12, "PDF/X-3:2002", nullptr},
    {13, "PDF/X-3:2003", nullptr},         {15, "PDF/X-4", nullptr},
};

// The page objects of a QDF text that have neither a trim nor an art box.
inline int PagesWithoutTrimBox(const std::string& text, int* pages) {
  int missing = 0;
  *pages = 0;
  for (std::size_t at = text.find(" 0 obj"); at != std::string::npos; at = text.find(" 0 obj", at + 1)) {
    const std::size_t end = text.find("endobj", at);
    const std::string object = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (!Contains(object, "/Type /Page\n")) continue;
    ++*pages;
    if (!Contains(object, "/TrimBox") && !Contains(object, "/ArtBox")) ++missing;
  }
  return missing;
}

// The clauses the file breaks; empty when it passes every one.
inline std::vector<std::string> Violations(const std::string& path, const TPDFXLevel& level) {
  std::vector<std::string> out;
  pdfa_clauses::StructureViolations(path, level.Code == 15 ? "%PDF-1.6" : "%PDF-1.3", out);
  const std::string info = test_tools::RunTool("qpdf --json --json-key=qpdf '" + path + "'");
  if (!Contains(info, std::string("\"/GTS_PDFXVersion\": \"u:") + level.Version + "\""))
    out.push_back(std::string("Info without /GTS_PDFXVersion ") + level.Version);
  if (level.Conformance && !Contains(info, std::string("\"/GTS_PDFXConformance\": \"u:") + level.Conformance + "\""))
    out.push_back(std::string("Info without /GTS_PDFXConformance ") + level.Conformance);
  const std::string text = pdfa_clauses::QdfText(path);
  if (!Contains(text, std::string("GTS_PDFXVersion>") + level.Version + "<")) out.push_back("XMP without the version");
  if (!Contains(text, "/OutputIntents") || !Contains(text, "/S /GTS_PDFX") || !Contains(text, "/DestOutputProfile"))
    out.push_back("no PDF/X output intent");
  int pages = 0;
  const int missing = PagesWithoutTrimBox(text, &pages);
  if (pages == 0 || missing > 0) out.push_back(std::to_string(missing) + " of " + std::to_string(pages) + " pages without trim box");
  for (const std::string& row : pdfa_clauses::FontsNotEmbedded(path)) out.push_back("font not embedded: " + row);
  if (level.Code != 15)
    for (const std::string& key : pdfa_clauses::TransparencyKeys(text)) out.push_back("transparency: " + key);
  if (level.Code <= 11)
    for (const char* key : {"/DeviceRGB", "/CalRGB", "/Lab"})
      if (Contains(text, key)) out.push_back(std::string("colour space ") + key);
  for (const std::string& line : pdfa_clauses::ObjectViolations(path, "x", false)) out.push_back(line);
  return out;
}

} // namespace pdfx_clauses
