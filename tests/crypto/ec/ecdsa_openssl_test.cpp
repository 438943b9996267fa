// Elliptic curves: modular square roots, the named curves, EC keys in their
// DER forms, ECDSA agreeing with `openssl dgst -sign/-verify` both ways, and
// EC keys in PKCS #12 containers and PKCS #7 signatures.
#include <gtest/gtest.h>

#include "crypto/asn1/oid_table.h"
#include "crypto/bignum/bignum_sqrt.h"
#include "crypto/ec/ec_curve.h"
#include "crypto/ec/ec_key.h"
#include "crypto/error/crypto_error.h"
#include "crypto/keys/key_info.h"
#include "crypto/pkcs12/p12_container.h"
#include "crypto/pkcs7/signed_data.h"
#include "crypto/sign/signature.h"
#include "crypto_test_util.h"

namespace ecdsa_openssl_test {

namespace {

using namespace DOCDRV;
using crypto_test::OpenSsl;
using crypto_test::ReadFile;
using crypto_test::WriteFile;

// Tests the elliptic-curve code from the arithmetic upwards: square roots mod p, then the point
// decompression that needs them, then parameter and key encodings, then signatures and the
// containers that carry them. The lower layers are checked with small numbers and round trips, the
// higher ones by exchanging files with the openssl program in a scratch directory. Signature
// checks return 0 for a match, 1 for a mismatch and -1 when the check could not be made. The cause
// of a failure is read from an error word shared by the calls, so some tests clear it before
// provoking the next error.
BigNum Word(std::uint32_t v) {
  BigNum n;
  BnSetWord(n, v);
  return n;
}

// The primes fall into the classes that square root methods treat apart: 7 is 3 mod 4, 13 is 5 mod
// 8, and 17, 41, 97 and 113 are 1 mod 8. The last three cases reduce to 2, 10 and 2, which have
// roots in the earlier cases, so their refusal comes from g not being below p.
TEST(ModSqrtTest, RootsAndNonResiduesForEveryPrimeClass) {
  struct Case {
    std::uint32_t p, g;
    bool root;
  } cases[] = {{7, 2, true},   {7, 3, false},  {13, 10, true}, {13, 5, false},
               {17, 2, true},  {17, 3, false}, {41, 2, true},  {97, 5, false},
               {113, 2, true}, {7, 0, true},
               // g not below p has no root, even where g mod p has one.
               {7, 9, false},  {13, 23, false}, {17, 19, false}};
  for (const Case& c : cases) {
    BigNum root;
    const int result = BnModSqrt(Word(c.g), Word(c.p), root);
    if (!c.root) {
      EXPECT_EQ(result, 1) << c.p << " " << c.g;
      EXPECT_STREQ(CryptoReasonText(CryptoGetError()), "squre root doesn't exist");
      continue;
    }
    ASSERT_EQ(result, 0) << c.p << " " << c.g;
    BigNum square;
    // Squaring the result accepts either of the two roots. For p = 7 and g = 2 both 3 and 4 are
    // right, since 9 and 16 leave 2.
    BnModSquare(root, Word(c.p), square);
    EXPECT_EQ(BnCompare(square, Word(c.g)), 0) << c.p << " " << c.g;
  }
  // The nonzero squares mod 7 are 1, 2 and 4, so 2 gives 1 and 3 gives -1; 14 is a multiple of 7
  // and gives 0.
  EXPECT_EQ(BnLegendre(Word(2), Word(7)), 1);
  EXPECT_EQ(BnLegendre(Word(3), Word(7)), -1);
  EXPECT_EQ(BnLegendre(Word(14), Word(7)), 0);
}

TEST(EcCurveTest, NamedCurvesAreSound) {
  for (std::int32_t id : {kOidPrime192v1, kOidPrime239v1, kOidPrime256v1, kOidSecp384r1}) {
    EcParamsPtr c = EcNamedCurve(id);
    ASSERT_TRUE(c);
    EXPECT_TRUE(EcPointOnCurve(*c, c->g));
    EcPoint r;
    // Multiplying G by its order n has to end at the point at infinity, which ties the stored n to
    // the stored G.
    ASSERT_EQ(EcScalarMul(*c, c->n, c->g, r), 0);
    EXPECT_TRUE(r.infinity) << id;
    // The compressed form of G decompresses to G (a square root mod p).
    Bytes octets;
    ASSERT_EQ(EcPointToOctets(*c, c->g, octets), 0);
    // The prefix of a compressed point carries the parity of y, 03 for odd and 02 for even. The
    // decoder needs it to choose between the roots y and p - y.
    octets[0] = BnTestBit(c->g.y, 1) ? 0x03 : 0x02;
    // Keeps the prefix and x and drops y. On a 256-bit curve the 65 octets become 1 + 64 / 2 = 33.
    octets.resize(1 + (octets.size() - 1) / 2);
    EcPoint g;
    ASSERT_EQ(EcPointFromOctets(*c, octets.data(), octets.size(), g), 0);
    // Equality with the stored y shows that the right one of the two roots was taken, not just
    // some point with the same x.
    EXPECT_EQ(BnCompare(g.y, c->g.y), 0);
    Bytes params;
    ASSERT_EQ(EcEncodeParams(*c, params), 0);
    EcParamsPtr back = EcDecodeParams(params.data(), params.data() + params.size());
    ASSERT_TRUE(back);
    // A named curve has to come back under its own id, not as a set of explicit numbers.
    EXPECT_EQ(back->curveId, id);
  }
  // prime239v2: a known name without parameters.
  EXPECT_FALSE(EcNamedCurve(8094));
  // The shifts bind tighter than the |, so the word holds the reason in its low 16 bits, the
  // module in bits 16 to 23 and the location in the top byte.
  EXPECT_EQ(CryptoGetError(), kErrBadParameter | kModEcc << 16 | 0x80u << 24);
}

// The size bound of the parameters: 16 for a named curve; for explicit ones
// the sum over p, n, a, b, G and h, never below the encoding's real size.
TEST(EcCurveTest, ParamsSizeBoundsTheEncoding) {
  EcParamsPtr named = EcNamedCurve(kOidPrime256v1);
  ASSERT_TRUE(named);
  EXPECT_EQ(EcParamsSize(named.get()), 16);
  EcParams c = *named;
  c.curveId = kEcExplicitPrime;
  // 256/8 + 32, 256/8, four 8-word numbers, a 1-word h, 22.
  EXPECT_EQ(EcParamsSize(&c), 64 + 32 + 4 * 32 + 4 + 22);
  Bytes der;
  ASSERT_EQ(EcEncodeParams(c, der), 0);
  EXPECT_LE(der.size(), 250u);
  // A cleared cofactor takes its one word out of the sum: 250 - 4 = 246.
  BnClear(c.h);
  EXPECT_EQ(EcParamsSize(&c), 246);
  testing::internal::CaptureStdout();
  EcParamsPrint(c);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), EcParamsText(c));
  // Starts from an empty error word, so that the null pointer reason read below comes from the
  // call with nullptr.
  CryptoClearError();
  EXPECT_EQ(EcParamsSize(nullptr), -1);
  EXPECT_EQ(CryptoGetError(), kErrNullPointer | kModEcc << 16 | 0xB1u << 24);
  // The curve is still marked as explicit here, so the size has to be worked out from the fields,
  // and a field type of 0 is refused. The location is the same as for the null pointer; only the
  // reason differs.
  c.fieldType = 0;
  EXPECT_EQ(EcParamsSize(&c), -1);
  EXPECT_EQ(CryptoGetError(), kErrBadParameter | kModEcc << 16 | 0xB1u << 24);
}

