#pragma once

// Small source files the import tests write by hand, and what pikepdf reads
// back from the files the engine writes.

#include <string>
#include <vector>

#include "import_fixture.h"
#include "script_facts.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/reader/reader_test_support.h"

namespace hand_made_files {

// A python expression over the file opened with pikepdf as `pdf`, printed.
inline std::string Pike(const std::string& file, const std::string& expression) {
  const std::string script = "import sys, pikepdf\npdf = pikepdf.open(sys.argv[1])\nprint(" + expression + ")\n";
  return engineobj_test::RunTool("/usr/bin/python3 -c " + script_facts::Quote(script) + " " +
                                 script_facts::Quote(file) + " 2>&1");
}

// A one-page file of the side given whose page has the extra entries given;
// the other objects (annotations, resources) follow as objects 5 and on.
inline std::string OnePage(const std::string& pageEntries, const std::vector<ReaderTest::TObject>& more = {},
                           const std::string& catalogEntries = "", int side = 200) {
  const std::string box = std::to_string(side);
  std::vector<ReaderTest::TObject> objects = {
      {1, "<< /Type /Catalog /Pages 2 0 R " + catalogEntries + " >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + box + " " + box + "] /Contents 4 0 R " + pageEntries +
              " >>"},
      {4, import_fixture::Stream("", "0 0 m 10 10 l S")},
  };
  objects.insert(objects.end(), more.begin(), more.end());
  return ReaderTest::MakePdf(objects);
}

}  // namespace hand_made_files
