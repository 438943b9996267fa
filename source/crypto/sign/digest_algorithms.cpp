/*
 * Maps signature and digest algorithm ids to the digest behind them and runs that digest over a
 * buffer. The length lookup and DigestBuffer both go through SigDigestAlgorithm, so a signature id
 * and its bare digest id give the same result. A new digest needs a case in each of the three
 * switches, or it falls into a default.
 */
#include "crypto/sign/digest_algorithms.h"

#include "crypto/asn1/oid_table.h"
#include "crypto/error/crypto_error.h"

namespace DOCDRV {

std::int32_t SigDigestAlgorithm(std::int32_t algorithm) {
  switch (algorithm) {
    case kOidSha1:
    case kOidSha1WithRsaOiw:
    case kOidDsaWithSha1:
    case kOidEcdsaWithSha1:
    case kOidSha1WithRsa:
      return kOidSha1;
    case kOidMd2:
    case kOidMd2WithRsaOiw:
    case kOidMd2WithRsa:
      return kOidMd2;
    case kOidMd5:
    case kOidMd5WithRsaOiw:
    case kOidMd5WithRsa:
      return kOidMd5;
    // The SHA-2 ids are taken too: today's certificates, revocation lists,
    // timestamps and CMS signatures are made with them, and the engine
    // signs with SHA-256, so signing and verifying need them here.
    case kOidSha256:
    case kOidSha256WithRsa:
    case kOidEcdsaWithSha256:
    case kOidDsaWithSha256:
      return kOidSha256;
    case kOidSha384:
    case kOidSha384WithRsa:
    case kOidEcdsaWithSha384:
    case kOidDsaWithSha384:
      return kOidSha384;
    case kOidSha512:
    case kOidSha512WithRsa:
    case kOidEcdsaWithSha512:
    case kOidDsaWithSha512:
      return kOidSha512;
    default:
      return -1;
  }
}

// The id is mapped first: kOidSha256WithRsa becomes kOidSha256 and gives 32.
int DigestLength(std::int32_t algorithm) {
  switch (SigDigestAlgorithm(algorithm)) {
    case kOidSha1:
      return 20;
    case kOidMd2:
    case kOidMd5:
      return 16;
    case kOidSha256:
      return 32;
    case kOidSha384:
      return 48;
    case kOidSha512:
      return 64;
    default:
      return -1;
  }
}

// Expects an id already mapped by SigDigestAlgorithm; kOidSha256WithRsa itself would reach the
// default and select SHA-512.
DigestKind DigestKindOf(std::int32_t digest) {
  switch (digest) {
    case kOidMd5:
      return DigestKind::kMd5;
    case kOidSha1:
      return DigestKind::kSha1;
    case kOidSha256:
      return DigestKind::kSha256;
    case kOidSha384:
      return DigestKind::kSha384;
    default:
      return DigestKind::kSha512;
  }
}

int DigestBuffer(std::int32_t algorithm, const std::uint8_t* data, std::size_t length, Bytes* out) {
  const std::int32_t digest = SigDigestAlgorithm(algorithm);
  const int size = DigestLength(algorithm);
  // MD2 has to be stopped here: its length is 16, so it would pass the size test below and then be
  // hashed as SHA-512.
  if (digest == kOidMd2) {
    out->clear();  // the output length of a refused MD2 digest is 0
    CryptoSetError(kErrCannotOpenFile, kModTool, 0x10, 0);
    return -1;
  }
  if (size < 0) {
    CryptoSetError(kErrUnsupportedAlgorithm, kModTool, 0x10, 0);
    return -1;
  }
  // Final writes through a bare pointer, so out needs its full length first. data must not point
  // into out, which is overwritten here before Update reads.
  out->assign(static_cast<std::size_t>(size), 0);
  DigestContext context(DigestKindOf(digest));
  context.Update(data, length);
  context.Final(out->data());
  return 0;
}

}  // namespace DOCDRV
