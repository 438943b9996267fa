#include "tarvoni/document/pdf_page_compressor.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/drv_exception.h"
#include "foundation/drv_flate_compress.h"

namespace Tarvoni {

namespace {
// Jobs per allowed worker before a submission waits for the oldest: enough
// to keep the workers busy, few enough that plain pages do not pile up.
constexpr std::size_t kJobsPerWorker = 1;
} // namespace

CPageCompressor::TJob::~TJob() {
  std::free(Plain);
  std::free(Packed);
}

CPageCompressor::~CPageCompressor() {
  Discard();
  {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Stop = true;
  }
  m_WorkReady.notify_all();
  for (std::thread& worker : m_Workers) worker.join();
}

std::int32_t CPageCompressor::Threads() const noexcept {
  if (m_Threads > 0) return m_Threads;
  const unsigned cores = std::thread::hardware_concurrency();
  return cores > 0 ? static_cast<std::int32_t>(cores) : 1;
}

bool CPageCompressor::StartWorker() noexcept {
  {
    // A worker counts as idle from its start, so that the next submission
    // does not start another one for the same job.
    std::lock_guard<std::mutex> lock(m_Mutex);
    ++m_Idle;
  }
  try {
    m_Workers.emplace_back(&CPageCompressor::WorkerLoop, this);
    return true;
  } catch (...) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    --m_Idle;
    return false;
  }
}

void CPageCompressor::WorkerLoop() {
  for (;;) {
    TJob* job = nullptr;
    {
      std::unique_lock<std::mutex> lock(m_Mutex);
      m_WorkReady.wait(lock, [this] { return m_Stop || !m_Waiting.empty(); });
      if (m_Waiting.empty()) return;  // stopping
      job = m_Waiting.front();
      m_Waiting.pop_front();
      --m_Idle;
    }
    Run(*job);
    {
      std::lock_guard<std::mutex> lock(m_Mutex);
      job->Done = true;
      ++m_Idle;
    }
    m_JobDone.notify_all();
  }
}

void CPageCompressor::Run(TJob& job) noexcept {
  // The output buffer comes from the caller's thread, so that the pages'
  // memory stays in its heap instead of spreading over the workers' arenas.
  std::int32_t produced =
      DOCDRV::FlateCompressInto(job.Plain, job.PlainSize, job.Level, job.Packed, job.PackedCapacity);
  if (produced == 0) {
    // Data that does not compress: a buffer of the worst case size.
    std::free(job.Packed);
    job.Packed = nullptr;
    std::uint32_t capacity = 0, size = 0;
    produced = DOCDRV::FlateCompressBuffer(job.Plain, job.PlainSize, job.Level, &job.Packed, &size, &capacity);
    if (produced == 0) produced = static_cast<std::int32_t>(size);
  }
  job.Result = produced < 0 ? produced : 0;
  if (produced < 0) return;
  job.PackedSize = static_cast<std::uint32_t>(produced);
  std::free(job.Plain);
  job.Plain = nullptr;
}

std::int32_t CPageCompressor::Apply(TJob& job) noexcept {
  DOCDRV::CStreamObj& stream = *job.Stream;
  if (job.Result < 0) {
    stream.AdoptBuffer(&job.Plain, job.PlainSize);
    return job.Result;
  }
  // The page keeps only the bytes it needs, in a block of their size: the
  // worst-case buffer is then free for the next page as a whole.
  if (auto* tight = static_cast<std::uint8_t*>(std::malloc(job.PackedSize ? job.PackedSize : 1))) {
    std::memcpy(tight, job.Packed, job.PackedSize);
    std::free(job.Packed);
    job.Packed = tight;
  }
  stream.AdoptBuffer(&job.Packed, job.PackedSize);
  stream.Filters().PushFront(DOCDRV::dfFlateDecode);
  stream.ClosedPageLevel = job.Level;
  return 0;
}

std::int32_t CPageCompressor::ApplyFront(bool wait) {
  TJob* job = m_Jobs.front().get();
  {
    std::unique_lock<std::mutex> lock(m_Mutex);
    if (wait) m_JobDone.wait(lock, [job] { return job->Done; });
    else if (!job->Done) return 1;
  }
  const std::int32_t result = Apply(*job);
  m_Jobs.pop_front();
  return result;
}

std::int32_t CPageCompressor::Submit(DOCDRV::CStreamObj* stream, std::int32_t level) {
  const std::int32_t threads = Threads();
  // Without a thread of its own the page is compressed here.
  if (threads <= 1 || (m_Workers.empty() && !StartWorker())) {
    const std::int32_t result = stream->Compress(level, true);
    if (result < 0) return result;
    stream->ClosedPageLevel = level;
    return 0;
  }
  std::int32_t failure = 0;
  const std::size_t workers = static_cast<std::size_t>(threads - 1);
  while (m_Jobs.size() >= workers * kJobsPerWorker) {
    const std::int32_t result = ApplyFront(true);
    if (result < 0 && failure == 0) failure = result;
  }
  std::unique_ptr<TJob> job(new TJob());
  job->Stream = stream;
  job->Level = level;
  job->PackedCapacity = DOCDRV::FlateCompressEstimate(stream->GetSize());
  job->Packed = static_cast<std::uint8_t*>(std::malloc(job->PackedCapacity));
  if (!job->Packed) return failure < 0 ? failure : DOCDRV::E_OUT_OF_MEMORY;
  stream->DetachBuffer(job->Plain, job->PlainSize);
  stream->SetPosition(0);
  TJob* queued = job.get();
  try {
    m_Jobs.push_back(std::move(job));
  } catch (...) {
    stream->AdoptBuffer(&queued->Plain, queued->PlainSize);
    throw;
  }
  bool busy;
  {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Waiting.push_back(queued);
    busy = m_Waiting.size() > m_Idle + 1;
  }
  // Workers are started only while the ones there are fall behind by more
  // than a page: a caller that builds pages slower than they are compressed
  // needs one, and every thread holds compressor tables and a page in work.
  if (busy && m_Workers.size() < workers) (void)StartWorker();
  m_WorkReady.notify_one();
  return failure;
}

std::int32_t CPageCompressor::Collect() {
  std::int32_t failure = 0;
  while (!m_Jobs.empty()) {
    const std::int32_t result = ApplyFront(false);
    if (result > 0) break;  // the oldest is still running
    if (result < 0 && failure == 0) failure = result;
  }
  return failure;
}

std::int32_t CPageCompressor::Finish() {
  std::int32_t failure = 0;
  while (!m_Jobs.empty()) {
    const std::int32_t result = ApplyFront(true);
    if (result < 0 && failure == 0) failure = result;
  }
  return failure;
}

void CPageCompressor::Discard() noexcept {
  {
    // Jobs not started are dropped; running ones are waited for.
    std::unique_lock<std::mutex> lock(m_Mutex);
    for (TJob* waiting : m_Waiting) waiting->Done = true;
    m_Waiting.clear();
    m_JobDone.wait(lock, [this] {
      for (const std::unique_ptr<TJob>& job : m_Jobs)
        if (!job->Done) return false;
      return true;
    });
  }
  m_Jobs.clear();
}

} // namespace Tarvoni
