// Chain verification against a table of chains made with `openssl ca`
// (valid, expired, wrong issuer, revoked, missing intermediate, missing
// revocation list): the verdict agrees with `openssl verify -crl_check_all`
// and the code names the reason and the depth.
#include <gtest/gtest.h>

#include <ctime>
#include <map>
#include <memory>

#include "crypto/x509/cert.h"
#include "crypto/x509/cert_verify.h"
#include "crypto/x509/crl.h"
#include "crypto_test_util.h"

namespace cert_verify_openssl_test {

namespace {

using namespace DOCDRV;
using crypto_test::OpenSsl;
using crypto_test::ReadFile;

// The DER copy is written beside the PEM file as pem + ".der", because CertDecode takes DER bytes.
// A failed decode shows as a null pointer, so callers assert the result before using it.
std::unique_ptr<Cert> LoadCert(const std::string& pem) {
  OpenSsl("x509 -in " + pem + " -outform DER -out " + pem + ".der");
  const Bytes bytes = ReadFile(pem + ".der");
  return CertDecode(bytes.data(), bytes.size());
}

// Works as LoadCert does, through openssl's crl command. The ".der" suffix goes on the whole PEM
// name, so root_crl.pem becomes root_crl.pem.der and cannot overwrite the certificate's
// root.pem.der.
std::unique_ptr<Crl> LoadCrl(const std::string& pem) {
  OpenSsl("crl -in " + pem + " -outform DER -out " + pem + ".der");
  const Bytes bytes = ReadFile(pem + ".der");
  return CrlDecode(bytes.data(), bytes.size());
}

// An `openssl ca` setup for the CA named name in folder d.
void CaConfig(const std::string& d, const std::string& name) {
  // The CA's database lives in its own subfolder d/name, while its key and certificate stay in d
  // as name.key and name.pem. Two CAs can thus share d without mixing their serials and
  // revocations.
  const std::string c = d + "/" + name;
  // `openssl ca` needs the index, serial and crlnumber files to exist before its first run.
  // unique_subject=no matters because the intermediate's request is signed twice under one
  // subject, once as inter and once as old_inter. Certificates last 20 days and revocation lists
  // 30 by default, and the check made 25 days ahead relies on that gap. The doubled backslashes
  // leave \n for the shell's printf to turn into line ends.
  test_tools::RunTool("mkdir -p " + c + " && touch " + c + "/index.txt && echo 01 > " + c + "/crlnumber && echo 1000 > " +
                      c + "/serial && printf '[ca]\\ndefault_ca=d\\n[d]\\ndatabase=" + c + "/index.txt\\ncrlnumber=" +
                      c + "/crlnumber\\nserial=" + c + "/serial\\nnew_certs_dir=" + c +
                      "\\ndefault_md=sha256\\ndefault_crl_days=30\\ndefault_days=20\\npolicy=p\\nunique_subject=no\\n"
                      "[p]\\norganizationName=optional\\ncommonName=supplied\\n"
                      "[leaf]\\nbasicConstraints=CA:false\\nkeyUsage=digitalSignature\\n"
                      "subjectKeyIdentifier=hash\\nauthorityKeyIdentifier=keyid\\n"
                      "[ca_ext]\\nbasicConstraints=critical,CA:true\\nkeyUsage=critical,keyCertSign,cRLSign\\n"
                      "subjectKeyIdentifier=hash\\nauthorityKeyIdentifier=keyid\\n' > " +
                      c + "/ca.cnf");
}

// Issues name.pem in d from a new key, signed by the CA ca with extensions ext.
void Issue(const std::string& d, const std::string& ca, const std::string& name, const std::string& cn,
           const std::string& ext, const std::string& dates = "") {
  // Key, request and certificate share the base name, so a certificate issued with ca_ext can
  // serve as the ca argument of a later call.
  OpenSsl("req -newkey rsa:2048 -nodes -keyout " + d + "/" + name + ".key -out " + d + "/" + name +
          ".csr -subj '/O=Tarvoni Test/CN=" + cn + "'");
  // Needs CaConfig to have run for ca, and ca.key and ca.pem to exist in d. The dates argument is
  // pasted in as command options; when it is empty, the configuration's 20 days apply.
  OpenSsl("ca -batch -notext -config " + d + "/" + ca + "/ca.cnf -keyfile " + d + "/" + ca + ".key -cert " + d + "/" +
          ca + ".pem -extensions " + ext + " " + dates + " -in " + d + "/" + name + ".csr -out " + d + "/" + name +
          ".pem 2>&1");
}

}  // namespace

// Builds a root, an intermediate and several leaves, then runs the same inputs through
// CertVerifyChain and `openssl verify`. The later parts reuse these certificates to check depth,
// flags and the verification of the revocation lists themselves.
TEST(CertVerifyOpenSslTest, AgreesWithOpenSslOnATableOfChains) {
  const std::string d = crypto_test::TestDir();
  // The root signs a revocation list as well as certificates, hence both key usages.
  OpenSsl("req -x509 -newkey rsa:2048 -nodes -days 30 -keyout " + d + "/root.key -out " + d +
          "/root.pem -subj '/O=Tarvoni Test/CN=Verify Root' -addext keyUsage=critical,keyCertSign,cRLSign");
  // The order is fixed: the root's configuration must exist before it issues the intermediate, and
  // the intermediate's key, certificate and configuration before it issues leaves.
  CaConfig(d, "root");
  Issue(d, "root", "inter", "Verify Intermediate", "ca_ext");
  CaConfig(d, "inter");
  Issue(d, "inter", "valid", "Valid Leaf", "leaf");
  // Both dates lie in the past, so the leaf is expired whatever day the test runs, while its
  // signature and issuer are good.
  Issue(d, "inter", "expired", "Expired Leaf", "leaf", "-startdate 20200101000000Z -enddate 20210101000000Z");
  Issue(d, "inter", "revoked", "Revoked Leaf", "leaf");
  // A CA of the intermediate's name but with a key of its own.
  OpenSsl("req -x509 -newkey rsa:2048 -nodes -days 30 -keyout " + d + "/impostor.key -out " + d +
          "/impostor.pem -subj '/O=Tarvoni Test/CN=Verify Intermediate'");
  OpenSsl("req -newkey rsa:2048 -nodes -keyout " + d + "/forged.key -out " + d +
          "/forged.csr -subj '/O=Tarvoni Test/CN=Forged Leaf'");
  // The forged leaf names "Verify Intermediate" as its issuer, just as the real leaves do, but is
  // signed with the impostor's key. A lookup by name therefore finds the real intermediate, and
  // the signature check has to catch the forgery.
  OpenSsl("x509 -req -in " + d + "/forged.csr -CA " + d + "/impostor.pem -CAkey " + d +
          "/impostor.key -set_serial 77 -days 10 -sha256 -out " + d + "/forged.pem");
  // Revoking only marks the leaf in the intermediate's index, so it must come before the lists are
  // generated from that index.
  OpenSsl("ca -config " + d + "/inter/ca.cnf -keyfile " + d + "/inter.key -cert " + d + "/inter.pem -revoke " + d +
          "/revoked.pem 2>&1");
  // Two lists are needed because the whole chain is checked: the root's list covers the
  // intermediate, the intermediate's list covers the leaves.
  for (const char* ca : {"root", "inter"})
    OpenSsl(std::string("ca -config ") + d + "/" + ca + "/ca.cnf -gencrl -keyfile " + d + "/" + ca + ".key -cert " +
            d + "/" + ca + ".pem -out " + d + "/" + ca + "_crl.pem 2>&1");

  // The map owns the certificates; the vectors passed to the verifier hold bare pointers into it,
  // so it has to outlive them.
  std::map<std::string, std::unique_ptr<Cert>> certs;
  for (const char* name : {"root", "inter", "valid", "expired", "revoked", "forged", "impostor"}) {
    certs[name] = LoadCert(d + "/" + name + ".pem");
    ASSERT_TRUE(certs[name]) << name;
  }
  const auto rootCrl = LoadCrl(d + "/root_crl.pem");
  const auto interCrl = LoadCrl(d + "/inter_crl.pem");
  ASSERT_TRUE(rootCrl && interCrl);

  // One row drives both verifiers, so a switch here must change the CertVerifyChain arguments and
  // the openssl command alike.
  struct Case {
    // Serves both as the key into certs and as the base name of the PEM file given to openssl.
    const char* leaf;
    bool withIntermediate;
    bool withInterCrl;
    // Expected result, 0 for success. The failing rows carry no depth bits, since in each of them
    // the fault is found at the leaf, depth 0.
    std::uint16_t code;
  };
  const Case cases[] = {
      {"valid", true, true, 0},
      {"expired", true, true, kVerifyCertExpired},
      {"forged", true, true, kVerifyCertSignature},
      {"revoked", true, true, kVerifyRevoked},
      {"valid", false, true, kVerifyUnknownCA},
      {"valid", true, false, kVerifyNoCrl},
  };
  // Read once, after the certificates and lists were made, so that all the checks judge the same
  // moment.
  const std::time_t now = std::time(nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.leaf) + (c.withIntermediate ? "" : " without intermediate") +
                 (c.withInterCrl ? "" : " without its CRL"));
    std::vector<const Cert*> cas{certs["root"].get()};
    if (c.withIntermediate) cas.push_back(certs["inter"].get());
    std::vector<const Crl*> crls{rootCrl.get()};
    if (c.withInterCrl) crls.push_back(interCrl.get());
    // The 8 is the maximum depth and the 0 means no relaxing flags.
    const std::uint16_t code = CertVerifyChain(cas, crls, certs[c.leaf].get(), 8, 0, now);
    EXPECT_EQ(code, c.code) << CertVerifyText(code);

