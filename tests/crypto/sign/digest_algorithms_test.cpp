// Digests chosen by signature or digest algorithm id.
#include "crypto/sign/digest_algorithms.h"

#include <gtest/gtest.h>

#include "crypto/asn1/oid_table.h"
#include "crypto/error/crypto_error.h"
#include "crypto_test_util.h"

namespace digest_algorithms_test {

namespace {

using namespace DOCDRV;

TEST(DigestBufferTest, RefusedIdsSayWhyAndMd2LeavesNoDigest) {
  const Bytes abc = {'a', 'b', 'c'};
  Bytes out = {1, 2, 3};
  for (const std::int32_t md2 : {kOidMd2, kOidMd2WithRsa, kOidMd2WithRsaOiw}) {
    // Refilled on each pass, so an empty buffer afterwards shows that this call cleared it and not
    // the one before.
    out = {1, 2, 3};
    EXPECT_EQ(DigestBuffer(md2, abc.data(), abc.size(), &out), -1);
    // The error word holds the reason in the low 16 bits, the module from bit 16 and the location
    // from bit 24.
    EXPECT_EQ(CryptoGetError(), kErrCannotOpenFile | kModTool << 16 | 16u << 24);
    EXPECT_TRUE(out.empty());
  }
  out = {1, 2, 3};
  // An id that is not known fails before the output is touched: the three old bytes stay, whereas
  // the MD2 ids empty the buffer.
  EXPECT_EQ(DigestBuffer(4242, abc.data(), abc.size(), &out), -1);
  EXPECT_EQ(CryptoGetError(), kErrUnsupportedAlgorithm | kModTool << 16 | 16u << 24);
  EXPECT_EQ(out.size(), 3u);
  ASSERT_EQ(DigestBuffer(kOidSha1WithRsa, abc.data(), abc.size(), &out), 0);
  EXPECT_EQ(crypto_test::ToHex(out), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

}  // namespace

}  // namespace digest_algorithms_test
