#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/process_runner.h"

namespace kolvane {

/// Waits for a change of any of a list of files, with the system's own notification where it has
/// one (inotify on Linux) and by looking at the files' times and sizes elsewhere. A file counts
/// as changed when it is written, touched, removed, or created under its name, as an editor saves
/// by writing another file and renaming it over the old one; other files of its directory do not.
class FileWatcher {
 public:
  FileWatcher();
  ~FileWatcher();
  FileWatcher(const FileWatcher&) = delete;
  FileWatcher& operator=(const FileWatcher&) = delete;

  /// Watches `files` (absolute, UTF-8) from now on, in place of those before; a file that is not
  /// there is watched for its creation. False with `error` where the system refuses.
  bool Watch(const std::vector<std::string>& files, std::string& error);

  /// Returns once a watched file changed and then none for `quiet`, so that a burst of writes
  /// (an editor's save, a `make` of several figures) is one answer: the files that changed, each
  /// once, in the order they first did (where the times are looked at, changes seen in one look
  /// come in the order of the list). Empty after `timeout` without a change, or once `cancel`
  /// is requested, which it looks at several times a second.
  std::vector<std::string> Wait(std::chrono::milliseconds timeout, std::chrono::milliseconds quiet,
                                const Cancellation* cancel = nullptr);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kolvane
