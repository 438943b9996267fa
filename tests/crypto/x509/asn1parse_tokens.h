#pragma once
// The primitive values `openssl asn1parse` prints for a DER element, as
// "TYPE:value" tokens ("OBJECT:1.2.3.4", "UTF8STRING:text", "INTEGER:2A",
// "OCTET STRING [HEX DUMP]:0011"), for tests that compare a decoded value
// with openssl's reading of the same bytes. Values-less primitives (BIT
// STRING, implicitly tagged ones, NULL) give no token.

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "crypto_test_util.h"

namespace crypto_test {

// openssl's names for the object identifiers the tests use.
inline std::string OpenSslOidName(const std::string& dotted) {
  static const std::map<std::string, std::string> names = {
      {"1.2.840.113549.1.1.1", "rsaEncryption"}, {"2.16.840.1.101.3.4.2.1", "sha256"},
      {"2.5.4.3", "commonName"},                 {"2.5.4.10", "organizationName"},
      {"2.5.4.6", "countryName"},                {"1.3.6.1.5.5.7.2.1", "Policy Qualifier CPS"},
  };
  const auto at = names.find(dotted);
  return at == names.end() ? dotted : at->second;
}

inline std::vector<std::string> Asn1ParseTokens(const Bytes& der, const std::string& dir) {
  WriteFile(dir + "/value.der", der);
  std::istringstream lines(OpenSsl("asn1parse -inform DER -in " + dir + "/value.der"));
  std::vector<std::string> tokens;
  std::string line;
  while (std::getline(lines, line)) {
    const auto prim = line.find("prim: ");
    if (prim == std::string::npos) continue;
    const std::string rest = line.substr(prim + 6);
    const auto colon = rest.find(':');
    if (colon == std::string::npos) continue;
    std::istringstream words(rest.substr(0, colon));
    std::string word, type;
    while (words >> word) type += (type.empty() ? "" : " ") + word;
    tokens.push_back(type + ":" + rest.substr(colon + 1));
  }
  return tokens;
}

}  // namespace crypto_test
