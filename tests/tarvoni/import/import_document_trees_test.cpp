// The document-level trees of an import file come through whole: page
// labels keep keys of their own, name trees under keys of their own are
// kept under those keys, named pages and page templates come with the
// forms, document scripts come with their own flag and, being JavaScript
// actions, only where JavaScript actions are imported, and
// bookmarks keep the structure elements they name.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "hand_made_files.h"
#include "import_fixture.h"
#include "tagged_source.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/reader/reader_test_support.h"

namespace import_document_trees_test {

using namespace Tarvoni;
using hand_made_files::Pike;
using import_fixture::kImportAll;
using ReaderTest::MakePdf;
using ReaderTest::TObject;

namespace {

constexpr std::uint32_t ifJavaScript = 0x2000;
constexpr std::uint32_t ifJSActions = 0x4000;
constexpr std::uint32_t ifFormFields = 0x1000000;

// A python expression over `pdf`: the catalog's name trees, each a sorted
// list of its names with their values (dictionaries as sorted key lists,
// pages by their position, other values as text). /Resources is left out:
// the writer gives every page a resource dictionary, an empty one too.
const char* const kNameTrees =
    "(lambda show: sorted((str(k), sorted((str(n), show(v)) for n, v in pikepdf.NameTree(pdf.Root.Names[k]).items()))"
    " for k in pdf.Root.get('/Names', {}).keys()))"
    "(lambda v: ([p.objgen for p in pdf.pages].index(v.objgen) if v.objgen in [p.objgen for p in pdf.pages]"
    " else sorted((str(k), '<<>>' if isinstance(x, (pikepdf.Dictionary, pikepdf.Stream)) else"
    " str(list(x)) if isinstance(x, pikepdf.Array) else str(x))"
    " for k, x in v.items() if k != '/Resources')) if isinstance(v, (pikepdf.Dictionary, pikepdf.Stream))"
    " else str(v))";

std::string TreesDocument() {
  const std::vector<TObject> objects = {
      {1, "<< /Type /Catalog /Pages 2 0 R /Names << /MyTree << /Names [(alpha) 10 0 R (beta) (plain text)] >> "
          "/Pages << /Names [(first) 3 0 R] >> /Templates << /Names [(stamp) 20 0 R] >> "
          "/JavaScript << /Names [(init) 30 0 R] >> >> >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>"},
      {4, import_fixture::Stream("", "0 0 m 10 10 l S")},
      {10, "<< /Kind /Custom /Size 3 >>"},
      {20, "<< /Type /Template /MediaBox [0 0 100 50] /Contents 21 0 R /Rotate 90 /Own (kept) >>"},
      {21, import_fixture::Stream("", "1 0 0 rg 0 0 100 50 re f")},
      {30, "<< /S /JavaScript /JS (app.alert\\(1\\);) >>"},
  };
  return MakePdf(objects);
}

class ImportDocumentTrees : public import_fixture::ImportDocumentTest {
 protected:
  ImportDocumentTrees() : ImportDocumentTest("import_document_trees_") {}
};

// The trees of the source as pikepdf reads them, the trees that come with
// each set of flags, and what the log says of the others.
TEST_F(ImportDocumentTrees, NameTreesComeWithTheirFlags) {
  const std::string source = Source("trees.pdf", TreesDocument());
  const std::string all = Pike(source, kNameTrees);
  const std::string scripts = "('/JavaScript', [('init', [('/JS', 'app.alert(1);'), ('/S', '/JavaScript')])])";
  const std::string own = "('/MyTree', [('alpha', [('/Kind', '/Custom'), ('/Size', '3')]), ('beta', 'plain text')])";
  const std::string pages = "('/Pages', [('first', 0)])";
  const std::string templates =
      "('/Templates', [('stamp', [('/Contents', '<<>>'), ('/MediaBox', '[0, 0, 100, 50]'), ('/Own', 'kept'), "
      "('/Rotate', '90'), ('/Type', '/Template')])])";
  EXPECT_EQ(all, "[" + scripts + ", " + own + ", " + pages + ", " + templates + "]\n");
  struct TCase {
    std::uint32_t Flags;
    std::string Trees;     // what the output holds
    const char* Message;   // a log entry the import leaves, or ""
  };
  const TCase cases[] = {
      {kImportAll, all, ""},
      // Document scripts are JavaScript actions: they need both flags.
      {kImportAll & ~ifJSActions, "[" + own + ", " + pages + ", " + templates + "]\n", ""},
      {kImportAll & ~ifJavaScript, "[" + own + ", " + pages + ", " + templates + "]\n", ""},
      {kImportAll & ~ifFormFields, "[" + scripts + ", " + own + "]\n", ""},
  };
  int n = 0;
  for (const TCase& c : cases) {
    SetImportFlags(pdf, c.Flags);
    const std::string output = ImportWhole(source, "trees_" + std::to_string(n++) + ".pdf");
    const std::string trees = Pike(output, kNameTrees);
    EXPECT_EQ(trees, c.Trees) << std::hex << c.Flags;
    if (*c.Message) {
      EXPECT_TRUE(Logged(c.Message)) << std::hex << c.Flags;
    }
    DeletePDF(pdf);
    pdf = NewPDF();
  }
}

// Appearance and XFA trees belong to the form: they come with its fields.
TEST_F(ImportDocumentTrees, FormTreesComeWithTheFormFieldsOnly) {
  const std::vector<TObject> objects = {
      {1, "<< /Type /Catalog /Pages 2 0 R /Names << /AP << /Names [(look) 10 0 R] >> "
          "/XFAImages << /Names [(logo) 11 0 R] >> /XFAResources << /Names [(data) 12 0 R] >> >> >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>"},
      {10, import_fixture::Stream("/Type /XObject /Subtype /Form /BBox [0 0 10 10]", "0 0 5 5 re f")},
      {11, import_fixture::Stream("", "image")},
      {12, import_fixture::Stream("", "<xdp/>")},
  };
  const std::string source = Source("form_trees.pdf", MakePdf(objects));
  const char* trees = "sorted(str(k) for k in pdf.Root.get('/Names', {}).keys())";
  struct TCase {
    std::uint32_t Flags;
    const char* Trees;
  };
  const TCase cases[] = {
      {kImportAll, "['/AP', '/XFAImages', '/XFAResources']\n"},
      {kImportAll & ~ifFormFields, "[]\n"},
  };
  for (const TCase& c : cases) {
    SetImportFlags(pdf, c.Flags);
    EXPECT_EQ(Pike(ImportWhole(source, "form_trees_" + std::to_string(c.Flags) + ".pdf"), trees), c.Trees)
        << std::hex << c.Flags;
    DeletePDF(pdf);
    pdf = NewPDF();
  }
}

// Page templates left out by an import without form fields come with a
// later import of the same file that takes them, once.
TEST_F(ImportDocumentTrees, TemplatesComeWithALaterImportThatTakesFormFields) {
  const std::string source = Source("late_templates.pdf", TreesDocument());
  ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
  const std::string output = Create("late_templates_output.pdf");
  SetImportFlags(pdf, kImportAll & ~ifFormFields);
  EXPECT_GT(ImportPDFFile(pdf, 1, 1.0, 1.0), 0);
  SetImportFlags(pdf, kImportAll);
  EXPECT_GT(ImportPDFFile(pdf, 2, 1.0, 1.0), 0);
  EXPECT_GT(ImportPDFFile(pdf, 3, 1.0, 1.0), 0);
  Close(output);
  CloseImportFile(pdf);
  EXPECT_EQ(Pike(output, "[(str(k), len(list(pikepdf.NameTree(pdf.Root.Names[k]).keys())))"
                         " for k in sorted(pdf.Root.Names.keys())]"),
            "[('/JavaScript', 1), ('/MyTree', 2), ('/Templates', 1)]\n");
}

// Damaged keys of a name tree: a last key without its value is dropped
// with a warning, and zero bytes after a key are no part of it.
TEST_F(ImportDocumentTrees, DamagedNameTreeKeysAreRepaired) {
  struct TCase {
    const char* Names;
    const char* Dests;    // the output's named destinations
    const char* Message;  // a log entry the import leaves, or ""
  };
  const TCase cases[] = {
      {"(one) [3 0 R /Fit] (two) [3 0 R /FitH 5] (lonely)", "['one', 'two']\n", "Missing object in name tree!"},
      {"(abc\\000\\000) [3 0 R /Fit] (abc) [3 0 R /FitH 5] (abd\\000) [3 0 R /Fit]", "['abc', 'abd']\n", ""},
  };
  int n = 0;
  for (const TCase& c : cases) {
    const std::vector<TObject> objects = {
        {1, std::string("<< /Type /Catalog /Pages 2 0 R /Names << /Dests << /Names [") + c.Names + "] >> >> >>"},
        {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
        {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>"},
    };
    SetImportFlags(pdf, kImportAll);
    const std::string name = "damaged_keys_" + std::to_string(n++);
    const std::string output = ImportWhole(Source(name + ".pdf", MakePdf(objects)), name + "_output.pdf");
    EXPECT_EQ(Pike(output, "sorted(pikepdf.NameTree(pdf.Root.Names.Dests).keys())"), c.Dests) << c.Names;
    if (*c.Message) {
      // Once, as a warning of the name-tree import.
      std::vector<std::string> sources;
      for (std::int32_t i = 0; i < GetErrLogMessageCount(pdf); ++i) {
        TErrLogRecord record{};
        record.StructSize = sizeof(record);
        if (GetErrLogMessage(pdf, i, &record) && record.Message && std::string(record.Message) == c.Message)
          sources.push_back(record.SrcFile ? record.SrcFile : "");
      }
      EXPECT_EQ(sources, std::vector<std::string>{"source/tarvoni/pdf_file2"}) << c.Names;
    }
    DeletePDF(pdf);
    pdf = NewPDF();
  }
}

// The template page draws what it drew: its content bytes come along.
TEST_F(ImportDocumentTrees, APageTemplateKeepsItsContent) {
  const std::string output = ImportWhole(Source("template.pdf", TreesDocument()), "template_output.pdf");
  EXPECT_EQ(Pike(output, "(lambda t: (str(t.Type), bytes(t.Contents.read_bytes()), [float(v) for v in t.MediaBox],"
                         " int(t.Rotate), '/Parent' in t))(pikepdf.NameTree(pdf.Root.Names.Templates)['stamp'])"),
            "('/Template', b'1 0 0 rg 0 0 100 50 re f', [0.0, 0.0, 100.0, 50.0], 90, False)\n");
}

// Labels keep every key they have, also a single label that differs from
// the default numbering by such a key alone.
TEST_F(ImportDocumentTrees, PageLabelsKeepKeysOfTheirOwn) {
  const char* labels =
      "[(int(k), sorted((str(a), str(list(b)) if isinstance(b, pikepdf.Array) else str(b)) for a, b in v.items()))"
      " for k, v in pikepdf.NumberTree(pdf.Root.PageLabels).items()]";
  struct TCase {
    const char* Nums;
    const char* Labels;  // as pikepdf reads them from the source
  };
  const TCase cases[] = {
      {"0 << /Type /PageLabel /S /D /Own (mine) >> 1 << /S /r /St 3 /P (x-) /Note 7 >> 2 10 0 R",
       "[(0, [('/Own', 'mine'), ('/S', '/D'), ('/Type', '/PageLabel')]), "
       "(1, [('/Note', '7'), ('/P', 'x-'), ('/S', '/r'), ('/St', '3')]), "
       "(2, [('/Extra', '[1, 2]'), ('/S', '/A')])]\n"},
      {"0 << /S /D /Own (mine) >>", "[(0, [('/Own', 'mine'), ('/S', '/D')])]\n"},
  };
  int n = 0;
  for (const TCase& c : cases) {
    const std::vector<TObject> objects = {
        {1, std::string("<< /Type /Catalog /Pages 2 0 R /PageLabels << /Nums [") + c.Nums + "] >> >>"},
        {2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>"},
        {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>"},
        {4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>"},
        {5, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>"},
        {10, "<< /S /A /Extra [1 2] >>"},
    };
    const std::string name = "labels_" + std::to_string(n++);
    const std::string source = Source(name + ".pdf", MakePdf(objects));
    EXPECT_EQ(Pike(source, labels), c.Labels);
    EXPECT_EQ(Pike(ImportWhole(source, name + "_output.pdf"), labels), c.Labels) << c.Nums;
  }
}

// The labels as pikepdf reads them: first page, style and start.
const char* const kLabelRanges =
    "[(int(k), str(v.get('/S')), int(v.get('/St', 0))) for k, v in pikepdf.NumberTree(pdf.Root.PageLabels).items()]";

// A file of three pages with the labels `nums`.
std::vector<TObject> LabelledPages(const std::string& nums) {
  return {
      {1, "<< /Type /Catalog /Pages 2 0 R /PageLabels << /Nums [" + nums + "] >> >>"},
      {2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>"},
      {4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>"},
      {5, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>"},
  };
}

// A file's labels are the ranges it gave, bound to the pages they label: a
// tree that leaves out the first page stays without it, and a label past
// the file's last page keeps its distance from it. After pages of the
// document's own, those pages keep their numbers and the file's pages the
// labels they had.
TEST_F(ImportDocumentTrees, PageLabelsKeepTheRangesTheFileGave) {
  struct TCase {
    const char* Nums;
    std::int32_t OwnPages;
    const char* Labels;
  };
  const TCase cases[] = {
      {"2 << /S /R >>", 0, "[(2, '/R', 0)]\n"},
      {"0 << /S /D >> 5 << /S /R >>", 0, "[(0, '/D', 0), (5, '/R', 0)]\n"},
      {"2 << /S /R >>", 2, "[(0, '/D', 0), (2, '/D', 1), (4, '/R', 0)]\n"},
      {"0 << /S /D >> 5 << /S /R >>", 2, "[(0, '/D', 0), (2, '/D', 0), (7, '/R', 0)]\n"},
  };
  int n = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Nums);
    const std::string name = "label_ranges_" + std::to_string(n++);
    const std::string source = Source(name + ".pdf", MakePdf(LabelledPages(c.Nums)));
    ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
    const std::string output = Create(name + "_output.pdf");
    for (std::int32_t p = 0; p < c.OwnPages; ++p) {
      ASSERT_EQ(Append(pdf), 1);
      ASSERT_EQ(EndPage(pdf), 1);
    }
    EXPECT_EQ(ImportPDFFile(pdf, static_cast<std::uint32_t>(c.OwnPages + 1), 1.0, 1.0), c.OwnPages + 3);
    Close(output);
    CloseImportFile(pdf);
    EXPECT_EQ(Pike(output, kLabelRanges), c.Labels);
    DeletePDF(pdf);
    pdf = NewPDF();
    SetImportFlags(pdf, kImportAll);
  }
}

// A label key that is no integer ends the labels: those before it stay,
// with a log entry.
TEST_F(ImportDocumentTrees, ALabelKeyThatIsNoIntegerEndsTheLabels) {
  const std::string output = ImportWhole(
      Source("label_badkey.pdf", MakePdf(LabelledPages("0 << /S /r >> 1 << /S /D /St 5 >> (x) << /S /R >> "
                                                       "2 << /S /A >>"))),
      "label_badkey_output.pdf");
  EXPECT_EQ(Pike(output, kLabelRanges), "[(0, '/r', 0), (1, '/D', 5)]\n");
  EXPECT_TRUE(Logged("A page label key is no integer, the page labels from there on are not imported!"));
}

// A bookmark's /SE leads to the element the structure tree import made of
// the element it named; the tree stays sound and poppler reads it.
TEST_F(ImportDocumentTrees, BookmarksKeepTheirStructureElements) {
  const std::vector<TObject> objects = {
      {1, "<< /Type /Catalog /Pages 2 0 R /MarkInfo << /Marked true >> /StructTreeRoot 20 0 R /Outlines 40 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 5 0 R /StructParents 0 >>"},
      {5, import_fixture::Stream("", "/H1 << /MCID 0 >> BDC 0 0 1 rg 10 10 50 50 re f EMC "
                                     "/P << /MCID 1 >> BDC 10 100 50 50 re f EMC")},
      {20, "<< /Type /StructTreeRoot /K 21 0 R /ParentTree << /Nums [0 [22 0 R 23 0 R]] >> /ParentTreeNextKey 1 >>"},
      {21, "<< /Type /StructElem /S /Document /P 20 0 R /K [22 0 R 23 0 R] >>"},
      {22, "<< /Type /StructElem /S /H1 /P 21 0 R /Pg 3 0 R /K 0 /T (Heading) >>"},
      {23, "<< /Type /StructElem /S /P /P 21 0 R /Pg 3 0 R /K 1 /T (Body) >>"},
      {40, "<< /Type /Outlines /First 41 0 R /Last 42 0 R /Count 2 >>"},
      {41, "<< /Title (To the heading) /Parent 40 0 R /Next 42 0 R /Dest [3 0 R /Fit] /SE 22 0 R >>"},
      {42, "<< /Title (To the body) /Parent 40 0 R /Prev 41 0 R /SE 23 0 R >>"},
  };
  const std::string source = Source("bookmarks.pdf", MakePdf(objects, "/Root 1 0 R", "%PDF-1.7\n"));
  const char* elements = "[(str(o.title), str(o.obj.SE.S), str(o.obj.SE.T)) for o in pdf.open_outline().root]";
  const std::string expected = Pike(source, elements);
  EXPECT_EQ(expected, "[('To the heading', '/H1', 'Heading'), ('To the body', '/P', 'Body')]\n");
  const std::string output = ImportWhole(source, "bookmarks_output.pdf");
  EXPECT_EQ(Pike(output, elements), expected);
  // The element a bookmark names is the one the tree holds.
  EXPECT_EQ(Pike(output, "[o.obj.SE.is_indirect and o.obj.SE.P.P.objgen == pdf.Root.StructTreeRoot.objgen"
                         " for o in pdf.open_outline().root]"),
            "[True, True]\n");
  EXPECT_EQ(tagged_source::StructTreeFaults(output), "");
  const std::string text = tagged_source::StructText(output);
  EXPECT_NE(text.find("H1"), std::string::npos) << text;
}

// A bookmark whose element goes with a deleted page, annotation or field
// loses its /SE; the others keep theirs, and the file stays sound.
TEST_F(ImportDocumentTrees, BookmarksLetGoOfDeletedElements) {
  const std::vector<TObject> objects = {
      {1, "<< /Type /Catalog /Pages 2 0 R /MarkInfo << /Marked true >> /StructTreeRoot 20 0 R /Outlines 40 0 R "
          "/AcroForm << /Fields [50 0 R] >> >>"},
      {2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 5 0 R /StructParents 0 >>"},
      {4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [30 0 R 50 0 R] >>"},
      {5, import_fixture::Stream("", "/H1 << /MCID 0 >> BDC 0 0 1 rg 10 10 50 50 re f EMC")},
      {20, "<< /Type /StructTreeRoot /K 21 0 R /ParentTree << /Nums [0 [22 0 R] 1 23 0 R 2 24 0 R] >> "
           "/ParentTreeNextKey 3 >>"},
      {21, "<< /Type /StructElem /S /Document /P 20 0 R /K [22 0 R 23 0 R 24 0 R] >>"},
      {22, "<< /Type /StructElem /S /H1 /P 21 0 R /Pg 3 0 R /K 0 >>"},
      {23, "<< /Type /StructElem /S /Link /P 21 0 R /Pg 4 0 R /K << /Type /OBJR /Obj 30 0 R >> >>"},
      {24, "<< /Type /StructElem /S /Form /P 21 0 R /Pg 4 0 R /K << /Type /OBJR /Obj 50 0 R >> >>"},
      {30, "<< /Type /Annot /Subtype /Link /Rect [10 10 60 60] /StructParent 1 /Border [0 0 0] "
           "/A << /S /URI /URI (https://example.com/) >> >>"},
      {40, "<< /Type /Outlines /First 41 0 R /Last 43 0 R /Count 3 >>"},
      {41, "<< /Title (Heading) /Parent 40 0 R /Next 42 0 R /SE 22 0 R >>"},
      {42, "<< /Title (Link) /Parent 40 0 R /Prev 41 0 R /Next 43 0 R /SE 23 0 R >>"},
      {43, "<< /Title (Field) /Parent 40 0 R /Prev 42 0 R /SE 24 0 R >>"},
      {50, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /Rect [10 100 150 120] /P 4 0 R "
           "/StructParent 2 >>"},
  };
  const std::string source = Source("deleted_elements.pdf", MakePdf(objects, "/Root 1 0 R", "%PDF-1.7\n"));
  const char* elements = "[(str(o.title), str(o.obj.SE.S) if '/SE' in o.obj else None)"
                         " for o in pdf.open_outline().root]";
  struct TCase {
    const char* Name;
    std::int32_t (*Delete)(IPDF*);
    const char* Elements;  // what the bookmarks name afterwards
  };
  const TCase cases[] = {
      {"page", [](IPDF* p) { return p->DeletePage(1); },
       "[('Heading', None), ('Link', '/Link'), ('Field', '/Form')]\n"},
      {"annotation", [](IPDF* p) { return p->DeleteAnnotation(0); },
       "[('Heading', '/H1'), ('Link', None), ('Field', '/Form')]\n"},
      {"field", [](IPDF* p) { return p->DeleteField(0); },
       "[('Heading', '/H1'), ('Link', '/Link'), ('Field', None)]\n"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_EQ(pdf->OpenImportFileA(source.c_str(), 0, ""), 0);
    const std::string output = Create(std::string("deleted_") + c.Name + ".pdf");
    ASSERT_EQ(pdf->ImportPDFFile(1, 1.0, 1.0), 2) << pdf->GetErrorMessage();
    pdf->CloseImportFile();
    ASSERT_GE(c.Delete(pdf), 0) << pdf->GetErrorMessage();
    Close(output);
    EXPECT_EQ(Pike(output, elements), c.Elements);
    EXPECT_EQ(tagged_source::StructTreeFaults(output), "");
    DeletePDF(pdf);
    pdf = NewPDF();
    SetImportFlags(pdf, kImportAll);
  }
}

} // namespace
} // namespace import_document_trees_test
