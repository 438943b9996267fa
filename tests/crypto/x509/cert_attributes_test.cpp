// The attribute-list reader: a table of hand-made lists, well formed and
// malformed, and the signed attributes of a CMS signature made by
// `openssl cms`, read as openssl prints them.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "crypto/asn1/oid_table.h"
#include "crypto/error/crypto_error.h"
#include "crypto/pkcs7/signed_data.h"
#include "crypto/x509/cert_attributes.h"
#include "crypto_test_util.h"

namespace cert_attributes_test {

namespace {

using namespace DOCDRV;
using crypto_test::Hex;
using crypto_test::ToHex;

// contentType data, messageDigest, signingTime as CMS writes them.
const char kContentType[] = "301806092a864886f70d010903310b06092a864886f70d010701";
// The outer length 0x23 is 35: 11 bytes of OID element, then a 24-byte value set holding an OCTET
// STRING of 20 bytes.
const char kMessageDigest[] = "302306092a864886f70d01090431160414" "000102030405060708090a0b0c0d0e0f10111213";
const char kSigningTime[] = "301c06092a864886f70d010905310f170d3236313231343036303030305a";
// challengePassword "pw", unstructuredName "u"
const char kChallenge[] = "301106092a864886f70d010907310413027077";
// The text here is a UTF8String (0c), while the challenge above is a PrintableString (13), so both
// string types pass through the reader.
const char kUnstructured[] = "301006092a864886f70d01090231030c0175";

// Puts a tag and a one-byte length before content given as hex, two digits to the byte. The length
// is right only up to 127 bytes, because DER reads larger values of that byte as the long form.
// Tag "30" makes a SEQUENCE, "04" an OCTET STRING and "a0" an implicit [0].
std::string Set(const std::string& content, const char* tag = "31") {
  char len[8];
  std::snprintf(len, sizeof(len), "%02x", static_cast<unsigned>(content.size() / 2));
  return tag + std::string(len) + content;
}

// Writes the attributes in list order, so comparing the string also checks their order and number.
std::string Listed(const std::vector<CertExtension>& list) {
  std::string s;
  for (const CertExtension& a : list) s += (s.empty() ? "" : " ") + std::to_string(a.kind) + "=" + ToHex(a.value);
  return s;
}

TEST(CertAttributesTest, TableOfListsWellFormedAndMalformed) {
  // The three attributes take 26 + 37 + 30 = 93 bytes, so Set can still give them the one-byte
  // length 5d.
  const std::string cms = std::string(kContentType) + kMessageDigest + kSigningTime;
  const std::string cmsExpected =
      "9023=06092a864886f70d010701 9024=0414000102030405060708090a0b0c0d0e0f10111213 "
      "9025=170d3236313231343036303030305a";
  // name, list, implicit, "kind=value-hex" per attribute ("!": must fail)
  const std::string rows[][4] = {
      {"CMS signed attributes", Set(cms), "0", cmsExpected},
      {"as the [0] of a signer info", Set(cms, "a0"), "1", cmsExpected},
      {"request texts", Set(std::string(kChallenge) + kUnstructured, "a0"), "1",
       "9027=13027077 9022=0c0175"},
      {"empty list", "3100", "0", ""},
      {"unknown type", Set("300a06032a0304310302017f"), "0", "0=02017f"},
      {"two values: the first is kept", Set("300d06032a03043106020101020102"), "0", "0=020101"},
      {"indefinite lengths", "3180" + std::string(kChallenge) + "0000", "0", "9027=13027077"},
      {"not a SET", Set(cms, "30"), "0", "!"},
      {"type not an OID", Set("30080201053103020101"), "0", "!"},
      {"no value set", Set("300506032a0304"), "0", "!"},
      {"empty value set", Set("300706032a03043100"), "0", "!"},
      {"value set is a SEQUENCE", Set("300a06032a0304300302017f"), "0", "!"},
      {"bytes after the value set", Set("300c06032a0304310302017f0500"), "0", "!"},
      {"second value runs past the set", Set("300d06032a0304310602017f02057f"), "0", "!"},
      {"challengePassword as INTEGER", Set("301206092a864886f70d0109073105020301ffff"), "0", "!"},
      {"attribute runs past the list", "310430100603", "0", "!"},
      {"list runs past the buffer", "3110" + std::string(kChallenge).substr(0, 10), "0", "!"},
      {"truncated after the tag", "31", "0", "!"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row[0]);
    const Bytes bytes = Hex(row[1]);
    std::vector<CertExtension> list;
    // Starts at -1 so that the 0 expected after a failure must have been written by the decoder.
    std::int32_t size = -1;
    // Cleared for each row, so a nonzero error after a failure belongs to this row and not to an
    // earlier one.
    CryptoClearError();
    const int rc = CertAttributesDecode(bytes.data(), bytes.data() + bytes.size(), &list, &size, row[2] == "1");
    if (row[3] == "!") {
      EXPECT_EQ(rc, -1);
      EXPECT_TRUE(list.empty());
      EXPECT_EQ(size, 0);
      EXPECT_NE(CryptoGetError(), 0u);
      continue;
    }
    ASSERT_EQ(rc, 0) << CryptoErrorMessage();
    // The size counts the whole list with its header. For the indefinite row that is 2 + 19 + 2 =
    // 23 bytes, the two closing zero octets included.
    EXPECT_EQ(size, static_cast<std::int32_t>(bytes.size()));
    EXPECT_EQ(Listed(list), row[3]);
  }
}

TEST(CertAttributesTest, ExtensionRequestsNestOnlySoDeep) {
  // Attribute extensionRequest { SEQUENCE OF Extension { extReq-as-extension } },
  // each level one deeper; two levels read, three do not.
  auto extReqExtension = [](const std::string& inner) {
    // Extension { OID extensionRequest, OCTET STRING { inner } }
    return Set("06092a864886f70d01090e" + Set(inner, "04"), "30");
  };
  // The innermost request asks for an empty basicConstraints (an empty
  // Extensions list is malformed).
  const std::string basic = Set(Set("0603551d13" + Set("3000", "04"), "30"), "30");
  // Inside an attribute this makes two levels: the attribute's own request and the one nested in
  // its extension. The next string adds a third and must be refused.
  const std::string one = Set(extReqExtension(basic), "30");  // a list holding one request
  const std::string two = Set(extReqExtension(one), "30");
  for (const auto& level : {std::make_pair(one, true), std::make_pair(two, false)}) {
    // From the inside out: the value set, the attribute with its type, the attribute list. The
    // longer case comes to 64 bytes in all, so the one-byte lengths of Set still hold.
    const Bytes bytes = Hex(Set(Set("06092a864886f70d01090e" + Set(level.first), "30")));
    std::vector<CertExtension> list;
    std::int32_t size = 0;
    EXPECT_EQ(CertAttributesDecode(bytes.data(), bytes.data() + bytes.size(), &list, &size), level.second ? 0 : -1);
  }
}

TEST(CertAttributesTest, SignedAttributesOfOpenSslCmsAreWhatItPrints) {
  const std::string dir = crypto_test::TestDir();
  crypto_test::OpenSsl("req -x509 -newkey rsa:2048 -nodes -keyout " + dir + "/k.pem -out " + dir +
                       "/c.pem -subj /CN=Attributes -days 3");
  // printf adds no newline, so the file holds just the quoted text.
  test_tools::RunTool("printf 'signed text' > " + dir + "/m.txt");
  // -binary keeps openssl from converting the text to canonical MIME form, so the messageDigest
  // attribute covers the bytes of m.txt as they are on disk.
  crypto_test::OpenSsl("cms -sign -binary -in " + dir + "/m.txt -signer " + dir + "/c.pem -inkey " + dir +
                       "/k.pem -outform DER -out " + dir + "/s.der");
  const Bytes der = crypto_test::ReadFile(dir + "/s.der");
  const auto message = P7DecodeSignedData(der.data(), der.size());
  ASSERT_TRUE(message) << CryptoErrorMessage();
  ASSERT_EQ(message->signers.size(), 1u);
  Bytes set = P7AttributesSet(message->signers[0].authAttributes);
  std::vector<CertExtension> list;
  std::int32_t size = 0;
  ASSERT_EQ(CertAttributesDecode(set.data(), set.data() + set.size(), &list, &size), 0) << CryptoErrorMessage();
  EXPECT_EQ(size, static_cast<std::int32_t>(set.size()));
  // openssl's print: "object: contentType (1.2.840.113549.1.9.3)" per attribute.
  std::istringstream printed(crypto_test::OpenSsl("cms -cmsout -print -inform DER -in " + dir + "/s.der"));
  std::vector<std::string> objects;
  std::string line;
  // The print has "object:" lines outside the signed attributes too. Only those between
  // "signedAttrs:" and the next "signatureAlgorithm:" are collected; an earlier
  // "signatureAlgorithm:", as in the certificate, merely leaves the flag false.
  bool inSigned = false;
  while (std::getline(printed, line)) {
    if (line.find("signedAttrs:") != std::string::npos) inSigned = true;
    if (line.find("signatureAlgorithm:") != std::string::npos) inSigned = false;
    const auto open = line.find("object: ");
    // The last parenthesis is taken because the dotted form ends the line. The substring below
    // starts after it and drops the closing one, leaving for example 1.2.840.113549.1.9.3.
    const auto paren = line.rfind('(');
    if (inSigned && open != std::string::npos && paren != std::string::npos && line.back() == ')')
      objects.push_back(line.substr(paren + 1, line.size() - paren - 2));
  }
  std::vector<std::string> ours;
  for (const CertExtension& a : list) ours.push_back(a.oid);
  // Vector equality also demands the same order, so the attributes must be kept as they stand in
  // the message.
  EXPECT_EQ(ours, objects);
  const CertExtension* digest = CertAttributeFind(list, kOidMessageDigest);
  ASSERT_TRUE(digest);
  // The kept value is the whole OCTET STRING element, and the first four hex digits are its tag
  // and length. cut keeps the 64 digest digits and tr drops the newline. The comparison needs the
  // signature to use SHA-256, which is left to openssl's default as no -md is given.
  EXPECT_EQ(ToHex(digest->value).substr(4),
            test_tools::RunTool("openssl dgst -sha256 -r " + dir + "/m.txt | cut -c1-64 | tr -d '\\n'"));
}

}  // namespace

}  // namespace cert_attributes_test
