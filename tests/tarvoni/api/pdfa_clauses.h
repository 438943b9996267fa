#pragma once
// A small checker of the PDF/A clauses the conformance tests rely on, read
// with outside tools (no PDF/A validator is packaged here):
//   file structure: qpdf --check passes, the header has the version of the
//     part (1.4 for PDF/A-1, 1.7 for PDF/A-2 and -3), no encryption;
//   metadata: the catalog's XMP names the part and conformance B (pdfaid);
//   colour: an output intent /GTS_PDFA1 with a destination profile;
//   fonts: every font is embedded (pdffonts);
//   actions and references: no JavaScript, no Launch or GoToR actions, no
//     reference XObjects or external streams, no additional actions;
//   annotations: each has /F with Print set and Hidden, Invisible and
//     NoView clear, and an appearance dictionary holds only /N;
//   PDF/A-1 only: no transparency (soft masks, constant alpha below 1,
//     blend modes other than Normal, transparency groups) and no
//     embedded files; PDF/A-2: no embedded files.
// pdfa_clauses.py reads the same file with pikepdf, object by object:
//   no prohibited action in the open action, bookmarks (with their /Next
//     chains), annotations and links, no additional actions, no /JS and no
//     JavaScript action in any object, no document scripts;
//   annotations: PDF/A-1: pop-ups carry the Print flag too; PDF/A-2 and 3:
//     every annotation but pop-ups and those of zero area has a normal
//     appearance, a stream unless it is the widget of a button field;
//   the XMP pdfaid part equal to the target and conformance B; an output
//     intent /GTS_PDFA1 whose profile is a stream;
//   with flattened layers no /OCProperties and no /OCG or /OCMD object;
//   PDF/A-1: no transparency and no optional content; PDF/A-3: every
//     embedded file has /AFRelationship and is listed in an /AF array, and
//     an invoice the XMP names (zf:DocumentFileName) is carried that way;
//   limits: integers, names, strings, dictionaries and arrays within the
//     PDF/A sizes (no array beyond 8191 elements in PDF/A-1, also one held
//     in place under a link such as a structure element's /K), content
//     numbers within 32767 (PDF/A-1), q nested at most 28 deep;
//   fonts: the TrueType program of a simple font has a cmap table, that
//     of a symbolic font a (3,0) subtable or a single one;
//   images and XObjects: no LZW filter, no image or inline image asking
//     for interpolation, no image with alternates, no PostScript XObject; no page thumbnail (the
//     conversion drops them); the actions of presentation steps follow
//     the action clauses;
//   with the source of a conversion: every page keeps the default colour
//     spaces its source page had;
//   glyphs: text in a composite TrueType font whose codes are its glyph
//     ids, or in a symbolic simple TrueType font read through its (3,0)
//     subtable, shows no .notdef and no glyph beyond the program (PDF/A-1:
//     text that is rendered; PDF/A-2 and 3: invisible text too).
// qpdf --check and pikepdf both confirm that the file is not encrypted.

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "run_tool.h"
#include "script_server.h"

