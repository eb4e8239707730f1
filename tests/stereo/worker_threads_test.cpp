// The threads kept for the pipelines: every piece of work handed out either
// runs to its end before Finish returns or never runs at all, and a child of
// fork (which has none of its parent's threads) still gets its work done.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "stereo/worker_threads.h"

namespace px::stereo {
namespace {

TEST(WorkerThreads, FinishedWorkHasEndedOrNeverBegins) {
  PrestartWorkers(4);
  constexpr int Count = 64;
  std::vector<std::atomic<int>> stage(Count);  // 1 begun, 2 ended
  std::vector<WorkerTask> tasks;
  for (int i = 0; i < Count; ++i)
    tasks.push_back(RunOnWorker([&stage, i] {
      stage[static_cast<std::size_t>(i)] = 1;
      std::this_thread::sleep_for(std::chrono::microseconds(200 * (i % 5)));
      stage[static_cast<std::size_t>(i)] = 2;
    }));
  std::vector<int> seen(Count);
  for (int i = 0; i < Count; ++i) {
    tasks[static_cast<std::size_t>(i)].Finish();
    seen[static_cast<std::size_t>(i)] = stage[static_cast<std::size_t>(i)];
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  int ran = 0;
  for (int i = 0; i < Count; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NE(seen[static_cast<std::size_t>(i)], 1) << "Finish returned while the work ran";
    EXPECT_EQ(stage[static_cast<std::size_t>(i)], seen[static_cast<std::size_t>(i)]) << "dropped work ran later";
    ran += seen[static_cast<std::size_t>(i)] == 2;
  }
  // Work that finds no thread free gets one started for it, so it runs
  // unless its Finish comes first: some of it must have run.
  EXPECT_GT(ran, 0);
}

TEST(WorkerThreads, AChildOfForkGetsItsWorkDone) {
  PrestartWorkers(4);
  WorkerTask warm = RunOnWorker([] {});
  warm.Finish();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::atomic<bool> ran{false};
    WorkerTask task = RunOnWorker([&ran] { ran = true; });
    // Time for a thread to take it: one that waits in the parent would, but
    // there is none here unless the child starts its own.
    for (int i = 0; i < 200 && !ran; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    task.Finish();
    ::_exit(ran ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the child's work never ran";
}

}  // namespace
}  // namespace px::stereo