    // openssl is told to trust just the root; the intermediate goes in as -untrusted, which helps
    // to build the chain but does not vouch for it. CertVerifyChain takes both in one list.
    std::string command = "openssl verify -crl_check_all -CAfile " + d + "/root.pem -CRLfile " + d + "/root_crl.pem";
    if (c.withIntermediate) command += " -untrusted " + d + "/inter.pem";
    if (c.withInterCrl) command += " -CRLfile " + d + "/inter_crl.pem";
    int status = 0;
    const std::string out = test_tools::RunTool(command + " " + d + "/" + c.leaf + ".pem", &status);
    // Only acceptance or refusal is compared, through the exit status; the exact reason was
    // already checked against the table.
    EXPECT_EQ(status == 0, code == 0) << out;
  }

  // An expired intermediate is reported one level up; flags relax the checks.
  OpenSsl("ca -batch -notext -config " + d + "/root/ca.cnf -keyfile " + d + "/root.key -cert " + d +
          "/root.pem -extensions ca_ext -startdate 20200101000000Z -enddate 20210101000000Z -in " + d +
          "/inter.csr -out " + d + "/old_inter.pem 2>&1");
  // Made from the same request as inter, so it has the same name and key. The valid leaf's
  // signature still verifies under it, which leaves the dates as the one fault.
  auto oldInter = LoadCert(d + "/old_inter.pem");
  ASSERT_TRUE(oldInter);
  // The leaf is depth 0 and its issuer depth 1, so the reason is combined with 1.
  EXPECT_EQ(CertVerifyChain({certs["root"].get(), oldInter.get()}, {rootCrl.get(), interCrl.get()},
                            certs["valid"].get(), 8, 0, now),
            kVerifyCertExpired | 1);
  // The flag lets even a revoked leaf pass when its issuer's list is not supplied: nothing then
  // says that it is revoked.
  EXPECT_EQ(CertVerifyChain({certs["root"].get(), certs["inter"].get()}, {rootCrl.get()}, certs["revoked"].get(), 8,
                            kVerifyMissingCrlIsOk, now),
            0);
  // A root checked as the leaf is refused although it is in the CA list. With the accept flag it
  // passes, even with no revocation list given.
  EXPECT_EQ(CertVerifyChain({certs["root"].get()}, {}, certs["root"].get(), 8, 0, now), kVerifySelfSigned);
  EXPECT_EQ(CertVerifyChain({certs["root"].get()}, {}, certs["root"].get(), 8, kVerifyAcceptSelfSigned, now), 0);
  // A null leaf is answered with a code of its own, so callers may pass a failed lookup straight
  // in.
  EXPECT_EQ(CertVerifyChain({certs["root"].get()}, {}, nullptr, 8, 0, now), kVerifyNoCert);

  // A revocation list counts only when its issuer's own chain verifies.
  const std::vector<const Crl*> crls{rootCrl.get(), interCrl.get()};
  EXPECT_EQ(CrlVerifyInList({certs["root"].get(), certs["inter"].get()}, crls, *interCrl, 8, 0, now), kCrlOk);
  // The chain starts at the list's issuer here, so the expired intermediate is depth 0 and the
  // code has no 1 in it, unlike the leaf's chain above.
  EXPECT_EQ(CrlVerifyInList({oldInter.get(), certs["root"].get()}, crls, *interCrl, 8, 0, now), kVerifyCertExpired);
  // The issuer is found, but the root above it is absent, so its own chain is incomplete.
  EXPECT_EQ(CrlVerifyInList({certs["inter"].get()}, crls, *interCrl, 8, 0, now), kVerifyUnknownCA);
  // The root issued this list and is self-signed, so the flag decides just as it does for a
  // certificate.
  EXPECT_EQ(CrlVerifyInList({certs["root"].get()}, crls, *rootCrl, 8, 0, now), kVerifySelfSigned);
  EXPECT_EQ(CrlVerifyInList({certs["root"].get()}, crls, *rootCrl, 8, kVerifyAcceptSelfSigned, now), kCrlOk);
  // At 25 days the intermediate's 20 days are over, while the root and the lists, made for 30, are
  // still current.
  EXPECT_EQ(CrlVerifyInList({certs["root"].get(), certs["inter"].get()}, crls, *interCrl, 8, 0, now + 25 * 86400),
            kVerifyCertExpired);  // the intermediate has expired before the list
  // The accept flag lets the impostor's own chain pass, so that the mismatch of key and list is
  // what remains to be reported.
  EXPECT_EQ(CrlVerifyInList({certs["root"].get(), certs["impostor"].get()}, crls, *interCrl, 8,
                            kVerifyAcceptSelfSigned, now),
            kCrlBadSignature);  // a self-signed namesake did not sign the list
  // The one certificate offered does not bear the list's issuer name, which is told apart from an
  // issuer whose chain fails.
  EXPECT_EQ(CrlVerifyInList({certs["valid"].get()}, crls, *interCrl, 8, 0, now), kCrlNoIssuer);
}

