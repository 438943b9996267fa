/*
 * Keeps a byte buffer stirred with SHA-1 and XORs it over fresh system bytes to produce output.
 * Init fills the buffer, AddEntropy hashes material into it and raises an estimate, and Read
 * refuses until that estimate has once reached the threshold. Mixing and reading share one
 * position; it and the size are multiples of 20, which keeps each 20-byte step inside the buffer.
 * The class takes no lock, so callers must serialise their calls.
 */
#include "crypto/random/random_pool.h"

#include <cstring>

#include "crypto/drv_random.h"
#include "crypto/drv_sha.h"
#include "crypto/error/crypto_error.h"

namespace DOCDRV {

namespace {

constexpr std::uint32_t kErrPoolEmpty = 769, kErrNotSeeded = 770;
constexpr int kChunk = 20;

void Wipe(void* p, std::size_t n) {
  volatile std::uint8_t* v = static_cast<volatile std::uint8_t*>(p);
  while (n--) *v++ = 0;
}

}  // namespace

int CRandomPool::Init(int size, double threshold) {
  if (size < 100) size = 100;
  // 2048 % 20 is 8, so 12 is added. A multiple of 20 also divides into whole 32-bit words in
  // groups of five, as the stirring in Read needs.
  if (size % kChunk) size += kChunk - size % kChunk;
  std::vector<std::uint8_t> pool(static_cast<std::size_t>(size));
  if (!SecureRandomBytes(pool.data(), pool.size())) {
    // A failed Init drops an earlier pool too, along with its seeded state.
    Clear();
    CryptoSetError(kErrMemory, kModRand, 35, 0);
    return -1;
  }
  if (!m_Pool.empty()) Wipe(m_Pool.data(), m_Pool.size());
  m_Pool.swap(pool);
  // Position, estimate and seeded flag survive a second Init; they are only brought within the new
  // size.
  if (m_Position >= size) m_Position = 0;
  if (m_Estimate > size) m_Estimate = size;
  m_Threshold = threshold;
  return 0;
}

// Each time the position wraps to 0 the whole pool is inverted, so the next round starts from
// different bytes.
void CRandomPool::Advance() {
  m_Position = (m_Position + kChunk) % Size();
  if (m_Position == 0)
    for (std::uint8_t& b : m_Pool) b = static_cast<std::uint8_t>(~b);
}

void CRandomPool::MixChunk(const std::uint8_t* chunk, std::size_t length) {
  const int size = Size();
  CSHA1 sha;
  // The hash covers the 20 bytes before the position (the pool's last 20 at position 0), 64 bytes
  // from the position on, wrapping at the end, and then the new material. The digest is XORed in,
  // so the old contents still count.
  const int before = m_Position == 0 ? size - kChunk : m_Position - kChunk;
  sha.Update(&m_Pool[static_cast<std::size_t>(before)], kChunk);
  for (int i = 0; i < 64; ++i) sha.Update(&m_Pool[static_cast<std::size_t>((m_Position + i) % size)], 1);
  sha.Update(chunk, length);
  std::uint8_t digest[CSHA1::kDigestSize];
  sha.Final(digest);
  for (int i = 0; i < kChunk; ++i) m_Pool[static_cast<std::size_t>(m_Position + i)] ^= digest[i];
  Wipe(digest, sizeof(digest));
  Advance();
}

int CRandomPool::AddEntropy(const void* data, int length, double credit) {
  if (m_Pool.empty()) {
    CryptoSetError(kErrPoolEmpty, kModRand, 32, 0);
    return -1;
  }
  const auto* p = static_cast<const std::uint8_t*>(data);
  // 32 bytes go in as chunks of 20 and 12; the short one still moves the position by 20.
  for (int at = 0; p && at < length; at += kChunk)
    MixChunk(p + at, static_cast<std::size_t>(length - at < kChunk ? length - at : kChunk));
  m_Estimate += credit;
  if (m_Estimate > Size()) m_Estimate = Size();
  if (m_Estimate < 0) m_Estimate = 0;
  // The flag is set here and never taken back by a falling estimate; only Clear resets it.
  if (m_Estimate >= m_Threshold) m_Seeded = true;
  return 0;
}

int CRandomPool::Read(std::uint8_t* out, int length) {
  if (m_Pool.empty()) {
    CryptoSetError(kErrPoolEmpty, kModRand, 33, 0);
    return -1;
  }
  if (!m_Seeded) {
    CryptoSetError(kErrNotSeeded, kModRand, 33, 0);
    return -1;
  }
  // A read of nothing still stirs the pool: every read, whatever its
  // length, moves the pool on, so two states never follow one another
  // unchanged. A negative length reads nothing and credits nothing.
  if (length < 0) length = 0;
  if (length > 0 && !out) {
    CryptoSetError(kErrNullPointer, kModRand, 33, 0);
    return -1;
  }
  // The system's bytes first: whatever the pool adds cannot make them weaker.
  if (length > 0 && !SecureRandomBytes(out, static_cast<std::size_t>(length))) {
    // Nothing in the pool has changed yet, so a failed read leaves its state as it was.
    CryptoSetError(kErrBadState, kModRand, 33, 0);
    return -1;
  }
  const int size = Size();
  std::uint8_t digest[CSHA1::kDigestSize];
  Sha1Digest(size < 256 ? size : 256, m_Pool.data(), digest);
  // Stir: every 32-bit word takes in the digest and an earlier word.
  const int words = size / 4;
  // Copying with memcpy avoids alignment and aliasing trouble when bytes are handled as words.
  auto word = [&](int i) -> std::uint32_t {
    std::uint32_t w;
    std::memcpy(&w, &m_Pool[static_cast<std::size_t>(4 * i)], 4);
    return w;
  };
  auto put = [&](int i, std::uint32_t w) { std::memcpy(&m_Pool[static_cast<std::size_t>(4 * i)], &w, 4); };
  std::uint32_t d[5];
  std::memcpy(d, digest, sizeof(d));
  // The first five words draw on the last five, which are still unstirred. Each later word takes
  // the already stirred word five places back, so changes carry through to the end. With 2060
  // bytes there are 515 words and the last group starts at 510.
  put(0, word(0) ^ d[4] ^ word(words - 1));
  put(1, word(1) ^ d[0] ^ word(words - 4));
  put(2, word(2) ^ d[2] ^ word(words - 2));
  put(3, word(3) ^ d[1] ^ word(words - 3));
  put(4, word(4) ^ d[3] ^ word(words - 5));
  for (int i = 5; i + 4 < words; i += 5) {
    put(i, word(i) ^ word(i - 5) ^ d[3]);
    put(i + 1, word(i + 1) ^ word(i - 4) ^ d[2]);
    put(i + 2, word(i + 2) ^ word(i - 3) ^ d[1]);
    put(i + 3, word(i + 3) ^ word(i - 2) ^ d[0]);
    put(i + 4, word(i + 4) ^ word(i - 1) ^ d[4]);
  }
  {
    // The last 128 bytes, or the whole pool when it is smaller: a pool of
    // 100 or 120 bytes has no 128 bytes to take, and starting 128 bytes
    // before its end would read memory in front of it.
    const int tail = size < 128 ? size : 128;
    Sha1Digest(tail, m_Pool.data() + (size - tail), digest);
  }
  for (int at = 0; at < length; at += kChunk) {
    const int n = length - at < kChunk ? length - at : kChunk;
    for (int i = 0; i < n; ++i) {
      std::uint8_t& b = m_Pool[static_cast<std::size_t>(m_Position + i)];
      out[at + i] ^= b;
      // Changes the pool byte just used, so the value that went into the output does not stay
      // behind.
      b ^= digest[i];
    }
    // A read of 50 bytes moves the position by 60. Unlike Advance, wrapping here does not invert
    // the pool.
    m_Position = (m_Position + kChunk) % size;
  }
  const std::uint32_t w = static_cast<std::uint32_t>(words);
  for (int i = 0; i < words; ++i) put(i, word(i) ^ w);
  Wipe(digest, sizeof(digest));
  Wipe(d, sizeof(d));
  m_Estimate -= length;
  // An estimate of 0 does not stop later reads, since Read checks only the seeded flag.
  if (m_Estimate < 0) m_Estimate = 0;
  return 0;
}

int CRandomPool::EntropyBits() const {
  if (!m_Seeded) {
    CryptoSetError(kErrNotSeeded, kModRand, 34, 0);
    return -1;
  }
  return static_cast<int>(m_Estimate * 8);
}

void CRandomPool::Clear() {
  if (!m_Pool.empty()) Wipe(m_Pool.data(), m_Pool.size());
  // Swapping with an empty vector releases the storage, where clear() would keep the capacity.
  std::vector<std::uint8_t>().swap(m_Pool);
  m_Position = 0;
  m_Seeded = false;
  m_Estimate = m_Threshold = 0;
}

}  // namespace DOCDRV