// A coefficient 0 is written in its own length, an empty OCTET STRING,
// which openssl accepts and which reads back as 0.
TEST(EcCurveTest, ZeroCoefficientIsAnEmptyOctetString) {
  const std::string d = crypto_test::TestDir();
  // secp256k1 is y^2 = x^3 + 7, so a is 0 and b is 7. Explicit parameters are needed because a
  // named form would carry no coefficients at all.
  OpenSsl("ecparam -name secp256k1 -param_enc explicit -outform DER -out " + d + "/theirs.der");
  const Bytes theirs = ReadFile(d + "/theirs.der");
  EcParamsPtr curve = EcDecodeParams(theirs.data(), theirs.data() + theirs.size());
  ASSERT_TRUE(curve) << CryptoErrorMessage();
  ASSERT_TRUE(curve->a.IsZero());
  Bytes ours;
  ASSERT_EQ(EcEncodeParams(*curve, ours), 0);
  // Curve: SEQUENCE { OCTET STRING (empty), OCTET STRING 07 }.
  EXPECT_NE(crypto_test::ToHex(ours).find("30050400040107"), std::string::npos)
      << crypto_test::ToHex(ours);
  WriteFile(d + "/ours.der", ours);
  // With -check openssl validates the group it has read, so the empty coefficient must be
  // understood as 0 and not just be parsed.
  OpenSsl("ecparam -inform DER -in " + d + "/ours.der -check -noout");
  EcParamsPtr back = EcDecodeParams(ours.data(), ours.data() + ours.size());
  ASSERT_TRUE(back) << CryptoErrorMessage();
  EXPECT_TRUE(back->a.IsZero());
  EXPECT_EQ(BnCompare(back->b, curve->b), 0);
}

