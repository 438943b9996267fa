// The digest contexts behind every digest of the engine and the toolkit:
// null data and a second Final.
#include "crypto/evp_context.h"

#include <gtest/gtest.h>

#include <string>

#include "crypto_test_util.h"

namespace evp_context_test {

namespace {

using DOCDRV::DigestContext;
using DOCDRV::DigestKind;

// Runs the same checks over five digest kinds, comparing a context under test with a fresh one
// that hashes the expected text in one go. Finish reads the digest as hex, and DigestOf builds the
// reference value from it. No published digests are involved, so these tests cover the handling of
// the context and not the algorithms.
const DigestKind kKinds[] = {DigestKind::kMd5, DigestKind::kSha1, DigestKind::kSha256, DigestKind::kSha384,
                             DigestKind::kSha512};

std::string Finish(DigestContext& context) {
  // Sixty-four bytes hold the largest digest here, SHA-512; Size tells how many of them count.
  std::uint8_t digest[64];
  context.Final(digest);
  return crypto_test::ToHex(digest, context.Size());
}

std::string DigestOf(DigestKind kind, const std::string& text) {
  DigestContext context(kind);
  context.Update(text.data(), text.size());
  return Finish(context);
}

}  // namespace

TEST(DigestContext, NullDataAddsNothing) {
  for (const DigestKind kind : kKinds) {
    SCOPED_TRACE(static_cast<int>(kind));
    DigestContext context(kind);
    context.Update("abc", 3);
    context.Update(nullptr, 5);
    EXPECT_EQ(Finish(context), DigestOf(kind, "abc"));
  }
}

TEST(DigestContext, FinalLeavesTheContextAsItWas) {
  for (const DigestKind kind : kKinds) {
    SCOPED_TRACE(static_cast<int>(kind));
    DigestContext context(kind);
    context.Update("abc", 3);
    const std::string first = Finish(context);
    EXPECT_EQ(first, DigestOf(kind, "abc"));
    EXPECT_EQ(Finish(context), first);
    // Final keeps the hashed state, so without Reset the next digest would cover "abcde" and not
    // "de".
    context.Reset(kind);
    context.Update("de", 2);
    EXPECT_EQ(Finish(context), DigestOf(kind, "de"));
  }
}

}  // namespace evp_context_test
