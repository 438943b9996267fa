// Modular exponentiation: Montgomery multiplication for odd moduli (every
// RSA modulus), square-and-multiply with division otherwise.
#include <array>
#include <vector>

#include "crypto/bignum/bignum.h"
#include "crypto/error/crypto_error.h"

namespace DOCDRV {
namespace {

constexpr std::uint32_t kLocModExp = 0x44;
constexpr int kMaxMont = kBnWords - 1;
// The Montgomery arithmetic works on 64-bit limbs (two of the numbers'
// words each): a quarter of the word products of 32-bit limbs.
using Limb = std::uint64_t;
using WideLimb = unsigned __int128;
constexpr int kMaxLimbs = (kMaxMont + 1) / 2;
using Limbs = std::array<Limb, kMaxLimbs + 2>;

// Montgomery context of an odd modulus of n limbs (R = 2^(64 n)).
struct Montgomery {
  const Limb* m;
  int n;
  Limb m0inv;  // -m^-1 mod 2^64

  // out = a.b.R^-1 mod m (CIOS); a, b and out hold n limbs below m; out may
  // be a or b.
  void Mul(const Limb* a, const Limb* b, Limb* out) const {
    Limbs t{};
    for (int i = 0; i < n; ++i) {
      Limb c = 0;
      for (int j = 0; j < n; ++j) {
        const WideLimb uv = static_cast<WideLimb>(a[j]) * b[i] + t[j] + c;
        t[j] = static_cast<Limb>(uv);
        c = static_cast<Limb>(uv >> 64);
      }
      WideLimb uv = static_cast<WideLimb>(t[n]) + c;
      t[n] = static_cast<Limb>(uv);
      t[n + 1] = static_cast<Limb>(uv >> 64);
      const Limb mm = t[0] * m0inv;
      uv = static_cast<WideLimb>(mm) * m[0] + t[0];
      c = static_cast<Limb>(uv >> 64);
      for (int j = 1; j < n; ++j) {
        uv = static_cast<WideLimb>(mm) * m[j] + t[j] + c;
        t[j - 1] = static_cast<Limb>(uv);
        c = static_cast<Limb>(uv >> 64);
      }
      uv = static_cast<WideLimb>(t[n]) + c;
      t[n - 1] = static_cast<Limb>(uv);
      t[n] = t[n + 1] + static_cast<Limb>(uv >> 64);
      t[n + 1] = 0;
    }
    ReduceOnce(t.data(), out);
  }

  // out = t mod m for t (n + 1 limbs) below 2m.
  void ReduceOnce(const Limb* t, Limb* out) const {
    bool ge = t[n] != 0;
    if (!ge) {
      ge = true;
      for (int i = n - 1; i >= 0; --i)
        if (t[i] != m[i]) {
          ge = t[i] > m[i];
          break;
        }
    }
    Limb borrow = 0;
    for (int i = 0; i < n; ++i) {
      const WideLimb d = static_cast<WideLimb>(t[i]) - (ge ? m[i] : 0) - borrow;
      out[i] = static_cast<Limb>(d);
      borrow = static_cast<Limb>(d >> 64) & 1;
    }
  }
};

// The low words of a number (least significant first) as limbs.
void ToLimbs(const BigNum& v, int words, Limbs& out) {
  out.fill(0);
  for (int i = 0; i < words && i < v.used; ++i)
    out[static_cast<std::size_t>(i / 2)] |= static_cast<Limb>(v.words[static_cast<std::size_t>(i)]) << (32 * (i % 2));
}

int MontgomeryExp(const BigNum& base, const BigNum& exponent, const BigNum& m, BigNum& result) {
  const int n = (m.used + 1) / 2;
  Limbs modulus;
  ToLimbs(m, m.used, modulus);
  Montgomery mont{modulus.data(), n, 0};
  Limb inv = 1;
  for (int i = 0; i < 6; ++i) inv *= 2 - modulus[0] * inv;
  mont.m0inv = 0 - inv;

  // R^2 mod m by doubling 1 2.64.n times; the products never exceed the
  // modulus's size, whatever the capacity of a BigNum.
  Limbs r2{};
  r2[0] = 1;
  for (int i = 0; i < 128 * n; ++i) {
    Limb carry = 0;
    for (int j = 0; j < n; ++j) {
      const Limb next = r2[static_cast<std::size_t>(j)] >> 63;
      r2[static_cast<std::size_t>(j)] = r2[static_cast<std::size_t>(j)] << 1 | carry;
      carry = next;
    }
    r2[static_cast<std::size_t>(n)] = carry;
    mont.ReduceOnce(r2.data(), r2.data());
    r2[static_cast<std::size_t>(n)] = 0;
  }
  BigNum reduced;
  if (BnMod(base, m, reduced) != 0) return -1;
  Limbs one{}, a{}, acc{};
  one[0] = 1;
  std::array<Limbs, 16> table{};
  ToLimbs(reduced, m.used, a);
  mont.Mul(a.data(), r2.data(), table[1].data());    // a.R
  mont.Mul(one.data(), r2.data(), table[0].data());  // R
  for (std::size_t i = 2; i < 16; ++i) mont.Mul(table[i - 1].data(), table[1].data(), table[i].data());
  acc = table[0];
  const int bits = BnBitLength(exponent);
  const int windows = (bits + 3) / 4;
  for (int w = windows - 1; w >= 0; --w) {
    for (int k = 0; k < 4; ++k) mont.Mul(acc.data(), acc.data(), acc.data());
    int digit = 0;
    for (int k = 3; k >= 0; --k) digit = digit << 1 | BnTestBit(exponent, 4 * w + k + 1);
    if (digit) mont.Mul(acc.data(), table[static_cast<std::size_t>(digit)].data(), acc.data());
  }
  mont.Mul(acc.data(), one.data(), a.data());
  const int words = 2 * n;
  std::vector<std::uint32_t> msFirst(static_cast<std::size_t>(words));
  for (int i = 0; i < words; ++i)
    msFirst[static_cast<std::size_t>(words - 1 - i)] =
        static_cast<std::uint32_t>(a[static_cast<std::size_t>(i / 2)] >> (32 * (i % 2)));
  for (auto& t : table) t.fill(0);
  a.fill(0);
  acc.fill(0);
  return BnFromWords(result, words, msFirst.data());
}

}  // namespace

int BnModExp(const BigNum& base, const BigNum& exponent, const BigNum& m, BigNum& result) {
  if (m.IsZero() || m.negative || exponent.negative || base.negative) {
    CryptoSetError(kErrBadParameter, kModBigNum, kLocModExp, 0);
    return -1;
  }
  if (m.used == 1 && m.words[0] == 1) {
    BnClear(result);
    return 0;
  }
  if ((m.words[0] & 1) && m.used <= kMaxMont) return MontgomeryExp(base, exponent, m, result);
  BigNum acc, b;
  BnSetWord(acc, 1);
  if (BnMod(base, m, b) != 0) return -1;
  for (int bit = BnBitLength(exponent); bit >= 1; --bit) {
    if (BnModSquare(acc, m, acc) != 0) return -1;
    if (BnTestBit(exponent, bit) && BnModMul(acc, b, m, acc) != 0) return -1;
  }
  result = acc;
  return 0;
}

}  // namespace DOCDRV
