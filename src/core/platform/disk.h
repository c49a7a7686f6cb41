#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace kolvane {

// The disk as both routes use it: files named by UTF-8 text, written whole or not at all.

/// `path` as the host's file system takes it: on POSIX every "\" becomes "/", so that a path
/// formed for the Windows target reaches the directory Windows would reach.
std::string HostPath(std::string path);

/// `path` as this host's users write it, for messages: on Windows every "/" becomes "\".
std::string ShownPath(std::string path);

/// When the file `path` was last written, in nanoseconds since 1970, as finely as the file
/// system keeps it (std::filesystem of MinGW gives whole seconds only); false when it cannot be
/// read.
bool FileWriteTime(const std::string& path, std::int64_t& ns);

/// The latest of the file's write time and the time its inode last changed (POSIX's ctime,
/// Windows' ChangeTime), in ns since 1970: a time that a copy tool (rsync -a, tar, a sync client)
/// can set back for the first, never for the second.
bool FileChangeTime(const std::string& path, std::int64_t& ns);

/// Creates one directory level; false when it could not (an existing one included).
bool CreateDirectory(const std::string& path);

/// As above; `reason` is the system's reason when it failed for another cause than the path
/// existing already, and empty otherwise.
bool CreateDirectory(const std::string& path, std::string& reason);

/// Opens the file named by the UTF-8 text `path` as std::fopen would.
std::FILE* OpenFile(const std::string& path, const char* mode);

/// Opens the file named by `path` for reading in binary, never waiting in the opening; a FIFO,
/// a device or a socket there is not opened (nullptr, with `notAFile` set). A directory opens
/// as fopen opens it, so that reading it fails as it always did.
std::FILE* OpenFileToRead(const std::string& path, bool& notAFile);

/// Reads the whole file, its path taken as it stands; on failure gives a one-line error naming
/// the file. Only a regular file is read: a FIFO or a device is an error, not a wait or a read
/// without end.
bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error);

/// A file written whole or not at all. Open makes a new file beside `path` (exclusive create,
/// so no file or link there is written through); Write adds bytes to it; Commit renames it over
/// `path`, so `path` is the old file or the new one, never a part, and a link in its place is
/// replaced, not followed. `executable` makes it a program on POSIX hosts (mode 0777 less the
/// umask, else 0666 less the umask). A failed step, or a writer dropped before Commit, removes
/// the new file. Every failure gives a one-line error naming `path`.
class AtomicFileWriter {
 public:
  AtomicFileWriter() = default;
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  /// `hostForm`: `path` is taken as HostPath gives it (a "\" is a separator on POSIX too), as
  /// the figure-document route forms its paths; otherwise exactly as it stands.
  bool Open(const std::string& path, std::string& error, bool hostForm = true);
  bool Write(std::string_view bytes, std::string& error);
  bool Commit(bool executable, std::string& error);

 private:
  void Discard();

  std::string path_, host_, temp_;
  int fd_ = -1;
};

/// Writes `bytes` as the file `path` with an AtomicFileWriter, replacing an existing one.
bool WriteWholeFile(const std::string& path, std::string_view bytes, bool executable,
                    std::string& error);

/// Writes all of `bytes` to the open file `fd`; on failure gives a one-line error naming `path`.
bool WriteDescriptor(int fd, std::string_view bytes, const std::string& path, std::string& error);

/// WriteWholeFile with `path` exactly as it stands: on POSIX a "\" in it is part of a name.
bool WriteExactFile(const std::string& path, std::string_view bytes, std::string& error);

/// WriteExactFile, but a file that already holds `bytes` is left untouched, its time included.
bool WriteFileIfChanged(const std::string& path, const std::string& bytes, std::string& error);

}  // namespace kolvane
