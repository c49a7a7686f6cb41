/*
 * Connects the core to its surroundings: replaceable hooks for messages and event processing, a
 * shared gauge pointer, and whole-file reading and writing. The hooks do nothing until one is set.
 * File functions return false and put the path and the system's reason into `error`.
 */
#include "platform.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <utility>

#ifdef _WIN32
#include <direct.h>
#include <io.h>
#else
#include <unistd.h>
#endif

namespace kolvane {
namespace {

// A static inside the function is made at its first use, so a handler can be set even while other
// globals are being initialised.
MessageHandler& Handler() {
  static MessageHandler handler;
  return handler;
}

std::function<void()>& ProcessHook() {
  static std::function<void()> hook;
  return hook;
}

std::string ErrnoText(int error) { return std::strerror(error); }

}  // namespace

// Null means that nobody shows progress; users test the pointer before each call.
Gauge* ProgressGauge = nullptr;

// Hands back the previous handler, so a caller can put it back afterwards.
MessageHandler SetMessageHandler(MessageHandler handler) {
  return std::exchange(Handler(), std::move(handler));
}

void ShowMessage(const std::string& text) {
  if (Handler()) Handler()(text);
}

std::function<void()> SetProcessMessagesHook(std::function<void()> hook) {
  return std::exchange(ProcessHook(), std::move(hook));
}

void ProcessMessages() {
  if (ProcessHook()) ProcessHook()();
}

std::string HostPath(std::string path) {
#ifndef _WIN32
  for (char& c : path)
    if (c == '\\') c = '/';
#endif
  return path;
}

// Makes one level only, and is also false when the directory already exists.
bool CreateDirectory(const std::string& path) {
#ifdef _WIN32
  return _mkdir(HostPath(path).c_str()) == 0;
#else
  return mkdir(HostPath(path).c_str(), 0777) == 0;
#endif
}

bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error) {
  bytes.clear();
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    error = "Cannot open file \"" + path + "\": " + ErrnoText(errno);
    return false;
  }
  char chunk[1 << 16];
  size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.append(chunk, got);
  // errno is saved before fclose, which may overwrite it.
  const int readError = std::ferror(file) ? errno : 0;
  std::fclose(file);
  if (readError != 0) {
    bytes.clear();
    error = "Cannot read file \"" + path + "\": " + ErrnoText(readError);
    return false;
  }
  return true;
}

bool WriteWholeFile(const std::string& path, const std::string& bytes, bool executable,
                    std::string& error) {
  const std::string host = HostPath(path);
#ifdef _WIN32
  (void)executable;
  const int fd = _open(host.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, 0666);
#else
  const int fd = open(host.c_str(), O_WRONLY | O_CREAT | O_TRUNC, executable ? 0777 : 0666);
#endif
  if (fd < 0) {
    error = "Cannot create file \"" + path + "\": " + ErrnoText(errno);
    return false;
  }
  int failure = 0;
  size_t done = 0;
  // A write may take fewer bytes than asked, so the loop goes on from `done` until all are
  // written.
  while (done < bytes.size()) {
#ifdef _WIN32
    const auto wrote = _write(fd, bytes.data() + done, static_cast<unsigned>(bytes.size() - done));
#else
    const auto wrote = write(fd, bytes.data() + done, bytes.size() - done);
#endif
    if (wrote < 0) {
      // A signal interrupted the call before any byte was written, so the same piece is tried
      // again.
      if (errno == EINTR) continue;
      failure = errno;
      break;
    }
    done += static_cast<size_t>(wrote);
  }
#ifndef _WIN32
  // An existing file keeps its mode under O_CREAT; a script must still end up runnable.
  if (failure == 0 && executable) {
    // The mask can only be read by setting it, so it is set to 0 and put back at once. With a mask
    // of 022 the script gets 0755.
    const mode_t mask = umask(0);
    umask(mask);
    if (fchmod(fd, 0777 & ~mask) != 0) failure = errno;
  }
  // Closing can still report a failed write; an earlier failure keeps precedence, as it is nearer
  // to the cause.
  if (close(fd) != 0 && failure == 0) failure = errno;
#else
  if (_close(fd) != 0 && failure == 0) failure = errno;
#endif
  if (failure != 0) {
    error = "Cannot write file \"" + path + "\": " + ErrnoText(failure);
    return false;
  }
  return true;
}

}  // namespace kolvane
