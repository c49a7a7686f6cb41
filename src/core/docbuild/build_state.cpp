/*
 * Keeps on disk what a build saw and made, and decides from it whether the next one has work.
 * StampFile takes a file's size, change time and hash; SerializeState writes stamps, tools, figure
 * reports and keys as one line each, and ParseState reads the same kinds of line back.
 * WhyNotUpToDate compares such a state with the tools and files of now, and UpToDate is true where
 * it finds no reason. Paths inside the document are made relative on writing and absolute on
 * reading, so both calls need the document's directory as it is at that time.
 */
#include "docbuild/build_state.h"

#include <filesystem>
#include <sstream>
#include <tuple>

#include "docbuild/file_hash.h"
#include "docbuild/path_inside.h"
#include "docbuild/versioned_lines.h"
#include "platform/disk.h"
#include "platform/utf8_path.h"

namespace kolvane {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kKind = "build state";
constexpr int kVersion = 6;
// Read, but never up to date: 3 did not record dvips's own inputs, 4 not the tools, 5 not the
// keys.
constexpr int kOldestVersion = 3;
// Two seconds in nanoseconds. StampFile drops a change time younger than this; a time ahead of the
// clock gives a negative difference and is dropped as well.
constexpr std::int64_t kUntrustedTimeNs = 2'000'000'000;

// Takes size and change time without reading the content. A missing path or a directory gives
// false, and `size` may already be set by then.
bool QuickStamp(const std::string& text, std::uintmax_t& size, std::int64_t& mtimeNs) {
  const fs::path path = FsPath(text);
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (ec || !fs::is_regular_file(status)) return false;
  size = fs::file_size(path, ec);
  if (ec) return false;
  // Not the write time alone: a file copied in with its old time (rsync -a, tar, a sync
  // client) must not look like the one it replaced.
  return FileChangeTime(text, mtimeNs);
}

// The path comes last because it may hold blanks: the reader takes the rest of the line for it,
// while the fields before it are split at blanks.
std::string StampLine(const char* kind, const FileStamp& stamp, const fs::path& documentDir) {
  return std::string(kind) + ' ' + std::to_string(stamp.size) + ' ' +
         std::to_string(stamp.mtimeNs) + ' ' + stamp.hash + ' ' +
         StoredPath(stamp.path, documentDir);
}

// A tool line carries no hash: size, time and path are the identity that is compared.
std::string ToolLine(const char* role, const ToolIdentity& tool, const fs::path& documentDir) {
  return std::string("tool ") + role + ' ' + std::to_string(tool.size) + ' ' +
         std::to_string(tool.mtimeNs) + ' ' + StoredPath(tool.path, documentDir);
}

// Points into `tools`, so that ParseState fills the identity in place. The roles must be the ones
// SerializeState writes; for another one nullptr makes ParseState refuse the record.
ToolIdentity* ToolOf(TexToolIdentities& tools, const std::string& role) {
  if (role == "latex") return &tools.latex;
  if (role == "dvips") return &tools.dvips;
  if (role == "ghostscript") return &tools.ghostscript;
  return nullptr;
}

std::string FigureLine(const FigureReport& report) {
  return "figure " + std::to_string(report.line) + ' ' + std::to_string(report.sourceFile.size()) +
         ' ' + std::to_string(report.graphic.size()) + ' ' + std::to_string(report.pdf.size()) +
         ' ' + report.sourceFile + report.graphic + report.pdf;
}

/// A figure line after its kind; false where it does not hold its three names whole.
bool ReadFigure(std::istringstream& fields, FigureReport& report) {
  size_t sizes[3] = {0, 0, 0};
  std::string names;
  if (!(fields >> report.line >> sizes[0] >> sizes[1] >> sizes[2]) || fields.get() != ' ')
    return false;
  // For a report of three empty names nothing is left to read: getline leaves `names` empty, which
  // matches a sum of 0.
  std::getline(fields, names);
  // The lengths must account for the names to the byte: "figure 3 1 1 1 ab" has two bytes for
  // three and is refused.
  if (names.size() != sizes[0] + sizes[1] + sizes[2]) return false;
  report.sourceFile = names.substr(0, sizes[0]);
  report.graphic = names.substr(sizes[0], sizes[1]);
  report.pdf = names.substr(sizes[0] + sizes[1]);
  return true;
}

/// The rest of `fields` after one blank: a path, blanks included; false where there is none.
bool RestIsPath(std::istringstream& fields, std::string& path) {
  // A stream on which an earlier field failed to parse ends here too, so callers read their
  // numbers and hash without a check of their own.
  if (!fields || fields.get() != ' ') return false;
  std::getline(fields, path);
  return !path.empty();
}

}  // namespace