// The raw key operation of an EC private key is its ECDSA signature over
// the input as a digest; a public key has none, an input above the key size
// is refused.
TEST(EcKeyApplyTest, PrivateKeySignsItsInput) {
  EcPrivateKey key;
  ASSERT_EQ(EcKeyGenerate(EcNamedCurve(kOidPrime256v1), key), 0);
  EcPublicKey pub;
  ASSERT_EQ(EcPublicFromPrivate(key, pub), 0);
  // Twenty bytes are the size of a SHA-1 digest, matching the algorithm given to the verifier.
  // Thirty-three are one more than the 32 bytes of a P-256 key.
  const Bytes digest(20, 0x42), other(20, 0x24), tooLong(33, 1);
  Bytes signature;
  ASSERT_EQ(KeyApplyRaw(key, digest.data(), digest.size(), &signature), 0) << CryptoErrorMessage();
  EXPECT_EQ(SigVerifyDigest(pub, digest.data(), 20, signature.data(), signature.size(), kOidEcdsaWithSha1), 0);
  // The signature is well formed but belongs to another digest, so the answer is 1, a mismatch,
  // and not -1.
  EXPECT_EQ(SigVerifyDigest(pub, other.data(), 20, signature.data(), signature.size(), kOidEcdsaWithSha1), 1);
  CryptoClearError();
  EXPECT_EQ(KeyApplyRaw(pub, digest.data(), digest.size(), &signature), -1);
  EXPECT_EQ(CryptoGetError(), kErrBadParameter | kModTool << 16 | 0x22u << 24);
  EXPECT_EQ(KeyApplyRaw(key, tooLong.data(), tooLong.size(), &signature), -1);
  EXPECT_EQ(CryptoGetError(), kErrBadParameter | kModTool << 16 | 0x22u << 24);
}

class EcdsaOpenSslTest : public ::testing::TestWithParam<const char*> {};

