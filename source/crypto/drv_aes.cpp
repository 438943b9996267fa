#include "crypto/drv_aes.h"

#include <cstring>

namespace DOCDRV {

namespace {

std::uint8_t XTime(std::uint8_t x) noexcept {
  return static_cast<std::uint8_t>((x << 1) ^ ((x & 0x80) ? 0x1B : 0));
}

std::uint8_t Mul(std::uint8_t a, std::uint8_t b) noexcept {
  std::uint8_t r = 0;
  for (; b; b >>= 1, a = XTime(a))
    if (b & 1) r ^= a;
  return r;
}

std::uint32_t Word(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3) noexcept {
  return static_cast<std::uint32_t>(b0) << 24 | static_cast<std::uint32_t>(b1) << 16 |
         static_cast<std::uint32_t>(b2) << 8 | b3;
}

std::uint32_t Ror8(std::uint32_t x) noexcept { return (x >> 8) | (x << 24); }

// The S-boxes and the four round tables of each direction, derived once from
// the field arithmetic of FIPS 197 rather than typed in.
struct Tables {
  std::uint8_t S[256];
  std::uint8_t InvS[256];
  std::uint32_t Enc[4][256];
  std::uint32_t Dec[4][256];

  Tables() noexcept {
    std::uint8_t inverse[256] = {};
    for (int a = 1; a < 256; ++a)
      for (int b = 1; b < 256; ++b)
        if (Mul(static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b)) == 1) {
          inverse[a] = static_cast<std::uint8_t>(b);
          break;
        }
    for (int i = 0; i < 256; ++i) {
      std::uint8_t x = inverse[i];
      std::uint8_t s = x;
      for (int k = 0; k < 4; ++k) {
        x = static_cast<std::uint8_t>((x << 1) | (x >> 7));
        s ^= x;
      }
      s ^= 0x63;
      S[i] = s;
      InvS[s] = static_cast<std::uint8_t>(i);
    }
    for (int i = 0; i < 256; ++i) {
      const std::uint8_t s = S[i];
      const std::uint32_t e = Word(Mul(s, 2), s, s, Mul(s, 3));
      const std::uint8_t v = InvS[i];
      const std::uint32_t d = Word(Mul(v, 14), Mul(v, 9), Mul(v, 13), Mul(v, 11));
      for (int t = 0; t < 4; ++t) {
        Enc[t][i] = t == 0 ? e : Ror8(Enc[t - 1][i]);
        Dec[t][i] = t == 0 ? d : Ror8(Dec[t - 1][i]);
      }
    }
  }
};

const Tables& T() noexcept {
  static const Tables tables;
  return tables;
}

std::uint32_t SubWord(std::uint32_t w) noexcept {
  const Tables& t = T();
  return Word(t.S[w >> 24], t.S[(w >> 16) & 255], t.S[(w >> 8) & 255], t.S[w & 255]);
}

std::uint32_t LoadBE(const std::uint8_t* p) noexcept { return Word(p[0], p[1], p[2], p[3]); }

void StoreBE(std::uint32_t v, std::uint8_t* p) noexcept {
  p[0] = static_cast<std::uint8_t>(v >> 24);
  p[1] = static_cast<std::uint8_t>(v >> 16);
  p[2] = static_cast<std::uint8_t>(v >> 8);
  p[3] = static_cast<std::uint8_t>(v);
}

std::uint32_t LoadLE(const std::uint8_t* p) noexcept { return Word(p[3], p[2], p[1], p[0]); }

void StoreLE(std::uint32_t v, std::uint8_t* p) noexcept {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v >> 16);
  p[3] = static_cast<std::uint8_t>(v >> 24);
}

} // namespace

