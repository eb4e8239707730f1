// The threads kept for the pipelines: every piece of work handed out either
// runs to its end before Finish returns or never runs at all.
#include <gtest/gtest.h>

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
  // Some of it begun before any is finished (threads are started for
  // work that finds none free), so Finish meets both kinds.
  const auto begun = [&] {
    for (const auto& st : stage)
      if (st != 0) return true;
    return false;
  };
  for (int wait = 0; wait < 10000 && !begun(); ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(1));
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
  EXPECT_GT(ran, 0);
}

}  // namespace
}  // namespace px::stereo