// One openssl key is written in two private and three public forms, which all have to describe the
// same key here. Signatures then go in both directions for each digest. ECDSA signatures are
// normally made with a random number, so the two sides verify each other's output instead of
// comparing bytes.
TEST_P(EcdsaOpenSslTest, SignaturesAgreeBothWays) {
  const std::string dir = crypto_test::TestDir();
  const std::string curve = GetParam();
  OpenSsl("ecparam -genkey -noout -name " + curve + " -out " + dir + "/k.pem");
  OpenSsl("pkcs8 -topk8 -nocrypt -in " + dir + "/k.pem -outform DER -out " + dir + "/k.p8");
  // This is the bare ECPrivateKey, without the PKCS #8 wrapping of k.p8. KeyDecodePrivate has to
  // accept both.
  OpenSsl("ec -in " + dir + "/k.pem -outform DER -out " + dir + "/k.der");
  OpenSsl("ec -in " + dir + "/k.pem -pubout -out " + dir + "/pub.pem");
  OpenSsl("ec -in " + dir + "/k.pem -pubout -outform DER -out " + dir + "/pub.der");
  OpenSsl("ec -in " + dir + "/k.pem -pubout -conv_form compressed -outform DER -out " + dir +
          "/pubc.der");
  OpenSsl("ec -in " + dir + "/k.pem -pubout -param_enc explicit -outform DER -out " + dir +
          "/pubx.der");
  const Bytes p8 = ReadFile(dir + "/k.p8"), bare = ReadFile(dir + "/k.der");
  KeyPtr key = KeyDecodePrivate(p8.data(), p8.size());
  ASSERT_TRUE(key) << CryptoErrorMessage();
  ASSERT_EQ(key->kind, kKeyEcPrivate);
  KeyPtr bareKey = KeyDecodePrivate(bare.data(), bare.size());
  ASSERT_TRUE(bareKey) << CryptoErrorMessage();
  std::vector<KeyPtr> publics;
  for (const char* name : {"/pub.der", "/pubc.der", "/pubx.der"}) {
    const Bytes der = ReadFile(dir + name);
    publics.push_back(KeyDecodePublicInfo(der.data(), der.size()));
    ASSERT_TRUE(publics.back()) << name << " " << CryptoErrorMessage();
    EXPECT_EQ(KeyMatchesPublic(*key, *publics.back()), 0) << name;
    EXPECT_EQ(KeyMatchesPublic(*bareKey, *publics.back()), 0) << name;
  }
  // Written back: the same SubjectPublicKeyInfo as openssl's.
  Bytes info;
  // Index 0 is the uncompressed point on a named curve, the form the encoder writes. The
  // compressed and explicit files hold the same key in other bytes.
  ASSERT_EQ(KeyEncodePublicInfo(*publics[0], info), 0);
  EXPECT_TRUE(info == ReadFile(dir + "/pub.der"));
  Bytes data(1000);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 13);
  WriteFile(dir + "/data.bin", data);
  // On prime256v1 the SHA-384 and SHA-512 digests are longer than the group order. ECDSA then uses
  // only their leftmost 256 bits, and both sides must cut them alike.
  for (const auto& [digest, algorithm] :
       {std::pair<const char*, std::int32_t>{"sha256", kOidEcdsaWithSha256},
        {"sha384", kOidEcdsaWithSha384}, {"sha512", kOidEcdsaWithSha512},
        {"sha1", kOidEcdsaWithSha1}}) {
    SCOPED_TRACE(digest);
    Bytes signature;
    ASSERT_EQ(SigSignData(*key, data.data(), data.size(), &signature, algorithm), 0);
    WriteFile(dir + "/mine.sig", signature);
    EXPECT_NE(OpenSsl(std::string("dgst -") + digest + " -verify " + dir + "/pub.pem -signature " +
                      dir + "/mine.sig " + dir + "/data.bin")
                  .find("Verified OK"),
              std::string::npos);
    OpenSsl(std::string("dgst -") + digest + " -sign " + dir + "/k.pem -out " + dir +
            "/theirs.sig " + dir + "/data.bin");
    const Bytes theirs = ReadFile(dir + "/theirs.sig");
    // Every form of the public key for one digest; the first for the others
    // (each verification is two scalar multiplications).
    for (const KeyPtr& pub : publics) {
      EXPECT_EQ(SigVerifyData(*pub, data.data(), data.size(), theirs.data(), theirs.size(), algorithm),
                0);
      if (algorithm != kOidEcdsaWithSha256) break;
    }
    Bytes changed = data;
    changed[500] ^= 4;
    EXPECT_EQ(SigVerifyData(*publics[0], changed.data(), changed.size(), theirs.data(),
                            theirs.size(), algorithm),
              1);
    Bytes forged = theirs;
    // The signature is a SEQUENCE of r and s, so the third byte from the end lies in the value of
    // s. Flipping its low bit keeps the DER intact, which is why the result is 1 and not -1.
    forged[forged.size() - 3] ^= 1;
    EXPECT_EQ(SigVerifyData(*publics[0], data.data(), data.size(), forged.data(), forged.size(),
                            algorithm),
              1);
    // A value that is no DER SEQUENCE cannot be checked: a failure, not a mismatch.
    Bytes notDer = theirs;
    // Replaces the SEQUENCE tag 30 with that of an OCTET STRING.
    notDer[0] = 0x04;
    EXPECT_EQ(SigVerifyData(*publics[0], data.data(), data.size(), notDer.data(), notDer.size(),
                            algorithm),
              -1);
    EXPECT_NE(std::string(CryptoErrorMessage()).find("not asn1 format"), std::string::npos)
        << CryptoErrorMessage();
  }
}

INSTANTIATE_TEST_SUITE_P(Curves, EcdsaOpenSslTest,
                         ::testing::Values("prime256v1", "secp384r1"));

