// The DER dump, element copies and object names: the published small
// cases, hostile input, and whole certificates, containers and the
// toolkit's own BER signatures dumped element by element as
// `openssl asn1parse` shows them.
#include "crypto/asn1/asn1_dump.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <regex>
#include <sstream>

#include "crypto/asn1/asn1_object.h"
#include "crypto/asn1/oid_table.h"
#include "crypto/asn1/string_kinds.h"
#include "crypto/error/crypto_error.h"
#include "crypto/pkcs12/p12_container.h"
#include "crypto/pkcs7/signed_data.h"
#include "crypto_test_util.h"
#include "x509/openssl_text.h"

namespace asn1_dump_test {

namespace {

using namespace DOCDRV;
using crypto_test::Hex;
using crypto_test::OpenSsl;
using crypto_test::ReadFile;
using crypto_test::ToHex;

// Checks the element printer against fixed texts first and against `openssl asn1parse` last. Dump
// hands a whole buffer to Asn1DumpText; the fixed cases compare its text directly. For real files
// OurLines parses that text and OpenSslLines parses the reference output, both into DumpLine
// records, so the two can be compared element by element although they name types and show values
// differently. Two further tests cover neighbouring helpers: element copies, object names and
// EUC-JP conversion.
std::string Dump(const Bytes& der) { return Asn1DumpText(der.data(), der.data() + der.size()); }

TEST(Asn1DumpTest, PublishedSmallCases) {
  EXPECT_EQ(Dump(Hex("30 03 02 01 05")), "SEQUENCE [30 03] len=3\n  INTEGER [02 01 05] int=5\nend of ASN.1\n");
  // c0 sets both class bits (private) and leaves the constructed bit 20 clear, so the content 41
  // is not opened: "..." stands for it and its length is given.
  EXPECT_EQ(Dump(Hex("30 03 c0 01 41")), "SEQUENCE [30 03] len=3\n  priv [c0 01 ...] length=1\nend of ASN.1\n");
  // e0 is c0 with the constructed bit set, so the same class is now entered and the NULL inside is
  // printed one level deeper.
  EXPECT_EQ(Dump(Hex("e0 02 05 00")), "priv [e0 02] len=2\n  NULL [05 00]\nend of ASN.1\n");
  // Length octet 80 leaves the end open until a 00 00 pair. The first pair closes the context
  // element and the second the SEQUENCE, and both are printed at the depth of the contents they
  // end.
  EXPECT_EQ(Dump(Hex("30 80 01 01 ff 0a 01 02 a1 80 00 00 00 00")),
            "SEQUENCE [30 80] len=Indefinite\n"
            "  BOOLEAN [01 01 ff]\n"
            "  ENUMERATED [0a 01 02] int=2\n"
            "  cont [a1 80] len=Indefinite\n"
            "    END [00 00]\n"
            "  END [00 00]\n"
            "end of ASN.1\n");
  // 0f is 15: 5 octets of OBJECT, 4 of PRINTABLE and 6 of UTCTIME. The time is printed as its
  // characters stand, even though "9912" is not a complete UTCTime.
  EXPECT_EQ(Dump(Hex("31 0f 06 03 55 04 03 13 02 41 42 17 04 39 39 31 32")),
            "SET [31 0f] len=15\n"
            "  OBJECT [06 03 55 04 03] : CN\n"
            "  PRINTABLE [13 02 ...] str=AB\n"
            "  UTCTIME [17 04 ...] time=9912\n"
            "end of ASN.1\n");
  // An identifier the decoder does not know is shown dotted; one it knows
  // but the names leave out (SHA-256, surname) is "unknown".
  EXPECT_EQ(Dump(Hex("30 15 06 03 2a 03 04 06 09 60 86 48 01 65 03 04 02 01 06 03 55 04 04")),
            "SEQUENCE [30 15] len=21\n"
            "  OBJECT [06 03 2a 03 04] : 1.2.3.4\n"
            "  OBJECT [06 09 60 86 48 01 65 03 04 02 01] : unknown\n"
            "  OBJECT [06 03 55 04 04] : unknown\n"
            "end of ASN.1\n");
  // BIT STRING, BMPString and OCTET STRING show their length.
  EXPECT_EQ(Dump(Hex("30 0a 03 02 00 ff 1e 02 00 41 04 01 07")),
            "SEQUENCE [30 0a] len=10\n"
            "  BIT STRING [03 02 ...] length=2\n"
            "  BMP STRING [1e 02 ...] length=2\n"
            "  OCTET STRING [04 01 ...] length=1\n"
            "end of ASN.1\n");
  // Empty input gives an empty text without the closing line, unlike a primitive element at the
  // top, which still gets that line.
  EXPECT_EQ(Dump({}), "");
}

// The dump starts at a constructed element: a primitive one at the top
// prints only the closing line. An empty value takes no octets, so its line
// stops after the length octets and the element holding it ends there.
// Texts are printed whole.
TEST(Asn1DumpTest, PrinterRulesForTopLevelPrimitivesEmptyValuesAndLongTexts) {
  EXPECT_EQ(Dump(Hex("02 01 05")), "end of ASN.1\n");
  EXPECT_EQ(Dump(Hex("c0 01 41")), "end of ASN.1\n");
  EXPECT_EQ(Dump(Hex("30 05 04 00 02 01 05")), "SEQUENCE [30 05] len=5\n  OCTET STRING [04 00end of ASN.1\n");
  const std::string text(200, 'x');
  // Lengths above 127 need the 81 form. The inner element takes 3 header octets and 200 of text,
  // which makes the outer length 203 (cb).
  Bytes der = {0x30, 0x81, 203, 0x0c, 0x81, 200};
  der.insert(der.end(), text.begin(), text.end());
  EXPECT_EQ(Dump(der), "SEQUENCE [30 81 cb] len=203\n  UTF8STRING [0c 81 c8 ...] str=" + text + "\nend of ASN.1\n");
}

TEST(Asn1DumpTest, HostileInputStaysInsideItsBytes) {
  // Lengths past the end, bad length octets, real-type tags, deep nesting.
  EXPECT_EQ(Dump(Hex("30 05 02 01 05")), "SEQUENCE [30 05]\nENCODE ERROR\nend of ASN.1\n");
  // The outer length fits here, so the SEQUENCE line is complete. The INTEGER claims 5 octets
  // where 1 is left, and the error follows its header.
  EXPECT_EQ(Dump(Hex("30 03 02 05 05")), "SEQUENCE [30 03] len=3\n  INTEGER [02 05]\nENCODE ERROR\nend of ASN.1\n");
  EXPECT_EQ(Dump(Hex("30 02 09 00")), "SEQUENCE [30 02] len=2\n  ENCODE ERROR\nend of ASN.1\n");
  // 85 announces five length octets, which is refused before they are used: just the identifier
  // octet appears in the brackets.
  EXPECT_EQ(Dump(Hex("30 85 01 02 03 04 05")), "SEQUENCE [30]\nENCODE ERROR\nend of ASN.1\n");
  // Input that ends at an element boundary inside an indefinite SEQUENCE is no error to the
  // printer; the END line is simply absent.
  EXPECT_EQ(Dump(Hex("30 80 02 01 05")), "SEQUENCE [30 80] len=Indefinite\n  INTEGER [02 01 05] int=5\nend of ASN.1\n");
  Bytes deep;
  for (int i = 0; i < 100; ++i) deep.insert(deep.end(), {0x30, 0x80});
  const std::string text = Dump(deep);
  EXPECT_NE(text.find("ENCODE ERROR"), std::string::npos);
  // Printing all 100 levels would take 9900 spaces of indentation (0 + 2 + ... + 198) and 32
  // characters a line, about 13100 in all. Staying below 10000 therefore shows that the printer
  // stops at a depth limit.
  EXPECT_LT(text.size(), 100u * 100u);
  // Every prefix of a real element, each in a buffer of exactly its size.
  const Bytes cert = Hex(
      "30 82 01 0a 02 82 01 01 00 c3 11 30 80 a0 03 02 01 02 06 03 55 1d 0f 04 04 03 02 07 80 0c 02 c3 a9 18 0f 32 30"
      "32 36 31 32 31 34 30 30 30 30 30 30 5a");
  for (std::size_t n = 0; n <= cert.size(); ++n) {
    // The heap block ends where the prefix ends, so a read past it can be caught by the address
    // sanitizer. For n = 0 one octet is allocated that is not part of the input.
    std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[n ? n : 1]);
    if (n) std::memcpy(copy.get(), cert.data(), n);
    const std::string dumped = Asn1DumpText(copy.get(), copy.get() + n);
    // The empty prefix is left out because its dump is an empty string; a prefix cut inside a
    // header must still reach the closing line.
    if (n) {
      EXPECT_NE(dumped.find("end of ASN.1"), std::string::npos) << n;
    }
  }
}

TEST(Asn1ObjectTest, CopiesAndNames) {
  const Bytes null = Hex("05 00 99");
  Bytes copy;
  ASSERT_EQ(Asn1Dup(null.data(), null.data() + null.size(), &copy), 0);
  // The copy holds the element alone (05 00, without the trailing 99) followed by two zero octets.
  EXPECT_EQ(ToHex(copy), "05000000");
  const Bytes seq = Hex("30 80 04 01 41 00 00 ff");
  ASSERT_EQ(Asn1Dup(seq.data(), seq.data() + seq.size(), &copy), 0);
  // The element's own 00 00 is kept and the two extra zeros come after it, so an indefinite
  // element ends in four zeros here.
  EXPECT_EQ(ToHex(copy), "308004014100000000");
  // Four octets stop before the content of the OCTET STRING. The failure also empties `copy`,
  // which still held the previous result.
  EXPECT_EQ(Asn1Dup(seq.data(), seq.data() + 4, &copy), -1);
  EXPECT_TRUE(copy.empty());
  EXPECT_EQ(Asn1Dup(nullptr, nullptr, &copy), -1);

  EXPECT_STREQ(ObjectIdName(3005), "CN");
  EXPECT_STREQ(ObjectIdName(3006), "unknown");
  EXPECT_STREQ(ObjectIdName(9029), "PKCS9-extendedCertificateAttributes");
  EXPECT_EQ(std::strlen(ObjectIdName(9029)), 35u);
  EXPECT_STREQ(ObjectIdName(kOidCertBag), "PKCS12v1-BagID-CERT");
  EXPECT_STREQ(ObjectIdName(10200), "UID");
  EXPECT_STREQ(ObjectIdName(-1), "unknown");
}

// EUC-JP text through the converter: half-width katakana and the escapes
// ISO-2022-JP needs around a JIS X 0208 character.
TEST(Asn1ObjectTest, EucJpConversions) {
  const Bytes kana = Hex("8e b1");
  Bytes out;
  // 8e shifts the next octet into half-width katakana, so b1 becomes U+FF71. The result is the
  // number of octets written: 2 in UCS-2, 3 in UTF-8.
  ASSERT_EQ(UconvConvert(kUconvEucJp, kUconvUcs2, kana.data(), kana.size(), &out), 2);
  EXPECT_EQ(ToHex(out), "ff71");
  ASSERT_EQ(UconvConvert(kUconvEucJp, kUconvUtf8, kana.data(), kana.size(), &out), 3);
  EXPECT_EQ(ToHex(out), "efbdb1");
  const Bytes mixed = Hex("61 b0 a1 62");  // a, JIS 30 21, b
  ASSERT_GT(UconvConvert(kUconvEucJp, kUconvIso2022Jp, mixed.data(), mixed.size(), &out), 0);
  // 1b 24 42 switches to JIS X 0208, where b0 a1 lose their high bits and become 30 21; 1b 28 42
  // switches back to ASCII before the b.
  EXPECT_EQ(ToHex(out), "611b244230211b284262");
  const Bytes bad = Hex("61 80");
  // The valid "a" in front does not help: one octet that starts no EUC-JP character fails the
  // whole conversion.
  EXPECT_EQ(UconvConvert(kUconvEucJp, kUconvUtf8, bad.data(), bad.size(), &out), -1);
}

// (depth, type, length, value) of each element: ours from the dump, the
// reference from `openssl asn1parse`.
struct DumpLine {
  int depth;
  std::string type;
  std::string length;  // "inf" for an indefinite length
  std::string value;   // integer content in hex, or the text of a string
  bool operator==(const DumpLine& o) const {
    return depth == o.depth && type == o.type && length == o.length && value == o.value;
  }
};

// Lets a failed EXPECT_EQ print the record's fields. It has to stay in the namespace of DumpLine,
// where GoogleTest finds it by argument-dependent lookup.
std::ostream& operator<<(std::ostream& out, const DumpLine& l) {
  return out << l.depth << " " << l.type << " l=" << l.length << " " << l.value;
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Expects a dump without error lines, because the fields of a line are found by splitting it at
// its bracket.
std::vector<DumpLine> OurLines(const std::string& dump) {
  static const std::map<std::string, std::string> names = {
      {"PRINTABLE", "PRINTABLESTRING"}, {"GENTIME", "GENERALIZEDTIME"}, {"BMP STRING", "BMPSTRING"},
      {"END", "EOC"}, {"T61STRING", "T61STRING"}};
  std::vector<DumpLine> lines;
  std::istringstream in(dump);
  std::string line;
  while (std::getline(in, line) && line != "end of ASN.1") {
    DumpLine l;
    const std::size_t indent = line.find_first_not_of(' ');
    // Two spaces are one level: "    END" is at depth 2.
    l.depth = static_cast<int>(indent / 2);
    const std::size_t open = line.find(" [", indent);
    std::string type = line.substr(indent, open - indent);
    std::istringstream octets(line.substr(open + 2, line.find(']', open) - open - 2));
    std::vector<int> bytes;
    std::string hex;
    while (octets >> hex)
      if (hex != "...") bytes.push_back(std::stoi(hex, nullptr, 16));
    // Counts the length octets: 82 01 0a are three (1 + 2), while a short length and the
    // indefinite 80 are one.
    const int lengthOctets = bytes.size() > 1 && bytes[1] > 0x80 ? 1 + (bytes[1] & 0x7F) : 1;
    if (type == "cont" || type == "appl" || type == "priv")
      type += " [ " + std::to_string(bytes[0] & 0x1F) + " ]";
    // Constructed strings (BER segments) are "construct" here.
    if (type == "construct" && bytes[0] == 0x24) type = "OCTET STRING";
    l.type = names.count(type) ? names.at(type) : type;
    // The order of these tests matters: "len=Indefinite" also contains "len=" and would otherwise
    // be taken for a number.
    if (line.find("len=Indefinite") != std::string::npos) {
      l.length = "inf";
    } else if (line.find("len=") != std::string::npos) {
      l.length = line.substr(line.find("len=") + 4);
    } else if (line.find("length=") != std::string::npos) {
      l.length = line.substr(line.find("length=") + 7);
    } else if (line.find("str=") != std::string::npos) {
      l.value = line.substr(line.find("str=") + 4);
      l.length = std::to_string(l.value.size());
    } else if (line.find("time=") != std::string::npos) {
      l.value = line.substr(line.find("time=") + 5);
      l.length = std::to_string(l.value.size());
    } else {
      // Lines without a count show their octets in full, so the length is what remains after
      // identifier and length octets: 06 03 55 04 03 gives 5 - 1 - 1 = 3.
      l.length = std::to_string(bytes.size() - 1 - static_cast<std::size_t>(lengthOctets));
      if (l.type == "INTEGER") {
        std::string digits;
        char two[3];
        for (std::size_t i = 1 + static_cast<std::size_t>(lengthOctets); i < bytes.size(); ++i) {
          std::snprintf(two, sizeof(two), "%02X", bytes[i]);
          digits += two;
        }
        while (digits.size() > 2 && digits.compare(0, 2, "00") == 0) digits.erase(0, 2);
        // The sign octet is gone by now, as openssl prints the number and not its encoding: 00 80
        // becomes "80". Zero keeps its two digits, "00".
        l.value = digits;
      }
    }
    lines.push_back(l);
  }
  return lines;
}

std::vector<DumpLine> OpenSslLines(const std::string& path) {
  const std::string out = OpenSsl("asn1parse -inform DER -in " + path);
  // Captures depth, length and the rest of the row. Rows of any other shape are skipped below.
  static const std::regex row(R"(^\s*\d+:d=(\d+)\s+hl=\d+\s+l=\s*(\d+|inf)\s+(?:prim|cons):\s(.*)$)");
  std::vector<DumpLine> lines;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    std::smatch m;
    if (!std::regex_match(line, m, row)) continue;
    DumpLine l;
    l.depth = std::stoi(m[1]);
    l.length = m[2];
    std::string rest = m[3];
    const std::size_t colon = rest.find(':');
    std::string type = rest.substr(0, colon);
    if (type.find("[HEX DUMP]") != std::string::npos) type.erase(type.find("[HEX DUMP]"));
    type = crypto_test::TrimSpaces(type);
    l.type = type;
    // The first colon ends the type and later ones belong to the value. Object names are dropped
    // because the two programs name objects differently, such as CN and commonName.
    if (colon != std::string::npos && type != "OBJECT") l.value = rest.substr(colon + 1);
    if (type != "INTEGER" && type.find("STRING") == std::string::npos && type.find("TIME") == std::string::npos)
      l.value.clear();
    // The dump shows these three by length alone, so there is no text to compare.
    if (type == "BIT STRING" || type == "OCTET STRING" || type == "BMPSTRING") l.value.clear();
    if (type == "INTEGER") l.value = Upper(l.value);
    lines.push_back(l);
  }
  return lines;
}

TEST(Asn1DumpTest, ElementsAreThoseOpenSslAsn1ParseShows) {
  const std::string d = crypto_test::TestDir();
  OpenSsl("req -x509 -newkey rsa:2048 -nodes -days 5 -keyout " + d + "/k.pem -out " + d +
          "/c.pem -subj '/C=JP/O=Tarvoni Test/CN=Dump' -addext subjectAltName=email:dump@example.org");
  OpenSsl("x509 -in " + d + "/c.pem -outform DER -out " + d + "/c.der");
  // The container needs the certificate and key files made above, and its password is the one
  // P12LoadFile is given below.
  OpenSsl("pkcs12 -export -in " + d + "/c.pem -inkey " + d + "/k.pem -passout pass:d -out " + d + "/c.p12");
  // The toolkit's own signature: BER with indefinite lengths.
  P12ContainerPtr container = P12LoadFile(d + "/c.p12", "d");
  ASSERT_TRUE(container) << CryptoErrorMessage();
  const Bytes content(3000, 'x');
  P7SignedDataPtr message = P7NewSignedData(*container, content.data(), content.size(), kOidSha256);
  ASSERT_TRUE(message);
  Bytes signature;
  ASSERT_EQ(P7EncodeSignedData(*message, signature), 0);
  crypto_test::WriteFile(d + "/s.p7", signature);
  for (const char* name : {"c.der", "c.p12", "s.p7"}) {
    SCOPED_TRACE(name);
    const Bytes der = ReadFile(d + "/" + name);
    const std::vector<DumpLine> ours = OurLines(Dump(der)), theirs = OpenSslLines(d + "/" + name);
    // Without this, two empty lists would compare equal if openssl printed nothing that the row
    // pattern matches.
    ASSERT_GT(theirs.size(), 10u);
    // Has to stop the test on a mismatch, since the loop indexes both lists by the size of ours.
    ASSERT_EQ(ours.size(), theirs.size());
    for (std::size_t i = 0; i < ours.size(); ++i) EXPECT_EQ(ours[i], theirs[i]) << "element " << i;
  }
}

}  // namespace

}  // namespace asn1_dump_test
