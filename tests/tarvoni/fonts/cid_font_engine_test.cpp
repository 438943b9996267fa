// Fonts bound to a loaded CMap through the engine's SetCIDFont: OpenType-CFF
// and TrueType host fonts, embedded and not, written into a document and
// checked with qpdf and poppler.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "run_tool.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/fonts/pdf_cmap_catalogue.h"
#include "test_requirements.h"
#include "test_build.h"
#include "font_files.h"

namespace cid_font_engine_test {

namespace {

using Tarvoni::CPDF;
using test_tools::RunTool;

const char* kURW = test_fonts::FontFolder("Nimbus Sans:style=Regular:fontformat=CFF");
const char* kDejaVu = test_fonts::FontFolder("DejaVu Sans:style=Book");
const char* kCMaps = "/usr/share/poppler/cMap";

bool Exists(const char* p) {
  struct stat st;
  return stat(p, &st) == 0;
}

struct Errors {
  std::int32_t last = 0;
  std::string message;
};

std::int32_t Record(const void* data, std::int32_t code, const char* message, std::int32_t) {
  auto* e = static_cast<Errors*>(const_cast<void*>(data));
  e->last = code;
  e->message = message;
  return 0;
}

const std::uint16_t* U16(const std::u16string& s) { return reinterpret_cast<const std::uint16_t*>(s.c_str()); }

// The row of pdffonts that names a font, empty when none does.
std::string FontRow(const std::string& list, const std::string& name) {
  const std::size_t at = list.find(name);
  if (at == std::string::npos) return std::string();
  const std::size_t start = list.rfind('\n', at) + 1;
  return list.substr(start, list.find('\n', at) - start);
}

TEST(CIDFontEngine, HostFontsBoundToACMapWriteTextThatComesBack) {
  ASSERT_INSTALLED(Exists(kURW), "fonts-urw-base35");
  ASSERT_INSTALLED(Exists(kDejaVu), "fonts-dejavu-core");
  ASSERT_INSTALLED(Exists(kCMaps), "poppler-data");
  CPDF pdf;
  Errors errors;
  pdf.SetOnErrorProc(&errors, Record);
  ASSERT_EQ(pdf.CreateNewPDFA(nullptr), 0);
  const std::int32_t order[4] = {Tarvoni::fbtOpenType, Tarvoni::fbtTrueType, Tarvoni::fbtDisabled,
                                 Tarvoni::fbtDisabled};
  pdf.SetFontSearchOrder(order);
  ASSERT_GT(pdf.AddFontSearchPathA(kURW, false), 0);
  ASSERT_GT(pdf.AddFontSearchPathA(kDejaVu, false), 0);
  ASSERT_GT(pdf.SetCMapDirA(kCMaps, Tarvoni::lcmRecursive), 0);
  const std::int32_t gb = pdf.LoadCMap("UniGB-UTF16-H", false);
  ASSERT_GE(gb, 0) << errors.message;
  // Before a page the font is only loaded; ChangeFont makes it active on the
  // page.
  const std::int32_t early = pdf.SetCIDFontW(gb, U16(u"Nimbus Mono PS"), 0, 14, true);
  ASSERT_GE(early, 0) << errors.message;
  ASSERT_EQ(pdf.Append(), 0);
  EXPECT_EQ(pdf.ChangeFont(early), 0) << errors.message;
  EXPECT_EQ(pdf.WriteTextW(50, 740, U16(u"Nimbus Mono loaded before the page")), 0);

  // Refusals: the CMap handle is checked before the size, the size before
  // the name; a name no font has is not found.
  const struct {
    std::int32_t cmap;
    const char* name;
    double size;
    std::int32_t code;
    const char* message;
  } refused[] = {
      {gb + 7, "Nimbus Sans", 12, Tarvoni::EngineErr::kInvalidHandle, "SetCIDFont: Invalid handle!"},
      {gb, "", 0, Tarvoni::EngineErr::kFontSizeNotPositive, "SetCIDFont: Font size must be greater zero!"},
      {gb + 7, "", 12, Tarvoni::EngineErr::kInvalidHandle, "SetCIDFont: Invalid handle!"},
      {gb, "", 12, Tarvoni::EngineErr::kNullString, "SetCIDFont: String value cannot be NULL!"},
      {gb, "Nimbus Sans", 0.09, Tarvoni::EngineErr::kFontSizeNotPositive, "SetCIDFont: Font size must be greater zero!"},
      {gb, "No Such Font Family", 12, Tarvoni::EngineErr::kFontNotFound, "SetCIDFont: Font not found!"},
  };
  for (const auto& r : refused) {
    errors.message.clear();
    EXPECT_EQ(pdf.SetCIDFontA(r.cmap, r.name, 0, r.size, true), r.code) << r.message;
    EXPECT_EQ(errors.message, r.message);
  }
  // A refused name leaves the font that was active.
  EXPECT_EQ(pdf.GetActiveFont(), early);

  const std::int32_t sans = pdf.SetCIDFontA(gb, "Nimbus Sans", 0, 16, true);
  ASSERT_GE(sans, 0) << errors.message;
  EXPECT_EQ(pdf.WriteTextW(50, 700, U16(u"Nimbus Sans bound to UniGB")), 0);
  // The same name and CMap find the document's font again.
  EXPECT_EQ(pdf.SetCIDFontA(gb, "Nimbus Sans", 0, 12, true), sans);
  const std::int32_t roman = pdf.SetCIDFontW(gb, U16(u"Nimbus Roman"), 0, 16, false);
  ASSERT_GE(roman, 0) << errors.message;
  EXPECT_NE(roman, sans);
  EXPECT_EQ(pdf.WriteTextW(50, 660, U16(u"Nimbus Roman not embedded")), 0);
  const std::int32_t dejavu = pdf.SetCIDFontA(gb, "DejaVu Sans", 0, 16, true);
  ASSERT_GE(dejavu, 0) << errors.message;
  EXPECT_EQ(pdf.WriteTextW(50, 620, U16(u"DejaVu Sans l\u00FC bound to UniGB")), 0);
  ASSERT_EQ(pdf.EndPage(), 0);
  ASSERT_EQ(pdf.CloseFile(), 0) << errors.message;

  std::uint32_t size = 0;
  const std::uint8_t* data = pdf.GetBuffer(&size);
  ASSERT_NE(data, nullptr);
  const std::string path = std::string(test_build::OutputRoot()) + "/cid_fonts_engine.pdf";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), size);
  int status = 0;
  const std::string check = RunTool("qpdf --check '" + path + "'", &status);
  EXPECT_EQ(status, 0) << check;
  EXPECT_EQ(check.find("WARNING"), std::string::npos) << check;

