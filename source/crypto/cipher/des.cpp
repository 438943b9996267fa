/*
 * Runs DES in ECB, CBC and CFB modes and triple DES in ECB and CBC, over byte buffers and arrays
 * of block values. Schedule expands a key into sixteen round keys, and Crypt takes a block through
 * them in either direction, with Feistel reading tables built on first use. The byte forms go
 * through EachBlock, which checks the length and packs the blocks; the array forms loop
 * themselves. CBC keeps its running block in the context's chain, so key and IV must be set first
 * and calls made in message order.
 */
#include "crypto/cipher/des.h"

#include <array>

#include "crypto/error/crypto_error.h"

namespace DOCDRV {
namespace {

// The permutation tables from here to kPC2 hold bit positions counted from 1 at the top, as
// Permute reads them. kFP is the inverse of kIP: kIP sends input bit 58 to place 1, and kFP sends
// bit 1 back to place 58.
const std::uint8_t kIP[64] = {58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
                              62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
                              57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
                              61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};
const std::uint8_t kFP[64] = {40, 8, 48, 16, 56, 24, 64, 32, 39, 7, 47, 15, 55, 23, 63, 31,
                              38, 6, 46, 14, 54, 22, 62, 30, 37, 5, 45, 13, 53, 21, 61, 29,
                              36, 4, 44, 12, 52, 20, 60, 28, 35, 3, 43, 11, 51, 19, 59, 27,
                              34, 2, 42, 10, 50, 18, 58, 26, 33, 1, 41, 9,  49, 17, 57, 25};
// Widens 32 bits to 48 by using the edge bits of neighbouring groups twice: the first group of six
// ends with bits 4 and 5, and the second begins with them.
const std::uint8_t kE[48] = {32, 1,  2,  3,  4,  5,  4,  5,  6,  7,  8,  9,  8,  9,  10, 11,
                             12, 13, 12, 13, 14, 15, 16, 17, 16, 17, 18, 19, 20, 21, 20, 21,
                             22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1};
const std::uint8_t kP[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                             2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};
// Positions 8, 16 and so on up to 64 do not occur, so the lowest bit of each key byte has no
// effect on the round keys.
const std::uint8_t kPC1[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
                               10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
                               63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
                               14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};
const std::uint8_t kPC2[48] = {14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,
                               26, 8,  16, 7,  27, 20, 13, 2,  41, 52, 31, 37, 47, 55, 30, 40,
                               51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};
// The shifts add up to 28, the width of a key half, so after round 16 both halves are back where
// they started.
const std::uint8_t kShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};
// Each box is four rows of 16 values laid end to end, indexed as row * 16 + column.
const std::uint8_t kS[8][64] = {
    {14, 4,  13, 1, 2,  15, 11, 8, 3, 10, 6, 12, 5,  9,  0,  7,  0,  15, 7,  4,  14, 2,
     13, 1,  10, 6, 12, 11, 9,  5, 3, 8,  4, 1,  14, 8,  13, 6,  2,  11, 15, 12, 9,  7,
     3,  10, 5,  0, 15, 12, 8,  2, 4, 9,  1, 7,  5,  11, 3,  14, 10, 0,  6,  13},
    {15, 1,  8,  14, 6,  11, 3,  4, 9,  7,  2, 13, 12, 0,  5,  10, 3,  13, 4,  7, 15, 2,
     8,  14, 12, 0,  1,  10, 6,  9, 11, 5,  0, 14, 7,  11, 10, 4,  13, 1,  5,  8, 12, 6,
     9,  3,  2,  15, 13, 8,  10, 1, 3,  15, 4, 2,  11, 6,  7,  12, 0,  5,  14, 9},
    {10, 0,  9,  14, 6, 3,  15, 5,  1,  13, 12, 7, 11, 4,  2,  8,  13, 7, 0,  9, 3, 4,
     6,  10, 2,  8,  5, 14, 12, 11, 15, 1,  13, 6, 4,  9,  8,  15, 3,  0, 11, 1, 2, 12,
     5,  10, 14, 7,  1, 10, 13, 0,  6,  9,  8,  7, 4,  15, 14, 3,  11, 5, 2,  12},
    {7, 13, 14, 3, 0, 6,  9, 10, 1,  2, 8,  5, 11, 12, 4,  15, 13, 8,  11, 5, 6, 15,
     0, 3,  4,  7, 2, 12, 1, 10, 14, 9, 10, 6, 9,  0,  12, 11, 7,  13, 15, 1, 3, 14,
     5, 2,  8,  4, 3, 15, 0, 6,  10, 1, 13, 8, 9,  4,  5,  11, 12, 7,  2,  14},
    {2,  12, 4, 1,  7,  10, 11, 6, 8, 5,  3, 15, 13, 0,  14, 9,  14, 11, 2,  12, 4,  7,
     13, 1,  5, 0,  15, 10, 3,  9, 8, 6,  4, 2,  1,  11, 10, 13, 7,  8,  15, 9,  12, 5,
     6,  3,  0, 14, 11, 8,  12, 7, 1, 14, 2, 13, 6,  15, 0,  9,  10, 4,  5,  3},
    {12, 1,  10, 15, 9,  2,  6, 8,  0, 13, 3,  4,  14, 7,  5, 11, 10, 15, 4, 2, 7, 12,
     9,  5,  6,  1,  13, 14, 0, 11, 3, 8,  9,  14, 15, 5,  2, 8,  12, 3,  7, 0, 4, 10,
     1,  13, 11, 6,  4,  3,  2, 12, 9, 5,  15, 10, 11, 14, 1, 7,  6,  0,  8, 13},
    {4, 11, 2,  14, 15, 0,  8,  13, 3, 12, 9,  7, 5,  10, 6,  1,  13, 0,  11, 7,  4, 9,
     1, 10, 14, 3,  5,  12, 2,  15, 8, 6,  1,  4, 11, 13, 12, 3,  7,  14, 10, 15, 6, 8,
     0, 5,  9,  2,  6,  11, 13, 8,  1, 4,  10, 7, 9,  5,  0,  15, 14, 2,  3,  12},
    {13, 2, 8,  4, 6, 15, 11, 1,  10, 9,  3, 14, 5,  0,  12, 7,  1,  15, 13, 8, 10, 3,
     7,  4, 12, 5, 6, 11, 0,  14, 9,  2,  7, 11, 4,  1,  9,  12, 14, 2,  0,  6, 10, 13,
     15, 3, 5,  8, 2, 1,  14, 7,  4,  10, 8, 13, 15, 12, 9,  0,  3,  5,  6,  11}};

// Output bit i (counted from the top) = input bit table[i] of an
// inBits-wide value (counted from 1 at the top).
std::uint64_t Permute(std::uint64_t in, const std::uint8_t* table, int n, int inBits) {
  std::uint64_t out = 0;
  // Entry 1 of a 32-bit input shifts by 31 and picks the top bit, entry 32 shifts by 0 and picks
  // the lowest. A wrong inBits would shift every pick.
  for (int i = 0; i < n; ++i) out = out << 1 | ((in >> (inBits - table[i])) & 1);
  return out;
}

// The S-boxes merged with P: one 32-bit word per box and 6-bit input.
struct SpTables {
  // Each word holds only the four output bits of its own box, already moved by P. The eight boxes
  // therefore occupy different bits, which lets Feistel combine them with a plain OR.
  std::uint32_t sp[8][64];
  SpTables() {
    for (int box = 0; box < 8; ++box)
      for (int b = 0; b < 64; ++b) {
        // The outer two of the six bits choose the row and the middle four the column. For b = 45
        // (101101) the row is 3 and the column 6; in box 0 that entry is 1, which the shift by 28
        // turns into 0x10000000 before P is applied.
        const int row = ((b >> 4) & 2) | (b & 1);
        const int col = (b >> 1) & 15;
        const std::uint64_t s = static_cast<std::uint64_t>(kS[box][row * 16 + col])
                                << (28 - 4 * box);
        sp[box][b] = static_cast<std::uint32_t>(Permute(s, kP, 32, 32));
      }
  }
};

const SpTables& Sp() {
  // A function-local static is built once, on the first call, even when several threads arrive
  // together.
  static const SpTables tables;
  return tables;
}

std::uint32_t Feistel(std::uint32_t r, std::uint64_t k) {
  const std::uint64_t e = Permute(r, kE, 48, 32) ^ k;
  const SpTables& t = Sp();
  std::uint32_t out = 0;
  // Box 0 takes the top six of the 48 bits (shift 42) and box 7 the lowest six (shift 0).
  for (int box = 0; box < 8; ++box) out |= t.sp[box][(e >> (42 - 6 * box)) & 63];
  return out;
}

// Encryption and decryption are the same sixteen rounds; only the order of the round keys is
// reversed. This works because each round XORs one half with a function of the other, which the
// same key undoes.
DesBlock Crypt(DesBlock block, const DesSchedule& schedule, bool decrypt) {
  const std::uint64_t in = static_cast<std::uint64_t>(block.high) << 32 | block.low;
  const std::uint64_t ip = Permute(in, kIP, 64, 64);
  std::uint32_t l = static_cast<std::uint32_t>(ip >> 32), r = static_cast<std::uint32_t>(ip);
  for (int i = 0; i < 16; ++i) {
    // The new right half needs the old left one, so it is computed before l is overwritten.
    const std::uint32_t next = l ^ Feistel(r, schedule.round[decrypt ? 15 - i : i]);
    l = r;
    r = next;
  }
  // The halves go in with r on top, which undoes the swap of the last round. Without that, running
  // the rounds with reversed keys would not restore the block.
  const std::uint64_t out = Permute(static_cast<std::uint64_t>(r) << 32 | l, kFP, 64, 64);
  // DesBlock lists its low word first.
  return {static_cast<std::uint32_t>(out), static_cast<std::uint32_t>(out >> 32)};
}

void Schedule(DesSchedule& schedule, const std::uint8_t key[8]) {
  std::uint64_t k = 0;
  for (int i = 0; i < 8; ++i) k = k << 8 | key[i];
  const std::uint64_t cd = Permute(k, kPC1, 56, 64);
  // The 56 chosen key bits split into two 28-bit halves that rotate separately.
  std::uint32_t c = static_cast<std::uint32_t>(cd >> 28) & 0xFFFFFFF;
  std::uint32_t d = static_cast<std::uint32_t>(cd) & 0xFFFFFFF;
  for (int i = 0; i < 16; ++i) {
    for (int s = 0; s < kShifts[i]; ++s) {
      // Rotates within 28 bits: the top bit comes back at the bottom and the mask drops what went
      // past bit 27. 0x8000001 becomes 0x0000003. The rotations add up from round to round, so the
      // round keys have to be made in order.
      c = ((c << 1) | (c >> 27)) & 0xFFFFFFF;
      d = ((d << 1) | (d >> 27)) & 0xFFFFFFF;
    }
    schedule.round[i] = Permute(static_cast<std::uint64_t>(c) << 28 | d, kPC2, 48, 56);
  }
}

void Wipe(void* p, std::size_t n) {
  // Writes through a volatile pointer are kept by the compiler, while a plain clear of memory
  // about to die may be removed.
  volatile std::uint8_t* b = static_cast<volatile std::uint8_t*>(p);
  for (std::size_t i = 0; i < n; ++i) b[i] = 0;
}

int BadLength() {
  CryptoSetError(kErrBadParameter, kModDes, 0x40, 0);
  return -1;
}

// Calls fn once per block, in order, which the CBC callbacks rely on to carry their chain. A block
// is read whole before its result is written, so in and out may be the same buffer.
template <class Fn>
int EachBlock(std::size_t length, const std::uint8_t* in, std::uint8_t* out, Fn fn) {
  // Checked before the first block, so a rejected call has written no output and moved no chain.
  // An empty input is rejected as well.
  if (length == 0 || length % 8) return BadLength();
  for (std::size_t i = 0; i < length; i += 8) DesUnpack(fn(DesPack(in + i)), out + i);
  return 0;
}

DesBlock Xor(DesBlock a, DesBlock b) { return {a.low ^ b.low, a.high ^ b.high}; }

// Puts the high word on top, the bit order that shifts in Cfb depend on; Split is the inverse.
std::uint64_t Join(DesBlock b) { return static_cast<std::uint64_t>(b.high) << 32 | b.low; }
DesBlock Split(std::uint64_t v) {
  return {static_cast<std::uint32_t>(v), static_cast<std::uint32_t>(v >> 32)};
}

// Cipher feedback in segments of s bits, taken from the top of each block. The register starts
// from the context's chain, but the chain is not updated, so a second call starts again from the
// same value instead of continuing the message.
int Cfb(const DesContext& context, int s, std::size_t count, const DesBlock* in, DesBlock* out,
        bool decrypt) {
  if (s < 1 || s > 64 || count == 0) {
    CryptoSetError(kErrBadParameter, kModDes, 0x41, 0);
    return -1;
  }
  // Shifting a 64-bit value by 64 is undefined, so s = 64 gets its own case here and where the
  // register is refilled.
  const std::uint64_t mask = s == 64 ? ~0ull : (1ull << s) - 1;
  std::uint64_t reg = Join(context.chain);
  for (std::size_t b = 0; b < count; ++b) {
    const std::uint64_t input = Join(in[b]);
    std::uint64_t output = 0;
    for (int seg = 0; seg < 64 / s; ++seg) {
      // With s = 8 the shifts run 56, 48 and so on down to 0, making eight cipher calls per block.
      const int shift = 64 - s * (seg + 1);
      // Both directions encrypt the register, because decryption needs the same key stream that
      // encryption used.
      const std::uint64_t o = Join(DesEncryptBlock(Split(reg), context.schedule));
      const std::uint64_t x = (input >> shift) & mask;
      const std::uint64_t y = x ^ ((o >> (64 - s)) & mask);
      output |= y << shift;
      // The ciphertext is what feeds back: the input when decrypting, the output when encrypting.
      const std::uint64_t fed = decrypt ? x : y;
      reg = s == 64 ? fed : (reg << s) | fed;
    }
    out[b] = Split(output);
  }
  return 0;
}

}  // namespace