void CAES::SetEncryptKey(int bits, const std::uint8_t* key) noexcept {
  const int nk = bits == 128 ? 4 : 8;
  m_Rounds = nk + 6;
  const int total = 4 * (m_Rounds + 1);
  for (int i = 0; i < nk; ++i) m_Keys[i] = LoadBE(key + 4 * i);
  std::uint32_t rcon = 0x01;
  for (int i = nk; i < total; ++i) {
    std::uint32_t w = m_Keys[i - 1];
    if (i % nk == 0) {
      w = SubWord((w << 8) | (w >> 24)) ^ (rcon << 24);
      rcon = XTime(static_cast<std::uint8_t>(rcon));
    } else if (nk == 8 && i % nk == 4) {
      w = SubWord(w);
    }
    m_Keys[i] = m_Keys[i - nk] ^ w;
  }
}

void CAES::SetDecryptKey(int bits, const std::uint8_t* key) noexcept {
  SetEncryptKey(bits, key);
  // The equivalent inverse cipher: round keys reversed, InvMixColumns on all
  // but the first and the last.
  for (int i = 0, j = m_Rounds; i < j; ++i, --j)
    for (int k = 0; k < 4; ++k) {
      const std::uint32_t t = m_Keys[4 * i + k];
      m_Keys[4 * i + k] = m_Keys[4 * j + k];
      m_Keys[4 * j + k] = t;
    }
  const Tables& t = T();
  for (int r = 1; r < m_Rounds; ++r)
    for (int k = 0; k < 4; ++k) {
      const std::uint32_t w = m_Keys[4 * r + k];
      m_Keys[4 * r + k] = t.Dec[0][t.S[w >> 24]] ^ t.Dec[1][t.S[(w >> 16) & 255]] ^
                          t.Dec[2][t.S[(w >> 8) & 255]] ^ t.Dec[3][t.S[w & 255]];
    }
}

void CAES::EncryptBlock(const std::uint8_t in[16], std::uint8_t out[16]) const noexcept {
  const Tables& t = T();
  const std::uint32_t* rk = m_Keys;
  std::uint32_t s0 = LoadBE(in) ^ rk[0], s1 = LoadBE(in + 4) ^ rk[1];
  std::uint32_t s2 = LoadBE(in + 8) ^ rk[2], s3 = LoadBE(in + 12) ^ rk[3];
  for (int r = 1; r < m_Rounds; ++r) {
    rk += 4;
    const std::uint32_t t0 = t.Enc[0][s0 >> 24] ^ t.Enc[1][(s1 >> 16) & 255] ^ t.Enc[2][(s2 >> 8) & 255] ^ t.Enc[3][s3 & 255] ^ rk[0];
    const std::uint32_t t1 = t.Enc[0][s1 >> 24] ^ t.Enc[1][(s2 >> 16) & 255] ^ t.Enc[2][(s3 >> 8) & 255] ^ t.Enc[3][s0 & 255] ^ rk[1];
    const std::uint32_t t2 = t.Enc[0][s2 >> 24] ^ t.Enc[1][(s3 >> 16) & 255] ^ t.Enc[2][(s0 >> 8) & 255] ^ t.Enc[3][s1 & 255] ^ rk[2];
    const std::uint32_t t3 = t.Enc[0][s3 >> 24] ^ t.Enc[1][(s0 >> 16) & 255] ^ t.Enc[2][(s1 >> 8) & 255] ^ t.Enc[3][s2 & 255] ^ rk[3];
    s0 = t0;
    s1 = t1;
    s2 = t2;
    s3 = t3;
  }
  rk += 4;
  const std::uint32_t st[4] = {s0, s1, s2, s3};
  for (int c = 0; c < 4; ++c) {
    const std::uint32_t w = Word(t.S[st[c] >> 24], t.S[(st[(c + 1) & 3] >> 16) & 255],
                                 t.S[(st[(c + 2) & 3] >> 8) & 255], t.S[st[(c + 3) & 3] & 255]);
    StoreBE(w ^ rk[c], out + 4 * c);
  }
}

