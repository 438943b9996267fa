// The signing identity: containers made by openssl load with their
// password; wrong passwords, damaged and truncated files, containers
// without a key or with a key of another certificate fail with the
// engine's codes, and no password turns up in what the engine reports.
#include <gtest/gtest.h>

#include <string>

#include "crypto/asn1/oid_table.h"
#include "crypto/pkcs12/p12_container.h"
#include "signing_test_util.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/security/pdf_signer.h"

namespace pdf_signer_test {

using namespace signing_test;
using Tarvoni::CPKCS12Signer;
namespace SignErr = Tarvoni::SignErr;

namespace {
// Checks the signing identity from both ends: CPKCS12Signer is loaded and called directly, and
// CloseAndSignFile uses a container to sign a whole document. MakeIdentity first lets openssl
// create a CA, a signer certificate and signer.p12 in a folder of the running test, and the tests
// then damage that container, rebuild it or add others beside it. Results go back to openssl,
// pdfsig or qpdf, so the engine is not judged by its own code. A signer has to load successfully
// before it can sign, and failures are told apart by the SignErr codes. This password protects the
// containers throughout.
const char kPassword[] = "correct horse";
}

TEST(SigningIdentity, LoadsTheSignerAndSignsWithIt) {
  const std::string dir = TestDir();
  MakeIdentity(dir, "rsa:2048", kPassword);
  CPKCS12Signer signer;
  ASSERT_EQ(signer.LoadFile((dir + "/signer.p12").c_str(), kPassword), 0);
  // Checked before the next line dereferences it; a signer that has loaded nothing returns an
  // empty result here.
  ASSERT_TRUE(signer.FindNameAttribute());
  EXPECT_EQ(*signer.FindNameAttribute(), "Hanna Signer");
  EXPECT_EQ(signer.GetSignerName(), "C=DE, O=Tarvoni Test, CN=Hanna Signer");
  // An RSA signature is as long as the modulus: 2048 bits are 256 bytes.
  EXPECT_EQ(signer.GetSignatureSize(), 256);
  DOCDRV::Bytes der;
  ASSERT_GT(signer.GetCertificateDER(der), 0);
  WriteAll(dir + "/cert.der", std::string(der.begin(), der.end()));
  // The fingerprint covers the DER form, so the exported certificate and the PEM file must give
  // the same line if they are the same certificate.
  EXPECT_EQ(Shell("openssl x509 -inform DER -in " + dir + "/cert.der -noout -fingerprint -sha256"),
            Shell("openssl x509 -in " + dir + "/signer.pem -noout -fingerprint -sha256"));

  // A raw signature of a SHA-1 digest verifies with the certificate's key.
  const std::string data = "signed bytes";
  WriteAll(dir + "/data.bin", data);
  // With -r openssl prints the digest first, and 40 hex digits are the 20 bytes of SHA-1. The loop
  // below reads two digits for each byte; i = 3 takes the characters 6 and 7.
  const std::string hex = Shell("openssl dgst -sha1 -r " + dir + "/data.bin").substr(0, 40);
  std::uint8_t digest[20];
  for (int i = 0; i < 20; ++i) digest[i] = static_cast<std::uint8_t>(std::stoul(hex.substr(2 * i, 2), nullptr, 16));
  DOCDRV::Bytes raw;
  ASSERT_EQ(signer.SignDigest(digest, raw), 256);
  WriteAll(dir + "/raw.sig", std::string(raw.begin(), raw.end()));
  Shell("openssl x509 -in " + dir + "/signer.pem -pubkey -noout > " + dir + "/pub.pem");
  // openssl hashes data.bin itself, so this passes only if SignDigest signed the digest as given
  // and did not hash it a second time.
  EXPECT_NE(Shell("openssl dgst -sha1 -verify " + dir + "/pub.pem -signature " + dir + "/raw.sig " + dir + "/data.bin")
                .find("Verified OK"),
            std::string::npos);

  // The PKCS #7 form carries the digest as its content.
  DOCDRV::Bytes pkcs7;
  // The size is asked for before any digest is passed in, and the real message must then have
  // exactly that size.
  const std::int32_t probe = signer.ProbePKCS7Size();
  ASSERT_GT(probe, 0);
  ASSERT_EQ(signer.CreatePKCS7(digest, pkcs7), probe);
  WriteAll(dir + "/p7.der", std::string(pkcs7.begin(), pkcs7.end()));
  // No -content is given, so openssl takes the content from the message itself and writes it to
  // content.bin. The option -purpose any keeps the intended use of the certificate out of the
  // result.
  EXPECT_NE(Shell("openssl cms -verify -binary -inform DER -in " + dir + "/p7.der -CAfile " + dir +
                "/ca.pem -purpose any -out " + dir + "/content.bin")
                .find("Verification successful"),
            std::string::npos);
  EXPECT_EQ(ReadAll(dir + "/content.bin"), std::string(reinterpret_cast<const char*>(digest), 20));
}

TEST(SigningIdentity, HostileContainersFailWithTheirCodes) {
  const std::string dir = TestDir();
  MakeIdentity(dir, "ec", kPassword);
  const std::string good = ReadAll(dir + "/signer.p12");
  WriteAll(dir + "/truncated.p12", good.substr(0, good.size() / 2));
  WriteAll(dir + "/garbage.p12", "this is not a key container");
  std::string flipped = good;
  // One bit in the middle changes while the length stays, so the damage lies in the content and
  // not in a missing end.
  flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x40);
  WriteAll(dir + "/flipped.p12", flipped);
  // This container opens with the right password but holds only a certificate, which is why it has
  // a code of its own.
  Shell("openssl pkcs12 -export -nokeys -in " + dir + "/signer.pem -passout 'pass:" + kPassword + "' -out " + dir +
      "/nokey.p12");
  // The signer's key with only the CA certificate beside it.
  {
    // Loads the good container, takes the signer's certificate out and saves the rest under the
    // same password. Key and password stay right, so only the mismatch with the remaining
    // certificate can make loading fail.
    DOCDRV::P12ContainerPtr c = DOCDRV::P12LoadFile(dir + "/signer.p12", kPassword);
    ASSERT_TRUE(c);
    for (auto it = c->bags.begin(); it != c->bags.end(); ++it)
      if ((*it)->kind == DOCDRV::kOidCertBag && (*it)->cert && (*it)->cert->subjectText.find("Hanna") != std::string::npos) {
        // Erasing invalidates the iterator, so the loop has to end here.
        c->bags.erase(it);
        break;
      }
    ASSERT_EQ(DOCDRV::P12SaveFile(*c, dir + "/otherkey.p12", kPassword), 0);
  }
  struct Case {
    const char* file;
    const char* password;
    std::int32_t code;
  };
  // The last row is the untouched container with its own password; it shows that the failures
  // above it come from the changes and not from the setup.
  const Case cases[] = {
      {"signer.p12", "wrong password", SignErr::kCannotOpenCertFile},
      {"signer.p12", "", SignErr::kCannotOpenCertFile},
      {"truncated.p12", kPassword, SignErr::kCannotOpenCertFile},
      {"garbage.p12", kPassword, SignErr::kCannotOpenCertFile},
      {"flipped.p12", kPassword, SignErr::kCannotOpenCertFile},
      {"missing.p12", kPassword, SignErr::kCannotOpenCertFile},
      {"nokey.p12", kPassword, SignErr::kNoPrivateKey},
      {"otherkey.p12", kPassword, SignErr::kKeyMismatch},
      {"signer.p12", kPassword, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " / " + c.password);
    CPKCS12Signer signer;
    EXPECT_EQ(signer.LoadFile((dir + "/" + c.file).c_str(), c.password), c.code);
    // The same bytes go through LoadMemory, which must agree with LoadFile. For missing.p12
    // ReadAll returns an empty string, so this also covers input of length zero.
    const std::string bytes = ReadAll(dir + "/" + c.file);
    CPKCS12Signer memory;
    EXPECT_EQ(memory.LoadMemory(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), c.password),
              c.code);
  }
  CPKCS12Signer none;
  // A null path is answered with a code. The signer stays without an identity, and the calls below
  // must then refuse to sign.
  EXPECT_EQ(none.LoadFile(nullptr, nullptr), SignErr::kCannotOpenCertFile);
  DOCDRV::Bytes out;
  const std::uint8_t digest[20] = {};
  EXPECT_EQ(none.SignDigest(digest, out), SignErr::kCannotSign);
  EXPECT_EQ(none.CreatePKCS7(digest, out), SignErr::kCannotSign);
  EXPECT_FALSE(none.FindNameAttribute());
}

