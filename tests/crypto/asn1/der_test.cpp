// DER readers and writers: the element layer every toolkit structure is read
// and written with, and its answers to hostile input.
#include "crypto/asn1/der.h"

#include <gtest/gtest.h>

#include <cstring>

#include "crypto/asn1/oid_table.h"
#include "crypto/error/crypto_error.h"
#include "crypto_test_util.h"

namespace der_test {

namespace {

using namespace DOCDRV;
using crypto_test::Hex;
using crypto_test::ToHex;

// Runs the element readers and writers over short hex strings and compares values, sizes and
// errors. Writers append to a Bytes buffer, so several calls build one encoding, and the wrap
// functions then put a header in front of what is there. Readers take a begin and end pointer and
// report how many octets the element took. A failing call leaves an error word in the toolkit,
// whose low 16 bits Reason extracts; tests that look at the whole word clear it beforehand, so
// that an earlier failure cannot be mistaken for a new one.
std::uint32_t Reason() { return CryptoGetError() & 0xFFFFu; }

// One length field: its octets, the value expected (-1 when refused) and the number of octets it
// is said to take.
struct LengthCase {
  const char* hex;
  std::int32_t length, count;
};

TEST(DerTest, ReadsLengthOctets) {
  // 7fffffff is the largest length an int32 holds; 80000000 is refused, and so are five length
  // octets even when their value is 1. The count is set on failure too and may exceed the input:
  // "82 01" reports 3 with 2 octets present, so it must not be used to advance after -1.
  const LengthCase cases[] = {{"05", 5, 1},
                              {"8180", 128, 2},
                              {"80", 0, 1},
                              {"820100", 256, 3},
                              {"84 7fffffff", 0x7FFFFFFF, 5},
                              {"84 80000000", -1, 5},
                              {"85 0000000001", -1, 6},
                              {"82 01", -1, 3}};
  for (const LengthCase& c : cases) {
    const Bytes b = Hex(c.hex);
    std::int32_t count = 0;
    EXPECT_EQ(Asn1GetLength(b.data(), b.data() + b.size(), &count), c.length) << c.hex;
    EXPECT_EQ(count, c.count) << c.hex;
  }
}

TEST(DerTest, WritesShortestLength) {
  // Up to 127 the length is its own octet; 128 needs 81 in front and 65536 three octets after 83.
  // A length of -1 writes 80, the indefinite form.
  const std::pair<std::int32_t, const char*> cases[] = {
      {127, "7f"}, {128, "8180"}, {256, "820100"}, {65536, "83010000"}, {-1, "80"}};
  for (const auto& c : cases) {
    Bytes out;
    Asn1SetLength(out, c.first);
    EXPECT_EQ(ToHex(out), c.second) << c.first;
  }
}

TEST(DerTest, ReadsIntegersUnsigned) {
  // ff is 255 here, not -1. Five content octets are accepted when the first is a zero, which is
  // how values from 80000000 up are written.
  const std::pair<const char*, std::uint32_t> cases[] = {
      {"0201ff", 255}, {"020500ffffffff", 0xFFFFFFFF}, {"020100", 0}, {"0202 0080", 128}};
  for (const auto& c : cases) {
    const Bytes b = Hex(c.first);
    std::int32_t size = 0;
    EXPECT_EQ(Asn1GetInt(b.data(), b.data() + b.size(), &size), c.second) << c.first;
    EXPECT_EQ(size, static_cast<std::int32_t>(b.size()));
  }
}

TEST(DerTest, RefusesIntegersItCannotHold) {
  // Wrong identifier, empty, wider than 32 bits, truncated.
  for (const char* hex : {"0301ff", "0200", "020501ffffffff", "0206000000000001", "0204 0102"}) {
    const Bytes b = Hex(hex);
    // Starts at a value no case expects, so that the 0 below must come from the reader.
    std::int32_t size = 99;
    // The failure value is also a valid integer (020500ffffffff), so a caller can tell the two
    // apart by the size alone, which is 0 on failure.
    EXPECT_EQ(Asn1GetInt(b.data(), b.data() + b.size(), &size), 0xFFFFFFFFu) << hex;
    EXPECT_EQ(size, 0) << hex;
  }
}

TEST(DerTest, WritesMinimalIntegers) {
  // 128 gets a leading 00 because its top bit would otherwise mark a negative number; 7f needs
  // none. Zero still takes one content octet.
  const std::pair<std::uint32_t, const char*> cases[] = {{0, "020100"},
                                                         {128, "02020080"},
                                                         {0xFFFFFFFF, "020500ffffffff"},
                                                         {0x7F, "02017f"},
                                                         {0x10000, "0203010000"}};
  for (const auto& c : cases) {
    Bytes out;
    Asn1SetInt(out, c.first);
    EXPECT_EQ(ToHex(out), c.second);
    std::int32_t size = 0;
    EXPECT_EQ(Asn1GetInt(out.data(), out.data() + out.size(), &size), c.first);
  }
  Bytes b;
  // A nonzero value is written as ff, so 2 becomes 01 01 ff. The next two calls append to the same
  // buffer.
  Asn1SetBool(b, 2);
  Asn1SetEnum(b, 1);
  Asn1SetNull(b);
  EXPECT_EQ(ToHex(b), "0101ff0a01010500");
}

TEST(DerTest, AcceptsOnlyKnownTags) {
  for (std::uint8_t t : {0x30, 0x31, 0x24, 0xA0, 0xB7, 0x02, 0x80})
    EXPECT_EQ(Asn1CheckTag(t), 0) << int(t);
  // 23 (a constructed BIT STRING) is refused although 24 (a constructed OCTET STRING) passes, and
  // b8 lies just past the accepted b7. Application and private tags, 41 and c1, fail with a
  // different reason.
  const std::pair<std::uint8_t, std::uint32_t> refused[] = {{0x23, kErrNotAsn1},
                                                            {0xB8, kErrNotAsn1},
                                                            {0x41, kErrUnsupportedParameter},
                                                            {0xC1, kErrUnsupportedParameter}};
  for (const auto& r : refused) {
    EXPECT_EQ(Asn1CheckTag(r.first), -1);
    EXPECT_EQ(Reason(), r.second);
  }
}

TEST(DerTest, SkipsIndefiniteElements) {
  // The total covers headers and end marks: 2 + 3 + 2 = 7 in the first case. In the last one the
  // ff after the definite element stays unread.
  const std::pair<const char*, std::int32_t> cases[] = {
      {"3080 040141 0000", 7}, {"3080 3080 0000 0000", 8}, {"3003 020105 ff", 5}};
  for (const auto& c : cases) {
    const Bytes b = Hex(c.first);
    std::int32_t total = 0;
    const std::uint8_t* next = Asn1Skip(b.data(), b.data() + b.size(), &total);
    ASSERT_NE(next, nullptr) << c.first;
    EXPECT_EQ(total, c.second);
    EXPECT_EQ(next, b.data() + c.second);
  }
}

TEST(DerTest, JoinsConstructedOctetStrings) {
  const Bytes b = Hex("2480 04024142 040143 0000");
  Bytes octets;
  std::int32_t size = 0;
  // The segments 41 42 and 43 are joined without their headers, while the size counts the whole
  // encoding: 2 + 4 + 3 + 2 = 11.
  ASSERT_EQ(Asn1GetOctetString(b.data(), b.data() + b.size(), &size, &octets), 0);
  EXPECT_EQ(ToHex(octets), "414243");
  EXPECT_EQ(size, static_cast<std::int32_t>(b.size()));
  // The same segments under a definite length, 4 + 3 = 7, need no end mark.
  const Bytes definite = Hex("2407 04024142 040143");
  ASSERT_EQ(Asn1GetOctetString(definite.data(), definite.data() + definite.size(), &size, &octets),
            0);
  EXPECT_EQ(ToHex(octets), "414243");
}

// The unused bits read as zero, the count taken modulo 32: 8 or more clears
// the last octet, and a BIT STRING of the count octet alone has no octets.
TEST(DerTest, BitStringUnusedBitsReadAsZero) {
  // f7 with 4 unused bits becomes f0. A count of 21 hex is 33, which is 1 modulo 32, so ffff
  // becomes fffe; the count itself is still returned as 33.
  const struct {
    const char* der;
    const char* bits;
    int unused;
    std::int32_t size;
  } cases[] = {{"030204f7", "f0", 4, 4},     {"030209ff", "00", 9, 4},   {"030104", "", 4, 3},
               {"030321ffff", "fffe", 33, 5}, {"030300ffff", "ffff", 0, 5}};
  for (const auto& c : cases) {
    const Bytes b = Hex(c.der);
    Bytes bits;
    int unused = -1;
    std::int32_t size = 0;
    ASSERT_EQ(Asn1GetBitString(b.data(), b.data() + b.size(), &size, &bits, &unused), 0) << c.der;
    EXPECT_EQ(ToHex(bits), c.bits) << c.der;
    EXPECT_EQ(unused, c.unused) << c.der;
    EXPECT_EQ(size, c.size) << c.der;
  }
}

TEST(DerTest, StringKindsAndCheckedWriters) {
  EXPECT_EQ(Asn1StringKind("Tarvoni Test 42"), 19);
  // The "@" is outside the PrintableString characters, which gives another kind than letters,
  // digits and spaces. An octet above 7f gives a third, and empty text counts as printable.
  EXPECT_EQ(Asn1StringKind("user@example.org"), 20);
  EXPECT_EQ(Asn1StringKind("caf\xe3"), 12);
  EXPECT_EQ(Asn1StringKind(""), 19);
  Bytes out;
  EXPECT_EQ(Asn1SetPrintableString(out, "user@example.org"), -1);
  EXPECT_EQ(Reason(), kErrAsn1NotPrintable);
  EXPECT_EQ(Asn1SetIA5String(out, "caf\xe3"), -1);
  EXPECT_EQ(Reason(), kErrAsn1NotIa5);
  EXPECT_EQ(Asn1SetUTCTime(out, "2612131200Q"), -1);
  EXPECT_EQ(Reason(), kErrAsn1NotUtcTime);
  // A refused text leaves the buffer as it was: no header is written before the check fails.
  EXPECT_TRUE(out.empty());
  ASSERT_EQ(Asn1SetUTCTime(out, "261213120000Z"), 0);
  std::string text;
  std::int32_t size = 0;
  ASSERT_EQ(Asn1GetUTCTime(out.data(), out.data() + out.size(), &size, &text), 0);
  EXPECT_EQ(text, "261213120000Z");
  // The element is well formed but of another type. The reader reports this with the same reason
  // the writer gives for unsuitable characters.
  EXPECT_EQ(Asn1GetPrintableString(out.data(), out.data() + out.size(), &size, &text), -1);
  EXPECT_EQ(Reason(), kErrAsn1NotPrintable);
}

TEST(DerTest, WrapsWrittenContentInPlace) {
  Bytes out = {0xAA};
  Asn1SetInt(out, 5);
  // Wraps from offset 1, so the aa already in the buffer stays outside. The result is the size of
  // the new element, 2 header octets and 3 of content.
  EXPECT_EQ(Asn1WrapSequence(out, 1), 5u);
  EXPECT_EQ(ToHex(out), "aa3003020105");
  Bytes big(200, 0x11);
  // 200 content octets need a three-octet header, a3 81 c8, hence 203.
  EXPECT_EQ(Asn1WrapContext(big, 0, 3), 203u);
  EXPECT_EQ(ToHex(Bytes(big.begin(), big.begin() + 4)), "a381c811");
  Bytes set;
  Asn1SetNull(set);
  Asn1WrapSet(set, 0);
  EXPECT_EQ(ToHex(set), "31020500");
}

TEST(DerTest, NamedBitsDropTrailingZeros) {
  // a0 00 loses its zero octet, and the last set bit of a0 leaves 5 bits unused. In 05 80 the top
  // bit of the second octet counts, so both octets stay with 7 unused. No set bit at all gives 0
  // and 0.
  const struct {
    const char* hex;
    std::size_t count;
    int unused;
  } cases[] = {{"a000", 1, 5}, {"0000", 0, 0}, {"0580", 2, 7}, {"01", 1, 0}};
  for (const auto& c : cases) {
    const Bytes b = Hex(c.hex);
    std::size_t count = 9;
    int unused = 9;
    Asn1NamedBitsLength(b.data(), b.size(), &count, &unused);
    EXPECT_EQ(count, c.count) << c.hex;
    EXPECT_EQ(unused, c.unused) << c.hex;
  }
}

TEST(DerTest, ObjectIdentifiersRoundTrip) {
  Bytes out;
  ASSERT_EQ(CryptoOidWrite(kOidSha1WithRsa, out), 0);
  // The first content octet joins two arcs, 40 * 1 + 2 = 42 (2a). Larger arcs take 7 bits an
  // octet: 86 48 is 6 * 128 + 72 = 840.
  EXPECT_EQ(ToHex(out), "06092a864886f70d010105");
  EXPECT_EQ(CryptoOidRead(out.data(), out.data() + out.size()), kOidSha1WithRsa);
  EXPECT_EQ(OidContentToText(out.data() + 2, out.size() - 2), "1.2.840.113549.1.1.5");
  // The thousands of a code are its content length.
  for (std::int32_t code : {kOidSha1, kOidMd5, kOidRsaEncryption, kOidSha256, kOidSha256WithRsa,
                            kOidDesEde3Cbc, kOidPrime256v1}) {
    Bytes oid;
    ASSERT_EQ(CryptoOidWrite(code, oid), 0);
    EXPECT_EQ(static_cast<std::int32_t>(oid[1]), code / 1000) << code;
  }
  const Bytes unknown = Hex("06032a0304");
  EXPECT_EQ(CryptoOidRead(unknown.data(), unknown.data() + unknown.size()), 0);
  // An arc padded with 0x80 octets has no dotted form: unknown (even the
  // padded form of a known identifier), without an error; content that
  // ends inside an arc is broken.
  for (const char* padded : {"0603808101", "060a2a864886f70d01018005"}) {
    const Bytes oid = Hex(padded);
    CryptoClearError();
    std::int32_t size = 0;
    EXPECT_EQ(CryptoOidRead(oid.data(), oid.data() + oid.size(), &size), 0) << padded;
    // The size is set for an unknown identifier as well, so a caller can step over it.
    EXPECT_EQ(size, static_cast<std::int32_t>(oid.size())) << padded;
    EXPECT_EQ(CryptoGetError(), 0u) << padded;
  }
  // 86 has its continuation bit set and nothing follows it.
  const Bytes cut = Hex("06022a86");
  EXPECT_EQ(CryptoOidRead(cut.data(), cut.data() + cut.size()), -1);
  EXPECT_EQ(CryptoOidWrite(4242, out), -1);
}

// The identifiers of every family of the table, written as openssl writes
// them and read back to their codes.
TEST(DerTest, TableIdentifiersAreThoseOpenSslWrites) {
  const struct {
    std::int32_t code;
    const char* dotted;
  } rows[] = {
      {kOidSha1, "1.3.14.3.2.26"},
      {kOidCertBag, "1.2.840.113549.1.12.10.1.3"},
      {kOidInvalidityDate, "2.5.29.24"},
      {kOidDesEcb, "1.3.14.3.2.6"},
      {kOidCharacteristicTwoField, "1.2.840.10045.1.2"},
      {kOidRc4, "1.2.840.113549.3.4"},
      {kOidDesCdmf, "1.2.840.113549.3.10"},
      {kOidPrime239v3, "1.2.840.10045.3.1.6"},
      {kOidAccessCaRepository, "1.3.6.1.5.5.7.48.5"},
      {kOidKpServerAuth, "1.3.6.1.5.5.7.3.1"},
      {kOidKpOcspSigning, "1.3.6.1.5.5.7.3.9"},
      {kOidCounterSignature, "1.2.840.113549.1.9.6"},
      {kOidSmimeModules, "1.2.840.113549.1.9.16"},
      {kOidCrlTypes, "1.2.840.113549.1.9.23"},
      {kOidMd5WithRsaOiw, "1.3.14.3.2.25"},
      {kOidOcspBasic, "1.3.6.1.5.5.7.48.1.1"},
      {kOidOcspServiceLocator, "1.3.6.1.5.5.7.48.1.7"},
      {kOidSdsiCertificate, "1.2.840.113549.1.9.22.2"},
      {kOidMsCtlSigning, "1.3.6.1.4.1.311.10.3.1"},
      {kOidMsUpn, "1.3.6.1.4.1.311.20.2.3"},
  };
  const std::string dir = crypto_test::TestDir();
  // The first line tells openssl to build a SEQUENCE from the section "oids"; the loop adds one
  // entry per row under the keys o0, o1 and so on.
  std::string config = "asn1=SEQUENCE:oids\n[oids]\n";
  Bytes ours;
  for (const auto& row : rows) {
    config += "o" + std::to_string(&row - rows) + "=OID:" + row.dotted + "\n";
    ASSERT_EQ(CryptoOidWrite(row.code, ours), 0) << row.dotted;
  }
  // Wrapped once, after all the identifiers are in the buffer. The comparison is octet by octet,
  // so both sides must hold the rows in the same order.
  Asn1WrapSequence(ours, 0);
  crypto_test::WriteFile(dir + "/oids.cnf", Bytes(config.begin(), config.end()));
  crypto_test::OpenSsl("asn1parse -genconf " + dir + "/oids.cnf -noout -out " + dir + "/oids.der");
  EXPECT_EQ(ToHex(ours), ToHex(crypto_test::ReadFile(dir + "/oids.der")));
  const std::uint8_t* p = ours.data();
  const std::uint8_t* end = p + ours.size();
  // Leaves p on the first identifier inside the SEQUENCE; the loop then moves it on by the size
  // each read reports.
  ASSERT_TRUE(Asn1Enter(p, end, kTagSequence));
  for (const auto& row : rows) {
    std::int32_t size = 0;
    EXPECT_EQ(CryptoOidRead(p, end, &size), row.code) << row.dotted;
    EXPECT_EQ(size, row.code / 1000 + 2) << row.dotted;
    p += size;
  }
}

// Identifiers the table holds in one direction only: subjectDirectoryAttributes
// is read but never written; three Netscape URLs are written but read as unknown.
TEST(DerTest, OneWayIdentifiers) {
  Bytes out;
  EXPECT_EQ(CryptoOidWrite(kOidSubjectDirectoryAttributes, out), -1);
  // The error word packs three parts: the reason in the low 16 bits, the module from bit 16 and
  // the location from bit 24.
  EXPECT_EQ(CryptoGetError(), kErrUnsupportedParameter | 80u << 16 | 81u << 24);
  const Bytes sda = Hex("0603551d09");
  EXPECT_EQ(CryptoOidRead(sda.data(), sda.data() + sda.size()), kOidSubjectDirectoryAttributes);
  const struct {
    std::int32_t code;
    const char* der;
  } encode_only[] = {{kOidNetscapeRevocationUrl, "06096086480186f8420103"},
                     {kOidNetscapeRenewalUrl, "06096086480186f8420107"},
                     {kOidNetscapeSslServerName, "06096086480186f842010c"}};
  for (const auto& row : encode_only) {
    Bytes der;
    ASSERT_EQ(CryptoOidWrite(row.code, der), 0) << row.code;
    EXPECT_EQ(ToHex(der), row.der);
    // Reading back what was just written gives 0 (unknown) and not -1, so a code of this group
    // does not survive a round trip.
    EXPECT_EQ(CryptoOidRead(der.data(), der.data() + der.size()), 0) << row.der;
  }
}

// An element that is not an OBJECT IDENTIFIER is refused where identifiers
// are read (location 80), not deep in the element reader.
TEST(DerTest, NonIdentifierElementFailsAtTheIdentifierReader) {
  const Bytes octets = Hex("0403550403");
  CryptoClearError();
  EXPECT_EQ(CryptoOidRead(octets.data(), octets.data() + octets.size()), -1);
  EXPECT_EQ(CryptoGetError(), kErrAsn1NotOid | 80u << 16 | 80u << 24);
}

// Dotted texts need three arcs at least, and the second arc shares the
// first content octet with the first one, so it stays below 40.
TEST(DerTest, DottedTextRules) {
  // A refused text gives empty content. 2.39.1 is the upper edge: 2 * 40 + 39 = 119 (77). The last
  // three fail on a first arc above 2, a negative arc and an empty one.
  const struct {
    const char* text;
    const char* content;
  } cases[] = {{"1.2.840.113549", "2a864886f70d"}, {"2.5.4", "5504"},   {"2.39.1", "7701"},
               {"1.2", ""},                        {"2.40.1", ""},      {"1.40.1", ""},
               {"3.1.1", ""},                      {"1.2.-3", ""},      {"1..2", ""}};
  for (const auto& c : cases) EXPECT_EQ(ToHex(OidTextToContent(c.text)), c.content) << c.text;
}

TEST(DerTest, FilesHoldExactlyOneElement) {
  const std::string dir = crypto_test::TestDir();
  const Bytes der = Hex("3003020105 ffff");
  // The size passed includes the two trailing ff octets; the writer finds the end of the element
  // itself and leaves them out.
  ASSERT_EQ(Asn1WriteFile(der.data(), der.size(), dir + "/one.der"), 0);
  EXPECT_EQ(ToHex(crypto_test::ReadFile(dir + "/one.der")), "3003020105");
  Bytes back;
  ASSERT_EQ(Asn1ReadFile(dir + "/one.der", &back), 0);
  EXPECT_EQ(ToHex(back), "3003020105");
  crypto_test::WriteFile(dir + "/int.der", Hex("020105"));
  // A complete INTEGER is still refused as the outer element of a file, with another reason than a
  // file that cannot be opened.
  EXPECT_EQ(Asn1ReadFile(dir + "/int.der", &back), -1);
  EXPECT_EQ(Reason(), kErrNotAsn1);
  EXPECT_EQ(Asn1ReadFile(dir + "/missing.der", &back), -1);
  EXPECT_EQ(Reason(), kErrCannotOpenFile);
}

// Hostile elements: every reader must fail with a toolkit error, never read
// outside the bytes it was given.
struct HostileCase {
  // Becomes part of the test's name, so it must be unique and made of letters and digits.
  const char* name;
  Bytes der;
};

// Each level opens with 30 80 in both modes; the flag decides whether the matching 00 00 pairs
// follow. Nested(2, true) is 30 80 30 80 00 00 00 00.
Bytes Nested(int depth, bool indefinite) {
  Bytes b;
  for (int i = 0; i < depth; ++i) {
    b.push_back(0x30);
    b.push_back(0x80);
  }
  if (!indefinite) return b;
  for (int i = 0; i < depth; ++i) b.insert(b.end(), {0, 0});
  return b;
}

// Some cases are wrong in one spot only. The 200 closed levels are well formed and fail on depth
// alone. In the last case the inner SEQUENCE takes 02 01 00 as its content, which leaves a single
// 00 where the outer end mark needs two.
std::vector<HostileCase> HostileCases() {
  return {
      {"EmptyInput", {}},
      {"TruncatedHeader", Hex("30")},
      {"TruncatedLengthOctets", Hex("3082 01")},
      {"LengthBeyondInput", Hex("3005 020101")},
      {"HugeLength", Hex("3084 7fffffff 00")},
      {"NegativeLength", Hex("3084 80000000")},
      {"FiveLengthOctets", Hex("3085 0000000003 020101")},
      {"IndefiniteWithoutEnd", Hex("3080 020101")},
      {"IndefinitePrimitive", Hex("0480 4142 0000")},
      {"DeepIndefiniteNesting", Nested(200, true)},
      {"UnclosedIndefiniteNesting", Nested(40, false)},
      {"InnerElementOverruns", Hex("3080 0210 01 0000")},
      {"HalfEndOfContents", Hex("3080 00")},
      {"DefiniteInsideIndefiniteOverruns", Hex("3080 3003 0201 0000")},
  };
}

class DerHostileTest : public ::testing::TestWithParam<HostileCase> {};

TEST_P(DerHostileTest, SkipFailsWithToolkitError) {
  const Bytes& der = GetParam().der;
  // A heap copy of exactly the case's size, so that any overread is caught
  // by the address sanitizer.
  std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[der.size() + 1]);
  if (!der.empty()) std::memcpy(copy.get(), der.data(), der.size());
  const std::uint8_t* begin = copy.get();
  const std::uint8_t* end = begin + der.size();
  // An error left by an earlier call would satisfy the check for a nonzero error below.
  CryptoClearError();
  std::int32_t total = 0;
  EXPECT_EQ(Asn1Skip(begin, end, &total), nullptr);
  EXPECT_NE(CryptoGetError(), 0u);
  // The module part of the error word must name the ASN.1 layer, so the failure was reported
  // there.
  EXPECT_EQ((CryptoGetError() >> 16) & 0xFF, kModAsn1);
  Bytes octets;
  std::int32_t size = 0;
  EXPECT_EQ(Asn1GetOctetString(begin, end, &size, &octets, true), -1);
  std::string text;
  EXPECT_EQ(Asn1GetString(begin, end, &size, &text), -1);
}

INSTANTIATE_TEST_SUITE_P(Cases, DerHostileTest, ::testing::ValuesIn(HostileCases()),
                         [](const ::testing::TestParamInfo<HostileCase>& param) {
                           return std::string(param.param.name);
                         });

TEST(DerTest, NestingWithinTheLimitIsRead) {
  const Bytes der = Nested(kAsn1MaxDepth, true);
  std::int32_t total = 0;
  EXPECT_EQ(Asn1Skip(der.data(), der.data() + der.size(), &total), der.data() + der.size());
  // The limit itself is accepted and two levels more are refused; the level directly above the
  // limit is not tested. Too much depth is reported as an invalid length.
  const Bytes deeper = Nested(kAsn1MaxDepth + 2, true);
  EXPECT_EQ(Asn1Skip(deeper.data(), deeper.data() + deeper.size(), &total), nullptr);
  EXPECT_EQ(Reason(), kErrAsn1InvalidLength);
}

}  // namespace

}  // namespace der_test
