/*
 * Runs AES in ECB and CBC over libcrypto-backed cipher contexts, and RC4 in plain code. Setting a
 * key only stores its bytes and marks both contexts stale; Block and Chain key them on first use
 * and reuse them afterwards. A key must therefore be set before any data call, and the CBC calls
 * need the key set for their own direction.
 */
#include "crypto/drv_aes.h"

#include <openssl/crypto.h>

#include <cstring>

namespace DOCDRV {

namespace {

// Assembled byte by byte, so the result does not depend on the host's byte order or on alignment:
// bytes 01 02 00 00 give 0x0201.
std::uint32_t LoadLE(const std::uint8_t* p) noexcept {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void StoreLE(std::uint32_t v, std::uint8_t* p) noexcept {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

// OPENSSL_cleanse is used because a plain memset on a dying object may be optimised away.
CAES::~CAES() { OPENSSL_cleanse(m_Key, sizeof(m_Key)); }

void CAES::SetKey(int bits, const std::uint8_t* key, bool encrypt) noexcept {
  m_KeyLength = bits == 128 ? 16 : bits == 192 ? 24 : 32;
  m_Rounds = bits == 128 ? 10 : bits == 192 ? 12 : 14;
  std::memcpy(m_Key, key, m_KeyLength);
  m_Encrypt = encrypt;
  // Both flags must drop with the key, or the contexts would go on using the previous key's
  // schedule.
  m_BlockReady = false;
  m_ChainReady = false;
}

void CAES::SetEncryptKey(int bits, const std::uint8_t* key) noexcept { SetKey(bits, key, true); }

void CAES::SetDecryptKey(int bits, const std::uint8_t* key) noexcept { SetKey(bits, key, false); }

// The direction comes from the argument, not from the key setter, so single blocks work either way
// under one key. Alternating directions rekeys the context on each change.
const CipherContext& CAES::Block(bool encrypt) const noexcept {
  if (!m_BlockReady || m_BlockEncrypt != encrypt) {
    m_Block.InitAes(false, encrypt, m_Key, m_KeyLength, nullptr);
    m_BlockReady = true;
    m_BlockEncrypt = encrypt;
  }
  return m_Block;
}

// Each call begins a new chain at iv; Restart spares the key schedule when the key is unchanged.
CipherContext& CAES::Chain(const std::uint8_t iv[16]) noexcept {
  if (m_ChainReady) {
    m_Chain.Restart(iv);
  } else {
    m_Chain.InitAes(true, m_Encrypt, m_Key, m_KeyLength, iv);
    m_ChainReady = true;
  }
  return m_Chain;
}

void CAES::EncryptBlock(const std::uint8_t in[16], std::uint8_t out[16]) const noexcept {
  Block(true).Update(in, out, 16);
}

void CAES::DecryptBlock(const std::uint8_t in[16], std::uint8_t out[16]) const noexcept {
  Block(false).Update(in, out, 16);
}

void CAES::EncryptECB(std::uint8_t* data, std::uint32_t length) noexcept {
  Block(true).Update(data, data, length);
}

void CAES::EncryptCBC(std::uint8_t iv[16], std::uint8_t* data, std::uint32_t length) noexcept {
  Chain(iv).Update(data, data, length);
  std::uint32_t w0 = LoadLE(iv), w1 = LoadLE(iv + 4), w2 = LoadLE(iv + 8), w3 = LoadLE(iv + 12);
  // The order matters, as w3 and w2 use the freshly changed w0 and w1. With w0=1 and w3=2, w0
  // becomes 99883204 and w3 99890544; sums wrap at 32 bits. A caller that stores the IV with the
  // ciphertext must copy it before this call.
  w0 = w0 + w3 + 99883201u;
  w3 = w3 + w0 + 7338u;
  w1 = w1 + w2 + 12667u;
  w2 = w2 + w1 + 955u;
  StoreLE(w0, iv);
  StoreLE(w1, iv + 4);
  StoreLE(w2, iv + 8);
  StoreLE(w3, iv + 12);
}

void CAES::DecryptCBC(std::uint8_t* buffer, std::uint32_t length) noexcept {
  // The plain text lands one block before its ciphertext; libcrypto takes no
  // overlapping buffers, so each piece goes through a buffer of its own.
  std::uint8_t piece[4096];
  // The IV is taken before the first copy overwrites it. The chain then runs on across pieces
  // without a restart.
  const CipherContext& chain = Chain(buffer);
  // With length 5000 the pieces are 4096 and 896 bytes, and the last 8 bytes are left alone
  // because they fill no block.
  for (std::uint32_t done = 0; length - done >= 16;) {
    const std::uint32_t rest = (length - done) & ~15u;
    const std::uint32_t n = rest < sizeof(piece) ? rest : static_cast<std::uint32_t>(sizeof(piece));
    chain.Update(buffer + 16 + done, piece, n);
    std::memcpy(buffer + done, piece, n);
    done += n;
  }
  OPENSSL_cleanse(piece, length < sizeof(piece) ? length : sizeof(piece));
}

std::uint32_t CAES::DecryptCBCUnpad(std::uint8_t* buffer, std::uint32_t total) noexcept {
  if (total <= 16) return 0;
  const std::uint32_t length = (total - 16) & ~15u;
  if (length == 0) return 0;
  DecryptCBC(buffer, length);
  const std::uint32_t pad = buffer[length - 1];
  // For total 48 the length is 32; a last byte of 5 leaves 27 plain bytes and a zero at
  // buffer[27]. Padding that covers everything returns 0.
  if (pad >= length) return 0;
  const std::uint32_t plain = length - pad;
  buffer[plain] = 0;
  return plain;
}

void RC4Crypt(const std::uint8_t* key, std::uint32_t keyLength, std::uint8_t* data,
              std::uint32_t length) noexcept {
  // The key index below is taken modulo keyLength, so zero has to return first; data then stays
  // unchanged.
  if (keyLength == 0) return;
  std::uint8_t s[256];
  for (int i = 0; i < 256; ++i) s[i] = static_cast<std::uint8_t>(i);
  std::uint8_t j = 0;
  for (std::uint32_t i = 0; i < 256; ++i) {
    j = static_cast<std::uint8_t>(j + s[i] + key[i % keyLength]);
    const std::uint8_t t = s[i];
    s[i] = s[j];
    s[j] = t;
  }
  std::uint8_t a = 0;
  std::uint8_t b = 0;
  // Each call starts a new keystream from the key, so one message must be passed whole. XOR makes
  // the same call encrypt and decrypt.
  for (std::uint32_t k = 0; k < length; ++k) {
    a = static_cast<std::uint8_t>(a + 1);
    b = static_cast<std::uint8_t>(b + s[a]);
    const std::uint8_t t = s[a];
    s[a] = s[b];
    s[b] = t;
    data[k] ^= s[static_cast<std::uint8_t>(s[a] + s[b])];
  }
}

} // namespace DOCDRV
