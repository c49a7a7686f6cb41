/*
 * Reads, writes, stamps and creates files named by UTF-8 text, with a Windows and a POSIX branch
 * for each system call. Writing goes through AtomicFileWriter in the order Open, Write, Commit;
 * its descriptor doubles as the mark that a temporary file is pending, and Discard acts on that
 * mark after a failed write or on destruction. The whole-file writers chain these three steps and
 * stop at the first failure. Failures travel as errno up to the method that turns them into a
 * message, so errno has to survive any cleanup in between.
 */
#include "platform/disk.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/utf8_path.h"

#ifdef _WIN32
#include <direct.h>
#include <io.h>
#include <windows.h>
// windows.h maps CreateDirectory to CreateDirectoryA; the name here is ours.
#undef CreateDirectory
#else
#include <unistd.h>
#endif

namespace kolvane {
namespace {

std::string ErrnoText(int error) { return std::strerror(error); }

/// Renames `from` over `to`, replacing a file there; errno tells why when it fails.
bool RenameOver(const std::string& from, const std::string& to) {
#ifdef _WIN32
  const std::wstring target = WideText(to);
  if (MoveFileExW(WideText(from).c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) != 0)
    return true;
  // Windows refuses a directory in the way with "access denied"; say what is there instead.
  const DWORD attributes = GetFileAttributesW(target.c_str());
  // MoveFileExW does not report through errno, yet Commit builds its message from errno, so a
  // value is chosen here.
  errno = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0
              ? EISDIR
              : EACCES;
  return false;
#else
  return std::rename(from.c_str(), to.c_str()) == 0;
#endif
}

void RemoveFile(const std::string& path) {
#ifdef _WIN32
  _wremove(WideText(path).c_str());
#else
  std::remove(path.c_str());
#endif
}

}  // namespace

std::string HostPath(std::string path) {
#ifndef _WIN32
  for (char& c : path)
    if (c == '\\') c = '/';
#endif
  return path;
}

std::string ShownPath(std::string path) {
#ifdef _WIN32
  for (char& c : path)
    if (c == '/') c = '\\';
#endif
  return path;
}

bool FileWriteTime(const std::string& path, std::int64_t& ns) {
#ifdef _WIN32
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(WideText(path).c_str(), GetFileExInfoStandard, &data)) return false;
  // 100 ns steps since 1601.
  constexpr std::int64_t kTicksTo1970 = 116444736000000000;
  // The time arrives as two 32-bit halves; the high one is widened before the shift, which would
  // otherwise push its bits out.
  const auto ticks = static_cast<std::int64_t>(
      (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
      data.ftLastWriteTime.dwLowDateTime);
  // A tick count of kTicksTo1970 + 10,000,000 gives 1,000,000,000 ns, one second after the start
  // of 1970; earlier times come out negative.
  ns = (ticks - kTicksTo1970) * 100;
  return true;
#else
  struct stat status;
  if (stat(path.c_str(), &status) != 0) return false;
  // The seconds are widened before multiplying so that the product is formed in 64 bits: 2 s and 5
  // ns give 2,000,000,005.
  ns = static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec;
  return true;
#endif
}

bool FileChangeTime(const std::string& path, std::int64_t& ns) {
#ifdef _WIN32
  // The write time goes into `ns` first and serves as the answer if the change time cannot be had,
  // which is why the later failures still return true.
  if (!FileWriteTime(path, ns)) return false;
  // Backup semantics let a directory be opened too, and the full sharing flags keep this handle
  // from blocking other users of the file.
  const HANDLE file = CreateFileW(WideText(path).c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return true;
  FILE_BASIC_INFO info{};
  if (GetFileInformationByHandleEx(file, FileBasicInfo, &info, sizeof info)) {
    constexpr std::int64_t kTicksTo1970 = 116444736000000000;
    const std::int64_t changed = (info.ChangeTime.QuadPart - kTicksTo1970) * 100;
    if (changed > ns) ns = changed;
  }
  CloseHandle(file);
  return true;
#else
  struct stat status;
  if (stat(path.c_str(), &status) != 0) return false;
  const std::int64_t written =
      static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec;
  const std::int64_t changed =
      static_cast<std::int64_t>(status.st_ctim.tv_sec) * 1'000'000'000 + status.st_ctim.tv_nsec;
  ns = written > changed ? written : changed;
  return true;
#endif
}

bool CreateDirectory(const std::string& path) {
  std::string reason;
  return CreateDirectory(path, reason);
}

bool CreateDirectory(const std::string& path, std::string& reason) {
#ifdef _WIN32
  const bool made = _wmkdir(WideText(path).c_str()) == 0;
#else
  const bool made = mkdir(HostPath(path).c_str(), 0777) == 0;
#endif
  // A false result with an empty reason therefore means that something already exists at the path;
  // errno is consulted only after a failure.
  reason = made || errno == EEXIST ? "" : ErrnoText(errno);
  return made;
}

std::FILE* OpenFile(const std::string& path, const char* mode) {
#ifdef _WIN32
  return _wfopen(WideText(path).c_str(), WideText(mode).c_str());
#else
  return std::fopen(path.c_str(), mode);
#endif
}

std::FILE* OpenFileToRead(const std::string& path, bool& notAFile) {
  notAFile = false;
#ifdef _WIN32
  std::FILE* file = _wfopen(WideText(path).c_str(), L"rb");
  if (file == nullptr) return nullptr;
  struct _stat64 info {};
  // The type is checked on the opened file, not on the path, so the answer concerns the very file
  // that will be read. Directories pass.
  if (_fstat64(_fileno(file), &info) == 0 && (info.st_mode & _S_IFMT) != _S_IFREG &&
      (info.st_mode & _S_IFMT) != _S_IFDIR) {
    std::fclose(file);
    notAFile = true;
    return nullptr;
  }
  return file;
#else
  // Not blocking in open(): a FIFO there would wait for a writer for ever.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat info {};
  if (fstat(fd, &info) != 0 || (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode))) {
    // close may overwrite errno, so it is kept across the call.
    const int why = errno;
    close(fd);
    notAFile = true;
    errno = why;
    return nullptr;
  }
  // Non-blocking mode was wanted for the open alone; clearing it gives the stream ordinary
  // blocking reads.
  if (const int flags = fcntl(fd, F_GETFL); flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  std::FILE* file = fdopen(fd, "rb");
  // Once fdopen succeeds the stream owns the descriptor and fclose releases it; after a failure it
  // still has to be closed here.
  if (file == nullptr) close(fd);
  return file;
#endif
}

bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error) {
  bytes.clear();
  bool notAFile = false;
  std::FILE* file = OpenFileToRead(path, notAFile);
  if (file == nullptr) {
    error = "Cannot open file \"" + ShownPath(path) +
            "\": " + (notAFile ? std::string("not a regular file") : ErrnoText(errno));
    return false;
  }
  char chunk[1 << 16];
  size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.append(chunk, got);
  // fread returns 0 both at the end and on an error, so ferror decides; errno is taken before
  // fclose can change it.
  const int readError = std::ferror(file) ? errno : 0;
  std::fclose(file);
  if (readError != 0) {
    // A partly read file is not handed out. An empty file, by contrast, succeeds with empty
    // `bytes`.
    bytes.clear();
    error = "Cannot read file \"" + ShownPath(path) + "\": " + ErrnoText(readError);
    return false;
  }
  return true;
}

bool WriteDescriptor(int fd, std::string_view bytes, const std::string& path, std::string& error) {
  size_t done = 0;
  // One call may take fewer bytes than offered: if 4 of 10 are accepted, the next round offers the
  // remaining 6. Empty input makes no call and succeeds.
  while (done < bytes.size()) {
#ifdef _WIN32
    const auto wrote = _write(fd, bytes.data() + done, static_cast<unsigned>(bytes.size() - done));
#else
    const auto wrote = write(fd, bytes.data() + done, bytes.size() - done);
#endif
    if (wrote < 0) {
      // A signal arrived before anything was written; the same bytes are offered again.
      if (errno == EINTR) continue;
      error = "Cannot write file \"" + ShownPath(path) + "\": " + ErrnoText(errno);
      return false;
    }
    done += static_cast<size_t>(wrote);
  }
  return true;
}

AtomicFileWriter::~AtomicFileWriter() { Discard(); }

// Does nothing without an open descriptor, so it can be called repeatedly, and after Commit it
// leaves the finished file alone. The file is closed before removal because Windows does not
// delete it while this descriptor is open.
void AtomicFileWriter::Discard() {
  if (fd_ < 0) return;
#ifdef _WIN32
  _close(fd_);
#else
  close(fd_);
#endif
  fd_ = -1;
  RemoveFile(temp_);
}

bool AtomicFileWriter::Open(const std::string& path, std::string& error, bool hostForm) {
  // The bytes go to a new file beside the target, made with exclusive create so that no file
  // or link already there is written through, and are renamed over the target only when
  // complete: the target is then the old file or the new one, never a part, and a link in its
  // place is replaced, not followed.
  Discard();
  // `path_` keeps the caller's spelling for messages, while `host_` is the name the rename uses.
  path_ = path;
  host_ = hostForm ? HostPath(path) : path;
#ifdef _WIN32
  const size_t slash = host_.find_last_of("/\\");  // Windows takes either separator
#else
  const size_t slash = host_.find_last_of('/');
#endif
  // The slash stays with the directory: "out/a.tex" splits into "out/" and "a.tex". Staying in the
  // target's directory matters because a rename cannot cross file systems.
  const std::string dir = slash == std::string::npos ? "" : host_.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? host_ : host_.substr(slash + 1);
#ifdef _WIN32
  for (int attempt = 0; fd_ < 0 && attempt < 100; ++attempt) {
    temp_ = dir + "." + name + ".new" + std::to_string(attempt);
    fd_ = _wopen(WideText(temp_).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, 0666);
    // Only a name already taken is worth another number; any other error would recur, so the loop
    // ends with errno intact.
    if (fd_ < 0 && errno != EEXIST) break;
  }
#else
  temp_ = dir + "." + name + ".XXXXXX";
  // mkstemp replaces the X characters inside `temp_` itself, which then holds the real name for
  // the rename or removal.
  fd_ = mkstemp(temp_.data());
#endif
  if (fd_ < 0) {
    error = "Cannot create file \"" + ShownPath(path) + "\": " + ErrnoText(errno);
    return false;
  }
  return true;
}

// Needs a successful Open. After a failure the temporary file is gone and the writer must be
// opened again before further use.
bool AtomicFileWriter::Write(std::string_view bytes, std::string& error) {
  if (WriteDescriptor(fd_, bytes, path_, error)) return true;
  Discard();
  return false;
}

bool AtomicFileWriter::Commit(bool executable, std::string& error) {
  bool ok = true;
#ifndef _WIN32
  // mkstemp makes the file private; the result gets the mode a new file of the user's would.
  const mode_t mask = umask(0);
  // umask can only be read by setting it, so the second call puts the old value back.
  umask(mask);
  // With a umask of 022 this gives 0755 for a program and 0644 otherwise. It works on the
  // descriptor, so it comes before the close.
  if (fchmod(fd_, (executable ? 0777 : 0666) & ~mask) != 0) {
    error = "Cannot write file \"" + ShownPath(path_) + "\": " + ErrnoText(errno);
    ok = false;
  }
  const int closed = close(fd_);
#else
  (void)executable;
  const int closed = _close(fd_);
#endif
  fd_ = -1;
  // Closing can report a write error that was delayed until then, so it counts as a failure; an
  // earlier message is not overwritten.
  if (closed != 0 && ok) {
    error = "Cannot write file \"" + ShownPath(path_) + "\": " + ErrnoText(errno);
    ok = false;
  }
  if (ok && !RenameOver(temp_, host_)) {
    error = "Cannot create file \"" + ShownPath(path_) + "\": " + ErrnoText(errno);
    ok = false;
  }
  // Discard would skip this removal, since `fd_` is already -1.
  if (!ok) RemoveFile(temp_);
  return ok;
}

bool WriteWholeFile(const std::string& path, std::string_view bytes, bool executable,
                    std::string& error) {
  AtomicFileWriter file;
  return file.Open(path, error) && file.Write(bytes, error) && file.Commit(executable, error);
}

bool WriteExactFile(const std::string& path, std::string_view bytes, std::string& error) {
  AtomicFileWriter file;
  return file.Open(path, error, false) && file.Write(bytes, error) && file.Commit(false, error);
}

bool WriteFileIfChanged(const std::string& path, const std::string& bytes, std::string& error) {
  std::string current, ignored;
  // A file that cannot be read, a missing one included, counts as changed; the read's message is
  // dropped and only a failed write is reported.
  if (ReadWholeFile(path, current, ignored) && current == bytes) return true;
  return WriteExactFile(path, bytes, error);
}

}  // namespace kolvane
