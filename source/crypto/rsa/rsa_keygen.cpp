#include "crypto/bignum/bignum_prime.h"
#include "crypto/error/crypto_error.h"
#include "crypto/rsa/rsa_key.h"

#include <utility>

namespace DOCDRV {

namespace {

constexpr std::uint32_t kLocRsaGenerate = 0x15;
constexpr std::uint32_t kRsaPublicExponent = 65537;

// A prime of the length for which e has an inverse modulo p - 1. The search
// shows its progress on standard output: a dot per rejected candidate and a
// line end per prime.
int GenerateRsaPrime(int length, BigNum& prime) {
  for (;;) {
    if (BnGeneratePrime(length, prime, 1) != 0) return -1;
    std::uint32_t r = 0;
    if (BnModWord(prime, kRsaPublicExponent, &r) != 0) return -1;
    if (r != 1) return 0;
  }
}

}  // namespace

int RsaGenerateKey(RsaPrivateKey& key, int primeLength) {
  // Below 32 bytes a prime pair gives a modulus under 512 bits: factored at
  // once, and refused by the key readers, so such a key is not made.
  if (primeLength < 32 || 2 * primeLength > 4 * (kBnWords - 1)) {
    CryptoSetError(kErrBadParameter, kModRsa, kLocRsaGenerate, 0);
    return -1;
  }
  RsaPrivateKey& made = key;
  made.der.clear();
  do {
    if (GenerateRsaPrime(primeLength, made.p) != 0 || GenerateRsaPrime(primeLength, made.q) != 0)
      return -1;
  } while (BnCompare(made.p, made.q) == 0);
  if (BnCompare(made.p, made.q) < 0) std::swap(made.p, made.q);
  BigNum p1 = made.p, q1 = made.q, phi;
  p1.words[0] &= ~1u;
  q1.words[0] &= ~1u;
  BnSetWord(made.e, kRsaPublicExponent);
  if (BnMul(p1, q1, phi) != 0 || BnMul(made.p, made.q, made.n) != 0 ||
      BnModInverseOrFail(made.e, phi, made.d) != 0 || BnMod(made.d, p1, made.dp) != 0 ||
      BnMod(made.d, q1, made.dq) != 0 || BnModInverseOrFail(made.q, made.p, made.qinv) != 0) {
    BnWipe(p1);
    BnWipe(q1);
    BnWipe(phi);
    for (BigNum* secret : {&made.d, &made.p, &made.q, &made.dp, &made.dq, &made.qinv}) BnWipe(*secret);
    CryptoSetErrorLocation(kModRsa, kLocRsaGenerate);
    return -1;
  }
  BnWipe(p1);
  BnWipe(q1);
  BnWipe(phi);
  made.version = 0;
  made.size = 2 * primeLength;
  return RsaEncodePrivateKey(made, made.der);
}

}  // namespace DOCDRV
