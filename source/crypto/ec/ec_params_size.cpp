/*
 * Works out a size figure for a curve's parameters and prints their text form to standard output.
 */
#include <cstdio>

#include "crypto/asn1/oid_table.h"
#include "crypto/ec/ec_curve.h"
#include "crypto/error/crypto_error.h"

namespace DOCDRV {

namespace {

constexpr std::uint32_t kLocSize = 0xB1;  // ECC:ECCASN1(1)
constexpr std::int32_t kEcExplicitCharTwo = 100;

// 32-bit words a number occupies.
int Words(const BigNum& n) { return (BnByteLength(n) + 3) / 4; }

}  // namespace

int EcParamsSize(const EcParams* curve) {
  if (!curve) {
    CryptoSetError(kErrNullPointer, kModEcc, kLocSize, 0);
    return -1;
  }
  const EcParams& c = *curve;
  // Any other curve id gets a flat 16 without its field type being looked at.
  if (c.curveId != kEcExplicitPrime && c.curveId != kEcExplicitCharTwo) return 16;
  int base = 0;
  if (c.fieldType == kOidPrimeField) {
    base = c.pBits / 8 + 32;
  } else if (c.fieldType == kOidCharacteristicTwoField) {
    base = 40;
  } else {
    CryptoSetError(kErrBadParameter, kModEcc, kLocSize, 0);
    return -1;
  }
  // With pBits and nBits 256, 8 words each for a, b, x and y, and 1 for h: 64 + 32 + 128 + 4 + 22
  // = 250.
  return base + c.nBits / 8 + 4 * (Words(c.a) + Words(c.b) + Words(c.g.x) + Words(c.g.y)) +
         4 * Words(c.h) + 22;
}

void EcParamsPrint(const EcParams& curve) { std::fputs(EcParamsText(curve).c_str(), stdout); }

}  // namespace DOCDRV