// Freeing wipes every field of the record, not just the round keys: the
// chaining values of a CBC message hold a ciphertext block that, with the
// key length, says more about the message than released memory should. The
// kind stays: it is the record's constant type tag, not key material.
DesContext::~DesContext() {
  Wipe(&size, sizeof(size));
  Wipe(&keyLength, sizeof(keyLength));
  Wipe(&schedule, sizeof(schedule));
  Wipe(&chain, sizeof(chain));
  Wipe(&initialChain, sizeof(initialChain));
}
Des3Context::~Des3Context() {
  Wipe(&size, sizeof(size));
  Wipe(&k1, sizeof(k1));
  Wipe(&k2, sizeof(k2));
  Wipe(&k3, sizeof(k3));
  Wipe(&chain, sizeof(chain));
  Wipe(&initialChain, sizeof(initialChain));
}

// Reads eight bytes big-endian: 01 23 45 67 89 AB CD EF gives high 0x01234567 and low 0x89ABCDEF.
// The casts come before the shifts because a byte promoted to int could be shifted into the sign
// bit.
DesBlock DesPack(const std::uint8_t* b) {
  return {static_cast<std::uint32_t>(b[4]) << 24 | static_cast<std::uint32_t>(b[5]) << 16 |
              static_cast<std::uint32_t>(b[6]) << 8 | b[7],
          static_cast<std::uint32_t>(b[0]) << 24 | static_cast<std::uint32_t>(b[1]) << 16 |
              static_cast<std::uint32_t>(b[2]) << 8 | b[3]};
}

