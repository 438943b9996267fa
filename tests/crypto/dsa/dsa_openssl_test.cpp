// DSA: keys in their DER forms read from and written as `openssl` writes
// them, signatures that agree with `openssl dgst -sign/-verify` both ways
// (digests longer than q cut to q's bits), generated keys openssl signs
// with, DSA keys in PKCS #12 containers and CMS signatures that
// `openssl cms -verify` accepts, and hostile keys refused.
#include <gtest/gtest.h>

#include "crypto/asn1/oid_table.h"
#include "crypto/bignum/bignum_der.h"
#include "crypto/dsa/dsa_key.h"
#include "crypto/error/crypto_error.h"
#include "crypto/keys/key_info.h"
#include "crypto/pkcs12/p12_container.h"
#include "crypto/pkcs7/signed_data.h"
#include "crypto/sign/signature.h"
#include "crypto_test_util.h"

namespace dsa_openssl_test {

namespace {

using namespace DOCDRV;
using crypto_test::OpenSsl;
using crypto_test::ReadFile;
using crypto_test::WriteFile;

// Only the low 16 bits of the error word hold the reason; the module and one more number sit above
// them and are masked off, so these checks do not depend on where the error was reported.
std::uint32_t Reason() { return CryptoGetError() & 0xFFFFu; }

// name becomes the last part of the generated test name, so it has to be unique and made of
// letters, digits or underscores.
struct ParamCase {
  const char* name;
  int pBits, qBits;
};

class DsaOpenSslTest : public ::testing::TestWithParam<ParamCase> {};

// openssl makes one key per parameter size and writes it in several forms; the toolkit reads them,
// writes them back and compares bytes, then each side verifies what the other signed.
TEST_P(DsaOpenSslTest, KeysAndSignaturesAgreeWithOpenSsl) {
  const ParamCase c = GetParam();
  const std::string dir = crypto_test::TestDir();
  OpenSsl("genpkey -genparam -algorithm DSA -pkeyopt dsa_paramgen_bits:" + std::to_string(c.pBits) +
          " -pkeyopt dsa_paramgen_q_bits:" + std::to_string(c.qBits) + " -out " + dir + "/p.pem");
  OpenSsl("genpkey -paramfile " + dir + "/p.pem -out " + dir + "/k.pem");
  OpenSsl("pkcs8 -topk8 -nocrypt -in " + dir + "/k.pem -outform DER -out " + dir + "/k.p8");
  OpenSsl("dsa -in " + dir + "/k.pem -outform DER -out " + dir + "/k.der");
  OpenSsl("dsa -in " + dir + "/k.pem -pubout -out " + dir + "/pub.pem");
  OpenSsl("dsa -in " + dir + "/k.pem -pubout -outform DER -out " + dir + "/pub.der");
  const Bytes p8 = ReadFile(dir + "/k.p8"), bare = ReadFile(dir + "/k.der"),
              spki = ReadFile(dir + "/pub.der");
  KeyPtr key = KeyDecodePrivate(p8.data(), p8.size());
  ASSERT_TRUE(key) << CryptoErrorMessage();
  ASSERT_EQ(key->kind, kKeyDsaPrivate);
  // The same decoder takes the PKCS #8 wrapper and the bare DSAPrivateKey SEQUENCE; both have to
  // give equal keys, for which KeyCompare returns 0.
  KeyPtr bareKey = KeyDecodePrivate(bare.data(), bare.size());
  ASSERT_TRUE(bareKey) << CryptoErrorMessage();
  EXPECT_EQ(KeyCompare(*key, *bareKey), 0);
  KeyPtr pub = KeyDecodePublicInfo(spki.data(), spki.size());
  ASSERT_TRUE(pub) << CryptoErrorMessage();
  EXPECT_EQ(KeyMatchesPublic(*key, *pub), 0);
  // The size of a DSA key is that of p in bytes, 128 for 1024 bits, and not that of q.
  EXPECT_EQ(key->size, c.pBits / 8);

  // Written back: byte for byte what openssl wrote.
  Bytes mine;
  ASSERT_EQ(KeyEncodePublicInfo(*pub, mine), 0);
  EXPECT_TRUE(mine == spki);
  mine.clear();
  ASSERT_EQ(P8EncodePrivateKey(*key, mine), 0);
  EXPECT_TRUE(mine == p8);
  // The cast rests on the kind asserted above. The key was read from PKCS #8, yet its der holds
  // the bare form without the wrapper.
  EXPECT_TRUE(static_cast<const CryptoDSAPrivateKey&>(*key).der == bare);

  Bytes data(3000);
  // The pattern wraps at 256: i = 36 gives 253 and i = 37 gives 4.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7 + 1);
  WriteFile(dir + "/data.bin", data);
  // The three digests meet q from different sides. With a q of 160 bits SHA-512 keeps its leftmost
  // 160 of 512 bits and SHA-1 fits exactly; with a q of 256 bits SHA-256 fits and SHA-1 is shorter
  // and used whole.
  for (const auto& [digest, algorithm] :
       {std::pair<const char*, std::int32_t>{"sha256", kOidDsaWithSha256},
        {"sha512", kOidDsaWithSha512}, {"sha1", kOidDsaWithSha1}}) {
    SCOPED_TRACE(digest);
    Bytes signature;
    ASSERT_EQ(SigSignData(*key, data.data(), data.size(), &signature, algorithm), 0)
        << CryptoErrorMessage();
    WriteFile(dir + "/mine.sig", signature);
    // openssl draws a fresh random number for each DSA signature, so the two sides' signatures
    // cannot be compared byte by byte; each has to be verified by the other.
    EXPECT_NE(OpenSsl(std::string("dgst -") + digest + " -verify " + dir + "/pub.pem -signature " +
                      dir + "/mine.sig " + dir + "/data.bin")
                  .find("Verified OK"),
              std::string::npos);
    OpenSsl(std::string("dgst -") + digest + " -sign " + dir + "/k.pem -out " + dir +
            "/theirs.sig " + dir + "/data.bin");
    const Bytes theirs = ReadFile(dir + "/theirs.sig");
    // 0 means the signature matches and 1 that it does not; an input that cannot be checked gives
    // -1, as a later test shows.
    EXPECT_EQ(SigVerifyData(*pub, data.data(), data.size(), theirs.data(), theirs.size(), algorithm), 0);
    Bytes changed = data;
    changed[1500] ^= 0x20;
    EXPECT_EQ(SigVerifyData(*pub, changed.data(), changed.size(), theirs.data(), theirs.size(), algorithm), 1);
    Bytes forged = theirs;
    // s is the last INTEGER of the signature, so this bit lies in its second lowest byte and
    // changes s by 256. The DER around it stays well formed, and the refusal comes from the
    // arithmetic and not from the parser.
    forged[forged.size() - 2] ^= 1;
    EXPECT_EQ(SigVerifyData(*pub, data.data(), data.size(), forged.data(), forged.size(), algorithm), 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, DsaOpenSslTest,
                         ::testing::Values(ParamCase{"p1024q160", 1024, 160},
                                           ParamCase{"p2048q224", 2048, 224},
                                           ParamCase{"p2048q256", 2048, 256}),
                         [](const ::testing::TestParamInfo<ParamCase>& param) { return param.param.name; });

// openssl supplies only the group here; the toolkit draws the keys. Reading the key file, signing
// with it and verifying against the public half then show that x, y and the encoding belong
// together.
TEST(DsaKeyTest, GeneratedKeysSignForOpenSslAndAreWrittenAsItReadsThem) {
  const std::string dir = crypto_test::TestDir();
  OpenSsl("genpkey -genparam -algorithm DSA -pkeyopt dsa_paramgen_bits:2048 -out " + dir + "/p.pem");
  OpenSsl("dsaparam -in " + dir + "/p.pem -outform DER -out " + dir + "/p.der");
  const Bytes paramsDer = ReadFile(dir + "/p.der");
  DSAParamsPtr params = DSAParamsFromDER(paramsDer.data(), paramsDer.data() + paramsDer.size(), false);
  ASSERT_TRUE(params) << CryptoErrorMessage();
  EXPECT_TRUE(params->der == paramsDer);
  CryptoDSAPrivateKey key, other;
  ASSERT_EQ(DSAGenerateKey(*params, key), 0);
  ASSERT_EQ(DSAGenerateKey(*params, other), 0);
  // Two keys from the same parameters have to differ, which would fail if the private number were
  // not drawn anew for each key.
  EXPECT_NE(BnCompare(key.x, other.x), 0);
  EXPECT_NE(DSAPrivateKeyCmp(key, other), 0);
  // DSAPrivateKey with version 0, as openssl reads it; openssl signs with
  // it and the public half verifies.
  ASSERT_GE(key.der.size(), 5u);
  // Finds the first byte inside the SEQUENCE. A length byte of 0x82 is followed by two more, so
  // the content starts at 4; 0x81 would put it at 3. A 2048-bit p alone takes over 256 bytes,
  // hence 30 82 hi lo, then 02 as the tag of the version.
  EXPECT_EQ(key.der[key.der[1] == 0x82 ? 4 : 3], 0x02);
  WriteFile(dir + "/k.der", key.der);
  OpenSsl("dsa -inform DER -in " + dir + "/k.der -out " + dir + "/k.pem");
  const Bytes data = {'g', 'e', 'n', 'e', 'r', 'a', 't', 'e', 'd'};
  WriteFile(dir + "/data.bin", data);
  OpenSsl("dgst -sha256 -sign " + dir + "/k.pem -out " + dir + "/sig " + dir + "/data.bin");
  const Bytes sig = ReadFile(dir + "/sig");
  CryptoDSAPublicKey pub;
  ASSERT_EQ(DSAPublicFromPrivate(key, pub), 0);
  EXPECT_EQ(DSAKeyMatches(key, pub), 0);
  EXPECT_EQ(SigVerifyData(pub, data.data(), data.size(), sig.data(), sig.size(), kOidDsaWithSha256), 0);
  // The second key shares p, q and g with the first, so only y can make the match and the
  // signature check fail.
  CryptoDSAPublicKey otherPub;
  ASSERT_EQ(DSAPublicFromPrivate(other, otherPub), 0);
  EXPECT_NE(DSAKeyMatches(key, otherPub), 0);
  EXPECT_EQ(SigVerifyData(otherPub, data.data(), data.size(), sig.data(), sig.size(), kOidDsaWithSha256), 1);
  Bytes publicDer;
  ASSERT_EQ(DSAPublicKeyToDER(pub, publicDer), 0);
  EXPECT_EQ(publicDer[0], 0x30);
}

TEST(DsaKeyTest, EdgeCasesOfSignaturesAndRecords) {
  // A small sound group: p = 23, q = 11, g = 4 (order 11).
  CryptoDSAParams params;
  // q divides p - 1 = 22, and 4^11 = 4194304 = 23 * 182361 + 1, so g returns to 1 after 11 steps.
  // Numbers this small make the limits of r and s easy to reach.
  BnSetWord(params.p, 23);
  BnSetWord(params.q, 11);
  BnSetWord(params.g, 4);
  CryptoDSAPrivateKey key;
  ASSERT_EQ(DSAGenerateKey(params, key), 0);
  CryptoDSAPublicKey pub;
  ASSERT_EQ(DSAPublicFromPrivate(key, pub), 0);
  BigNum h, r, s;
  BnSetWord(h, 7);
  ASSERT_EQ(DSASign(key, h, r, s), 0);
  EXPECT_EQ(DSAVerify(pub, h, r, s), 0);
  // r and s have to lie between 1 and q - 1, here 1 to 10. Both ends are tried with the other
  // value left valid, so the range check alone has to refuse them.
  EXPECT_EQ(DSAVerify(pub, h, params.q, s), 1);  // r = q
  EXPECT_EQ(DSAVerify(pub, h, BigNum(), s), 1);  // r = 0
  EXPECT_EQ(DSAVerify(pub, h, r, params.q), 1);  // s = q
  // The raw key operation of a DSA private key signs its input as a digest.
  const std::uint8_t one[1] = {7};
  Bytes der1;
  ASSERT_EQ(KeyApplyRaw(key, one, 1, &der1), 0);
  EXPECT_EQ(DSAVerifyDER(pub, one, 1, der1.data(), der1.size()), 0);
  // A public key cannot sign, so the raw operation gives -1 with a reason instead of an output.
  EXPECT_EQ(KeyApplyRaw(pub, one, 1, &der1), -1);
  EXPECT_EQ(Reason(), kErrBadParameter);

  // Clears the reason left by the refused call above, so the next check sees what DSAParamsDup
  // itself reports.
  CryptoSetError(0, 0, 0, 0);
  EXPECT_FALSE(DSAParamsDup(nullptr));
  EXPECT_EQ(Reason(), kErrNullPointer);

  // Version 1 is refused with "unsupported version".
  Bytes der;
  ASSERT_EQ(DSAPrivateKeyToDER(key, der), 0);
  // The unchanged encoding has to load first; only then does the refusal below come from the
  // version byte alone.
  EXPECT_TRUE(DSAPrivateKeyFromDER(der.data(), der.size()));
  Bytes v1 = der;
  // All numbers of this key are below 128, so the six INTEGERs take 3 bytes each and the key
  // starts 30 12 02 01 00. Index 2 is the tag of the version and index 4 its value; the assertion
  // guards that layout before the byte is changed.
  ASSERT_EQ(v1[2], 0x02);
  v1[4] = 1;
  EXPECT_FALSE(DSAPrivateKeyFromDER(v1.data(), v1.size()));
  EXPECT_EQ(Reason(), kErrUnsupportedVersion);

  // Dss-Sig-Value that is not a SEQUENCE: "not asn1 format".
  const std::uint8_t digest[4] = {1, 2, 3, 4};
  const std::uint8_t notSequence[] = {0x02, 0x01, 0x01};
  // A signature that cannot be parsed counts as one that does not match, so the result is 1 and
  // only the reason tells the two apart.
  EXPECT_EQ(DSAVerifyDER(pub, digest, 1, notSequence, sizeof(notSequence)), 1);
  EXPECT_EQ(Reason(), kErrNotAsn1);
}

// A digest longer than the key is refused by signing with reason 3 and by
// verifying with reason 1.
TEST(DsaKeyTest, DigestsLongerThanTheKeyAreRefused) {
  CryptoDSAParams params;
  BnSetWord(params.p, 23);
  BnSetWord(params.q, 11);
  BnSetWord(params.g, 4);
  CryptoDSAPrivateKey key;
  ASSERT_EQ(DSAGenerateKey(params, key), 0);
  CryptoDSAPublicKey pub;
  ASSERT_EQ(DSAPublicFromPrivate(key, pub), 0);
  // p = 23 fits in one byte, so a digest of two bytes is already longer than the key.
  ASSERT_EQ(key.size, 1);
  const std::uint8_t digest[2] = {1, 2};
  Bytes der;
  EXPECT_EQ(DSASignToDER(key, digest, 2, &der), -1);
  // The whole word is compared here, not only the reason: signing puts 80 in the top byte and
  // verifying 82, which tells the two refusals apart.
  EXPECT_EQ(CryptoGetError(), kErrBadParameter | 65u << 16 | 80u << 24);
  // The first byte alone is accepted, which shows that the length caused the refusal, and it
  // leaves a valid signature for the verifying half.
  ASSERT_EQ(DSASignToDER(key, digest, 1, &der), 0);
  // The result is -1 and not 1: the digest was refused before any comparison, so nothing is said
  // about the signature.
  EXPECT_EQ(DSAVerifyDER(pub, digest, 2, der.data(), der.size()), -1);
  EXPECT_EQ(CryptoGetError(), kErrMemory | 65u << 16 | 82u << 24);
}

TEST(DsaKeyTest, HostileKeysAreRefused) {
  CryptoDSAParams good;
  BnSetWord(good.p, 23);
  BnSetWord(good.q, 11);
  BnSetWord(good.g, 4);
  // Each row spoils one number of the sound group 23, 11, 4. With g = 1, for example, every power
  // is 1, so y would be 1 for any private key.
  struct Case {
    const char* what;
    std::uint32_t p, q, g;
  } const cases[] = {{"even p", 22, 11, 4}, {"q not below p", 23, 23, 4}, {"g of 1", 23, 11, 1},
                     {"g not below p", 23, 11, 30}, {"q of 1", 23, 1, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CryptoDSAParams bad;
    BnSetWord(bad.p, c.p);
    BnSetWord(bad.q, c.q);
    BnSetWord(bad.g, c.g);
    Bytes der;
    // Writing does not judge the numbers, so bad parameters can be encoded here; the checks sit in
    // the reader.
    ASSERT_EQ(DSAParamsToDER(bad, der), 0);
    EXPECT_FALSE(DSAParamsFromDER(der.data(), der.data() + der.size(), false));
    EXPECT_NE(CryptoGetError(), 0u);
  }
  Bytes der;
  ASSERT_EQ(DSAParamsToDER(good, der), 0);
  // The end pointer moves from the start up to one byte before the true end, so every proper
  // prefix has to be refused.
  for (std::size_t cut = 0; cut < der.size(); ++cut)
    EXPECT_FALSE(DSAParamsFromDER(der.data(), der.data() + cut, false)) << cut;
  // A private key whose y is not g^x, and one whose x is not below q.
  CryptoDSAPrivateKey key;
  ASSERT_EQ(DSAGenerateKey(good, key), 0);
  for (int which = 0; which < 2; ++which) {
    CryptoDSAPrivateKey broken(key);
    // y + 1 may well be another member of the group: y = 2 becomes 3, which is 4^4 mod 23. Only
    // comparing y with g^x finds this.
    if (which == 0) BnAddWord(broken.y, 1);
    // Adding q leaves g^x unchanged: 4^3 and 4^14 are both 18 mod 23. y still matches, so nothing
    // but the range check on x can refuse this key.
    if (which == 1) BnAddWord(broken.x, 11);
    Bytes text;
    ASSERT_EQ(DSAPrivateKeyToDER(broken, text), 0);
    EXPECT_FALSE(DSAPrivateKeyFromDER(text.data(), text.size())) << which;
    EXPECT_EQ(Reason(), kErrBadKey);
  }
}

// One container made by openssl feeds the whole test: its key and certificate sign CMS data for
// openssl, check a CMS message openssl made, and go back out as a new container.
TEST(DsaContainerTest, DsaContainersLoadAndSignCmsThatOpenSslVerifies) {
  const std::string dir = crypto_test::TestDir();
  OpenSsl("genpkey -genparam -algorithm DSA -pkeyopt dsa_paramgen_bits:2048 -out " + dir + "/p.pem");
  OpenSsl("req -x509 -newkey dsa:" + dir + "/p.pem -nodes -sha256 -days 10 -keyout " + dir +
          "/k.pem -out " + dir + "/c.pem -subj '/CN=DSA Signer'");
  OpenSsl("pkcs12 -export -in " + dir + "/c.pem -inkey " + dir + "/k.pem -passout pass:dsa -out " +
          dir + "/c.p12");
  P12ContainerPtr container = P12LoadFile(dir + "/c.p12", "dsa");
  ASSERT_TRUE(container) << CryptoErrorMessage();
  // The steps below address the bags by position, key first and certificate second, so count and
  // kinds are asserted before use.
  ASSERT_EQ(container->bags.size(), 2u);
  ASSERT_EQ(container->bags[0]->key->kind, kKeyDsaPrivate);
  // cert refers into the container, which has to outlive it.
  const Cert& cert = *container->bags[1]->cert;
  ASSERT_EQ(cert.publicKey->kind, kKeyDsaPublic);
  EXPECT_EQ(cert.sigAlgorithm, kOidDsaWithSha256);
  // The self-signed certificate's DSA signature checks out.
  EXPECT_EQ(CertVerifySignature(cert, *cert.publicKey), 0);
  const Bytes content = {'d', 's', 'a', ' ', 's', 'i', 'g', 'n', 'e', 'd'};
  for (std::int32_t digest : {kOidSha256, kOidSha512}) {
    P7SignedDataPtr m = P7NewSignedData(*container, content.data(), content.size(), digest);
    ASSERT_TRUE(m) << CryptoErrorMessage();
    Bytes der;
    ASSERT_EQ(P7EncodeSignedData(*m, der), 0);
    WriteFile(dir + "/sig.der", der);
    // The signer's certificate is self-signed and so serves as its own trust anchor. -purpose any
    // keeps its intended use out of the result, and -binary keeps openssl from translating line
    // ends in the content.
    OpenSsl("cms -verify -inform DER -in " + dir + "/sig.der -binary -CAfile " + dir +
            "/c.pem -purpose any -out " + dir + "/out");
    EXPECT_TRUE(ReadFile(dir + "/out") == content);
    // Null and 0 mean that no content is passed separately; the message carries its own.
    EXPECT_EQ(P7VerifySignedData(*m, nullptr, 0), 0);
  }
  // openssl's own CMS signature with the DSA key verifies here.
  WriteFile(dir + "/content", content);
  // -nodetach puts the content inside the message, which the check below needs because it passes
  // none.
  OpenSsl("cms -sign -binary -nodetach -outform DER -in " + dir + "/content -signer " + dir +
          "/c.pem -inkey " + dir + "/k.pem -out " + dir + "/theirs.der");
  const Bytes theirs = ReadFile(dir + "/theirs.der");
  P7SignedDataPtr m = P7DecodeSignedData(theirs.data(), theirs.size());
  ASSERT_TRUE(m) << CryptoErrorMessage();
  EXPECT_EQ(P7VerifySignedData(*m, nullptr, 0), 0);
  // Written back as a container, it loads in openssl.
  ASSERT_EQ(P12SaveFile(*container, dir + "/mine.p12", "dsa2"), 0);
  // The new password differs from the one the container was loaded with, so this succeeds only if
  // saving really used dsa2.
  OpenSsl("pkcs12 -in " + dir + "/mine.p12 -passin pass:dsa2 -nodes -out " + dir + "/back.pem");
  // Container tools may add attributes around the key, so the files are not compared; equal public
  // halves show that the same key came back.
  EXPECT_EQ(OpenSsl("pkey -in " + dir + "/back.pem -pubout"), OpenSsl("pkey -in " + dir + "/k.pem -pubout"));
}

}  // namespace

}  // namespace dsa_openssl_test
