/*
 * Hands out random bytes from one process-wide CRandomPool, seeding it on the first draw that
 * finds it unseeded. Apart from RandSeedHookB, the public functions run under one mutex, and the
 * helpers ending in Locked expect it to be held already. Material can be mixed in only once a pool
 * exists, so seeding creates the pool first.
 */
#include "crypto/random/rand_bytes.h"

#include <ctime>
#include <mutex>

#include "crypto/drv_random.h"
#include "crypto/error/crypto_error.h"
#include "crypto/random/random_pool.h"

namespace DOCDRV {

namespace {

constexpr int kRandPoolSize = 2048;
constexpr double kRandPoolThreshold = 256;
constexpr std::uint32_t kLocRandBytes = 0x10, kLocRandSeed = 0x20;

std::mutex& RandLock() {
  static std::mutex lock;
  return lock;
}

CRandomPool& ProcessPool() {
  static CRandomPool pool;
  return pool;
}

// Volatile writes, because a plain fill of a buffer that is not read again may be optimised away.
void WipeSeed(void* p, std::size_t n) {
  volatile std::uint8_t* v = static_cast<volatile std::uint8_t*>(p);
  while (n--) *v++ = 0;
}

// The unlocked steps; the public functions take the lock once.
int ClockSampleLocked() {
  const std::uint32_t sample[3] = {0, static_cast<std::uint32_t>(std::clock()), 0};
  return ProcessPool().AddEntropy(sample, sizeof(sample), 12);
}

int HookALocked() {
  std::uint8_t seed[32];
  if (!SecureRandomBytes(seed, sizeof(seed))) {
    CryptoSetError(kErrBadState, kModRand, kLocRandSeed, 0);
    return -1;
  }
  const int result = ProcessPool().AddEntropy(seed, sizeof(seed), 256);
  WipeSeed(seed, sizeof(seed));
  return result;
}

int SeedLocked() {
  CRandomPool& pool = ProcessPool();
  if (!pool.IsAllocated() && pool.Init(kRandPoolSize, kRandPoolThreshold) != 0) return -1;
  // On a new pool the credits add up to 12 + 12 + 256 + 12 = 292, past the threshold of 256; the
  // clock samples alone would reach 36.
  if (ClockSampleLocked() != 0 || RandSeedHookB() != 0 || ClockSampleLocked() != 0 ||
      HookALocked() != 0 || ClockSampleLocked() != 0)
    return -1;
  return 0;
}

}  // namespace

int RandBytes(std::uint8_t* out, std::size_t length) {
  // Read takes an int: a larger length could turn negative there, count as 0 and report success
  // with out unfilled.
  if (length > 0x7FFFFFFF) {
    CryptoSetError(kErrBadParameter, kModRand, kLocRandBytes, 0);
    return -1;
  }
  std::lock_guard<std::mutex> guard(RandLock());
  CRandomPool& pool = ProcessPool();
  // Only an unseeded pool gives a negative value; one drained to an estimate of 0 gives 0 and is
  // not seeded again.
  if (pool.EntropyBits() < 0 && SeedLocked() != 0) return -1;
  return pool.Read(out, static_cast<int>(length));
}

int RandSeedFromClock() {
  std::lock_guard<std::mutex> guard(RandLock());
  return SeedLocked();
}

int RandClockSample() {
  std::lock_guard<std::mutex> guard(RandLock());
  return ClockSampleLocked();
}

int RandSeedHookA() {
  std::lock_guard<std::mutex> guard(RandLock());
  return HookALocked();
}

// SeedLocked calls this with the mutex held, so it must not take RandLock, which is not recursive.
int RandSeedHookB() { return 0; }

int RandAddSeed(const void* bytes, int length) {
  return RandAddSeedWithEntropy(bytes, length, length);
}

int RandAddSeedWithEntropy(const void* bytes, int length, double credit) {
  std::lock_guard<std::mutex> guard(RandLock());
  return ProcessPool().AddEntropy(bytes, length, credit);
}

void RandPoolRelease() {
  std::lock_guard<std::mutex> guard(RandLock());
  ProcessPool().Clear();
}

double RandPoolEstimate() {
  std::lock_guard<std::mutex> guard(RandLock());
  return ProcessPool().IsAllocated() ? ProcessPool().Estimate() : -1;
}

bool RandPoolSeeded() {
  std::lock_guard<std::mutex> guard(RandLock());
  return ProcessPool().Seeded();
}

}  // namespace DOCDRV
