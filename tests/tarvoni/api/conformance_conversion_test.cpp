// What the conversion does to the content it re-writes: PDF/A-1 positions
// beyond 32767 and JPEG 2000 images, forms nested beyond what the
// conversion follows. Every written file passes qpdf --check and the
// clauses of pdfa_clauses.h; what cannot be converted is refused with its
// code, never written as conforming.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "page_compare.h"
#include "pdfa_clauses.h"
#include "run_tool.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/navigation/structure/pdf_struct_tree.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/document/pdf_template.h"
#include "tarvoni/forms/pdf_acro_form.h"
#include "tarvoni/forms/pdf_base_field.h"
#include "tarvoni/forms/pdf_field_appearance.h"
#include "tarvoni/images/pdf_image.h"
#include "tarvoni/reader/reader_test_support.h"
#include "test_requirements.h"

namespace conformance_conversion_test {

namespace {

using engineobj_test::FileExists;
using engineobj_test::TmpPath;

constexpr std::int32_t ctPDFA_1b = 0, ctNormalize = 1, ctPDFA_2b = 2, ctPDFA_3b = 3;
constexpr std::int32_t pvPDFA_2005 = 14, pvPDFA_2b = 18;
constexpr std::int32_t coDefault = 0x10FFFF, coReComprJPEG2000Images = 0x1000, coDeletePresentation = 0x400000;
const char* const kSRGB = "/usr/share/color/icc/sRGB.icc";
const char* const kCMYK = "/usr/share/color/icc/ghostscript/default_cmyk.icc";

std::uint32_t U(std::int32_t code) { return static_cast<std::uint32_t>(code); }

std::int32_t KeepMessages(const void* data, std::int32_t, const char* message, std::int32_t) {
  static_cast<std::vector<std::string>*>(const_cast<void*>(data))->push_back(message ? message : "");
  return 0;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  return all;
}

// A source file of one 200 x 200 page with the content; catalogExtra and
// pageExtra go into those dictionaries, the objects from 5 on follow.
std::string OnePageSource(const std::string& name, const std::string& content, const std::string& catalogExtra,
                          const std::string& pageExtra, std::vector<ReaderTest::TObject> more = {}) {
  std::vector<ReaderTest::TObject> objects = {
      {1, "<< /Type /Catalog /Pages 2 0 R " + catalogExtra + " >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R " + pageExtra + " >>"},
      {4, "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"},
  };
  for (ReaderTest::TObject& o : more) objects.push_back(std::move(o));
  const std::string path = TmpPath(name);
  engineobj_test::WriteFile(path, ReaderTest::MakePdf(objects));
  return path;
}

constexpr std::uint32_t ifImportAsPage = 0x80000000u, ifPrepareForPDFA = 0x10000000u;
constexpr std::int32_t coDeleteEmbeddedFiles = 0x80, coDeleteOPIComments = 0x100;

// Imports every page of the source (as the page itself with asPage, else
// as a form the new page draws) into a new document, to be converted or
// written as it is.
void Import(Tarvoni::CPDF& pdf, const std::string& source, const std::string& out, bool asPage) {
  EXPECT_EQ(pdf.CreateNewPDFA(out.c_str()), 0);
  if (asPage) pdf.SetImportFlags(pdf.GetImportFlags() | ifImportAsPage);
  EXPECT_GE(pdf.OpenImportFileA(source.c_str(), 0, ""), 0);
  EXPECT_GT(pdf.ImportPDFFile(1, 1.0, 1.0), 0);
  pdf.CloseImportFile();
}

std::string WritePlain(const std::string& source, const std::string& name, bool asPage = false) {
  const std::string path = TmpPath(name);
  Tarvoni::CPDF pdf;
  Import(pdf, source, path, asPage);
  EXPECT_EQ(pdf.CloseFile(), 0);
  return path;
}

// Imports and converts: the result of the conversion, the file written
// when it succeeded.
std::int32_t ImportAndConvert(const std::string& source, const std::string& out, std::int32_t type,
                              std::int32_t options, bool asPage = false) {
  Tarvoni::CPDF pdf;
  Import(pdf, source, out, asPage);
  const std::int32_t rc = pdf.CheckConformance(type, options, nullptr, nullptr, nullptr);
  if (rc < 0) return rc;
  if (rc > 0) {
    EXPECT_GE(pdf.AddOutputIntentA(rc == 2 ? kCMYK : kSRGB), 0);
  }
  EXPECT_EQ(pdf.CloseFile(), 0);
  return rc;
}

void ExpectClean(const std::string& path, int part, const std::string& source = "") {
  int status = 0;
  const std::string check = test_tools::RunTool("qpdf --check '" + path + "' 2>&1", &status);
  EXPECT_EQ(status, 0) << check;
  const std::vector<std::string> broken = pdfa_clauses::Violations(path, part, false, source);
  EXPECT_TRUE(broken.empty()) << path << ":\n" << Joined(broken);
}

// The checker's findings for a file written without conversion: what the
// source breaks, so that a passing conversion shows it was repaired.
std::string PlainFindings(const std::string& plain, int part, const std::string& source = "") {
  return Joined(pdfa_clauses::ObjectViolations(plain, std::to_string(part), false, source));
}

std::string StreamObject(const std::string& dict, const std::string& data) {
  return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// Bytes as LZW codes of 9 bits, each byte a literal code after a clear
// code, which comes again every 200 bytes so that the table never
// outgrows 9-bit codes, and the end code: valid LZW for data of any length.
std::string LiteralLzw(const std::string& bytes) {
  std::vector<unsigned> codes{256};
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0 && i % 200 == 0) codes.push_back(256);
    codes.push_back(static_cast<unsigned char>(bytes[i]));
  }
  codes.push_back(257);
  std::string out;
  unsigned buffer = 0;
  int bits = 0;
  for (const unsigned code : codes) {
    buffer = (buffer << 9) | code;
    bits += 9;
    while (bits >= 8) {
      out.push_back(static_cast<char>((buffer >> (bits - 8)) & 0xFF));
      bits -= 8;
    }
  }
  if (bits > 0) out.push_back(static_cast<char>((buffer << (8 - bits)) & 0xFF));
  return out;
}

// The filters of the images of a written file, one line per image.
std::string ImageFilters(const std::string& path) {
  return test_tools::RunTool("/usr/bin/python3 -c \"import pikepdf,sys\n"
                             "with pikepdf.open(sys.argv[1]) as p:\n"
                             " for o in p.objects:\n"
                             "  if isinstance(o, pikepdf.Stream) and o.get('/Subtype') == '/Image':\n"
                             "   f = o.get('/Filter')\n"
                             "   print(' '.join(str(n) for n in (f if isinstance(f, pikepdf.Array) else [f])))\" '" +
                             path + "'");
}

// Renders both files at 72 dpi with poppler; their pages draw alike.
void ExpectSameLook(const std::string& before, const std::string& after, const std::string& stem) {
  const auto a = page_compare::RenderAllPoppler(before, TmpPath(stem + "_a"), 72);
  const auto b = page_compare::RenderAllPoppler(after, TmpPath(stem + "_b"), 72);
  ASSERT_FALSE(a.empty()) << before;
  ASSERT_EQ(a.size(), b.size()) << after;
  for (std::size_t i = 0; i < a.size(); ++i) EXPECT_GE(page_compare::Psnr(a[i], b[i]), 40.0) << stem << " page " << i + 1;
}

} // namespace

// A page translated by 40000: PDF/A-1 allows no such number, PDF/A-2 does.
TEST(ConformanceConversion, PositionsBeyondThePdfA1LimitAreRefused) {
  ASSERT_INSTALLED(FileExists(kSRGB), "icc-profiles-free");
  const std::string source =
      OnePageSource("conversion_far_source.pdf", "q 1 0 0 1 40000 0 cm -39950 50 100 100 re f Q", "", "");
  EXPECT_EQ(U(ImportAndConvert(source, TmpPath("conversion_far_1.pdf"), ctPDFA_1b, coDefault)), 0xDFFFFE82u);
  const std::string path = TmpPath("conversion_far_2.pdf");
  ASSERT_GE(ImportAndConvert(source, path, ctPDFA_2b, coDefault), 0);
  ExpectClean(path, 2);
}

// Templates drawn by templates 52 deep: the conversion does not follow
// them that far and says so, rather than pass forms it never checked.
TEST(ConformanceConversion, FormsNestedTooDeepAreRefused) {
  for (const int depth : {40, 52}) {
    const std::string path = TmpPath("conversion_nested_" + std::to_string(depth) + ".pdf");
    Tarvoni::CPDF pdf;
    ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
    ASSERT_EQ(pdf.Append(), 0);
    std::int32_t inner = -1;
    for (int i = 0; i < depth; ++i) {
      // Each level draws a square of its own, so that no two are alike.
      const std::int32_t handle = pdf.BeginTemplate(100, 100);
      ASSERT_GE(handle, 0);
      pdf.SetFillColor(0);
      pdf.Rectangle(i, i, 1, 1, 3);
      if (inner >= 0) {
        ASSERT_GE(pdf.PlaceTemplate(inner, 0, 0, 100, 100), 0);
      }
      ASSERT_GE(pdf.EndTemplate(), 0);
      inner = handle;
    }
    ASSERT_GE(pdf.PlaceTemplate(inner, 50, 50, 100, 100), 0);
    ASSERT_EQ(pdf.EndPage(), 0);
    const std::int32_t rc = pdf.CheckConformance(ctPDFA_2b, coDefault, nullptr, nullptr, nullptr);
    if (depth > 51) {
      // "Stack overflow!", reported as fatal: the conversion ends the document.
      EXPECT_EQ(U(rc), 0xCFFFFED0u) << depth;
      continue;
    }
    ASSERT_GE(rc, 0) << depth;
    if (rc > 0) {
      ASSERT_GE(pdf.AddOutputIntentA(kSRGB), 0);
    }
    ASSERT_EQ(pdf.CloseFile(), 0);
    ExpectClean(path, 2);
  }
}

// JPEG 2000 images of the corpus: PDF/A-1 refuses them unless asked to
// store them again; then they are stored losslessly and draw as before.
TEST(ConformanceConversion, Jpeg2000ImagesAreStoredAgainForPdfA1) {
  ASSERT_INSTALLED(FileExists(kSRGB), "icc-profiles-free");
  const std::string folder = std::string(TARVONI_CORPUS_DIR) + "/pdf/valid/";
  NEED_CORPUS(FileExists(folder + "pdfjs-jp2k-resetprob.pdf"));
  for (const char* name : {"pdfjs-jp2k-resetprob.pdf", "pdfium-jpx_lzw.pdf"}) {
    const std::string source = folder + name;
    EXPECT_EQ(U(ImportAndConvert(source, TmpPath(std::string("conversion_jpx_refused_") + name), ctPDFA_1b,
                                 coDefault & ~coReComprJPEG2000Images)),
              0xDFFFFEB7u)
        << name;
    const std::string path = TmpPath(std::string("conversion_jpx_") + name);
    ASSERT_GE(ImportAndConvert(source, path, ctPDFA_1b, coDefault), 0) << name;
    ExpectClean(path, 1);
    const std::string qdf = test_tools::RunTool("qpdf --qdf --object-streams=disable '" + path + "' - 2>/dev/null");
    EXPECT_EQ(qdf.find("/JPXDecode"), std::string::npos) << name;
    const auto before = page_compare::RenderAllPoppler(source, TmpPath(std::string("conversion_jpx_a_") + name), 72);
    const auto after = page_compare::RenderAllPoppler(path, TmpPath(std::string("conversion_jpx_b_") + name), 72);
    ASSERT_EQ(before.size(), after.size()) << name;
    for (std::size_t i = 0; i < before.size(); ++i)
      EXPECT_GE(page_compare::Psnr(before[i], after[i]), 40.0) << name << " page " << i + 1;
  }
}

// An image the engine itself stores with JPEG 2000: PDF/A-1 refuses it
// unless asked to store it again, which then passes the checker (which sees
// the JPEG 2000 data of the file written without conversion).
TEST(ConformanceConversion, EngineJpeg2000ImagesAreStoredAgainForPdfA1) {
  ASSERT_INSTALLED(FileExists(kSRGB), "icc-profiles-free");
  const std::string png = std::string(TARVONI_CORPUS_DIR) + "/images/png/pngsuite/basn2c08.png";
  NEED_CORPUS(FileExists(png));
  constexpr std::int32_t cfJP2K = 7;
  auto build = [&](Tarvoni::CPDF& pdf, const std::string& path) {
    ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
    ASSERT_EQ(pdf.Append(), 0);
    ASSERT_EQ(pdf.SetCompressionFilter(cfJP2K), 0);
    ASSERT_GE(pdf.InsertImageExA(50, 50, 100, 100, png.c_str(), 1), 0);
    ASSERT_EQ(pdf.EndPage(), 0);
  };
  const std::string plain = TmpPath("conversion_engine_jpx_plain.pdf");
  {
    Tarvoni::CPDF pdf;
    build(pdf, plain);
    ASSERT_EQ(pdf.CloseFile(), 0);
  }
  const std::string found = Joined(pdfa_clauses::ObjectViolations(plain, "1", false));
  EXPECT_NE(found.find("JPXDecode"), std::string::npos) << found;
  {
    Tarvoni::CPDF pdf;
    build(pdf, TmpPath("conversion_engine_jpx_refused.pdf"));
    EXPECT_EQ(U(pdf.CheckConformance(ctPDFA_1b, coDefault & ~coReComprJPEG2000Images, nullptr, nullptr, nullptr)),
              0xDFFFFEB7u);
  }
  const std::string path = TmpPath("conversion_engine_jpx_1.pdf");
  Tarvoni::CPDF pdf;
  build(pdf, path);
  const std::int32_t rc = pdf.CheckConformance(ctPDFA_1b, coDefault, nullptr, nullptr, nullptr);
  ASSERT_GE(rc, 0);
  if (rc > 0) {
    ASSERT_GE(pdf.AddOutputIntentA(kSRGB), 0);
  }
  ASSERT_EQ(pdf.CloseFile(), 0);
  ExpectClean(path, 1);
  const auto before = page_compare::RenderAllPoppler(plain, TmpPath("conversion_engine_jpx_a"), 72);
  const auto after = page_compare::RenderAllPoppler(path, TmpPath("conversion_engine_jpx_b"), 72);
  ASSERT_EQ(before.size(), 1u);
  ASSERT_EQ(after.size(), 1u);
  // Stored again as JPEG (quality 60): close, not exact.
  EXPECT_GE(page_compare::Psnr(before[0], after[0]), 30.0);
}

// An image with an alpha channel carries its soft mask as an image stream:
// the checker names it in the file written as PDF/A-1 without conversion,
// and the conversion refuses the transparency.
TEST(ConformanceConversion, EngineSoftMaskImagesAreFoundAndRefusedForPdfA1) {
  const std::string png = std::string(TARVONI_CORPUS_DIR) + "/images/png/pngsuite/basn6a08.png";
  NEED_CORPUS(FileExists(png));
  auto build = [&](Tarvoni::CPDF& pdf, const std::string& path) {
    ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
    ASSERT_EQ(pdf.SetPDFVersion(pvPDFA_2005), 0);
    ASSERT_EQ(pdf.Append(), 0);
    ASSERT_GE(pdf.InsertImageExA(50, 50, 100, 100, png.c_str(), 1), 0);
    ASSERT_EQ(pdf.EndPage(), 0);
  };
  const std::string plain = TmpPath("conversion_engine_smask_plain.pdf");
  {
    Tarvoni::CPDF pdf;
    build(pdf, plain);
    ASSERT_EQ(pdf.CloseFile(), 0);
  }
  const std::string found = PlainFindings(plain, 1);
  EXPECT_NE(found.find("transparency: soft mask in object"), std::string::npos) << found;
  Tarvoni::CPDF pdf;
  build(pdf, TmpPath("conversion_engine_smask_refused.pdf"));
  EXPECT_EQ(U(pdf.CheckConformance(ctPDFA_1b, coDefault, nullptr, nullptr, nullptr)), 0xDFFFFEC1u);
}

// One output intent covers one device family. Without default spaces (no
// ICC callback) a file that paints DeviceRGB in one object and DeviceCMYK
// in another, or whose transparency group is in the other family, is
// refused; a group of the content's own family converts.
TEST(ConformanceConversion, DeviceFamiliesOneIntentCannotCoverAreRefused) {
  ASSERT_INSTALLED(FileExists(kCMYK), "ghostscript");
  const std::string cmyk = "0 0 0 1 k 20 20 10 10 re f";
  const std::string form = "<< /Type /XObject /Subtype /Form /BBox [0 0 100 100] /Length " +
                           std::to_string(cmyk.size()) + " >>\nstream\n" + cmyk + "\nendstream";
  const struct {
    const char* Name;
    const char* Content;
    const char* Page;
    std::uint32_t Code;  // 0: converts with a CMYK intent
  } kCases[] = {
      {"rgb_group", "0 0 0 1 k 10 10 50 50 re f", "/Group << /S /Transparency /CS /DeviceRGB >>", 0xDFFFFED3u},
      {"rgb_and_cmyk_form", "0 0 1 rg 10 10 50 50 re f /Fm1 Do", "/Resources << /XObject << /Fm1 5 0 R >> >>",
       0xDFFFFED3u},
      {"cmyk_group", "0 0 0 1 k 10 10 50 50 re f", "/Group << /S /Transparency /CS /DeviceCMYK >>", 0},
      // An uncoloured pattern paints in the colours of its space's base.
      {"rgb_pattern_base", "0 0 0 1 k 10 10 50 50 re f /PS cs 1 0 0 /P0 scn 60 60 50 50 re f",
       "/Resources << /ColorSpace << /PS [/Pattern /DeviceRGB] >> /Pattern << /P0 6 0 R >> >>", 0xDFFFFED3u},
      {"cmyk_pattern_base", "0 0 0 1 k 10 10 50 50 re f /PS cs 0 1 0 0 /P0 scn 60 60 50 50 re f",
       "/Resources << /ColorSpace << /PS [/Pattern /DeviceCMYK] >> /Pattern << /P0 6 0 R >> >>", 0},
  };
  const std::string pattern = StreamObject(
      "/Type /Pattern /PatternType 1 /PaintType 2 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10 "
      "/Resources << >>",
      "0 0 5 5 re f");
  for (const auto& c : kCases) {
    const std::string source = OnePageSource(std::string("conversion_families_") + c.Name + "_source.pdf",
                                             c.Content, "", c.Page, {{5, form}, {6, pattern}});
    const std::string path = TmpPath(std::string("conversion_families_") + c.Name + ".pdf");
    const std::int32_t rc = ImportAndConvert(source, path, ctPDFA_2b, coDefault, true);
    if (c.Code) {
      EXPECT_EQ(U(rc), c.Code) << c.Name;
      continue;
    }
    EXPECT_EQ(rc, 2) << c.Name;
    ExpectClean(path, 2);
  }
}

