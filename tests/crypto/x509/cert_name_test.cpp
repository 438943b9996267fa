// Names whose values are BMPStrings read as UTF-8 text, compare equal to the
// same name in UTF8String and are written back octet for octet.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crypto/asn1/oid_table.h"
#include "crypto/x509/cert_name.h"
#include "crypto/x509/cert_write.h"

namespace cert_name_test {

namespace {

using namespace DOCDRV;
using Bytes = std::vector<std::uint8_t>;

Bytes Tlv(std::uint8_t tag, const Bytes& content) {
  Bytes out{tag, static_cast<std::uint8_t>(content.size())};
  out.insert(out.end(), content.begin(), content.end());
  return out;
}

// A Name of one common name with a value of the given string type.
Bytes CommonName(std::uint8_t stringTag, const Bytes& value) {
  Bytes attribute{0x06, 0x03, 0x55, 0x04, 0x03};
  const Bytes v = Tlv(stringTag, value);
  attribute.insert(attribute.end(), v.begin(), v.end());
  return Tlv(0x30, Tlv(0x31, Tlv(0x30, attribute)));
}

Bytes Octets(const std::string& s) { return Bytes(s.begin(), s.end()); }

CertDN Decode(const Bytes& der) {
  CertDN name;
  std::int32_t size = 0;
  EXPECT_EQ(DNDecode(der.data(), der.data() + der.size(), name, &size), 0);
  EXPECT_EQ(static_cast<std::size_t>(size), der.size());
  return name;
}

} // namespace

TEST(CertName, BmpStringValuesReadAsUtf8AndWriteBackAsRead) {
  const struct {
    std::string Utf16, Utf8;
  } cases[] = {
      {std::string("\0H\0a\0n\0a\0k\0o", 12), "Hanako"},
      {"\x7F\x72\x54\x0D", "\xE7\xBD\xB2\xE5\x90\x8D"},
      {std::string("\xD8\x3D\xDE\x00\0x", 6), "\xF0\x9F\x98\x80x"},  // a surrogate pair
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Utf8);
    const Bytes bmpDer = CommonName(30, Octets(c.Utf16));
    const CertDN bmp = Decode(bmpDer), utf8 = Decode(CommonName(12, Octets(c.Utf8)));
    ASSERT_EQ(bmp.Count(), 1);
    EXPECT_EQ(bmp.entries[0].stringTag, 30);
    EXPECT_EQ(bmp.entries[0].value, c.Utf8);
    EXPECT_EQ(DNValueText(bmp.entries[0]), c.Utf8);
    EXPECT_EQ(DNToText(bmp), "CN=" + c.Utf8 + ", ");
    EXPECT_EQ(DNCompare(bmp, utf8), 0);
    EXPECT_EQ(DNCompare(utf8, bmp), 0);
    Bytes written;
    ASSERT_EQ(CertWriteName(bmp, written), 0);
    EXPECT_EQ(written, bmpDer);
  }
  // A value that differs still differs.
  EXPECT_NE(DNCompare(Decode(CommonName(30, Octets(std::string("\0H\0a\0n\0a", 8)))),
                      Decode(CommonName(12, Octets("Hanako")))),
            0);
}

}  // namespace cert_name_test