void DesUnpack(DesBlock block, std::uint8_t* b) {
  for (int i = 0; i < 4; ++i) {
    b[i] = static_cast<std::uint8_t>(block.high >> (24 - 8 * i));
    b[4 + i] = static_cast<std::uint8_t>(block.low >> (24 - 8 * i));
  }
}

// Counts whole blocks only: a length of 20 fills two values and the last four bytes are ignored
// without an error. DesUnpackBlocks, in contrast, takes its count in blocks.
void DesPackBlocks(std::size_t length, const std::uint8_t* bytes, DesBlock* values) {
  for (std::size_t i = 0; i < length / 8; ++i) values[i] = DesPack(bytes + 8 * i);
}

void DesUnpackBlocks(std::size_t count, const DesBlock* values, std::uint8_t* bytes) {
  for (std::size_t i = 0; i < count; ++i) DesUnpack(values[i], bytes + 8 * i);
}

DesBlock DesEncryptBlock(DesBlock block, const DesSchedule& schedule) {
  return Crypt(block, schedule, false);
}
DesBlock DesDecryptBlock(DesBlock block, const DesSchedule& schedule) {
  return Crypt(block, schedule, true);
}

namespace {
// The round keys of up to 8 key bytes, padded with zero bytes at the end;
// the number of bytes used.
std::size_t SchedulePadded(DesSchedule& schedule, std::size_t length, const std::uint8_t* key) {
  std::uint8_t padded[8] = {};
  // Key bytes past the eighth are ignored, which lets Des3SetKey pass all that remains of its key
  // for the second part.
  const std::size_t used = length < 8 ? length : 8;
  for (std::size_t i = 0; i < used; ++i) padded[i] = key[i];
  Schedule(schedule, padded);
  // The local copy of the key is cleared before the stack space is reused.
  volatile std::uint8_t* wipe = padded;
  for (std::size_t i = 0; i < 8; ++i) wipe[i] = 0;
  return used;
}
}  // namespace