bool StampFile(const std::string& path, FileStamp& stamp) {
  stamp.path = path;
  // Size and time are read before the content. If the file changes in between, its time on disk is
  // later than the stamp's, and StillTheSame goes on to the hash. On false the stamp may be partly
  // filled.
  if (!QuickStamp(path, stamp.size, stamp.mtimeNs) || !HashFile(path, stamp.hash)) return false;
  // A file changed within the file system's time resolution of its stamp (two seconds on FAT,
  // one on some network file systems) could change again without its time moving: its time is
  // not trusted, and the next check compares the hash.
  const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  // With the clock at 100 s, a change at 98.5 s is 1.5 s old and is stored as 0, while one at 97 s
  // keeps its time.
  if (now - stamp.mtimeNs < kUntrustedTimeNs) stamp.mtimeNs = 0;
  return true;
}

// Another size settles it without reading the file, and so does an equal time. Otherwise, a
// stamped time of 0 included, the content is hashed. A file that is gone or cannot be read is not
// the same.
bool StillTheSame(const FileStamp& stamp) {
  std::uintmax_t size = 0;
  std::int64_t mtimeNs = 0;
  if (!QuickStamp(stamp.path, size, mtimeNs) || size != stamp.size) return false;
  if (mtimeNs == stamp.mtimeNs) return true;
  std::string hash;
  return HashFile(stamp.path, hash) && hash == stamp.hash;
}

std::string SerializeState(const BuildState& state, const std::string& documentDir) {
  const fs::path dir = FsPath(documentDir);
  std::vector<std::string> lines = {"fingerprint " + state.fingerprint,
                                    std::string("complete ") + (state.complete ? "1" : "0"),
                                    "figures " + std::to_string(state.figures)};
  // A tool with an empty path gets no line; on reading, its identity stays as a fresh BuildState
  // has it.
  for (const auto& [role, tool] :
       {std::pair{"latex", &state.tools.latex}, std::pair{"dvips", &state.tools.dvips},
        std::pair{"ghostscript", &state.tools.ghostscript}})
    if (!tool->path.empty()) lines.push_back(ToolLine(role, *tool, dir));
  // Lines follow the order of the vectors and ParseState appends as it reads, so the order of
  // inputs, outputs, reports, keys and body survives a round trip.
  for (const auto& stamp : state.inputs) lines.push_back(StampLine("input", stamp, dir));
  for (const auto& stamp : state.outputs) lines.push_back(StampLine("output", stamp, dir));
  for (const FigureReport& report : state.reports) lines.push_back(FigureLine(report));
  if (state.keyed) lines.push_back("keyed 1");
  for (const std::string& key : state.keys) lines.push_back("key " + key);
  for (const std::string& path : state.body) lines.push_back("body " + StoredPath(path, dir));
  if (!state.preamble.empty()) lines.push_back("preamble " + state.preamble);
  return VersionedText(kKind, kVersion, lines);
}

