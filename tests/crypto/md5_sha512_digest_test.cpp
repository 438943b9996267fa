// MD5, SHA-384 and SHA-512 against the RFC 1321 and FIPS 180 vectors and
// against `openssl dgst` around their block boundaries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "crypto/drv_md5.h"
#include "crypto/drv_sha512.h"
#include "run_tool.h"
#include "test_requirements.h"
#include "test_build.h"

namespace md5_sha512_digest_test {

namespace {

// Computes digests in several ways of feeding the input and compares them as uppercase hex with
// published values and with the openssl program. MD5Hex and SHA512Hex take a chunk size, where 0
// means a single Update, so one vector can test both the hashing and the buffering between calls.
// Openssl provides the reference for generated inputs, which pass to it through a file in the
// build's output directory.
std::string MD5Hex(const std::string& data, std::size_t chunk = 0) {
  DOCDRV::CMD5 md5;
  if (chunk == 0) md5.Update(data.data(), data.size());
  for (std::size_t i = 0; chunk && i < data.size(); i += chunk)
    md5.Update(data.data() + i, std::min(chunk, data.size() - i));
  char hex[33];
  md5.FinalHex(hex);
  return hex;
}

// The flag selects SHA-384 in the same class. The buffer fits the longer digest: 64 bytes as 128
// hex digits and a terminator.
std::string SHA512Hex(const std::string& data, bool sha384, std::size_t chunk = 0) {
  DOCDRV::CSHA512 sha(sha384);
  if (chunk == 0) sha.Update(data.data(), data.size());
  for (std::size_t i = 0; chunk && i < data.size(); i += chunk)
    sha.Update(data.data() + i, std::min(chunk, data.size() - i));
  char hex[129];
  sha.FinalHex(hex);
  return hex;
}

// Returns an empty string when the command fails, which the caller takes as openssl not being
// installed. With -r the digest comes first on the line and ends at the first space; it is then
// raised to uppercase to match FinalHex.
std::string Openssl(const char* algorithm, const std::string& path) {
  int status = 0;
  std::string out = test_tools::RunTool(std::string("openssl dgst -") + algorithm + " -r '" + path + "'", &status);
  if (status != 0) return std::string();
  out = out.substr(0, out.find(' '));
  for (char& c : out)
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

} // namespace

TEST(Md5Digest, Rfc1321Vectors) {
  const std::pair<std::string, const char*> vectors[] = {
      {"", "D41D8CD98F00B204E9800998ECF8427E"},
      {"a", "0CC175B9C0F1B6A831C399E269772661"},
      {"abc", "900150983CD24FB0D6963F7D28E17F72"},
      {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57EDF4A22BE3C955AC49DA2E2107B67A"},
  };
  for (const auto& v : vectors) {
    EXPECT_EQ(MD5Hex(v.first), v.second) << v.first;
    EXPECT_EQ(MD5Hex(v.first, 1), v.second) << v.first;
    // Chunks of 63 stop one byte short of MD5's 64-byte block. The 80-byte vector arrives as 63 +
    // 17, so the second Update has to complete a block and keep the rest.
    EXPECT_EQ(MD5Hex(v.first, 63), v.second) << v.first;
  }
}

// Final clears the context: a second Final is the digest of nothing, and
// new data starts a new message.
TEST(Md5Digest, FinalClearsTheContext) {
  DOCDRV::CMD5 md5;
  md5.Update("message digest", 14);
  std::uint8_t digest[DOCDRV::CMD5::kDigestSize];
  md5.Final(digest);
  char hex[33];
  md5.FinalHex(hex);
  EXPECT_STREQ(hex, "D41D8CD98F00B204E9800998ECF8427E");
  md5.Update("abc", 3);
  md5.FinalHex(hex);
  EXPECT_STREQ(hex, "900150983CD24FB0D6963F7D28E17F72");
}

TEST(Sha512Digest, Fips180Vectors) {
  // This message has 112 bytes. With the padding byte and the 16-byte length it needs 129, one
  // more than a block, so the padding runs into a second block.
  const std::string two = "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu";
  EXPECT_EQ(SHA512Hex("abc", false),
            "DDAF35A193617ABACC417349AE20413112E6FA4E89A97EA20A9EEEE64B55D39A2192992A274FC1A836BA3C23A3FEEBBD"
            "454D4423643CE80E2A9AC94FA54CA49F");
  EXPECT_EQ(SHA512Hex("abc", true),
            "CB00753F45A35E8BB5A03D699AC65007272C32AB0EDED1631A8B605A43FF5BED8086072BA1E7CC2358BAECA134C825A7");
  EXPECT_EQ(SHA512Hex(two, false, 65),
            "8E959B75DAE313DA8CF4F72814FC143F8F7779C6EB9F7FA17299AEADB6889018501D289E4900F7E4331B99DEC4B5433A"
            "C7D329EEB6DD26545E96E55B874BE909");
  EXPECT_EQ(SHA512Hex(two, true, 1),
            "09330C33F71147E83D192FC782CD1B4753111B173B3B05D22FA08086E3B0F712FCC7C71A557E2DB966C3E9FA91746039");
  EXPECT_EQ(SHA512Hex("", true),
            "38B060A751AC96384CD9327EB1B1E36A21FDB71114BE07434C0CC7BF63F6E1DA274EDEBFE76F65FBD51AD2F14898B95B");
}

TEST(DigestsAgreeWithOpenssl, AroundBlockBoundaries) {
  const std::string path = std::string(test_build::OutputRoot()) + "/digest_input.bin";
  // The lengths sit on both sides of the padding limits: 55 + 1 + 8 fills a 64-byte MD5 block and
  // 56 spills over, as 111 + 1 + 16 fills a 128-byte SHA-512 block and 112 spills over. The last
  // one spans many blocks.
  for (std::size_t length : {0u, 55u, 56u, 63u, 64u, 111u, 112u, 127u, 128u, 129u, 4099u}) {
    std::string data(length, '\0');
    for (std::size_t i = 0; i < length; ++i) data[i] = static_cast<char>((i * 197 + length * 7) & 0xFF);
    // The stream is a temporary that closes at the end of this statement, so the data is on disk
    // before openssl opens the file.
    std::ofstream(path, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
    const std::string md5 = Openssl("md5", path);
    ASSERT_INSTALLED(!md5.empty(), "openssl");
    EXPECT_EQ(MD5Hex(data), md5) << length;
    EXPECT_EQ(SHA512Hex(data, true), Openssl("sha384", path)) << length;
    EXPECT_EQ(SHA512Hex(data, false), Openssl("sha512", path)) << length;
  }
  std::remove(path.c_str());
}

}  // namespace md5_sha512_digest_test
