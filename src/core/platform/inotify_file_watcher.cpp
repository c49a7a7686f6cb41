#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

#include "platform/file_watcher.h"
#include "platform/utf8_path.h"

namespace kolvane {

namespace fs = std::filesystem;

namespace {

// The directory is watched, not the file: an editor's save by rename replaces the file, and a
// watch on the file would stay with the old one.
constexpr std::uint32_t kDirectoryEvents =
    IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
// How long a wait looks away from the cancellation.
constexpr std::chrono::milliseconds kSlice{100};

}  // namespace

struct FileWatcher::Impl {
  int fd = -1;
  std::map<int, fs::path> directories;  // by watch descriptor
  std::set<std::string> files;          // normalised paths
};

FileWatcher::FileWatcher() : impl_(std::make_unique<Impl>()) {}

FileWatcher::~FileWatcher() {
  if (impl_->fd >= 0) close(impl_->fd);
}

bool FileWatcher::Watch(const std::vector<std::string>& files, std::string& error) {
  if (impl_->fd >= 0) close(impl_->fd);
  impl_->directories.clear();
  impl_->files.clear();
  impl_->fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (impl_->fd < 0) {
    error = std::string("cannot watch files: ") + std::strerror(errno);
    return false;
  }
  std::set<fs::path> directories;
  for (const std::string& file : files) {
    const fs::path path = FsPath(file).lexically_normal();
    impl_->files.insert(PathText(path));
    directories.insert(path.parent_path());
  }
  for (const fs::path& directory : directories) {
    const int wd = inotify_add_watch(impl_->fd, PathText(directory).c_str(), kDirectoryEvents);
    if (wd < 0) {
      // A directory that is gone holds no file to wait for; any other refusal is an error.
      if (errno == ENOENT) continue;
      error = "cannot watch " + PathText(directory) + ": " + std::strerror(errno);
      return false;
    }
    impl_->directories[wd] = directory;
  }
  return true;
}

std::vector<std::string> FileWatcher::Wait(std::chrono::milliseconds timeout,
                                           std::chrono::milliseconds quiet,
                                           const Cancellation* cancel) {
  std::vector<std::string> changed;
  if (impl_->fd < 0) return changed;
  using Clock = std::chrono::steady_clock;
  Clock::time_point until = Clock::now() + timeout;
  alignas(inotify_event) char buffer[16 * 1024];
  for (;;) {
    if (cancel != nullptr && cancel->Requested()) return {};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    if (left.count() <= 0) return changed;
    pollfd ready{impl_->fd, POLLIN, 0};
    // A signal ends the poll early (EINTR): the loop looks at the cancellation then.
    if (poll(&ready, 1, static_cast<int>(std::min(left, kSlice).count())) <= 0) continue;
    const ssize_t length = read(impl_->fd, buffer, sizeof buffer);
    bool any = false;
    for (ssize_t at = 0; at < length;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      const auto directory = impl_->directories.find(event->wd);
      if (directory == impl_->directories.end() || event->len == 0) continue;
      const std::string path = PathText(directory->second / FsPath(event->name));
      if (impl_->files.count(path) == 0) continue;
      any = true;
      if (std::find(changed.begin(), changed.end(), path) == changed.end()) changed.push_back(path);
    }
    // After a change, only a quiet spell ends the wait.
    if (any) until = Clock::now() + quiet;
  }
}

}  // namespace kolvane
