// The signing methods of the main document class: a close signed with a
// certificate file and external signing with a TarvoniSigParmsZVK object
// and FinishSignature, checked with pdfsig; the password never reaches the
// trace, and the two certificate-data methods sign nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "document_fixture.h"
#include "tarvoni/security/signing_test_util.h"

namespace signing_methods_test {

using simhost::Object;

namespace {

// Builds a one-page document, has it signed and lets pdfsig decide whether the signature holds.
// Two tests hand the close a certificate file and its password; the third fetches the byte ranges
// to be signed, lets openssl sign them and gives the result back to the document. Each test first
// makes an identity in the test directory, whose files the host or the shell commands then use,
// and looks at the PDF only after the last signing call.
class SigningMethods : public DocumentTest {};

// Protects the made identity, unlocks it in the signing calls and is one of the texts the trace
// must not hold.
const char kPassword[] = "Sign-Pw-7731";

std::string Pdfsig(const std::string& path) { return signing_test::RunTool("pdfsig '" + path + "'"); }

} // namespace

TEST_F(SigningMethods, CloseAndSignFileSignsWithTheCertificateFileAndHidesThePassword) {
  const std::string dir = signing_test::TestDir();
  signing_test::MakeIdentity(dir, "rsa:2048", kPassword);
  const std::string path = dir + "/host.pdf";
  const std::string trace = dir + "/trace.txt";
  SetTraceFile(trace);
  Object* file = host.NewFolderItem(path);
  Object* cert = host.NewFolderItem(dir + "/signer.p12");
  ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", file));
  ASSERT_TRUE(host.Call<bool>(doc, "Append"));
  ASSERT_TRUE(host.Call<bool>(doc, "EndPage"));
  // A wrong certificate password makes the close fail but leaves the document open, which is why
  // the same close can succeed on the next line.
  EXPECT_FALSE(host.Call<bool>(doc, "CloseAndSignFile", cert, Text("Wrong-Pw-5519"), Text("Reason"), Text("Place")));
  EXPECT_TRUE(host.Call<bool>(doc, "CloseAndSignFile", cert, Text(kPassword), Text("Approved"), Text("Berlin")));
  // The password goes into this call as well, so that the search below covers its trace lines too.
  EXPECT_FALSE(host.Call<bool>(doc, "CloseAndSignPDFFile", file, Text("data"), Text(kPassword), Text(""), Text(""),
                               Text("")));
  host.Unlock(file);
  host.Unlock(cert);
  ReleaseTexts();
  SetTraceFile("");
  const std::string out = Pdfsig(path);
  EXPECT_NE(out.find("Signature is Valid"), std::string::npos) << out;
  EXPECT_NE(out.find("Signer Certificate Common Name: Hanna Signer"), std::string::npos) << out;
  const std::string traced = ReadFile(trace);
  EXPECT_NE(traced.find("CloseAndSignFile"), std::string::npos);
  EXPECT_NE(traced.find("CloseAndSignPDFFile"), std::string::npos);
  for (const char* secret : {kPassword, "Wrong-Pw-5519"})
    EXPECT_EQ(traced.find(secret), std::string::npos) << secret << " in the trace";
}

// An encrypted signed close keeps open and owner passwords of characters
// outside Windows-Latin-1 as typed: the file never opens with "??".
TEST_F(SigningMethods, EncryptedSignedCloseKeepsWidePasswords) {
  const std::string dir = signing_test::TestDir();
  signing_test::MakeIdentity(dir, "rsa:2048", kPassword);
  const std::string path = dir + "/wide.pdf";
  Object* file = host.NewFolderItem(path);
  Object* cert = host.NewFolderItem(dir + "/signer.p12");
  ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", file));
  ASSERT_TRUE(host.Call<bool>(doc, "Append"));
  ASSERT_TRUE(host.Call<bool>(doc, "EndPage"));
  EXPECT_TRUE(host.Call<bool>(doc, "CloseAndSignFileEx", Text("\u79d8\u5bc6"), Text("\u6240\u6709\u8005"),
                              std::int64_t(4), std::int64_t(0), cert, Text(kPassword), Text("Approved"),
                              Text("Berlin")));
  host.Unlock(file);
  host.Unlock(cert);
  ReleaseTexts();
  int status = 0;
  // The literal is split because two question marks followed by an apostrophe form a trigraph,
  // which C++ standards before C++17 turn into a caret; joined, the command could try a different
  // password.
  signing_test::RunTool("qpdf --check --password='?" "?' '" + path + "'", &status);
  EXPECT_NE(status, 0);
  const std::string checked = signing_test::RunTool("qpdf --check --password='\u79d8\u5bc6' '" + path + "'", &status);
  EXPECT_EQ(status, 0) << checked;
  // pdfsig needs the open password, given with -upw, to read the signature of an encrypted file.
  const std::string out = signing_test::RunTool("pdfsig -upw '\u79d8\u5bc6' '" + path + "'");
  EXPECT_NE(out.find("Signature is Valid"), std::string::npos) << out;
}

TEST_F(SigningMethods, ExternalSigningHandsOutTheRangesAndTakesTheSignatureBack) {
  const std::string dir = signing_test::TestDir();
  signing_test::MakeIdentity(dir, "ec", kPassword);
  const std::string path = dir + "/external.pdf";
  Object* file = host.NewFolderItem(path);
  ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", file));
  ASSERT_TRUE(host.Call<bool>(doc, "Append"));
  ASSERT_TRUE(host.Call<bool>(doc, "EndPage"));
  Object* parms = host.NewInstance("TarvoniSigParmsZVK");
  // Room for the signature is set aside before it exists, because filling it in later must not
  // move a byte of the signed ranges.
  ASSERT_TRUE(host.SetProperty(parms, "PKCS7ObjLen", std::int64_t(8192)));
  // With 0 the ranges come out as bytes of the file and not as a digest, so openssl does the
  // hashing below.
  ASSERT_TRUE(host.SetProperty(parms, "HashType", std::int64_t(0)));
  ASSERT_TRUE(host.SetProperty(parms, "Reason", Text("Caller signed")));
  ASSERT_TRUE(host.Call<bool>(doc, "CloseAndSignFileExt", parms));
  std::string ranges;
  for (const char* name : {"Range1", "Range2"}) {
    const auto value = host.GetProperty(parms, name);
    ASSERT_TRUE(std::holds_alternative<simhost::String*>(value)) << name;
    const std::string bytes = simhost::Runtime::Bytes(std::get<simhost::String*>(value));
    EXPECT_EQ(static_cast<std::int64_t>(bytes.size()),
              std::get<std::int64_t>(host.GetProperty(parms, std::string(name) + "Length")));
    // The order matters: the signature covers the first range followed directly by the second,
    // without the gap that holds the signature itself.
    ranges += bytes;
    host.Unlock(std::get<simhost::String*>(value));
  }
  signing_test::WriteAll(dir + "/ranges.bin", ranges);
  // The CMS output is detached by default and holds no copy of the data. The -binary switch keeps
  // openssl from converting line ends, which would change the hash and make the signature invalid.
  signing_test::Shell("openssl cms -sign -binary -md sha256 -in " + dir + "/ranges.bin -signer " + dir +
                      "/signer.pem -inkey " + dir + "/signer.key -outform DER -out " + dir + "/caller.der");
  const std::string pkcs7 = signing_test::ReadAll(dir + "/caller.der");
  Object* block = host.NewMemoryBlock(pkcs7.size());
  std::memcpy(host.MemoryBlockData(block), pkcs7.data(), pkcs7.size());
  EXPECT_TRUE(host.Call<bool>(doc, "FinishSignature(PKCS7 as Memoryblock) as boolean", block));
  host.Unlock(block);
  host.Unlock(parms);
  host.Unlock(file);
  ReleaseTexts();
  const std::string out = Pdfsig(path);
  EXPECT_NE(out.find("Signature is Valid"), std::string::npos) << out;
  // The reason can be searched for in the raw bytes because this file is not encrypted.
  EXPECT_NE(signing_test::ReadAll(path).find("/Reason(Caller signed)"), std::string::npos);
}

} // namespace signing_methods_test