// Layers kept in PDF/A-2: every configuration of them needs a name. The
// configurations of the input file have none; the file written without
// conversion keeps it so, which the checker sees.
TEST(ConformanceConversion, KeptLayerConfigurationsAreNamed) {
  ASSERT_INSTALLED(FileExists(kSRGB), "icc-profiles-free");
  const std::string source = OnePageSource(
      "conversion_layer_names_source.pdf", "/OC /L1 BDC 0 0 1 rg 10 10 50 50 re f EMC",
      "/OCProperties << /OCGs [5 0 R] /D << /Order [5 0 R] >> /Configs [<< /OFF [5 0 R] >>] >>",
      "/Resources << /Properties << /L1 5 0 R >> >>", {{5, "<< /Type /OCG /Name (Layer) >>"}});
  const std::string plain = WritePlain(source, "conversion_layer_names_plain.pdf");
  const std::string found = Joined(pdfa_clauses::ObjectViolations(plain, "2", false));
  EXPECT_NE(found.find("without /Name"), std::string::npos) << found;
  const std::string path = TmpPath("conversion_layer_names_2.pdf");
  ASSERT_GE(ImportAndConvert(source, path, ctPDFA_2b, coDefault), 0);
  ExpectClean(path, 2);
  EXPECT_NE(pdfa_clauses::QdfText(path).find("/OCProperties"), std::string::npos);
}

// Presentation steps of a page taken over from an input file as the page
// itself: PDF/A-2 allows none; they go with the option, else the conversion is refused.
TEST(ConformanceConversion, PresentationStepsGoOrAreRefused) {
  ASSERT_INSTALLED(FileExists(kSRGB), "icc-profiles-free");
  const std::string source = OnePageSource("conversion_steps_source.pdf", "0 0 1 rg 10 10 50 50 re f", "",
                                           "/PresSteps 5 0 R", {{5, "<< /Type /NavNode >>"}});
  const std::string plain = WritePlain(source, "conversion_steps_plain.pdf", true);
  const std::string found = Joined(pdfa_clauses::ObjectViolations(plain, "2", false));
  EXPECT_NE(found.find("/PresSteps on page 1"), std::string::npos) << found;
  EXPECT_EQ(U(ImportAndConvert(source, TmpPath("conversion_steps_refused.pdf"), ctPDFA_2b, coDefault, true)),
            0xDFFFFE1Du);
  const std::string path = TmpPath("conversion_steps_2.pdf");
  ASSERT_GE(ImportAndConvert(source, path, ctPDFA_2b, coDefault | coDeletePresentation, true), 0);
  ExpectClean(path, 2);
}

// Annotations with down and rollover appearances and with several normal
// states: the archive keeps the normal appearance of the state shown, so
// the page draws as before.
TEST(ConformanceConversion, OnlyTheShownNormalAppearanceStays) {
  ASSERT_INSTALLED(FileExists(kSRGB), "icc-profiles-free");
  auto form = [](const std::string& colour) {
    const std::string data = colour + " rg 0 0 40 40 re f";
    return "<< /Type /XObject /Subtype /Form /BBox [0 0 40 40] /Length " + std::to_string(data.size()) +
           " >>\nstream\n" + data + "\nendstream";
  };
  const std::string source = OnePageSource(
      "conversion_states_source.pdf", "0 0 1 rg 10 10 20 20 re f", "", "/Annots [5 0 R 6 0 R]",
      {
          {5, "<< /Type /Annot /Subtype /Square /Rect [50 50 90 90] /F 4 /AP << /N 7 0 R /D 8 0 R /R 9 0 R >> >>"},
          {6, "<< /Type /Annot /Subtype /Square /Rect [120 120 160 160] /F 4 /AS /Second "
              "/AP << /N << /First 8 0 R /Second 9 0 R >> >> >>"},
          {7, form("1 0 0")},
          {8, form("0 1 0")},
          {9, form("0 0 1")},
      });
  const std::string plain = WritePlain(source, "conversion_states_plain.pdf");
  const std::string path = TmpPath("conversion_states_2.pdf");
  ASSERT_GE(ImportAndConvert(source, path, ctPDFA_2b, coDefault), 0);
  ExpectClean(path, 2);
  const std::string qdf = pdfa_clauses::QdfText(path);
  EXPECT_EQ(qdf.find("/First"), std::string::npos);
  // PDF/A-2 allows a state dictionary only for buttons: the state kept is
  // the normal appearance stream itself.
  EXPECT_EQ(qdf.find("/Second"), std::string::npos);
  EXPECT_EQ(test_tools::RunTool("/usr/bin/python3 -c \"import pikepdf,sys\n"
                                "with pikepdf.open(sys.argv[1]) as p:\n"
                                " print([isinstance(a.AP.N, pikepdf.Stream) for a in p.pages[0].Annots])\" '" +
                                path + "'"),
            "[True, True]\n");
  const auto before = page_compare::RenderAllPoppler(plain, TmpPath("conversion_states_a"), 72);
  const auto after = page_compare::RenderAllPoppler(path, TmpPath("conversion_states_b"), 72);
  ASSERT_EQ(before.size(), 1u);
  ASSERT_EQ(after.size(), 1u);
  EXPECT_GE(page_compare::Psnr(before[0], after[0]), 40.0);
}

// Text in a composite font whose embedded program lacks glyphs it shows
// (.notdef and a glyph id beyond the program) refuses the conversion with
// "Missing glyph!": the characters are not taken out. PDF/A-1 asks it of
// rendered text only, so a file whose invisible text alone lacks a glyph
// converts to PDF/A-1 with that text kept, and is refused by PDF/A-2,
// which asks it of every text.
TEST(ConformanceConversion, GlyphsTheFontLacksRefuseTheConversion) {
  ASSERT_INSTALLED(FileExists(kSRGB), "icc-profiles-free");
  const std::string fontPath = test_tools::RunTool("fc-match -f '%{file}' 'Liberation Sans:style=Regular'");
  ASSERT_INSTALLED(!fontPath.empty() && FileExists(fontPath), "fonts-liberation");
  const std::string program = engineobj_test::ReadFile(fontPath);
  ASSERT_FALSE(program.empty());
  // Glyphs 36 to 38 are letters; 0 is .notdef, 65000 is beyond the program.
  auto makeSource = [&](const std::string& name, const std::string& shown) {
    return OnePageSource(
        name, shown + " BT /F1 30 Tf 3 Tr 10 10 Td <00240000> Tj ET", "", "/Resources << /Font << /F1 5 0 R >> >>",
        {
            {5, "<< /Type /Font /Subtype /Type0 /BaseFont /LiberationSans /Encoding /Identity-H "
                "/DescendantFonts [6 0 R] >>"},
            {6, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /LiberationSans /CIDToGIDMap /Identity "
                "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /DW 600 "
                "/FontDescriptor 7 0 R >>"},
            {7, "<< /Type /FontDescriptor /FontName /LiberationSans /Flags 32 /FontBBox [-200 -300 1200 1000] "
                "/ItalicAngle 0 /Ascent 900 /Descent -200 /CapHeight 700 /StemV 80 /FontFile2 8 0 R >>"},
            {8, "<< /Length " + std::to_string(program.size()) + " >>\nstream\n" + program + "\nendstream"},
        });
  };
  const std::string lacking = makeSource("conversion_glyphs_source.pdf",
                                         "BT /F1 30 Tf 10 120 Td <0024000000250026> Tj 0 -60 Td "
                                         "[<0024> -200 <FDE80025>] TJ ET");
  // The checker finds what the source shows.
  const std::string findings = Joined(pdfa_clauses::Violations(lacking, 2));
  EXPECT_NE(findings.find("glyphs: glyph 0 "), std::string::npos) << findings;
  EXPECT_NE(findings.find("glyphs: glyph 65000 "), std::string::npos) << findings;
  for (const std::int32_t type : {ctPDFA_1b, ctPDFA_2b}) {
    EXPECT_EQ(U(ImportAndConvert(lacking, TmpPath("conversion_glyphs_refused.pdf"), type, coDefault)), 0xDFFFFECBu)
        << type;
  }
  const std::string invisibleOnly =
      makeSource("conversion_glyphs_invisible_source.pdf", "BT /F1 30 Tf 10 120 Td <002400250026> Tj ET");
  EXPECT_EQ(U(ImportAndConvert(invisibleOnly, TmpPath("conversion_glyphs_invisible_2.pdf"), ctPDFA_2b, coDefault)),
            0xDFFFFECBu);
  const std::string path1 = TmpPath("conversion_glyphs_invisible_1.pdf");
  ASSERT_GE(ImportAndConvert(invisibleOnly, path1, ctPDFA_1b, coDefault), 0);
  ExpectClean(path1, 1);
  const std::string qdf = pdfa_clauses::QdfText(path1);
  EXPECT_NE(qdf.find("3 Tr"), std::string::npos);
  const std::string kept = Joined(pdfa_clauses::Violations(path1, 2));
  EXPECT_NE(kept.find("glyphs: glyph 0 "), std::string::npos) << kept;
}

// The annotation rules of the two levels: PDF/A-1 (PDF 1.4) drops what
// later versions added (border effects, the cloudy border's /RD, review
// states, markup intents, rich text and reply references) and the kinds it
// does not know; PDF/A-2 keeps those kinds and border effects, loses
// review states and rich text, and drops replies only when asked. The
// appearances stay, so the kept annotations look as before.
TEST(ConformanceConversion, AnnotationsFollowTheRulesOfTheirLevel) {
  ASSERT_INSTALLED(FileExists(kSRGB), "icc-profiles-free");
  constexpr std::int32_t coDeleteReplies = 0x80000;
  const std::string look = "0 0 1 RG 2 w 2 2 16 16 re S";
  const std::string appearance =
      "<< /Type /XObject /Subtype /Form /BBox [0 0 20 20] /Length " + std::to_string(look.size()) +
      " >>\nstream\n" + look + "\nendstream";
  const std::string source = OnePageSource(
      "conversion_annots_source.pdf", "0 0 0 rg 10 180 5 5 re f", "", "/Annots [5 0 R 6 0 R 7 0 R 8 0 R 9 0 R 10 0 R]",
      {
          {5, "<< /Type /Annot /Subtype /Text /Rect [10 10 30 30] /F 4 /Contents (Note) /AP << /N 11 0 R >> >>"},
          {6, "<< /Type /Annot /Subtype /Text /Rect [40 10 60 30] /F 4 /Contents (Reply) /IRT 5 0 R "
              "/State (Accepted) /StateModel (Review) /AP << /N 11 0 R >> >>"},
          {7, "<< /Type /Annot /Subtype /Square /Rect [70 10 90 30] /F 4 /BE << /S /C /I 1 >> /RD [1 1 1 1] "
              "/IT /SquareCloudy /AP << /N 11 0 R >> >>"},
          {8, "<< /Type /Annot /Subtype /FreeText /Rect [100 10 120 30] /F 4 /DA (/Helv 8 Tf 0 g) /Contents (x) "
              "/RC (<body><p>x</p></body>) /AP << /N 11 0 R >> >>"},
          {9, "<< /Type /Annot /Subtype /Polygon /Rect [10 60 30 80] /F 4 /Vertices [12 62 28 62 20 78] "
              "/AP << /N 11 0 R >> >>"},
          {10, "<< /Type /Annot /Subtype /Caret /Rect [40 60 60 80] /F 4 /AP << /N 11 0 R >> >>"},
          {11, appearance},
      });
  struct TLevel {
    const char* Name;
    std::int32_t Type;
    int Part;
    std::int32_t Options;
    std::vector<const char*> Kept, Gone;
  };
  const TLevel levels[] = {
      {"1", ctPDFA_1b, 1, coDefault, {"/Square", "/FreeText", "(Reply)"},
       {"/State", "/BE", "/RD", "/IRT", "/IT", "/RC", "/Polygon", "/Caret"}},
      {"2", ctPDFA_2b, 2, coDefault, {"/BE", "/RD", "/IRT", "/Polygon", "/Caret", "(Reply)"},
       {"/State", "/RC", "/IT"}},
      {"2_replies", ctPDFA_2b, 2, coDefault | coDeleteReplies, {"(Note)", "/Polygon"}, {"(Reply)", "/IRT"}},
  };
  const std::string plain = WritePlain(source, "conversion_annots_plain.pdf");
  for (const TLevel& level : levels) {
    const std::string path = TmpPath(std::string("conversion_annots_") + level.Name + ".pdf");
    ASSERT_GE(ImportAndConvert(source, path, level.Type, level.Options, true), 0) << level.Name;
    ExpectClean(path, level.Part);
    const std::string qdf = pdfa_clauses::QdfText(path);
    for (const char* key : level.Kept) EXPECT_NE(qdf.find(key), std::string::npos) << level.Name << " " << key;
    for (const char* key : level.Gone) EXPECT_EQ(qdf.find(key), std::string::npos) << level.Name << " " << key;
  }
  const auto before = page_compare::RenderAllPoppler(plain, TmpPath("conversion_annots_a"), 72);
  const auto after = page_compare::RenderAllPoppler(TmpPath("conversion_annots_2.pdf"), TmpPath("conversion_annots_b"), 72);
  ASSERT_EQ(before.size(), 1u);
  ASSERT_EQ(after.size(), 1u);
  EXPECT_GE(page_compare::Psnr(before[0], after[0]), 40.0);
}

// Annotations the engine draws nothing for (links without border) get an
// empty appearance stream over their rectangle in PDF/A-2 and 3, which
// exempt only pop-ups; the page looks as before.
TEST(ConformanceConversion, AnnotationsWithoutDrawingGetAnEmptyAppearance) {
  ASSERT_INSTALLED(FileExists(kSRGB), "icc-profiles-free");
  const std::string source = OnePageSource(
      "conversion_links_source.pdf", "0 0 0 rg 10 180 5 5 re f", "", "/Annots [5 0 R 6 0 R]",
      {
          {5, "<< /Type /Annot /Subtype /Link /Rect [10 10 60 30] /F 4 /Border [0 0 0] "
              "/A << /S /URI /URI (https://example.org/) >> >>"},
          {6, "<< /Type /Annot /Subtype /Link /Rect [10 50 60 70] /F 4 /Dest [3 0 R /Fit] >>"},
      });
  const std::string plain = WritePlain(source, "conversion_links_plain.pdf", true);
  const std::string found = PlainFindings(plain, 2);
  EXPECT_NE(found.find("appearance: /Link annotation on page 1 without a normal appearance"), std::string::npos)
      << found;
  for (const std::int32_t type : {ctPDFA_2b, ctPDFA_3b}) {
    const std::string path = TmpPath("conversion_links_" + std::to_string(type) + ".pdf");
    ASSERT_GE(ImportAndConvert(source, path, type, coDefault, true), 0) << type;
    ExpectClean(path, type == ctPDFA_2b ? 2 : 3);
    EXPECT_EQ(test_tools::RunTool("/usr/bin/python3 -c \"import pikepdf,sys\n"
                                  "with pikepdf.open(sys.argv[1]) as p:\n"
                                  " print([list(a.AP.N.BBox) for a in p.pages[0].Annots])\" '" +
                                  path + "'"),
              "[[10, 10, 60, 30], [10, 50, 60, 70]]\n")
        << type;
    ExpectSameLook(plain, path, "conversion_links_" + std::to_string(type));
  }
}

// PDF/A-1 exempts no annotation from the Print flag: a pop-up gets it too
// and is counted.
TEST(ConformanceConversion, PopUpsArePrintedInPdfA1) {
  ASSERT_INSTALLED(FileExists(kSRGB), "icc-profiles-free");
  const std::string look = "0 0 1 RG 2 w 2 2 16 16 re S";
  const std::string source = OnePageSource(
      "conversion_popup_source.pdf", "0 0 0 rg 10 180 5 5 re f", "", "/Annots [5 0 R 6 0 R]",
      {
          {5, "<< /Type /Annot /Subtype /Text /Rect [10 10 30 30] /F 4 /Contents (Note) /Popup 6 0 R "
              "/AP << /N 7 0 R >> >>"},
          {6, "<< /Type /Annot /Subtype /Popup /Rect [40 10 140 60] /Parent 5 0 R >>"},
          {7, StreamObject("/Type /XObject /Subtype /Form /BBox [0 0 20 20]", look)},
      });
  const std::string path = TmpPath("conversion_popup_1.pdf");
  Tarvoni::CPDF pdf;
  std::vector<std::string> messages;
  ASSERT_EQ(pdf.SetOnErrorProc(&messages, KeepMessages), 0);
  Import(pdf, source, path, true);
  ASSERT_EQ(pdf.CheckConformance(ctPDFA_1b, coDefault, nullptr, nullptr, nullptr), 1);
  ASSERT_GE(pdf.AddOutputIntentA(kSRGB), 0);
  ASSERT_EQ(pdf.CloseFile(), 0);
  EXPECT_NE(Joined(messages).find("Print flag of 1 annotations changed to printable!"), std::string::npos)
      << Joined(messages);
  ExpectClean(path, 1);
  EXPECT_EQ(test_tools::RunTool("/usr/bin/python3 -c \"import pikepdf,sys\n"
                                "with pikepdf.open(sys.argv[1]) as p:\n"
                                " print([(str(a.Subtype), int(a.F)) for a in p.pages[0].Annots])\" '" +
                                path + "'"),
            "[('/Text', 20), ('/Popup', 4)]\n");
}

