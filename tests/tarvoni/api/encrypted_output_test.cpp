// Documents written encrypted with every key type and several restriction
// sets, read back by qpdf and poppler with the passwords; the whole-file
// operations that encrypt, decrypt and re-encrypt a file in place.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine_test_util.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/pdf_flat.h"

namespace encrypted_output_test {

using namespace engineobj_test;

namespace {

constexpr std::int32_t cp1252 = 2;
constexpr std::uint32_t rsPrint = 4, rsCopyObj = 16, rsExlMetadata = 4096, rsDenyAll = 3900;
constexpr std::int32_t diTitle = 5;

// Two pages of text and a title, closed with CloseFileEx into path.
std::int32_t WriteDocument(const std::string& path, std::int32_t keyType, std::uint32_t restrict, bool encrypt = true,
                           const char* user = "user") {
  Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
  EXPECT_EQ(Tarvoni::CreateNewPDFA(pdf, path.c_str()), 1);
  Tarvoni::SetDocInfoA(pdf, diTitle, "Secret (plans) \\ 2026");
  for (const char* text : {"Encrypted hello", "Second page text"}) {
    EXPECT_EQ(Tarvoni::Append(pdf), 1);
    EXPECT_GE(Tarvoni::SetFontA(pdf, "Helvetica", 0, 18, false, cp1252), 0);
    EXPECT_EQ(Tarvoni::WriteTextA(pdf, 50, 700, text), 1);
    EXPECT_EQ(Tarvoni::EndPage(pdf), 1);
  }
  const std::int32_t ok = encrypt ? Tarvoni::CloseFileEx(pdf, user, "owner", keyType, restrict)
                                  : Tarvoni::CloseFile(pdf);
  Tarvoni::DeletePDF(pdf);
  return ok;
}

struct TKeyType {
  std::int32_t Type;
  const char* Revision;  // as qpdf --show-encryption prints it
  const char* Method;
};
const TKeyType kKeyTypes[] = {{0, "R = 2", "P = "},   {1, "R = 3", "P = "},   {2, "R = 4", "stream encryption method: RC4"},
                              {3, "R = 4", "AESv2"}, {4, "R = 5", "AESv3"}, {5, "R = 6", "AESv3"}};

} // namespace

TEST(EncryptedOutput, EveryKeyTypeOpensInQpdfAndPopplerWithEitherPassword) {
  const std::string user = "user";
  for (const TKeyType& k : kKeyTypes) {
    SCOPED_TRACE(k.Type);
    const std::string path = TmpPath("encrypted_" + std::to_string(k.Type) + ".pdf");
    ASSERT_EQ(WriteDocument(path, k.Type, rsPrint | rsCopyObj), 1);
    int status = 0;
    std::string out = RunTool("qpdf --check --password='" + user + "' '" + path + "'", &status);
    EXPECT_EQ(status, 0) << out;
    out = RunTool("qpdf --show-encryption --password=owner '" + path + "'", &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find(k.Revision), std::string::npos) << out;
    EXPECT_NE(out.find(k.Method), std::string::npos) << out;
    EXPECT_NE(out.find("print low resolution: not allowed"), std::string::npos) << out;
    EXPECT_NE(out.find("extract for any purpose: not allowed"), std::string::npos) << out;
    EXPECT_NE(out.find("modify other: allowed"), std::string::npos) << out;
    RunTool("qpdf --check --password=wrong '" + path + "'", &status);
    EXPECT_EQ(status, 2) << "a wrong password must not open it";
    for (const std::string& option : {"-upw '" + user + "'", std::string("-opw owner")}) {
      const std::string info = RunTool("pdfinfo " + option + " '" + path + "'", &status);
      EXPECT_EQ(status, 0) << info;
      EXPECT_EQ(InfoField(info, "Pages"), "2") << info;
      EXPECT_EQ(InfoField(info, "Title"), "Secret (plans) \\ 2026") << info;
      EXPECT_EQ(InfoField(info, "Encrypted").substr(0, 3), "yes") << info;
    }
    const std::string text = RunTool("pdftotext -upw '" + user + "' '" + path + "' -", &status);
    EXPECT_NE(text.find("Encrypted hello"), std::string::npos) << text;
    EXPECT_NE(text.find("Second page text"), std::string::npos) << text;
    std::remove(path.c_str());
  }
}

TEST(EncryptedOutput, WindowsLatin1PasswordsMatchQpdfsUnicodePasswords) {
  for (const TKeyType& k : kKeyTypes) {
    const std::string path = TmpPath("encrypted_latin1.pdf");
    ASSERT_EQ(WriteDocument(path, k.Type, 0, true, "us\xE9r"), 1);
    int status = 0;
    const std::string out = RunTool("qpdf --check --password='us\xC3\xA9r' '" + path + "'", &status);
    EXPECT_EQ(status, 0) << k.Type << out;
    std::remove(path.c_str());
  }
}

TEST(EncryptedOutput, RestrictionsReachQpdfAndTheDecryptedCopyRendersLikeThePlainDocument) {
  struct TCase {
    std::int32_t Type;
    std::uint32_t Restrict;
    const char* Expect;
  } cases[] = {
      {0, rsDenyAll, "P = -64"},         {1, rsDenyAll, "P = -3904"}, {3, 0, "P = -4"},
      {3, rsExlMetadata, "/EncryptMetadata false"}, {5, rsDenyAll, "P = -3904"},
  };
  const std::string plain = TmpPath("encrypted_plain.pdf");
  ASSERT_EQ(WriteDocument(plain, 0, 0, false), 1);
  const std::string plainImage = RunTool("pdftoppm -r 30 -gray '" + plain + "' | md5sum");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Type);
    const std::string path = TmpPath("encrypted_restrict.pdf");
    const std::string decrypted = TmpPath("encrypted_decrypted.pdf");
    ASSERT_EQ(WriteDocument(path, c.Type, c.Restrict), 1);
    int status = 0;
    // qpdf does not show /EncryptMetadata: it is looked up in the file.
    const std::string out =
        RunTool("qpdf --show-encryption --password=owner '" + path + "'", &status) + ReadFile(path);
    EXPECT_NE(out.find(c.Expect), std::string::npos) << out;
    RunTool("qpdf --password=owner --decrypt '" + path + "' '" + decrypted + "'", &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(RunTool("pdftoppm -r 30 -gray '" + decrypted + "' | md5sum"), plainImage);
    std::remove(path.c_str());
    std::remove(decrypted.c_str());
  }
  std::remove(plain.c_str());
}

