// The structure tree (tags) of import files comes along with the catalog:
// qpdf reads the same elements, types, pages, role and class maps in source
// and output (and the same parent tree where the source's is sound), the
// structure-tree checker finds the output consistent, poppler calls it
// tagged, page ranges keep no link to pages left out, a second tagged file
// joins the tree and hostile trees import once.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "import_fixture.h"
#include "tagged_source.h"
#include "script_facts.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/api/pdf_flat.h"
#include "test_requirements.h"

namespace import_structure_test {

using namespace Tarvoni;
using engineobj_test::RunTool;

namespace {

using script_facts::Quote;

constexpr std::uint32_t kStructureTree = 0x400u;

std::map<std::string, std::string> StructureFacts(const std::vector<std::string>& files) {
  return script_facts::FactsByFile(TARVONI_QPDF_STRUCTURE, script_facts::ListFileOfTest("structure_"), files);
}

// The fault lines of the structure-tree checker (pikepdf), without its count.
std::string TreeFaults(const std::string& file) {
  const std::string out =
      RunTool("/usr/bin/python3 " TARVONI_TESTS_DIR "/tarvoni/api/struct_tree_check.py " + Quote(file) + " 2>&1");
  return out.substr(0, out.rfind("elements "));
}

// The facts that describe the tree's content; the numbers of the parent
// tree are built anew by the import (the checker checks them).
std::string ContentFacts(const std::string& facts) {
  std::string out;
  std::size_t at = 0;
  while (at < facts.size()) {
    std::size_t end = facts.find('\n', at);
    if (end == std::string::npos) end = facts.size();
    const std::string line = facts.substr(at, end - at);
    if (line.rfind("parents", 0) != 0 && line.rfind("structparents", 0) != 0 && line.rfind("annots", 0) != 0 &&
        line.rfind("ids", 0) != 0)
      out += line + "\n";
    at = end + 1;
  }
  return out;
}

// The words after the name on the facts' line of that name.
std::string Line(const std::string& facts, const std::string& name) {
  const std::size_t at = facts.find("\n" + name + " ");
  if (at == std::string::npos) return std::string();
  const std::size_t from = at + name.size() + 2;
  return facts.substr(from, facts.find('\n', from) - from);
}

bool Tagged(const std::string& file) {
  const std::string info = RunTool("pdfinfo " + Quote(file) + " 2>/dev/null");
  return info.find("Tagged:          yes") != std::string::npos;
}

using tagged_source::TaggedDocument;

class ImportStructure : public import_fixture::ImportDocumentTest {
 protected:
  ImportStructure() : ImportDocumentTest("structure_") {}
};

TEST_F(ImportStructure, TheTreeComesAlongWithItsPagesAndNumbers) {
  const std::string source = Source("source.pdf", TaggedDocument());
  const std::string output = ImportWhole(source, "whole.pdf");
  const auto facts = StructureFacts({source, output});
  ASSERT_EQ(facts.count(output), 1u);
  EXPECT_EQ(facts.at(output), facts.at(source));
  const std::string& f = facts.at(source);
  EXPECT_NE(f.find("types /Document /Heading /Link\npages 0 1 2\n"), std::string::npos) << f;
  EXPECT_NE(f.find("parents 0 1 2\nstructparents 0 2\nannots 1\n"), std::string::npos) << f;
  EXPECT_TRUE(Tagged(source));
  EXPECT_TRUE(Tagged(output));
}

TEST_F(ImportStructure, APageLeftOutIsNoTargetOfTheTree) {
  const std::string source = Source("range_source.pdf", TaggedDocument());
  ASSERT_EQ(pdf->OpenImportFileA(source.c_str(), 0, ""), 0);
  const std::string output = Create("range.pdf");
  ASSERT_EQ(Append(pdf), 1);
  EXPECT_EQ(ImportPageEx(pdf, 2, 1.0, 1.0), 0);
  EXPECT_EQ(EndPage(pdf), 1);
  // The page import took the catalog's entries over already.
  EXPECT_EQ(pdf->ImportCatalogObjects(), 0);
  Close(output);
  const std::string f = StructureFacts({output}).at(output);
  // The heading's page was not imported: its /Pg is null, the link's leads
  // to the one page of the output.
  EXPECT_NE(f.find("types /Document /Heading /Link\npages 0 0 1\n"), std::string::npos) << f;
}

TEST_F(ImportStructure, FlagsDecideWhetherATreeIsWrittenAndASecondFileJoinsIt) {
  const std::string source = Source("flags_source.pdf", TaggedDocument());
  const struct {
    const char* name;
    std::uint32_t flags;
    int files;
    const char* elements;  // the facts' element count, null for no tree
  } cases[] = {
      {"without_flag.pdf", import_fixture::kImportAll & ~kStructureTree, 1, nullptr},
      {"one_file.pdf", import_fixture::kImportAll, 1, "elements 3\n"},
      // One tree holds both files' elements, under keys that do not collide.
      {"two_files.pdf", import_fixture::kImportAll, 2, "elements 6\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    pdf->SetImportFlags(c.flags);
    const std::string output = Create(c.name);
    for (int i = 0; i < c.files; ++i) {
      ASSERT_EQ(pdf->OpenImportFileA(source.c_str(), 0, ""), 0);
      EXPECT_GT(pdf->ImportPDFFile(pdf->GetPageCount() + 1, 1.0, 1.0), 0);
      pdf->CloseImportFile();
    }
    Close(output);
    EXPECT_EQ(Tagged(output), c.elements != nullptr);
    const std::string f = StructureFacts({output}).at(output);
    if (c.elements) {
      EXPECT_NE(f.find(c.elements), std::string::npos) << f;
    } else {
      EXPECT_EQ(f.find("elements"), std::string::npos) << f;
    }
    EXPECT_EQ(TreeFaults(output), "");
  }
  const std::string two = StructureFacts({Path("two_files.pdf")}).at(Path("two_files.pdf"));
  EXPECT_NE(two.find("parents 0 1 2 3 4 5\nstructparents 0 2 3 5\nannots 1 4\n"), std::string::npos) << two;
}

TEST_F(ImportStructure, LoopsInTheTreeAreCopiedOnce) {
  // The document element lists itself and the root among its kids.
  const std::string source = Source("loop_source.pdf", TaggedDocument("[22 0 R 21 0 R 20 0 R 23 0 R 21 0 R]"));
  const std::string output = ImportWhole(source, "loop.pdf");
  const auto facts = StructureFacts({source, output});
  EXPECT_EQ(facts.at(output), facts.at(source));
  EXPECT_TRUE(Tagged(output));
}

// ------------------------------------------------------------------ corpus

std::string Corpus(const std::string& rel) { return std::string(TARVONI_CORPUS_DIR) + "/" + rel; }

TEST_F(ImportStructure, CorpusTaggedFilesKeepTheirTrees) {
  NEED_CORPUS(std::filesystem::exists(Corpus("README.md")));
  std::vector<std::string> sources;
  for (const char* folder : {"pdf/valid", "pdf/annotations", "pdf/forms"}) {
    for (const auto& entry : std::filesystem::directory_iterator(Corpus(folder))) {
      if (entry.path().extension() != ".pdf") continue;
      const std::string bytes = engineobj_test::ReadFile(entry.path().string());
      if (bytes.find("/StructTreeRoot") != std::string::npos) sources.push_back(entry.path().string());
    }
  }
  const auto expected = StructureFacts(sources);
  int compared = 0;
  for (const std::string& source : sources) {
    SCOPED_TRACE(source);
    if (!expected.count(source) || expected.at(source).find("elements") == std::string::npos ||
        pdf->OpenImportFileA(source.c_str(), 0, "") < 0)
      continue;
    const std::string output = Create("corpus_" + std::to_string(compared) + ".pdf");
    EXPECT_GT(pdf->ImportPDFFile(1, 1.0, 1.0), 0);
    Close(output);
    pdf->CloseImportFile();
    const std::string got = StructureFacts({output})[output];
    EXPECT_EQ(ContentFacts(got), ContentFacts(expected.at(source)));
    // Every ID of the source's ID tree is in the output's.
    std::istringstream sourceIDs(Line(expected.at(source), "ids"));
    const std::string outputIDs = " " + Line(got, "ids") + " ";
    for (std::string id; sourceIDs >> id;) EXPECT_NE(outputIDs.find(" " + id + " "), std::string::npos) << id;
    // The import adds no fault to the tree: what the checker finds in the
    // output it finds in the source (pdfium-tagged_table.pdf marks content
    // that none of its elements holds).
    std::istringstream faults(TreeFaults(output));
    const std::string sourceFaults = TreeFaults(source);
    for (std::string fault; std::getline(faults, fault);)
      EXPECT_NE(sourceFaults.find(fault + "\n"), std::string::npos) << fault;
    EXPECT_EQ(Tagged(output), Tagged(source));
    ++compared;
  }
  EXPECT_GE(compared, 3);
}

} // namespace

}  // namespace import_structure_test
