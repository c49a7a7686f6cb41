#include "build_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kolvane {

bool WriteFileAtomically(const std::string& path, const std::string& bytes, std::string& error) {
  namespace fs = std::filesystem;
  const fs::path target(path);
  const fs::path dir = target.parent_path().empty() ? fs::path(".") : target.parent_path();
#ifdef _WIN32
  const std::string temp = (dir / ("." + target.filename().string() + ".kolvane-new")).string();
  if (!WriteWholeFile(temp, bytes, false, error)) return false;
#else
  std::string temp = (dir / ("." + target.filename().string() + ".XXXXXX")).string();
  const int fd = mkstemp(temp.data());  // O_EXCL: never an existing file or a link
  if (fd < 0) {
    error = "Cannot create a file beside \"" + path + "\": " + std::strerror(errno);
    return false;
  }
  size_t done = 0;
  int failure = 0;
  while (done < bytes.size()) {
    const ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      failure = errno;
      break;
    }
    done += static_cast<size_t>(wrote);
  }
  // mkstemp makes the file private; a PDF is read by others like any file the user writes.
  const mode_t mask = umask(0);
  umask(mask);
  if (failure == 0 && fchmod(fd, 0666 & ~mask) != 0) failure = errno;
  if (close(fd) != 0 && failure == 0) failure = errno;
  if (failure != 0) {
    std::remove(temp.c_str());
    error = "Cannot write file \"" + path + "\": " + std::strerror(failure);
    return false;
  }
#endif
  std::error_code ec;
  fs::rename(temp, target, ec);
  if (ec) {
    std::remove(temp.c_str());
    error = "Cannot replace file \"" + path + "\": " + ec.message();
    return false;
  }
  return true;
}

bool WriteFileIfChanged(const std::string& path, const std::string& bytes, std::string& error) {
  std::string current, ignored;
  if (ReadWholeFile(path, current, ignored) && current == bytes) return true;
  return WriteFileAtomically(path, bytes, error);
}

}  // namespace kolvane