  const std::string list = RunTool("pdffonts '" + path + "'");
  const std::string sansRow = FontRow(list, "+NimbusSans-Regular");
  EXPECT_NE(sansRow.find("CID Type 0C"), std::string::npos) << list;
  EXPECT_NE(sansRow.find("yes yes yes"), std::string::npos) << list;
  EXPECT_NE(FontRow(list, "+NimbusMonoPS-Regular").find("CID Type 0C"), std::string::npos) << list;
  const std::string romanRow = FontRow(list, "NimbusRoman-Regular");
  EXPECT_EQ(romanRow.find('+'), std::string::npos) << list;
  EXPECT_NE(romanRow.find("CID Type 0"), std::string::npos) << list;
  EXPECT_NE(romanRow.find("UniGB-UTF16-H"), std::string::npos) << list;
  EXPECT_NE(romanRow.find(" no "), std::string::npos) << list;
  EXPECT_NE(FontRow(list, "+DejaVuSans").find("CID TrueType"), std::string::npos) << list;

  const std::string text = RunTool("pdftotext -enc UTF-8 -raw '" + path + "' -");
  EXPECT_NE(text.find("Nimbus Mono loaded before the page"), std::string::npos) << text;
  EXPECT_NE(text.find("Nimbus Sans bound to UniGB"), std::string::npos) << text;
  EXPECT_NE(text.find("Nimbus Roman not embedded"), std::string::npos) << text;
  EXPECT_NE(text.find("DejaVu Sans l\xC3\xBC bound to UniGB"), std::string::npos) << text;
}

// The gap pdftotext -bbox gives between the words "ab" and "cd" of a file.
double GapBetweenAbAndCd(const std::string& path) {
  const std::string boxes = RunTool("pdftotext -bbox '" + path + "' -");
  const auto attribute = [&boxes](std::size_t word, const char* name) {
    const std::size_t at = boxes.rfind(std::string(name) + "=\"", word);
    return at == std::string::npos ? 0.0 : std::stod(boxes.substr(at + std::strlen(name) + 2));
  };
  const std::size_t ab = boxes.find(">ab<"), cd = boxes.find(">cd<");
  if (ab == std::string::npos || cd == std::string::npos) return -1;
  return attribute(cd, "xMin") - attribute(ab, "xMax");
}

