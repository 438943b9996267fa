/*
 * Computes SHA-512 and SHA-384 over a byte stream with one shared block function. Init picks the
 * variant and its start values, Update hashes whole 128-byte blocks and keeps the rest in
 * m_Buffer, and Final pads, appends the length and writes the digest. The variant flag set by Init
 * matters again only at the end, where it decides how many state words are written.
 */
#include "crypto/drv_sha512.h"

#include <cstring>

#include "crypto/drv_sha.h"

namespace DOCDRV {

namespace {

// One additive constant for each of the 80 rounds in Block.
constexpr std::uint64_t kRounds[80] = {
    0x428a2f98d728ae22, 0x7137449123ef65cd, 0xb5c0fbcfec4d3b2f, 0xe9b5dba58189dbbc, 0x3956c25bf348b538,
    0x59f111f1b605d019, 0x923f82a4af194f9b, 0xab1c5ed5da6d8118, 0xd807aa98a3030242, 0x12835b0145706fbe,
    0x243185be4ee4b28c, 0x550c7dc3d5ffb4e2, 0x72be5d74f27b896f, 0x80deb1fe3b1696b1, 0x9bdc06a725c71235,
    0xc19bf174cf692694, 0xe49b69c19ef14ad2, 0xefbe4786384f25e3, 0x0fc19dc68b8cd5b5, 0x240ca1cc77ac9c65,
    0x2de92c6f592b0275, 0x4a7484aa6ea6e483, 0x5cb0a9dcbd41fbd4, 0x76f988da831153b5, 0x983e5152ee66dfab,
    0xa831c66d2db43210, 0xb00327c898fb213f, 0xbf597fc7beef0ee4, 0xc6e00bf33da88fc2, 0xd5a79147930aa725,
    0x06ca6351e003826f, 0x142929670a0e6e70, 0x27b70a8546d22ffc, 0x2e1b21385c26c926, 0x4d2c6dfc5ac42aed,
    0x53380d139d95b3df, 0x650a73548baf63de, 0x766a0abb3c77b2a8, 0x81c2c92e47edaee6, 0x92722c851482353b,
    0xa2bfe8a14cf10364, 0xa81a664bbc423001, 0xc24b8b70d0f89791, 0xc76c51a30654be30, 0xd192e819d6ef5218,
    0xd69906245565a910, 0xf40e35855771202a, 0x106aa07032bbd1b8, 0x19a4c116b8d2d0c8, 0x1e376c085141ab53,
    0x2748774cdf8eeb99, 0x34b0bcb5e19b48a8, 0x391c0cb3c5c95a63, 0x4ed8aa4ae3418acb, 0x5b9cca4f7763e373,
    0x682e6ff3d6b2b8a3, 0x748f82ee5defb2fc, 0x78a5636f43172f60, 0x84c87814a1f0ab72, 0x8cc702081a6439ec,
    0x90befffa23631e28, 0xa4506cebde82bde9, 0xbef9a3f7b2c67915, 0xc67178f2e372532b, 0xca273eceea26619c,
    0xd186b8c721c0c207, 0xeada7dd6cde0eb1e, 0xf57d4f7fee6ed178, 0x06f067aa72176fba, 0x0a637dc5a2c898a6,
    0x113f9804bef90dae, 0x1b710b35131c471b, 0x28db77f523047d84, 0x32caab7b40c72493, 0x3c9ebe0a15c9bebc,
    0x431d67c49c100d4c, 0x4cc5d4becb3e42b6, 0x597f299cfc657e2a, 0x5fcb6fab3ad6faec, 0x6c44198c4a475817};

// n must be 1 to 63, as a shift by 64 is undefined.
std::uint64_t Rotr(std::uint64_t x, unsigned n) noexcept { return (x >> n) | (x << (64 - n)); }

// Builds the word byte by byte, highest first, so neither the alignment of p nor the byte order of
// the machine matters.
std::uint64_t LoadBE64(const std::uint8_t* p) noexcept {
  std::uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v = v << 8 | p[i];
  return v;
}

void StoreBE64(std::uint64_t v, std::uint8_t* p) noexcept {
  for (int i = 7; i >= 0; --i, v >>= 8) p[i] = static_cast<std::uint8_t>(v);
}

// Folds one 128-byte block into the state. The 16 words of the block are stretched to 80, one for
// each round, and the result is added to the old state rather than replacing it.
void Block(std::uint64_t state[8], const std::uint8_t* p) noexcept {
  std::uint64_t w[80];
  for (int i = 0; i < 16; ++i) w[i] = LoadBE64(p + 8 * i);
  for (int i = 16; i < 80; ++i) {
    const std::uint64_t s0 = Rotr(w[i - 15], 1) ^ Rotr(w[i - 15], 8) ^ (w[i - 15] >> 7);
    const std::uint64_t s1 = Rotr(w[i - 2], 19) ^ Rotr(w[i - 2], 61) ^ (w[i - 2] >> 6);
    // The furthest word back is w[i - 16], which is why the first 16 have to be loaded before this
    // loop; sums wrap modulo 2^64 as the algorithm requires.
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  std::uint64_t a = state[0], b = state[1], c = state[2], d = state[3];
  std::uint64_t e = state[4], f = state[5], g = state[6], h = state[7];
  for (int i = 0; i < 80; ++i) {
    const std::uint64_t t1 = h + (Rotr(e, 14) ^ Rotr(e, 18) ^ Rotr(e, 41)) + ((e & f) ^ (~e & g)) + kRounds[i] + w[i];
    const std::uint64_t t2 = (Rotr(a, 28) ^ Rotr(a, 34) ^ Rotr(a, 39)) + ((a & b) ^ (a & c) ^ (b & c));
    // The words move down from h to a, so each is read before it is overwritten. t1 and t2 are
    // worked out beforehand from the old values.
    h = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  state[4] += e;
  state[5] += f;
  state[6] += g;
  state[7] += h;
}

} // namespace

void CSHA512::Init(bool sha384) noexcept {
  static const std::uint64_t kInit512[8] = {0x6a09e667f3bcc908, 0xbb67ae8584caa73b, 0x3c6ef372fe94f82b,
                                            0xa54ff53a5f1d36f1, 0x510e527fade682d1, 0x9b05688c2b3e6c1f,
                                            0x1f83d9abfb41bd6b, 0x5be0cd19137e2179};
  static const std::uint64_t kInit384[8] = {0xcbbb9d5dc1059ed8, 0x629a292a367cd507, 0x9159015a3070dd17,
                                            0x152fecd8f70e5939, 0x67332667ffc00b31, 0x8eb44a8768581511,
                                            0xdb0c2e0d64f98fa7, 0x47b5481dbefa4fa4};
  // Both tables have eight words, since SHA-384 runs on the full state as well.
  std::memcpy(m_State, sha384 ? kInit384 : kInit512, sizeof(m_State));
  m_SHA384 = sha384;
  m_Length = 0;
  m_Used = 0;
}

void CSHA512::Update(const void* data, std::size_t length) noexcept {
  const auto* p = static_cast<const std::uint8_t*>(data);
  m_Length += length;
  if (m_Used > 0) {
    // With 120 bytes waiting and 20 arriving, take is 8: that block is hashed and the remaining 12
    // bytes wait in the buffer. Update thus leaves m_Used below 128, which gives Final room for
    // its marker byte.
    const std::size_t take = length < 128 - m_Used ? length : 128 - m_Used;
    std::memcpy(m_Buffer + m_Used, p, take);
    m_Used += take;
    p += take;
    length -= take;
    if (m_Used < 128) return;
    Block(m_State, m_Buffer);
    m_Used = 0;
  }
  for (; length >= 128; p += 128, length -= 128) Block(m_State, p);
  if (length > 0) {
    std::memcpy(m_Buffer, p, length);
    m_Used = length;
  }
}

void CSHA512::Final(std::uint8_t* digest) noexcept {
  m_Buffer[m_Used++] = 0x80;
  // The last 16 bytes belong to the length. A message of 111 bytes ends exactly at 112 with its
  // marker and needs one block; one of 112 bytes spills into a second.
  if (m_Used > 112) {
    std::memset(m_Buffer + m_Used, 0, 128 - m_Used);
    Block(m_State, m_Buffer);
    m_Used = 0;
  }
  std::memset(m_Buffer + m_Used, 0, 112 - m_Used);
  // The 128-bit bit count: the high word holds the bits shifted out of 64.
  StoreBE64(m_Length >> 61, m_Buffer + 112);
  // The low word is the byte count times 8, so a 3-byte message stores 24 here and 0 above.
  StoreBE64(m_Length << 3, m_Buffer + 120);
  Block(m_State, m_Buffer);
  // SHA-384 drops the last two state words: 6 * 8 = 48 bytes.
  const int words = m_SHA384 ? 6 : 8;
  for (int i = 0; i < words; ++i) StoreBE64(m_State[i], digest + 8 * i);
}

void CSHA512::FinalHex(char* text) noexcept {
  // Sized for the longer digest; SHA-384 fills 48 bytes of it, and only those are turned into
  // text.
  std::uint8_t digest[kMaxDigestSize];
  const std::size_t size = DigestSize();
  Final(digest);
  BytesToHex(digest, size, text);
}

} // namespace DOCDRV
