// Memory, mutexes, worker threads and thread naming of the plug-in layer.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "host/plugin_memory.h"

namespace plugin_memory_test {

namespace {

// Checks the plug-in's helpers for memory, mutexes, threads, thread names and sleeping by calling
// them directly, without a host. Allocation must refuse bad sizes and return zeroed memory, and
// freeing or destroying through a field must set that field to null. The thread naming keeps
// process-wide state, so its two tests depend on their order and on ResetThreadNamingForTesting.
TEST(PluginAlloc, RefusesSizesOutsideTheValidatedRange) {
  EXPECT_EQ(PluginAlloc(0), nullptr);
  EXPECT_EQ(PluginAlloc(-1), nullptr);
  EXPECT_EQ(PluginAlloc(0x80000000LL), nullptr);
  EXPECT_EQ(PluginAlloc(1LL << 32), nullptr);
  // Cut to 32 bits this size would be 1 and look valid, so the range check has to see the full
  // 64-bit value.
  EXPECT_EQ(PluginAlloc((1LL << 32) + 1), nullptr);
  auto* one = static_cast<unsigned char*>(PluginAlloc(1));
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(one[0], 0);
  void* field = one;
  PluginFreeField(&field);
  EXPECT_EQ(field, nullptr);
  // The field is already null, so a second free must do nothing.
  PluginFreeField(&field);
}

TEST(PluginMutex, NullMutexIsIgnoredAndCreatedOnesWork) {
  PluginMutex::Lock(nullptr);
  PluginMutex::Unlock(nullptr);
  pthread_mutex_t* mutex = nullptr;
  PluginMutex::Destroy(&mutex);
  PluginMutex::Create(&mutex);
  ASSERT_NE(mutex, nullptr);
  PluginMutex::Lock(mutex);
  PluginMutex::Unlock(mutex);
  PluginMutex::Destroy(&mutex);
  EXPECT_EQ(mutex, nullptr);
}

TEST(StartThread, RunsTheRoutineWithATwoMegabyteStack) {
  struct Job {
    pthread_mutex_t* mutex = nullptr;
    bool done = false;
    std::size_t stack = 0;
  } job;
  PluginMutex::Create(&job.mutex);
  pthread_t thread;
  // The plus sign turns the lambda into a plain function pointer; it can capture nothing, so the
  // job travels through the void argument.
  auto worker = +[](void* argument) -> void* {
    auto* j = static_cast<Job*>(argument);
    pthread_attr_t attributes;
    pthread_getattr_np(pthread_self(), &attributes);
    std::size_t size = 0;
    pthread_attr_getstacksize(&attributes, &size);
    pthread_attr_destroy(&attributes);
    PluginMutex::Lock(j->mutex);
    j->stack = size;
    j->done = true;
    PluginMutex::Unlock(j->mutex);
    return nullptr;
  };
  ASSERT_EQ(StartThread(&thread, worker, &job), 0);
  // done is read under the same mutex that the worker holds while writing it, so once it is true
  // the stack size is visible too.
  for (bool done = false; !done;) {
    PluginSleep(1);
    PluginMutex::Lock(job.mutex);
    done = job.done;
    PluginMutex::Unlock(job.mutex);
  }
  // Joining comes before Destroy because the worker may still be inside its Unlock when done is
  // first seen as true.
  pthread_join(thread, nullptr);
  PluginMutex::Destroy(&job.mutex);
  EXPECT_EQ(job.stack, kWorkerStackSize);
}

// Runs before the test below, and leaves the naming as it found it.
// A name the system refuses (over 15 bytes) leaves the thread's name as it was.
TEST(SetCurrentThreadName, NamesTheSystemRefusesLeaveTheThreadUnnamed) {
  ResetThreadNamingForTesting();
  SetThreadNamingLibraryForTesting("libc.so.6");
  // The first name has 14 bytes and fits the limit of 15; the second has 25 and is refused.
  struct { std::string Name; bool Taken; } cases[] = {
      {"Tarvoni Raster", true}, {"Tarvoni RenderPageToImage", false}};
  for (const auto& c : cases) {
    char before[64] = {};
    char given[64] = {};
    // A thread of its own for each name keeps the test runner's thread from being renamed; join
    // makes the captured buffers ready to read.
    std::thread([&] {
      pthread_getname_np(pthread_self(), before, sizeof before);
      SetCurrentThreadName(c.Name.c_str());
      pthread_getname_np(pthread_self(), given, sizeof given);
    }).join();
    EXPECT_EQ(std::string(given), c.Taken ? c.Name : std::string(before)) << c.Name;
  }
  EXPECT_TRUE(ThreadNamingAvailable());
  ResetThreadNamingForTesting();
}

TEST(SetCurrentThreadName, WithoutTheLibraryDoesNothingAndDoesNotRetry) {
  // The lookup happens once per process, so this test needs a state in which no name was set since
  // the last reset.
  ASSERT_FALSE(ThreadNamingLookedUp());
  SetThreadNamingLibraryForTesting("/nonexistent/libpthread.so");
  SetCurrentThreadName("Tarvoni Raster");
  EXPECT_TRUE(ThreadNamingLookedUp());
  EXPECT_FALSE(ThreadNamingAvailable());
  // Now a usable library is offered, yet naming must stay unavailable, because the failed lookup
  // is remembered.
  SetThreadNamingLibraryForTesting("libc.so.6");
  SetCurrentThreadName("Tarvoni Raster");
  EXPECT_FALSE(ThreadNamingAvailable());
}

}  // namespace

namespace {

TEST(PluginSleep, SleepsWholeSecondsToo) {
  auto start = std::chrono::steady_clock::now();
  // 1000 ms is the first whole second: as nanoseconds it is 1,000,000,000, one more than the
  // nanosecond field of a timespec allows.
  PluginSleep(1000);
  auto slept = std::chrono::steady_clock::now() - start;
  EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(slept).count(), 1000);
}

}  // namespace

}  // namespace plugin_memory_test
