#include "crypto/drv_sha.h"

#include <cstring>

namespace DOCDRV {

namespace {

std::uint32_t Rotl(std::uint32_t x, unsigned n) noexcept { return (x << n) | (x >> (32 - n)); }
std::uint32_t Rotr(std::uint32_t x, unsigned n) noexcept { return (x >> n) | (x << (32 - n)); }

std::uint32_t LoadBE32(const std::uint8_t* p) noexcept {
  return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | static_cast<std::uint32_t>(p[3]);
}

void StoreBE32(std::uint32_t v, std::uint8_t* p) noexcept {
  p[0] = static_cast<std::uint8_t>(v >> 24);
  p[1] = static_cast<std::uint8_t>(v >> 16);
  p[2] = static_cast<std::uint8_t>(v >> 8);
  p[3] = static_cast<std::uint8_t>(v);
}

// Both digests share the Merkle-Damgard framing: 64-byte blocks, a 0x80
// byte, zeros, and the message length in bits as a big-endian 64-bit number.
template <class Ctx>
void Feed(Ctx& ctx, std::uint8_t* buffer, std::size_t& used, std::uint64_t& total, const void* data,
          std::size_t length) noexcept {
  const auto* p = static_cast<const std::uint8_t*>(data);
  total += length;
  if (used > 0) {
    const std::size_t take = length < 64 - used ? length : 64 - used;
    std::memcpy(buffer + used, p, take);
    used += take;
    p += take;
    length -= take;
    if (used < 64) return;
    ctx.BlockOf(buffer);
    used = 0;
  }
  for (; length >= 64; p += 64, length -= 64) ctx.BlockOf(p);
  if (length > 0) {
    std::memcpy(buffer, p, length);
    used = length;
  }
}

template <class Ctx>
void Pad(Ctx& ctx, std::uint8_t* buffer, std::size_t used, std::uint64_t total) noexcept {
  const std::uint64_t bits = total * 8;
  buffer[used++] = 0x80;
  if (used > 56) {
    std::memset(buffer + used, 0, 64 - used);
    ctx.BlockOf(buffer);
    used = 0;
  }
  std::memset(buffer + used, 0, 56 - used);
  StoreBE32(static_cast<std::uint32_t>(bits >> 32), buffer + 56);
  StoreBE32(static_cast<std::uint32_t>(bits), buffer + 60);
  ctx.BlockOf(buffer);
}

constexpr std::uint32_t kSHA256Rounds[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

} // namespace

void BytesToHex(const std::uint8_t* bytes, std::size_t length, char* text) noexcept {
  static const char kHex[] = "0123456789ABCDEF";
  for (std::size_t i = 0; i < length; ++i) {
    text[2 * i] = kHex[bytes[i] >> 4];
    text[2 * i + 1] = kHex[bytes[i] & 15];
  }
  text[2 * length] = 0;
}

// ------------------------------------------------------------------- SHA-1

namespace {
struct SHA1Blocks {
  std::uint32_t* state;
  void BlockOf(const std::uint8_t* p) noexcept {
    std::uint32_t w[80];
    for (int i = 0; i < 16; ++i) w[i] = LoadBE32(p + 4 * i);
    for (int i = 16; i < 80; ++i) w[i] = Rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
    for (int i = 0; i < 80; ++i) {
      std::uint32_t f, k;
      if (i < 20) {
        f = (b & c) | (~b & d);
        k = 0x5A827999;
      } else if (i < 40) {
        f = b ^ c ^ d;
        k = 0x6ED9EBA1;
      } else if (i < 60) {
        f = (b & c) | (b & d) | (c & d);
        k = 0x8F1BBCDC;
      } else {
        f = b ^ c ^ d;
        k = 0xCA62C1D6;
      }
      const std::uint32_t t = Rotl(a, 5) + f + e + k + w[i];
      e = d;
      d = c;
      c = Rotl(b, 30);
      b = a;
      a = t;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
  }
};

struct SHA256Blocks {
  std::uint32_t* state;
  void BlockOf(const std::uint8_t* p) noexcept {
    std::uint32_t w[64];
    for (int i = 0; i < 16; ++i) w[i] = LoadBE32(p + 4 * i);
    for (int i = 16; i < 64; ++i) {
      const std::uint32_t s0 = Rotr(w[i - 15], 7) ^ Rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
      const std::uint32_t s1 = Rotr(w[i - 2], 17) ^ Rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
      w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    std::uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    for (int i = 0; i < 64; ++i) {
      const std::uint32_t s1 = Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25);
      const std::uint32_t ch = (e & f) ^ (~e & g);
      const std::uint32_t t1 = h + s1 + ch + kSHA256Rounds[i] + w[i];
      const std::uint32_t s0 = Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22);
      const std::uint32_t maj = (a & b) ^ (a & c) ^ (b & c);
      const std::uint32_t t2 = s0 + maj;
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
};
} // namespace

void CSHA1::Init() noexcept {
  static const std::uint32_t kInit[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
  std::memcpy(m_State, kInit, sizeof(kInit));
  m_Length = 0;
  m_Used = 0;
}


void CSHA1::Update(const void* data, std::size_t length) noexcept {
  SHA1Blocks ctx{m_State};
  Feed(ctx, m_Buffer, m_Used, m_Length, data, length);
}

void CSHA1::Final(std::uint8_t digest[kDigestSize]) noexcept {
  SHA1Blocks ctx{m_State};
  Pad(ctx, m_Buffer, m_Used, m_Length);
  for (int i = 0; i < 5; ++i) StoreBE32(m_State[i], digest + 4 * i);
}

void CSHA1::FinalHex(char text[2 * kDigestSize + 1]) noexcept {
  std::uint8_t digest[kDigestSize];
  Final(digest);
  BytesToHex(digest, kDigestSize, text);
}

// ----------------------------------------------------------------- SHA-256

void CSHA256::Init() noexcept {
  static const std::uint32_t kInit[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                         0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  std::memcpy(m_State, kInit, sizeof(kInit));
  m_Length = 0;
  m_Used = 0;
}


void CSHA256::Update(const void* data, std::size_t length) noexcept {
  SHA256Blocks ctx{m_State};
  Feed(ctx, m_Buffer, m_Used, m_Length, data, length);
}

void CSHA256::Final(std::uint8_t digest[kDigestSize]) noexcept {
  SHA256Blocks ctx{m_State};
  Pad(ctx, m_Buffer, m_Used, m_Length);
  for (int i = 0; i < 8; ++i) StoreBE32(m_State[i], digest + 4 * i);
}

void CSHA256::FinalHex(char text[2 * kDigestSize + 1]) noexcept {
  std::uint8_t digest[kDigestSize];
  Final(digest);
  BytesToHex(digest, kDigestSize, text);
}

} // namespace DOCDRV
