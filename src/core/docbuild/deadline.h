#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/process_runner.h"

namespace kolvane {

/// A cancellation for one run of a tool that is requested when `outer` is, or once `seconds`
/// have passed; with no limit (`seconds` 0 or less) it is `outer` itself.
class Deadline {
 public:
  Deadline(const Cancellation* outer, int seconds);
  ~Deadline();
  Deadline(const Deadline&) = delete;
  Deadline& operator=(const Deadline&) = delete;

  const Cancellation* cancel() const { return seconds_ > 0 ? &cancel_ : outer_; }
  /// The time ran out (rather than `outer` being requested).
  bool Expired() const { return expired_.load(); }

 private:
  const Cancellation* outer_;
  int seconds_;
  Cancellation cancel_;
  std::atomic<bool> expired_{false};
  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  std::thread watcher_;
};

}  // namespace kolvane
