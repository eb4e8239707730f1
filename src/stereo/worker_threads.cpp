#include "stereo/worker_threads.h"

#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace px::stereo {

struct WorkerTask::State {
  enum class Stage { Waiting, Running, Done, Dropped };
  std::function<void()> Work;
  Stage Now = Stage::Waiting;  // under the reserve's lock
};

namespace {

// The threads and the work queued for them. Never destroyed: its threads
// wait on it until the process ends, which takes them with it.
class Reserve {
 public:
  static Reserve& Shared() {
    static Reserve* const reserve = new Reserve;
    return *reserve;
  }

  void Prestart(int count) {
    int more = 0;
    {
      std::lock_guard lock(Mutex_);
      more = count - Threads_;
      if (more <= 0) return;
      Threads_ += more;
      Coming_ += more;
    }
    try {
      std::thread([this, more] {
        for (int i = 0; i < more; ++i)
          if (!Start()) return Lost(more - i);
      }).detach();
    } catch (const std::system_error&) {
      Lost(more);
    }
  }

  WorkerTask Post(std::function<void()> work) {
    auto state = std::make_shared<WorkerTask::State>();
    state->Work = std::move(work);
    bool start = false;
    {
      std::lock_guard lock(Mutex_);
      Queue_.push_back(state);
      // A thread more when those waiting or on their way are fewer than the
      // work queued.
      start = static_cast<int>(Queue_.size()) > Idle_ + Coming_;
      if (start) {
        ++Threads_;
        ++Coming_;
      }
    }
    Wake_.notify_one();
    if (start && !Start()) Lost(1);
    return WorkerTask(std::move(state));
  }

  void Finish(WorkerTask::State& state) {
    std::unique_lock lock(Mutex_);
    if (state.Now == WorkerTask::State::Stage::Waiting) {
      state.Now = WorkerTask::State::Stage::Dropped;
      return;
    }
    Done_.wait(lock, [&] { return state.Now == WorkerTask::State::Stage::Done; });
  }

 private:
  bool Start() {
    try {
      std::thread([this] { Serve(); }).detach();
      return true;
    } catch (const std::system_error&) {
      return false;
    }
  }

  // Threads asked for that could not be started.
  void Lost(int count) {
    std::lock_guard lock(Mutex_);
    Threads_ -= count;
    Coming_ -= count;
  }

  void Serve() {
    // The thread's own malloc arena is made now, while the thread waits,
    // not by the first work it is given: made by many threads at once, at
    // the start of a picture, they took up to a millisecond each.
    void* volatile made = std::malloc(1);  // volatile: the pair is not optimised away
    std::free(made);
    std::unique_lock lock(Mutex_);
    --Coming_;
    for (;;) {
      ++Idle_;
      Wake_.wait(lock, [&] { return !Queue_.empty(); });
      --Idle_;
      const std::shared_ptr<WorkerTask::State> task = std::move(Queue_.front());
      Queue_.pop_front();
      if (task->Now == WorkerTask::State::Stage::Dropped) continue;
      task->Now = WorkerTask::State::Stage::Running;
      lock.unlock();
      task->Work();
      task->Work = nullptr;
      lock.lock();
      task->Now = WorkerTask::State::Stage::Done;
      Done_.notify_all();
    }
  }

  std::mutex Mutex_;
  std::condition_variable Wake_;  // threads wait here for work
  std::condition_variable Done_;  // Finish waits here
  std::deque<std::shared_ptr<WorkerTask::State>> Queue_;
  int Threads_ = 0;  // started, or on their way
  int Coming_ = 0;   // on their way, not yet waiting
  int Idle_ = 0;     // waiting for work
};

}  // namespace

void PrestartWorkers(int count) { Reserve::Shared().Prestart(count); }

WorkerTask RunOnWorker(std::function<void()> work) { return Reserve::Shared().Post(std::move(work)); }

void WorkerTask::Finish() noexcept {
  if (State_) Reserve::Shared().Finish(*State_);
  State_.reset();
}

}  // namespace px::stereo