// Word spacing reaches the spaces of text through a CMap whose codes are
// not the font's (90ms-RKSJ-H): an embedded font writes two-byte glyph
// codes, which Tw does not reach, so the spacing follows each space as a
// TJ number; a font that keeps the CMap's one-byte code 32 gets it through
// Tw alone. Measuring counts the spaces as well.
TEST(CIDFontEngine, WordSpacingReachesTheSpacesOfTextThroughACMap) {
  ASSERT_INSTALLED(Exists(kDejaVu), "fonts-dejavu-core");
  ASSERT_INSTALLED(Exists(kCMaps), "poppler-data");
  for (const bool embed : {true, false}) {
    SCOPED_TRACE(embed);
    CPDF pdf;
    ASSERT_EQ(pdf.CreateNewPDFA(nullptr), 0);
    pdf.SetCompressionLevel(0);
    ASSERT_EQ(pdf.Append(), 0);
    ASSERT_GT(pdf.AddFontSearchPathA(kDejaVu, false), 0);
    ASSERT_GT(pdf.SetCMapDirA(kCMaps, Tarvoni::lcmRecursive), 0);
    const std::int32_t sjis = pdf.LoadCMap("90ms-RKSJ-H", false);
    ASSERT_GE(sjis, 0);
    ASSERT_GE(pdf.SetCIDFontA(sjis, "DejaVu Sans", 0, 14, embed), 0);
    const double plain = pdf.GetTextWidthA("ab cd");
    ASSERT_GT(plain, 0);
    pdf.SetWordSpacing(5);
    EXPECT_NEAR(pdf.GetTextWidthA("ab cd"), plain + 5, 1e-6);
    pdf.SetCharacterSpacing(1);
    EXPECT_NEAR(pdf.GetTextWidthA("ab cd"), plain + 5 + 4, 1e-6);
    pdf.SetCharacterSpacing(0);
    EXPECT_EQ(pdf.WriteTextA(50, 700, "ab cd"), 0);
    ASSERT_EQ(pdf.EndPage(), 0);
    ASSERT_EQ(pdf.CloseFile(), 0);
    std::uint32_t size = 0;
    const std::uint8_t* data = pdf.GetBuffer(&size);
    ASSERT_NE(data, nullptr);
    const std::string path = std::string(test_build::OutputRoot()) + "/cid_cmap_word_spacing_" +
                             (embed ? "embedded" : "not_embedded") + ".pdf";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), size);
    int status = 0;
    const std::string check = RunTool("qpdf --check '" + path + "'", &status);
    EXPECT_EQ(status, 0) << check;
    // The content is not compressed: -(5 / 0.014) after the space.
    const std::string file(reinterpret_cast<const char*>(data), size);
    EXPECT_EQ(file.find(")-357.1(") != std::string::npos, embed);
    // The space of DejaVu Sans (318 units at 14 points) and the 5 points.
    EXPECT_NEAR(GapBetweenAbAndCd(path), 14 * 0.318 + 5, 0.2);
  }
}

// A folder holding an Identity-H CMap file and the identity CID-to-Unicode
// map of its character collection (Adobe-Identity-UCS2), as a CMap
// folder of a document may.
std::string IdentityCMapFolder() {
  const std::string folder = std::string(test_build::OutputRoot()) + "/identity_cmaps";
  ::mkdir(folder.c_str(), 0755);
  const auto cmap = [](const char* name) {
    return std::string("%!PS-Adobe-3.0 Resource-CMap\n/CIDInit /ProcSet findresource begin\n12 dict begin\n"
                       "begincmap\n/CIDSystemInfo 3 dict dup begin\n  /Registry (Adobe) def\n"
                       "  /Ordering (Identity) def\n  /Supplement 0 def\nend def\n/CMapName /") +
           name +
           " def\n/CMapType 1 def\n/WMode 0 def\n1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n"
           "1 begincidrange\n<0000> <FFFF> 0\nendcidrange\nendcmap\n"
           "CMapName currentdict /CMap defineresource pop\nend\nend\n";
  };
  for (const char* name : {"Identity-H", "Adobe-Identity-UCS2"}) std::ofstream(folder + "/" + name) << cmap(name);
  return folder;
}

