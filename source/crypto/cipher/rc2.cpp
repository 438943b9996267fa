/*
 * Implements the RC2 block cipher with a key schedule and CBC and ECB modes over bytes or 16-bit
 * words. Rc2SetKey expands the key into the 64 words of context.k, which both block functions
 * read, so it must run before any encryption or decryption. The byte modes check the length, then
 * call a block function per 8 bytes; the word modes convert each block to bytes and go through the
 * byte modes. CBC also needs Rc2SetIV first, and updates context.chain after every block, so
 * successive calls continue one stream.
 */
#include "crypto/cipher/rc2.h"

#include <cstring>

#include "crypto/error/crypto_error.h"

namespace DOCDRV {
namespace {

// Byte substitution for the key expansion. Changing an entry changes the round keys, and existing
// ciphertext would no longer decrypt.
const std::uint8_t kPiTable[256] = {
    0xd9, 0x78, 0xf9, 0xc4, 0x19, 0xdd, 0xb5, 0xed, 0x28, 0xe9, 0xfd, 0x79, 0x4a, 0xa0, 0xd8, 0x9d,
    0xc6, 0x7e, 0x37, 0x83, 0x2b, 0x76, 0x53, 0x8e, 0x62, 0x4c, 0x64, 0x88, 0x44, 0x8b, 0xfb, 0xa2,
    0x17, 0x9a, 0x59, 0xf5, 0x87, 0xb3, 0x4f, 0x13, 0x61, 0x45, 0x6d, 0x8d, 0x09, 0x81, 0x7d, 0x32,
    0xbd, 0x8f, 0x40, 0xeb, 0x86, 0xb7, 0x7b, 0x0b, 0xf0, 0x95, 0x21, 0x22, 0x5c, 0x6b, 0x4e, 0x82,
    0x54, 0xd6, 0x65, 0x93, 0xce, 0x60, 0xb2, 0x1c, 0x73, 0x56, 0xc0, 0x14, 0xa7, 0x8c, 0xf1, 0xdc,
    0x12, 0x75, 0xca, 0x1f, 0x3b, 0xbe, 0xe4, 0xd1, 0x42, 0x3d, 0xd4, 0x30, 0xa3, 0x3c, 0xb6, 0x26,
    0x6f, 0xbf, 0x0e, 0xda, 0x46, 0x69, 0x07, 0x57, 0x27, 0xf2, 0x1d, 0x9b, 0xbc, 0x94, 0x43, 0x03,
    0xf8, 0x11, 0xc7, 0xf6, 0x90, 0xef, 0x3e, 0xe7, 0x06, 0xc3, 0xd5, 0x2f, 0xc8, 0x66, 0x1e, 0xd7,
    0x08, 0xe8, 0xea, 0xde, 0x80, 0x52, 0xee, 0xf7, 0x84, 0xaa, 0x72, 0xac, 0x35, 0x4d, 0x6a, 0x2a,
    0x96, 0x1a, 0xd2, 0x71, 0x5a, 0x15, 0x49, 0x74, 0x4b, 0x9f, 0xd0, 0x5e, 0x04, 0x18, 0xa4, 0xec,
    0xc2, 0xe0, 0x41, 0x6e, 0x0f, 0x51, 0xcb, 0xcc, 0x24, 0x91, 0xaf, 0x50, 0xa1, 0xf4, 0x70, 0x39,
    0x99, 0x7c, 0x3a, 0x85, 0x23, 0xb8, 0xb4, 0x7a, 0xfc, 0x02, 0x36, 0x5b, 0x25, 0x55, 0x97, 0x31,
    0x2d, 0x5d, 0xfa, 0x98, 0xe3, 0x8a, 0x92, 0xae, 0x05, 0xdf, 0x29, 0x10, 0x67, 0x6c, 0xba, 0xc9,
    0xd3, 0x00, 0xe6, 0xcf, 0xe1, 0x9e, 0xa8, 0x2c, 0x63, 0x16, 0x01, 0x3f, 0x58, 0xe2, 0x89, 0xa9,
    0x0d, 0x38, 0x34, 0x1b, 0xab, 0x33, 0xff, 0xb0, 0xbb, 0x48, 0x0c, 0x5f, 0xb9, 0xb1, 0xcd, 0x2e,
    0xc5, 0xf3, 0xdb, 0x47, 0xe5, 0xa5, 0x9c, 0x77, 0x0a, 0xa6, 0x20, 0x68, 0xfe, 0x7f, 0xc1, 0xad,
};

// The shift happens in int, so the cast drops the bits above 16: Rol(0x8001, 1) forms 0x10003 and
// returns 0x0003.
std::uint16_t Rol(std::uint16_t x, int s) {
  return static_cast<std::uint16_t>((x << s) | (x >> (16 - s)));
}
std::uint16_t Ror(std::uint16_t x, int s) {
  return static_cast<std::uint16_t>((x >> s) | (x << (16 - s)));
}
// Rotation for each of r[0] to r[3]; both directions index it, so decryption undoes exactly what
// encryption applied.
const int kRot[4] = {1, 2, 3, 5};

int BadLength() {
  CryptoSetError(kErrBadParameter, kModRc2, 0x30, 0);
  return -1;
}

}  // namespace

// Freeing wipes the expanded key and both chaining values (the kind, the
// record's constant type tag, stays).
Rc2Context::~Rc2Context() {
  // The volatile pointers keep the compiler from dropping these stores as dead writes to an object
  // about to vanish.
  volatile std::uint16_t* p = k;
  for (int i = 0; i < 64; ++i) p[i] = 0;
  volatile std::uint8_t* c = chain;
  volatile std::uint8_t* ic = initialChain;
  for (int i = 0; i < 8; ++i) c[i] = ic[i] = 0;
  volatile std::int32_t* s = &size;
  *s = 0;
}

int Rc2SetKey(Rc2Context& context, std::size_t length, const std::uint8_t* key) {
  if (length == 0 || !key) {
    CryptoSetError(kErrBadParameter, kModRc2, 0x20, 0);
    return -1;
  }
  const std::size_t t = length > 128 ? 128 : length;
  std::uint8_t l[128];
  std::memcpy(l, key, t);
  // Extends the key to 128 bytes, the cast wrapping the sum modulo 256. With a 5-byte key, l[5]
  // comes from l[4] + l[0]; a 128-byte key skips the loop.
  for (std::size_t i = t; i < 128; ++i)
    l[i] = kPiTable[static_cast<std::uint8_t>(l[i - 1] + l[i - t])];
  // Effective key bits 8T: T8 = T, TM = 255.
  const std::size_t t8 = t;
  // Reduces the key to its effective size: everything below the last t8 bytes is recomputed from
  // them, moving downwards. For 5 bytes, l[123] is substituted, then l[122] comes from l[123] ^
  // l[127], and so on to l[0]. At 128 bytes only l[0] changes.
  l[128 - t8] = kPiTable[l[128 - t8]];
  for (std::size_t i = 128 - t8; i-- > 0;) l[i] = kPiTable[l[i + 1] ^ l[i + t8]];
  for (int i = 0; i < 64; ++i)
    context.k[i] = static_cast<std::uint16_t>(l[2 * i] | l[2 * i + 1] << 8);
  // The expanded bytes are key material, so the stack copy is cleared through volatile before
  // returning.
  volatile std::uint8_t* wipe = l;
  for (int i = 0; i < 128; ++i) wipe[i] = 0;
  return 0;
}

// CBC advances chain and leaves initialChain at the value set here.
void Rc2SetIV(Rc2Context& context, const std::uint8_t iv[8]) {
  std::memcpy(context.chain, iv, 8);
  std::memcpy(context.initialChain, iv, 8);
}

void Rc2EncryptBlock(const Rc2Context& context, const std::uint8_t in[8], std::uint8_t out[8]) {
  std::uint16_t r[4];
  for (int i = 0; i < 4; ++i) r[i] = static_cast<std::uint16_t>(in[2 * i] | in[2 * i + 1] << 8);
  int j = 0;
  // One round updates the four words in order, each from the three others, so later words see
  // earlier results. Since a selects bits from b or c, the two masked terms never overlap. j runs
  // on across rounds: 5 + 6 + 5 rounds of 4 words use k[0] to k[63] once each.
  auto mix = [&] {
    for (int i = 0; i < 4; ++i) {
      const std::uint16_t a = r[(i + 3) & 3], b = r[(i + 2) & 3], c = r[(i + 1) & 3];
      r[i] = Rol(static_cast<std::uint16_t>(r[i] + context.k[j++] + (a & b) + (~a & c)), kRot[i]);
    }
  };
  // The key word is picked by the low 6 bits of the preceding word, which keeps the index within 0
  // to 63.
  auto mash = [&] {
    for (int i = 0; i < 4; ++i)
      r[i] = static_cast<std::uint16_t>(r[i] + context.k[r[(i + 3) & 3] & 63]);
  };
  for (int n = 0; n < 5; ++n) mix();
  mash();
  for (int n = 0; n < 6; ++n) mix();
  mash();
  for (int n = 0; n < 5; ++n) mix();
  for (int i = 0; i < 4; ++i) {
    out[2 * i] = static_cast<std::uint8_t>(r[i]);
    out[2 * i + 1] = static_cast<std::uint8_t>(r[i] >> 8);
  }
}

void Rc2DecryptBlock(const Rc2Context& context, const std::uint8_t in[8], std::uint8_t out[8]) {
  std::uint16_t r[4];
  for (int i = 0; i < 4; ++i) r[i] = static_cast<std::uint16_t>(in[2 * i] | in[2 * i + 1] << 8);
  int j = 63;
  // Inverts mix by going from word 3 to word 0 and from k[63] down. The rotation is undone before
  // the subtraction, and the other three words then hold the values they had when encryption
  // changed r[i].
  auto unmix = [&] {
    for (int i = 3; i >= 0; --i) {
      r[i] = Ror(r[i], kRot[i]);
      const std::uint16_t a = r[(i + 3) & 3], b = r[(i + 2) & 3], c = r[(i + 1) & 3];
      r[i] = static_cast<std::uint16_t>(r[i] - context.k[j--] - (a & b) - (~a & c));
    }
  };
  // Runs downwards so that r[(i + 3) & 3] again holds the value that chose the key word in mash.
  auto unmash = [&] {
    for (int i = 3; i >= 0; --i)
      r[i] = static_cast<std::uint16_t>(r[i] - context.k[r[(i + 3) & 3] & 63]);
  };
  for (int n = 0; n < 5; ++n) unmix();
  unmash();
  for (int n = 0; n < 6; ++n) unmix();
  unmash();
  for (int n = 0; n < 5; ++n) unmix();
  for (int i = 0; i < 4; ++i) {
    out[2 * i] = static_cast<std::uint8_t>(r[i]);
    out[2 * i + 1] = static_cast<std::uint8_t>(r[i] >> 8);
  }
}

int Rc2CbcEncrypt(Rc2Context& context, std::size_t length, const std::uint8_t* in,
                  std::uint8_t* out) {
  if (length == 0 || length % 8) return BadLength();
  for (std::size_t off = 0; off < length; off += 8) {
    std::uint8_t block[8];
    // The XOR goes to a local block before out is written, which allows in and out to be the same
    // buffer.
    for (int i = 0; i < 8; ++i) block[i] = in[off + i] ^ context.chain[i];
    Rc2EncryptBlock(context, block, context.chain);
    std::memcpy(out + off, context.chain, 8);
  }
  return 0;
}

int Rc2CbcDecrypt(Rc2Context& context, std::size_t length, const std::uint8_t* in,
                  std::uint8_t* out) {
  if (length == 0 || length % 8) return BadLength();
  for (std::size_t off = 0; off < length; off += 8) {
    std::uint8_t cipher[8], plain[8];
    // Keeps the ciphertext, because writing out may overwrite it in place and it is the next
    // chaining value. chain is replaced after the XOR, which still needs the previous block.
    std::memcpy(cipher, in + off, 8);
    Rc2DecryptBlock(context, cipher, plain);
    for (int i = 0; i < 8; ++i) out[off + i] = plain[i] ^ context.chain[i];
    std::memcpy(context.chain, cipher, 8);
  }
  return 0;
}

int Rc2EcbEncrypt(const Rc2Context& context, std::size_t length, const std::uint8_t* in,
                  std::uint8_t* out) {
  if (length == 0 || length % 8) return BadLength();
  for (std::size_t off = 0; off < length; off += 8) Rc2EncryptBlock(context, in + off, out + off);
  return 0;
}

int Rc2EcbDecrypt(const Rc2Context& context, std::size_t length, const std::uint8_t* in,
                  std::uint8_t* out) {
  if (length == 0 || length % 8) return BadLength();
  for (std::size_t off = 0; off < length; off += 8) Rc2DecryptBlock(context, in + off, out + off);
  return 0;
}

namespace {

// A block of up to four words as the cipher's bytes (each word
// little-endian), the missing words zero.
void WordsToBlock(const std::uint16_t* words, std::size_t count, std::uint8_t block[8]) {
  for (std::size_t i = 0; i < 4; ++i) {
    const std::uint16_t w = i < count ? words[i] : 0;
    block[2 * i] = static_cast<std::uint8_t>(w);
    block[2 * i + 1] = static_cast<std::uint8_t>(w >> 8);
  }
}

void BlockToWords(const std::uint8_t block[8], std::uint16_t* words) {
  for (std::size_t i = 0; i < 4; ++i)
    words[i] = static_cast<std::uint16_t>(block[2 * i] | block[2 * i + 1] << 8);
}

// Runs a byte-form mode over a word buffer one block at a time, so that in
// and out may be the same buffer.
template <class Mode>
int OverWords(std::size_t count, const std::uint16_t* in, std::uint16_t* out, Mode mode) {
  for (std::size_t at = 0; at < count; at += 4) {
    std::uint8_t block[8];
    // With count 5, the second pass reads one word and pads three, yet writes four, so out needs
    // room for 8 words.
    WordsToBlock(in + at, count - at < 4 ? count - at : 4, block);
    if (mode(block) != 0) return -1;
    BlockToWords(block, out + at);
  }
  return 0;
}

}  // namespace

int Rc2CbcEncryptWords(Rc2Context& context, std::size_t count, const std::uint16_t* in,
                       std::uint16_t* out) {
  // Checked here for the whole count, since OverWords would otherwise pad a short last block and
  // pass the byte form a valid length of 8.
  if (count == 0 || count % 4) return BadLength();
  return OverWords(count, in, out, [&](std::uint8_t* b) { return Rc2CbcEncrypt(context, 8, b, b); });
}

int Rc2CbcDecryptWords(Rc2Context& context, std::size_t count, const std::uint16_t* in,
                       std::uint16_t* out) {
  if (count == 0 || count % 4) return BadLength();
  return OverWords(count, in, out, [&](std::uint8_t* b) { return Rc2CbcDecrypt(context, 8, b, b); });
}

int Rc2EcbEncryptWords(const Rc2Context& context, std::size_t count, const std::uint16_t* in,
                       std::uint16_t* out) {
  // A zero count would make OverWords return success without doing anything; this reports it as
  // the byte form does.
  if (count == 0) return BadLength();
  return OverWords(count, in, out, [&](std::uint8_t* b) { return Rc2EcbEncrypt(context, 8, b, b); });
}

int Rc2EcbDecryptWords(const Rc2Context& context, std::size_t count, const std::uint16_t* in,
                       std::uint16_t* out) {
  // A partial last block is padded before decryption, so recovering padded data takes the full
  // rounded-up ciphertext: 8 words for 5 encrypted.
  if (count == 0) return BadLength();
  return OverWords(count, in, out, [&](std::uint8_t* b) { return Rc2EcbDecrypt(context, 8, b, b); });
}

}  // namespace DOCDRV
