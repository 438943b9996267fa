// Page templates named in the /Templates tree, and the raw content of the
// open page or template read back and extended with the caller's operators.
// Files are checked with qpdf (also through its JSON form) and rendered with
// pdftoppm and mutool.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/api/one_page_file.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/document/pdf_ext_gstate.h"
#include "rendered_page.h"

namespace page_content_test {

using namespace engineobj_test;
using namespace rendered_page;
using Tarvoni::IPDF;

namespace {

constexpr std::int32_t fmFill = 3;
constexpr std::uint32_t gfAnsiStringIsUTF8 = 0x20;
std::int32_t Code(int category, int number) { return -static_cast<std::int32_t>(category | number); }
constexpr int kSyntax = 0x04000000, kValue = 0x08000000;

std::string Content(IPDF* pdf) {
  const char* data = nullptr;
  const std::int32_t n = pdf->GetContent(&data);
  if (n < 0 || !data) return "<error>";
  return std::string(data, static_cast<std::size_t>(n));
}

class PageContent : public ::testing::Test {
 protected:
  void SetUp() override {
    pdf = Tarvoni::NewPDF();
    ASSERT_NE(pdf, nullptr);
  }
  void TearDown() override { Tarvoni::DeletePDF(pdf); }
  void Begin(const std::string& name) {
    path = TmpPath(name);
    ASSERT_EQ(pdf->CreateNewPDFA(path.c_str()), 0);
  }
  void Close() {
    ASSERT_EQ(pdf->CloseFile(), 0);
    std::string out;
    EXPECT_TRUE(QpdfCheck(path, &out)) << out;
  }
  IPDF* pdf = nullptr;
  std::string path;
};

TEST_F(PageContent, PageTemplatesAreNamedOutsideThePageTreeAndReopenedByName) {
  Begin("page_templates.pdf");
  ASSERT_EQ(pdf->SetCompressionLevel(0), 0);
  EXPECT_EQ(pdf->BeginPageTemplate(nullptr, false), Code(kValue, 150));
  EXPECT_EQ(pdf->BeginPageTemplate("", false), Code(kValue, 150));
  ASSERT_EQ(pdf->BeginPageTemplate("Letterhead", false), 0);
  EXPECT_EQ(pdf->BeginPageTemplate("Other", false), Code(kSyntax, 103));  // one is open
  ASSERT_EQ(pdf->SetFillColor(0x0000FF), 0);
  ASSERT_EQ(pdf->Rectangle(10, 10, 50, 50, fmFill), 0);
  ASSERT_EQ(pdf->EndPage(), 0);
  EXPECT_EQ(pdf->GetPageCount(), 0);
  // The same name opens the stored template again; drawing goes on after
  // what it holds.
  ASSERT_EQ(pdf->BeginPageTemplate("Letterhead", false), 0);
  ASSERT_EQ(pdf->SetFillColor(0x00FF00), 0);
  ASSERT_EQ(pdf->Rectangle(100, 10, 50, 50, fmFill), 0);
  const std::string both = Content(pdf);
  EXPECT_NE(both.find("10 10 50 50 re"), std::string::npos) << both;
  EXPECT_NE(both.find("100 10 50 50 re"), std::string::npos) << both;
  ASSERT_EQ(pdf->EndPage(), 0);
  pdf->SetGStateFlags(gfAnsiStringIsUTF8, false);
  ASSERT_EQ(pdf->BeginPageTemplate("Gr\xC3\xBC\xC3\x9F" "e", false), 0);  // "Grüße"
  ASSERT_EQ(pdf->EndPage(), 0);
  ASSERT_EQ(pdf->Append(), 0);
  ASSERT_EQ(pdf->EndPage(), 0);
  Close();

  EXPECT_EQ(InfoField(RunTool("pdfinfo '" + path + "'"), "Pages"), "1");
  const std::string json = RunTool("qpdf --json --json-key=qpdf '" + path + "'");
  // Two names in the tree (the UTF-8 one decoded: written in PDFDocEncoding,
  // which qpdf shows as bytes), each a template page with its own content.
  EXPECT_NE(json.find("\"/Templates\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"u:Letterhead\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"b:4772fcdf65\""), std::string::npos) << json;
  std::size_t templates = 0;
  for (std::size_t at = json.find("\"/Type\": \"/Template\""); at != std::string::npos;
       at = json.find("\"/Type\": \"/Template\"", at + 1))
    ++templates;
  EXPECT_EQ(templates, 2u);
}

TEST_F(PageContent, AutomaticTemplatesAreAddedToNewPageTemplatesWhenAskedFor) {
  Begin("page_templates_auto.pdf");
  ASSERT_EQ(pdf->SetCompressionLevel(0), 0);
  const std::int32_t mark = pdf->BeginTemplate(20, 20);
  ASSERT_GE(mark, 0);
  ASSERT_EQ(pdf->Rectangle(0, 0, 20, 20, fmFill), 0);
  ASSERT_EQ(pdf->EndTemplate(), 0);
  ASSERT_EQ(pdf->AutoTemplate(mark, 30, 30, 0, 0), 0);
  ASSERT_EQ(pdf->BeginPageTemplate("With", true), 0);
  EXPECT_NE(Content(pdf).find(" Do\n"), std::string::npos);
  ASSERT_EQ(pdf->EndPage(), 0);
  ASSERT_EQ(pdf->BeginPageTemplate("Without", false), 0);
  EXPECT_EQ(Content(pdf).find(" Do\n"), std::string::npos);
  ASSERT_EQ(pdf->EndPage(), 0);
  Close();
}

TEST_F(PageContent, RawOperatorsAreAppendedAndTheWriterRestatesItsState) {
  Begin("page_raw_content.pdf");
  EXPECT_EQ(pdf->GetContent(nullptr), Code(kSyntax, 100));
  EXPECT_EQ(pdf->SetContent("0 g", 3), Code(kSyntax, 100));
  ASSERT_EQ(pdf->Append(), 0);
  ASSERT_EQ(pdf->SetFillColor(0xFF0000), 0);  // blue
  ASSERT_EQ(pdf->Rectangle(50, 700, 100, 100, fmFill), 0);
  EXPECT_EQ(pdf->SetContent(nullptr, 5), Code(kValue, 149));
  EXPECT_EQ(pdf->SetContent(nullptr, 0), 0);
  // The caller's operators change the fill colour to red behind the
  // writer's back; the next blue rectangle must set blue again.
  const char raw[] = "1 0 0 rg 200 700 100 100 re f";
  ASSERT_EQ(pdf->SetContent(raw, static_cast<std::int32_t>(std::strlen(raw))), 0);
  ASSERT_EQ(pdf->SetFillColor(0xFF0000), 0);
  ASSERT_EQ(pdf->Rectangle(350, 700, 100, 100, fmFill), 0);
  const std::string content = Content(pdf);
  const std::size_t at = content.find(raw);
  ASSERT_NE(at, std::string::npos) << content;
  EXPECT_LT(content.find("50 700 100 100 re"), at);
  EXPECT_GT(content.find("350 700 100 100 re"), at);
  ASSERT_EQ(pdf->EndPage(), 0);
  // Bytes appended to a page opened again go after its old content.
  ASSERT_EQ(pdf->EditPage(1), 0);
  const char more[] = "0 1 0 rg 50 500 100 100 re f";
  ASSERT_EQ(pdf->SetContent(more, static_cast<std::int32_t>(std::strlen(more))), 0);
  EXPECT_GT(Content(pdf).find(more), Content(pdf).find(raw));
  ASSERT_EQ(pdf->EndPage(), 0);
  Close();

  for (auto& [tool, r] : RenderFirstPageInBoth(path)) {
    ASSERT_GT(r.width, 0) << tool;
    EXPECT_TRUE(Near(r.At(100, 750), {0, 0, 255})) << tool << Str(r.At(100, 750));
    EXPECT_TRUE(Near(r.At(250, 750), {255, 0, 0})) << tool << Str(r.At(250, 750));
    EXPECT_TRUE(Near(r.At(400, 750), {0, 0, 255})) << tool << Str(r.At(400, 750));
    EXPECT_TRUE(Near(r.At(100, 550), {0, 255, 0})) << tool << Str(r.At(100, 550));
  }
}

TEST_F(PageContent, TheContentOfAnOpenTemplateIsItsOwn) {
  Begin("template_content.pdf");
  ASSERT_EQ(pdf->Append(), 0);
  ASSERT_EQ(pdf->Rectangle(0, 0, 10, 10, fmFill), 0);
  const std::int32_t tpl = pdf->BeginTemplate(100, 50);
  ASSERT_GE(tpl, 0);
  ASSERT_EQ(pdf->Rectangle(1, 2, 3, 4, fmFill), 0);
  const std::string inner = Content(pdf);
  EXPECT_NE(inner.find("1 2 3 4 re"), std::string::npos) << inner;
  EXPECT_EQ(inner.find("0 0 10 10 re"), std::string::npos) << inner;
  ASSERT_EQ(pdf->EndTemplate(), 0);
  EXPECT_NE(Content(pdf).find("0 0 10 10 re"), std::string::npos);
  ASSERT_EQ(pdf->EndPage(), 0);
  Close();
}

// The content of a page taken over from a file is read as its streams one
// after another; the end of a stream parts two operators, so where one
// stream ends without white space a line end keeps them apart.
TEST(PageContentOfImportedPages, SeveralStreamsReadAsOneContent) {
  const std::string source = TmpPath("page_content_streams_src.pdf");
  WriteFile(source, one_page_file::StreamsPageFile({"1 0 0 rg 10 10 50 50 re f", "0 1 0 rg 70 10 50 50 re f\n"}));
  constexpr std::uint32_t ifImportAsPage = 0x80000000u;  // the page keeps its own content streams
  Tarvoni::CPDF pdf;
  ASSERT_EQ(pdf.CreateNewPDFA(nullptr), 0);
  pdf.SetImportFlags(pdf.GetImportFlags() | ifImportAsPage);
  ASSERT_GE(pdf.OpenImportFileA(source.c_str(), 0, ""), 0);
  ASSERT_GT(pdf.ImportPDFFile(1, 1.0, 1.0), 0);
  ASSERT_EQ(pdf.EditPage(1), 0);
  const char* data = nullptr;
  const std::int32_t n = pdf.GetContent(&data);
  ASSERT_GT(n, 0) << pdf.GetErrorMessage();
  const std::string content(data, static_cast<std::size_t>(n));
  EXPECT_NE(content.find("1 0 0 rg 10 10 50 50 re f\n0 1 0 rg 70 10 50 50 re f\n"), std::string::npos) << content;
}

// An imported page keeps its content in a stream of its own; what that
// content leaves set (a wide round-capped line here) must not reach new
// drawing, which writes its own line width and cap.
TEST(PageContentOfImportedPages, NewDrawingDoesNotInheritTheStateOfTheContent) {
  const std::string source = TmpPath("page_content_state_src.pdf");
  WriteFile(source, one_page_file::PageFile("1 J 8 w 1 0 0 RG 20 20 m 180 20 l S", "", {}));
  const std::string path = TmpPath("page_content_state.pdf");
  constexpr std::uint32_t ifImportAsPage = 0x80000000u;  // the page keeps its own content streams
  Tarvoni::CPDF pdf;
  pdf.SetImportFlags(pdf.GetImportFlags() | ifImportAsPage);
  one_page_file::ImportFirstPageForEditing(pdf, source, "state", path.c_str());
  ASSERT_EQ(pdf.SetLineWidth(1), 0);
  ASSERT_EQ(pdf.SetLineCapStyle(0), 0);
  ASSERT_EQ(pdf.SetStrokeColor(0), 0);
  ASSERT_EQ(pdf.MoveTo(40, 100.5), 0);
  ASSERT_EQ(pdf.LineTo(160, 100.5), 0);
  ASSERT_EQ(pdf.StrokePath(), 0);
  ASSERT_EQ(pdf.EndPage(), 0);
  ASSERT_EQ(pdf.CloseFile(), 0);
  std::string out;
  ASSERT_TRUE(QpdfCheck(path, &out)) << out;
  for (auto& [tool, r] : RenderFirstPageInBoth(path)) {
    ASSERT_GT(r.width, 0) << tool;
    EXPECT_TRUE(Near(r.At(100, 20), {255, 0, 0})) << tool << Str(r.At(100, 20));
    EXPECT_TRUE(Near(r.At(100, 100), {0, 0, 0})) << tool << Str(r.At(100, 100));
    // A line 1 unit wide with butt ends: nothing further above it, nothing
    // beyond its ends.
    EXPECT_TRUE(Near(r.At(100, 102.5), {255, 255, 255})) << tool << Str(r.At(100, 102.5));
    EXPECT_TRUE(Near(r.At(37.5, 100), {255, 255, 255})) << tool << Str(r.At(37.5, 100));
  }
}

// A page or template ended with half fill alpha in effect and opened again
// first resets the transparency the last pass left; what it held before
// keeps its own transparency. A template starts with a state of its own
// and draws opaque where it is placed with full fill alpha; on a page the
// ExtGState the caller set is still the current one and is written again
// after the reset. The pass may have read its content back before it ended
// (the writer left the content and came back).
TEST_F(PageContent, ContentOpenedAgainDrawsWithoutTheTransparencyLeftByTheLastPass) {
  Begin("reopened_alpha.pdf");
  Tarvoni::TPDFExtGState half;
  Tarvoni::CPDF::InitExtGState(half);
  half.FillAlpha = 0.5f;
  const std::int32_t gs = pdf->CreateExtGState(&half);
  ASSERT_GE(gs, 0);
  Tarvoni::TPDFExtGState full;
  Tarvoni::CPDF::InitExtGState(full);
  full.FillAlpha = 1.0f;
  const std::int32_t opaque = pdf->CreateExtGState(&full);
  ASSERT_GE(opaque, 0);
  struct Case {
    bool onTemplate;
    bool readBack;
    double y;  // on the page; a template draws at its y 0 and is placed there
  };
  const Case cases[] = {{false, false, 700}, {true, false, 400}, {false, true, 550}, {true, true, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.y);
    ASSERT_EQ(&c == cases ? pdf->Append() : pdf->EditPage(1), 0);
    const std::int32_t tpl = c.onTemplate ? pdf->BeginTemplate(595, 300) : -1;
    const double y = c.onTemplate ? 0 : c.y;
    ASSERT_EQ(pdf->SetExtGState(gs), 0);
    ASSERT_EQ(pdf->SetFillColor(0xFF0000), 0);  // blue
    ASSERT_EQ(pdf->Rectangle(50, y, 100, 100, fmFill), 0);
    if (c.readBack) {
      EXPECT_EQ(pdf->IsEmptyPage(), 0);
    }
    if (c.onTemplate) {
      ASSERT_EQ(pdf->EndTemplate(), 0);
      ASSERT_EQ(pdf->EditTemplate2(tpl), 0);
    } else {
      ASSERT_EQ(pdf->EndPage(), 0);
      ASSERT_EQ(pdf->EditPage(1), 0);
    }
    ASSERT_EQ(pdf->SetFillColor(0x0000FF), 0);  // red
    ASSERT_EQ(pdf->Rectangle(250, y, 100, 100, fmFill), 0);
    if (c.onTemplate) {
      ASSERT_EQ(pdf->EndTemplate(), 0);
      // The page still holds the half alpha of the page cases.
      ASSERT_EQ(pdf->SetExtGState(opaque), 0);
      ASSERT_EQ(pdf->PlaceTemplate(tpl, 0, c.y, 0, 0), 0);
    }
    ASSERT_EQ(pdf->EndPage(), 0);
  }
  Close();

  for (auto& [tool, r] : RenderFirstPageInBoth(path)) {
    ASSERT_GT(r.width, 0) << tool;
    for (const Case& c : cases) {
      const double y = c.y + 50;
      EXPECT_TRUE(Near(r.At(100, y), {128, 128, 255}, 6)) << tool << y << Str(r.At(100, y));
      const Rgb after = c.onTemplate ? Rgb{255, 0, 0} : Rgb{255, 128, 128};
      EXPECT_TRUE(Near(r.At(300, y), after, 6)) << tool << y << Str(r.At(300, y));
    }
  }
}

// A page ended with round caps and opened again gets the current line cap
// before its first new operator; the other line parameters the last pass
// left at their defaults are known and not written again.
TEST_F(PageContent, APageOpenedAgainResetsOnlyTheLineParametersItsLastPassChanged) {
  Begin("reopened_cap.pdf");
  ASSERT_EQ(pdf->Append(), 0);
  ASSERT_EQ(pdf->SetLineWidth(8), 0);
  ASSERT_EQ(pdf->SetLineCapStyle(1), 0);
  ASSERT_EQ(pdf->MoveTo(100, 700), 0);
  ASSERT_EQ(pdf->LineTo(300, 700), 0);
  ASSERT_EQ(pdf->StrokePath(), 0);
  ASSERT_EQ(pdf->EndPage(), 0);
  ASSERT_EQ(pdf->EditPage(1), 0);
  const std::string before = Content(pdf);
  ASSERT_EQ(pdf->SetLineWidth(8), 0);
  ASSERT_EQ(pdf->MoveTo(100, 600), 0);
  ASSERT_EQ(pdf->LineTo(300, 600), 0);
  ASSERT_EQ(pdf->StrokePath(), 0);
  const std::string after = Content(pdf);
  ASSERT_EQ(after.compare(0, before.size(), before), 0) << before << "|" << after;
  const std::string added = after.substr(before.size());
  EXPECT_EQ(added.compare(0, 4, "0 J\n"), 0) << added;
  for (const char* known : {"[]0 d", " j\n", " M\n"}) EXPECT_EQ(added.find(known), std::string::npos) << known << "|" << added;
  EXPECT_NE(added.find("8 w\n"), std::string::npos) << added;  // the width the last pass changed
  ASSERT_EQ(pdf->EndPage(), 0);
  Close();

  for (auto& [tool, r] : RenderFirstPageInBoth(path)) {
    ASSERT_GT(r.width, 0) << tool;
    // Round ends on the first line reach past it; butt ends on the second do not.
    EXPECT_TRUE(Near(r.At(302, 700), {0, 0, 0})) << tool << Str(r.At(302, 700));
    EXPECT_TRUE(Near(r.At(302, 600), {255, 255, 255})) << tool << Str(r.At(302, 600));
  }
}

} // namespace

}  // namespace page_content_test
