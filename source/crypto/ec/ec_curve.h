#pragma once
// Elliptic curves over prime fields (y^2 = x^3 + ax + b mod p): the curve
// record with its domain parameters, affine points and their arithmetic,
// the octet forms of points (SEC 1 2.3.3/2.3.4) and the ECParameters of
// ANSI X9.62 (named curve or explicit prime-field parameters).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "crypto/asn1/der.h"
#include "crypto/bignum/bignum.h"

namespace DOCDRV {

// Curve id of explicit prime-field parameters.
constexpr std::int32_t kEcExplicitPrime = 101;

struct EcPoint {
  BigNum x, y;
  bool infinity = true;
};

struct EcParams {
  std::int32_t version = 1;
  std::int32_t curveId = 0;  // a named curve's object id, or kEcExplicitPrime
  BigNum a, b;
  std::int32_t fieldType = 0;  // kOidPrimeField
  BigNum p;
  std::int32_t pBits = 0;
  BigNum n;
  std::int32_t nBits = 0;
  BigNum h;
  EcPoint g;
};

using EcParamsPtr = std::shared_ptr<const EcParams>;

// P-192 (prime192v1), prime239v1, P-256 (prime256v1) and P-384 (secp384r1); null with
// "bad parameter" (module 2) for other ids.
EcParamsPtr EcNamedCurve(std::int32_t id);
// Whether an error word says a curve is one the toolkit lacks: a named
// curve EcNamedCurve does not know, or explicit parameters over a binary
// field ("unsupported parameter" from EcDecodeParams).
bool EcUnknownCurveError(std::uint32_t error);

bool EcPointOnCurve(const EcParams& curve, const EcPoint& point);
int EcPointAdd(const EcParams& curve, const EcPoint& a, const EcPoint& b, EcPoint& result);
int EcPointDouble(const EcParams& curve, const EcPoint& a, EcPoint& result);
// k * point for 0 <= k.
int EcScalarMul(const EcParams& curve, const BigNum& k, const EcPoint& point, EcPoint& result);

// The y with the given parity (0 even, 1 odd) of the curve point with
// coordinate x: 0; 1 when no point has that x (the square-root error word);
// -1 on a failing step.
int EcRecoverY(const EcParams& curve, const BigNum& x, BigNum& y, int parity);
// 0 for equal points, else a mask: 0x01 / 0x02 when a's X is greater /
// smaller, 0x04 / 0x08 likewise for Y, 0x80 when one only is infinite.
// Points are kept affine, so there is no Z to compare.
int EcPointCompare(const EcPoint& a, const EcPoint& b);

// Appends the point in a form of SEC 1, each coordinate in the field's byte
// length: 4 uncompressed 04 || X || Y, 2 or 3 compressed (02 or 03 by the
// parity of Y) || X, 6 or 7 hybrid (06 or 07 by the parity of Y) || X || Y,
// 0 the single byte 00; the point at infinity is always 00. Other forms:
// -1 with "bad parameter".
int EcPointToOctets(const EcParams& curve, const EcPoint& point, Bytes& out, int form = 4);
// Reads the octets of any of those forms (00 alone is the point at
// infinity); 0, or -1: "bad parameter" for an unknown form byte, "bad
// format" for a wrong length or a point not on the curve.
int EcPointFromOctets(const EcParams& curve, const std::uint8_t* octets, std::size_t length,
                      EcPoint& point);

// Appends ECParameters: the OID of a named curve, or the explicit SEQUENCE.
int EcEncodeParams(const EcParams& curve, Bytes& out);
// Reads ECParameters (an OID or the explicit SEQUENCE); size receives the
// element's size. Null with the error word set; explicit parameters over a
// characteristic-two field are "unsupported parameter" at ASN1:ASN1ECC(1).
EcParamsPtr EcDecodeParams(const std::uint8_t* element, const std::uint8_t* end,
                           std::int32_t* size = nullptr);
// An upper bound of the DER size of the parameters: 16 for a named curve,
// otherwise a sum over the sizes of p, n, a, b, G and h. -1 with "null
// pointer" for a null curve or "bad parameter" for an unknown field type
// (module 2).
int EcParamsSize(const EcParams* curve);
// The parameters as text, as the diagnostic printing shows them;
// EcParamsPrint writes that text to standard output.
std::string EcParamsText(const EcParams& curve);
void EcParamsPrint(const EcParams& curve);
// A point as text: "point...infinity", or its x, y and (affine) z lines
// in the word form of BnWordsText. EcPointPrint writes it to standard
// output.
std::string EcPointText(const EcPoint& point);
void EcPointPrint(const EcPoint& point);

}  // namespace DOCDRV
