// The encryption methods of the main document class: an encrypted close and
// the in-place encrypt, re-encrypt and decrypt of a file, checked with qpdf;
// nil folder items and passwords that never reach the trace in the clear.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "document_fixture.h"
#include "tarvoni/api/engine_test_util.h"

namespace encryption_methods_test {

using simhost::Object;
using engineobj_test::QpdfCheck;
using engineobj_test::RunTool;

namespace {

// Calls the encryption methods by name through the simulated host, then judges the outcome from
// outside: qpdf reads the written file, and a search or an exact comparison reads the trace. The
// fixture supplies the host, the document and the texts; folder items are unlocked and
// ReleaseTexts is called once the calls are done. A page is made and ended before a close, and
// tracing is switched off before the trace is read. The last test runs one body over pairs of
// method and key type.
class EncryptionMethods : public DocumentTest {};

} // namespace

// One file goes through a chain of states, each step starting from what the last one left:
// encrypted by the close, re-encrypted with new passwords, plain, then encrypted again. A step
// moved or dropped leaves the next with the wrong password.
TEST_F(EncryptionMethods, CloseFileExThenEncryptReEncryptAndDecryptInPlace) {
  const std::string path = TempPath("doc.pdf");
  const std::string trace = TempPath("trace.txt");
  std::remove(path.c_str());
  SetTraceFile(trace);
  Object* file = host.NewFolderItem(path);
  ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", file));
  ASSERT_TRUE(host.Call<bool>(doc, "Append"));
  ASSERT_TRUE(host.Call<bool>(doc, "EndPage"));
  ASSERT_TRUE(host.Call<bool>(doc, "CloseFileEx", Text("Geheim1"), Text("Chef1"), std::int64_t(1), std::int64_t(4)));
  int status = 0;
  std::string out = RunTool("qpdf --show-encryption --password=Chef1 '" + path + "'", &status);
  EXPECT_EQ(status, 0) << out;
  // Key type 1 shows up in qpdf as revision 3 of the security handler; the argument chooses a
  // scheme and is no number of bits.
  EXPECT_NE(out.find("R = 3"), std::string::npos) << out;

  // The integer before a password says which one it is: 1 goes with the owner password here, 0
  // with the open password in the decrypt below.
  EXPECT_EQ(host.Call<std::int32_t>(doc, "ReEncryptPDF", file, std::int64_t(1), Text("Chef1"), Text("Nutzer2q"),
                                    Text("Eigner2q"), std::int64_t(4), std::int64_t(0)),
            0);
  out = RunTool("qpdf --show-encryption --password=Eigner2q '" + path + "'", &status);
  EXPECT_NE(out.find("AESv3"), std::string::npos) << out;
  EXPECT_EQ(host.Call<std::int32_t>(doc, "DecryptPDF", file, std::int64_t(0), Text("Nutzer2q")), 0);
  RunTool("qpdf --is-encrypted '" + path + "'", &status);
  // With --is-encrypted qpdf exits with 0 for an encrypted file and 2 for a plain one, so 2 is the
  // wanted answer and not an error.
  EXPECT_EQ(status, 2);
  EXPECT_TRUE(QpdfCheck(path));
  EXPECT_EQ(host.Call<std::int32_t>(doc, "EncryptPDFAnsi", Text(path), Text(""), Text("Eigner3q"), std::int64_t(3),
                                    std::int64_t(0)),
            0);
  RunTool("qpdf --check --password= '" + path + "'", &status);
  EXPECT_EQ(status, 0);
  // The whole-file methods refuse AES-256 revision 6.
  EXPECT_LT(host.Call<std::int32_t>(doc, "EncryptPDF", file, Text(""), Text("x"), std::int64_t(5), std::int64_t(0)),
            0);
  // Opening a file for import traces its password hidden as well.
  host.Call<std::int32_t>(doc, "OpenImportFile", file, std::int64_t(1), Text("Falsch9"));
  host.Call<bool>(doc, "CloseImportFile");
  host.Unlock(file);
  ReleaseTexts();
  SetTraceFile("");
  const std::string traced = ReadFile(trace);
  // Secrets long enough not to turn up by chance in the traced file paths.
  for (const char* secret : {"Geheim1", "Chef1", "Nutzer2q", "Eigner2q", "Eigner3q", "Falsch9"})
    EXPECT_EQ(traced.find(secret), std::string::npos) << secret << " in the trace";
  // Both names must be found, otherwise an empty trace would pass the search for secrets above
  // without proving anything.
  EXPECT_NE(traced.find("ReEncryptPDFWfile"), std::string::npos);
  EXPECT_NE(traced.find("OpenImportFileWfile"), std::string::npos);
  std::remove(path.c_str());
  std::remove(trace.c_str());
}

TEST_F(EncryptionMethods, EncryptedOutputFileIsOpenedAndItsFlagTracedAsAnInteger) {
  const std::string path = TempPath("output.pdf");
  const std::string trace = TempPath("trace.txt");
  std::remove(path.c_str());
  // A nil folder item is accepted here and leaves the document without a file until
  // OpenOutputFileEncrypted names one.
  ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", static_cast<Object*>(nullptr)));
  ASSERT_TRUE(host.Call<bool>(doc, "Append"));
  ASSERT_TRUE(host.Call<bool>(doc, "EndPage"));
  // Tracing starts only now and stops before the close, because the comparison below is with the
  // whole trace and must see this single call.
  SetTraceFile(trace);
  Object* file = host.NewFolderItem(path);
  EXPECT_TRUE(host.Call<bool>(doc, "OpenOutputFileEncrypted", file, Text("Leser4k"), Text("Herr4k"), std::int64_t(3),
                              std::int64_t(4)));
  host.Unlock(file);
  SetTraceFile("");
  ASSERT_TRUE(host.Call<bool>(doc, "CloseFile as Boolean"));
  ReleaseTexts();
  EXPECT_EQ(ReadFile(trace), "OpenOutputFileEncrypted\n\tfile: " + path +
                                 "\n\tOpenPwd: (hidden)\n\tOwnerPwd: (hidden)\n\tKeyLen: 3\n\tRestrict: 4\n"
                                 "\tResult: 1\n");
  int status = 0;
  const std::string out = RunTool("qpdf --show-encryption --password=Leser4k '" + path + "'", &status);
  EXPECT_EQ(status, 0) << out;
  // Key type 3 gives AESv2, where 4 gave AESv3 in the test above. The plain close took no
  // passwords: they were set when the output file was opened.
  EXPECT_NE(out.find("AESv2"), std::string::npos) << out;
  RunTool("qpdf --check --password=Leser4k '" + path + "'", &status);
  EXPECT_EQ(status, 0);
  std::remove(path.c_str());
  std::remove(trace.c_str());
}

TEST_F(EncryptionMethods, NilFolderItemsRaise) {
  // The return value 0 is the same as for a successful decrypt, so only the exception tells the
  // caller that the call failed.
  EXPECT_EQ(host.Call<std::int32_t>(doc, "DecryptPDF", static_cast<Object*>(nullptr), std::int64_t(0), Text("")), 0);
  auto raised = host.TakeException();
  ASSERT_TRUE(raised);
  EXPECT_EQ(raised->message, "folderitem is nil");
  EXPECT_FALSE(host.Call<bool>(doc, "OpenOutputFileEncrypted", static_cast<Object*>(nullptr), Text(""), Text(""),
                               std::int64_t(0), std::int64_t(0)));
  raised = host.TakeException();
  ASSERT_TRUE(raised);
  EXPECT_EQ(raised->message, "folderitem is nil");
  ReleaseTexts();
}

// Passwords of characters outside Windows-Latin-1 protect the file as typed:
// AES-256 holds them, the older key types cannot and refuse them; a file
// never opens with the "?" the Latin-1 view would have made of them, and
// the host opens and decrypts it with the passwords as typed.
struct TWidePassword {
  const char* method;
  std::int64_t keyLen;
  // True when the call must succeed and both passwords must open the file.
  bool written;
};

class EncryptionWithWidePasswords : public DocumentTest, public ::testing::WithParamInterface<TWidePassword> {};

TEST_P(EncryptionWithWidePasswords, KeepEveryCharacterOrFail) {
  const TWidePassword& c = GetParam();
  // Method and key type go into the name, as in hostclass_wide_EncryptPDF4.pdf, so that no two
  // cases of the table share a file.
  const std::string path = test_build::OutputRoot() + std::string("/hostclass_wide_") + c.method +
                           std::to_string(c.keyLen) + ".pdf";
  std::remove(path.c_str());
  Object* file = host.NewFolderItem(path);
  const std::string method = c.method;
  bool ok = false;
  // CloseFileEx encrypts while it closes, so the page is still pending here; the other branch
  // needs a finished plain file to work on and closes first.
  if (method == "CloseFileEx") {
    ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", file));
    ASSERT_TRUE(host.Call<bool>(doc, "Append"));
    ASSERT_TRUE(host.Call<bool>(doc, "EndPage"));
    ok = host.Call<bool>(doc, "CloseFileEx", Text("\u79d8\u5bc6"), Text("\u6240\u6709\u8005"), c.keyLen,
                         std::int64_t(0));
  } else {
    ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", file));
    ASSERT_TRUE(host.Call<bool>(doc, "Append"));
    ASSERT_TRUE(host.Call<bool>(doc, "EndPage"));
    ASSERT_TRUE(host.Call<bool>(doc, "CloseFile as Boolean"));
    ok = host.Call<std::int32_t>(doc, method.c_str(), file, Text("\u79d8\u5bc6"), Text("\u6240\u6709\u8005"),
                                 c.keyLen, std::int64_t(0)) >= 0;
  }
  host.Unlock(file);
  ReleaseTexts();
  EXPECT_EQ(ok, c.written);
  int status = 0;
  // A refused encryption writes nothing encrypted: the in-place methods
  // leave the file as it was, the close leaves an empty one.
  RunTool("qpdf --is-encrypted '" + path + "'", &status);
  const bool encrypted = status == 0;
  EXPECT_TRUE(encrypted || !c.written);
  // One question mark for each character of the two passwords, which are two and three characters
  // long. A plain file is skipped, since it opens whatever password is given.
  for (const char* collapsed : {"??", "???"}) {
    if (!encrypted) break;
    RunTool("qpdf --check --password='" + std::string(collapsed) + "' '" + path + "'", &status);
    EXPECT_NE(status, 0) << collapsed;
  }
  if (c.written) {
    for (const char* typed : {"\u79d8\u5bc6", "\u6240\u6709\u8005"}) {
      const std::string out = RunTool("qpdf --check --password='" + std::string(typed) + "' '" + path + "'", &status);
      EXPECT_EQ(status, 0) << out;
    }
    // The host opens and decrypts what it wrote with the same passwords.
    Object* again = host.NewFolderItem(path);
    EXPECT_GE(host.Call<std::int32_t>(doc, "OpenImportFile", again, std::int64_t(0), Text("\u79d8\u5bc6")), 0);
    // The import is closed first because the next call rewrites the same file in place.
    EXPECT_TRUE(host.Call<bool>(doc, "CloseImportFile"));
    EXPECT_EQ(host.Call<std::int32_t>(doc, "DecryptPDF", again, std::int64_t(1), Text("\u6240\u6709\u8005")), 0);
    host.Unlock(again);
    ReleaseTexts();
    RunTool("qpdf --is-encrypted '" + path + "'", &status);
    EXPECT_EQ(status, 2);
  }
  std::remove(path.c_str());
}

// Key type 5 is missing for EncryptPDF because the whole-file methods refuse it even with plain
// ASCII passwords, as the first test shows.
INSTANTIATE_TEST_SUITE_P(Methods, EncryptionWithWidePasswords,
                         ::testing::Values(TWidePassword{"CloseFileEx", 1, false},
                                           TWidePassword{"CloseFileEx", 3, false},
                                           TWidePassword{"CloseFileEx", 4, true},
                                           TWidePassword{"CloseFileEx", 5, true},
                                           TWidePassword{"EncryptPDF", 3, false},
                                           TWidePassword{"EncryptPDF", 4, true}));

}  // namespace encryption_methods_test
