#include "docbuild/build_state.h"

#include <filesystem>
#include <sstream>

#include "docbuild/file_hash.h"
#include "platform/utf8_path.h"

namespace kolvane {
namespace {

namespace fs = std::filesystem;

constexpr const char* kHeader = "kolvane build state 4";
// The format before dvips's own inputs were recorded: read, but never up to date.
constexpr const char* kHeaderWithoutDvipsInputs = "kolvane build state 3";
// The last line: a file cut short anywhere, even at a line's end, is no state.
constexpr const char* kEnd = "end";
constexpr std::int64_t kUntrustedTimeNs = 2'000'000'000;

bool QuickStamp(const std::string& text, std::uintmax_t& size, std::int64_t& mtimeNs) {
  const fs::path path = FsPath(text);
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (ec || !fs::is_regular_file(status)) return false;
  size = fs::file_size(path, ec);
  if (ec) return false;
  const auto time = fs::last_write_time(path, ec);
  if (ec) return false;
  mtimeNs = std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
  return true;
}

void WriteStamp(std::ostream& out, const char* kind, const FileStamp& stamp,
                const fs::path& documentDir) {
  const fs::path path = FsPath(stamp.path);
  const fs::path relative = path.lexically_relative(documentDir);
  const bool inside = !relative.empty() && *relative.begin() != "..";
  out << kind << ' ' << stamp.size << ' ' << stamp.mtimeNs << ' ' << stamp.hash << ' '
      << (inside ? GenericPathText(relative) : stamp.path) << '\n';
}

}  // namespace

bool StampFile(const std::string& path, FileStamp& stamp) {
  stamp.path = path;
  if (!QuickStamp(path, stamp.size, stamp.mtimeNs) || !HashFile(path, stamp.hash)) return false;
  // A file changed within the file system's time resolution of its stamp (two seconds on FAT,
  // one on some network file systems) could change again without its time moving: its time is
  // not trusted, and the next check compares the hash.
  const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                       fs::file_time_type::clock::now().time_since_epoch())
                       .count();
  if (now - stamp.mtimeNs < kUntrustedTimeNs) stamp.mtimeNs = 0;
  return true;
}

bool StillTheSame(const FileStamp& stamp) {
  std::uintmax_t size = 0;
  std::int64_t mtimeNs = 0;
  if (!QuickStamp(stamp.path, size, mtimeNs) || size != stamp.size) return false;
  if (mtimeNs == stamp.mtimeNs) return true;
  std::string hash;
  return HashFile(stamp.path, hash) && hash == stamp.hash;
}

std::string SerializeState(const BuildState& state, const std::string& documentDir) {
  std::ostringstream out;
  out << kHeader << '\n';
  out << "fingerprint " << state.fingerprint << '\n';
  out << "complete " << (state.complete ? 1 : 0) << '\n';
  out << "figures " << state.figures << '\n';
  const fs::path dir = FsPath(documentDir);
  for (const auto& stamp : state.inputs) WriteStamp(out, "input", stamp, dir);
  for (const auto& stamp : state.outputs) WriteStamp(out, "output", stamp, dir);
  out << kEnd << '\n';
  return out.str();
}

bool ParseState(const std::string& text, const std::string& documentDir, BuildState& state) {
  state = BuildState();
  std::istringstream in(text);
  std::string line;
  if (!std::getline(in, line) || (line != kHeader && line != kHeaderWithoutDvipsInputs))
    return false;
  const bool older = line != kHeader;
  bool ended = false;
  while (std::getline(in, line)) {
    if (ended) return false;
    std::istringstream fields(line);
    std::string kind;
    fields >> kind;
    if (kind == kEnd) {
      ended = true;
    } else if (kind == "fingerprint") {
      fields >> state.fingerprint;
    } else if (kind == "complete") {
      int complete = 0;
      fields >> complete;
      state.complete = complete == 1;
    } else if (kind == "figures") {
      if (!(fields >> state.figures) || state.figures < 0) return false;
    } else if (kind == "input" || kind == "output") {
      FileStamp stamp;
      fields >> stamp.size >> stamp.mtimeNs >> stamp.hash;
      if (!fields || fields.get() != ' ') return false;
      std::getline(fields, stamp.path);  // the rest of the line, blanks included
      if (stamp.path.empty()) return false;
      if (FsPath(stamp.path).is_relative())
        stamp.path = PathText((FsPath(documentDir) / FsPath(stamp.path)).lexically_normal());
      (kind == "input" ? state.inputs : state.outputs).push_back(std::move(stamp));
    } else if (!kind.empty()) {
      return false;
    }
  }
  if (older) state.complete = false;
  return ended;
}

bool UpToDate(const BuildState& state, const std::string& fingerprint) {
  if (!state.complete || state.fingerprint != fingerprint) return false;
  for (const auto& stamp : state.inputs)
    if (!StillTheSame(stamp)) return false;
  for (const auto& stamp : state.outputs)
    if (!StillTheSame(stamp)) return false;
  return true;
}

}  // namespace kolvane