// A font bound to the Identity-H CMap file writes glyph numbers: its text
// comes back through a ToUnicode map whether the program is embedded or
// not, and an embedded OpenType program lists the CIDs it holds.
TEST(CIDFontEngine, IdentityCMapFontsMapTheirGlyphsToText) {
  ASSERT_INSTALLED(Exists(kURW), "fonts-urw-base35");
  ASSERT_INSTALLED(Exists(kDejaVu), "fonts-dejavu-core");
  const std::string cmaps = IdentityCMapFolder();
  const struct {
    const char* family;
    bool embed;
    const char* facts;  // ToUnicode, CIDSet
  } cases[] = {{"Nimbus Sans", true, "True True\n"},
               {"Nimbus Sans", false, "True False\n"},
               {"DejaVu Sans", false, "True False\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.family) + (c.embed ? " embedded" : " not embedded"));
    CPDF pdf;
    ASSERT_EQ(pdf.CreateNewPDFA(nullptr), 0);
    ASSERT_EQ(pdf.Append(), 0);
    ASSERT_GT(pdf.AddFontSearchPathA(kURW, false), 0);
    ASSERT_GT(pdf.AddFontSearchPathA(kDejaVu, false), 0);
    ASSERT_GT(pdf.SetCMapDirA(cmaps.c_str(), 0), 0);
    const std::int32_t identity = pdf.LoadCMap("Identity-H", false);
    ASSERT_GE(identity, 0);
    ASSERT_GE(pdf.SetCIDFontA(identity, c.family, 0, 20, c.embed), 0);
    EXPECT_EQ(pdf.WriteTextW(50, 700, U16(u"CBA cab")), 0);
    ASSERT_EQ(pdf.EndPage(), 0);
    ASSERT_EQ(pdf.CloseFile(), 0);
    std::uint32_t size = 0;
    const std::uint8_t* data = pdf.GetBuffer(&size);
    ASSERT_NE(data, nullptr);
    const std::string path = std::string(test_build::OutputRoot()) + "/cid_identity_cmap_" +
                             (c.family[0] == 'N' ? "nimbus_" : "dejavu_") + (c.embed ? "embedded" : "not_embedded") +
                             ".pdf";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), size);
    int status = 0;
    const std::string check = RunTool("qpdf --check '" + path + "'", &status);
    EXPECT_EQ(status, 0) << check;
    const std::string facts = RunTool(
        "/usr/bin/python3 -c \"import pikepdf\n"
        "p = pikepdf.open('" + path + "')\n"
        "r = p.pages[0].Resources.Font\nf = r[list(r.keys())[0]]\n"
        "d = f.DescendantFonts[0].FontDescriptor\n"
        "print('/ToUnicode' in f, '/CIDSet' in d)\"",
        &status);
    EXPECT_EQ(status, 0) << facts;
    EXPECT_EQ(facts, c.facts);
    EXPECT_NE(RunTool("pdftotext -enc UTF-8 -raw '" + path + "' -").find("CBA cab"), std::string::npos);
  }
}

