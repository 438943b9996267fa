// Tagged content and article threads: structure elements opened and closed
// in page content, the structure tree poppler reads back, the parent tree
// (every file checked by struct_tree_check.py), threads with their beads,
// and what deleting and exchanging pages leaves.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/navigation/structure/pdf_struct_tree.h"

namespace tagged_content_test {

using namespace engineobj_test;
using Tarvoni::CPDF;

namespace {

constexpr std::int32_t cp1252 = 2;
std::uint32_t U(std::int32_t code) { return static_cast<std::uint32_t>(code); }
const std::uint16_t* W(const char16_t* text) { return reinterpret_cast<const std::uint16_t*>(text); }

// The file with its streams uncompressed, for looking at content operators.
std::string Qdf(const std::string& pdf) {
  const std::string qdf = pdf + ".qdf";
  RunTool("qpdf --qdf --object-streams=disable '" + pdf + "' '" + qdf + "'");
  const std::string text = ReadFile(qdf);
  std::remove(qdf.c_str());
  return text;
}

class Tagged : public ::testing::Test {
 protected:
  void Begin(const std::string& name) {
    path = TmpPath(name);
    ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
  }
  void Page() {
    ASSERT_EQ(pdf.Append(), 0);
    ASSERT_GE(pdf.SetFontA("Helvetica", 0, 12, false, cp1252), 0);
  }
  void Text(std::int32_t tag, const char* text, double y) {
    ASSERT_EQ(pdf.OpenTagA(tag, "en-GB", text, nullptr), 0) << pdf.GetErrorMessage();
    ASSERT_EQ(pdf.WriteTextA(50, y, text), 0);
    ASSERT_EQ(pdf.CloseTag(), 0) << pdf.GetErrorMessage();
  }
  void EndPage() { ASSERT_EQ(pdf.EndPageEx("EndPage", true), 0) << pdf.GetErrorMessage(); }
  // Every file written passes qpdf's check and the structure-tree checker.
  void Close() {
    ASSERT_EQ(pdf.CloseFile(), 0) << pdf.GetErrorMessage();
    std::string out;
    EXPECT_TRUE(QpdfCheck(path, &out)) << out;
    const std::string check =
        RunTool("/usr/bin/python3 '" TARVONI_TESTS_DIR "/tarvoni/api/struct_tree_check.py' '" + path + "' 2>&1");
    EXPECT_EQ(check.substr(0, check.rfind("elements ")), "") << check;
  }
  std::string Struct() { return RunTool("pdfinfo -struct-text '" + path + "'"); }

