#pragma once

#include <cstdint>
#include <string>

#include "foundation/drv_stream.h"

namespace DOCDRV {

// A place that holds the finished bytes of streams outside memory (the
// document's spill file, or the input file a stream was copied from).
class CByteStore {
 public:
  virtual ~CByteStore() = default;
  // Reads size bytes from the offset into out; 0 or a negative engine error code.
  virtual std::int32_t Get(std::int64_t offset, std::uint8_t* out, std::uint32_t size) = 0;
};

// A temporary file that takes finished stream data out of memory: once the
// bytes handed to it add up to more than its budget, each further block is
// written to the file and read back when it is needed again. The file is
// made on the first block that goes out (in the given folder, or where the
// system keeps temporary files) and removed when the object goes. Used on
// one thread only.
class CSpillFile : public CByteStore {
 public:
  explicit CSpillFile(std::string folder = std::string(), std::uint64_t budget = kDefaultBudget)
      : m_Folder(std::move(folder)), m_Budget(budget) {}
  CSpillFile(const CSpillFile&) = delete;
  CSpillFile& operator=(const CSpillFile&) = delete;

  // What stays in memory before blocks go out: enough for small documents
  // never to touch the disk, little against the room a large one needs.
  static constexpr std::uint64_t kDefaultBudget = 1u << 20;

  // Counts size bytes against the budget: false while they may stay in memory.
  bool ShouldSpill(std::uint32_t size) noexcept;
  // Counts size bytes against the budget, also when the file failed (data
  // that can be read again elsewhere leave memory all the same).
  bool PastBudget(std::uint32_t size) noexcept {
    m_Offered += size;
    return m_Offered > m_Budget;
  }
  // Writes the bytes at the end of the file; their offset, or a negative
  // engine error code.
  std::int64_t Put(const std::uint8_t* data, std::uint32_t size);
  // Reads size bytes from the offset into out; 0 or a negative engine error code.
  std::int32_t Get(std::int64_t offset, std::uint8_t* out, std::uint32_t size) override;

  std::uint64_t Budget() const noexcept { return m_Budget; }
  // Bytes written to the file so far.
  std::uint64_t Spilled() const noexcept { return static_cast<std::uint64_t>(m_End); }

 private:
  std::string m_Folder;
  std::uint64_t m_Budget;
  std::uint64_t m_Offered = 0;  // bytes counted against the budget
  std::int64_t m_End = 0;       // the file's length
  bool m_Failed = false;        // the file could not be made: everything stays in memory
  CStream m_File;
};

} // namespace DOCDRV