// Two CAs that issued each other make a chain without end. Within the
// caller's maximum depth the unfollowed rest must fail the chain, never
// pass it; below the maximum the caller asked for no more checks.
TEST(CertVerifyOpenSslTest, ChainBeyondTheRecursionBoundFails) {
  const std::string d = crypto_test::TestDir();
  const std::string ca = d + "/loop_ca.ext";
  // `x509 -req` is given its extensions through this file, so both CAs of the loop need it to be
  // marked as CAs.
  test_tools::RunTool("printf 'basicConstraints=critical,CA:true\\nkeyUsage=critical,keyCertSign,cRLSign\\n"
                      "subjectKeyIdentifier=hash\\nauthorityKeyIdentifier=keyid\\n' > " + ca);
  for (const char* name : {"loop_a", "loop_b", "loop_leaf"})
    OpenSsl(std::string("req -newkey rsa:2048 -nodes -keyout ") + d + "/" + name + ".key -out " + d + "/" + name +
            ".csr -subj '/O=Tarvoni Test/CN=" + name + "'");
  // A's issuer is a stand-in of B's name and key; B is then issued by A.
  OpenSsl("req -x509 -key " + d + "/loop_b.key -days 30 -out " + d + "/loop_b0.pem -subj '/O=Tarvoni Test/CN=loop_b'");
  // Certificate and key are named separately because loop_b0.pem was made with loop_b.key and has
  // no key file of its own.
  const auto sign = [&](const std::string& name, const std::string& by, const std::string& byKey, const std::string& ext) {
    OpenSsl("x509 -req -in " + d + "/" + name + ".csr -CA " + d + "/" + by + ".pem -CAkey " + d + "/" + byKey +
            ".key -set_serial 5 -days 20 -sha256 " + ext + " -out " + d + "/" + name + ".pem");
  };
  // loop_a must be signed first, since signing loop_b reads loop_a.pem. loop_b reuses the name and
  // key of loop_b0, so it also fits as the issuer of loop_a and closes the loop.
  sign("loop_a", "loop_b0", "loop_b", "-extfile " + ca);
  sign("loop_b", "loop_a", "loop_a", "-extfile " + ca);
  sign("loop_leaf", "loop_a", "loop_a", "");
  const auto a = LoadCert(d + "/loop_a.pem");
  const auto b = LoadCert(d + "/loop_b.pem");
  const auto leaf = LoadCert(d + "/loop_leaf.pem");
  ASSERT_TRUE(a && b && leaf);
  // Both directions must hold, or the chain would end early and the depth checks below would prove
  // nothing.
  ASSERT_EQ(CertIssuedBy(*b, *a), 1);
  ASSERT_EQ(CertIssuedBy(*a, *b), 1);
  const std::time_t now = std::time(nullptr);
  // The 40 has to exceed kVerifyMaxDepth, so that the built-in bound stops the walk and not the
  // caller's limit. The flag keeps the absent revocation lists from failing the chain first.
  const std::uint16_t unbounded = CertVerifyChain({a.get(), b.get()}, {}, leaf.get(), 40, kVerifyMissingCrlIsOk, now);
  EXPECT_EQ(unbounded, kVerifySystemError | (kVerifyMaxDepth + 1)) << CertVerifyText(unbounded);
  // With a limit of 3 the walk ends at the caller's own bound, and the same endless chain passes.
  EXPECT_EQ(CertVerifyChain({a.get(), b.get()}, {}, leaf.get(), 3, kVerifyMissingCrlIsOk, now), 0);
}

// The high byte of a code is the reason and the low byte the depth: 0x0A01 is reason 0x0A at depth
// 1. An unknown reason such as 0x77 still prints its depth, and 0 prints none.
TEST(CertVerifyOpenSslTest, TextsNameReasonAndDepth) {
  EXPECT_EQ(CertVerifyText(0), "CERT Verify OK");
  EXPECT_EQ(CertVerifyText(0x0A01), "CERT Verify Failed (certificate revoked) : 1");
  EXPECT_EQ(CertVerifyText(0x0501), "CERT Verify Failed (certificate expired) : 1");
  EXPECT_EQ(CertVerifyText(0x1100), "CERT Verify Failed (CRL not found) : 0");
  EXPECT_EQ(CertVerifyText(0x7702), "CERT Verify (Unknown error) : 2");
}

}  // namespace cert_verify_openssl_test
