// The worker-thread runner: the work runs on another thread while the host
// thread yields, the poll function hands on results, failures run nothing.
#include <atomic>
#include <thread>

#include "host/worker_thread_runner.h"
#include "host_fixture.h"

namespace worker_thread_runner_test {

namespace {

struct Job {
  std::thread::id workerId;
  std::atomic<bool> workDone{false};
  int polls = 0;
  int pollsAfterDone = 0;
  int sleepMs = 0;
};

void Work(void* context) {
  auto* job = static_cast<Job*>(context);
  job->workerId = std::this_thread::get_id();
  if (job->sleepMs) std::this_thread::sleep_for(std::chrono::milliseconds(job->sleepMs));
  job->workDone = true;
}

void Poll(void* context) {
  auto* job = static_cast<Job*>(context);
  ++job->polls;
  if (job->workDone) ++job->pollsAfterDone;
}

int FailingStarter(pthread_t*, void* (*)(void*), void*) { return 11; }

using WorkerThreadRunner = HostFixture;

TEST_F(WorkerThreadRunner, RunsTheWorkOnAnotherThreadWhileTheHostYields) {
  Job job;
  job.sleepMs = 30;
  ASSERT_TRUE(RunOnWorkerThread(&job, &Work, &Poll));
  EXPECT_TRUE(job.workDone);
  EXPECT_NE(job.workerId, std::this_thread::get_id());
  // One yield at the start, one per waiting step, one at the end.
  EXPECT_GE(rt.YieldCount(), 3);
  EXPECT_GE(job.polls, 2);
  EXPECT_GE(job.pollsAfterDone, 1);
}

TEST_F(WorkerThreadRunner, WorkThatEndsAtOnceStillGetsTheFinalPoll) {
  Job job;
  ASSERT_TRUE(RunOnWorkerThread(&job, &Work, &Poll));
  EXPECT_TRUE(job.workDone);
  EXPECT_GE(job.pollsAfterDone, 1);
  EXPECT_GE(rt.YieldCount(), 2);
}

TEST_F(WorkerThreadRunner, WithoutPollFunctionTheHostOnlyYields) {
  Job job;
  job.sleepMs = 5;
  ASSERT_TRUE(RunOnWorkerThread(&job, &Work, nullptr));
  EXPECT_TRUE(job.workDone);
  EXPECT_EQ(job.polls, 0);
}

TEST_F(WorkerThreadRunner, AThreadThatCannotStartRunsNothing) {
  Job job;
  EXPECT_FALSE(RunOnWorkerThread(&job, &Work, &Poll, &FailingStarter));
  EXPECT_FALSE(job.workDone);
  EXPECT_EQ(job.polls, 0);
  EXPECT_EQ(rt.YieldCount(), 0);
}

}  // namespace

}  // namespace worker_thread_runner_test
