#pragma once
// Pages for the find-and-replace tests: a one-page file with the standard
// fonts Helvetica (/F1) and Courier (/F2) and the content given, imported
// onto a page of a new document that stays open for the search.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/reader/reader_test_support.h"
#include "tarvoni/text/edit/edit_text_engine.h"

namespace edit_text_test {

inline const std::uint16_t* U(const char16_t* text) { return reinterpret_cast<const std::uint16_t*>(text); }

inline std::string Stream(const std::string& dict, const std::string& data) {
  return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// A 400 x 300 page; objects from 7 on may be given (forms named in
// `xobjects`, e.g. "/Fm1 7 0 R").
inline std::string TextPageFile(const std::string& content, const std::vector<ReaderTest::TObject>& more = {},
                                const std::string& xobjects = "") {
  std::vector<ReaderTest::TObject> objects = {
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 300] /Contents 4 0 R /Resources << /Font << /F1 5 0 R "
          "/F2 6 0 R >> /XObject << " +
              xobjects + " >> >> >>"},
      {4, Stream("", content)},
      {5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"},
      {6, "<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding /WinAnsiEncoding >>"},
  };
  objects.insert(objects.end(), more.begin(), more.end());
  return ReaderTest::MakePdf(objects);
}

// pdftotext's text with every run of white space made one space.
inline std::string Collapsed(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n' || c == '\r' || c == '\f' || c == ' ') {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// In content order (-raw), or in reading order: new text follows the
// content it replaces.
inline std::string PageText(const std::string& path, bool raw = true) {
  return Collapsed(engineobj_test::RunTool(std::string("pdftotext -q ") + (raw ? "-raw " : "") + "-enc UTF-8 '" +
                                           path + "' -"));
}

// An engine with the page of `file` imported onto its open first page.
class EditTextPage : public ::testing::Test {
 protected:
  void TearDown() override {
    if (pdf) Tarvoni::DeletePDF(pdf);
  }

  // Opening again replaces the engine of the last opening.
  void Open(const std::string& file) {
    if (pdf) Tarvoni::DeletePDF(pdf);
    bytes = file;
    pdf = Tarvoni::NewPDF();
    ASSERT_EQ(Tarvoni::CreateNewPDFA(pdf, nullptr), 1);
    ASSERT_GE(Tarvoni::OpenImportBuffer(pdf, bytes.data(), static_cast<std::uint32_t>(bytes.size()), 0, nullptr), 0);
    ASSERT_EQ(Tarvoni::Append(pdf), 1);
    ASSERT_GE(Tarvoni::ImportPageEx(pdf, 1, 1.0, 1.0), 0) << Tarvoni::GetErrorMessage(pdf);
  }

  // Closes the page and writes the document; the path of a file that
  // passed qpdf --check.
  std::string Save(const std::string& name) {
    EXPECT_EQ(Tarvoni::EndPage(pdf), 1);
    const std::string path = engineobj_test::TmpPath("edit_text_" + name + ".pdf");
    EXPECT_EQ(Tarvoni::OpenOutputFileA(pdf, path.c_str()), 1);
    EXPECT_EQ(Tarvoni::CloseFile(pdf), 1) << Tarvoni::GetErrorMessage(pdf);
    std::string report;
    EXPECT_TRUE(engineobj_test::QpdfCheck(path, &report)) << report;
    return path;
  }

  std::string bytes;
  Tarvoni::IPDF* pdf = nullptr;
};

}  // namespace edit_text_test
