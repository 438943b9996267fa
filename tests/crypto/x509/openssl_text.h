#pragma once
// Readers of the text openssl prints (`x509 -text`, `pkcs12 -info`) and the
// toolkit's values in openssl's forms, for tests that compare the two.

#include <cctype>
#include <sstream>
#include <string>

#include "crypto/asn1/oid_table.h"
#include "crypto/x509/cert_name.h"

namespace crypto_test {

inline std::string TrimSpaces(const std::string& s) {
  const auto b = s.find_first_not_of(' ');
  const auto e = s.find_last_not_of(' ');
  return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

// The value after label on its line, trimmed.
inline std::string OpenSslField(const std::string& text, const std::string& label, std::size_t from = 0) {
  const auto at = text.find(label, from);
  if (at == std::string::npos) return "<missing " + label + ">";
  const auto end = text.find('\n', at);
  return TrimSpaces(text.substr(at + label.size(), end - at - label.size()));
}

// The colon-separated hex lines below label, joined, in lower case, with
// leading zero bytes removed (openssl prints a sign octet before moduli).
inline std::string OpenSslHexBlock(const std::string& text, const std::string& label, std::size_t from = 0,
                                   bool isNumber = true) {
  const auto at = text.find(label, from);
  if (at == std::string::npos) return "<missing " + label + ">";
  std::istringstream lines(text.substr(text.find('\n', at) + 1));
  std::string line, hex;
  while (std::getline(lines, line)) {
    line = TrimSpaces(line);
    for (char& c : line) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (line.empty() || line.find_first_not_of("0123456789abcdef:") != std::string::npos) break;
    for (char c : line)
      if (c != ':') hex += c;
  }
  // A number's leading zero bytes (the sign byte openssl prints before a
  // modulus) are not part of its value; the bytes of a string all are.
  while (isNumber && hex.size() > 2 && hex.compare(0, 2, "00") == 0) hex.erase(0, 2);
  return hex;
}

// openssl's one-line name form: "C = JP, O = Tarvoni Test, CN = ..."
inline std::string OpenSslNameLine(const DOCDRV::CertDN& dn) {
  std::string s;
  for (const DOCDRV::CertDNEntry& e : dn.entries) {
    const std::string n =
        e.attributeType == DOCDRV::kOidEmailAddress ? "emailAddress" : DOCDRV::CryptoObjectName(e.attributeType);
    s += (s.empty() ? "" : ", ") + n + " = " + e.value;
  }
  return s;
}

}  // namespace crypto_test
