// Signing with a key on a SoftHSM token, named by a "pkcs11:" URI in place
// of the certificate file and unlocked with the PIN: the file validates in
// pdfsig and openssl like one signed from a PKCS #12 file; wrong PINs,
// missing keys and libraries that are no token module fail cleanly.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "signing_test_util.h"
#include "softhsm_token.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/security/pdf_signer.h"

namespace token_signing_test {

using namespace signing_test;

namespace {

const char kPin[] = "471123";

// A fresh token "Tarvoni Test" holding the signer's key and certificate
// under the label "signer".
void MakeToken(const std::string& dir, const std::string& keySpec) {
  MakeIdentity(dir, keySpec, "unused");
  softhsm::MakeToken(dir, "Tarvoni Test", kPin);
  Shell("softhsm2-util --import " + dir + "/signer.key --token 'Tarvoni Test' --label signer --id 01 --pin " + kPin);
  Shell("openssl x509 -in " + dir + "/signer.pem -outform DER -out " + dir + "/signer.der");
  Shell("pkcs11-tool --module " + softhsm::ModulePath() + " --token-label 'Tarvoni Test' --login --pin " + kPin +
        " --write-object " + dir + "/signer.der --type cert --label signer --id 01");
}

std::string Uri(const std::string& object = "signer", const std::string& module = softhsm::ModulePath()) {
  return "pkcs11:token=Tarvoni%20Test;object=" + object + "?module-path=" + module;
}

} // namespace

TEST(TokenSigning, KeysOnASoftHsmTokenSignLikeKeyFiles) {
  for (const char* key : {"rsa:2048", "ec"}) {
    SCOPED_TRACE(key);
    const std::string dir = TestDir() + "/" + (key[0] == 'e' ? "ec" : "rsa");
    Shell("mkdir -p " + dir);
    MakeToken(dir, key);
    const std::string path = dir + "/token.pdf";
    Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
    ASSERT_EQ(Tarvoni::CreateNewPDFA(pdf, path.c_str()), 1);
    ASSERT_EQ(Tarvoni::Append(pdf), 1);
    ASSERT_EQ(Tarvoni::EndPage(pdf), 1);
    EXPECT_EQ(pdf->CloseAndSignFile(Uri().c_str(), kPin, "On token", "Lab"), 0);
    Tarvoni::DeletePDF(pdf);
    ExpectValidSignature(dir, path);
  }
}

TEST(TokenSigning, FailingTokensGiveClearErrors) {
  const std::string dir = TestDir();
  MakeToken(dir, "rsa:2048");
  struct Case {
    std::string uri;
    const char* pin;
  };
  const Case cases[] = {
      {Uri(), "000000"},                          // wrong PIN
      {Uri(), ""},                                // no login: the private key stays hidden
      {Uri("nobody"), kPin},                      // no such key
      {Uri("signer", "/nonexistent/libp11.so"), kPin},
      {Uri("signer", "/proc/self/exe"), kPin},    // a library that is no token module
      {"pkcs11:token=Tarvoni%20Test", kPin},     // no module named
      {"pkcs11:token=Other;object=signer?module-path=" + softhsm::ModulePath(), kPin},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uri + " / " + c.pin);
    Tarvoni::CPKCS12Signer signer;
    EXPECT_EQ(signer.LoadFile(c.uri.c_str(), c.pin), Tarvoni::SignErr::kCannotOpenCertFile);
  }
  Tarvoni::CPKCS12Signer signer;
  ASSERT_EQ(signer.LoadFile(Uri().c_str(), kPin), 0);
  ASSERT_TRUE(signer.FindNameAttribute());
  EXPECT_EQ(*signer.FindNameAttribute(), "Hanna Signer");
  EXPECT_EQ(signer.GetSignatureSize(), 256);
}

} // namespace token_signing_test
