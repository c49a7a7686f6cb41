/*
 * Lets one holder at a time own a file by keeping it open: TryLock stores the handle or
 * descriptor, and the destructor closes it, which gives up the lock. The file itself stays on
 * disk.
 */
#include "platform/file_lock.h"

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <windows.h>

#include "platform/utf8_path.h"
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace kolvane {

#ifdef _WIN32

FileLock::~FileLock() {
  if (handle_ != nullptr) CloseHandle(static_cast<HANDLE>(handle_));
}

bool FileLock::TryLock(const std::string& path, std::string& error) {
  // Opened without sharing: a second opener is refused while this handle is open.
  const HANDLE handle = CreateFileW(WideText(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    // Another holder is no error: `error` stays as the caller passed it, which tells this case
    // from a failed open.
    if (GetLastError() == ERROR_SHARING_VIOLATION) return false;
    error = "cannot open " + path;
    return false;
  }
  handle_ = handle;
  return true;
}

#else

FileLock::~FileLock() {
  if (fd_ >= 0) close(fd_);
}

bool FileLock::TryLock(const std::string& path, std::string& error) {
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  // The lock belongs to this one open, so a second FileLock in the same process is refused too.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

#endif

}  // namespace kolvane
