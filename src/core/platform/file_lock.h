#pragma once

#include <string>

namespace kolvane {

/// An exclusive lock on a file, held while the object lives and released when the process
/// ends in any way, so that a crashed holder never blocks the next one.
class FileLock {
 public:
  FileLock() = default;
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  /// Takes the lock on `path` (made if missing; a link there is not followed) without waiting;
  /// false when another holds it, or with `error` set when the file cannot be opened.
  bool TryLock(const std::string& path, std::string& error);

 private:
#ifdef _WIN32
  void* handle_ = nullptr;
#else
  int fd_ = -1;
#endif
};

}  // namespace kolvane
