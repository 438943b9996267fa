// The fonts of a document enumerated: those the pages use first, then the
// fonts of the interactive form, each font once.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "one_page_file.h"
#include "tarvoni/api/cpdf.h"

namespace doc_fonts_test {

namespace {

struct TReported {
  std::string base;
  bool form;
};

std::int32_t Collect(const void* data, const void*, std::int32_t, const char* baseFont, const char*, bool,
                     bool isFormFont, std::uint32_t) {
  static_cast<std::vector<TReported>*>(const_cast<void*>(data))->push_back({baseFont, isFormFont});
  return 0;
}

std::string Font(const char* name) {
  return std::string("<< /Type /Font /Subtype /Type1 /BaseFont /") + name + " /Encoding /WinAnsiEncoding >>";
}

// A page drawing with Helvetica and Courier, and a text field whose /DA and
// the form's /DR name Times-Roman; with an appearance, the widget draws with
// that same font dictionary. /DR may list the font under a second name, and
// may name the page's Helvetica too.
std::string FormFile(bool appearance, bool twoNames, bool pageFontInDR = false) {
  const std::string widget =
      std::string("<< /Type /Annot /Subtype /Widget /FT /Tx /T (f1) /V (x) /DA (/F3 10 Tf 0 g) /Rect [20 20 120 40] "
                  "/P 3 0 R /F 4") +
      (appearance ? " /AP << /N 9 0 R >>" : "") + " >>";
  return ReaderTest::MakePdf({
      {1, "<< /Type /Catalog /Pages 2 0 R /AcroForm 10 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Annots [8 0 R] /Resources << "
          "/Font << /F1 5 0 R /F2 6 0 R >> >> >>"},
      {4, one_page_file::Stream("", "BT /F1 12 Tf 20 150 Td (One) Tj /F2 12 Tf 0 -20 Td (Two) Tj ET")},
      {5, Font("Helvetica")},
      {6, Font("Courier")},
      {7, Font("Times-Roman")},
      {8, widget},
      {9, one_page_file::Stream("/Type /XObject /Subtype /Form /BBox [0 0 100 20] /Resources << /Font << /F3 7 0 R "
                                ">> >>",
                                "/Tx BMC BT /F3 10 Tf 2 5 Td (x) Tj ET EMC")},
      {10, std::string("<< /Fields [8 0 R] /DA (/F3 10 Tf 0 g) /DR << /Font << /F3 7 0 R") +
               (twoNames ? " /TiRo 7 0 R" : "") + (pageFontInDR ? " /F1 5 0 R" : "") + " >> >> >>"},
  });
}

// The font of the form's /DR is one font, reported as the form's, whether
// or not the widget's appearance draws with it too, and however many names
// /DR gives it.
TEST(DocFonts, AFontOfTheImportedFormIsReportedOnceAsAFormFont) {
  for (const auto& [appearance, twoNames] : {std::pair{true, false}, {false, false}, {true, true}, {false, true}}) {
    SCOPED_TRACE(twoNames ? "listed under two names" : "listed under one name");
    const std::string file = FormFile(appearance, twoNames);
    Tarvoni::CPDF pdf;
    ASSERT_EQ(pdf.CreateNewPDFA(nullptr), 0);
    ASSERT_GE(pdf.OpenImportBuffer(file.data(), static_cast<std::uint32_t>(file.size()), 0, nullptr), 0);
    ASSERT_GT(pdf.ImportPDFFile(1, 1.0, 1.0), 0) << pdf.GetErrorMessage();
    std::vector<TReported> fonts;
    const std::int32_t count = pdf.EnumDocFonts(&fonts, &Collect);
    std::string listed;
    for (const TReported& f : fonts) listed += f.base + (f.form ? " (form); " : "; ");
    EXPECT_EQ(count, 3) << appearance << ": " << listed;
    EXPECT_EQ(pdf.EnumDocFonts(nullptr, nullptr), count);
    ASSERT_EQ(fonts.size(), 3u) << listed;
    EXPECT_FALSE(fonts[0].form);
    EXPECT_FALSE(fonts[1].form);
    EXPECT_TRUE(fonts[2].form) << listed;
    EXPECT_NE(fonts[2].base.find("Times"), std::string::npos) << listed;
  }
}

std::string Listed(const std::vector<TReported>& fonts) {
  std::string listed;
  for (const TReported& f : fonts) listed += f.base + (f.form ? " (form); " : "; ");
  return listed;
}

// The page's Helvetica is a font of the document's list: /DR naming the same
// font dictionary gives the form a Helvetica of its own, and the page's
// stays a document font.
TEST(DocFonts, APageFontTheFormAlsoNamesIsReportedAsADocumentFont) {
  const std::string file = FormFile(false, false, true);
  Tarvoni::CPDF pdf;
  ASSERT_EQ(pdf.CreateNewPDFA(nullptr), 0);
  ASSERT_GE(pdf.OpenImportBuffer(file.data(), static_cast<std::uint32_t>(file.size()), 0, nullptr), 0);
  ASSERT_GT(pdf.ImportPDFFile(1, 1.0, 1.0), 0) << pdf.GetErrorMessage();
  ASSERT_EQ(pdf.GetFontCount(), 2);
  std::vector<TReported> fonts;
  const std::int32_t count = pdf.EnumDocFonts(&fonts, &Collect);
  const std::string listed = Listed(fonts);
  EXPECT_EQ(pdf.EnumDocFonts(nullptr, nullptr), count);
  ASSERT_EQ(fonts.size(), 4u) << listed;
  EXPECT_EQ(count, 4);
  EXPECT_EQ(fonts[0].base, "Helvetica") << listed;
  EXPECT_FALSE(fonts[0].form) << listed;
  EXPECT_EQ(fonts[1].base, "Courier") << listed;
  EXPECT_FALSE(fonts[1].form) << listed;
  for (std::size_t i = 2; i < fonts.size(); ++i) EXPECT_TRUE(fonts[i].form) << listed;
}

// A font only the form's /DR names joins neither the document's list nor,
// without fields, the reported form fonts; once the form is deleted, the
// form's own fonts are the document's and the enumeration agrees with the
// font count.
TEST(DocFonts, AFontOnlyTheFormNamesIsNoDocumentFont) {
  struct TCase {
    const char* name;
    bool importFields;
    bool deleteForm;
    std::int32_t documentFonts;  // reported without the form flag
    std::int32_t formFonts;      // reported with it
  };
  for (const TCase& c : {TCase{"fields not imported", false, false, 2, 0},
                         TCase{"form deleted", true, true, 2, 1}}) {
    SCOPED_TRACE(c.name);
    const std::string file = FormFile(false, false);
    Tarvoni::CPDF pdf;
    ASSERT_EQ(pdf.CreateNewPDFA(nullptr), 0);
    if (!c.importFields) {
      ASSERT_EQ(pdf.SetImportFlags(0x0FFFFFFE & ~0x1000000), 0);
    }
    ASSERT_GE(pdf.OpenImportBuffer(file.data(), static_cast<std::uint32_t>(file.size()), 0, nullptr), 0);
    ASSERT_GT(pdf.ImportPDFFile(1, 1.0, 1.0), 0) << pdf.GetErrorMessage();
    ASSERT_EQ(pdf.GetFieldCount(), c.importFields ? 1 : 0);
    if (c.deleteForm) pdf.DeleteAcroForm();
    std::vector<TReported> fonts;
    const std::int32_t count = pdf.EnumDocFonts(&fonts, &Collect);
    const std::string listed = Listed(fonts);
    EXPECT_EQ(count, pdf.GetFontCount()) << listed;
    EXPECT_EQ(pdf.EnumDocFonts(nullptr, nullptr), count);
    std::int32_t documentFonts = 0, formFonts = 0;
    for (const TReported& f : fonts) ++(f.form ? formFonts : documentFonts);
    EXPECT_EQ(documentFonts, c.documentFonts) << listed;
    EXPECT_EQ(formFonts, c.formFonts) << listed;
  }
}

} // namespace

} // namespace doc_fonts_test
