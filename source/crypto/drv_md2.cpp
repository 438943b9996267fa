/*
 * Computes the MD2 digest of data fed in pieces of any size. Update collects bytes in a 16-byte
 * buffer and passes each full one to Block, which mixes it into the state and the running
 * checksum. Final pads the rest, feeds the checksum through Block as a last block, copies out the
 * digest and calls Init, so the object can take another message.
 */
#include "crypto/drv_md2.h"

#include <algorithm>
#include <cstring>

#include "crypto/drv_sha.h"
#include "crypto/pbe/secret_bytes.h"

namespace DOCDRV {

namespace {

// The permutation of 0-255 built from the digits of pi (RFC 1319).
constexpr std::uint8_t kPiSubst[256] = {
    41,  46,  67,  201, 162, 216, 124, 1,   61,  54,  84,  161, 236, 240, 6,   19,  98,  167, 5,   243, 192, 199,
    115, 140, 152, 147, 43,  217, 188, 76,  130, 202, 30,  155, 87,  60,  253, 212, 224, 22,  103, 66,  111, 24,
    138, 23,  229, 18,  190, 78,  196, 214, 218, 158, 222, 73,  160, 251, 245, 142, 187, 47,  238, 122, 169, 104,
    121, 145, 21,  178, 7,   63,  148, 194, 16,  137, 11,  34,  95,  33,  128, 127, 93,  154, 90,  144, 50,  39,
    53,  62,  204, 231, 191, 247, 151, 3,   255, 25,  48,  179, 72,  165, 181, 209, 215, 94,  146, 42,  172, 86,
    170, 198, 79,  184, 56,  210, 150, 164, 125, 182, 118, 252, 107, 226, 156, 116, 4,   241, 69,  157, 112, 89,
    100, 113, 135, 32,  134, 91,  207, 101, 230, 45,  168, 2,   27,  96,  37,  173, 174, 176, 185, 246, 28,  70,
    97,  105, 52,  64,  126, 15,  85,  71,  163, 35,  221, 81,  175, 58,  195, 92,  249, 206, 186, 197, 234, 38,
    44,  83,  13,  110, 133, 40,  132, 9,   211, 223, 205, 244, 65,  129, 77,  82,  106, 220, 55,  200, 108, 193,
    171, 250, 36,  225, 123, 8,   12,  189, 177, 74,  120, 136, 149, 139, 227, 99,  232, 109, 233, 203, 213, 254,
    59,  0,   29,  57,  242, 239, 183, 14,  102, 88,  208, 228, 166, 119, 114, 248, 235, 117, 75,  10,  49,  68,
    80,  180, 143, 237, 31,  26,  219, 153, 141, 51,  159, 17,  131, 20};

}  // namespace

// Zeroing the whole object suits plain data members only; a member with its own destructor would
// be overwritten before that destructor ran.
CMD2::~CMD2() {
  // The state and the waiting bytes may hold a password (PBKDF1 input).
  WipeMemory(this, sizeof(*this));
}

void CMD2::Init() noexcept {
  std::memset(m_State, 0, sizeof(m_State));
  std::memset(m_Checksum, 0, sizeof(m_Checksum));
  std::memset(m_Buffer, 0, sizeof(m_Buffer));
  m_Used = 0;
}

// The block must not be m_Checksum itself, because the first loop changes the checksum while it
// still reads the block.
void CMD2::Block(const std::uint8_t block[16]) noexcept {
  // Each checksum byte depends on the one before it, and the first one on the last byte left by
  // the previous block.
  std::uint8_t last = m_Checksum[15];
  for (int j = 0; j < 16; ++j) {
    m_State[16 + j] = block[j];
    m_State[32 + j] = static_cast<std::uint8_t>(m_State[16 + j] ^ m_State[j]);
    // The checksum byte is XORed in place, as the RFC's reference code does
    // (its text's plain assignment is a known erratum).
    m_Checksum[j] ^= kPiSubst[block[j] ^ last];
    last = m_Checksum[j];
  }
  std::uint8_t t = 0;
  for (int round = 0; round < 18; ++round) {
    // t is carried from byte to byte and on into the next round, so the bytes must be processed
    // strictly in order. The round number is added modulo 256 after each pass.
    for (std::uint8_t& x : m_State) t = x ^= kPiSubst[t];
    t = static_cast<std::uint8_t>(t + round);
  }
}

void CMD2::Update(const void* data, std::size_t length) noexcept {
  const auto* p = static_cast<const std::uint8_t*>(data);
  while (length) {
    // With 10 bytes waiting and 20 arriving, 6 complete a block and the other 14 wait. At most 15
    // bytes remain after a call, which Final relies on; a zero length never touches data.
    const std::size_t take = std::min(length, sizeof(m_Buffer) - m_Used);
    std::memcpy(m_Buffer + m_Used, p, take);
    m_Used += take;
    p += take;
    length -= take;
    if (m_Used == sizeof(m_Buffer)) {
      Block(m_Buffer);
      m_Used = 0;
    }
  }
}

void CMD2::Final(std::uint8_t digest[kDigestSize]) noexcept {
  // Padding of i bytes of value i (1 to 16), then the checksum as a block.
  const std::uint8_t pad = static_cast<std::uint8_t>(sizeof(m_Buffer) - m_Used);
  // Padding is always added: 5 waiting bytes get 11 bytes of value 11, and an empty buffer gets a
  // full block of 16s.
  std::memset(m_Buffer + m_Used, pad, pad);
  Block(m_Buffer);
  std::uint8_t checksum[16];
  // Copied after the padding block, which still changes the checksum, and into a separate array
  // because Block updates m_Checksum as it reads its input.
  std::memcpy(checksum, m_Checksum, sizeof(checksum));
  Block(checksum);
  // The digest is the front of the state; the rest is working space that Block refills from its
  // input.
  std::memcpy(digest, m_State, kDigestSize);
  WipeMemory(checksum, sizeof(checksum));
  Init();
}

// Finishes the message just as Final does, so the digest can be taken once, either as bytes or as
// text.
void CMD2::FinalHex(char text[2 * kDigestSize + 1]) noexcept {
  std::uint8_t digest[kDigestSize];
  Final(digest);
  BytesToHex(digest, kDigestSize, text);
}

}  // namespace DOCDRV
