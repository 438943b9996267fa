#include "host/worker_thread_runner.h"

#include "host/host_entries.h"
#include "host/plugin_memory.h"

namespace {

// One record per run, on the host thread's stack, shared with the worker.
// The done flag is the only field written after the start; both threads
// touch it only under the mutex.
struct WorkerRun {
  pthread_t thread{};
  pthread_mutex_t* mutex = nullptr;
  bool done = false;
  void* context = nullptr;
  WorkerFunction work = nullptr;
  WorkerFunction poll = nullptr;

  static void* ThreadMain(void* argument) {
    auto* run = static_cast<WorkerRun*>(argument);
    run->work(run->context);
    run->SetDone();
    return nullptr;
  }
  void SetDone() {
    PluginMutex::Lock(mutex);
    done = true;
    PluginMutex::Unlock(mutex);
  }
  bool IsDone() {
    PluginMutex::Lock(mutex);
    bool result = done;
    PluginMutex::Unlock(mutex);
    return result;
  }
  void Poll() {
    if (poll) poll(context);
  }
  void WaitStep() {
    host::OMBRYieldToZJ();
    PluginSleep(1);
    Poll();
  }
};

}  // namespace

bool RunOnWorkerThread(void* context, WorkerFunction work, WorkerFunction poll, ThreadStarter starter) {
  if (!work) return false;
  WorkerRun run;
  run.context = context;
  run.work = work;
  run.poll = poll;
  PluginMutex::Create(&run.mutex);
  // Without the mutex the done flag could not be shared safely.
  if (!run.mutex) return false;
  if ((starter ? starter : StartThread)(&run.thread, &WorkerRun::ThreadMain, &run) != 0) {
    PluginMutex::Destroy(&run.mutex);
    return false;
  }
  host::OMBRYieldToZJ();
  while (!run.IsDone()) run.WaitStep();
  host::OMBRYieldToZJ();
  run.Poll();
  // Joined before the mutex goes: the worker's last unlock may still be
  // finishing when the host thread has already read the flag.
  pthread_join(run.thread, nullptr);
  PluginMutex::Destroy(&run.mutex);
  return true;
}
