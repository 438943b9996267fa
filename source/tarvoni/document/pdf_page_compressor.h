#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "foundation/drv_compr_stream.h"
#include "foundation/drv_spill_file.h"

namespace Tarvoni {

// Compresses the content of closed pages while the caller builds the next
// ones. A submitted stream hands its plain data to a job (it is empty until
// the job's result is applied), so a worker never shares memory with the
// document; results are applied on the caller's thread only, by Collect,
// Finish and the submission that finds the queue full. The bytes are those
// of CComprStream::Compress at the same level, whichever thread made them.
class CPageCompressor {
 public:
  CPageCompressor() = default;
  CPageCompressor(const CPageCompressor&) = delete;
  CPageCompressor& operator=(const CPageCompressor&) = delete;
  ~CPageCompressor();  // waits for the running jobs and joins the threads

  // The number of threads that work on a document, the caller's included:
  // 0 means the number of cores the caller may run on, 1 compresses on the
  // caller's thread.
  void SetThreads(std::int32_t count) noexcept { m_Threads = count < 0 ? 0 : count; }
  std::int32_t Threads() const noexcept;
  // The file that compressed pages are offered to once they are in, or null
  // to keep them in memory (not owned; it outlives the streams it holds).
  void SetSpillFile(DOCDRV::CSpillFile* file) noexcept { m_Spill = file; }

  // Compresses the stream at the level (1 to 3) now or on a worker; the
  // stream's ClosedPageLevel tells the level once the data is in. Returns 0
  // or the error of the compression or of a result applied meanwhile.
  std::int32_t Submit(DOCDRV::CStreamObj* stream, std::int32_t level);
  // Applies the results that are ready, in order, without waiting.
  std::int32_t Collect();
  // Waits for every job and applies the results.
  std::int32_t Finish();
  // Waits for every job and drops the results: the streams are going away.
  void Discard() noexcept;
  bool HasJobs() const noexcept { return !m_Jobs.empty(); }
  // The worker threads started so far (they stay until the compressor goes).
  std::size_t Workers() const noexcept { return m_Workers.size(); }

 private:
  struct TJob {
    DOCDRV::CStreamObj* Stream = nullptr;
    std::int32_t Level = 0;
    std::uint8_t* Plain = nullptr;
    std::uint32_t PlainSize = 0;
    std::uint8_t* Packed = nullptr;
    std::uint32_t PackedSize = 0;
    std::uint32_t PackedCapacity = 0;
    std::int32_t Result = 0;
    std::size_t Bytes = 0;  // what the job holds, for the pool's memory
    bool Done = false;  // guarded by m_Mutex
    ~TJob();
  };

  bool StartWorker() noexcept;
  void WorkerLoop();
  static void Run(TJob& job) noexcept;
  // Gives the stream its compressed data, or its plain data back on failure.
  static std::int32_t Apply(TJob& job) noexcept;
  std::int32_t ApplyFront(bool wait);
  // A page whose compressed content is in may leave memory.
  void Settle(DOCDRV::CStreamObj& stream) noexcept;

  std::int32_t m_Threads = 0;
  DOCDRV::CSpillFile* m_Spill = nullptr;
  std::deque<std::unique_ptr<TJob>> m_Jobs;  // submission order; the caller's thread only
  std::size_t m_JobBytes = 0;                // held by m_Jobs; the caller's thread only
  std::mutex m_Mutex;
  std::condition_variable m_WorkReady;
  std::condition_variable m_JobDone;
  std::deque<TJob*> m_Waiting;  // not started yet; guarded by m_Mutex
  bool m_Stop = false;          // guarded by m_Mutex
  std::vector<std::thread> m_Workers;
};

} // namespace Tarvoni
