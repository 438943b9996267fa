// SHA-1 and SHA-256 digests against the published test vectors and against
// `openssl dgst` for inputs of every length around the block boundaries.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "crypto/drv_sha.h"
#include "test_requirements.h"
#include "test_build.h"

namespace sha_digest_test {

namespace {

// A piece of 0 hands the whole input to one Update call. Any other size feeds it in steps with a
// shorter last one, so 10 bytes in pieces of 7 go in as 7 and 3. Empty data with a nonzero piece
// makes no Update call, and the digest is then that of a freshly built context.
template <class Ctx>
std::string Digest(const std::string& data, std::size_t piece = 0) {
  Ctx ctx;
  if (piece == 0) {
    ctx.Update(data.data(), data.size());
  } else {
    for (std::size_t i = 0; i < data.size(); i += piece)
      ctx.Update(data.data() + i, data.size() - i < piece ? data.size() - i : piece);
  }
  // Two hex digits for each digest byte and one place for the terminator, which the conversion to
  // std::string on return relies on.
  char hex[2 * Ctx::kDigestSize + 1];
  ctx.FinalHex(hex);
  return hex;
}

// Only a to f change, which is enough to bring openssl's lower-case hex to the upper case that
// FinalHex is compared in.
std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// The hexadecimal digest openssl prints for a file, upper-cased; "" when it fails.
std::string OpensslDigest(const char* algorithm, const std::string& path) {
  // With -r the digest comes first on the line, then a space and the file name. The path stands
  // between single quotes in the shell command, so it must not contain one itself.
  const std::string command = std::string("openssl dgst -") + algorithm + " -r '" + path + "' 2>/dev/null";
  FILE* p = popen(command.c_str(), "r");
  if (!p) return std::string();
  char line[256] = {};
  // A command that cannot run prints nothing to stdout, so a failed read is what turns into the
  // empty result.
  const bool ok = std::fgets(line, sizeof(line), p) != nullptr;
  pclose(p);
  if (!ok) return std::string();
  std::string s(line);
  return Upper(s.substr(0, s.find(' ')));
}

struct Vector {
  std::string input;
  const char* sha1;
  const char* sha256;
};

} // namespace

TEST(ShaDigests, PublishedVectors) {
  const Vector vectors[] = {
      {"", "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709",
       "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855"},
      {"abc", "A9993E364706816ABA3E25717850C26C9CD0D89D",
       "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983E441C3BD26EBAAE4AA1F95129E5E54670F1",
       "248D6A61D20638B8E5C026930C3E6039A33CE45964FF2167F6ECEDD419DB06C1"},
      {std::string(1000000, 'a'), "34AA973CD4C4DAA4F61EEB2BDBAD27316534016F",
       "CDC76E5C9914FB9281A1C7E284D73E67F1809A48A497200E046D39CCC7112CD0"},
  };
  for (const Vector& v : vectors) {
    EXPECT_EQ(Digest<DOCDRV::CSHA1>(v.input), v.sha1) << v.input.size();
    EXPECT_EQ(Digest<DOCDRV::CSHA256>(v.input), v.sha256) << v.input.size();
    // The same digest whatever the pieces the data arrives in.
    EXPECT_EQ(Digest<DOCDRV::CSHA1>(v.input, 7), v.sha1);
    // Neither 7 nor 63 divides the 64-byte block, so updates straddle block ends. After 63 bytes
    // the context holds one byte less than a block, and the next piece must first complete it.
    EXPECT_EQ(Digest<DOCDRV::CSHA256>(v.input, 63), v.sha256);
  }
}

TEST(ShaDigests, OneShotSha1LeavesTheOutputAloneForNoData) {
  std::uint8_t digest[DOCDRV::CSHA1::kDigestSize];
  DOCDRV::Sha1Digest(3, "abc", digest);
  char hex[2 * DOCDRV::CSHA1::kDigestSize + 1];
  DOCDRV::BytesToHex(digest, sizeof digest, hex);
  EXPECT_STREQ(hex, "A9993E364706816ABA3E25717850C26C9CD0D89D");
  // Zero length, negative length and a null pointer with a valid length must each return without
  // writing.
  for (const std::int32_t length : {0, -1, 3}) {
    // The initialiser sets byte 0 to 7 and the other bytes to zero, so the checks below watch both
    // ends of the 20 bytes.
    std::uint8_t untouched[DOCDRV::CSHA1::kDigestSize] = {7};
    DOCDRV::Sha1Digest(length, length == 3 ? nullptr : "abc", untouched);
    EXPECT_EQ(untouched[0], 7) << length;
    EXPECT_EQ(untouched[19], 0) << length;
  }
}

TEST(ShaDigests, AgreeWithOpensslAcrossBlockBoundaries) {
  const std::string path = std::string(test_build::OutputRoot()) + "/sha_input.bin";
  // Padding takes one marker byte and eight length bytes. 55 bytes still fit one block (55 + 1 + 8
  // = 64), while 56 need a second; 119 and 120 are the same pair one block later.
  for (std::size_t length : {1u, 55u, 56u, 57u, 63u, 64u, 65u, 119u, 120u, 128u, 1000u}) {
    std::string data(length, '\0');
    // 131 is odd, so the byte pattern repeats only after 256 bytes, and adding the length changes
    // the contents from one length to the next.
    for (std::size_t i = 0; i < length; ++i) data[i] = static_cast<char>((i * 131 + length) & 0xFF);
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before openssl reads it.
    std::ofstream(path, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
    const std::string sha1 = OpensslDigest("sha1", path);
    const std::string sha256 = OpensslDigest("sha256", path);
    ASSERT_INSTALLED(!sha1.empty() && !sha256.empty(), "openssl");
    EXPECT_EQ(Digest<DOCDRV::CSHA1>(data), sha1) << length;
    EXPECT_EQ(Digest<DOCDRV::CSHA256>(data), sha256) << length;
  }
  std::remove(path.c_str());
}

}  // namespace sha_digest_test