// A CMap loaded for embedding goes into the file as CMap streams (the CMap
// and, through /UseCMap, the CMaps it uses) that the font's /Encoding refers
// to; loaded without, the font names it. The font itself is not embedded,
// so its codes are the CMap's: readers decode the text through the written
// CMap. Font files: /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf (TrueType
// outlines) and /usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf
// (CFF outlines); CMaps:
// /usr/share/poppler/cMap/Adobe-GB1/GBK-EUC-H and GBK-EUC-V (which uses
// GBK-EUC-H).
TEST(CIDFontEngine, ACMapLoadedForEmbeddingIsWrittenAsCMapStreams) {
  const std::string dejavuFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  const std::string nimbusFile = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";
  ASSERT_INSTALLED(Exists(dejavuFile.c_str()), "fonts-dejavu-core");
  ASSERT_INSTALLED(Exists(nimbusFile.c_str()), "fonts-urw-base35");
  ASSERT_INSTALLED(Exists("/usr/share/poppler/cMap/Adobe-GB1/GBK-EUC-V"), "poppler-data");
  const std::string fonts = std::string(test_build::OutputRoot()) + "/cmap_streams_fonts";
  ::mkdir(fonts.c_str(), 0755);
  for (const std::string* file : {&dejavuFile, &nimbusFile}) {
    const std::string link = fonts + file->substr(file->rfind('/'));
    ::unlink(link.c_str());
    ASSERT_EQ(::symlink(file->c_str(), link.c_str()), 0);
  }
  const struct {
    const char* family;
    const char* cmap;
    bool embed;
    std::vector<std::string> streams;  // CMap names of the written streams, in /UseCMap order
    bool mutoolReads;
  } cases[] = {
      {"DejaVu Sans", "GBK-EUC-H", true, {"GBK-EUC-H"}, true},
      {"Nimbus Sans", "GBK-EUC-H", true, {"GBK-EUC-H"}, true},
      {"DejaVu Sans", "GBK-EUC-V", true, {"GBK-EUC-V", "GBK-EUC-H"}, false},
      {"DejaVu Sans", "GBK-EUC-H", false, {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.family) + ", " + c.cmap + (c.embed ? " embedded" : " by name"));
    CPDF pdf;
    Errors errors;
    pdf.SetOnErrorProc(&errors, Record);
    ASSERT_EQ(pdf.CreateNewPDFA(nullptr), 0);
    pdf.SetCompressionLevel(0);
    ASSERT_GT(pdf.AddFontSearchPathA(fonts.c_str(), false), 0);
    ASSERT_GT(pdf.SetCMapDirA(kCMaps, Tarvoni::lcmRecursive), 0);
    const std::int32_t cmap = pdf.LoadCMap(c.cmap, c.embed);
    ASSERT_GE(cmap, 0) << errors.message;
    ASSERT_EQ(pdf.Append(), 0);
    ASSERT_GE(pdf.SetCIDFontA(cmap, c.family, 0, 20, false), 0) << errors.message;
    ASSERT_EQ(pdf.WriteTextA(50, 700, "CBA A"), 0);
    ASSERT_EQ(pdf.EndPage(), 0);
    ASSERT_EQ(pdf.CloseFile(), 0) << errors.message;
    std::uint32_t size = 0;
    const std::uint8_t* data = pdf.GetBuffer(&size);
    ASSERT_NE(data, nullptr);
    const std::string file(reinterpret_cast<const char*>(data), size);
    const std::string path = std::string(test_build::OutputRoot()) + "/cmap_streams" + std::to_string(&c - cases) +
                             ".pdf";
    std::ofstream(path, std::ios::binary).write(file.data(), static_cast<std::streamsize>(file.size()));
    int status = 0;
    const std::string check = RunTool("qpdf --check '" + path + "'", &status);
    EXPECT_EQ(status, 0) << check;
    EXPECT_EQ(check.find("WARNING"), std::string::npos) << check;

    const std::string name = std::string("/Encoding/") + c.cmap;
    if (c.streams.empty()) {
      EXPECT_NE(file.find(name), std::string::npos);
      EXPECT_EQ(file.find("/Type/CMap"), std::string::npos);
    } else {
      EXPECT_EQ(file.find(name), std::string::npos);
      // /Encoding refers to the first stream; each stream names the next.
      const std::size_t encoding = file.find("/Encoding ");
      ASSERT_NE(encoding, std::string::npos);
      std::string ref = file.substr(encoding + 10, file.find('R', encoding) + 1 - encoding - 10);
      for (std::size_t i = 0; i < c.streams.size(); ++i) {
        const std::string head = "/Type/CMap/CMapName/" + c.streams[i];
        const std::size_t at = file.find(head);
        ASSERT_NE(at, std::string::npos) << c.streams[i];
        const std::string header = ref.substr(0, ref.size() - 1) + "obj";
        EXPECT_EQ(file.rfind(header, at), file.rfind(" obj", at) - (header.size() - 4)) << header;
        const std::size_t end = file.find("stream", at);
        const std::string dict = file.substr(at, end - at);
        EXPECT_NE(dict.find("(Adobe)"), std::string::npos) << dict;
        EXPECT_NE(dict.find("(GB1)"), std::string::npos) << dict;
        EXPECT_NE(file.find("/CMapName /" + c.streams[i] + " def", end), std::string::npos) << "program text";
        const std::size_t use = dict.find("/UseCMap ");
        EXPECT_EQ(use != std::string::npos, i + 1 < c.streams.size()) << dict;
        if (use != std::string::npos) ref = dict.substr(use + 9, dict.find('R', use) + 1 - use - 9);
      }
      std::size_t written = 0;
      for (std::size_t at = file.find("/Type/CMap/"); at != std::string::npos; at = file.find("/Type/CMap/", at + 1))
        ++written;
      EXPECT_EQ(written, c.streams.size());
    }
    // GBK-EUC maps these one-byte codes to full-width Latin letters.
    const std::string text = RunTool("pdftotext -enc UTF-8 '" + path + "' -");
    for (const char* letter : {"\xEF\xBC\xA3", "\xEF\xBC\xA2", "\xEF\xBC\xA1"})
      EXPECT_NE(text.find(letter), std::string::npos) << text;
    // mutool takes these CIDs as plain Latin letters; it reads no codespace
    // through a used CMap, so it is asked only of CMaps with their own.
    if (!c.mutoolReads) continue;
    std::string drawn = RunTool("mutool draw -q -F txt -o - '" + path + "' 2>/dev/null");
    drawn.erase(std::remove_if(drawn.begin(), drawn.end(), [](char ch) { return ch == ' ' || ch == '\n'; }),
                drawn.end());
    EXPECT_NE(drawn.find("CBAA"), std::string::npos) << drawn;
  }
}

} // namespace

}  // namespace cid_font_engine_test