bool ParseState(const std::string& text, const std::string& documentDir, BuildState& state) {
  // Reset first, so that nothing of the caller's earlier state mixes with the lines read. When a
  // line further down is refused, `state` is left partly filled and must not be used.
  state = BuildState();
  const VersionedLines record = ReadVersioned(text, kKind, kOldestVersion, kVersion);
  if (record.read != RecordRead::kRead) return false;
  const fs::path dir = FsPath(documentDir);
  for (const std::string& line : record.lines) {
    std::istringstream fields(line);
    std::string kind;
    fields >> kind;
    if (kind == "fingerprint") {
      // One word is read, so a fingerprint must hold no blank.
      fields >> state.fingerprint;
    } else if (kind == "complete") {
      int complete = 0;
      // Text that is not a number leaves 0, and the state counts as incomplete: that costs a build
      // instead of skipping one.
      fields >> complete;
      state.complete = complete == 1;
    } else if (kind == "figures") {
      if (!(fields >> state.figures) || state.figures < 0) return false;
    } else if (kind == "tool") {
      std::string role;
      fields >> role;
      ToolIdentity* tool = ToolOf(state.tools, role);
      if (tool == nullptr) return false;
      fields >> tool->size >> tool->mtimeNs;
      if (!RestIsPath(fields, tool->path)) return false;
      tool->path = PathFromStore(tool->path, dir);
    } else if (kind == "input" || kind == "output") {
      FileStamp stamp;
      fields >> stamp.size >> stamp.mtimeNs >> stamp.hash;
      if (!RestIsPath(fields, stamp.path)) return false;
      // Read against /copy, the stored "figs/x y.pdf" becomes /copy/figs/x y.pdf; an absolute path
      // stays where it was.
      stamp.path = PathFromStore(stamp.path, dir);
      (kind == "input" ? state.inputs : state.outputs).push_back(std::move(stamp));
    } else if (kind == "figure") {
      FigureReport report;
      if (!ReadFigure(fields, report)) return false;
      state.reports.push_back(std::move(report));
    } else if (kind == "keyed") {
      int keyed = 0;
      fields >> keyed;
      state.keyed = keyed == 1;
    } else if (kind == "key") {
      std::string key;
      if (!(fields >> key)) return false;
      state.keys.push_back(std::move(key));
    } else if (kind == "body") {
      std::string path;
      if (!RestIsPath(fields, path)) return false;
      state.body.push_back(PathFromStore(path, dir));
    } else if (kind == "preamble") {
      fields >> state.preamble;
    } else if (!kind.empty()) {
      // A kind not known here refuses the whole record instead of being passed over; an empty line
      // is let through.
      return false;
    }
  }
  // Older records lack lines this version relies on. Clearing `complete` makes WhyNotUpToDate ask
  // for a build, while the outputs read above stay known to the caller.
  if (record.version < kVersion) state.complete = false;
  return true;
}

bool UpToDate(const BuildState& state, const std::string& fingerprint,
              const TexToolIdentities& tools) {
  // The directory shapes the wording of a reason and nothing else, and the wording is dropped
  // here, so an empty one will do.
  return WhyNotUpToDate(state, fingerprint, tools, {}).empty();
}

// The order settles which reason is given when several hold: fingerprint, tools, completeness,
// then inputs before outputs. The files come last because checking them means looking at the disk
// and perhaps hashing.
std::string WhyNotUpToDate(const BuildState& state, const std::string& fingerprint,
                           const TexToolIdentities& tools, const fs::path& documentDir) {
  if (state.fingerprint.empty()) return "there is no earlier build";
  if (state.fingerprint != fingerprint) return "kolvane's part changed";
  for (const auto& [name, before, now] :
       {std::tuple{"latex", &state.tools.latex, &tools.latex},
        std::tuple{"dvips", &state.tools.dvips, &tools.dvips},
        std::tuple{"Ghostscript", &state.tools.ghostscript, &tools.ghostscript}})
    if (!(*before == *now)) return std::string("the ") + name + " on PATH changed";
  if (!state.complete) return "the last build left work undone";
  // latex reads the master file at least: a record of no input is none of a build.
  if (state.inputs.empty()) return "the last build recorded no input";
  auto name = [&documentDir](const FileStamp& stamp) {
    return RelativeText(FsPath(stamp.path), documentDir);
  };
  for (const auto& stamp : state.inputs)
    if (!StillTheSame(stamp)) return name(stamp) + " changed";
  for (const auto& stamp : state.outputs)
    if (!StillTheSame(stamp)) return name(stamp) + ", which kolvane wrote, changed or is gone";
  return "";
}

}  // namespace kolvane
