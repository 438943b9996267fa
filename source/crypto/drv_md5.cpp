/*
 * Computes MD5 over a byte stream and writes the digest raw or as hexadecimal text. Init loads the
 * start state, Update may then run any number of times, and Final pads the message and writes the
 * result. Whole 64-byte blocks go straight from the caller's data into Block, which folds them
 * into m_State, while a shorter rest waits in m_Buffer until more data or the padding completes
 * it.
 */
#include "crypto/drv_md5.h"

#include <cstring>

#include "crypto/drv_sha.h"

namespace DOCDRV {

namespace {
// One additive constant for each of the 64 steps, indexed by the step number in Block.
constexpr std::uint32_t kSines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
constexpr std::uint8_t kShifts[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                      5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                      4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                      6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

// n must be 1 to 31, as a shift by 32 is undefined; the table's amounts run from 4 to 23.
std::uint32_t Rotl(std::uint32_t x, std::uint32_t n) { return (x << n) | (x >> (32 - n)); }

void Block(std::uint32_t state[4], const std::uint8_t* p) {
  std::uint32_t m[16];
  for (int i = 0; i < 16; ++i)
    m[i] = static_cast<std::uint32_t>(p[4 * i]) | static_cast<std::uint32_t>(p[4 * i + 1]) << 8 |
           static_cast<std::uint32_t>(p[4 * i + 2]) << 16 | static_cast<std::uint32_t>(p[4 * i + 3]) << 24;
  std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  for (std::uint32_t i = 0; i < 64; ++i) {
    std::uint32_t f;
    std::uint32_t g;
    // Each 16 steps use their own mixing function f and their own word order g. The second group
    // reads words 1, 6, 11 and so on, the third 5, 8, 11, the fourth 0, 7, 14.
    if (i < 16) {
      f = (b & c) | (~b & d);
      g = i;
    } else if (i < 32) {
      f = (d & b) | (~d & c);
      g = (5 * i + 1) % 16;
    } else if (i < 48) {
      f = b ^ c ^ d;
      g = (3 * i + 5) % 16;
    } else {
      f = c ^ (b | ~d);
      g = (7 * i) % 16;
    }
    const std::uint32_t next = d;
    d = c;
    c = b;
    // b still holds its old value here, so the sum uses the four words as they stood before the
    // step.
    b = b + Rotl(a + f + kSines[i] + m[g], kShifts[i]);
    a = next;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}
} // namespace

void CMD5::Init() noexcept {
  m_State[0] = 0x67452301;
  m_State[1] = 0xefcdab89;
  m_State[2] = 0x98badcfe;
  m_State[3] = 0x10325476;
  m_Length = 0;
  m_Used = 0;
}

void CMD5::Update(const void* data, std::size_t length) noexcept {
  const auto* p = static_cast<const std::uint8_t*>(data);
  m_Length += length;
  if (m_Used > 0) {
    // With 60 bytes waiting and 10 arriving, take is 4: the buffer fills and is hashed, and the
    // other 6 bytes wait in it. m_Used is therefore below 64 whenever Update returns.
    const std::size_t take = length < 64 - m_Used ? length : 64 - m_Used;
    std::memcpy(m_Buffer + m_Used, p, take);
    m_Used += take;
    p += take;
    length -= take;
    if (m_Used < 64) return;
    Block(m_State, m_Buffer);
    m_Used = 0;
  }
  for (; length >= 64; p += 64, length -= 64) Block(m_State, p);
  if (length > 0) {
    std::memcpy(m_Buffer, p, length);
    m_Used = length;
  }
}

void CMD5::Final(std::uint8_t digest[kDigestSize]) noexcept {
  const std::uint64_t bits = m_Length * 8;
  m_Buffer[m_Used++] = 0x80;
  // The last 8 bytes of the block are kept for the length. A 55-byte message still fits with its
  // marker, while one of 56 bytes needs a second block.
  if (m_Used > 56) {
    std::memset(m_Buffer + m_Used, 0, 64 - m_Used);
    Block(m_State, m_Buffer);
    m_Used = 0;
  }
  std::memset(m_Buffer + m_Used, 0, 56 - m_Used);
  // MD5 stores the bit count with its lowest byte first.
  for (int i = 0; i < 8; ++i) m_Buffer[56 + i] = static_cast<std::uint8_t>(bits >> (8 * i));
  Block(m_State, m_Buffer);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) digest[4 * i + j] = static_cast<std::uint8_t>(m_State[i] >> (8 * j));
}

void CMD5::FinalHex(char text[2 * kDigestSize + 1]) noexcept {
  std::uint8_t digest[kDigestSize];
  Final(digest);
  BytesToHex(digest, kDigestSize, text);
}

} // namespace DOCDRV