class EcContainerTest : public ::testing::TestWithParam<const char*> {};

// Takes a key and its self-signed certificate through a PKCS #12 file, signs with what was loaded,
// and saves it again. The later steps index the bags directly, so the key must be bag 0 and the
// certificate bag 1.
TEST_P(EcContainerTest, EcContainersLoadAndSign) {
  const std::string dir = crypto_test::TestDir();
  OpenSsl("req -x509 -newkey ec -pkeyopt ec_paramgen_curve:" + std::string(GetParam()) +
          " -nodes -sha384 -days 10 -keyout " + dir + "/k.pem -out " + dir + "/c.pem -subj '/CN=EC Signer'");
  OpenSsl("pkcs12 -export -in " + dir + "/c.pem -inkey " + dir + "/k.pem -passout pass:ec -out " +
          dir + "/c.p12");
  P12ContainerPtr container = P12LoadFile(dir + "/c.p12", "ec");
  ASSERT_TRUE(container) << CryptoErrorMessage();
  ASSERT_EQ(container->bags.size(), 2u);
  ASSERT_EQ(container->bags[0]->key->kind, kKeyEcPrivate);
  ASSERT_EQ(container->bags[1]->cert->publicKey->kind, kKeyEcPublic);
  EXPECT_EQ(KeyMatchesPublic(*container->bags[0]->key, *container->bags[1]->cert->publicKey), 0);
  const Bytes content = {'s', 'i', 'g', 'n', 'e', 'd'};
  P7SignedDataPtr m = P7NewSignedData(*container, content.data(), content.size(), kOidSha384);
  ASSERT_TRUE(m) << CryptoErrorMessage();
  Bytes der;
  ASSERT_EQ(P7EncodeSignedData(*m, der), 0);
  WriteFile(dir + "/sig.der", der);
  // The signed data carries its content, so openssl gets no separate file and writes the content
  // out for comparison. The -noverify option skips the certificate chain, which a self-signed
  // certificate could not satisfy, but still checks the signature.
  OpenSsl("cms -verify -inform DER -in " + dir + "/sig.der -binary -noverify -out " + dir + "/out");
  EXPECT_TRUE(ReadFile(dir + "/out") == content);
  // No content is passed because the message holds its own.
  EXPECT_EQ(P7VerifySignedData(*m, nullptr, 0), 0);
  // openssl's ECDSA signature of the same content verifies here.
  WriteFile(dir + "/content", content);
  // Without -nodetach openssl leaves the content out of the signature file, so the checks below
  // have to supply it.
  OpenSsl("cms -sign -binary -md sha384 -in " + dir + "/content -signer " + dir + "/c.pem -inkey " + dir +
          "/k.pem -outform DER -out " + dir + "/os.der");
  const Bytes os = ReadFile(dir + "/os.der");
  P7SignedDataPtr theirs = P7DecodeSignedData(os.data(), os.size());
  ASSERT_TRUE(theirs) << CryptoErrorMessage();
  EXPECT_EQ(P7VerifySignedData(*theirs, content.data(), content.size()), 0) << CryptoErrorMessage();
  Bytes changed = content;
  changed[0] ^= 1;
  EXPECT_EQ(P7VerifySignedData(*theirs, changed.data(), changed.size()), 1);
  // Written back as a container, it loads in openssl.
  ASSERT_EQ(P12SaveFile(*container, dir + "/mine.p12", "ec2"), 0);
  OpenSsl("pkcs12 -in " + dir + "/mine.p12 -passin pass:ec2 -nodes -out " + dir + "/back.pem");
  // Comparing the public keys derived from both files shows that the private key survived loading
  // and saving, whatever text surrounds it in back.pem.
  EXPECT_EQ(OpenSsl("pkey -in " + dir + "/back.pem -pubout"),
            OpenSsl("pkey -in " + dir + "/k.pem -pubout"));
}

// The order of prime239v1 is not a whole number of bytes. A SHA-384 digest is cut to its leftmost
// 239 bits, that is 30 bytes shifted right by one bit.
INSTANTIATE_TEST_SUITE_P(Curves, EcContainerTest, ::testing::Values("P-384", "prime239v1"));

}  // namespace

}  // namespace ecdsa_openssl_test