int DesSetKey(DesContext& context, std::size_t length, const std::uint8_t* key) {
  // A null key is accepted only with length 0, where no byte of it is read.
  if (length && !key) {
    CryptoSetError(kErrBadParameter, kModDes, 0x30, 0);
    return -1;
  }
  // Stores the bytes actually used, 0 to 8, not the length passed in. The chain is left alone, so
  // the IV may be set before or after the key.
  context.keyLength = static_cast<std::int32_t>(SchedulePadded(context.schedule, length, key));
  return 0;
}

int Des3SetKey(Des3Context& context, std::size_t length, const std::uint8_t* key) {
  // The first part must be complete; the rest may be short and is padded with zero bytes. A length
  // of 20 gives k3 four key bytes and four zeros, while 16 or less reuses k1 as k3.
  if (length < 8 || length > 24 || !key) {
    CryptoSetError(kErrBadParameter, kModDes, 0x34, 0);
    return -1;
  }
  SchedulePadded(context.k1, 8, key);
  SchedulePadded(context.k2, length - 8, key + 8);
  if (length > 16)
    SchedulePadded(context.k3, length - 16, key + 16);
  else
    context.k3 = context.k1;
  return 0;
}

int Des3SetSchedules(Des3Context& context, const DesContext* k1, const DesContext* k2,
                     const DesContext* k3) {
  if (!k1 || !k2) {
    CryptoSetError(kErrNullPointer, kModDes, 0x33, 0);
    return -1;
  }
  // The round keys are copied, so the single-key contexts may be freed afterwards. Their chains
  // are not taken over, and a null k3 falls back to k1, the two-key form.
  context.k1 = k1->schedule;
  context.k2 = k2->schedule;
  context.k3 = (k3 ? k3 : k1)->schedule;
  return 0;
}

