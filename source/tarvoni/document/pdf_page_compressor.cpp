#include "tarvoni/document/pdf_page_compressor.h"

#ifdef __linux__
#include <sched.h>
#endif

#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/drv_exception.h"
#include "foundation/drv_flate_compress.h"

namespace Tarvoni {

namespace {
// Jobs per worker before a submission waits for the oldest: enough to keep
// the workers busy, few enough that plain pages do not pile up.
constexpr std::size_t kJobsPerWorker = 1;
// What compressing beside the caller may hold on top of what compressing on
// the caller's thread holds: the workers' compressor tables and the plain
// and packed buffers of the pages in flight. Small pages get every thread
// the setting allows; big pages, or the best level with its large tables,
// get fewer, so that the writer's memory still follows its output.
constexpr std::size_t kPoolMemory = 3u << 20;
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
#ifdef __linux__
  // The cores this thread may run on, not those of the machine: workers
  // that share the caller's one core only add their tables to its memory.
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof(allowed), &allowed) == 0 && CPU_COUNT(&allowed) > 0) return CPU_COUNT(&allowed);
#endif
  const unsigned cores = std::thread::hardware_concurrency();
  return cores > 0 ? static_cast<std::int32_t>(cores) : 1;
}

bool CPageCompressor::StartWorker() noexcept {
  try {
    m_Workers.emplace_back(&CPageCompressor::WorkerLoop, this);
    return true;
  } catch (...) {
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
    }
    Run(*job);
    {
      std::lock_guard<std::mutex> lock(m_Mutex);
      job->Done = true;
    }
    m_JobDone.notify_all();
  }
}

void CPageCompressor::Run(TJob& job) noexcept {
  // The packed pages live in the workers' heaps: in the caller's, these
  // long-lived blocks would sit between the big short-lived buffers of the
  // pages being built and keep the heap from reusing their room.
  job.Packed = static_cast<std::uint8_t*>(std::malloc(job.PackedCapacity));
  if (!job.Packed) {
    job.Result = DOCDRV::E_OUT_OF_MEMORY;
    return;
  }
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
  // The page keeps only the bytes it needs, in a block of their size.
  if (auto* tight = static_cast<std::uint8_t*>(std::malloc(job.PackedSize ? job.PackedSize : 1))) {
    std::memcpy(tight, job.Packed, job.PackedSize);
    std::free(job.Packed);
    job.Packed = tight;
  }
}

std::int32_t CPageCompressor::Apply(TJob& job) noexcept {
  DOCDRV::CStreamObj& stream = *job.Stream;
  if (job.Result < 0) {
    stream.AdoptBuffer(&job.Plain, job.PlainSize);
    return job.Result;
  }
  stream.AdoptBuffer(&job.Packed, job.PackedSize);
  stream.Filters().PushFront(DOCDRV::dfFlateDecode);
  stream.ClosedPageLevel = job.Level;
  return 0;
}

void CPageCompressor::Settle(DOCDRV::CStreamObj& stream) noexcept {
  if (m_Spill) stream.OfferToSpill(*m_Spill);
}

std::int32_t CPageCompressor::ApplyFront(bool wait) {
  TJob* job = m_Jobs.front().get();
  {
    std::unique_lock<std::mutex> lock(m_Mutex);
    if (wait) m_JobDone.wait(lock, [job] { return job->Done; });
    else if (!job->Done) return 1;
  }
  const std::int32_t result = Apply(*job);
  if (result == 0) Settle(*job->Stream);
  m_JobBytes -= job->Bytes;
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
    Settle(*stream);
    return 0;
  }
  std::int32_t failure = 0;
  const std::size_t maxWorkers = static_cast<std::size_t>(threads - 1);
  // Page content packs to a fraction of its size; a page that does not is
  // compressed again into a buffer of the worst case by the worker.
  const std::uint32_t packedCapacity = stream->GetSize() / 2 + 64;
  const std::size_t jobBytes = static_cast<std::size_t>(stream->GetCapacity()) + packedCapacity;
  const std::size_t tableBytes = DOCDRV::FlateCompressorMemory(level);
  auto poolBytes = [&](std::size_t workers) { return workers * tableBytes + m_JobBytes + jobBytes; };
  // Workers are added only when the caller would otherwise wait for the
  // oldest page and the memory allows: the pool grows to what the pace of
  // the caller needs, since every worker holds its tables and a page in work.
  while (!m_Jobs.empty() &&
         (m_Jobs.size() >= m_Workers.size() * kJobsPerWorker || poolBytes(m_Workers.size()) > kPoolMemory)) {
    std::int32_t result = ApplyFront(false);
    if (result > 0) {
      const bool roomForWorker = m_Jobs.size() >= m_Workers.size() * kJobsPerWorker &&
                                 m_Workers.size() < maxWorkers && poolBytes(m_Workers.size() + 1) <= kPoolMemory;
      if (roomForWorker && StartWorker()) break;
      result = ApplyFront(true);
    }
    if (result < 0 && failure == 0) failure = result;
  }
  std::unique_ptr<TJob> job(new TJob());
  job->Stream = stream;
  job->Level = level;
  job->Bytes = jobBytes;
  job->PackedCapacity = packedCapacity;
  stream->DetachBuffer(job->Plain, job->PlainSize);
  stream->SetPosition(0);
  TJob* queued = job.get();
  try {
    m_Jobs.push_back(std::move(job));
  } catch (...) {
    stream->AdoptBuffer(&queued->Plain, queued->PlainSize);
    throw;
  }
  m_JobBytes += jobBytes;
  {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Waiting.push_back(queued);
  }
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
  m_JobBytes = 0;
}

} // namespace Tarvoni
