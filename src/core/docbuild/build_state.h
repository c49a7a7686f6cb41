#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kolvane {

/// What a file was when the build last saw it. Size and time are a quick check; the hash
/// decides when they differ, so that a touched but unchanged file does not count as changed.
struct FileStamp {
  std::string path;  // absolute
  std::uintmax_t size = 0;
  std::int64_t mtimeNs = 0;
  std::string hash;
};

/// Takes the stamp of the file at `path`; false when it cannot be read. A file changed in the last
/// two seconds is stamped with time 0, so that only its hash can say it is unchanged.
bool StampFile(const std::string& path, FileStamp& stamp);

/// True when the file at stamp.path still has the content the stamp recorded.
bool StillTheSame(const FileStamp& stamp);

/// What the build directory remembers between builds.
struct BuildState {
  /// Changes whenever kolvane's own part of the run changes (its version, the hook).
  std::string fingerprint;
  /// Every figure was made and latex reported no error: a rerun may be skipped.
  bool complete = false;
  int figures = 0;
  /// Everything latex read outside the build directory, and every graphic.
  std::vector<FileStamp> inputs;
  /// The PDFs kolvane wrote, as it wrote them.
  std::vector<FileStamp> outputs;
};

/// Paths inside `documentDir` are stored relative to it, so that a copy of the document's
/// directory refers to its own files, not to the ones it was copied from.
std::string SerializeState(const BuildState& state, const std::string& documentDir);
/// False for a file that is not a state file of this format or the one before, which is read as
/// incomplete: it did not record every input. Relative paths are taken against `documentDir`.
bool ParseState(const std::string& text, const std::string& documentDir, BuildState& state);

/// True when a build with `fingerprint` would change nothing: the last one was complete, no input
/// changed, and every PDF it wrote is still there as it wrote it.
bool UpToDate(const BuildState& state, const std::string& fingerprint);

}  // namespace kolvane