std::unique_ptr<Des3Context> Des3ContextFromDes(const DesContext* k1, const DesContext* k2,
                                                const DesContext* k3) {
  auto context = std::make_unique<Des3Context>();
  // On failure the new context is freed on return and the error recorded by Des3SetSchedules
  // remains for the caller.
  if (Des3SetSchedules(*context, k1, k2, k3) != 0) return nullptr;
  return context;
}

void DesSetIV(DesContext& context, const std::uint8_t iv[8]) {
  // The ciphers here advance chain only, so initialChain keeps the starting value. To begin a new
  // message the IV has to be set again.
  context.chain = context.initialChain = DesPack(iv);
}
void Des3SetIV(Des3Context& context, const std::uint8_t iv[8]) {
  context.chain = context.initialChain = DesPack(iv);
}

int DesEcbEncrypt(const DesContext& context, std::size_t length, const std::uint8_t* in,
                  std::uint8_t* out) {
  return EachBlock(length, in, out,
                   [&](DesBlock b) { return DesEncryptBlock(b, context.schedule); });
}

int DesEcbDecrypt(const DesContext& context, std::size_t length, const std::uint8_t* in,
                  std::uint8_t* out) {
  return EachBlock(length, in, out,
                   [&](DesBlock b) { return DesDecryptBlock(b, context.schedule); });
}

int DesCbcEncrypt(DesContext& context, std::size_t length, const std::uint8_t* in,
                  std::uint8_t* out) {
  return EachBlock(length, in, out, [&](DesBlock b) {
    // The chain is left at the last ciphertext block, so a message may be split over several calls
    // as long as each part is a multiple of 8 bytes.
    context.chain = DesEncryptBlock(Xor(b, context.chain), context.schedule);
    return context.chain;
  });
}

int DesCbcDecrypt(DesContext& context, std::size_t length, const std::uint8_t* in,
                  std::uint8_t* out) {
  return EachBlock(length, in, out, [&](DesBlock c) {
    const DesBlock p = Xor(DesDecryptBlock(c, context.schedule), context.chain);
    // Replaced only after p has used the previous ciphertext block.
    context.chain = c;
    return p;
  });
}