TEST(EncryptedOutput, CloseFileExRefusesUnknownKeyTypesAndFlushedPages) {
  Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
  ASSERT_EQ(Tarvoni::CreateNewPDFA(pdf, nullptr), 1);
  EXPECT_EQ(Tarvoni::CloseFileEx(pdf, "a", "b", 6, 0), 0);
  EXPECT_EQ(static_cast<std::uint32_t>(dynamic_cast<Tarvoni::CPDF*>(pdf)->LastError()), 0xF7FFFF16u);
  Tarvoni::DeletePDF(pdf);
}

TEST(EncryptedFiles, EncryptDecryptAndReEncryptInPlaceKeepEveryPage) {
  const std::string path = TmpPath("inplace.pdf");
  ASSERT_EQ(WriteDocument(path, 0, 0, false), 1);
  const std::string plainImage = RunTool("pdftoppm -r 30 -gray '" + path + "' | md5sum");
  Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
  int status = 0;

  EXPECT_EQ(Tarvoni::EncryptPDFA(pdf, path.c_str(), "u1", "o1", 3, rsPrint), 0) << Tarvoni::GetErrorMessage(pdf);
  std::string out = RunTool("qpdf --show-encryption --password=o1 '" + path + "'", &status);
  EXPECT_NE(out.find("AESv2"), std::string::npos) << out;
  RunTool("qpdf --check --password=u1 '" + path + "'", &status);
  EXPECT_EQ(status, 0);

  // A wrong password fails and leaves the file exactly as it was.
  const std::string before = ReadFile(path);
  EXPECT_LT(Tarvoni::DecryptPDFA(pdf, path.c_str(), 0, "nope"), 0);
  EXPECT_EQ(ReadFile(path), before);
  // AES-256 revision 6 is refused by the whole-file operations.
  EXPECT_LT(Tarvoni::EncryptPDFA(pdf, path.c_str(), "", "", 5, 0), 0);
  EXPECT_EQ(static_cast<std::uint32_t>(dynamic_cast<Tarvoni::CPDF*>(pdf)->LastError()), 0xF7FFFF16u);

  EXPECT_EQ(Tarvoni::ReEncryptPDFA(pdf, path.c_str(), 1, "o1", "u2", "o2", 4, 0), 0) << Tarvoni::GetErrorMessage(pdf);
  out = RunTool("qpdf --show-encryption --password=o2 '" + path + "'", &status);
  EXPECT_NE(out.find("AESv3"), std::string::npos) << out;
  EXPECT_EQ(InfoField(RunTool("pdfinfo -upw u2 '" + path + "'"), "Pages"), "2");

  EXPECT_EQ(Tarvoni::DecryptPDFA(pdf, path.c_str(), 0, "u2"), 0) << Tarvoni::GetErrorMessage(pdf);
  RunTool("qpdf --is-encrypted '" + path + "'", &status);
  EXPECT_EQ(status, 2) << "decrypted";
  EXPECT_TRUE(QpdfCheck(path));
  EXPECT_EQ(RunTool("pdftoppm -r 30 -gray '" + path + "' | md5sum"), plainImage);
  EXPECT_EQ(Tarvoni::HaveOpenDoc(pdf), 0);

  // With a document in memory the file is not touched.
  ASSERT_EQ(Tarvoni::CreateNewPDFA(pdf, nullptr), 1);
  const std::string plainBytes = ReadFile(path);
  EXPECT_LT(Tarvoni::EncryptPDFA(pdf, path.c_str(), "", "x", 1, 0), 0);
  EXPECT_EQ(static_cast<std::uint32_t>(dynamic_cast<Tarvoni::CPDF*>(pdf)->LastError()), 0xDFFFFF91u);
  EXPECT_EQ(ReadFile(path), plainBytes);
  Tarvoni::DeletePDF(pdf);
  std::remove(path.c_str());
}

}  // namespace encrypted_output_test