// The colour arrays of annotations stand for device colours: on a gray
// page a CMYK square asks for a CMYK output intent and an RGB one for an
// RGB intent; with the ICC callback the page gets the default space of
// the family instead.
TEST(ConformanceConversion, AnnotationColoursNameTheirDeviceFamily) {
  ASSERT_INSTALLED(FileExists(kSRGB), "icc-profiles-free");
  ASSERT_INSTALLED(FileExists(kCMYK), "ghostscript");
  const struct {
    const char* Colour;
    std::int32_t Result;
    const char* Default;
  } kCases[] = {{"[0 1 0 0]", 2, "/DefaultCMYK"}, {"[1 0 0]", 1, "/DefaultRGB"}};
  for (const auto& c : kCases) {
    const std::string stem = std::string("conversion_annot_colour_") + std::to_string(c.Result);
    const std::string source = OnePageSource(
        stem + "_source.pdf", "0.5 g 10 150 20 20 re f", "", "/Annots [5 0 R]",
        {
            {5, std::string("<< /Type /Annot /Subtype /Square /Rect [10 10 30 30] /F 4 /C ") + c.Colour +
                    " /AP << /N 6 0 R >> >>"},
            {6, StreamObject("/Type /XObject /Subtype /Form /BBox [0 0 20 20]", "0.5 g 0 0 20 20 re f")},
        });
    const std::string path = TmpPath(stem + ".pdf");
    EXPECT_EQ(ImportAndConvert(source, path, ctPDFA_2b, coDefault, true), c.Result) << c.Colour;
    ExpectClean(path, 2);
    Tarvoni::CPDF pdf;
    const std::string withSpace = TmpPath(stem + "_callback.pdf");
    Import(pdf, source, withSpace, true);
    ASSERT_GE(pdf.CheckConformance(ctPDFA_2b, coDefault, &pdf, nullptr,
                                   [](const void* data, std::int32_t type, std::int32_t space) -> std::int32_t {
                                     auto* engine = static_cast<Tarvoni::CPDF*>(const_cast<void*>(data));
                                     return engine->ReplaceICCProfileA(space, type == 2 ? kCMYK : kSRGB);
                                   }),
              0)
        << c.Colour;
    ASSERT_EQ(pdf.CloseFile(), 0);
    EXPECT_TRUE(engineobj_test::QpdfCheck(withSpace));
    EXPECT_NE(pdfa_clauses::QdfText(withSpace).find(c.Default), std::string::npos) << c.Colour;
  }
}

// A prohibited annotation goes with its replies; a reply later in the
// page's list is not judged again once its thread is gone: it is neither
// given the print flag nor counted.
TEST(ConformanceConversion, AnnotationsDeletedWithTheirThreadAreNotVisitedAgain) {
  ASSERT_INSTALLED(FileExists(kSRGB), "icc-profiles-free");
  const std::string look = "0 0 1 RG 2 w 2 2 16 16 re S";
  const std::string source = OnePageSource(
      "conversion_thread_source.pdf", "0 0 0 rg 10 180 5 5 re f", "", "/Annots [5 0 R 6 0 R]",
      {
          {5, "<< /Type /Annot /Subtype /Polygon /Rect [10 60 30 80] /F 4 /Vertices [12 62 28 62 20 78] "
              "/AP << /N 7 0 R >> >>"},
          {6, "<< /Type /Annot /Subtype /Text /Rect [40 10 60 30] /F 0 /Contents (Reply) /IRT 5 0 R "
              "/AP << /N 7 0 R >> >>"},
          {7, StreamObject("/Type /XObject /Subtype /Form /BBox [0 0 20 20]", look)},
      });
  const std::string path = TmpPath("conversion_thread_1.pdf");
  std::vector<std::string> messages;
  {
    Tarvoni::CPDF pdf;
    ASSERT_EQ(pdf.SetOnErrorProc(&messages, KeepMessages), 0);
    Import(pdf, source, path, true);
    ASSERT_GE(pdf.CheckConformance(ctPDFA_1b, coDefault, nullptr, nullptr, nullptr), 0);
    ASSERT_GE(pdf.AddOutputIntentA(kSRGB), 0);
    ASSERT_EQ(pdf.CloseFile(), 0);
  }
  ExpectClean(path, 1);
  const std::string heard = Joined(messages);
  EXPECT_NE(heard.find("1 Prohibited annotations deleted!"), std::string::npos) << heard;
  EXPECT_EQ(heard.find("Print flag of"), std::string::npos) << heard;
  const std::string qdf = pdfa_clauses::QdfText(path);
  for (const char* gone : {"/Polygon", "(Reply)", "/Annots"}) EXPECT_EQ(qdf.find(gone), std::string::npos) << gone;
}

// PDF/A-1 holds no array beyond 8191 elements. A page with 9000 tagged
// pieces of content needs one in its parent tree (and its element one in
// /K), made by the engine or taken over from a file prepared for PDF/A:
// the PDF/A-1 file goes without the tree and the log says why; PDF/A-2
// knows no such limit and keeps it.
TEST(ConformanceConversion, StructureTreesBeyondThePdfA1ArrayLimitGo) {
  ASSERT_INSTALLED(FileExists(kSRGB), "icc-profiles-free");
  constexpr int kPieces = 9000;
  constexpr std::uint32_t ifStructureTree = 0x400, ifPrepareForPDFA = 0x10000000;
  std::string content, kids, parents;
  for (int i = 0; i < kPieces; ++i) {
    content += "/Span << /MCID " + std::to_string(i) + " >> BDC 0 0 1 rg 10 10 1 1 re f EMC\n";
    kids += std::to_string(i) + " ";
    parents += "7 0 R ";
  }
  const std::string source =
      OnePageSource("conversion_long_tree_source.pdf", content,
                    "/StructTreeRoot 5 0 R /MarkInfo << /Marked true >>", "/StructParents 0",
                    {{5, "<< /Type /StructTreeRoot /K [7 0 R] /ParentTree 6 0 R /ParentTreeNextKey 1 >>"},
                     {6, "<< /Nums [0 [" + parents + "]] >>"},
                     {7, "<< /Type /StructElem /S /P /P 5 0 R /Pg 3 0 R /K [" + kids + "] >>"}});
  auto logged = [](Tarvoni::CPDF& pdf) {
    for (std::int32_t i = 0; i < pdf.ErrLog().Count(); ++i)
      if (const DOCDRV::TErrLogEntry* e = pdf.ErrLog().Entry(i);
          e && e->Message && std::string(e->Message).find("more than 8191 elements! Tree deleted.") != std::string::npos)
        return true;
    return false;
  };
  for (const bool imported : {false, true}) {
    for (const auto& [type, part] : {std::pair<std::int32_t, int>{ctPDFA_1b, 1}, {ctPDFA_2b, 2}}) {
      const std::string name = std::string("conversion_long_tree_") + (imported ? "imported_" : "engine_") +
                               std::to_string(part);
      const std::string path = TmpPath(name + ".pdf");
      Tarvoni::CPDF pdf;
      ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
      if (imported) {
        pdf.SetImportFlags(pdf.GetImportFlags() | ifImportAsPage | ifStructureTree | ifPrepareForPDFA);
        ASSERT_GE(pdf.OpenImportFileA(source.c_str(), 0, ""), 0);
        ASSERT_GT(pdf.ImportPDFFile(1, 1.0, 1.0), 0);
        pdf.CloseImportFile();
      } else {
        ASSERT_EQ(pdf.CreateStructureTree(), 0);
        ASSERT_EQ(pdf.Append(), 0);
        ASSERT_EQ(pdf.OpenTagA(Tarvoni::btP, nullptr, nullptr, nullptr), 0);
        for (int i = 0; i < kPieces; ++i) {
          ASSERT_EQ(pdf.OpenTagA(Tarvoni::btSpan, nullptr, nullptr, nullptr), 0);
          ASSERT_EQ(pdf.Rectangle(10, 10, 1, 1, 3), 0);
          ASSERT_EQ(pdf.CloseTag(), 0);
        }
        ASSERT_EQ(pdf.CloseTag(), 0);
        ASSERT_EQ(pdf.EndPage(), 0);
      }
      const std::int32_t rc = pdf.CheckConformance(type, coDefault, nullptr, nullptr, nullptr);
      ASSERT_GE(rc, 0) << name;
      if (rc > 0) {
        ASSERT_GE(pdf.AddOutputIntentA(kSRGB), 0);
      }
      ASSERT_EQ(pdf.CloseFile(), 0) << name;
      ExpectClean(path, part);
      const bool kept = pdfa_clauses::QdfText(path).find("/StructTreeRoot") != std::string::npos;
      EXPECT_EQ(kept, part != 1) << name;
      EXPECT_EQ(logged(pdf), part == 1) << name;
    }
  }
}

// A document that only claims PDF/A-1 (its version set, no conversion):
// /Fields beyond 8191 elements cannot be split without renaming fields,
// and PDF/A-1 knows no layers, so the file is refused rather than written
// against the rules. PDF/A-2 has neither limit and writes the same
// document.
TEST(ConformanceConversion, PdfA1VersionRefusesFieldsAndLayersItCannotHold) {
  const auto fields = [](Tarvoni::CPDF& pdf) {
    for (int page = 0; page < 2; ++page) {
      ASSERT_EQ(pdf.Append(), 0);
      for (int i = 0; i < 4200; ++i)
        ASSERT_GE(pdf.CreateTextField(("f" + std::to_string(page) + "_" + std::to_string(i)).c_str(), -1, false, 0,
                                      10 + i % 50 * 10, 10 + i / 50 * 9, 8, 8),
                  0);
      ASSERT_EQ(pdf.EndPage(), 0);
    }
  };
  const auto layers = [](int count) {
    return [count](Tarvoni::CPDF& pdf) {
      ASSERT_EQ(pdf.Append(), 0);
      for (int i = 0; i < count; ++i) {
        const std::int32_t layer = pdf.CreateOCGA(("L" + std::to_string(i)).c_str(), true, true, 0);
        ASSERT_GE(layer, 0);
        ASSERT_EQ(pdf.BeginLayer(static_cast<std::uint32_t>(layer)), 0);
        ASSERT_EQ(pdf.Rectangle(10 + i % 50 * 10, 10 + i / 50 * 4, 8, 3, 3), 0);
        ASSERT_EQ(pdf.EndLayer(), 0);
      }
      ASSERT_EQ(pdf.EndPage(), 0);
    };
  };
  const struct {
    const char* Name;
    std::function<void(Tarvoni::CPDF&)> Build;
    std::int32_t Version;
    std::uint32_t Code;  // 0: written
  } kCases[] = {
      {"fields_1", fields, pvPDFA_2005, 0xDFFFFE29u},  {"fields_2", fields, pvPDFA_2b, 0},
      {"layers_1", layers(8300), pvPDFA_2005, 0xDFFFFECAu}, {"one_layer_1", layers(1), pvPDFA_2005, 0xDFFFFECAu},
      {"layers_2", layers(8300), pvPDFA_2b, 0},
  };
  for (const auto& c : kCases) {
    const std::string path = TmpPath(std::string("claimed_") + c.Name + ".pdf");
    Tarvoni::CPDF pdf;
    ASSERT_EQ(pdf.CreateNewPDFA(c.Code ? nullptr : path.c_str()), 0);
    ASSERT_EQ(pdf.SetPDFVersion(c.Version), 0);
    c.Build(pdf);
    EXPECT_EQ(U(pdf.CloseFile()), c.Code) << c.Name;
    if (c.Code) continue;
    int status = 0;
    const std::string check = test_tools::RunTool("qpdf --check '" + path + "'", &status);
    EXPECT_EQ(status, 0) << c.Name << ": " << check;
  }
}

// Pages that draw a 2x2 grey image asking for interpolation: inline in the
// page's content, inline in a form the page draws, as an image XObject,
// and through the soft mask of an image XObject.
namespace {
struct TInterpolatedSource {
  std::string Name, Path;
};
std::vector<TInterpolatedSource> InterpolatedSources() {
  const std::string pixels = "\x20\x80\xC0\xFF";
  const std::string inlineImage = "BI /W 2 /H 2 /CS /G /BPC 8 /I true ID " + pixels + " EI";
  return {
      {"inline", OnePageSource("conversion_interpolate_inline_source.pdf",
                               "q 100 0 0 100 50 50 cm " + inlineImage + " Q", "", "")},
      {"inline_in_form",
       OnePageSource("conversion_interpolate_form_source.pdf", "q 100 0 0 100 50 50 cm /Fm1 Do Q", "",
                     "/Resources << /XObject << /Fm1 5 0 R >> >>",
                     {{5, StreamObject("/Type /XObject /Subtype /Form /BBox [0 0 1 1]", inlineImage)}})},
      {"xobject", OnePageSource("conversion_interpolate_xobject_source.pdf", "q 100 0 0 100 50 50 cm /Im1 Do Q", "",
                                "/Resources << /XObject << /Im1 5 0 R >> >>",
                                {{5, StreamObject("/Type /XObject /Subtype /Image /Width 2 /Height 2 "
                                                  "/ColorSpace /DeviceGray /BitsPerComponent 8 /Interpolate true",
                                                  pixels)}})},
      {"soft_mask",
       OnePageSource("conversion_interpolate_smask_source.pdf", "q 100 0 0 100 50 50 cm /Im1 Do Q", "",
                     "/Resources << /XObject << /Im1 5 0 R >> >>",
                     {{5, StreamObject("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray "
                                       "/BitsPerComponent 8 /SMask 6 0 R",
                                       pixels)},
                      {6, StreamObject("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray "
                                       "/BitsPerComponent 8 /Interpolate true",
                                       "\xFF\x80\xFF\x80")}})},
  };
}
} // namespace

// Interpolation is a rendering hint the archive formats forbid. An image
// asking for it, inline or as an XObject, in the page's content or in a
// form, or masking an image, refuses the conversion: its dictionary is the input's, and drawn
// without interpolation it would not look as its file says.
TEST(ConformanceConversion, InterpolationDoesNotSurvive) {
  ASSERT_INSTALLED(FileExists(kSRGB), "icc-profiles-free");
  for (const TInterpolatedSource& source : InterpolatedSources()) {
    const std::string stem = "conversion_interpolate_" + source.Name;
    const std::string plain = WritePlain(source.Path, stem + "_plain.pdf", true);
    EXPECT_TRUE(engineobj_test::QpdfCheck(plain)) << source.Name;
    const std::string found = PlainFindings(plain, 2);
    EXPECT_NE(found.find("interpolation: "), std::string::npos) << source.Name << "\n" << found;
    for (const std::int32_t type : {ctPDFA_1b, ctPDFA_2b, ctPDFA_3b}) {
      // PDF/A-1 refuses the soft mask itself, as transparency, first.
      const std::uint32_t code = source.Name == "soft_mask" && type == ctPDFA_1b ? 0xDFFFFEC1u : 0xDFFFFEC9u;
      EXPECT_EQ(U(ImportAndConvert(source.Path, TmpPath(stem + "_refused.pdf"), type, coDefault, true)), code)
          << source.Name << " " << type;
    }
  }
}

// Normalisation claims no archive format: images asking for interpolation
// keep the flag, inline ones too, and draw as before.
TEST(ConformanceConversion, NormalisationKeepsInterpolation) {
  for (const TInterpolatedSource& source : InterpolatedSources()) {
    const std::string stem = "conversion_interpolate_" + source.Name;
    const std::string plain = WritePlain(source.Path, stem + "_plain.pdf", true);
    const std::string path = TmpPath(stem + "_normalized.pdf");
    ASSERT_GE(ImportAndConvert(source.Path, path, ctNormalize, coDefault, true), 0) << source.Name;
    EXPECT_TRUE(engineobj_test::QpdfCheck(path)) << source.Name;
    const std::string qdf = test_tools::RunTool("qpdf --qdf --object-streams=disable '" + path + "' - 2>/dev/null");
    const bool inlineImage = source.Name.compare(0, 6, "inline") == 0;
    EXPECT_NE(qdf.find(inlineImage ? "/I true" : "/Interpolate true"), std::string::npos) << source.Name;
    EXPECT_EQ(qdf.find("/I false"), std::string::npos) << source.Name;
    ExpectSameLook(plain, path, stem + "_normalized");
  }
}

// PostScript XObjects: a /PS stream drawn by the page and a form that
// carries PostScript for printers (/Subtype2 /PS). Without the option to
// delete them the conversion is refused; with it the /PS stream goes, the
// form loses its PostScript and draws as before.
TEST(ConformanceConversion, PostScriptXObjectsGoOrAreRefused) {
  ASSERT_INSTALLED(FileExists(kSRGB), "icc-profiles-free");
  constexpr std::int32_t coDeletePostscript = 0x400;
  const std::string square = "0 0 1 rg 10 10 30 30 re f";
  struct TCase {
    const char* Name;
    std::string Content, Resources;
    std::vector<ReaderTest::TObject> Objects;
  };
  const TCase cases[] = {
      {"ps", "1 0 0 rg 0 0 20 20 re f /PS1 Do", "/Resources << /XObject << /PS1 5 0 R >> >>",
       {{5, StreamObject("/Type /XObject /Subtype /PS", "0 0 moveto 100 100 lineto stroke")}}},
      {"subtype2", "q 2 0 0 2 20 20 cm /Fm1 Do Q", "/Resources << /XObject << /Fm1 5 0 R >> >>",
       {{5, StreamObject("/Type /XObject /Subtype /Form /Subtype2 /PS /BBox [0 0 50 50] /PS 6 0 R", square)},
        {6, StreamObject("", "0 0 moveto 50 50 lineto stroke")}}},
  };
  for (const TCase& c : cases) {
    const std::string stem = std::string("conversion_postscript_") + c.Name;
    const std::string source = OnePageSource(stem + "_source.pdf", c.Content, "", c.Resources, c.Objects);
    const std::string plain = WritePlain(source, stem + "_plain.pdf", true);
    const std::string found = PlainFindings(plain, 2);
    EXPECT_NE(found.find("PostScript: "), std::string::npos) << c.Name << "\n" << found;
    EXPECT_EQ(U(ImportAndConvert(source, TmpPath(stem + "_refused.pdf"), ctPDFA_2b, coDefault & ~coDeletePostscript,
                                 true)),
              0xDFFFFE7Cu)
        << c.Name;
    const std::string path = TmpPath(stem + "_2.pdf");
    ASSERT_GE(ImportAndConvert(source, path, ctPDFA_2b, coDefault | coDeletePostscript, true), 0) << c.Name;
    ExpectClean(path, 2);
    ExpectSameLook(plain, path, stem);
  }
}