void DesEcbEncryptBlocks(const DesContext& context, std::size_t count, const DesBlock* in,
                         DesBlock* out) {
  for (std::size_t i = 0; i < count; ++i) out[i] = DesEncryptBlock(in[i], context.schedule);
}
void DesEcbDecryptBlocks(const DesContext& context, std::size_t count, const DesBlock* in,
                         DesBlock* out) {
  for (std::size_t i = 0; i < count; ++i) out[i] = DesDecryptBlock(in[i], context.schedule);
}
// Uses the same chain as the byte form, so both can serve one message. A count of 0 does nothing
// here, whereas the byte form reports an error for length 0.
void DesCbcEncryptBlocks(DesContext& context, std::size_t count, const DesBlock* in,
                         DesBlock* out) {
  for (std::size_t i = 0; i < count; ++i) {
    context.chain = DesEncryptBlock(Xor(in[i], context.chain), context.schedule);
    out[i] = context.chain;
  }
}
void DesCbcDecryptBlocks(DesContext& context, std::size_t count, const DesBlock* in,
                         DesBlock* out) {
  for (std::size_t i = 0; i < count; ++i) {
    // Copied first because writing out[i] destroys the ciphertext when both arrays are the same,
    // and the next block still needs it.
    const DesBlock c = in[i];
    out[i] = Xor(DesDecryptBlock(c, context.schedule), context.chain);
    context.chain = c;
  }
}

int DesCfbEncrypt(const DesContext& context, int s, std::size_t count, const DesBlock* in,
                  DesBlock* out) {
  return Cfb(context, s, count, in, out, false);
}
int DesCfbDecrypt(const DesContext& context, int s, std::size_t count, const DesBlock* in,
                  DesBlock* out) {
  return Cfb(context, s, count, in, out, true);
}

// Encrypts, decrypts and encrypts again. With three equal keys the first two steps cancel, leaving
// single DES.
DesBlock Des3EncryptBlock(DesBlock block, const Des3Context& c) {
  return DesEncryptBlock(DesDecryptBlock(DesEncryptBlock(block, c.k1), c.k2), c.k3);
}
DesBlock Des3DecryptBlock(DesBlock block, const Des3Context& c) {
  // Undoes the three steps of encryption in reverse order, so k3 comes first.
  return DesDecryptBlock(DesEncryptBlock(DesDecryptBlock(block, c.k3), c.k2), c.k1);
}

// ECB has no chaining value to carry, so an empty input is no error: there is
// nothing to do.
int Des3EcbEncrypt(const Des3Context& context, std::size_t length, const std::uint8_t* in,
                   std::uint8_t* out) {
  if (length == 0) return 0;
  return EachBlock(length, in, out, [&](DesBlock b) { return Des3EncryptBlock(b, context); });
}
int Des3EcbDecrypt(const Des3Context& context, std::size_t length, const std::uint8_t* in,
                   std::uint8_t* out) {
  if (length == 0) return 0;
  return EachBlock(length, in, out, [&](DesBlock b) { return Des3DecryptBlock(b, context); });
}

int Des3CbcEncrypt(Des3Context& context, std::size_t length, const std::uint8_t* in,
                   std::uint8_t* out) {
  // Unlike the ECB forms above, an empty input reaches the length check and fails.
  return EachBlock(length, in, out, [&](DesBlock b) {
    context.chain = Des3EncryptBlock(Xor(b, context.chain), context);
    return context.chain;
  });
}

int Des3CbcDecrypt(Des3Context& context, std::size_t length, const std::uint8_t* in,
                   std::uint8_t* out) {
  return EachBlock(length, in, out, [&](DesBlock c) {
    const DesBlock p = Xor(Des3DecryptBlock(c, context), context.chain);
    context.chain = c;
    return p;
  });
}

// Block-value forms: count blocks exactly, in and out may be the same.
void Des3EcbEncryptWords(const Des3Context& context, std::size_t count, const DesBlock* in,
                         DesBlock* out) {
  for (std::size_t i = 0; i < count; ++i) out[i] = Des3EncryptBlock(in[i], context);
}
void Des3EcbDecryptWords(const Des3Context& context, std::size_t count, const DesBlock* in,
                         DesBlock* out) {
  for (std::size_t i = 0; i < count; ++i) out[i] = Des3DecryptBlock(in[i], context);
}
// Chains exactly as the byte form does, on the same field, but has no length to check and returns
// no status.
void Des3CbcEncryptWords(Des3Context& context, std::size_t count, const DesBlock* in,
                         DesBlock* out) {
  for (std::size_t i = 0; i < count; ++i) {
    context.chain = Des3EncryptBlock(Xor(in[i], context.chain), context);
    out[i] = context.chain;
  }
}
void Des3CbcDecryptWords(Des3Context& context, std::size_t count, const DesBlock* in,
                         DesBlock* out) {
  for (std::size_t i = 0; i < count; ++i) {
    // Kept for the chain, since out[i] may overwrite in[i].
    const DesBlock c = in[i];
    out[i] = Xor(Des3DecryptBlock(c, context), context.chain);
    context.chain = c;
  }
}

}  // namespace DOCDRV
