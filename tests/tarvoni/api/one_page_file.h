#pragma once
// Small PDF files of one 200 x 200 page written by hand, for tests that
// take such a page over from an input file: catalog 1, pages 2, page 3,
// content 4, then the objects the page's resources name.

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tarvoni/api/cpdf.h"
#include "tarvoni/reader/reader_test_support.h"

namespace one_page_file {

inline std::string Stream(const std::string& dict, const std::string& data) {
  return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

inline std::string PageFile(const std::string& content, const std::string& resources,
                            const std::vector<ReaderTest::TObject>& others) {
  std::vector<ReaderTest::TObject> objects = {
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Resources << " + resources +
              " >> >>"},
      {4, Stream("", content)},
  };
  objects.insert(objects.end(), others.begin(), others.end());
  return ReaderTest::MakePdf(objects);
}

// A file of one 200 x 200 page without resources whose content is the
// given streams in order, objects 4 on.
inline std::string StreamsPageFile(const std::vector<std::string>& contents) {
  std::string list;
  std::vector<ReaderTest::TObject> objects = {
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
  };
  for (std::size_t i = 0; i < contents.size(); ++i) {
    const int number = static_cast<int>(4 + i);
    list += (i ? " " : "") + std::to_string(number) + " 0 R";
    objects.push_back({number, Stream("", contents[i])});
  }
  objects.push_back({3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents [" + list + "] >>"});
  return ReaderTest::MakePdf(objects);
}

inline bool WriteFile(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

// A new document holding the file's first page, imported and opened for
// editing, as a host program inspects a page it takes over; written to
// output when the document is closed (none: kept in memory).
inline void ImportFirstPageForEditing(Tarvoni::CPDF& pdf, const std::string& path, const std::string& name,
                                      const char* output = nullptr) {
  ASSERT_EQ(pdf.CreateNewPDFA(output), 0) << name;
  ASSERT_GE(pdf.OpenImportFileA(path.c_str(), 0, ""), 0) << name;
  ASSERT_GT(pdf.ImportPDFFile(1, 1.0, 1.0), 0) << name;
  ASSERT_EQ(pdf.EditPage(1), 0) << name;
}

}  // namespace one_page_file
