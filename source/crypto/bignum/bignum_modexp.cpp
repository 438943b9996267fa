// Modular exponentiation: Montgomery multiplication for odd moduli (every
// RSA modulus), square-and-multiply with division otherwise.
#include <array>

#include "crypto/bignum/bignum.h"
#include "crypto/error/crypto_error.h"

namespace DOCDRV {
namespace {

constexpr std::uint32_t kLocModExp = 0x44;
constexpr int kMaxMont = kBnWords - 1;
using Words = std::array<std::uint32_t, kMaxMont + 2>;

// Montgomery context of an odd modulus of n words.
struct Montgomery {
  const std::uint32_t* m;
  int n;
  std::uint32_t m0inv;  // -m^-1 mod 2^32

  // out = a.b.R^-1 mod m (CIOS); a, b and out hold n words below m.
  void Mul(const std::uint32_t* a, const std::uint32_t* b, std::uint32_t* out) const {
    Words t{};
    for (int i = 0; i < n; ++i) {
      std::uint64_t c = 0;
      for (int j = 0; j < n; ++j) {
        const std::uint64_t uv = t[j] + static_cast<std::uint64_t>(a[j]) * b[i] + c;
        t[j] = static_cast<std::uint32_t>(uv);
        c = uv >> 32;
      }
      std::uint64_t uv = static_cast<std::uint64_t>(t[n]) + c;
      t[n] = static_cast<std::uint32_t>(uv);
      t[n + 1] = static_cast<std::uint32_t>(uv >> 32);
      const std::uint32_t mm = t[0] * m0inv;
      uv = t[0] + static_cast<std::uint64_t>(mm) * m[0];
      c = uv >> 32;
      for (int j = 1; j < n; ++j) {
        uv = t[j] + static_cast<std::uint64_t>(mm) * m[j] + c;
        t[j - 1] = static_cast<std::uint32_t>(uv);
        c = uv >> 32;
      }
      uv = static_cast<std::uint64_t>(t[n]) + c;
      t[n - 1] = static_cast<std::uint32_t>(uv);
      t[n] = t[n + 1] + static_cast<std::uint32_t>(uv >> 32);
      t[n + 1] = 0;
    }
    ReduceOnce(t.data(), out);
  }

  // out = t mod m for t (n + 1 words) below 2m.
  void ReduceOnce(const std::uint32_t* t, std::uint32_t* out) const {
    bool ge = t[n] != 0;
    if (!ge) {
      ge = true;
      for (int i = n - 1; i >= 0; --i)
        if (t[i] != m[i]) {
          ge = t[i] > m[i];
          break;
        }
    }
    std::uint64_t borrow = 0;
    for (int i = 0; i < n; ++i) {
      const std::uint64_t d = static_cast<std::uint64_t>(t[i]) - (ge ? m[i] : 0) - borrow;
      out[i] = static_cast<std::uint32_t>(d);
      borrow = (d >> 32) & 1;
    }
  }
};

int MontgomeryExp(const BigNum& base, const BigNum& exponent, const BigNum& m, BigNum& result) {
  Montgomery mont{m.words.data(), m.used, 0};
  std::uint32_t inv = 1;
  for (int i = 0; i < 5; ++i) inv *= 2 - m.words[0] * inv;
  mont.m0inv = 0u - inv;
  const int n = m.used;

  // R^2 mod m by doubling 1 2.32.n times; the products never exceed the
  // modulus's size, whatever the capacity of a BigNum.
  Words r2{};
  r2[0] = 1;
  for (int i = 0; i < 64 * n; ++i) {
    std::uint32_t carry = 0;
    for (int j = 0; j < n; ++j) {
      const std::uint32_t next = r2[j] >> 31;
      r2[j] = r2[j] << 1 | carry;
      carry = next;
    }
    r2[n] = carry;
    mont.ReduceOnce(r2.data(), r2.data());
    r2[n] = 0;
  }
  BigNum reduced;
  if (BnMod(base, m, reduced) != 0) return -1;
  Words one{}, a{}, acc{};
  one[0] = 1;
  std::array<Words, 16> table{};
  std::copy(reduced.words.begin(), reduced.words.begin() + n, a.begin());
  mont.Mul(a.data(), r2.data(), table[1].data());    // a.R
  mont.Mul(one.data(), r2.data(), table[0].data());  // R
  for (int i = 2; i < 16; ++i) mont.Mul(table[i - 1].data(), table[1].data(), table[i].data());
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
  std::vector<std::uint32_t> msFirst(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) msFirst[static_cast<std::size_t>(n - 1 - i)] = a[i];
  for (auto& t : table) t.fill(0);
  return BnFromWords(result, n, msFirst.data());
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