TEST(SigningIdentity, SignerNameIsTidiedForDisplay) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"C=DE,   CN=Test, ", "C=DE, CN=Test"},
      {"C=JP, CN=Hanako, /Email=h@example.org", "C=JP, CN=Hanako, Email=h@example.org"},
      {"CN=A  B,", "CN=A B"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Tarvoni::SignerDisplayName(c.in), c.out) << c.in;
  // Of the 17 characters, two spaces in the middle and the comma and space at the end go: 5 for
  // "C=DE,", 1 space and 7 for "CN=Test" make 13.
  EXPECT_EQ(Tarvoni::SignerDisplayName("C=DE,   CN=Test, ").size(), 13u);
}

// Subject names in the string types certificates use (BMPString and
// T61String values, a relative name of two values) sign, and the
// signature's name and contact text show them as text.
TEST(SigningIdentity, SubjectNamesOfEveryStringTypeReachTheSignature) {
  const std::string dir = TestDir();
  MakeIdentity(dir, "rsa:2048", kPassword);
  // The string mask lets openssl pick the older types: T61String for the O value, which fits in
  // Latin-1, and BMPString for the CN value. The literal is split after \xBC because the following
  // f is a hex digit and would be read as part of the escape.
  WriteAll(dir + "/names.cnf",
           "[req]\ndistinguished_name = dn\nstring_mask = default\nprompt = no\nutf8 = yes\n"
           "[dn]\nC = DE\nO = Pr\xC3\xBC" "fstelle\nCN = \xE7\xBD\xB2\xE5\x90\x8D Hanna\n");
  // In the second row OU comes before CN although the subject names CN first. DER sorts the values
  // of one relative name by their encoded bytes, and the shorter OU entry has the smaller length
  // byte, 14 against 19.
  const struct {
    const char* name;
    const char* subject;  // openssl's -subj, or empty for names.cnf
    const char* owner;
    const char* contact;
  } cases[] = {
      {"bmp", "", "\xE7\xBD\xB2\xE5\x90\x8D Hanna", "C=DE, O=Pr\xC3\xBC" "fstelle, CN=\xE7\xBD\xB2\xE5\x90\x8D Hanna"},
      {"multi", "/C=DE/O=Tarvoni Test/CN=Hanna Signer+OU=Signing", "Hanna Signer",
       "C=DE, O=Tarvoni Test, OU=Signing, CN=Hanna Signer"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string base = dir + "/" + c.name;
    const std::string subject =
        *c.subject ? std::string(" -multivalue-rdn -subj '") + c.subject + "'" : " -config " + dir + "/names.cnf";
    Shell("openssl req -new -newkey rsa:2048 -nodes -keyout " + base + ".key -out " + base + ".csr" + subject);
    // Issued by the CA that MakeIdentity left in dir, since ExpectValidSignature checks the chain
    // against that ca.pem.
    Shell("openssl x509 -req -in " + base + ".csr -CA " + dir + "/ca.pem -CAkey " + dir +
          "/ca.key -set_serial 12 -days 10 -sha256 -out " + base + ".pem");
    Shell("openssl pkcs12 -export -in " + base + ".pem -inkey " + base + ".key -passout 'pass:" +
          std::string(kPassword) + "' -out " + base + ".p12");
    const std::string path = base + ".pdf";
    Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
    ASSERT_EQ(Tarvoni::CreateNewPDFA(pdf, path.c_str()), 1);
    ASSERT_EQ(Tarvoni::Append(pdf), 1);
    ASSERT_EQ(Tarvoni::EndPage(pdf), 1);
    EXPECT_EQ(pdf->CloseAndSignFile((base + ".p12").c_str(), kPassword, "r", "l"), 0);
    Tarvoni::DeletePDF(pdf);
    ExpectValidSignature(dir, path, c.owner);
    // The JSON of qpdf marks text strings with "u:" and gives them as UTF-8, so the names can be
    // compared whatever encoding the PDF string uses.
    const std::string json = Shell("qpdf --json=2 --json-key=qpdf '" + path + "'");
    EXPECT_NE(json.find(std::string("\"/Name\": \"u:") + c.owner + "\""), std::string::npos);
    EXPECT_NE(json.find(std::string("\"/ContactInfo\": \"u:") + c.contact + "\""), std::string::npos);
  }
}

// Containers that open with their password but hold a key of an algorithm
// or curve the toolkit does not offer say so, rather than blaming path,
// password or the container's protection; a wrong password still does.
TEST(SigningIdentity, KeysOfAlgorithmsWithoutSupportAreNamedAsSuch) {
  const std::string dir = TestDir();
  // The last row has an empty newkey and so reuses the container that the earlier p521 row wrote;
  // it must stay behind that row.
  const struct {
    const char* name;
    const char* newkey;
    const char* password;
    std::int32_t code;
    const char* text;
  } cases[] = {
      {"ed25519", "ed25519", kPassword, SignErr::kNoPublicKey, "keys are not supported!"},
      {"pss", "rsa-pss -pkeyopt rsa_keygen_bits:2048", kPassword, SignErr::kNoPublicKey, "keys are not supported!"},
      {"p521", "ec -pkeyopt ec_paramgen_curve:secp521r1", kPassword, SignErr::kNoPublicKey, "keys are not supported!"},
      {"b163", "ec -pkeyopt ec_paramgen_curve:sect163k1 -pkeyopt ec_param_enc:explicit", kPassword,
       SignErr::kNoPublicKey, "keys are not supported!"},
      {"p521", "", "wrong", SignErr::kCannotOpenCertFile, "Check file path and password!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " / " + c.password);
    const std::string base = dir + "/" + c.name;
    if (*c.newkey) {
      // A self-signed certificate is enough, because loading is expected to fail on the kind of
      // key.
      Shell("openssl req -x509 -newkey " + std::string(c.newkey) + " -nodes -days 10 -keyout " + base + ".key -out " +
            base + ".pem -subj '/CN=Hanna Signer'");
      Shell("openssl pkcs12 -export -in " + base + ".pem -inkey " + base + ".key -passout 'pass:" +
            std::string(kPassword) + "' -out " + base + ".p12");
    }
    CPKCS12Signer signer;
    // The signer alone and the engine below have to report the same code for the same container.
    EXPECT_EQ(signer.LoadFile((base + ".p12").c_str(), c.password), c.code);
    Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
    pdf->SetErrorMode(Tarvoni::emUseErrLog);
    ASSERT_EQ(Tarvoni::CreateNewPDFA(pdf, nullptr), 1);
    EXPECT_EQ(pdf->CloseAndSignFile((base + ".p12").c_str(), c.password, "r", "l"), c.code);
    // GetErrorMessage may return null, from which a std::string must not be built.
    const std::string message = pdf->GetErrorMessage() ? pdf->GetErrorMessage() : "";
    EXPECT_NE(message.find(c.text), std::string::npos) << message;
    Tarvoni::DeletePDF(pdf);
  }
}

TEST(SigningIdentity, FailedSigningReportsWithoutThePassword) {
  const std::string dir = TestDir();
  MakeIdentity(dir, "rsa:2048", kPassword);
  Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
  pdf->SetErrorMode(Tarvoni::emUseErrLog);
  ASSERT_EQ(Tarvoni::CreateNewPDFA(pdf, nullptr), 1);
  // Unlike the real password this one is unusual enough not to turn up in a message by chance.
  const std::string secret = "Wr0ng-S3cret-Pw";
  EXPECT_EQ(pdf->CloseAndSignFile((dir + "/signer.p12").c_str(), secret.c_str(), "r", "l"),
            SignErr::kCannotOpenCertFile);
  const std::string message = pdf->GetErrorMessage() ? pdf->GetErrorMessage() : "";
  EXPECT_NE(message.find("Cannot open certificate file"), std::string::npos) << message;
  for (std::int32_t i = 0; i < pdf->GetErrLogMessageCount(); ++i) {
    // Zeroed for each message, so Message is null unless the call fills it; StructSize is set
    // before the record is passed.
    Tarvoni::TErrLogRecord record{};
    record.StructSize = sizeof(record);
    ASSERT_GE(pdf->GetErrLogMessage(i, &record), 0);
    EXPECT_EQ(std::string(record.Message ? record.Message : "").find(secret), std::string::npos);
  }
  // The document is still there and signs with the right password.
  EXPECT_EQ(pdf->CloseAndSignFile((dir + "/signer.p12").c_str(), kPassword, "r", "l"), 0);
  Tarvoni::DeletePDF(pdf);
}

// A container protected with an algorithm the toolkit does not offer fails
// to open like one opened with a wrong password: the one message of its
// code, in the callback, the log and GetErrorMessage. One protected with
// AES-192 signs.
TEST(SigningIdentity, UnsupportedContainerAlgorithmsFailWithTheCodesMessage) {
  const std::string dir = TestDir();
  MakeIdentity(dir, "rsa:2048", kPassword);
  // Ends with the folder, so that each command below only appends its own file name.
  const std::string pem = " -in " + dir + "/signer.pem -inkey " + dir + "/signer.key -passout 'pass:" +
                          std::string(kPassword) + "' -out " + dir;
  // The certificates are left unencrypted here, so only the Camellia protection of the key can
  // make this container fail.
  Shell("openssl pkcs12 -export -keypbe camellia-256-cbc -certpbe NONE" + pem + "/camellia.p12");
  Shell("openssl pkcs12 -export -keypbe aes-192-cbc -certpbe aes-192-cbc" + pem + "/aes192.p12");
  const char kText[] = "Cannot open certificate file -> Check file path and password!";
  const struct {
    const char* file;
    const char* password;
    std::int32_t code;
  } cases[] = {
      {"camellia.p12", kPassword, SignErr::kCannotOpenCertFile},
      {"aes192.p12", "wrong", SignErr::kCannotOpenCertFile},
      {"aes192.p12", kPassword, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file + std::string(" / ") + c.password);
    Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
    pdf->SetErrorMode(Tarvoni::emUseErrLog);
    ASSERT_EQ(Tarvoni::CreateNewPDFA(pdf, nullptr), 1);
    EXPECT_EQ(pdf->CloseAndSignFile((dir + "/" + c.file).c_str(), c.password, "r", "l"), c.code);
    if (c.code != 0) {
      EXPECT_EQ(std::string(pdf->GetErrorMessage() ? pdf->GetErrorMessage() : ""), kText);
      // One failure must leave one record. The log puts the name of the called function before the
      // text, while GetErrorMessage returns the text alone.
      ASSERT_EQ(pdf->GetErrLogMessageCount(), 1);
      Tarvoni::TErrLogRecord record{};
      record.StructSize = sizeof(record);
      ASSERT_GE(pdf->GetErrLogMessage(0, &record), 0);
      EXPECT_EQ(std::string(record.Message ? record.Message : ""), std::string("CloseAndSignFile: ") + kText);
    }
    Tarvoni::DeletePDF(pdf);
  }
}

} // namespace pdf_signer_test