// LZW is no filter of the archive formats: an imported LZW image is
// stored with Flate by the conversion and by a PDF/A version set directly;
// data stored only as ASCIIHex text is stored with Flate in any file.
TEST(ConformanceConversion, LzwAndTextEncodedImagesAreStoredWithFlate) {
  ASSERT_INSTALLED(FileExists(kSRGB), "icc-profiles-free");
  std::string samples;
  for (int i = 0; i < 16; ++i)
    samples += std::string{static_cast<char>(i * 16), static_cast<char>(255 - i * 16), static_cast<char>(i * 8)};
  std::string hex;
  for (const char c : samples) {
    static const char kHex[] = "0123456789ABCDEF";
    hex += kHex[static_cast<unsigned char>(c) >> 4];
    hex += kHex[static_cast<unsigned char>(c) & 15];
  }
  hex += '>';
  auto source = [&](const std::string& name, const std::string& filter, const std::string& data) {
    return OnePageSource(name, "q 100 0 0 100 50 50 cm /Im1 Do Q", "", "/Resources << /XObject << /Im1 5 0 R >> >>",
                         {{5, StreamObject("/Type /XObject /Subtype /Image /Width 4 /Height 4 /ColorSpace /DeviceRGB "
                                           "/BitsPerComponent 8 /Filter " + filter,
                                           data)}});
  };
  const std::string lzw = source("conversion_lzw_source.pdf", "/LZWDecode", LiteralLzw(samples));
  const std::string plain = WritePlain(lzw, "conversion_lzw_plain.pdf", true);
  const std::string found = PlainFindings(plain, 2);
  EXPECT_NE(found.find("LZW: LZWDecode"), std::string::npos) << found;
  for (const auto& [type, part] : {std::pair<std::int32_t, int>{ctPDFA_1b, 1}, {ctPDFA_2b, 2}}) {
    const std::string path = TmpPath("conversion_lzw_" + std::to_string(part) + ".pdf");
    ASSERT_GE(ImportAndConvert(lzw, path, type, coDefault, true), 0) << part;
    ExpectClean(path, part);
    EXPECT_EQ(ImageFilters(path), "/FlateDecode\n") << part;
    ExpectSameLook(plain, path, "conversion_lzw_" + std::to_string(part));
  }
  {
    const std::string path = TmpPath("conversion_lzw_version.pdf");
    Tarvoni::CPDF pdf;
    Import(pdf, lzw, path, true);
    ASSERT_EQ(pdf.SetPDFVersion(pvPDFA_2b), 0);
    ASSERT_EQ(pdf.CloseFile(), 0);
    EXPECT_EQ(ImageFilters(path), "/FlateDecode\n");
  }
  const std::string text = source("conversion_hex_source.pdf", "/ASCIIHexDecode", hex);
  const std::string path = WritePlain(text, "conversion_hex_plain.pdf", true);
  EXPECT_EQ(ImageFilters(path), "/FlateDecode\n");
  ExpectSameLook(plain, path, "conversion_hex");
}

// PDF/A-1 keeps presentation steps, but not the scripts and other
// prohibited actions of their navigation nodes.
TEST(ConformanceConversion, PresentationStepScriptsGoInPdfA1) {
  ASSERT_INSTALLED(FileExists(kSRGB), "icc-profiles-free");
  const std::string source = OnePageSource(
      "conversion_step_scripts_source.pdf", "0 0 1 rg 10 10 50 50 re f", "", "/PresSteps 5 0 R",
      {{5, "<< /Type /NavNode /NA 6 0 R /PA 7 0 R /Next 8 0 R >>"},
       {6, "<< /S /JavaScript /JS (app.alert\\(1\\)) >>"},
       {7, "<< /S /Launch /F (run.exe) >>"},
       {8, "<< /Type /NavNode /NA 9 0 R /Prev 5 0 R >>"},
       {9, "<< /S /URI /URI (https://example.org/) >>"}});
  const std::string plain = WritePlain(source, "conversion_step_scripts_plain.pdf", true);
  const std::string found = PlainFindings(plain, 1);
  EXPECT_NE(found.find("presentation step of page 1"), std::string::npos) << found;
  EXPECT_EQ(U(ImportAndConvert(source, TmpPath("conversion_step_scripts_refused.pdf"), ctPDFA_1b,
                               coDefault & ~0x8, true)),
            0xDFFFFEC5u);
  const std::string path = TmpPath("conversion_step_scripts_1.pdf");
  ASSERT_GE(ImportAndConvert(source, path, ctPDFA_1b, coDefault, true), 0);
  ExpectClean(path, 1);
  const std::string qdf = pdfa_clauses::QdfText(path);
  EXPECT_NE(qdf.find("/PresSteps"), std::string::npos);
  EXPECT_NE(qdf.find("https://example.org/"), std::string::npos);
}

// A page taken over as itself keeps its thumbnail as a copied entry; the
// conversion drops it with the engine's own.
TEST(ConformanceConversion, ThumbnailsOfImportedPagesGo) {
  ASSERT_INSTALLED(FileExists(kSRGB), "icc-profiles-free");
  const std::string source = OnePageSource(
      "conversion_thumb_source.pdf", "0 0 1 rg 10 10 50 50 re f", "", "/Thumb 5 0 R",
      {{5, StreamObject("/Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8", "\x20\x80\xC0\xFF")}});
  const std::string plain = WritePlain(source, "conversion_thumb_plain.pdf", true);
  const std::string found = PlainFindings(plain, 2);
  EXPECT_NE(found.find("thumbnail: /Thumb on page 1"), std::string::npos) << found;
  for (const auto& [type, part] : {std::pair<std::int32_t, int>{ctPDFA_1b, 1}, {ctPDFA_2b, 2}}) {
    const std::string path = TmpPath("conversion_thumb_" + std::to_string(part) + ".pdf");
    ASSERT_GE(ImportAndConvert(source, path, type, coDefault, true), 0) << part;
    ExpectClean(path, part);
  }
}

// PDF/A-1 allows no annotation opacity below 1: the annotation stays,
// drawn opaque.
TEST(ConformanceConversion, TranslucentAnnotationsAreDrawnOpaqueInPdfA1) {
  ASSERT_INSTALLED(FileExists(kSRGB), "icc-profiles-free");
  const std::string source =
      OnePageSource("conversion_opacity_source.pdf", "0 0 0 rg 10 180 5 5 re f", "", "/Annots [5 0 R]",
                    {{5, "<< /Type /Annot /Subtype /Square /Rect [50 50 150 150] /F 4 /CA 0.5 /C [1 0 0] "
                         "/Contents (Half) >>"}});
  const std::string path = TmpPath("conversion_opacity_1.pdf");
  ASSERT_GE(ImportAndConvert(source, path, ctPDFA_1b, coDefault, true), 0);
  ExpectClean(path, 1);
  const std::string qdf = pdfa_clauses::QdfText(path);
  EXPECT_NE(qdf.find("/Subtype /Square"), std::string::npos);
  EXPECT_NE(qdf.find("(Half)"), std::string::npos);
}

// Normalisation asked to delete actions removes the prohibited actions of
// bookmarks (not only scripts); the actions of links and field events are
// left as they are: normalising only checks annotations' appearances.
TEST(ConformanceConversion, NormalisationDeletesProhibitedBookmarkActionsOnly) {
  constexpr std::int32_t ctNormalize = 1, coDeleteActionsAndScripts = 0x8;
  const std::string source = OnePageSource(
      "conversion_normalize_actions_source.pdf", "0 0 1 rg 10 10 50 50 re f",
      "/Outlines 5 0 R /AcroForm << /Fields [9 0 R] >>", "/Annots [8 0 R 9 0 R]",
      {{5, "<< /Type /Outlines /First 6 0 R /Last 7 0 R /Count 2 >>"},
       {6, "<< /Title (Run) /Parent 5 0 R /Next 7 0 R /A << /S /Launch /F (run.exe) >> >>"},
       {7, "<< /Title (Page) /Parent 5 0 R /Prev 6 0 R /A << /S /GoTo /D [3 0 R /Fit] >> >>"},
       {8, "<< /Type /Annot /Subtype /Link /Rect [10 10 60 60] /Border [0 0 0] "
           "/A << /S /Launch /F (link.exe) >> >>"},
       {9, "<< /Type /Annot /Subtype /Widget /FT /Btn /Ff 65536 /T (Go) /Rect [100 100 150 130] "
           "/AA << /D << /S /Launch /F (field.exe) >> >> >>"}});
  const std::string path = TmpPath("conversion_normalize_actions.pdf");
  Tarvoni::CPDF pdf;
  Import(pdf, source, path, true);
  ASSERT_GE(pdf.CheckConformance(ctNormalize, coDeleteActionsAndScripts, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(pdf.CloseFile(), 0);
  EXPECT_TRUE(engineobj_test::QpdfCheck(path));
  const std::string qdf = pdfa_clauses::QdfText(path);
  EXPECT_EQ(qdf.find("(run.exe)"), std::string::npos);
  EXPECT_NE(qdf.find("(link.exe)"), std::string::npos);
  EXPECT_NE(qdf.find("(field.exe)"), std::string::npos);
  // The bookmark that goes to a page keeps its destination.
  EXPECT_NE(qdf.find("/Dest"), std::string::npos);
}

// Colorant names must be UTF-8 in PDF/A: an invalid one is renamed, in a
// space the import made of the page's resource as in one it kept as a
// copy (its tint transform does not fit the alternate space), and the
// spaces changed are counted in a warning.
TEST(ConformanceConversion, InvalidColorantNamesAreRenamedAndCounted) {
  ASSERT_INSTALLED(FileExists(kCMYK), "ghostscript");
  const std::string postscript = "{ 0 0 }";
  const struct {
    const char* Name;
    const char* Space;
    const char* Paint;
    const char* Renamed;
  } kCases[] = {
      {"separation", "[/Separation /#E9t#E9 /DeviceCMYK << /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] "
                     "/C1 [0 0 0 1] /N 1 >>]", "1 scn", "/UnknownColorantName"},
      {"copied", "[/Separation /#E9t#E9 /DeviceCMYK << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >>]",
       "1 scn", "/UnknownColorantName"},
      {"devicen", "[/DeviceN [/Cyan /#E9t#E9] /DeviceCMYK 5 0 R]", "1 1 scn", "/ChangeColorantName2"},
  };
  for (const auto& c : kCases) {
    const std::string source = OnePageSource(
        std::string("conversion_colorants_source_") + c.Name + ".pdf",
        std::string("/CS0 cs ") + c.Paint + " 10 10 50 50 re f", "",
        std::string("/Resources << /ColorSpace << /CS0 ") + c.Space + " >> >>",
        {{5, StreamObject("/FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1 0 1]", postscript)}});
    const std::string path = TmpPath(std::string("conversion_colorants_") + c.Name + ".pdf");
    Tarvoni::CPDF pdf;
    std::vector<std::string> messages;
    ASSERT_EQ(pdf.SetOnErrorProc(&messages, KeepMessages), 0);
    Import(pdf, source, path, true);
    const std::int32_t rc = pdf.CheckConformance(ctPDFA_2b, coDefault, nullptr, nullptr, nullptr);
    ASSERT_GE(rc, 0) << c.Name << ": " << Joined(messages);
    EXPECT_NE(Joined(messages).find("Invalid UTF-8 colorant names of 1 color spaces were changed!"),
              std::string::npos)
        << c.Name << ": " << Joined(messages);
    if (rc > 0) {
      ASSERT_GE(pdf.AddOutputIntentA(rc == 2 ? kCMYK : kSRGB), 0);
    }
    ASSERT_EQ(pdf.CloseFile(), 0);
    ExpectClean(path, 2);
    const std::string qdf = pdfa_clauses::QdfText(path);
    EXPECT_NE(qdf.find(c.Renamed), std::string::npos) << c.Name;
    EXPECT_EQ(qdf.find("t#e9"), std::string::npos) << c.Name;
  }
}

// A signature field kept as a field (the form is not flattened) whose
// appearance breaks a rule of the level ends the run: PDF/A-1 allows no
// transparency, and the field is not silently deleted.
TEST(ConformanceConversion, SignatureFieldAppearancesFailingTheRulesEndTheRun) {
  constexpr std::int32_t coFlattenFormFields = 0x20;
  const std::string appearance = "/GS1 gs 0 0 1 rg 0 0 50 20 re f";
  const std::string source = OnePageSource(
      "conversion_signature_appearance_source.pdf", "0 g 10 10 50 50 re f", "/AcroForm << /Fields [5 0 R] >>",
      "/Annots [5 0 R]",
      {{5, "<< /FT /Sig /T (s1) /Type /Annot /Subtype /Widget /Rect [100 100 150 120] /P 3 0 R /F 4 "
           "/AP << /N 6 0 R >> >>"},
       {6, StreamObject("/Type /XObject /Subtype /Form /BBox [0 0 50 20] "
                        "/Resources << /ExtGState << /GS1 << /Type /ExtGState /ca 0.5 >> >> >>",
                        appearance)}});
  const std::string path = TmpPath("conversion_signature_appearance.pdf");
  Tarvoni::CPDF pdf;
  Import(pdf, source, path, true);
  EXPECT_EQ(U(pdf.CheckConformance(ctPDFA_1b, coDefault & ~coFlattenFormFields, nullptr, nullptr, nullptr)),
            0xDFFFFEC1u);
  EXPECT_FALSE(pdf.HasDocument());
}

// A page whose device colours are made device-independent by /DefaultRGB:
// no operator names the space, yet Optimize and the conversion keep it, so
// the page draws the same and its colours need no output intent family.
TEST(ConformanceConversion, DefaultColourSpacesAreKept) {
  ASSERT_INSTALLED(FileExists(kSRGB), "icc-profiles-free");
  constexpr std::int32_t ofInMemory = 1, ofNewLinkNames = 0x20;
  const std::string profile = engineobj_test::ReadFile(kSRGB);
  ASSERT_FALSE(profile.empty());
  const std::string source = OnePageSource(
      "conversion_default_rgb_source.pdf", "1 0 0 rg 20 20 80 80 re f /CS1 cs 0 0 1 sc 100 100 80 80 re f", "",
      "/Resources << /ColorSpace << /DefaultRGB [/ICCBased 5 0 R] /CS1 [/ICCBased 5 0 R] >> >>",
      {{5, StreamObject("/N 3", profile)}});
  auto defaultsLost = [&](const std::string& path) {
    std::string lost;
    for (const std::string& line : pdfa_clauses::ObjectViolations(path, "2", false, source))
      if (line.rfind("default spaces", 0) == 0) lost += line + "\n";
    return lost;
  };
  const std::string plain = WritePlain(source, "conversion_default_rgb_plain.pdf", true);
  ASSERT_EQ(defaultsLost(plain), "");
  for (const std::int32_t flags : {ofInMemory, ofInMemory | ofNewLinkNames}) {
    const std::string path = TmpPath("conversion_default_rgb_optimized_" + std::to_string(flags) + ".pdf");
    Tarvoni::CPDF pdf;
    Import(pdf, source, path, true);
    ASSERT_EQ(pdf.Optimize(flags, nullptr), 0);
    ASSERT_EQ(pdf.CloseFile(), 0);
    EXPECT_TRUE(engineobj_test::QpdfCheck(path));
    EXPECT_EQ(defaultsLost(path), "") << flags;
    ExpectSameLook(plain, path, "conversion_default_rgb_optimized_" + std::to_string(flags));
  }
  const std::string path = TmpPath("conversion_default_rgb_2.pdf");
  ASSERT_GE(ImportAndConvert(source, path, ctPDFA_2b, coDefault, true), 0);
  ExpectClean(path, 2, source);
  ExpectSameLook(plain, path, "conversion_default_rgb_2");
}

// The corpus file whose page names /DefaultRGB draws the same after Optimize.
TEST(ConformanceConversion, OptimizeKeepsTheDefaultSpacesOfACorpusPage) {
  const std::string source = std::string(TARVONI_CORPUS_DIR) + "/pdf/valid/qpdf-minimal-signed-restricted.pdf";
  NEED_CORPUS(FileExists(source));
  constexpr std::int32_t ofInMemory = 1;
  const std::string plain = WritePlain(source, "conversion_default_corpus_plain.pdf", true);
  const std::string path = TmpPath("conversion_default_corpus_optimized.pdf");
  Tarvoni::CPDF pdf;
  Import(pdf, source, path, true);
  ASSERT_EQ(pdf.Optimize(ofInMemory, nullptr), 0);
  ASSERT_EQ(pdf.CloseFile(), 0);
  std::string lost;
  for (const std::string& line : pdfa_clauses::ObjectViolations(path, "2", false, source))
    if (line.rfind("default spaces", 0) == 0) lost += line + "\n";
  EXPECT_EQ(lost, "");
  ExpectSameLook(plain, path, "conversion_default_corpus");
}

// A TrueType program without one of its tables: the directory entry goes,
// the tables stay where they are (their offsets are absolute).
std::string WithoutTable(std::string program, const char* tag) {
  if (program.size() < 12) return program;
  const auto u16 = [&](std::size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(program[at]) << 8 | static_cast<unsigned char>(program[at + 1]));
  };
  const unsigned tables = u16(4);
  for (unsigned i = 0; i < tables; ++i) {
    const std::size_t entry = 12 + 16 * static_cast<std::size_t>(i);
    if (entry + 16 > program.size() || program.compare(entry, 4, tag) != 0) continue;
    const std::size_t end = 12 + 16 * static_cast<std::size_t>(tables);
    program.erase(entry, 16);
    program.insert(end - 16, std::string(16, '\0'));
    program[4] = static_cast<char>((tables - 1) >> 8);
    program[5] = static_cast<char>((tables - 1) & 0xFF);
    break;
  }
  return program;
}

// The program with its glyph count (maxp) and its count of horizontal
// metrics (hhea) cut down to n: a program of n glyphs to readers.
std::string WithGlyphCount(std::string program, unsigned n) {
  const auto u16 = [&](std::size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(program[at]) << 8 | static_cast<unsigned char>(program[at + 1]));
  };
  const auto put16 = [&](std::size_t at, unsigned v) {
    program[at] = static_cast<char>(v >> 8);
    program[at + 1] = static_cast<char>(v & 0xFF);
  };
  for (unsigned i = 0; program.size() >= 12 && i < u16(4); ++i) {
    const std::size_t entry = 12 + 16 * static_cast<std::size_t>(i);
    const std::size_t at = static_cast<std::size_t>(u16(entry + 8)) << 16 | u16(entry + 10);
    if (program.compare(entry, 4, "maxp") == 0) put16(at + 4, n);
    if (program.compare(entry, 4, "hhea") == 0 && u16(at + 34) > n) put16(at + 34, n);
  }
  return program;
}

