#pragma once
// Test keys for signing: a CA and a signer certificate made by openssl, the
// signer's key in a PKCS #12 container, and readers of a signed file.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "run_tool.h"
#include "test_build.h"

namespace signing_test {

using test_tools::RunTool;

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A fresh folder below the test output named after the running test.
inline std::string TestDir() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = info ? std::string(info->test_suite_name()) + "-" + info->name() : "suite";
  for (char& c : name)
    if (c == '/') c = '_';
  const std::string dir = std::string(test_build::OutputRoot()) + "/signing-" + name;
  RunTool("rm -rf '" + dir + "' && mkdir -p '" + dir + "'");
  return dir;
}

inline std::string Shell(const std::string& command) {
  int status = 0;
  const std::string out = RunTool(command, &status);
  EXPECT_EQ(status, 0) << command << "\n" << out;
  return out;
}

// keySpec: "rsa:2048", "ec" (P-256) or "dsa" (2048-bit p). Makes ca.pem, signer.pem, signer.key
// and signer.p12 (with the CA certificate) in dir.
inline void MakeIdentity(const std::string& dir, const std::string& keySpec, const std::string& password) {
  Shell("openssl req -x509 -newkey rsa:2048 -nodes -sha256 -days 30 -keyout " + dir + "/ca.key -out " + dir +
      "/ca.pem -subj '/O=Tarvoni Test/CN=Signing Test CA'");
  std::string newkey = keySpec == "ec" ? "-newkey ec -pkeyopt ec_paramgen_curve:P-256" : "-newkey " + keySpec;
  if (keySpec == "dsa") {
    Shell("openssl genpkey -genparam -algorithm DSA -pkeyopt dsa_paramgen_bits:2048 -out " + dir + "/dsa.pem");
    newkey = "-newkey dsa:" + dir + "/dsa.pem";
  }
  Shell("openssl req " + newkey + " -nodes -keyout " + dir + "/signer.key -out " + dir +
      "/signer.csr -subj '/C=DE/O=Tarvoni Test/CN=Hanna Signer'");
  Shell("openssl x509 -req -in " + dir + "/signer.csr -CA " + dir + "/ca.pem -CAkey " + dir +
      "/ca.key -set_serial 11 -days 10 -sha256 -out " + dir + "/signer.pem");
  Shell("openssl pkcs12 -export -in " + dir + "/signer.pem -inkey " + dir + "/signer.key -certfile " + dir +
      "/ca.pem -passout 'pass:" + password + "' -out " + dir + "/signer.p12");
}

struct TByteRange {
  std::uint64_t a = 0, b = 0, c = 0, d = 0;
  bool found = false;
};

// The numbers of the last /ByteRange of a file.
inline TByteRange ReadByteRange(const std::string& file) {
  TByteRange r;
  const std::size_t at = file.rfind("/ByteRange[");
  if (at == std::string::npos) return r;
  std::istringstream in(file.substr(at + 11, 80));
  r.found = static_cast<bool>(in >> r.a >> r.b >> r.c >> r.d);
  return r;
}

// The signature bytes of /Contents (trailing zero padding kept).
inline std::string ContentsBytes(const std::string& file, const TByteRange& r) {
  std::string out;
  if (!r.found || r.b < r.a + 2 || r.b > file.size()) return out;
  const std::string hex = file.substr(r.a + 1, r.b - r.a - 2);
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out += static_cast<char>(std::strtoul(hex.substr(i, 2).c_str(), nullptr, 16));
  return out;
}

// Every check of a signed file: qpdf, pdfsig, the byte range and openssl.
inline void ExpectValidSignature(const std::string& dir, const std::string& path, const char* signer = "Hanna Signer") {
  std::string out;
  int status = 0;
  out = RunTool("qpdf --check '" + path + "'", &status);
  EXPECT_EQ(status, 0) << out;
  out = RunTool("pdfsig '" + path + "'", &status);
  EXPECT_NE(out.find("Signature Validation: Signature is Valid."), std::string::npos) << out;
  EXPECT_NE(out.find(std::string("Signer Certificate Common Name: ") + signer), std::string::npos) << out;
  EXPECT_NE(out.find("Signature Type: adbe.pkcs7.detached"), std::string::npos) << out;
  EXPECT_NE(out.find("Total document signed"), std::string::npos) << out;

  const std::string file = ReadAll(path);
  const TByteRange r = ReadByteRange(file);
  ASSERT_TRUE(r.found);
  EXPECT_EQ(r.a, 0u);
  EXPECT_EQ(file[r.b], '<');
  EXPECT_EQ(file[r.c - 1], '>');
  EXPECT_EQ(r.c + r.d, file.size());
  WriteAll(dir + "/signed.bin", file.substr(0, r.b) + file.substr(r.c));
  WriteAll(dir + "/sig.der", ContentsBytes(file, {r.b, r.c, 0, 0, true}));
  out = RunTool("openssl cms -verify -binary -inform DER -in " + dir + "/sig.der -content " + dir +
                    "/signed.bin -CAfile " + dir + "/ca.pem -purpose any -out /dev/null",
                &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("Verification successful"), std::string::npos) << out;
}


} // namespace signing_test