namespace pdfa_clauses {

// The obstacles a conversion may name, by the code it returns.
inline const std::map<std::uint32_t, const char*> kRefusals = {
    {0xDFFFFECCu, "non-embedded font"},      {0xDFFFFEBEu, "non-embedded CID font"},
    {0xDFFFFE9Du, "embedded files"},         {0xDFFFFEC1u, "transparency"},
    {0xDFFFFE98u, "XFA form"},               {0xDFFFFED3u, "multiple device colour spaces"},
    {0xDFFFFE7Cu, "PostScript XObject"},     {0xDFFFFEC0u, "form fields"},
    {0xDFFFFE24u, "overprint mode"},         {0xDFFFFECDu, "transfer functions"},
    {0xDBFFFEDFu, "encryption"},             {0xDFFFFEC3u, "JavaScript"},
    {0xDFFFFEB7u, "JPEG 2000 image"},        {0xDFFFFE73u, "name too long"},
    {0xDFFFFEB9u, "ICC profile version"},     {0xDFFFFE80u, "q nested too deep"},
    {0xDFFFFE82u, "number beyond the limits"}, {0xDFFFFECAu, "layers kept"},
    {0xDFFFFE1Du, "presentation steps"},     {0xCFFFFED0u, "forms nested too deep"},
    {0xDFFFFF97u, "LZW data that cannot be stored anew"},  {0xDFFFFEC9u, "interpolated image"},     {0xDFFFFECBu, "missing glyph"},
    {0xDFFFFE7Eu, "alternate images"},
    {0xDFFFFE21u, "form group in a device space without a default space or ICC callback"},
};

inline bool Contains(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

// The annotation clauses over the objects of a QDF file: each object that
// is an annotation (/Subtype of an annotation kind beside /Rect) is checked.
inline void AnnotationViolations(const std::string& qdf, std::vector<std::string>& out) {
  std::size_t at = 0;
  while ((at = qdf.find(" obj\n", at)) != std::string::npos) {
    const std::size_t end = qdf.find("endobj", at);
    if (end == std::string::npos) break;
    const std::string object = qdf.substr(at, end - at);
    at = end;
    if (!Contains(object, "/Rect") || !Contains(object, "/Subtype") || Contains(object, "/Subtype /Popup") ||
        Contains(object, "stream\n"))
      continue;
    const std::size_t f = object.find("\n  /F ");
    const long flags = f == std::string::npos ? -1 : std::strtol(object.c_str() + f + 6, nullptr, 10);
    if (flags < 0 || (flags & 4) == 0 || (flags & (1 | 2 | 32)) != 0)
      out.push_back("annotation flags " + std::to_string(flags) + ":" + object.substr(0, 60));
    const std::size_t ap = object.find("/AP <<");
    if (ap != std::string::npos) {
      const std::string dict = object.substr(ap, object.find(">>", ap) - ap);
      if (Contains(dict, "/D ") || Contains(dict, "/R ")) out.push_back("appearance beside /N:" + object.substr(0, 60));
    }
  }
}

// Every object of the file uncompressed (qpdf's QDF form), for plain-text checks.
inline std::string QdfText(const std::string& path) {
  return test_tools::RunTool("qpdf --qdf --object-streams=disable '" + path + "' - 2>/dev/null");
}

// The first bytes of a file (its header line).
inline std::string Head(const std::string& path, std::size_t n) {
  std::ifstream in(path, std::ios::binary);
  std::string out(n, '\0');
  in.read(&out[0], static_cast<std::streamsize>(n));
  out.resize(static_cast<std::size_t>(in.gcount()));
  return out;
}

// The file structure clauses: qpdf --check passes and finds no encryption,
// and the header has the version the standard asks for. pikepdf confirms
// that the file is not encrypted (ObjectViolations).
inline void StructureViolations(const std::string& path, const std::string& header,
                                std::vector<std::string>& out) {
  int status = 0;
  const std::string check = test_tools::RunTool("qpdf --check '" + path + "'", &status);
  if (status != 0) out.push_back("qpdf --check fails");
  if (!Contains(check, "File is not encrypted")) out.push_back("encrypted (qpdf --check)");
  const std::string found = Head(path, header.size());
  if (found != header) out.push_back("header " + found);
}

// The pdffonts rows whose "emb" column does not say yes.
inline std::vector<std::string> FontsNotEmbedded(const std::string& path) {
  std::vector<std::string> out;
  const std::string fonts = test_tools::RunTool("pdffonts '" + path + "' 2>&1");
  const std::size_t column = fonts.find("emb");
  const std::size_t rule = fonts.find("\n-");
  std::size_t line = rule == std::string::npos ? rule : fonts.find('\n', rule + 1);
  while (column != std::string::npos && line != std::string::npos && line + 1 < fonts.size()) {
    const std::size_t next = fonts.find('\n', line + 1);
    const std::string row = fonts.substr(line + 1, next == std::string::npos ? std::string::npos : next - line - 1);
    if (row.size() > column + 3 && row.compare(column, 3, "yes") != 0) out.push_back(row);
    line = next;
  }
  return out;
}

// The transparency keys in a file's QDF text: soft masks (other than
// /None), constant alpha below 1, blend modes, transparency groups.
inline std::vector<std::string> TransparencyKeys(const std::string& text) {
  std::vector<std::string> out;
  for (const char* key : {"/SMask", "/Transparency", "/CA 0.", "/ca 0.", "/BM /Multiply", "/BM /Screen"})
    if (Contains(text, key) && !(std::string(key) == "/SMask" && Contains(text, "/SMask /None") &&
                                 text.find("/SMask") == text.find("/SMask /None")))
      out.push_back(key);
  return out;
}

// The lines of pdfa_clauses.py for the file ("clause: detail"); part is
// 1, 2, 3 or "x" (only the action and script clauses, for PDF/X).
// With a source, each page must keep the default colour spaces its page
// of the source had.
inline std::vector<std::string> ObjectViolations(const std::string& path, const std::string& part,
                                                 bool layersFlattened, const std::string& source = "") {
  // Whether pikepdf imports is asked once per test program: starting Python
  // to ask costs as much as the check itself.
  static const bool pikepdfInstalled = [] {
    int status = 0;
    test_tools::RunTool("/usr/bin/python3 -c 'import pikepdf' >/dev/null 2>&1", &status);
    return status == 0;
  }();
  if (!pikepdfInstalled) return {"python3-pikepdf is not installed (scripts/install-deps)"};
  return test_tools::CScriptServer::For(TARVONI_TESTS_DIR "/tarvoni/api/pdfa_clauses.py")
      .Request(source.empty() ? std::vector<std::string>{path, part, layersFlattened ? "flattened" : "kept"}
                              : std::vector<std::string>{path, part, layersFlattened ? "flattened" : "kept", source});
}

// The clauses the file breaks; empty when it passes every one.
inline std::vector<std::string> Violations(const std::string& path, int part, bool layersFlattened = false,
                                           const std::string& source = "") {
  std::vector<std::string> out;
  StructureViolations(path, part == 1 ? "%PDF-1.4" : "%PDF-1.7", out);
  const std::string text = QdfText(path);
  if (!Contains(text, "<pdfaid:part>" + std::to_string(part) + "</pdfaid:part>") &&
      !Contains(text, "pdfaid:part=\"" + std::to_string(part) + "\""))
    out.push_back("XMP without pdfaid:part " + std::to_string(part));
  if (!Contains(text, "<pdfaid:conformance>B</pdfaid:conformance>") && !Contains(text, "pdfaid:conformance=\"B\""))
    out.push_back("XMP without pdfaid:conformance B");
  if (!Contains(text, "/OutputIntents") || !Contains(text, "/GTS_PDFA1") || !Contains(text, "/DestOutputProfile"))
    out.push_back("no PDF/A output intent");
  // External references: actions that open other files, reference
  // XObjects (/Ref) and streams kept in files of their own (/FFilter, /FDecodeParms).
  for (const char* key : {"/JavaScript", "/JS ", "/Launch", "/GoToR", "/AA ", " /Ref ", "/FFilter", "/FDecodeParms"})
    if (Contains(text, key)) out.push_back(std::string("contains ") + key);
  AnnotationViolations(text, out);
  for (const std::string& row : FontsNotEmbedded(path)) out.push_back("font not embedded: " + row);
  if (part <= 2 && Contains(text, "/EmbeddedFiles")) out.push_back("embedded files");
  if (part == 1)
    for (const std::string& key : TransparencyKeys(text)) out.push_back("transparency: " + key);
  for (const std::string& line : ObjectViolations(path, std::to_string(part), layersFlattened, source))
    out.push_back(line);
  return out;
}

} // namespace pdfa_clauses
