/*
 * Joins a time limit and an outer cancellation into one: a watcher thread polls both until one
 * asks to stop or the destructor ends it.
 */
#include "docbuild/deadline.h"

namespace kolvane {

Deadline::Deadline(const Cancellation* outer, int seconds) : outer_(outer), seconds_(seconds) {
  if (seconds_ <= 0) return;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds_);
  watcher_ = std::thread([this, end] {
    std::unique_lock<std::mutex> lock(mutex_);
    // The runner looks at its cancellation every few milliseconds; so does this at `outer`.
    while (!done_) {
      // Looked at first, so a request seen together with the time limit does not count as expired.
      if (outer_ != nullptr && outer_->Requested()) {
        cancel_.Request();
      } else if (std::chrono::steady_clock::now() >= end) {
        expired_.store(true);
        cancel_.Request();
        return;
      }
      wake_.wait_for(lock, std::chrono::milliseconds(5));
    }
  });
}

Deadline::~Deadline() {
  if (!watcher_.joinable()) return;
  {
    // The watcher gives up the mutex only while waiting, so it cannot miss this change between its
    // test and its wait.
    std::lock_guard<std::mutex> lock(mutex_);
    done_ = true;
  }
  wake_.notify_all();
  watcher_.join();
}

}  // namespace kolvane