void CAES::DecryptBlock(const std::uint8_t in[16], std::uint8_t out[16]) const noexcept {
  const Tables& t = T();
  const std::uint32_t* rk = m_Keys;
  std::uint32_t s0 = LoadBE(in) ^ rk[0], s1 = LoadBE(in + 4) ^ rk[1];
  std::uint32_t s2 = LoadBE(in + 8) ^ rk[2], s3 = LoadBE(in + 12) ^ rk[3];
  for (int r = 1; r < m_Rounds; ++r) {
    rk += 4;
    const std::uint32_t t0 = t.Dec[0][s0 >> 24] ^ t.Dec[1][(s3 >> 16) & 255] ^ t.Dec[2][(s2 >> 8) & 255] ^ t.Dec[3][s1 & 255] ^ rk[0];
    const std::uint32_t t1 = t.Dec[0][s1 >> 24] ^ t.Dec[1][(s0 >> 16) & 255] ^ t.Dec[2][(s3 >> 8) & 255] ^ t.Dec[3][s2 & 255] ^ rk[1];
    const std::uint32_t t2 = t.Dec[0][s2 >> 24] ^ t.Dec[1][(s1 >> 16) & 255] ^ t.Dec[2][(s0 >> 8) & 255] ^ t.Dec[3][s3 & 255] ^ rk[2];
    const std::uint32_t t3 = t.Dec[0][s3 >> 24] ^ t.Dec[1][(s2 >> 16) & 255] ^ t.Dec[2][(s1 >> 8) & 255] ^ t.Dec[3][s0 & 255] ^ rk[3];
    s0 = t0;
    s1 = t1;
    s2 = t2;
    s3 = t3;
  }
  rk += 4;
  const std::uint32_t st[4] = {s0, s1, s2, s3};
  for (int c = 0; c < 4; ++c) {
    const std::uint32_t w = Word(t.InvS[st[c] >> 24], t.InvS[(st[(c + 3) & 3] >> 16) & 255],
                                 t.InvS[(st[(c + 2) & 3] >> 8) & 255], t.InvS[st[(c + 1) & 3] & 255]);
    StoreBE(w ^ rk[c], out + 4 * c);
  }
}

void CAES::EncryptECB(std::uint8_t* data, std::uint32_t length) noexcept {
  for (std::uint32_t i = 0; i + 16 <= length; i += 16) EncryptBlock(data + i, data + i);
}

void CAES::EncryptCBC(std::uint8_t iv[16], std::uint8_t* data, std::uint32_t length) noexcept {
  std::memcpy(m_CBC, iv, 16);
  for (std::uint32_t i = 0; i + 16 <= length; i += 16) {
    for (int k = 0; k < 16; ++k) m_CBC[k] ^= data[i + k];
    EncryptBlock(m_CBC, m_CBC);
    std::memcpy(data + i, m_CBC, 16);
  }
  std::uint32_t w0 = LoadLE(iv), w1 = LoadLE(iv + 4), w2 = LoadLE(iv + 8), w3 = LoadLE(iv + 12);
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
  std::uint8_t block[16];
  std::memcpy(m_CBC, buffer, 16);
  for (std::uint32_t i = 0; i + 16 <= length; i += 16) {
    std::uint8_t* cipher = buffer + 16 + i;
    std::memcpy(block, cipher, 16);
    DecryptBlock(block, buffer + i);
    for (int k = 0; k < 16; ++k) buffer[i + k] ^= m_CBC[k];
    std::memcpy(m_CBC, block, 16);
  }
}

std::uint32_t CAES::DecryptCBCUnpad(std::uint8_t* buffer, std::uint32_t total) noexcept {
  if (total <= 16) return 0;
  const std::uint32_t length = (total - 16) & ~15u;
  if (length == 0) return 0;
  DecryptCBC(buffer, length);
  const std::uint32_t pad = buffer[length - 1];
  if (pad >= length) return 0;
  const std::uint32_t plain = length - pad;
  buffer[plain] = 0;
  return plain;
}

void RC4Crypt(const std::uint8_t* key, std::uint32_t keyLength, std::uint8_t* data,
              std::uint32_t length) noexcept {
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
