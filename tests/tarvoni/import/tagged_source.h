#pragma once
// A small tagged file for the structure-tree import tests: two pages, a
// heading on the first, a link element on the second that holds marked
// content and the link annotation; a role map, a class map, an ID tree and
// a parent tree under keys 0 to 2.
#include <string>
#include <vector>

#include "import_fixture.h"
#include "script_facts.h"
#include "tarvoni/reader/reader_test_support.h"

namespace tagged_source {

// `kids` replaces the document element's kids (for loops), `parentTree`
// the parent tree and `headingKids` the heading's /K (for damage).
inline std::string TaggedDocument(const std::string& kids = "[22 0 R 23 0 R]",
                                  const std::string& parentTree = "<< /Nums [0 [22 0 R] 1 23 0 R 2 [23 0 R]] >>",
                                  const std::string& headingKids = "0") {
  const std::vector<ReaderTest::TObject> objects = {
      {1, "<< /Type /Catalog /Pages 2 0 R /MarkInfo << /Marked true >> /StructTreeRoot 20 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 5 0 R /StructParents 0 >>"},
      {4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 6 0 R /StructParents 2 "
          "/Annots [40 0 R] >>"},
      {5, import_fixture::Stream("", "/Heading << /MCID 0 >> BDC 0 0 1 rg 10 10 50 50 re f EMC")},
      {6, import_fixture::Stream("", "/Link << /MCID 0 >> BDC 1 0 0 rg 10 10 50 50 re f EMC")},
      {20, "<< /Type /StructTreeRoot /K 21 0 R /ParentTree 30 0 R /ParentTreeNextKey 3 "
           "/RoleMap << /Heading /H1 >> /ClassMap << /Wide << /O /Layout /Width 100 >> >> "
           "/IDTree << /Names [(head) 22 0 R] >> >>"},
      {21, "<< /Type /StructElem /S /Document /P 20 0 R /K " + kids + " >>"},
      {22, "<< /Type /StructElem /S /Heading /P 21 0 R /Pg 3 0 R /K " + headingKids + " /ID (head) /C /Wide >>"},
      {23, "<< /Type /StructElem /S /Link /P 21 0 R /Pg 4 0 R /K [0 << /Type /OBJR /Obj 40 0 R >>] >>"},
      {30, parentTree},
      {40, "<< /Type /Annot /Subtype /Link /Rect [10 10 60 60] /StructParent 1 /Border [0 0 0] "
           "/A << /S /URI /URI (https://example.com/) >> >>"},
  };
  return ReaderTest::MakePdf(objects, "/Root 1 0 R", "%PDF-1.7\n");
}

// The faults the structure-tree checker finds in a written file, one a
// line; "" when it finds none (its closing count is left out).
inline std::string StructTreeFaults(const std::string& path) {
  const std::string out = engineobj_test::RunTool("/usr/bin/python3 " TARVONI_TESTS_DIR
                                                  "/tarvoni/api/struct_tree_check.py " +
                                                  script_facts::Quote(path) + " 2>&1");
  return out.substr(0, out.rfind("elements "));
}

// The structure tree with its text as poppler reads it.
inline std::string StructText(const std::string& path) {
  return engineobj_test::RunTool("pdfinfo -struct-text " + script_facts::Quote(path) + " 2>&1");
}

} // namespace tagged_source
