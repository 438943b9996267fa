#pragma once
// The random source of the toolkit: one process-wide pool (see
// random_pool.h) behind a lock. Every draw of random numbers (nonces, prime
// candidates, salts of the toolkit's own keys) comes through RandBytes.
//
// A pool that is not yet seeded is seeded on first use with three clock
// samples and, through the first seeding hook, with bytes of the operating
// system's cryptographic source credited in full. The clock alone is never
// trusted: the pool's buffer is filled from the system source and every
// output is XORed with fresh system bytes.

#include <cstddef>
#include <cstdint>

namespace DOCDRV {

// 0 when length random bytes were written; -1 with the error word set
// (module 3) when the pool cannot be seeded or the system source fails.
int RandBytes(std::uint8_t* out, std::size_t length);
// Creates the pool when there is none (2048 bytes, threshold 256) and mixes
// in clock samples and the hooks' material; 0 or -1.
int RandSeedFromClock();
// Mixes the record {0, clock(), 0} into the pool with a credit of 12.
int RandClockSample();
// Hook A mixes 32 bytes of the system source with a credit of 256; hook B
// is a place for a further source and does nothing.
int RandSeedHookA();
int RandSeedHookB();
// Caller material, credited with its length or the given credit; the pool
// must exist ("random pool is empty" otherwise).
int RandAddSeed(const void* bytes, int length);
int RandAddSeedWithEntropy(const void* bytes, int length, double credit);
// Wipes and frees the pool; the next draw creates and seeds a new one.
void RandPoolRelease();
// The process pool's entropy estimate in bytes and whether it has been
// seeded (for tests and diagnostics); -1 and false without a pool.
double RandPoolEstimate();
bool RandPoolSeeded();

}  // namespace DOCDRV