// Glyphs the font lacks in every kind of text: vertical text, text in the
// glyph procedure of a Type 3 font, and a simple TrueType font whose
// program has no cmap table (its codes are glyph ids). Each conversion is
// refused; the same text without the lacking code converts (the programs
// without cmap table get one), but for the font whose encoding names its
// codes.
TEST(ConformanceConversion, GlyphsTheFontLacksRefuseEveryKindOfText) {
  ASSERT_INSTALLED(FileExists(kSRGB), "icc-profiles-free");
  const std::string fontPath = test_tools::RunTool("fc-match -f '%{file}' 'Liberation Sans:style=Regular'");
  ASSERT_INSTALLED(!fontPath.empty() && FileExists(fontPath), "fonts-liberation");
  const std::string program = engineobj_test::ReadFile(fontPath);
  ASSERT_FALSE(program.empty());
  const std::string descriptor =
      "<< /Type /FontDescriptor /FontName /LiberationSans /Flags 32 /FontBBox [-200 -300 1200 1000] "
      "/ItalicAngle 0 /Ascent 900 /Descent -200 /CapHeight 700 /StemV 80 /FontFile2 8 0 R >>";
  auto composite = [](const std::string& encoding) {
    return std::vector<ReaderTest::TObject>{
        {5, "<< /Type /Font /Subtype /Type0 /BaseFont /LiberationSans /Encoding /" + encoding +
                " /DescendantFonts [6 0 R] >>"},
        {6, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /LiberationSans /CIDToGIDMap /Identity "
            "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /DW 600 "
            "/FontDescriptor 7 0 R >>"}};
  };
  // The strings the text operators of a file's pages and glyph procedures
  // show, as hex, one line each.
  auto shownStrings = [](const std::string& path) {
    return test_tools::RunTool(
        "/usr/bin/python3 -c \"import pikepdf,sys\n"
        "def show(h):\n"
        " for ops, op in pikepdf.parse_content_stream(h):\n"
        "  if str(op) in ('Tj','TJ'):\n"
        "   for v in (ops[0] if str(op) == 'TJ' else ops):\n"
        "    if isinstance(v, pikepdf.String): print(bytes(v).hex())\n"
        "with pikepdf.open(sys.argv[1]) as p:\n"
        " for o in p.objects:\n"
        "  if isinstance(o, pikepdf.Stream) and o.get('/Subtype') == '/Form': show(o)\n"
        "  if isinstance(o, pikepdf.Dictionary) and o.get('/Subtype') == '/Type3':\n"
        "   for k in o.CharProcs.keys(): show(o.CharProcs[k])\n"
        " for pg in p.pages: show(pg.obj)\" '" + path + "'");
  };
  struct TCase {
    const char* Name;
    std::string Content;
    std::vector<ReaderTest::TObject> Objects;
    std::string Lacking;  // the hex of the string the glyph lacks in
    std::string Kept;     // the hex of the string without the lacking code
    std::string From, To;  // the source text of the lacking string, and of the one without it
  };
  std::vector<TCase> cases;
  {
    std::vector<ReaderTest::TObject> objects = composite("Identity-V");
    objects.push_back({7, descriptor});
    cases.push_back({"vertical", "BT /F1 20 Tf 100 180 Td <002400000025> Tj ET", objects, "002400000025", "00240025",
                     "<002400000025>", "<00240025>"});
  }
  {
    std::vector<ReaderTest::TObject> objects = composite("Identity-H");
    objects.push_back({7, descriptor});
    const std::string glyph = "600 0 0 0 600 700 d1 BT /F1 500 Tf 0 0 Td <00240000> Tj ET";
    objects.push_back({9, "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 600 700] /FontMatrix [0.001 0 0 0.001 0 0] "
                          "/CharProcs << /g 10 0 R >> /Encoding << /Differences [65 /g] >> /FirstChar 65 /LastChar 65 "
                          "/Widths [600] /Resources << /Font << /F1 5 0 R >> >> >>"});
    objects.push_back({10, StreamObject("", glyph)});
    cases.push_back({"type3", "BT /T3 30 Tf 20 100 Td (AA) Tj ET", objects, "00240000", "00240025", "<00240000>",
                     "<00240025>"});
  }
  {
    std::string widths;
    for (int i = 0; i < 64; ++i) widths += " 600";
    std::vector<ReaderTest::TObject> objects = {
        {5, "<< /Type /Font /Subtype /TrueType /BaseFont /LiberationSans /FirstChar 0 /LastChar 63 /Widths [" +
                widths + "] /FontDescriptor 7 0 R >>"},
        {7, descriptor}};
    cases.push_back({"no_cmap", "BT /F1 30 Tf 20 100 Td (\\044\\000\\045) Tj ET", objects, "240025", "2425",
                     "(\\044\\000\\045)", "(\\044\\045)"});
    // A symbolic font whose program has neither cmap table nor glyph names
    // (no post table) and 100 glyphs: code 200 can be no glyph. Text
    // without it converts, the program getting the table its codes are read
    // by. With an encoding, whose names would decide, the conversion is
    // refused.
    objects[1].Body.replace(objects[1].Body.find("/Flags 32"), 9, "/Flags 4");
    cases.push_back({"no_names", "BT /F1 30 Tf 20 100 Td (\\044\\310\\045) Tj ET", objects, "24c825", "2425",
                     "(\\044\\310\\045)", "(\\044\\045)"});
    objects[0].Body.replace(objects[0].Body.find("/FirstChar"), 0, "/Encoding /WinAnsiEncoding ");
    cases.push_back({"no_names_encoded", "BT /F1 30 Tf 20 100 Td (\\044\\310\\045) Tj ET", objects, "24c825", "2425",
                     "(\\044\\310\\045)", "(\\044\\045)"});
  }
  const std::string noNames = WithGlyphCount(WithoutTable(WithoutTable(program, "cmap"), "post"), 100);
  for (TCase& c : cases) {
    const std::string stem = std::string("conversion_lacking_") + c.Name;
    const std::string name = c.Name;
    const std::string font = name == "no_cmap" ? WithoutTable(program, "cmap")
                             : name.compare(0, 8, "no_names") == 0 ? noNames
                                                                   : program;
    c.Objects.push_back({8, StreamObject("", font)});
    const std::string resources = std::string(c.Name) == "type3" ? "/Resources << /Font << /T3 9 0 R >> >>"
                                                                   : "/Resources << /Font << /F1 5 0 R >> >>";
    const std::string source = OnePageSource(stem + "_source.pdf", c.Content, "", resources, c.Objects);
    const std::string plain = WritePlain(source, stem + "_plain.pdf", true);
    ASSERT_NE(shownStrings(plain).find(c.Lacking), std::string::npos) << c.Name;
    EXPECT_EQ(U(ImportAndConvert(source, TmpPath(stem + "_2.pdf"), ctPDFA_2b, coDefault, true)), 0xDFFFFECBu)
        << c.Name;
    // The same text without the lacking code.
    bool replaced = false;
    auto without = [&](std::string text) {
      const std::size_t at = text.find(c.From);
      if (at == std::string::npos) return text;
      replaced = true;
      return text.replace(at, c.From.size(), c.To);
    };
    std::vector<ReaderTest::TObject> objects = c.Objects;
    for (ReaderTest::TObject& o : objects) o.Body = without(o.Body);
    const std::string content = without(c.Content);
    ASSERT_TRUE(replaced) << c.Name;
    const std::string whole = OnePageSource(stem + "_whole_source.pdf", content, "", resources, objects);
    const std::string path = TmpPath(stem + "_whole_2.pdf");
    const std::int32_t rc = ImportAndConvert(whole, path, ctPDFA_2b, coDefault, true);
    if (name == "no_names_encoded") {
      EXPECT_EQ(U(rc), 0xDFFFFECBu);
      continue;
    }
    ASSERT_GE(rc, 0) << c.Name;
    ExpectClean(path, 2);
    const std::string shown = shownStrings(path);
    EXPECT_NE(shown.find(c.Kept), std::string::npos) << c.Name << ":\n" << shown;
  }
}

// A Type 3 glyph name whose /CharProcs entry is no procedure stream (a
// number, a dictionary) defines no glyph: text showing it refuses the
// conversion with "Missing glyph!" as a name without entry does, while
// the same font showing only its drawn glyph converts.
TEST(ConformanceConversion, Type3GlyphsWithoutProcedureStreamRefuseTheConversion) {
  ASSERT_INSTALLED(FileExists(kSRGB), "icc-profiles-free");
  const char* script =
      "import pikepdf,sys\n"
      "pdf=pikepdf.new()\n"
      "glyph=pdf.make_stream(b'600 0 0 0 600 700 d1 0 0 600 700 re f')\n"
      "other={'number':5,'dictionary':pdf.make_indirect(pikepdf.Dictionary(A=1)),'absent':None}[sys.argv[2]]\n"
      "procs=pikepdf.Dictionary(g=glyph)\n"
      "if other is not None: procs.h=other\n"
      "font=pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.Font,Subtype=pikepdf.Name.Type3,\n"
      "  FontBBox=[0,0,600,700],FontMatrix=[0.001,0,0,0.001,0,0],CharProcs=procs,\n"
      "  Encoding=pikepdf.Dictionary(Type=pikepdf.Name.Encoding,Differences=[65,pikepdf.Name.g,pikepdf.Name.h]),\n"
      "  FirstChar=65,LastChar=66,Widths=[600,600],Resources=pikepdf.Dictionary()))\n"
      "page=pdf.add_blank_page(page_size=(200,200))\n"
      "page.Resources=pikepdf.Dictionary(Font=pikepdf.Dictionary(T3=font))\n"
      "page.Contents=pdf.make_stream(('BT /T3 30 Tf 20 100 Td (%s) Tj ET' % sys.argv[3]).encode())\n"
      "pdf.save(sys.argv[1])\n";
  const std::string scriptPath = TmpPath("conversion_type3_procs.py");
  engineobj_test::WriteFile(scriptPath, script);
  auto source = [&](const std::string& kind, const std::string& text) {
    const std::string path = TmpPath("conversion_type3_" + kind + "_" + text + "_source.pdf");
    int status = 0;
    const std::string out =
        test_tools::RunTool("/usr/bin/python3 '" + scriptPath + "' '" + path + "' " + kind + " " + text + " 2>&1",
                            &status);
    EXPECT_EQ(status, 0) << out;
    return path;
  };
  for (const char* kind : {"number", "dictionary", "absent"}) {
    SCOPED_TRACE(kind);
    const std::string lacking = source(kind, "AB");
    for (const std::int32_t type : {ctPDFA_1b, ctPDFA_2b})
      EXPECT_EQ(U(ImportAndConvert(lacking, TmpPath("conversion_type3_refused.pdf"), type, coDefault, true)),
                0xDFFFFECBu)
          << type;
    const std::string drawn = source(kind, "A");
    const std::string path = TmpPath(std::string("conversion_type3_") + kind + "_2.pdf");
    ASSERT_GE(ImportAndConvert(drawn, path, ctPDFA_2b, coDefault, true), 0);
    int status = 0;
    const std::string check = test_tools::RunTool("qpdf --check '" + path + "' 2>&1", &status);
    EXPECT_EQ(status, 0) << check;
  }
}

