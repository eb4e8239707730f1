// Threads kept waiting for work for the whole process: a picture's pipeline
// takes its workers from here. A thread takes tens of microseconds to start,
// one after another, and milliseconds while other threads fault their memory
// in, so a pipeline that started its own spent much of a short picture with
// half of them still starting. Started ahead (while the depth map is read)
// and kept, they are waiting when the rows are built, and the next picture
// (an animation's next frame) finds them too. The program does not fork; a
// child of fork would have none of the threads.
#pragma once

#include <functional>
#include <memory>

namespace px::stereo {

// Asks for `count` waiting threads in all (no more are started when as
// many are there or on their way). A thread of its own starts them, so the
// caller goes on at once.
void PrestartWorkers(int count);

// One piece of work handed to a waiting thread.
class WorkerTask {
 public:
  struct State;
  WorkerTask() = default;
  explicit WorkerTask(std::shared_ptr<State> state) : State_(std::move(state)) {}
  WorkerTask(WorkerTask&&) noexcept = default;
  WorkerTask& operator=(WorkerTask&& other) noexcept {
    if (this != &other) {
      Finish();
      State_ = std::move(other.State_);
    }
    return *this;
  }
  // Finished when it goes, so that no work outlives what it works on.
  ~WorkerTask() { Finish(); }
  // Work that has not begun never will (a thread that cannot be started
  // leaves its share to the others); work that has is waited for.
  void Finish() noexcept;

 private:
  std::shared_ptr<State> State_;
};

// Runs work on a waiting thread, starting another one when none is free.
// The work must not throw.
WorkerTask RunOnWorker(std::function<void()> work);

}  // namespace px::stereo
