// Names of the system's CA certificates: every attribute type openssl names
// has the same name in the record; the name text writes the six short names
// C, ST, L, O, OU, CN and writes every other type (serialNumber,
// organizationIdentifier and the other X.520 types) as "??".
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "crypto/asn1/oid_table.h"
#include "crypto/error/crypto_error.h"
#include "crypto/pkcs7/signed_data.h"
#include "crypto/x509/cert.h"
#include "crypto/x509/cert_name.h"
#include "crypto_test_util.h"

namespace cert_name_text_test {

namespace {

using namespace DOCDRV;
using crypto_test::OpenSsl;
using crypto_test::ReadFile;

const char kBundle[] = "/etc/ssl/certs/ca-certificates.crt";

// The attribute names of openssl's one-line form "C = ES, O = ..., CN = ...".
std::vector<std::string> OpenSslNames(const std::string& line) {
  static const std::regex name("(?:^|, )([A-Za-z0-9.]+) = ");
  std::vector<std::string> names;
  for (std::sregex_iterator at(line.begin(), line.end(), name), end; at != end; ++at) names.push_back((*at)[1]);
  return names;
}

// The toolkit's names of the attributes; empty for a type it does not know.
std::vector<std::string> OurNames(const CertDN& dn) {
  std::vector<std::string> names;
  for (const CertDNEntry& e : dn.entries)
    names.push_back(e.attributeType == kOidEmailAddress ? "emailAddress" : CryptoObjectName(e.attributeType));
  return names;
}

TEST(CertNameText, SystemCaNamesAreThoseOpenSslPrints) {
  const std::string dir = crypto_test::TestDir();
  // All certificates in one certificates-only PKCS #7 message, and
  // openssl's names of each in the same order.
  OpenSsl(std::string("crl2pkcs7 -nocrl -certfile ") + kBundle + " -outform DER -out " + dir + "/all.p7");
  const std::string printed = OpenSsl("pkcs7 -inform DER -in " + dir + "/all.p7 -print_certs -noout");
  std::vector<std::string> subjects, issuers;
  std::istringstream lines(printed);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("subject=", 0) == 0) subjects.push_back(line.substr(8));
    if (line.rfind("issuer=", 0) == 0) issuers.push_back(line.substr(7));
  }
  const Bytes der = ReadFile(dir + "/all.p7");
  const P7SignedDataPtr all = P7DecodeSignedData(der.data(), der.size());
  ASSERT_TRUE(all) << CryptoErrorMessage();
  ASSERT_GE(all->certificates.size(), 100u);
  ASSERT_EQ(all->certificates.size(), subjects.size());
  ASSERT_EQ(all->certificates.size(), issuers.size());
  int named = 0;
  for (std::size_t i = 0; i < subjects.size(); ++i) {
    const Cert& cert = *all->certificates[i];
    SCOPED_TRACE(subjects[i]);
    EXPECT_EQ(OurNames(cert.subject), OpenSslNames(subjects[i]));
    EXPECT_EQ(OurNames(cert.issuer), OpenSslNames(issuers[i]));
    for (std::int32_t type : {kOidSerialNumber, kOidOrganizationIdentifier})
      if (const std::string* value = DNFind(cert.subject, type)) {
        ++named;
        EXPECT_NE(cert.subjectText.find("?\?=" + *value + ", "), std::string::npos) << cert.subjectText;
        EXPECT_EQ(cert.subjectText.find(CryptoObjectName(type) + "="), std::string::npos) << cert.subjectText;
      }
  }
  EXPECT_GE(named, 3);
}

// Further types, written by openssl, read back by name in the record and as
// "??" in the name text.
TEST(CertNameText, FurtherAttributeTypesAreUnnamedInTheText) {
  const std::string dir = crypto_test::TestDir();
  OpenSsl("req -x509 -newkey rsa:2048 -nodes -days 2 -keyout " + dir + "/k.pem -out " + dir +
          "/c.pem -outform DER -subj '/DC=org/C=DE/jurisdictionC=DE/serialNumber=HRB 1/"
          "organizationIdentifier=VATDE-1/O=Muster/title=Dr/SN=Muster/GN=Erika/initials=EM/"
          "street=Weg 1/postalCode=12345/businessCategory=Private Organization/"
          "CN=Erika Muster'");
  const Bytes der = ReadFile(dir + "/c.pem");
  const auto cert = CertDecode(der.data(), der.size());
  ASSERT_TRUE(cert) << CryptoErrorMessage();
  EXPECT_EQ(cert->subjectText,
            "?\?=org, C=DE, ?\?=DE, ?\?=HRB 1, ?\?=VATDE-1, O=Muster, ?\?=Dr, ?\?=Muster, ?\?=Erika, ?\?=EM, "
            "?\?=Weg 1, ?\?=12345, ?\?=Private Organization, CN=Erika Muster, ");
  const std::string theirs = OpenSsl("x509 -inform DER -in " + dir + "/c.pem -noout -subject");
  EXPECT_EQ(OurNames(cert->subject), OpenSslNames(theirs.substr(8)));
}

// A value that is no character string (here an INTEGER) reads as the text
// "!not string!", with reason 16 in the failure word; the name still reads.
TEST(CertNameText, ValueOfNoStringTypeReadsAsNotString) {
  const Bytes der = crypto_test::Hex(
      "3019"
      "310b300906035504061302" "4445"  // C=DE, PrintableString
      "310a3008060355040302" "0105");  // CN, INTEGER 5
  CertDN dn;
  std::int32_t size = 0;
  CryptoClearError();
  ASSERT_EQ(DNDecode(der.data(), der.data() + der.size(), dn, &size), 0) << CryptoErrorMessage();
  EXPECT_EQ(size, static_cast<std::int32_t>(der.size()));
  ASSERT_EQ(dn.Count(), 2);
  EXPECT_EQ(DNToText(dn), "C=DE, CN=!not string!, ");
  EXPECT_EQ(DNValueText(dn.entries[1]), "!not string!");
  EXPECT_EQ(CryptoGetError(), kErrUnsupportedAlgorithm | kModAsn1 << 16 | 34u << 24);
  // Names of strings only leave the failure word alone.
  CryptoClearError();
  const Bytes plain = crypto_test::Hex("300d310b30090603550406130244" "45");
  ASSERT_EQ(DNDecode(plain.data(), plain.data() + plain.size(), dn, &size), 0);
  EXPECT_EQ(DNToText(dn), "C=DE, ");
  EXPECT_EQ(CryptoGetError(), 0u);
}

}  // namespace

}  // namespace cert_name_text_test