// Normalisation checks every appearance an annotation has, not only the
// normal one it shows, and deletes nothing of them: an annotation whose
// pressed appearance nests q deeper than the limit goes, one whose
// appearances pass keeps its rollover appearance too.
TEST(ConformanceConversion, NormalisationChecksEveryAppearanceOfAnAnnotation) {
  constexpr std::int32_t ctNormalize = 1;
  std::string deep;
  for (int i = 0; i < 30; ++i) deep += "q ";
  deep += "0 0 60 60 re f";
  for (int i = 0; i < 30; ++i) deep += " Q";
  const std::string form = "/Type /XObject /Subtype /Form /BBox [0 0 60 60]";
  const std::string source = OnePageSource(
      "conversion_normalize_appearances_source.pdf", "0 0 0 rg 10 180 5 5 re f", "", "/Annots [5 0 R 6 0 R]",
      {{5, "<< /Type /Annot /Subtype /Square /Rect [20 20 80 80] /F 4 /Contents (Kept) "
           "/AP << /N 7 0 R /R 8 0 R >> >>"},
       {6, "<< /Type /Annot /Subtype /Square /Rect [100 100 160 160] /F 4 /Contents (Deep) "
           "/AP << /N 7 0 R /D 9 0 R >> >>"},
       {7, StreamObject(form, "0 0 1 rg 0 0 60 60 re f")},
       {8, StreamObject(form, "1 0 0 rg 0 0 60 60 re f")},
       {9, StreamObject(form, deep)}});
  const std::string path = TmpPath("conversion_normalize_appearances.pdf");
  Tarvoni::CPDF pdf;
  Import(pdf, source, path, true);
  ASSERT_GE(pdf.CheckConformance(ctNormalize, 0, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(pdf.CloseFile(), 0);
  EXPECT_TRUE(engineobj_test::QpdfCheck(path));
  EXPECT_EQ(test_tools::RunTool("/usr/bin/python3 -c \"import pikepdf,sys\n"
                                "with pikepdf.open(sys.argv[1]) as p:\n"
                                " for a in p.pages[0].Annots: print(str(a.Contents), sorted(a.AP.keys()))\" '" +
                                path + "'"),
            "Kept ['/N', '/R']\n");
}

// Normalisation gives imported annotations without appearance the one the
// engine draws for their kind, as the PDF/A levels do.
TEST(ConformanceConversion, NormalisationGivesImportedAnnotationsAnAppearance) {
  constexpr std::int32_t ctNormalize = 1;
  const std::string source = OnePageSource(
      "conversion_normalize_noap_source.pdf", "0 0 0 rg 10 150 20 20 re f", "", "/Annots [5 0 R 6 0 R 7 0 R]",
      {{5, "<< /Type /Annot /Subtype /Text /Rect [20 20 40 40] /F 4 /Contents (Note) >>"},
       {6, "<< /Type /Annot /Subtype /Square /Rect [60 60 120 120] /F 4 /C [1 0 0] /Contents (Square) >>"},
       {7, "<< /Type /Annot /Subtype /Line /Rect [10 10 190 60] /F 4 /L [20 20 180 50] /C [0 0 1] "
           "/Contents (Line) >>"}});
  const std::string path = TmpPath("conversion_normalize_noap.pdf");
  Tarvoni::CPDF pdf;
  Import(pdf, source, path, true);
  ASSERT_GE(pdf.CheckConformance(ctNormalize, 0, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(pdf.CloseFile(), 0);
  EXPECT_TRUE(engineobj_test::QpdfCheck(path));
  EXPECT_EQ(test_tools::RunTool("/usr/bin/python3 -c \"import pikepdf,sys\n"
                                "with pikepdf.open(sys.argv[1]) as p:\n"
                                " for a in p.pages[0].Annots:\n"
                                "  print(str(a.Contents), isinstance(a.get('/AP', {}).get('/N'), pikepdf.Stream))\" '" +
                                path + "'"),
            "Note True\nSquare True\nLine True\n");
}

// With layers flattened, normalisation deletes the annotation of a hidden
// layer and takes the other out of its layer.
TEST(ConformanceConversion, NormalisationFlattensTheLayersOfAnnotations) {
  constexpr std::int32_t ctNormalize = 1, coFlattenLayers = 0x200000;
  const std::string path = TmpPath("conversion_normalize_layers.pdf");
  Tarvoni::CPDF pdf;
  ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
  ASSERT_EQ(pdf.Append(), 0);
  const std::int32_t shown = pdf.CreateOCGA("Shown", true, true, 0);
  const std::int32_t hidden = pdf.CreateOCGA("Hidden", true, false, 0);
  for (const auto& [layer, y, author] : {std::tuple<std::int32_t, double, const char*>{shown, 600, "Shown"},
                                         {hidden, 300, "Hidden"}}) {
    const std::int32_t square = pdf.CircleOrSquareAnnotA(false, 100, y, 100, 100, 1, 0, 0, 0, author, "", "");
    ASSERT_GE(square, 0);
    ASSERT_EQ(pdf.AddObjectToLayer(static_cast<std::uint32_t>(layer), 0, square), 0);
  }
  ASSERT_EQ(pdf.EndPage(), 0);
  ASSERT_GE(pdf.CheckConformance(ctNormalize, coFlattenLayers, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(pdf.CloseFile(), 0);
  EXPECT_TRUE(engineobj_test::QpdfCheck(path));
  EXPECT_EQ(test_tools::RunTool("/usr/bin/python3 -c \"import pikepdf,sys\n"
                                "with pikepdf.open(sys.argv[1]) as p:\n"
                                " for a in p.pages[0].Annots:\n"
                                "  if a.Subtype == '/Square': print(str(a.T), '/OC' in a)\" '" + path + "'"),
            "Shown False\n");
}

// Normalisation checks the icons of a push button too: a button whose
// icon nests q deeper than the limit goes with its field.
TEST(ConformanceConversion, NormalisationChecksTheIconsOfPushButtons) {
  constexpr std::int32_t ctNormalize = 1;
  const std::string image = std::string(TARVONI_CORPUS_DIR) + "/images/png/pngsuite/basn0g01.png";
  NEED_CORPUS(FileExists(image));
  for (const bool deep : {false, true}) {
    const std::string path = TmpPath(std::string("conversion_normalize_icon_") + (deep ? "deep" : "plain") + ".pdf");
    Tarvoni::CPDF pdf;
    ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
    ASSERT_EQ(pdf.Append(), 0);
    const std::int32_t button = pdf.CreateButtonA("Go", "Go", -1, 50, 50, 100, 40);
    ASSERT_GE(button, 0);
    ASSERT_EQ(pdf.AddButtonImageA(button, 0, "Go", image.c_str()), 0);
    if (deep) {
      auto* field = dynamic_cast<Tarvoni::CPDFBaseField*>(pdf.Doc().Form->At(button));
      ASSERT_TRUE(field && field->MK && field->MK->Icons[0]);
      DOCDRV::CStreamObj* stream = field->MK->Icons[0]->CurrentStream();
      ASSERT_NE(stream, nullptr);
      stream->Decompress();
      std::string nested;
      for (int i = 0; i < 30; ++i) nested += "q ";
      nested += "0 0 1 1 re f";
      for (int i = 0; i < 30; ++i) nested += " Q";
      stream->SetPosition(stream->GetSize());
      ASSERT_GE(stream->Append(reinterpret_cast<const std::uint8_t*>(nested.data()),
                               static_cast<std::uint32_t>(nested.size())),
                0);
    }
    ASSERT_EQ(pdf.EndPage(), 0);
    ASSERT_GE(pdf.CheckConformance(ctNormalize, 0, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(pdf.CloseFile(), 0);
    EXPECT_TRUE(engineobj_test::QpdfCheck(path));
    EXPECT_EQ(test_tools::RunTool("/usr/bin/python3 -c \"import pikepdf,sys\n"
                                  "with pikepdf.open(sys.argv[1]) as p:\n"
                                  " print(len(p.pages[0].get('/Annots', [])))\" '" + path + "'"),
              deep ? "0\n" : "1\n");
  }
}

// The icon of a push button taken over from an input file is the
// field's own template: normalisation checks it as it checks the icons of
// the engine's buttons, and a button whose icon nests q deeper than the
// limit goes with its field. A sound icon is written back under /MK.
TEST(ConformanceConversion, NormalisationChecksTheIconsOfImportedPushButtons) {
  constexpr std::int32_t ctNormalize = 1;
  constexpr std::uint32_t ifFormFields = 0x1000000;
  for (const bool deep : {false, true}) {
    std::string icon = "0 0 1 rg 0 0 20 20 re f";
    for (int i = 0; deep && i < 30; ++i) icon = "q " + icon + " Q";
    const std::string stem = std::string("conversion_imported_icon_") + (deep ? "deep" : "plain");
    const std::string source = OnePageSource(
        stem + "_source.pdf", "0 0 0 rg 10 180 5 5 re f", "/AcroForm << /Fields [5 0 R] >>", "/Annots [5 0 R]",
        {
            {5, "<< /Type /Annot /Subtype /Widget /FT /Btn /Ff 65536 /T (Go) /Rect [50 50 90 90] /F 4 "
                "/MK << /I 6 0 R /TP 1 >> /AP << /N 7 0 R >> >>"},
            {6, StreamObject("/Type /XObject /Subtype /Form /BBox [0 0 20 20]", icon)},
            {7, StreamObject("/Type /XObject /Subtype /Form /BBox [0 0 40 40]", "0 0 1 rg 0 0 40 40 re f")},
        });
    const std::string path = TmpPath(stem + ".pdf");
    Tarvoni::CPDF pdf;
    ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
    pdf.SetImportFlags(pdf.GetImportFlags() | ifImportAsPage | ifFormFields);
    ASSERT_GE(pdf.OpenImportFileA(source.c_str(), 0, ""), 0);
    ASSERT_GT(pdf.ImportPDFFile(1, 1.0, 1.0), 0);
    pdf.CloseImportFile();
    ASSERT_GE(pdf.CheckConformance(ctNormalize, 0, nullptr, nullptr, nullptr), 0) << stem;
    ASSERT_EQ(pdf.CloseFile(), 0);
    EXPECT_TRUE(engineobj_test::QpdfCheck(path));
    EXPECT_EQ(test_tools::RunTool("/usr/bin/python3 -c \"import pikepdf,sys\n"
                                  "with pikepdf.open(sys.argv[1]) as p:\n"
                                  " for a in p.pages[0].get('/Annots', []):\n"
                                  "  print(a.MK.TP, isinstance(a.MK.I, pikepdf.Stream))\n"
                                  " print(len(p.pages[0].get('/Annots', [])))\" '" + path + "'"),
              deep ? "0\n" : "1 True\n1\n")
        << stem;
  }
}

// With coFlushPages each page is written as soon as it is checked: the
// file holds the pages before it is closed, and the closed file conforms.
// Every ten pages share a page-tree leaf; the first page's leaf takes the
// number after the first page's own objects, the later leaves the number
// before the page that opens them.
TEST(ConformanceConversion, FlushedPagesAreWrittenWhileTheyAreChecked) {
  ASSERT_INSTALLED(FileExists(kSRGB), "icc-profiles-free");
  constexpr std::int32_t coFlushPages = 0x20000000;
  const std::string path = TmpPath("conversion_flush_pages.pdf");
  Tarvoni::CPDF pdf;
  ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
  for (int i = 0; i < 25; ++i) {
    ASSERT_EQ(pdf.Append(), 0);
    pdf.SetFillColor(0);
    pdf.Rectangle(10 + 10 * i, 10, 50, 50, 3);
    ASSERT_EQ(pdf.EndPage(), 0);
  }
  const std::int32_t rc = pdf.CheckConformance(ctPDFA_2b, coDefault | coFlushPages, nullptr, nullptr, nullptr);
  ASSERT_GE(rc, 0);
  std::fflush(nullptr);
  const std::string early = engineobj_test::ReadFile(path);
  std::size_t pages = 0;
  for (std::size_t at = early.find("/Type/Page/"); at != std::string::npos; at = early.find("/Type/Page/", at + 1))
    ++pages;
  EXPECT_EQ(pages, 25u);
  EXPECT_EQ(early.compare(0, 8, "%PDF-1.7"), 0);
  if (rc > 0) {
    ASSERT_GE(pdf.AddOutputIntentA(rc == 2 ? kCMYK : kSRGB), 0);
  }
  ASSERT_EQ(pdf.CloseFile(), 0);
  ExpectClean(path, 2);
  EXPECT_EQ(test_tools::RunTool("pdfinfo '" + path + "' | awk '/^Pages:/ { print $2 }'"), "25\n");
  // Per page opening a leaf: whether the leaf's number follows the page's
  // own objects (page and content), and the number of leaves.
  const std::string leaves = test_tools::RunTool(
      "/usr/bin/python3 -c \"import pikepdf,sys\n"
      "with pikepdf.open(sys.argv[1]) as p:\n"
      " parents = []\n"
      " for i, pg in enumerate(p.pages):\n"
      "  parent = pg.obj.Parent.objgen[0]\n"
      "  if parent in parents: continue\n"
      "  parents.append(parent)\n"
      "  own = max(pg.obj.objgen[0], pg.obj.Contents.objgen[0])\n"
      "  print(i, 'after' if parent > own else 'before')\n"
      " print(len(parents))\" '" + path + "'");
  EXPECT_EQ(leaves, "0 after\n10 before\n20 before\n3\n");
}

// A form that draws nothing (a colour change only, or only such a form)
// leaves no Do behind once its page is re-written, by Optimize or by a
// conversion; the form that draws keeps its Do.
TEST(ConformanceConversion, FormsThatDrawNothingLoseTheirDo) {
  ASSERT_INSTALLED(FileExists(kSRGB), "icc-profiles-free");
  const std::string form = "/Type /XObject /Subtype /Form /BBox [0 0 200 200]";
  const std::string source = OnePageSource(
      "conversion_empty_forms_source.pdf", "q /Fm1 Do Q /Fm2 Do /Fm3 Do", "",
      "/Resources << /XObject << /Fm1 5 0 R /Fm2 6 0 R /Fm3 7 0 R >> >>",
      {{5, StreamObject(form, "1 0 0 rg")},
       {6, StreamObject(form, "0 0 1 rg 10 10 50 50 re f")},
       {7, StreamObject(form + " /Resources << /XObject << /Inner 5 0 R >> >>", "q /Inner Do Q")}});
  // The forms the page's content draws, by name.
  auto drawn = [](const std::string& path) {
    return test_tools::RunTool("/usr/bin/python3 -c \"import pikepdf,sys\n"
                               "with pikepdf.open(sys.argv[1]) as p:\n"
                               " for ops, op in pikepdf.parse_content_stream(p.pages[0]):\n"
                               "  if str(op) == 'Do': print(ops[0])\n"
                               " print(sorted(p.pages[0].Resources.XObject.keys()))\" '" + path + "'");
  };
  const std::string plain = WritePlain(source, "conversion_empty_forms_plain.pdf", true);
  ASSERT_EQ(drawn(plain), "/Fm1\n/Fm2\n/Fm3\n['/Fm1', '/Fm2', '/Fm3']\n");
  {
    const std::string path = TmpPath("conversion_empty_forms_optimized.pdf");
    Tarvoni::CPDF pdf;
    Import(pdf, source, path, true);
    ASSERT_EQ(pdf.Optimize(0, nullptr), 0);
    ASSERT_EQ(pdf.CloseFile(), 0);
    EXPECT_TRUE(engineobj_test::QpdfCheck(path));
    EXPECT_EQ(drawn(path), "/Fm2\n['/Fm2']\n");
    ExpectSameLook(plain, path, "conversion_empty_forms_optimized");
  }
  const std::string path = TmpPath("conversion_empty_forms_2.pdf");
  ASSERT_GE(ImportAndConvert(source, path, ctPDFA_2b, coDefault, true), 0);
  ExpectClean(path, 2);
  EXPECT_EQ(test_tools::RunTool("/usr/bin/python3 -c \"import pikepdf,sys\n"
                                "with pikepdf.open(sys.argv[1]) as p:\n"
                                " print(sum(1 for ops, op in pikepdf.parse_content_stream(p.pages[0]) "
                                "if str(op) == 'Do'))\" '" + path + "'"),
            "1\n");
  ExpectSameLook(plain, path, "conversion_empty_forms_2");
}

// An inline image compressed with LZW: the conversion, and a PDF/A version
// set directly, store its samples anew with Flate, and the page draws as
// before.
TEST(ConformanceConversion, LzwInlineImagesAreStoredWithFlate) {
  ASSERT_INSTALLED(FileExists(kSRGB), "icc-profiles-free");
  std::string samples;
  for (int i = 0; i < 16; ++i)
    samples += std::string{static_cast<char>(i * 16), static_cast<char>(255 - i * 16), static_cast<char>(i * 8)};
  const std::string source = OnePageSource(
      "conversion_lzw_inline_source.pdf",
      "q 100 0 0 100 50 50 cm BI /W 4 /H 4 /BPC 8 /CS /RGB /F /LZW /DP << /EarlyChange 1 >> ID " +
          LiteralLzw(samples) + " EI Q",
      "", "");
  const std::string plain = WritePlain(source, "conversion_lzw_inline_plain.pdf", true);
  const std::string found = PlainFindings(plain, 2);
  EXPECT_NE(found.find("LZW: LZW-compressed inline image"), std::string::npos) << found;
  for (const auto& [type, part] : {std::pair<std::int32_t, int>{ctPDFA_1b, 1}, {ctPDFA_2b, 2}}) {
    const std::string path = TmpPath("conversion_lzw_inline_" + std::to_string(part) + ".pdf");
    ASSERT_GE(ImportAndConvert(source, path, type, coDefault, true), 0) << part;
    ExpectClean(path, part);
    ExpectSameLook(plain, path, "conversion_lzw_inline_" + std::to_string(part));
  }
  for (const auto& [version, part] : {std::pair<std::int32_t, int>{pvPDFA_2005, 1}, {pvPDFA_2b, 2}}) {
    const std::string path = TmpPath("conversion_lzw_inline_version_" + std::to_string(part) + ".pdf");
    Tarvoni::CPDF pdf;
    Import(pdf, source, path, true);
    ASSERT_EQ(pdf.SetPDFVersion(version), 0);
    ASSERT_EQ(pdf.CloseFile(), 0) << part;
    const std::string left = PlainFindings(path, part);
    EXPECT_EQ(left.find("LZW"), std::string::npos) << part << ": " << left;
    ExpectSameLook(plain, path, "conversion_lzw_inline_version_" + std::to_string(part));
  }
}

// JPEG data behind LZW, which was refused, is decoded and stored again as
// JPEG; the page draws as before.
TEST(ConformanceConversion, LzwInFrontOfJpegIsStoredAnew) {
  ASSERT_INSTALLED(FileExists(kSRGB), "icc-profiles-free");
  ASSERT_INSTALLED(FileExists("/usr/bin/pnmtojpeg"), "netpbm");
  std::string ppm = "P6 16 16 255\n";
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      ppm += std::string{static_cast<char>(60 + 8 * x), static_cast<char>(200 - 4 * y), static_cast<char>(120)};
  const std::string ppmPath = TmpPath("conversion_lzw_jpeg.ppm");
  engineobj_test::WriteFile(ppmPath, ppm);
  const std::string jpeg = test_tools::RunTool("pnmtojpeg -quality=95 '" + ppmPath + "'");
  ASSERT_GT(jpeg.size(), 100u);
  const std::string jpegPath = TmpPath("conversion_lzw_jpeg.jpg");
  engineobj_test::WriteFile(jpegPath, jpeg);
  const std::string source = OnePageSource(
      "conversion_lzw_jpeg_source.pdf", "q 100 0 0 100 50 50 cm /Im1 Do Q", "",
      "/Resources << /XObject << /Im1 5 0 R >> >>",
      {{5, StreamObject("/Type /XObject /Subtype /Image /Width 16 /Height 16 /ColorSpace /DeviceRGB "
                        "/BitsPerComponent 8 /Filter [/LZWDecode /DCTDecode]",
                        LiteralLzw(jpeg))}});
  const std::string plain = WritePlain(source, "conversion_lzw_jpeg_plain.pdf", true);
  const std::string path = TmpPath("conversion_lzw_jpeg_2.pdf");
  ASSERT_GE(ImportAndConvert(source, path, ctPDFA_2b, coDefault, true), 0);
  ExpectClean(path, 2);
  EXPECT_EQ(ImageFilters(path), "/DCTDecode\n");
  ExpectSameLook(plain, path, "conversion_lzw_jpeg");
  // A PDF/A version set without a conversion: the file claims PDF/A all
  // the same, so the JPEG data is kept without its LZW wrapping, as it was.
  for (const std::int32_t version : {pvPDFA_2005, pvPDFA_2b}) {
    const std::string claimed = TmpPath("conversion_lzw_jpeg_version_" + std::to_string(version) + ".pdf");
    Tarvoni::CPDF pdf;
    Import(pdf, source, claimed, true);
    ASSERT_EQ(pdf.SetPDFVersion(version), 0);
    ASSERT_EQ(pdf.CloseFile(), 0);
    EXPECT_TRUE(engineobj_test::QpdfCheck(claimed));
    EXPECT_EQ(ImageFilters(claimed), "/DCTDecode\n") << version;
    EXPECT_EQ(PlainFindings(claimed, version == pvPDFA_2005 ? 1 : 2).find("LZW"), std::string::npos) << version;
    ExpectSameLook(plain, claimed, "conversion_lzw_jpeg_version_" + std::to_string(version));
    // The JPEG data is the one the file wrapped, byte for byte.
    EXPECT_EQ(test_tools::RunTool("/usr/bin/python3 -c \"import pikepdf,sys\n"
                                  "with pikepdf.open(sys.argv[1]) as p:\n"
                                  " for o in p.objects:\n"
                                  "  if isinstance(o, pikepdf.Stream) and o.get('/Subtype') == '/Image':\n"
                                  "   print(o.read_raw_bytes() == open(sys.argv[2], 'rb').read())\" '" +
                                  claimed + "' '" + jpegPath + "'"),
              "True\n");
  }
}

// Images with alternates: the conversion refuses them unless asked to
// delete the alternates; then none is left.
TEST(ConformanceConversion, AlternateImagesGoOrAreRefused) {
  ASSERT_INSTALLED(FileExists(kSRGB), "icc-profiles-free");
  const std::string gray = "/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray "
                           "/BitsPerComponent 8";
  const std::string source =
      OnePageSource("conversion_alternates_source.pdf", "q 100 0 0 100 50 50 cm /Im1 Do Q", "",
                    "/Resources << /XObject << /Im1 5 0 R >> >>",
                    {{5, StreamObject(gray + " /Alternates [<< /Image 6 0 R >>]", "\x20\x80\xC0\xFF")},
                     {6, StreamObject(gray, "\xFF\xC0\x80\x20")}});
  const std::string plain = WritePlain(source, "conversion_alternates_plain.pdf", true);
  const std::string found = PlainFindings(plain, 2);
  EXPECT_NE(found.find("alternates: /Alternates in image"), std::string::npos) << found;
  constexpr std::int32_t coDeleteAlternateImages = 0x800;
  EXPECT_EQ(U(ImportAndConvert(source, TmpPath("conversion_alternates_refused.pdf"), ctPDFA_2b,
                               coDefault & ~coDeleteAlternateImages, true)),
            0xDFFFFE7Eu);
  const std::string path = TmpPath("conversion_alternates_2.pdf");
  ASSERT_GE(ImportAndConvert(source, path, ctPDFA_2b, coDefault, true), 0);
  ExpectClean(path, 2);
  EXPECT_EQ(pdfa_clauses::QdfText(path).find("/Alternates"), std::string::npos);
  ExpectSameLook(plain, path, "conversion_alternates");
}

// Fax data behind another filter, in an image taken over from a file and
// in its alternate: recompression stores both anew with Flate (the image
// keeps its data in the source file until then), and a conversion asked
// to replace fax data (coReplCCITTFaxWithFlate, not among the default
// options) does so.
TEST(ConformanceConversion, FaxDataOfImportedImagesIsStoredAnew) {
  ASSERT_INSTALLED(FileExists(kSRGB), "icc-profiles-free");
  ASSERT_INSTALLED(FileExists("/usr/bin/pbmtog3"), "netpbm");
  std::string pbm = "P4 16 16\n";
  for (int y = 0; y < 16; ++y) pbm += std::string{static_cast<char>(y < 8 ? 0xF0 : 0x0F), static_cast<char>(0x3C)};
  const std::string pbmPath = TmpPath("conversion_fax.pbm");
  engineobj_test::WriteFile(pbmPath, pbm);
  const std::string fax = test_tools::RunTool("pbmtog3 '" + pbmPath + "' 2>/dev/null");
  ASSERT_GT(fax.size(), 8u);
  std::string hex;
  for (const char c : fax) {
    static const char kHex[] = "0123456789ABCDEF";
    hex += kHex[static_cast<unsigned char>(c) >> 4];
    hex += kHex[static_cast<unsigned char>(c) & 15];
  }
  hex += '>';
  const std::string image = "/Type /XObject /Subtype /Image /Width 16 /Height 16 /ImageMask true "
                            "/Filter [/ASCIIHexDecode /CCITTFaxDecode] "
                            "/DecodeParms [null << /K 0 /Columns 16 /Rows 16 /EndOfLine true /BlackIs1 true >>]";
  const std::string source =
      OnePageSource("conversion_fax_source.pdf", "q 100 0 0 100 50 50 cm /Im1 Do Q", "",
                    "/Resources << /XObject << /Im1 5 0 R >> >>",
                    {{5, StreamObject(image + " /Alternates [<< /Image 6 0 R >>]", hex)}, {6, StreamObject(image, hex)}});
  const std::string plain = WritePlain(source, "conversion_fax_plain.pdf", true);
  EXPECT_EQ(ImageFilters(plain), "/ASCIIHexDecode /CCITTFaxDecode\n/ASCIIHexDecode /CCITTFaxDecode\n");
  {
    const std::string path = TmpPath("conversion_fax_recompressed.pdf");
    Tarvoni::CPDF pdf;
    Import(pdf, source, path, true);
    Tarvoni::CPDFImageList& images = *pdf.Doc().ImageList;
    std::int32_t withAlternates = 0;
    for (std::int32_t i = 0; i < images.Count(); ++i) {
      if (!images.At(i) || images.At(i)->Alternates.empty()) continue;
      ++withAlternates;
      ASSERT_EQ(images.At(i)->RecompressCCITT(), 0);
    }
    EXPECT_EQ(withAlternates, 1);
    ASSERT_EQ(pdf.CloseFile(), 0);
    EXPECT_TRUE(engineobj_test::QpdfCheck(path));
    EXPECT_EQ(ImageFilters(path), "/FlateDecode\n/FlateDecode\n");
    ExpectSameLook(plain, path, "conversion_fax_recompressed");
  }
  constexpr std::int32_t coReplCCITTFaxWithFlate = 0x10000;
  const std::string kept = TmpPath("conversion_fax_kept.pdf");
  ASSERT_GE(ImportAndConvert(source, kept, ctPDFA_2b, coDefault, true), 0);
  EXPECT_EQ(ImageFilters(kept), "/ASCIIHexDecode /CCITTFaxDecode\n");
  const std::string path = TmpPath("conversion_fax_2.pdf");
  ASSERT_GE(ImportAndConvert(source, path, ctPDFA_2b, coDefault | coReplCCITTFaxWithFlate, true), 0);
  ExpectClean(path, 2);
  EXPECT_EQ(ImageFilters(path), "/FlateDecode\n");
  ExpectSameLook(plain, path, "conversion_fax_2");

  // Fax data under its own filter alone goes to Flate as well when asked,
  // and stays as it is otherwise.
  const std::string single =
      OnePageSource("conversion_fax_single_source.pdf", "q 100 0 0 100 50 50 cm /Im1 Do Q", "",
                    "/Resources << /XObject << /Im1 5 0 R >> >>",
                    {{5, StreamObject("/Type /XObject /Subtype /Image /Width 16 /Height 16 /ImageMask true "
                                      "/Filter /CCITTFaxDecode "
                                      "/DecodeParms << /K 0 /Columns 16 /Rows 16 /EndOfLine true /BlackIs1 true >>",
                                      fax)}});
  const std::string singlePlain = WritePlain(single, "conversion_fax_single_plain.pdf", true);
  EXPECT_EQ(ImageFilters(singlePlain), "/CCITTFaxDecode\n");
  const std::string singleKept = TmpPath("conversion_fax_single_kept.pdf");
  ASSERT_GE(ImportAndConvert(single, singleKept, ctPDFA_2b, coDefault, true), 0);
  EXPECT_EQ(ImageFilters(singleKept), "/CCITTFaxDecode\n");
  const std::string singlePath = TmpPath("conversion_fax_single_2.pdf");
  ASSERT_GE(ImportAndConvert(single, singlePath, ctPDFA_2b, coDefault | coReplCCITTFaxWithFlate, true), 0);
  ExpectClean(singlePath, 2);
  EXPECT_EQ(ImageFilters(singlePath), "/FlateDecode\n");
  ExpectSameLook(singlePlain, singlePath, "conversion_fax_single_2");
}

// Content whose reading ends at a defect (an undefined operator in front
// of gs) cannot be re-written whole. It is not passed as it was, unchecked,
// with the operator and the inline image behind it: the conversion is
// refused, while normalisation, which claims no conformance, keeps the
// content. (The image asks for no interpolation: that alone would refuse
// the conversion as soon as the re-writer meets it.)
TEST(ConformanceConversion, ContentTheReWriterCannotTakeWholeIsRefused) {
  ASSERT_INSTALLED(FileExists(kSRGB), "icc-profiles-free");
  const std::string source = OnePageSource(
      "conversion_kept_source.pdf",
      "0 g 10 10 50 50 re f\nq EGS9 gs /Fm1 Do Q\n"
      "q 50 0 0 50 10 100 cm BI /W 2 /H 2 /CS /G /BPC 8 ID \x10\x20\x30\x40 EI Q",
      "", "/Resources << /XObject << /Fm1 5 0 R >> >>",
      {{5, StreamObject("/Type /XObject /Subtype /Form /BBox [0 0 10 10]", "0 g 0 0 10 10 re f")}});
  // "Content stream contains undefined operators!", reported as fatal.
  EXPECT_EQ(U(ImportAndConvert(source, TmpPath("conversion_kept_2.pdf"), ctPDFA_2b, coDefault, true)), 0xD7FFFF1Au);
  const std::string normalized = TmpPath("conversion_kept_normalized.pdf");
  EXPECT_GE(ImportAndConvert(source, normalized, ctNormalize, coDefault, true), 0);
  EXPECT_TRUE(engineobj_test::QpdfCheck(normalized));
}

// Transfer entries of graphics states: a function refuses the conversion
// unless the option deletes it; a name (/Identity, /Default) asks for no
// transfer and goes without refusal or warning.
TEST(ConformanceConversion, NamedTransfersGoWithoutRefusal) {
  ASSERT_INSTALLED(FileExists(kSRGB), "icc-profiles-free");
  constexpr std::int32_t coDeleteTransferFuncs = 0x2;
  const struct {
    const char* Name;
    const char* Entry;
    std::int32_t Type;
    std::uint32_t Code;  // 0: converted
  } kCases[] = {
      {"tr2_default", "/TR2 /Default", ctPDFA_2b, 0},
      {"tr_identity", "/TR /Identity", ctPDFA_1b, 0},
      {"tr_function", "/TR 5 0 R", ctPDFA_2b, 0xDFFFFECDu},
  };
  for (const auto& c : kCases) {
    const std::string source = OnePageSource(
        std::string("conversion_transfer_") + c.Name + "_source.pdf", "/G1 gs 0 0 1 rg 10 10 50 50 re f", "",
        std::string("/Resources << /ExtGState << /G1 << /Type /ExtGState ") + c.Entry + " >> >> >>",
        {{5, "<< /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] /N 1 >>"}});
    const std::string path = TmpPath(std::string("conversion_transfer_") + c.Name + ".pdf");
    Tarvoni::CPDF pdf;
    std::vector<std::string> messages;
    ASSERT_EQ(pdf.SetOnErrorProc(&messages, KeepMessages), 0);
    Import(pdf, source, path, true);
    const std::int32_t rc = pdf.CheckConformance(c.Type, coDefault & ~coDeleteTransferFuncs, nullptr, nullptr, nullptr);
    if (c.Code) {
      EXPECT_EQ(U(rc), c.Code) << c.Name;
      continue;
    }
    ASSERT_GE(rc, 0) << c.Name << "\n" << Joined(messages);
    EXPECT_EQ(Joined(messages).find("transfer"), std::string::npos) << c.Name;
    if (rc > 0) {
      ASSERT_GE(pdf.AddOutputIntentA(kSRGB), 0) << c.Name;
    }
    ASSERT_EQ(pdf.CloseFile(), 0) << c.Name;
    ExpectClean(path, c.Type == ctPDFA_1b ? 1 : 2);
  }
}

// Colour keys of an image (/Mask as an array) are held to what its samples
// can hold, and a list that does not give one range per component goes:
// archive validators refuse either.
TEST(ConformanceConversion, ColourKeyRangesAreHeldToTheSamples) {
  ASSERT_INSTALLED(FileExists(kSRGB), "icc-profiles-free");
  const std::string samples(2 * 2 * 3, '\x40');
  const auto image = [&](const std::string& mask) {
    return "<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Mask " +
           mask + " /Length 12 >>\nstream\n" + samples + "\nendstream";
  };
  const std::string source = OnePageSource(
      "conversion_colour_keys_source.pdf", "q 50 0 0 50 10 10 cm /I1 Do Q q 50 0 0 50 100 10 cm /I2 Do Q", "",
      "/Resources << /XObject << /I1 5 0 R /I2 6 0 R >> >>",
      {{5, image("[0 300 0 10 20 70000]")}, {6, image("[0 10]")}});
  const std::string path = TmpPath("conversion_colour_keys.pdf");
  Tarvoni::CPDF pdf;
  Import(pdf, source, path, true);
  const std::int32_t rc = pdf.CheckConformance(ctPDFA_2b, coDefault, nullptr, nullptr, nullptr);
  ASSERT_GE(rc, 0);
  if (rc > 0) {
    ASSERT_GE(pdf.AddOutputIntentA(kSRGB), 0);
  }
  ASSERT_EQ(pdf.CloseFile(), 0);
  ExpectClean(path, 2);
  const std::string masks = test_tools::RunTool(
      "/usr/bin/python3 -c \"import pikepdf, sys\n"
      "pdf = pikepdf.open(sys.argv[1])\n"
      "for n in sorted(pdf.pages[0].Resources.XObject.keys()):\n"
      "    m = pdf.pages[0].Resources.XObject[n].get('/Mask')\n"
      "    print(n, [int(v) for v in m] if m is not None else None)\n\" '" + path + "'");
  EXPECT_EQ(masks, "/I1 [0, 255, 0, 10, 20, 255]\n/I2 None\n");
}


// A name longer than 127 bytes, which no PDF/A level allows, refuses every
// PDF/A conversion; normalisation keeps the file as it is.
TEST(ConformanceConversion, ImportedLongNamesAreRefused) {
  const std::string key = "/K" + std::string(130, 'n');
  const std::string source =
      OnePageSource("conversion_longname_source.pdf", "0 0 1 rg 10 10 50 50 re f", "", key + " 1");
  const struct {
    std::int32_t Type;
    std::uint32_t Flags;
    std::uint32_t Code;
  } kCases[] = {{ctPDFA_1b, 0, 0xDFFFFE73u}, {ctPDFA_1b, ifPrepareForPDFA, 0xDFFFFE73u},
                {ctPDFA_2b, 0, 0xDFFFFE73u}, {ctNormalize, 0, 0}};
  for (const auto& c : kCases) {
    const std::string path = TmpPath("conversion_longname_" + std::to_string(c.Type) + ".pdf");
    Tarvoni::CPDF pdf;
    std::vector<std::string> messages;
    ASSERT_EQ(pdf.SetOnErrorProc(&messages, KeepMessages), 0);
    pdf.SetImportFlags(pdf.GetImportFlags() | c.Flags);
    Import(pdf, source, path, true);
    const std::int32_t rc = pdf.CheckConformance(c.Type, coDefault, nullptr, nullptr, nullptr);
    if (c.Code) {
      EXPECT_EQ(U(rc), c.Code) << c.Type;
      EXPECT_NE(Joined(messages).find("Name length exceeds PDF limits!"), std::string::npos) << c.Type;
      continue;
    }
    ASSERT_GE(rc, 0) << Joined(messages);
    ASSERT_EQ(pdf.CloseFile(), 0);
  }
}

// OPI comments of a form: without leave to delete them the conversion
// stops; with it they go, with a warning, also where the import kept them.
TEST(ConformanceConversion, OpiCommentsGoOrAreRefused) {
  ASSERT_INSTALLED(FileExists(kSRGB), "icc-profiles-free");
  const std::string source = OnePageSource(
      "conversion_opi_source.pdf", "/Fm1 Do", "", "/Resources << /XObject << /Fm1 5 0 R >> >>",
      {{5, StreamObject("/Type /XObject /Subtype /Form /BBox [0 0 200 200] /OPI << /1.3 << /Type /OPI /Version 1.3 "
                        "/F (scan.tif) /Size [10 10] /CropRect [0 0 10 10] /Position [0 0 0 10 10 10 10 0] >> >>",
                        "0 0 1 rg 10 10 50 50 re f")}});
  const struct {
    std::uint32_t Flags;
    bool Delete;
  } kCases[] = {{0, false}, {ifPrepareForPDFA, false}, {0, true}, {ifPrepareForPDFA, true}};
  for (const auto& c : kCases) {
    const std::string name = "conversion_opi_" + std::to_string(c.Flags != 0) + std::to_string(c.Delete) + ".pdf";
    const std::string path = TmpPath(name);
    Tarvoni::CPDF pdf;
    std::vector<std::string> messages;
    ASSERT_EQ(pdf.SetOnErrorProc(&messages, KeepMessages), 0);
    pdf.SetImportFlags(pdf.GetImportFlags() | c.Flags);
    Import(pdf, source, path, true);
    const std::int32_t options = c.Delete ? coDefault | coDeleteOPIComments : coDefault & ~coDeleteOPIComments;
    const std::int32_t rc = pdf.CheckConformance(ctPDFA_2b, options, nullptr, nullptr, nullptr);
    if (!c.Delete) {
      EXPECT_EQ(U(rc), 0xDFFFFE9Eu) << name;
      continue;
    }
    ASSERT_GE(rc, 0) << name << "\n" << Joined(messages);
    EXPECT_NE(Joined(messages).find("Prohibited OPI comments were deleted!"), std::string::npos) << name;
    if (rc > 0) {
      ASSERT_GE(pdf.AddOutputIntentA(kSRGB), 0);
    }
    ASSERT_EQ(pdf.CloseFile(), 0);
    EXPECT_EQ(test_tools::RunTool("qpdf --qdf --object-streams=disable '" + path + "' - 2>/dev/null").find("/OPI"),
              std::string::npos)
        << name;
    ExpectClean(path, 2);
  }
}

// Metadata streams of pages and forms that an import for PDF/A leaves out
// are named by the conversion's warning; an import that keeps them gives
// none.
TEST(ConformanceConversion, DroppedMetadataStreamsAreNamedByAWarning) {
  ASSERT_INSTALLED(FileExists(kSRGB), "icc-profiles-free");
  const std::string xmp = "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'/>"
                          "<?xpacket end='w'?>";
  const std::string source = OnePageSource(
      "conversion_metadata_source.pdf", "/Fm1 Do", "", "/Metadata 6 0 R /Resources << /XObject << /Fm1 5 0 R >> >>",
      {{5, StreamObject("/Type /XObject /Subtype /Form /BBox [0 0 200 200] /Metadata 6 0 R",
                        "0 0 1 rg 10 10 50 50 re f")},
       {6, StreamObject("/Type /Metadata /Subtype /XML", xmp)}});
  for (const std::uint32_t flags : {0u, ifPrepareForPDFA}) {
    const std::string path = TmpPath("conversion_metadata_" + std::to_string(flags != 0) + ".pdf");
    Tarvoni::CPDF pdf;
    std::vector<std::string> messages;
    ASSERT_EQ(pdf.SetOnErrorProc(&messages, KeepMessages), 0);
    pdf.SetImportFlags(pdf.GetImportFlags() | flags);
    Import(pdf, source, path, true);
    const std::int32_t rc = pdf.CheckConformance(ctPDFA_2b, coDefault, nullptr, nullptr, nullptr);
    ASSERT_GE(rc, 0) << Joined(messages);
    EXPECT_EQ(Joined(messages).find("One or more Metadata streams were deleted!") != std::string::npos, flags != 0)
        << Joined(messages);
    if (rc > 0) {
      ASSERT_GE(pdf.AddOutputIntentA(kSRGB), 0);
    }
    ASSERT_EQ(pdf.CloseFile(), 0);
    ExpectClean(path, 2);
    // The document's own packet is the one metadata stream left; kept,
    // the page and the form each hold the packet they named as their own.
    const std::string qdf = test_tools::RunTool("qpdf --qdf --object-streams=disable '" + path + "' - 2>/dev/null");
    std::size_t packets = 0;
    for (std::size_t at = qdf.find("/Type /Metadata"); at != std::string::npos; at = qdf.find("/Type /Metadata", at + 1))
      ++packets;
    EXPECT_EQ(packets, flags ? 1u : 3u) << flags;
  }
}

// An imported attachment without MIME type gets the type of its name's
// extension in PDF/A-3, as one the engine attached does.
TEST(ConformanceConversion, ImportedAttachmentsGetTheMimeTypeOfTheirName) {
  ASSERT_INSTALLED(FileExists(kSRGB), "icc-profiles-free");
  const std::string source = OnePageSource(
      "conversion_attach_source.pdf", "0 0 1 rg 10 10 50 50 re f",
      "/Names << /EmbeddedFiles << /Names [(a) 5 0 R (b) 7 0 R] >> >>", "",
      {{5, "<< /Type /Filespec /F (scan.PDF) /EF << /F 6 0 R >> >>"},
       {6, StreamObject("/Type /EmbeddedFile", "%PDF-1.4")},
       {7, "<< /Type /Filespec /F (data.csv) /EF << /F 8 0 R >> >>"},
       {8, StreamObject("/Type /EmbeddedFile", "1,2")}});
  const std::string path = TmpPath("conversion_attach.pdf");
  Tarvoni::CPDF pdf;
  Import(pdf, source, path, true);
  const std::int32_t rc = pdf.CheckConformance(3, coDefault & ~coDeleteEmbeddedFiles, nullptr, nullptr, nullptr);
  ASSERT_GE(rc, 0);
  if (rc > 0) {
    ASSERT_GE(pdf.AddOutputIntentA(kSRGB), 0);
  }
  ASSERT_EQ(pdf.CloseFile(), 0);
  EXPECT_EQ(test_tools::RunTool("/usr/bin/python3 -c \"import pikepdf,sys\n"
                                "with pikepdf.open(sys.argv[1]) as p:\n"
                                " n = p.Root.Names.EmbeddedFiles.Names\n"
                                " for i in range(1, len(n), 2): print(n[i].F, n[i].EF.F.get('/Subtype'))\" '" +
                                path + "'"),
            "scan.PDF /application/pdf\ndata.csv /application/octet-stream\n");
  ExpectClean(path, 3);
}

// PDF/A-1 knows no OpenType programs: an imported font that carries one
// refuses the conversion, shown by the page or in the glyph of a Type 3
// font; PDF/A-2 takes the font as it is.
TEST(ConformanceConversion, OpenTypeProgramsAreRefusedInPdfA1) {
  const char* const kOtf = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";
  ASSERT_INSTALLED(FileExists(kOtf), "fonts-urw-base35");
  ASSERT_INSTALLED(FileExists(kSRGB), "icc-profiles-free");
  std::string widths = "[";
  for (int i = 32; i <= 126; ++i) widths += " 600";
  widths += " ]";
  const std::vector<ReaderTest::TObject> fontObjects = {
      {5, "<< /Type /Font /Subtype /Type1 /BaseFont /NimbusSans-Regular /FirstChar 32 /LastChar 126 /Widths " +
              widths + " /FontDescriptor 6 0 R /Encoding /WinAnsiEncoding >>"},
      {6, "<< /Type /FontDescriptor /FontName /NimbusSans-Regular /Flags 32 /FontBBox [-200 -300 1200 1000] "
          "/ItalicAngle 0 /Ascent 900 /Descent -200 /CapHeight 700 /StemV 80 /FontFile3 7 0 R >>"},
      {7, StreamObject("/Subtype /OpenType", engineobj_test::ReadFile(kOtf))},
      {8, "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 600 700] /FontMatrix [0.001 0 0 0.001 0 0] "
          "/CharProcs << /g 9 0 R >> /Encoding << /Differences [65 /g] >> /FirstChar 65 /LastChar 65 "
          "/Widths [600] /Resources << /Font << /F1 5 0 R >> >> >>"},
      {9, StreamObject("", "600 0 0 0 600 700 d1 BT /F1 500 Tf 0 0 Td (H) Tj ET")}};
  const struct {
    const char* Name;
    const char* Content;
  } cases[] = {{"page", "BT /F1 24 Tf 20 100 Td (Hello) Tj ET"}, {"type3", "BT /T3 30 Tf 20 100 Td (A) Tj ET"},
               {"state", "/GS1 gs BT 20 100 Td (Hello) Tj ET"}};
  for (const auto& c : cases) {
    const std::string stem = std::string("conversion_otf_") + c.Name;
    const std::string source = OnePageSource(stem + "_source.pdf", c.Content, "",
                                             "/Resources << /Font << /F1 5 0 R /T3 8 0 R >> "
                                             "/ExtGState << /GS1 << /Font [5 0 R 24] >> >> >>",
                                             fontObjects);
    std::vector<std::string> messages;
    {
      Tarvoni::CPDF pdf;
      ASSERT_EQ(pdf.SetOnErrorProc(&messages, KeepMessages), 0);
      Import(pdf, source, TmpPath(stem + "_a1.pdf"), true);
      EXPECT_EQ(U(pdf.CheckConformance(ctPDFA_1b, coDefault, nullptr, nullptr, nullptr)), 0xDFFFFEB3u) << c.Name;
      EXPECT_NE(Joined(messages).find("OpenType fonts are not allowed in PDF/A 1!"), std::string::npos)
          << c.Name << ":\n" << Joined(messages);
    }
    const std::string path = TmpPath(stem + "_a2.pdf");
    const std::int32_t rc = ImportAndConvert(source, path, ctPDFA_2b, coDefault, true);
    ASSERT_GE(rc, 0) << c.Name;
    EXPECT_NE(test_tools::RunTool("qpdf --qdf --object-streams=disable '" + path + "' - 2>/dev/null").find("/OpenType"),
              std::string::npos)
        << c.Name;
    ExpectClean(path, 2);
  }
}

// The resources of a Type 3 font's glyph procedures, which the import
// keeps as a copy, follow the rules of the conversion as a page's do: what
// breaks one refuses the run (the copy cannot be changed in place), so
// that no conversion reports success for a file that breaks it. The font
// without them converts.
TEST(ConformanceConversion, CopiedType3ResourcesFollowTheRules) {
  ASSERT_INSTALLED(FileExists(kSRGB), "icc-profiles-free");
  const std::string profile4 = engineobj_test::ReadFile("/usr/share/color/icc/ghostscript/ps_rgb.icc");
  ASSERT_INSTALLED(profile4.size() > 8 && profile4[8] == 4, "ghostscript");
  const std::string pixels(12, '\x80');
  const std::string image = "/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8";
  const std::string drawImage = "10 0 0 0 10 10 d0 q 10 0 0 10 0 0 cm /I0 Do Q";
  const struct {
    const char* Name;
    std::int32_t Type;
    std::string Glyph;      // the glyph procedure
    std::string Resources;  // the font's resources
    std::vector<ReaderTest::TObject> Objects;  // from 7 on
    std::uint32_t Code;     // 0: converts
  } kCases[] = {
      {"plain", ctPDFA_1b, "10 0 0 0 10 10 d1 /G0 gs 0 0 10 10 re f", "<< /ExtGState << /G0 << /LW 2 >> >> >>", {}, 0},
      {"alpha", ctPDFA_1b, "10 0 0 0 10 10 d1 /G0 gs 0 0 10 10 re f", "<< /ExtGState << /G0 << /ca 0.5 >> >> >>", {},
       0xDFFFFEC1u},
      {"blend mode", ctPDFA_1b, "10 0 0 0 10 10 d1 /G0 gs 0 0 10 10 re f",
       "<< /ExtGState << /G0 << /BM /Multiply >> >> >>", {}, 0xDFFFFEC1u},
      {"transfer function", ctPDFA_2b, "10 0 0 0 10 10 d1 /G0 gs 0 0 10 10 re f",
       "<< /ExtGState << /G0 << /TR << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> >> >> >>", {},
       0xDFFFFECDu},
      {"halftone", ctPDFA_2b, "10 0 0 0 10 10 d1 /G0 gs 0 0 10 10 re f",
       "<< /ExtGState << /G0 << /HT << /Type /Halftone /HalftoneType 1 /Frequency 60 /Angle 45 /SpotFunction /Round "
       ">> >> >> >>",
       {}, 0xDFFFFE1Fu},
      {"overprint mode", ctPDFA_2b, "10 0 0 0 10 10 d1 /G0 gs 0 0 10 10 re f",
       "<< /ExtGState << /G0 << /OP true /OPM 1 >> >> >>", {}, 0xDFFFFE24u},
      {"interpolated image", ctPDFA_2b, drawImage, "<< /XObject << /I0 7 0 R >> >>",
       {{7, StreamObject(image + " /Interpolate true", pixels)}}, 0xDFFFFEC9u},
      {"soft-masked image", ctPDFA_1b, drawImage, "<< /XObject << /I0 7 0 R >> >>",
       {{7, StreamObject(image + " /SMask 8 0 R", pixels)},
        {8, StreamObject("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray "
                         "/BitsPerComponent 8",
                         std::string(4, '\x80'))}},
       0xDFFFFEC1u},
      {"PostScript XObject", ctPDFA_2b, "10 0 0 0 10 10 d1 /P0 Do 0 0 10 10 re f", "<< /XObject << /P0 7 0 R >> >>",
       {{7, StreamObject("/Type /XObject /Subtype /PS", "%")}}, 0xDFFFFE7Cu},
      // A form the import made an engine object of loses its group, as a
      // page's forms do.
      {"transparency group", ctPDFA_1b, "10 0 0 0 10 10 d1 /F0 Do", "<< /XObject << /F0 7 0 R >> >>",
       {{7, StreamObject("/Type /XObject /Subtype /Form /BBox [0 0 10 10] /Group << /S /Transparency >>",
                         "0 0 5 5 re f")}},
       0},
      {"version 4 profile", ctPDFA_1b, "10 0 0 0 10 10 d0 /CS0 cs 1 0 0 sc 0 0 10 10 re f",
       "<< /ColorSpace << /CS0 [/ICCBased 7 0 R] >> >>", {{7, StreamObject("/N 3 /Alternate /DeviceRGB", profile4)}},
       0xDFFFFEB9u},
  };
  for (const auto& c : kCases) {
    std::string stem = std::string("conversion_type3_") + c.Name;
    for (char& ch : stem)
      if (ch == ' ') ch = '_';
    std::vector<ReaderTest::TObject> objects = {
        {5, "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 10 10] /FontMatrix [0.1 0 0 0.1 0 0] "
            "/CharProcs << /a 6 0 R >> /Encoding << /Differences [65 /a] >> /FirstChar 65 /LastChar 65 /Widths [10] "
            "/Resources " + c.Resources + " >>"},
        {6, StreamObject("", c.Glyph)}};
    objects.insert(objects.end(), c.Objects.begin(), c.Objects.end());
    const std::string source = OnePageSource(stem + "_source.pdf", "BT /T3 20 Tf 10 10 Td (A) Tj ET", "",
                                             "/Resources << /Font << /T3 5 0 R >> >>", objects);
    const std::string path = TmpPath(stem + ".pdf");
    const std::int32_t rc = ImportAndConvert(source, path, c.Type, coDefault, true);
    if (c.Code) {
      EXPECT_EQ(U(rc), c.Code) << c.Name;
      continue;
    }
    ASSERT_GE(rc, 0) << c.Name;
    ExpectClean(path, c.Type == ctPDFA_1b ? 1 : 2);
    const std::string qdf = test_tools::RunTool("qpdf --qdf --object-streams=disable '" + path + "' - 2>/dev/null");
    EXPECT_EQ(qdf.find("/Transparency"), std::string::npos) << c.Name;
  }
}

// An image whose mask (/Mask given as an image) asks for interpolation
// refuses the run as an image asking for it does.
TEST(ConformanceConversion, InterpolatedMaskImagesAreRefused) {
  const std::string source = OnePageSource(
      "conversion_mask_interpolate_source.pdf", "q 100 0 0 100 10 10 cm /Im0 Do Q", "",
      "/Resources << /XObject << /Im0 5 0 R >> >>",
      {{5, StreamObject("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
                        "/Mask 6 0 R",
                        std::string(12, '\x80'))},
       {6, StreamObject("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ImageMask true /BitsPerComponent 1 "
                        "/Interpolate true",
                        std::string("\x80\x40", 2))}});
  for (const std::int32_t type : {ctPDFA_1b, ctPDFA_2b}) {
    EXPECT_EQ(U(ImportAndConvert(source, TmpPath("conversion_mask_interpolate.pdf"), type, coDefault, true)),
              0xDFFFFEC9u)
        << type;
  }
}

// A reference XObject (a form standing for a page of another file), which
// no PDF/A level allows, keeps its own content and loses the reference.
TEST(ConformanceConversion, ReferenceXObjectsLoseTheirReference) {
  ASSERT_INSTALLED(FileExists(kSRGB), "icc-profiles-free");
  const std::string source = OnePageSource(
      "conversion_reference_source.pdf", "/Fm0 Do", "", "/Resources << /XObject << /Fm0 5 0 R >> >>",
      {{5, StreamObject("/Type /XObject /Subtype /Form /BBox [0 0 200 200] /Ref << /F (other.pdf) /Page 0 >>",
                        "0 0 1 rg 10 10 50 50 re f")}});
  const std::string plain = WritePlain(source, "conversion_reference_plain.pdf", true);
  ASSERT_NE(pdfa_clauses::QdfText(plain).find("/Ref"), std::string::npos);
  for (const std::int32_t type : {ctPDFA_1b, ctPDFA_2b}) {
    const std::string path = TmpPath("conversion_reference_" + std::to_string(type) + ".pdf");
    ASSERT_GE(ImportAndConvert(source, path, type, coDefault, true), 0) << type;
    ExpectClean(path, type == ctPDFA_1b ? 1 : 2);
    EXPECT_EQ(pdfa_clauses::QdfText(path).find("/Ref"), std::string::npos) << type;
    ExpectSameLook(plain, path, "conversion_reference_" + std::to_string(type));
  }
}

// Associated files (/AF) that a page and a form of an input file keep as a
// copy follow the attachment rules: deleted on request, else refused by
// PDF/A-2; PDF/A-3 keeps them only when nothing is missing that its repair
// of attachments would add, as a copy cannot be repaired.
TEST(ConformanceConversion, CopiedAssociatedFilesFollowTheAttachmentRules) {
  ASSERT_INSTALLED(FileExists(kSRGB), "icc-profiles-free");
  auto makeSource = [](const std::string& name, const std::string& subtype) {
    return OnePageSource(
        name, "/Fm0 Do", "", "/AF [6 0 R] /Resources << /XObject << /Fm0 5 0 R >> >>",
        {{5, StreamObject("/Type /XObject /Subtype /Form /BBox [0 0 200 200] /AF [6 0 R]", "0 0 1 rg 10 10 50 50 re f")},
         {6, "<< /Type /Filespec /F (a.txt) /UF (a.txt) /AFRelationship /Data /EF << /F 7 0 R >> >>"},
         {7, StreamObject("/Type /EmbeddedFile" + subtype, "hello")}});
  };
  const std::string bare = makeSource("conversion_copied_af_source.pdf", "");
  const std::string typed = makeSource("conversion_copied_af_typed_source.pdf", " /Subtype /text#2Fplain");
  const struct {
    const char* Name;
    std::string Source;
    std::int32_t Type;
    std::int32_t Options;
    std::uint32_t Code;  // 0: converts
    bool Kept;           // the files stay
  } kCases[] = {
      {"PDF/A-2, deleted", bare, ctPDFA_2b, coDefault, 0, false},
      {"PDF/A-2, refused", bare, ctPDFA_2b, coDefault & ~coDeleteEmbeddedFiles, 0xDFFFFE9Du, false},
      {"PDF/A-3, incomplete", bare, ctPDFA_3b, coDefault & ~coDeleteEmbeddedFiles, 0xDFFFFE9Du, false},
      {"PDF/A-3, complete", typed, ctPDFA_3b, coDefault & ~coDeleteEmbeddedFiles, 0, true},
  };
  int n = 0;
  for (const auto& c : kCases) {
    const std::string path = TmpPath("conversion_copied_af_" + std::to_string(n++) + ".pdf");
    const std::int32_t rc = ImportAndConvert(c.Source, path, c.Type, c.Options, true);
    if (c.Code) {
      EXPECT_EQ(U(rc), c.Code) << c.Name;
      continue;
    }
    ASSERT_GE(rc, 0) << c.Name;
    ExpectClean(path, c.Type == ctPDFA_3b ? 3 : 2);
    const std::string qdf = pdfa_clauses::QdfText(path);
    EXPECT_EQ(qdf.find("/Type /EmbeddedFile") != std::string::npos, c.Kept) << c.Name;
    EXPECT_EQ(qdf.find("/AF [") != std::string::npos, c.Kept) << c.Name;
  }
}

// The catalog's requirements of a viewer (/Requirements), which PDF/A-2
// does not allow, go with a conversion; normalisation keeps them.
TEST(ConformanceConversion, CatalogRequirementsGo) {
  ASSERT_INSTALLED(FileExists(kSRGB), "icc-profiles-free");
  const std::string source =
      OnePageSource("conversion_requirements_source.pdf", "0 0 1 rg 10 10 50 50 re f",
                    "/Requirements [<< /Type /Requirement /S /EnableJavaScripts >>]", "");
  for (const std::int32_t type : {ctPDFA_1b, ctPDFA_2b, ctNormalize}) {
    const std::string path = TmpPath("conversion_requirements_" + std::to_string(type) + ".pdf");
    Tarvoni::CPDF pdf;
    ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
    ASSERT_GE(pdf.OpenImportFileA(source.c_str(), 0, ""), 0);
    ASSERT_GT(pdf.ImportPDFFile(1, 1.0, 1.0), 0);
    ASSERT_GE(pdf.ImportCatalogObjects(), 0);
    pdf.CloseImportFile();
    const std::int32_t rc = pdf.CheckConformance(type, coDefault, nullptr, nullptr, nullptr);
    ASSERT_GE(rc, 0) << type;
    if (rc > 0) {
      ASSERT_GE(pdf.AddOutputIntentA(kSRGB), 0);
    }
    ASSERT_EQ(pdf.CloseFile(), 0);
    EXPECT_TRUE(engineobj_test::QpdfCheck(path));
    EXPECT_EQ(pdfa_clauses::QdfText(path).find("/Requirements") != std::string::npos, type == ctNormalize) << type;
  }
}

} // namespace conformance_conversion_test
