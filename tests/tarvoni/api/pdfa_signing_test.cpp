// Signing a PDF/A-1b document: the signature field the signing adds is
// printable, lies off the page and has an appearance, so that the signed
// file still passes the PDF/A clauses and pdfsig validates it; the caller's
// own signing (CloseAndSignFileExt) has no such field to add and refuses
// with a fatal error.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pdfa_clauses.h"
#include "run_tool.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/security/signing_test_util.h"
#include "test_requirements.h"
#include "font_files.h"

namespace pdfa_signing_test {

namespace {

using engineobj_test::FileExists;

constexpr std::int32_t ctPDFA_1b = 0, coDefault = 0x10FFFF;
constexpr std::int32_t kPDFA1bVersion = 14;
const char* const kFont = test_fonts::FontFile("DejaVu Sans:style=Book");
const char* const kSRGB = "/usr/share/color/icc/sRGB.icc";
const char kPassword[] = "archive pass";

// A one-page document converted to PDF/A-1b, with the output intent its
// colours need.
void MakeArchiveDocument(Tarvoni::CPDF& pdf, const std::string& path) {
  ASSERT_EQ(pdf.CreateNewPDFA(path.empty() ? nullptr : path.c_str()), 0);
  ASSERT_EQ(pdf.Append(), 0);
  ASSERT_GE(pdf.LoadFontExA(kFont, 0, 0, 20, true, 1252), 0);
  ASSERT_EQ(pdf.WriteTextA(50, 700, "Archive copy, signed"), 0);
  ASSERT_EQ(pdf.EndPage(), 0);
  ASSERT_EQ(pdf.CheckConformance(ctPDFA_1b, coDefault, nullptr, nullptr, nullptr), 1);
  ASSERT_GE(pdf.AddOutputIntentA(kSRGB), 0);
  ASSERT_EQ(pdf.GetPDFVersion() & 0xFFFF, kPDFA1bVersion);
}

std::string Joined(const std::vector<std::string>& list) {
  std::string s;
  for (const std::string& v : list) s += v + "\n";
  return s;
}

}  // namespace

TEST(PdfaSigning, AddedSignatureFieldKeepsTheFileConforming) {
  ASSERT_INSTALLED(FileExists(kFont), "fonts-dejavu-core");
  ASSERT_INSTALLED(FileExists(kSRGB), "icc-profiles-free");
  const std::string dir = signing_test::TestDir();
  signing_test::MakeIdentity(dir, "rsa:2048", kPassword);
  const std::string path = dir + "/archive.pdf";
  {
    Tarvoni::CPDF pdf;
    MakeArchiveDocument(pdf, path);
    ASSERT_EQ(pdf.CloseAndSignFile((dir + "/signer.p12").c_str(), kPassword, "Archived", "Berlin"), 0)
        << pdf.GetErrorMessage();
  }
  signing_test::ExpectValidSignature(dir, path);
  EXPECT_TRUE(pdfa_clauses::Violations(path, 1).empty()) << Joined(pdfa_clauses::Violations(path, 1));
  // The widget: off the page, printable, with a normal appearance only.
  const std::string json = test_tools::RunTool("qpdf --json --json-key=acroform '" + path + "'");
  EXPECT_NE(json.find("\"fieldtype\": \"/Sig\""), std::string::npos) << json;
  const std::string qdf = test_tools::RunTool("qpdf --qdf --object-streams=disable '" + path + "' - | tr -s ' \\n' ' '");
  EXPECT_NE(qdf.find("/Rect [ -100 -100 0 0 ]"), std::string::npos);
  EXPECT_NE(qdf.find("/FT /Sig"), std::string::npos);
  EXPECT_EQ(qdf.find("/F 6 "), std::string::npos);  // never hidden
}

TEST(PdfaSigning, HiddenSignatureFieldsAreRefusedAndOthersFail) {
  ASSERT_INSTALLED(FileExists(kFont), "fonts-dejavu-core");
  ASSERT_INSTALLED(FileExists(kSRGB), "icc-profiles-free");
  // The caller's signing would need a hidden field: refused.
  Tarvoni::CPDF pdf;
  MakeArchiveDocument(pdf, "");
  Tarvoni::TPDFSigParms parms{};
  parms.StructSize = sizeof(parms);
  parms.PKCS7ObjLen = 4096;
  parms.HashType = Tarvoni::htDetached;
  EXPECT_EQ(static_cast<std::uint32_t>(pdf.CloseAndSignFileExt(&parms)), 0xDFFFFEA0u);
  EXPECT_NE(std::string(pdf.GetErrorMessage()).find("Hidden signatures are not allowed"), std::string::npos);

  // Without the signer's container nothing is added and nothing written.
  const std::string dir = signing_test::TestDir();
  const std::string path = dir + "/unsigned.pdf";
  Tarvoni::CPDF other;
  MakeArchiveDocument(other, path);
  EXPECT_LT(other.CloseAndSignFile((dir + "/missing.p12").c_str(), kPassword, nullptr, nullptr), 0);
  EXPECT_EQ(other.GetFieldCount(), 0);
}

// The refusal is a fatal error like any other: the document is freed, the
// stored code silences later reports until the next document, and the file
// opened for it is left empty. The next document is signed with a field the
// signing adds itself.
TEST(PdfaSigning, RefusedCallerSigningIsFatal) {
  ASSERT_INSTALLED(FileExists(kFont), "fonts-dejavu-core");
  ASSERT_INSTALLED(FileExists(kSRGB), "icc-profiles-free");
  const std::string dir = signing_test::TestDir();
  signing_test::MakeIdentity(dir, "rsa:2048", kPassword);
  const std::string path = engineobj_test::TmpPath("refused_signing.pdf");
  Tarvoni::CPDF pdf;
  std::int32_t reports = 0;
  pdf.SetOnErrorProc(&reports, [](const void* data, std::int32_t, const char*, std::int32_t) -> std::int32_t {
    ++*static_cast<std::int32_t*>(const_cast<void*>(data));
    return 0;
  });
  MakeArchiveDocument(pdf, path);
  reports = 0;
  Tarvoni::TPDFSigParms parms{};
  parms.StructSize = sizeof(parms);
  parms.PKCS7ObjLen = 4096;
  parms.HashType = Tarvoni::htSHA1;
  ASSERT_EQ(static_cast<std::uint32_t>(pdf.CloseAndSignFileExt(&parms)), 0xDFFFFEA0u);
  EXPECT_NE(std::string(pdf.GetErrorMessage()).find("Hidden signatures are not allowed"), std::string::npos);
  EXPECT_EQ(pdf.HaveOpenDoc(), 0);
  EXPECT_EQ(pdf.GetPageCount(), 0);
  EXPECT_EQ(static_cast<std::uint32_t>(pdf.LastError()), 0xDFFFFEA0u);
  EXPECT_EQ(static_cast<std::uint32_t>(pdf.SetTabLen(0)), 0xDFFFFEA0u);
  EXPECT_EQ(reports, 1);
  ASSERT_TRUE(FileExists(path));
  EXPECT_EQ(engineobj_test::ReadFile(path), "");

  MakeArchiveDocument(pdf, path);
  ASSERT_EQ(pdf.CloseAndSignFile((dir + "/signer.p12").c_str(), kPassword, "Archived", "Berlin"), 0)
      << pdf.GetErrorMessage();
  signing_test::ExpectValidSignature(dir, path);
  EXPECT_TRUE(pdfa_clauses::Violations(path, 1).empty()) << Joined(pdfa_clauses::Violations(path, 1));
}

}  // namespace pdfa_signing_test
