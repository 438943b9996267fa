#pragma once
// A document with every import flag set, and what the import tests do with
// it: write a source file, create an output, close it through qpdf's check,
// read the error log, import a whole file.
#include <gtest/gtest.h>

#include <lcms2.h>

#include <cstdint>
#include <string>
#include <vector>

#include "run_tool.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/api/pdf_callbacks.h"
#include "tarvoni/api/pdf_flat.h"
#include "test_build.h"

namespace import_fixture {

// Every import flag but the one that imports pages as templates.
constexpr std::uint32_t kImportAll = 0x8FFFFFFEu;

// A stream object's text: its dictionary entries with /Length, and its data.
inline std::string Stream(const std::string& dict, const std::string& data) {
  return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// An sRGB profile as lcms2 writes it.
inline std::string SRGBProfile() {
  cmsHPROFILE profile = cmsCreate_sRGBProfile();
  cmsUInt32Number size = 0;
  cmsSaveProfileToMem(profile, nullptr, &size);
  std::string bytes(size, '\0');
  cmsSaveProfileToMem(profile, &bytes[0], &size);
  cmsCloseProfile(profile);
  return bytes;
}

// What a pikepdf script (reading the file named by sys.argv[1]) prints
// about a written file, with its error output.
inline std::string PikepdfFacts(const char* script, const std::string& path) {
  return test_tools::RunTool("/usr/bin/python3 -c \"" + std::string(script) + "\" '" + path + "' 2>&1");
}

class ImportDocumentTest : public ::testing::Test {
 protected:
  // Files of the test are named with the prefix in the test folder.
  explicit ImportDocumentTest(std::string prefix) : m_Prefix(std::move(prefix)) {}

  void SetUp() override {
    pdf = Tarvoni::NewPDF();
    Tarvoni::SetImportFlags(pdf, kImportAll);
  }
  void TearDown() override { Tarvoni::DeletePDF(pdf); }

  std::string Path(const std::string& name) const { return std::string(test_build::OutputRoot()) + "/" + m_Prefix + name; }
  std::string Source(const std::string& name, const std::string& bytes) {
    const std::string path = Path(name);
    engineobj_test::WriteFile(path, bytes);
    return path;
  }
  std::string Create(const std::string& name) {
    const std::string path = Path(name);
    EXPECT_EQ(Tarvoni::CreateNewPDFA(pdf, path.c_str()), 1);
    return path;
  }
  void Close(const std::string& path) {
    EXPECT_EQ(Tarvoni::CloseFile(pdf), 1);
    std::string report;
    EXPECT_TRUE(engineobj_test::QpdfCheck(path, &report)) << report;
  }
  std::vector<std::string> LogMessages() {
    std::vector<std::string> out;
    const std::int32_t n = Tarvoni::GetErrLogMessageCount(pdf);
    for (std::int32_t i = 0; i < n; ++i) {
      Tarvoni::TErrLogRecord record{};
      record.StructSize = sizeof(record);
      if (Tarvoni::GetErrLogMessage(pdf, i, &record) && record.Message) out.push_back(record.Message);
    }
    return out;
  }
  bool Logged(const std::string& message) {
    for (const std::string& m : LogMessages())
      if (m == message) return true;
    return false;
  }
  // The whole source imported into a new document (with the catalog's
  // document-level entries when asked); the output's path.
  std::string ImportWhole(const std::string& source, const std::string& name, bool catalog = false) {
    EXPECT_EQ(Tarvoni::OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
    const std::string output = Create(name);
    EXPECT_GT(Tarvoni::ImportPDFFile(pdf, 1, 1.0, 1.0), 0);
    if (catalog) {
      EXPECT_EQ(Tarvoni::ImportCatalogObjects(pdf), 1);
    }
    Close(output);
    Tarvoni::CloseImportFile(pdf);
    return output;
  }

  Tarvoni::IPDF* pdf = nullptr;

 private:
  std::string m_Prefix;
};

}  // namespace import_fixture
