#pragma once
// The toolkit's random pool: a buffer stirred with SHA-1 on every input and
// output, with an entropy estimate that must reach a threshold once before
// the pool gives out bytes. It is filled from the operating system's
// cryptographic source and every output is XORed with fresh bytes of that
// source, so the pool never weakens what the system gives.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace DOCDRV {

class CRandomPool {
 public:
  // size below 100 becomes 100, other sizes the next multiple of 20. 0, or
  // -1 when the system source fails (no pool then). The pool is worked in
  // 20-byte steps from a position that is a multiple of 20, so a size such
  // as 2048 is raised too (to 2060): a last step at 2040 would run past the
  // end of a 2048-byte pool.
  int Init(int size, double threshold);
  // Mixes data in, 20 bytes at a time, and credits the estimate (capped at
  // the pool size). -1 without a pool.
  int AddEntropy(const void* data, int length, double credit);
  // -1 without a pool or before the estimate reached the threshold once.
  // Every read stirs the pool, one of no bytes too.
  int Read(std::uint8_t* out, int length);
  // The estimate in bits once seeded, else -1.
  int EntropyBits() const;
  bool IsAllocated() const { return !m_Pool.empty(); }
  // Wipes and frees the pool; every field back to zero.
  void Clear();

  int Size() const { return static_cast<int>(m_Pool.size()); }
  int Position() const { return m_Position; }
  double Estimate() const { return m_Estimate; }
  bool Seeded() const { return m_Seeded; }

  ~CRandomPool() { Clear(); }

 private:
  // The tests compare the pool's bytes with the steps each call must take.
  friend struct RandomPoolInspector;

  void MixChunk(const std::uint8_t* chunk, std::size_t length);
  void Advance();

  std::vector<std::uint8_t> m_Pool;
  int m_Position = 0;
  bool m_Seeded = false;
  double m_Estimate = 0, m_Threshold = 0;
};

}  // namespace DOCDRV
