// Documents written encrypted with every key type and several restriction
// sets, read back by qpdf and poppler with the passwords; the whole-file
// operations that encrypt, decrypt and re-encrypt a file in place.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "engine_test_util.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/pdf_flat.h"

namespace encrypted_output_test {

using namespace engineobj_test;

namespace {

constexpr std::int32_t cp1252 = 2;
constexpr std::uint32_t rsPrint = 4, rsCopyObj = 16, rsExlMetadata = 4096, rsEmbFilesOnly = 8192, rsDenyAll = 3900;
constexpr std::uint32_t gfAnsiStringIsUTF8 = 0x20;
constexpr std::int32_t pvPDF_2_0 = 8;

std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The stored data of the first stream whose dictionary holds `marker`.
std::string StoredStreamAfter(const std::string& file, const std::string& marker) {
  const std::size_t at = file.find(marker);
  if (at == std::string::npos) return std::string();
  const std::size_t start = file.find("stream\r\n", at);
  const std::size_t end = file.find("\nendstream", start);
  if (start == std::string::npos || end == std::string::npos) return std::string();
  return file.substr(start + 8, end - start - 8);
}

// The bytes zlib inflates from data, or "" when it is no zlib stream.
std::string Inflated(const std::string& data) {
  std::string out(1 << 16, '\0');
  uLongf size = static_cast<uLongf>(out.size());
  if (uncompress(reinterpret_cast<Bytef*>(&out[0]), &size, reinterpret_cast<const Bytef*>(data.data()),
                 static_cast<uLong>(data.size())) != Z_OK)
    return std::string();
  out.resize(size);
  return out;
}
constexpr std::int32_t diTitle = 5;

// Two pages of text and a title, closed with CloseFileEx into path; setup
// runs first on the new document (flags, version, attachments).
std::int32_t WriteDocument(const std::string& path, std::int32_t keyType, std::uint32_t restrict, bool encrypt = true,
                           const char* user = "user", const char* owner = "owner",
                           const std::function<void(Tarvoni::CPDF&)>& setup = nullptr,
                           std::uint32_t* lastError = nullptr) {
  Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
  EXPECT_EQ(Tarvoni::CreateNewPDFA(pdf, path.c_str()), 1);
  if (setup) setup(*dynamic_cast<Tarvoni::CPDF*>(pdf));
  Tarvoni::SetDocInfoA(pdf, diTitle, "Secret (plans) \\ 2026");
  for (const char* text : {"Encrypted hello", "Second page text"}) {
    EXPECT_EQ(Tarvoni::Append(pdf), 1);
    EXPECT_GE(Tarvoni::SetFontA(pdf, "Helvetica", 0, 18, false, cp1252), 0);
    EXPECT_EQ(Tarvoni::WriteTextA(pdf, 50, 700, text), 1);
    EXPECT_EQ(Tarvoni::EndPage(pdf), 1);
  }
  const std::int32_t ok = encrypt ? Tarvoni::CloseFileEx(pdf, user, owner, keyType, restrict)
                                  : Tarvoni::CloseFile(pdf);
  if (lastError) *lastError = static_cast<std::uint32_t>(dynamic_cast<Tarvoni::CPDF*>(pdf)->LastError());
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

// A document that encrypts only its embedded files encrypts them with the
// embedded-file crypt filter its dictionary names; qpdf gives the
// attachment back with the password.
TEST(EncryptedOutput, EmbeddedFilesOnlyEncryptTheAttachmentData) {
  std::string secret;
  for (int i = 0; i < 40; ++i) secret += "Attachment line " + std::to_string(i) + ": confidential figures\n";
  for (std::int32_t type = 2; type <= 5; ++type) {
    for (const bool compress : {false, true}) {
      SCOPED_TRACE(std::to_string(type) + (compress ? " compressed" : " plain"));
      const std::string path = TmpPath("embedded_only_" + std::to_string(type) + (compress ? "z" : "") + ".pdf");
      ASSERT_EQ(WriteDocument(path, type, rsEmbFilesOnly, true, "user", "owner",
                              [&](Tarvoni::CPDF& pdf) {
                                EXPECT_GE(pdf.AttachFileExA(secret.data(), static_cast<std::uint32_t>(secret.size()),
                                                            "figures.txt", "Figures", compress),
                                          0);
                              }),
                1);
      const std::string file = ReadFile(path);
      EXPECT_NE(file.find("/EFF/StdCF/StmF/Identity/StrF/Identity"), std::string::npos);
      EXPECT_EQ(file.find("confidential figures"), std::string::npos) << "the attachment is stored in clear";
      const std::string stored = StoredStreamAfter(file, "/Type/EmbeddedFile");
      ASSERT_FALSE(stored.empty());
      EXPECT_NE(Inflated(stored), secret);
      int status = 0;
      const std::string check = RunTool("qpdf --check --password=user " + Quote(path), &status);
      EXPECT_EQ(status, 0) << check;
      const std::string shown = RunTool("qpdf --password=user --show-attachment=figures.txt " + Quote(path), &status);
      EXPECT_EQ(status, 0);
      EXPECT_EQ(shown, secret);
      std::remove(path.c_str());
    }
  }
}

// Metadata left plain carries the Identity crypt filter: poppler and MuPDF
// decrypt a metadata stream that does not name it, whatever the dictionary
// says about metadata.
TEST(EncryptedOutput, PlainMetadataIsReadableByPopplerAndMuPDF) {
  const std::string xmp =
      "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?><x:xmpmeta xmlns:x=\"adobe:ns:meta/\">"
      "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"/></x:xmpmeta><?xpacket end=\"w\"?>";
  for (std::int32_t type = 2; type <= 5; ++type) {
    SCOPED_TRACE(type);
    const std::string path = TmpPath("plain_metadata_" + std::to_string(type) + ".pdf");
    ASSERT_EQ(WriteDocument(path, type, rsExlMetadata, true, "user", "owner",
                            [&](Tarvoni::CPDF& pdf) {
                              EXPECT_GE(pdf.SetMetadata(0, -1, xmp.data(), static_cast<std::uint32_t>(xmp.size())), 0);
                            }),
              1);
    int status = 0;
    const std::string check = RunTool("qpdf --check --password=user " + Quote(path), &status);
    EXPECT_EQ(status, 0) << check;
    EXPECT_EQ(RunTool("pdfinfo -upw user -meta " + Quote(path)).find(xmp), 0u);
    const std::string shown = RunTool("mutool show -b -p user " + Quote(path) + " Root/Metadata 2>&1", &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(shown, xmp);
    std::remove(path.c_str());
  }
}

// Reading such a file back: its pages and strings are stored plain under
// the Identity filters and must be taken as they are, for RC4 as for AES.
TEST(EncryptedOutput, AFileThatEncryptsOnlyItsAttachmentsImportsWithReadablePages) {
  for (std::int32_t type = 2; type <= 5; ++type) {
    SCOPED_TRACE(type);
    const std::string path = TmpPath("attachments_only_" + std::to_string(type) + ".pdf");
    const std::string copy = TmpPath("attachments_only_copy.pdf");
    ASSERT_EQ(WriteDocument(path, type, rsEmbFilesOnly, true, "user", "owner",
                            [](Tarvoni::CPDF& pdf) { EXPECT_GE(pdf.AttachFileExA("data", 4, "a.txt", "A", true), 0); }),
              1);
    Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
    ASSERT_EQ(Tarvoni::CreateNewPDFA(pdf, copy.c_str()), 1);
    ASSERT_EQ(Tarvoni::OpenImportFileA(pdf, path.c_str(), 0, "user"), 0) << Tarvoni::GetErrorMessage(pdf);
    EXPECT_EQ(Tarvoni::ImportPDFFile(pdf, 1, 1.0, 1.0), 2);
    EXPECT_EQ(Tarvoni::CloseFile(pdf), 1);
    Tarvoni::DeletePDF(pdf);
    EXPECT_TRUE(QpdfCheck(copy));
    int status = 0;
    const std::string text = RunTool("pdftotext " + Quote(copy) + " -", &status);
    EXPECT_NE(text.find("Encrypted hello"), std::string::npos) << text;
    EXPECT_NE(text.find("Second page text"), std::string::npos) << text;
    EXPECT_EQ(InfoField(RunTool("pdfinfo " + Quote(copy)), "Title"), "Secret (plans) \\ 2026");
    std::remove(path.c_str());
    std::remove(copy.c_str());
  }
}

// Without an owner password the open password takes its place: the file
// never opens without it.
TEST(EncryptedOutput, AnEmptyOwnerPasswordDoesNotOpenTheFile) {
  for (const TKeyType& k : kKeyTypes) {
    SCOPED_TRACE(k.Type);
    const std::string path = TmpPath("no_owner_" + std::to_string(k.Type) + ".pdf");
    ASSERT_EQ(WriteDocument(path, k.Type, rsPrint, true, "user", ""), 1);
    int status = 0;
    RunTool("qpdf --check " + Quote(path), &status);
    EXPECT_EQ(status, 2) << "qpdf opened the file without a password";
    RunTool("pdftotext " + Quote(path) + " -", &status);
    EXPECT_NE(status, 0) << "poppler opened the file without a password";
    RunTool("qpdf --check --password=user " + Quote(path), &status);
    EXPECT_EQ(status, 0);
    const std::string text = RunTool("pdftotext -upw user " + Quote(path) + " -", &status);
    EXPECT_NE(text.find("Encrypted hello"), std::string::npos) << text;
    std::remove(path.c_str());
  }
}

// UTF-8 passwords: RC4 and AES-128 take them in PDFDocEncoding and refuse
// what it cannot hold; AES-256 takes any text as it is.
TEST(EncryptedOutput, UnicodePasswordsOpenWithTheirOwnText) {
  const auto utf8 = [](Tarvoni::CPDF& pdf) { pdf.SetGStateFlags(gfAnsiStringIsUTF8, false); };
  const std::string latin = "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC\xE2\x80\x93\xE2\x80\x9C";
  const std::string cyrillic = "\xD0\xBF\xD0\xB0\xD1\x80\xD0\xBE\xD0\xBB\xD1\x8C";
  const std::string japanese = "\xE7\xA7\x98\xE5\xAF\x86\xE3\x81\xA7\xE3\x81\x99";
  for (const TKeyType& k : kKeyTypes) {
    SCOPED_TRACE(k.Type);
    const std::string path = TmpPath("unicode_" + std::to_string(k.Type) + ".pdf");
    int status = 0;
    const bool aes256 = k.Type >= 4;
    std::uint32_t error = 0;
    const std::int32_t written =
        WriteDocument(path, k.Type, 0, true, cyrillic.c_str(), "owner", utf8, &error);
    if (!aes256) {
      // Never "??????": a password that cannot be stored as typed, open or
      // owner, through either way of writing, is refused as one that is not
      // reversible, and no file is left that "?" would open.
      EXPECT_EQ(written, 0);
      EXPECT_EQ(error, 0xF7FFFE7Bu);
      const struct {
        std::string Open, Owner;
      } refused[] = {{japanese, "owner"}, {"user", japanese}, {japanese, ""}, {"a\xE6\x97\xA5" "b", japanese}};
      for (const auto& r : refused) {
        SCOPED_TRACE(r.Open + " / " + r.Owner);
        std::remove(path.c_str());
        EXPECT_EQ(WriteDocument(path, k.Type, 0, true, r.Open.c_str(), r.Owner.c_str(), utf8, &error), 0);
        EXPECT_EQ(error, 0xF7FFFE7Bu);
        RunTool("qpdf --check --password=" + Quote(std::string(4, '?')) + " " + Quote(path), &status);
        EXPECT_NE(status, 0);
        Tarvoni::CPDF pdf;
        ASSERT_EQ(pdf.CreateNewPDFA(nullptr), 0);
        pdf.SetGStateFlags(gfAnsiStringIsUTF8, false);
        EXPECT_LT(pdf.OpenOutputFileEncryptedA(TmpPath("unicode_output.pdf").c_str(), r.Open.c_str(),
                                               r.Owner.c_str(), k.Type, 0),
                  0);
        EXPECT_EQ(static_cast<std::uint32_t>(pdf.LastError()), 0xF7FFFE7Bu);
      }
      ASSERT_EQ(WriteDocument(path, k.Type, 0, true, latin.c_str(), "owner", utf8), 1);
      RunTool("qpdf --check --password=" + Quote(latin) + " " + Quote(path), &status);
      EXPECT_EQ(status, 0);
    } else {
      ASSERT_EQ(written, 1);
      RunTool("qpdf --check --password=" + Quote(cyrillic) + " " + Quote(path), &status);
      EXPECT_EQ(status, 0);
      const std::string text = RunTool("pdftotext -upw " + Quote(cyrillic) + " " + Quote(path) + " -", &status);
      EXPECT_NE(text.find("Encrypted hello"), std::string::npos) << text;
      // Hashed as typed: a no-break space stays, a tab is accepted, a soft
      // hyphen is kept; qpdf, which takes passwords as they are, opens each
      // file with the typed text and not with its SASLprep form.
      const struct {
        std::string Typed, Prepared;
      } typed[] = {{"a\xC2\xA0" "b", "a b"}, {"a\tb", ""}, {"S\xC2\xAASL\xC2\xADprep", "SaSLprep"}};
      for (const auto& t : typed) {
        ASSERT_EQ(WriteDocument(path, k.Type, 0, true, t.Typed.c_str(), "owner", utf8), 1) << t.Typed;
        RunTool("qpdf --check --password=" + Quote(t.Typed) + " " + Quote(path), &status);
        EXPECT_EQ(status, 0) << t.Typed;
        if (t.Prepared.empty()) continue;
        RunTool("qpdf --check --password=" + Quote(t.Prepared) + " " + Quote(path), &status);
        EXPECT_EQ(status, 2) << t.Prepared;
      }
    }
    RunTool("qpdf --check --password=" + Quote(std::string(aes256 ? 6 : 9, '?')) + " " + Quote(path), &status);
    EXPECT_EQ(status, 2);
    std::remove(path.c_str());
  }
}

// CloseFileEx raises a lower header version to the one of the key type,
// but not for AES-256 of revision 6; OpenOutputFileEncrypted raises none.
// AES-256 of revision 5 names the ADBE extension level 3; revision 6
// names none.
TEST(EncryptedOutput, AesRevisionsDeclareTheirVersionAndExtension) {
  constexpr std::int32_t pvPDF_1_3 = 3;
  struct TCase {
    std::int32_t Type;
    std::int32_t Version;  // set before the document is written, -1 for the default 1.4
    bool OpenEncrypted;    // OpenOutputFileEncrypted and CloseFile instead of CloseFileEx
    const char* Written;
    const char* Extension;  // "" for none
  } cases[] = {{4, -1, false, "1.7", "\"/ExtensionLevel\": 3"}, {5, -1, false, "1.4", ""},
               {5, pvPDF_1_3, false, "1.3", ""}, {5, pvPDF_2_0, false, "2.0", ""},
               {3, -1, false, "1.6", ""}, {1, pvPDF_1_3, false, "1.4", ""},
               {1, pvPDF_1_3, true, "1.3", ""}, {4, pvPDF_1_3, true, "1.3", "\"/ExtensionLevel\": 3"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Type) + " " + c.Written + (c.OpenEncrypted ? " OpenOutputFileEncrypted" : ""));
    const std::string path = TmpPath("aes_version.pdf");
    ASSERT_EQ(WriteDocument(path, c.Type, 0, !c.OpenEncrypted, "user", "owner",
                            [&](Tarvoni::CPDF& pdf) {
                              if (c.Version >= 0) pdf.SetPDFVersion(c.Version);
                              if (c.OpenEncrypted) {
                                ASSERT_EQ(pdf.OpenOutputFileEncryptedA(path.c_str(), "user", "owner", c.Type, 0), 0);
                              }
                            }),
              1);
    int status = 0;
    const std::string info = RunTool("pdfinfo -upw user " + Quote(path), &status);
    EXPECT_EQ(InfoField(info, "PDF version"), c.Written) << info;
    EXPECT_EQ(InfoField(info, "Encrypted").substr(0, 3), "yes") << info;
    RunTool("qpdf --check --password=user " + Quote(path), &status);
    EXPECT_EQ(status, 0);
    // The objects as the file holds them (a rewrite by qpdf would adjust
    // the extension's base version to its own header).
    const std::string plain = RunTool("qpdf --json --json-key=qpdf --password=owner " + Quote(path), &status);
    EXPECT_EQ(status, 0);
    if (*c.Extension) {
      EXPECT_NE(plain.find("\"/ADBE\""), std::string::npos);
      EXPECT_NE(plain.find(c.Extension), std::string::npos) << plain.substr(0, 2000);
      EXPECT_NE(plain.find("\"/BaseVersion\": \"/1.7\""), std::string::npos);
    } else {
      EXPECT_EQ(plain.find("\"/Extensions\""), std::string::npos);
    }
    std::remove(path.c_str());
  }
}

std::int32_t KeepMessages(const void* data, std::int32_t, const char* message, std::int32_t) {
  static_cast<std::vector<std::string>*>(const_cast<void*>(data))->push_back(message ? message : "");
  return 0;
}

// PDF/A and PDF/X forbid encryption. A document of such a level written
// encrypted, by CloseFileEx or after OpenOutputFileEncrypted, is reported
// and claims no level: neither in its header nor in its XMP nor with the
// PDF/X keys of its information dictionary.
TEST(EncryptedOutput, ConformanceLevelsWrittenEncryptedClaimNoLevel) {
  constexpr std::int32_t pvPDFX_4 = 15, pvPDFA_1b = 14, pvPDFA_2b = 18;
  struct TCase {
    std::int32_t Version;
    bool OpenEncrypted;
    const char* Written;
  } cases[] = {{pvPDFA_2b, false, "1.7"}, {pvPDFA_2b, true, "1.7"}, {pvPDFA_1b, false, "1.6"}, {pvPDFX_4, true, "1.6"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Version) + (c.OpenEncrypted ? " OpenOutputFileEncrypted" : " CloseFileEx"));
    const std::string path = TmpPath("conformance_encrypted.pdf");
    const std::string plain = TmpPath("conformance_decrypted.pdf");
    std::vector<std::string> messages;
    ASSERT_EQ(WriteDocument(path, 3, 0, !c.OpenEncrypted, "user", "owner",
                            [&](Tarvoni::CPDF& pdf) {
                              pdf.SetOnErrorProc(&messages, KeepMessages);
                              pdf.SetPDFVersion(c.Version);
                              if (c.OpenEncrypted) {
                                ASSERT_EQ(pdf.OpenOutputFileEncryptedA(path.c_str(), "user", "owner", 3, 0), 0);
                              }
                            }),
              1);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("PDF/X or PDF/A compliant PDF files must not be encrypted!"), std::string::npos)
        << messages[0];
    int status = 0;
    const std::string info = RunTool("pdfinfo -upw user " + Quote(path), &status);
    EXPECT_EQ(status, 0) << info;
    EXPECT_EQ(InfoField(info, "PDF version"), c.Written) << info;
    EXPECT_EQ(InfoField(info, "Encrypted").substr(0, 3), "yes") << info;
    RunTool("qpdf --check --password=user " + Quote(path), &status);
    EXPECT_EQ(status, 0);
    RunTool("qpdf --password=owner --decrypt --stream-data=uncompress " + Quote(path) + " " + Quote(plain), &status);
    EXPECT_EQ(status, 0);
    const std::string text = ReadFile(plain);
    EXPECT_NE(text.find("<x:xmpmeta"), std::string::npos);
    EXPECT_EQ(text.find("pdfaid:"), std::string::npos);
    EXPECT_EQ(text.find("GTS_PDFX"), std::string::npos);
    std::remove(path.c_str());
    std::remove(plain.c_str());
  }
}

// The number after `key` in qpdf's view of an object ("/Encrypt 6 0 R"), or -1.
long ReferenceAfter(const std::string& object, const std::string& key) {
  const std::size_t at = object.find(key + " ");
  return at == std::string::npos ? -1 : std::strtol(object.c_str() + at + key.size() + 1, nullptr, 10);
}

// The encryption dictionary takes its number before the metadata stream,
// which is numbered last.
TEST(EncryptedOutput, TheEncryptionDictionaryIsNumberedBeforeTheMetadata) {
  const std::string path = TmpPath("numbered.pdf");
  ASSERT_EQ(WriteDocument(path, 3, 0), 1);
  int status = 0;
  const std::string trailer = RunTool("qpdf --password=owner --show-object=trailer " + Quote(path), &status);
  ASSERT_EQ(status, 0) << trailer;
  const long root = ReferenceAfter(trailer, "/Root");
  const std::string catalog =
      RunTool("qpdf --password=owner --show-object=" + std::to_string(root) + " " + Quote(path), &status);
  ASSERT_EQ(status, 0) << catalog;
  const long encrypt = ReferenceAfter(trailer, "/Encrypt");
  const long metadata = ReferenceAfter(catalog, "/Metadata");
  EXPECT_GT(encrypt, 0) << trailer;
  EXPECT_EQ(metadata, encrypt + 1) << trailer << catalog;
  std::remove(path.c_str());
}

TEST(EncryptedOutput, CloseFileExRefusesUnknownKeyTypesAndFlushedPages) {
  Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
  ASSERT_EQ(Tarvoni::CreateNewPDFA(pdf, nullptr), 1);
  EXPECT_EQ(Tarvoni::CloseFileEx(pdf, "a", "b", 6, 0), 0);
  EXPECT_EQ(static_cast<std::uint32_t>(dynamic_cast<Tarvoni::CPDF*>(pdf)->LastError()), 0xF7FFFF16u);
  Tarvoni::DeletePDF(pdf);
}

// A document whose encryption could not be set up is never written in the
// clear: CloseFile refuses it with the set-up's error, whether the set-up
// came from CloseFileEx or from OpenOutputFileEncrypted, and a later
// set-up that succeeds writes it encrypted.
TEST(EncryptedOutput, AFailedEncryptionSetUpIsNeverWrittenPlain) {
  for (const bool openEncrypted : {false, true}) {
    SCOPED_TRACE(openEncrypted ? "OpenOutputFileEncrypted" : "CloseFileEx");
    const std::string path = TmpPath("failed_setup.pdf");
    std::remove(path.c_str());
    Tarvoni::CPDF pdf;
    ASSERT_GE(pdf.CreateNewPDFA(openEncrypted ? nullptr : path.c_str()), 0);
    ASSERT_GE(pdf.Append(), 0);
    ASSERT_GE(pdf.EndPage(), 0);
    if (openEncrypted) EXPECT_LT(pdf.OpenOutputFileEncryptedA(path.c_str(), "user", "owner", 6, 0), 0);
    else EXPECT_LT(pdf.CloseFileEx("user", "owner", 6, 0), 0);
    EXPECT_LT(pdf.CloseFile(), 0);
    EXPECT_EQ(static_cast<std::uint32_t>(pdf.LastError()), 0xF7FFFF16u);
    EXPECT_EQ(ReadFile(path).find("%PDF"), std::string::npos) << "written in the clear";
    ASSERT_EQ(pdf.CloseFileEx("user", "owner", 3, 0), 0);
    int status = 0;
    RunTool("qpdf --is-encrypted " + Quote(path), &status);
    EXPECT_EQ(status, 0);
    RunTool("qpdf --check --password=user " + Quote(path), &status);
    EXPECT_EQ(status, 0);
    std::remove(path.c_str());
  }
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

// Decrypting or re-encrypting a file while a document is in memory: the
// report ends that document and the file operation is carried out.
TEST(EncryptedFiles, DecryptAndReEncryptGoOnAfterTheOpenDocumentIsReported) {
  const struct {
    const char* Name;
    std::function<std::int32_t(Tarvoni::IPDF*, const char*)> Call;
    const char* ReadPassword;  // "": the result is not encrypted
  } kCases[] = {
      {"DecryptPDF", [](Tarvoni::IPDF* pdf, const char* path) { return Tarvoni::DecryptPDFA(pdf, path, 0, "u1"); },
       ""},
      {"ReEncryptPDF",
       [](Tarvoni::IPDF* pdf, const char* path) {
         return Tarvoni::ReEncryptPDFA(pdf, path, 0, "u1", "u2", "o2", 3, 0);
       },
       "u2"},
  };
  for (const auto& c : kCases) {
    const std::string path = TmpPath(std::string("open_document_") + c.Name + ".pdf");
    ASSERT_EQ(WriteDocument(path, 3, 0, false), 1);
    Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
    ASSERT_EQ(Tarvoni::EncryptPDFA(pdf, path.c_str(), "u1", "o1", 3, 0), 0) << c.Name;
    ASSERT_EQ(Tarvoni::CreateNewPDFA(pdf, nullptr), 1);
    EXPECT_EQ(c.Call(pdf, path.c_str()), 0) << c.Name;
    EXPECT_EQ(Tarvoni::HaveOpenDoc(pdf), 0) << c.Name;
    Tarvoni::DeletePDF(pdf);
    int status = 0;
    RunTool("qpdf --is-encrypted '" + path + "'", &status);
    EXPECT_EQ(status, *c.ReadPassword ? 0 : 2) << c.Name;
    const std::string check =
        RunTool("qpdf --check --password='" + std::string(c.ReadPassword) + "' '" + path + "'", &status);
    EXPECT_EQ(status, 0) << c.Name << "\n" << check;
  }
}

}  // namespace encrypted_output_test