  CPDF pdf;
  std::string path;
};

// A document holding a heading and a paragraph with a span inside it, and
// an artifact after it; poppler prints the tree with the text of each element.
TEST_F(Tagged, NestedElementsFormTheTreePopplerReadsBack) {
  Begin("tagged_tree.pdf");
  ASSERT_EQ(pdf.CreateStructureTree(), 0);
  EXPECT_TRUE(pdf.GetIsTaggingEnabled());
  Page();
  ASSERT_EQ(pdf.OpenTagA(Tarvoni::btDocument, "en", nullptr, nullptr), 0);
  Text(Tarvoni::btH1, "Chapter one", 700);
  ASSERT_EQ(pdf.OpenTagW(Tarvoni::btP, "en", W(u"Alt \u00e9"), W(u"expansion")), 0);
  ASSERT_EQ(pdf.WriteTextA(50, 650, "Body text"), 0);
  Text(Tarvoni::btSpan, "Inner span", 630);
  ASSERT_EQ(pdf.CloseTag(), 0);
  ASSERT_EQ(pdf.CloseTag(), 0);
  ASSERT_EQ(pdf.OpenTagA(Tarvoni::btArtifact, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(pdf.WriteTextA(50, 50, "Page 1"), 0);
  ASSERT_EQ(pdf.CloseTag(), 0);
  EXPECT_EQ(U(pdf.CloseTag()), 0xFBFFFE89u);  // nothing open any more
  EndPage();
  Close();

  const std::string tree = Struct();
  // Each element once, nested under its parent (indentation grows).
  EXPECT_EQ(tree.find("Warning"), std::string::npos) << tree;
  const std::size_t sect = tree.find("Document");
  const std::size_t h1 = tree.find("H1");
  const std::size_t p = tree.find("P ", h1);
  const std::size_t span = tree.find("Span");
  ASSERT_NE(sect, std::string::npos) << tree;
  ASSERT_NE(h1, std::string::npos) << tree;
  ASSERT_NE(span, std::string::npos) << tree;
  EXPECT_LT(sect, h1);
  EXPECT_LT(h1, p);
  EXPECT_LT(p, span);
  EXPECT_EQ(tree.find("Span", span + 1), std::string::npos) << "listed twice:\n" << tree;
  EXPECT_NE(tree.find("Chapter one"), std::string::npos) << tree;
  EXPECT_NE(tree.find("Inner span"), std::string::npos) << tree;
  EXPECT_EQ(tree.find("Page 1"), std::string::npos) << "artifact in the tree:\n" << tree;

  const std::string qdf = Qdf(path);
  EXPECT_NE(qdf.find("/Document<</MCID 0>>BDC"), std::string::npos);
  EXPECT_NE(qdf.find("/H1<</MCID 1>>BDC"), std::string::npos);
  EXPECT_NE(qdf.find("/P<</MCID 2>>BDC"), std::string::npos);
  EXPECT_NE(qdf.find("/Span<</MCID 3>>BDC"), std::string::npos);
  EXPECT_NE(qdf.find("/Artifact\nBMC"), std::string::npos);
  EXPECT_NE(qdf.find("/MarkInfo"), std::string::npos);
  EXPECT_NE(qdf.find("/StructParents 0"), std::string::npos);
  EXPECT_NE(qdf.find("/Tabs /S"), std::string::npos);
}

// A template's marked content counts its own MCIDs and gets a parent-tree
// key of its own; the page's count goes on around it.
TEST_F(Tagged, TemplatesCountTheirOwnMarkedContent) {
  Begin("tagged_template.pdf");
  ASSERT_EQ(pdf.CreateStructureTree(), 0);
  Page();
  Text(Tarvoni::btP, "Written first", 700);
  const std::int32_t tpl = pdf.BeginTemplate(200, 100);
  ASSERT_GE(tpl, 0);
  ASSERT_GE(pdf.SetFontA("Helvetica", 0, 12, false, cp1252), 0);
  Text(Tarvoni::btFigure, "In a template", 50);
  ASSERT_EQ(pdf.EndTemplate(), 0);
  ASSERT_EQ(pdf.PlaceTemplate(tpl, 50, 300, 0, 0), 0);
  // The template ended without a font chosen for the page.
  ASSERT_GE(pdf.SetFontA("Helvetica", 0, 12, false, cp1252), 0);
  Text(Tarvoni::btP, "Added later", 600);
  EndPage();
  Close();
  const std::string qdf = Qdf(path);
  EXPECT_NE(qdf.find("/P<</MCID 0>>BDC"), std::string::npos);
  EXPECT_NE(qdf.find("/P<</MCID 1>>BDC"), std::string::npos);
  EXPECT_NE(qdf.find("/Figure<</MCID 0>>BDC"), std::string::npos);
  EXPECT_NE(qdf.find("/StructParents 1"), std::string::npos);  // the template's key
  EXPECT_NE(qdf.find("/ParentTreeNextKey 2"), std::string::npos);
  const std::string tree = Struct();
  EXPECT_NE(tree.find("Written first"), std::string::npos) << tree;
  EXPECT_NE(tree.find("Added later"), std::string::npos) << tree;
}

// A template that ends with a tag still open is refused as a page is: the
// tag is reported (fatal, the document ends) rather than closed behind the
// caller's back, which would leave its element without the rest of its
// content.
TEST_F(Tagged, TemplateEndedWithATagOpenIsReported) {
  std::vector<std::string> reported;
  pdf.SetOnErrorProc(&reported, [](const void* data, std::int32_t, const char* message, std::int32_t) -> std::int32_t {
    static_cast<std::vector<std::string>*>(const_cast<void*>(data))->push_back(message);
    return 0;
  });
  Begin("tagged_template_open_tag.pdf");
  ASSERT_EQ(pdf.CreateStructureTree(), 0);
  Page();
  ASSERT_GE(pdf.BeginTemplate(200, 100), 0);
  ASSERT_GE(pdf.SetFontA("Helvetica", 0, 12, false, cp1252), 0);
  ASSERT_EQ(pdf.OpenTagA(Tarvoni::btFigure, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(pdf.WriteTextA(10, 50, "In a template"), 0);
  EXPECT_EQ(U(pdf.EndTemplate()), 0xDFFFFE87u);
  EXPECT_EQ(reported, std::vector<std::string>{
                          "EndTemplate: Open tag found! All tags must be closed before closing a page or template!"});
  EXPECT_EQ(pdf.HaveOpenDoc(), 0);
}

// The structure tree walked by pikepdf (struct_annots.py): one line per
// annotation with the type of the element holding it, then the faults.
std::string AnnotsInTree(const std::string& path) {
  return RunTool("/usr/bin/python3 '" TARVONI_TESTS_DIR "/tarvoni/api/struct_annots.py' '" + path + "' 2>&1");
}

// Annotations, links and field widgets made in tagged output enter the
// structure tree: inside the element open where they are made (a Link
// element takes the links made inside it), at the root when none is open,
// each once, with its /StructParent leading back to its element; pop-ups
// stay out.
TEST_F(Tagged, NewAnnotationsAndWidgetsEnterTheTree) {
  Begin("tagged_annots.pdf");
  ASSERT_EQ(pdf.CreateStructureTree(), 0);
  Page();
  ASSERT_EQ(pdf.OpenTagA(Tarvoni::btDocument, "en", nullptr, nullptr), 0);
  Text(Tarvoni::btP, "Introduction", 700);
  ASSERT_GE(pdf.TextAnnotA(300, 700, 20, 20, "me", "a note", 0, false), 0) << pdf.GetErrorMessage();
  ASSERT_EQ(pdf.OpenTagA(Tarvoni::btLink, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(pdf.WriteTextA(50, 650, "a link on two lines"), 0);
  ASSERT_GE(pdf.WebLinkA(50, 650, 100, 14, "https://example.com/"), 0) << pdf.GetErrorMessage();
  ASSERT_GE(pdf.WebLinkA(50, 636, 100, 14, "https://example.com/"), 0) << pdf.GetErrorMessage();
  ASSERT_EQ(pdf.CloseTag(), 0);
  ASSERT_GE(pdf.CreateTextField("name", -1, false, 0, 50, 600, 150, 20), 0) << pdf.GetErrorMessage();
  ASSERT_EQ(pdf.CloseTag(), 0);
  ASSERT_GE(pdf.CircleOrSquareAnnotA(false, 50, 400, 100, 100, 1, 0, 0, 0, "", "", ""), 0);
  EndPage();
  Page();
  ASSERT_GE(pdf.CreateCheckBox("agree", "Yes", true, -1, 50, 700, 20, 20), 0) << pdf.GetErrorMessage();
  EndPage();
  Close();
  EXPECT_EQ(AnnotsInTree(path), "Text Annot\nLink Link\nLink Link\nWidget Form\nSquare Annot\nWidget Form\n");
  const std::string qdf = Qdf(path);
  EXPECT_NE(qdf.find("/Type /OBJR"), std::string::npos);
  EXPECT_NE(qdf.find("/ParentTreeNextKey 8"), std::string::npos) << "two page keys and six annotation keys";
  const std::string tree = RunTool("pdfinfo -struct '" + path + "'");
  EXPECT_NE(tree.find("Link"), std::string::npos) << tree;
  EXPECT_NE(tree.find("Form"), std::string::npos) << tree;
}

// A page takes its parent-tree key when its content opens, before any
// annotation placed on it and whether or not anything on it is tagged: the
// keys follow the order pages and annotations come in, each leading to its
// own entry (an empty array for a page without marked content).
TEST_F(Tagged, PagesTakeTheirParentTreeKeysWhenTheirContentOpens) {
  Begin("tagged_keys.pdf");
  ASSERT_EQ(pdf.CreateStructureTree(), 0);
  Page();
  ASSERT_EQ(pdf.MoveTo(50, 50), 0);
  ASSERT_EQ(pdf.LineTo(200, 50), 0);
  ASSERT_EQ(pdf.StrokePath(), 0);
  ASSERT_GE(pdf.WebLinkA(50, 650, 100, 14, "https://example.com/a"), 0) << pdf.GetErrorMessage();
  EndPage();
  Page();
  ASSERT_GE(pdf.WebLinkA(50, 650, 100, 14, "https://example.com/b"), 0) << pdf.GetErrorMessage();
  Text(Tarvoni::btP, "Tagged text", 700);
  EndPage();
  Close();
  const std::string script =
      "import sys, pikepdf\n"
      "pdf = pikepdf.open(sys.argv[1])\n"
      "root = pdf.Root.StructTreeRoot\n"
      "for page in pdf.pages:\n"
      "    print('page', page.obj.get('/StructParents'),\n"
      "          [int(a.StructParent) for a in page.obj.get('/Annots', [])])\n"
      "nums = root.ParentTree.Nums\n"
      "for i in range(0, len(nums), 2):\n"
      "    v = nums[i + 1]\n"
      "    print(int(nums[i]), [str(e.S) for e in v] if isinstance(v, pikepdf.Array) else str(v.S))\n"
      "print('next', root.ParentTreeNextKey)\n";
  EXPECT_EQ(RunTool("/usr/bin/python3 -c \"$(cat <<'PYEOF'\n" + script + "PYEOF\n)\" '" + path + "' 2>&1"),
            "page 0 [1]\n"
            "page 2 [3]\n"
            "0 []\n"
            "1 /Link\n"
            "2 ['/P']\n"
            "3 /Link\n"
            "next 4\n");
}

// A path still being built when a tag closes, a tag opens or an annotation
// enters the tree is stroked where it stands, inside the tag it was built
// in; nothing is left to be dropped at the end of the page.
TEST_F(Tagged, PathPendingAtATagBoundaryIsStrokedInsideItsTag) {
  Begin("tagged_pending_path.pdf");
  ASSERT_EQ(pdf.CreateStructureTree(), 0);
  Page();
  ASSERT_EQ(pdf.OpenTagA(Tarvoni::btFigure, nullptr, "a line", nullptr), 0);
  ASSERT_EQ(pdf.MoveTo(10, 10), 0);
  ASSERT_EQ(pdf.LineTo(20, 20), 0);
  ASSERT_EQ(pdf.CloseTag(), 0);
  ASSERT_EQ(pdf.MoveTo(30, 30), 0);
  ASSERT_EQ(pdf.LineTo(40, 40), 0);
  ASSERT_EQ(pdf.OpenTagA(Tarvoni::btFigure, nullptr, "a second line", nullptr), 0);
  ASSERT_EQ(pdf.MoveTo(50, 50), 0);
  ASSERT_EQ(pdf.LineTo(60, 60), 0);
  ASSERT_EQ(pdf.CloseTag(), 0);
  ASSERT_EQ(pdf.MoveTo(70, 70), 0);
  ASSERT_EQ(pdf.LineTo(80, 80), 0);
  ASSERT_GE(pdf.TextAnnotA(300, 700, 20, 20, "me", "a note", 0, false), 0) << pdf.GetErrorMessage();
  EndPage();
  Close();
  const std::string qdf = Qdf(path);
  EXPECT_NE(qdf.find("/Figure<</MCID 0>>BDC\n0 G\n10 10 m\n20 20 l\nS\nEMC\n"), std::string::npos) << qdf;
  EXPECT_NE(qdf.find("\n30 30 m\n40 40 l\nS\n/Figure<</MCID 1>>BDC\n50 50 m\n60 60 l\nS\nEMC\n"
                     "70 70 m\n80 80 l\nS\n"),
            std::string::npos)
      << qdf;
}

// An image drawn outside any tag of a tagged document is a figure of its
// own; one drawn inside a tag belongs to that tag.
TEST_F(Tagged, ImageOutsideAnyTagIsAFigureOfItsOwn) {
  Begin("tagged_image.pdf");
  ASSERT_EQ(pdf.CreateStructureTree(), 0);
  Page();
  const std::uint8_t gray[4] = {0, 80, 160, 240};  // 2 x 2, rows padded to four bytes
  const std::uint8_t rows[8] = {gray[0], gray[1], 0, 0, gray[2], gray[3], 0, 0};
  ASSERT_GE(pdf.InsertRawImage(rows, 8, 256, 2, 2, 10, 20, 30, 40), 0) << pdf.GetErrorMessage();
  ASSERT_EQ(pdf.OpenTagA(Tarvoni::btP, nullptr, nullptr, nullptr), 0);
  ASSERT_GE(pdf.InsertRawImage(rows, 8, 256, 2, 2, 100, 20, 30, 40), 0) << pdf.GetErrorMessage();
  ASSERT_EQ(pdf.CloseTag(), 0);
  EndPage();
  Close();
  const std::string qdf = Qdf(path);
  const std::size_t figure = qdf.find("/Figure<</MCID 0>>BDC\nq\n30 0 0 40 10 20 cm\n");
  ASSERT_NE(figure, std::string::npos) << qdf;
  EXPECT_NE(qdf.find(" Do\nQ\nEMC\n/P<</MCID 1>>BDC\nq\n30 0 0 40 100 20 cm\n", figure), std::string::npos) << qdf;
  // One figure: one marked-content sequence and one element.
  EXPECT_EQ(qdf.find("/Figure<<", figure + 1), std::string::npos) << qdf;
  const std::size_t element = qdf.find("/S /Figure");
  ASSERT_NE(element, std::string::npos) << qdf;
  EXPECT_EQ(qdf.find("/S /Figure", element + 1), std::string::npos) << qdf;
  const std::string tree = RunTool("pdfinfo -struct '" + path + "'");
  EXPECT_NE(tree.find("Figure"), std::string::npos) << tree;
}

// Text shown outside any tag of a tagged document is a paragraph of its
// own; text inside a tag belongs to that tag.
TEST_F(Tagged, TextOutsideAnyTagIsAParagraphOfItsOwn) {
  Begin("tagged_loose_text.pdf");
  ASSERT_EQ(pdf.CreateStructureTree(), 0);
  Page();
  ASSERT_EQ(pdf.WriteTextA(50, 700, "Loose text"), 0);
  Text(Tarvoni::btH1, "Heading", 650);
  EndPage();
  Close();
  const std::string qdf = Qdf(path);
  const std::size_t p = qdf.find("/P<</MCID 0>>BDC\nBT\n");
  ASSERT_NE(p, std::string::npos) << qdf;
  EXPECT_NE(qdf.find("ET\nEMC\n/H1<</MCID 1>>BDC\nBT\n", p), std::string::npos) << qdf;
  EXPECT_EQ(qdf.find("/P<<", p + 1), std::string::npos) << qdf;
  const std::string tree = Struct();
  const std::size_t para = tree.find("\nP (");
  ASSERT_NE(para, std::string::npos) << tree;
  EXPECT_LT(para, tree.find("Loose text")) << tree;
  EXPECT_LT(tree.find("Loose text"), tree.find("\nH1 (")) << tree;
}

// Elements given IDs are listed in the root's /IDTree under those IDs
// (sorted, as name trees are), and a file associated with an open element
// is its /AF; pikepdf reads both back. An ID names one element only.
TEST_F(Tagged, ElementsCarryIDsAndAssociatedFiles) {
  Begin("tagged_ids.pdf");
  const std::string csv = "x,y\n1,2\n";
  const std::int32_t file = pdf.AttachFileExA(csv.data(), static_cast<std::uint32_t>(csv.size()), "data.csv", "", true);
  ASSERT_GE(file, 0) << pdf.GetErrorMessage();
  ASSERT_EQ(pdf.CreateStructureTree(), 0);
  Page();
  EXPECT_EQ(U(pdf.SetTagID("early")), 0xFBFFFE89u);  // nothing open
  ASSERT_EQ(pdf.OpenTagA(Tarvoni::btDocument, "en", nullptr, nullptr), 0);
  ASSERT_EQ(pdf.OpenTagA(Tarvoni::btFigure, nullptr, "A chart", nullptr), 0);
  ASSERT_EQ(pdf.SetTagID("fig-1"), 0) << pdf.GetErrorMessage();
  ASSERT_EQ(pdf.AssociateEmbFileWithTag(Tarvoni::arSource, static_cast<std::uint32_t>(file)), 0)
      << pdf.GetErrorMessage();
  EXPECT_EQ(pdf.AssociateEmbFileWithTag(Tarvoni::arSource, 99), Tarvoni::EngineErr::kInvalidHandle);
  ASSERT_EQ(pdf.Rectangle(50, 600, 100, 80, 3), 0);  // filled
  ASSERT_EQ(pdf.CloseTag(), 0);
  ASSERT_EQ(pdf.OpenTagA(Tarvoni::btP, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(pdf.SetTagID("a-para"), 0);
  EXPECT_EQ(pdf.SetTagID("fig-1"), Tarvoni::EngineErr::kInvalidValue);  // the figure's
  EXPECT_EQ(pdf.SetTagID(""), Tarvoni::EngineErr::kNullString);
  ASSERT_EQ(pdf.WriteTextA(50, 550, "Caption text"), 0);
  ASSERT_EQ(pdf.CloseTag(), 0);
  ASSERT_EQ(pdf.CloseTag(), 0);
  EndPage();
  Close();
  const std::string script =
      "import sys, pikepdf\n"
      "pdf = pikepdf.open(sys.argv[1])\n"
      "root = pdf.Root.StructTreeRoot\n"
      "names = root.IDTree.Names\n"
      "for i in range(0, len(names), 2):\n"
      "    e = names[i + 1]\n"
      "    print(bytes(names[i]).decode(), e.S, bytes(e.ID).decode(), e.get('/Alt'))\n"
      "    for f in e.get('/AF', []):\n"
      "        print(' AF', f.AFRelationship, f.F, f.EF.F.read_bytes().decode().replace('\\n', ';'))\n";
  EXPECT_EQ(RunTool("/usr/bin/python3 -c \"$(cat <<'PYEOF'\n" + script + "PYEOF\n)\" '" + path + "' 2>&1"),
            "a-para /P a-para None\n"
            "fig-1 /Figure fig-1 A chart\n"
            " AF /Source data.csv x,y;1,2;\n");
}

// The root's /K and /IDTree are objects of their own, and an element's
// associated files come right after its /Type. The IDs are strings of the
// ID tree's object: in an encrypted file they read back as they were set.
TEST_F(Tagged, RootKidsAndIDTreeAreObjectsOfTheirOwn) {
  path = TmpPath("tagged_root_objects.pdf");
  ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
  ASSERT_EQ(pdf.SetCompressionLevel(0), 0);
  const std::string csv = "x,y\n";
  const std::int32_t file = pdf.AttachFileExA(csv.data(), static_cast<std::uint32_t>(csv.size()), "data.csv", "", true);
  ASSERT_GE(file, 0) << pdf.GetErrorMessage();
  ASSERT_EQ(pdf.CreateStructureTree(), 0);
  Page();
  ASSERT_EQ(pdf.OpenTagA(Tarvoni::btDocument, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(pdf.SetTagID("doc"), 0);
  ASSERT_EQ(pdf.AssociateEmbFileWithTag(Tarvoni::arData, static_cast<std::uint32_t>(file)), 0);
  ASSERT_EQ(pdf.OpenTagA(Tarvoni::btP, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(pdf.SetTagID("inner"), 0);
  ASSERT_EQ(pdf.WriteTextA(50, 700, "Inside"), 0);
  ASSERT_EQ(pdf.CloseTag(), 0);
  ASSERT_EQ(pdf.CloseTag(), 0);
  Text(Tarvoni::btP, "After", 650);
  EndPage();
  ASSERT_EQ(pdf.CloseFileEx("", "owner", 3, 0), 0) << pdf.GetErrorMessage();
  std::string out;
  EXPECT_TRUE(QpdfCheck(path, &out)) << out;
  const std::string raw = ReadFile(path);
  EXPECT_NE(raw.find("/Type/StructElem/AF["), std::string::npos);
  const std::string script =
      "import sys, pikepdf\n"
      "pdf = pikepdf.open(sys.argv[1])\n"
      "root = pdf.Root.StructTreeRoot\n"
      "print(root.K.is_indirect, [str(e.S) for e in root.K])\n"
      "names = root.IDTree.Names\n"
      "print(root.IDTree.is_indirect)\n"
      "for i in range(0, len(names), 2):\n"
      "    print(bytes(names[i]).decode(), bytes(names[i + 1].ID).decode(), names[i + 1].S)\n";
  EXPECT_EQ(RunTool("/usr/bin/python3 -c \"$(cat <<'PYEOF'\n" + script + "PYEOF\n)\" '" + path + "' 2>&1"),
            "True ['/Document', '/P']\n"
            "True\n"
            "doc doc /Document\n"
            "inner inner /P\n");
}

// Without a structure tree nothing is recorded and no key is written.
TEST_F(Tagged, AnnotationsOfUntaggedOutputHaveNoStructParent) {
  Begin("tagged_none.pdf");
  Page();
  ASSERT_GE(pdf.WebLinkA(50, 650, 100, 14, "https://example.com/"), 0);
  ASSERT_GE(pdf.CreateTextField("plain", -1, false, 0, 50, 600, 150, 20), 0);
  EndPage();
  Close();
  const std::string text = Qdf(path);
  EXPECT_EQ(text.find("/StructParent"), std::string::npos);
  EXPECT_EQ(text.find("/StructTreeRoot"), std::string::npos);
}

TEST_F(Tagged, TreeWithoutTaggedContentIsNotWritten) {
  Begin("tagged_empty.pdf");
  ASSERT_EQ(pdf.CreateStructureTree(), 0);
  Page();
  ASSERT_EQ(pdf.OpenTagA(Tarvoni::btArtifact, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(pdf.CloseTag(), 0);
  EndPage();
  Close();
  const std::string text = ReadFile(path);
  EXPECT_EQ(text.find("/StructTreeRoot"), std::string::npos);
  EXPECT_EQ(text.find("/MarkInfo"), std::string::npos);
  EXPECT_EQ(text.find("/StructParents"), std::string::npos);
}

TEST_F(Tagged, RefusalsNameTheirCause) {
  Begin("tagged_refusals.pdf");
  EXPECT_EQ(U(pdf.OpenTagA(Tarvoni::btP, nullptr, nullptr, nullptr)), 0xFBFFFF9Cu);  // no page
  Page();
  EXPECT_EQ(U(pdf.OpenTagA(Tarvoni::btP, nullptr, nullptr, nullptr)), 0xFBFFFE88u);  // no tree
  ASSERT_EQ(pdf.CreateStructureTree(), 0);
  // Tags go into content begun with the tree.
  EndPage();
  Page();
  EXPECT_EQ(U(pdf.OpenTagA(37, nullptr, nullptr, nullptr)), 0xF7FFFF16u);
  EXPECT_EQ(U(pdf.OpenTagA(-1, nullptr, nullptr, nullptr)), 0xF7FFFF16u);
  // 63 levels open, the 64th is refused and leaves the content balanced.
  for (int level = 1; level <= 63; ++level)
    ASSERT_EQ(pdf.OpenTagA(level % 2 ? Tarvoni::btDiv : Tarvoni::btArtifact, nullptr, nullptr, nullptr), 0)
        << level;
  EXPECT_EQ(U(pdf.OpenTagA(Tarvoni::btDiv, nullptr, nullptr, nullptr)), 0xBFFFFE52u);
  ASSERT_EQ(pdf.WriteTextA(50, 700, "deep"), 0);
  for (int level = 1; level <= 63; ++level) ASSERT_EQ(pdf.CloseTag(), 0) << level;
  EXPECT_EQ(U(pdf.CloseTag()), 0xFBFFFE89u);
  EndPage();
  Close();
  const std::string tree = RunTool("pdfinfo -struct '" + path + "'");
  EXPECT_NE(tree.find("Div"), std::string::npos) << tree;
}

// An artifact creates no element: it opens at any depth, also below the 63
// levels of elements, and the elements inside it are still refused there.
TEST_F(Tagged, ArtifactsOpenBelowTheDeepestElement) {
  Begin("tagged_deep_artifact.pdf");
  ASSERT_EQ(pdf.CreateStructureTree(), 0);
  Page();
  for (int level = 1; level <= 63; ++level)
    ASSERT_EQ(pdf.OpenTagA(Tarvoni::btDiv, nullptr, nullptr, nullptr), 0) << level;
  ASSERT_EQ(pdf.OpenTagA(Tarvoni::btArtifact, nullptr, nullptr, nullptr), 0) << pdf.GetErrorMessage();
  ASSERT_EQ(pdf.OpenTagA(Tarvoni::btArtifact, nullptr, nullptr, nullptr), 0) << pdf.GetErrorMessage();
  EXPECT_EQ(U(pdf.OpenTagA(Tarvoni::btP, nullptr, nullptr, nullptr)), 0xBFFFFE52u);
  ASSERT_EQ(pdf.WriteTextA(50, 700, "running header"), 0);
  for (int level = 1; level <= 65; ++level) ASSERT_EQ(pdf.CloseTag(), 0) << level;
  EXPECT_EQ(U(pdf.CloseTag()), 0xFBFFFE89u);
  EndPage();
  Close();
  const std::string qdf = Qdf(path);
  EXPECT_NE(qdf.find("/Artifact\nBMC\n/Artifact\nBMC\n"), std::string::npos) << qdf;
}

// A page begun before CreateStructureTree stays untagged: its tags and its
// text outside them write nothing and record no element. The next page is
// tagged.
TEST_F(Tagged, ContentBegunBeforeTheTreeStaysUntagged) {
  Begin("tagged_late_tree.pdf");
  Page();
  ASSERT_EQ(pdf.CreateStructureTree(), 0);
  ASSERT_EQ(pdf.OpenTagA(Tarvoni::btH1, nullptr, "heading", nullptr), 0);
  ASSERT_EQ(pdf.WriteTextA(50, 700, "Early heading"), 0);
  ASSERT_EQ(pdf.CloseTag(), 0);
  ASSERT_EQ(pdf.CloseTag(), 0);  // nothing open and nothing to close
  ASSERT_EQ(pdf.WriteTextA(50, 650, "Early loose text"), 0);
  EndPage();
  Page();
  Text(Tarvoni::btP, "Tagged paragraph", 700);
  EXPECT_EQ(U(pdf.CloseTag()), 0xFBFFFE89u);
  EndPage();
  Close();
  const std::string qdf = Qdf(path);
  const std::size_t second = qdf.find("%% Contents for page 2");
  ASSERT_NE(second, std::string::npos) << qdf;
  const std::string first = qdf.substr(0, second);
  EXPECT_EQ(first.find("BDC"), std::string::npos) << first;
  EXPECT_EQ(first.find("EMC"), std::string::npos) << first;
  EXPECT_NE(qdf.find("MCID 0", second), std::string::npos);
  const std::string tree = Struct();
  EXPECT_NE(tree.find("Tagged paragraph"), std::string::npos) << tree;
  EXPECT_EQ(tree.find("Early"), std::string::npos) << tree;
  EXPECT_EQ(tree.find("H1"), std::string::npos) << tree;
}

// Annotations and widgets placed on a page begun before CreateStructureTree
// stay out of the tree like the page's content; those of the next page enter.
TEST_F(Tagged, AnnotationsOnContentBegunBeforeTheTreeStayOut) {
  Begin("tagged_late_annots.pdf");
  Page();
  ASSERT_EQ(pdf.CreateStructureTree(), 0);
  ASSERT_GE(pdf.TextAnnotA(300, 700, 20, 20, "me", "early note", 0, false), 0) << pdf.GetErrorMessage();
  ASSERT_GE(pdf.CreateTextField("early", -1, false, 0, 50, 600, 150, 20), 0) << pdf.GetErrorMessage();
  EndPage();
  Page();
  Text(Tarvoni::btP, "Tagged paragraph", 700);
  ASSERT_GE(pdf.WebLinkA(50, 650, 100, 14, "https://example.com/"), 0) << pdf.GetErrorMessage();
  EndPage();
  Close();
  // The untagged page's note and widget are in no element.
  const std::string annots = AnnotsInTree(path);
  EXPECT_EQ(annots.substr(0, annots.find("missing")), "Text -\nWidget -\nLink Link\n") << annots;
  const std::string qdf = Qdf(path);
  std::size_t keys = 0;
  for (std::size_t at = qdf.find("/StructParent "); at != std::string::npos; at = qdf.find("/StructParent ", at + 1))
    ++keys;
  EXPECT_EQ(keys, 1u) << "only the link has a key";
  EXPECT_NE(qdf.find("/ParentTreeNextKey 2"), std::string::npos) << "the second page's key and the link's key";
}

TEST_F(Tagged, DroppedTreeDisablesTagging) {
  ASSERT_EQ(pdf.CreateStructureTree(), 0);
  pdf.DropStructureTree();
  EXPECT_FALSE(pdf.GetIsTaggingEnabled());
  EXPECT_EQ(U(pdf.CreateStructureTree()), 0xEFFFFE63u);
}

// Tagged pages 1 to 3 with beads of one thread on each; page 2 is deleted
// and pages 1 and 2 exchanged: the tree keeps the other pages' elements, the
// thread the other beads, and both point at the right pages.
TEST_F(Tagged, DeletingAndExchangingPagesKeepsTreeAndThreadsConsistent) {
  Begin("tagged_pages.pdf");
  ASSERT_EQ(pdf.CreateStructureTree(), 0);
  ASSERT_EQ(pdf.CreateArticleThreadA("Story"), 0);
  const char* texts[] = {"First page", "Second page", "Third page"};
  for (int i = 0; i < 3; ++i) {
    Page();
    Text(Tarvoni::btP, texts[i], 700);
    ASSERT_EQ(pdf.AddArticle(50, 100 + 10 * i, 200, 300), 0);
    EndPage();
  }
  ASSERT_EQ(pdf.DeletePage(2), 2);
  ASSERT_EQ(pdf.ExchangePages(1, 2), 0);
  Close();

  const std::string tree = Struct();
  EXPECT_NE(tree.find("First page"), std::string::npos) << tree;
  EXPECT_NE(tree.find("Third page"), std::string::npos) << tree;
  EXPECT_EQ(tree.find("Second page"), std::string::npos) << tree;
  EXPECT_LT(tree.find("First page"), tree.find("Third page"));  // reading order of the tree

  // Each page's text is where its element says.
  EXPECT_NE(RunTool("pdftotext -f 1 -l 1 '" + path + "' -").find("Third page"), std::string::npos);
  // Two beads left, linked into a ring; the bead of "Third page" (now page
  // 1) is the second of the thread.
  const std::string text = ReadFile(path);
  EXPECT_NE(text.find("/Threads "), std::string::npos);
  EXPECT_NE(text.find("/R[50 100 250 400]"), std::string::npos);
  EXPECT_NE(text.find("/R[50 120 250 420]"), std::string::npos);
  EXPECT_EQ(text.find("/R[50 110 250 410]"), std::string::npos);
  const std::string qdf = Qdf(path);
  const std::size_t page1 = qdf.find("%% Page 1");
  const std::size_t page2 = qdf.find("%% Page 2");
  ASSERT_NE(page1, std::string::npos);
  ASSERT_NE(page2, std::string::npos);
  // Each page lists one bead, and each bead points back at its page.
  EXPECT_NE(qdf.find("/B [", page1), std::string::npos);
  EXPECT_LT(qdf.find("/B [", page1), page2);
  EXPECT_NE(qdf.find("/B [", page2), std::string::npos);
}

TEST_F(Tagged, ThreadWithOneBeadRingsToItselfAndEmptyThreadsAreDropped) {
  Begin("threads_single.pdf");
  EXPECT_EQ(U(pdf.AddArticle(0, 0, 10, 10)), 0xFBFFFF9Cu);  // no page
  Page();
  EXPECT_EQ(U(pdf.AddArticle(0, 0, 10, 10)), 0xFBFFFF39u);  // no thread
  ASSERT_EQ(pdf.CreateArticleThreadW(W(u"Empty")), 0);
  ASSERT_EQ(pdf.CreateArticleThreadA(""), 1);
  ASSERT_EQ(pdf.AddArticle(10, 20, 100, 50), 0);
  EndPage();
  Close();
  const std::string qdf = Qdf(path);
  // The empty thread is gone; the other writes its empty title.
  EXPECT_EQ(qdf.find("Empty"), std::string::npos);
  EXPECT_NE(qdf.find("/I <<\n    /Title ()"), std::string::npos) << qdf;
  // One bead: its next and previous bead are itself.
  const std::string text = ReadFile(path);
  const std::size_t rect = text.find("/R[10 20 110 70]");
  ASSERT_NE(rect, std::string::npos);
  const std::size_t header = text.rfind(" 0 obj", rect);
  const std::size_t start = text.rfind('\r', header - 1);
  const std::string number = text.substr(start + 1, header - start - 1);
  EXPECT_NE(text.find("/N " + number + " 0 R", header), std::string::npos) << number;
  EXPECT_NE(text.find("/V " + number + " 0 R", header), std::string::npos) << number;
}

// A bead covers the rectangle a link of the same coordinates covers: the
// user matrix and a page turned with SetOrientationEx apply to both.
TEST_F(Tagged, BeadRectanglesFollowTheCoordinatesOfAnnotations) {
  Begin("threads_coords.pdf");
  ASSERT_EQ(pdf.CreateArticleThreadA("Story"), 0);
  struct Case {
    const char* name;
    double scale;
    std::int32_t orientation;
    std::int32_t pageCoords;
  } cases[] = {{"scaled", 2, 0, 0}, {"turned", 1, 90, 0}, {"top-down scaled", 1.5, 0, 1}};
  for (const Case& c : cases) {
    Page();
    if (c.orientation) {
      ASSERT_EQ(pdf.SetOrientationEx(c.orientation), 0);
    }
    ASSERT_EQ(pdf.SetPageCoords(c.pageCoords), 0);
    if (c.scale != 1) {
      ASSERT_EQ(pdf.ScaleCoords(c.scale, c.scale), 0);
    }
    ASSERT_EQ(pdf.AddArticle(50, 60, 100, 200), 0) << c.name;
    ASSERT_GE(pdf.WebLinkA(50, 60, 100, 200, "https://example.org/"), 0) << c.name;
    EndPage();
  }
  ASSERT_EQ(pdf.SetPageCoords(0), 0);
  Close();
  // One bead and one link per page, in page order.
  const std::string qdf = Qdf(path);
  std::vector<std::string> beads, links;
  // The numbers of an array, one space apart.
  auto numbers = [&](std::size_t at) {
    std::istringstream in(qdf.substr(at, qdf.find(']', at) - at));
    std::string all, number;
    while (in >> number) all += (all.empty() ? "" : " ") + number;
    return all;
  };
  for (std::size_t at = qdf.find("/R ["); at != std::string::npos; at = qdf.find("/R [", at + 1))
    beads.push_back(numbers(at + 4));
  for (std::size_t at = qdf.find("/Rect ["); at != std::string::npos; at = qdf.find("/Rect [", at + 1))
    links.push_back(numbers(at + 7));
  ASSERT_EQ(beads.size(), 3u) << qdf;
  EXPECT_EQ(beads, links);
  EXPECT_EQ(beads[0], "100 120 300 520");
}

TEST(Threads, NoDocumentInMemoryIsReported) {
  CPDF pdf;
  EXPECT_EQ(U(pdf.CreateArticleThreadA("t")), 0xDFFFFF9Au);
}

} // namespace

}  // namespace tagged_content_test
