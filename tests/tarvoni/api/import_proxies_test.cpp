// Registered import files (import flag 2 if2UseProxy): handles in opening
// order, one reader per path, switching between files, closing one of
// several, reopening a source that was closed to keep at most six files
// open, and pages of several registered files merged into one document
// that qpdf accepts and pdftotext reads in order.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <dirent.h>
#include <string>
#include <vector>

#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/api/pdf_flat.h"

namespace import_proxies_test {

using namespace engineobj_test;
using Tarvoni::CPDF;

namespace {

constexpr std::uint32_t kUseProxy = 0x4;        // if2UseProxy
constexpr std::int32_t kInvalidHandle = -0x0800008C;  // E_VALUE_ERROR | 140, "Invalid handle!"

// A file of `pages` pages whose page i says "<name> page i".
std::string MakeSource(const std::string& name, int pages) {
  const std::string path = TmpPath("proxy_" + name + ".pdf");
  CPDF pdf;
  EXPECT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
  for (int i = 1; i <= pages; ++i) {
    EXPECT_EQ(pdf.Append(), 0);
    EXPECT_GE(pdf.SetFontA("Helvetica", 0, 14, false, 2), 0);  // Windows-1252
    EXPECT_EQ(pdf.WriteTextA(50, 700, (name + " page " + std::to_string(i)).c_str()), 0);
    EXPECT_EQ(pdf.EndPageEx("EndPage", true), 0);
  }
  EXPECT_EQ(pdf.CloseFile(), 0);
  return path;
}

// How many descriptors of this process are open on files named like ours.
int OpenSourceFiles() {
  int count = 0;
  DIR* dir = opendir("/proc/self/fd");
  if (!dir) return -1;
  while (dirent* e = readdir(dir)) {
    char target[PATH_MAX] = {};
    const std::string link = std::string("/proc/self/fd/") + e->d_name;
    const ssize_t n = readlink(link.c_str(), target, sizeof(target) - 1);
    if (n > 0 && std::string(target).find("/proxy_many") != std::string::npos) ++count;
  }
  closedir(dir);
  return count;
}

TEST(ImportProxies, WithoutTheFlagEveryOpenReplacesTheLastAndHasNoHandle) {
  const std::string a = MakeSource("plainA", 1), b = MakeSource("plainB", 2);
  CPDF pdf;
  EXPECT_EQ(pdf.OpenImportFileA(a.c_str(), 0, nullptr), 0);
  EXPECT_EQ(pdf.OpenImportFileA(b.c_str(), 0, nullptr), 0);
  EXPECT_EQ(pdf.GetInPageCount(), 2);
  EXPECT_EQ(pdf.ReOpenImportFile(0), kInvalidHandle);
  EXPECT_EQ(pdf.CloseImportFileEx(0), kInvalidHandle);
  EXPECT_EQ(Tarvoni::ReOpenImportFile(&pdf, 0), 0);
  EXPECT_EQ(pdf.GetInPageCount(), 2) << "a refused reopen leaves the current file";
  EXPECT_EQ(pdf.CloseImportFile(), 0);
  EXPECT_EQ(pdf.CloseImportFile(), 0) << "closing without an import file";
}

TEST(ImportProxies, RegisteredFilesAreSwitchedClosedAndReopenedByHandle) {
  const std::string a = MakeSource("A", 1), b = MakeSource("B", 2), c = MakeSource("C", 3);
  CPDF pdf;
  ASSERT_EQ(pdf.SetImportFlags2(kUseProxy), 0);
  EXPECT_EQ(pdf.OpenImportFileA(a.c_str(), 0, nullptr), 0);
  EXPECT_EQ(pdf.OpenImportFileA(b.c_str(), 0, nullptr), 1);
  EXPECT_EQ(pdf.OpenImportFileA(c.c_str(), 0, nullptr), 2);
  EXPECT_EQ(pdf.GetInPageCount(), 3);
  // The same path again is the registered reader, not a second one.
  EXPECT_EQ(pdf.OpenImportFileA(b.c_str(), 0, nullptr), 1);
  EXPECT_EQ(pdf.GetInPageCount(), 2);
  ASSERT_EQ(pdf.ReOpenImportFile(0), 0);
  EXPECT_EQ(pdf.GetInPageCount(), 1);

  // Closing one that is not current leaves the current one.
  ASSERT_EQ(pdf.CloseImportFileEx(2), 0);
  EXPECT_EQ(pdf.GetInPageCount(), 1);
  EXPECT_EQ(pdf.ReOpenImportFile(2), kInvalidHandle) << "its reader is gone";
  EXPECT_EQ(pdf.CloseImportFileEx(2), kInvalidHandle) << "nothing left to close";
  EXPECT_EQ(pdf.CloseImportFileEx(7), kInvalidHandle);
  // Closing the current one leaves no import file.
  ASSERT_EQ(pdf.CloseImportFileEx(0), 0);
  EXPECT_LT(pdf.GetInPageCount(), 0);
  // A closed path opens again under a new handle.
  EXPECT_EQ(pdf.OpenImportFileA(c.c_str(), 0, nullptr), 3);
  EXPECT_EQ(pdf.GetInPageCount(), 3);
  ASSERT_EQ(pdf.ReOpenImportFile(1), 0);
  EXPECT_EQ(pdf.GetInPageCount(), 2);

  // A buffer closed before anything else was opened hands its handle out
  // again; a buffer cannot be reopened.
  const std::string bytes = ReadFile(a);
  EXPECT_EQ(pdf.OpenImportBuffer(bytes.data(), static_cast<std::uint32_t>(bytes.size()), 0, nullptr), 4);
  EXPECT_EQ(pdf.GetInPageCount(), 1);
  ASSERT_EQ(pdf.CloseImportFile(), 0);
  EXPECT_EQ(pdf.ReOpenImportFile(4), kInvalidHandle);
  EXPECT_EQ(pdf.OpenImportBuffer(bytes.data(), static_cast<std::uint32_t>(bytes.size()), 0, nullptr), 4);
  ASSERT_EQ(pdf.CloseImportFileEx(4), 0);
  EXPECT_EQ(pdf.OpenImportBuffer(bytes.data(), static_cast<std::uint32_t>(bytes.size()), 0, nullptr), 4);
  // CloseImportFile keeps a file's entry without its reader.
  ASSERT_EQ(pdf.ReOpenImportFile(3), 0);
  ASSERT_EQ(pdf.CloseImportFile(), 0);
  EXPECT_EQ(pdf.ReOpenImportFile(3), kInvalidHandle);
}

TEST(ImportProxies, AtMostSixSourcesStayOpenAndAClosedOneIsReopenedForImport) {
  std::vector<std::string> paths;
  for (int i = 0; i < 7; ++i) paths.push_back(MakeSource("many" + std::to_string(i), i + 1));
  const std::string out = TmpPath("proxy_merged.pdf");
  CPDF pdf;
  ASSERT_EQ(pdf.SetImportFlags2(kUseProxy), 0);
  ASSERT_EQ(pdf.CreateNewPDFA(out.c_str()), 0);
  const int before = OpenSourceFiles();
  for (int i = 0; i < 7; ++i) ASSERT_EQ(pdf.OpenImportFileA(paths[static_cast<std::size_t>(i)].c_str(), 0, nullptr), i);
  EXPECT_EQ(OpenSourceFiles() - before, 6) << "the seventh closed the one in position 4";

  // Position 4 held the fifth file: its source was closed, and reopening
  // it closes another one.
  ASSERT_EQ(pdf.ReOpenImportFile(4), 0);
  EXPECT_EQ(OpenSourceFiles() - before, 6);
  EXPECT_EQ(pdf.GetInPageCount(), 5);
  auto importLastPage = [&](int handle) {
    ASSERT_EQ(pdf.Append(), 0);
    EXPECT_GE(pdf.ImportPageEx(static_cast<std::uint32_t>(handle + 1), 1.0, 1.0), 0) << handle;
    ASSERT_EQ(pdf.EndPageEx("EndPage", true), 0);
  };
  importLastPage(4);
  // Every file stays importable whichever of them were closed meanwhile.
  for (int handle : {0, 6, 2, 4}) {
    ASSERT_EQ(pdf.ReOpenImportFile(handle), 0) << handle;
    EXPECT_EQ(pdf.GetInPageCount(), handle + 1);
    importLastPage(handle);
  }
  EXPECT_LE(OpenSourceFiles() - before, 6);
  ASSERT_EQ(pdf.CloseFile(), 0);
  EXPECT_TRUE(QpdfCheck(out));
  const std::string text = RunTool("pdftotext -layout '" + out + "' -");
  std::size_t at = 0;
  for (const char* line : {"many4 page 5", "many0 page 1", "many6 page 7", "many2 page 3", "many4 page 5"}) {
    const std::size_t found = text.find(line, at);
    ASSERT_NE(found, std::string::npos) << line << " in\n" << text;
    at = found + 1;
  }
}

}  // namespace
}  // namespace import_proxies_test
