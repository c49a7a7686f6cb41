/*
 * Finds changed files by comparing each one's existence, size and write time with what the last
 * look saw. Watch takes the first look, so a change made between Watch and Wait is found on Wait's
 * first pass. Wait looks, stores what it saw and sleeps, until the timeout or, after a change, the
 * quiet time has run out.
 */
#include <algorithm>
#include <filesystem>
#include <thread>

#include "platform/file_watcher.h"
#include "platform/utf8_path.h"

namespace kolvane {

namespace fs = std::filesystem;

namespace {

// How often the files are looked at; a wait looks at the cancellation as often.
constexpr std::chrono::milliseconds kInterval{100};

/// What tells a file's change: there or not, its size and its time.
struct Look {
  bool there = false;
  std::uintmax_t size = 0;
  fs::file_time_type time;
  bool operator==(const Look&) const = default;
};

Look LookAt(const fs::path& path) {
  Look look;
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  look.there = fs::exists(status);
  // Size and time keep their defaults, so two looks at a missing file compare equal.
  if (!look.there) return look;
  look.size = fs::is_regular_file(status) ? fs::file_size(path, ec) : 0;
  look.time = fs::last_write_time(path, ec);
  return look;
}

}  // namespace

struct FileWatcher::Impl {
  std::vector<std::pair<fs::path, Look>> files;  // as last looked at
};

FileWatcher::FileWatcher() : impl_(std::make_unique<Impl>()) {}

FileWatcher::~FileWatcher() = default;

bool FileWatcher::Watch(const std::vector<std::string>& files, std::string&) {
  impl_->files.clear();
  for (const std::string& file : files) {
    const fs::path path = FsPath(file).lexically_normal();
    impl_->files.emplace_back(path, LookAt(path));
  }
  return true;
}

std::vector<std::string> FileWatcher::Wait(std::chrono::milliseconds timeout,
                                           std::chrono::milliseconds quiet,
                                           const Cancellation* cancel) {
  std::vector<std::string> changed;
  using Clock = std::chrono::steady_clock;
  Clock::time_point until = Clock::now() + timeout;
  for (;;) {
    if (cancel != nullptr && cancel->Requested()) return {};
    bool any = false;
    for (auto& [path, last] : impl_->files) {
      const Look now = LookAt(path);
      if (now == last) continue;
      last = now;
      any = true;
      if (std::string name = PathText(path);
          std::find(changed.begin(), changed.end(), name) == changed.end())
        changed.push_back(std::move(name));
    }
    // Replaces the timeout too. With a quiet time of 50 ms, changes seen at 0 and 50 ms end the
    // wait at about 100 ms.
    if (any) until = Clock::now() + quiet;
    const auto left = until - Clock::now();
    // Tested after the look, so even a zero timeout looks once.
    if (left <= Clock::duration::zero()) return changed;
    std::this_thread::sleep_for(std::min<Clock::duration>(left, kInterval));
  }
}

}  // namespace kolvane
