/*
 * Keeps what one build leaves for the next inside the build directory: state, delivery journal,
 * typeset record, graphic boxes and the converted pages. BuildDir::Open comes first, since it vets
 * the directory, takes the lock and empties a directory made elsewhere; the loaders then turn an
 * unreadable record into "nothing". A delivery runs StartDelivering, NoteDelivering before each
 * PDF, SaveState, then EndDelivering. PageCache needs Prepare before Store, and its index lists by
 * page the keys that Find looks up. Both classes hold only a reference to the BuildPaths, which
 * must outlive them.
 */
#include "docbuild/build_dir.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "docbuild/build_hook_text.h"
#include "docbuild/build_origin.h"
#include "docbuild/companion_sty_text.h"
#include "docbuild/file_hash.h"
#include "docbuild/graphic_boxes.h"
#include "docbuild/key_tex_text.h"
#include "docbuild/numbers.h"
#include "docbuild/versioned_lines.h"
#include "platform/disk.h"
#include "platform/utf8_path.h"

namespace kolvane {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kMarginsKind = "margins";
constexpr int kMarginsVersion = 2;
constexpr std::string_view kIndexKind = "page index";
constexpr int kIndexVersion = 2;
// Cannot be mistaken for a key, because IsKey admits hexadecimal digits only.
constexpr std::string_view kNoGraphic = "-";

/// Why `dir` could not be made; empty when it is there now.
std::string MakeDirectory(const fs::path& dir) {
  std::error_code ec;
  fs::create_directory(dir, ec);
  // A directory that is already there is no error. Only the last level is made, so the parent must
  // exist.
  return ec ? "cannot create " + PathText(dir) + ": " + ec.message() : "";
}

/// The hash a cache entry is stored with: of its page PDF and its margins together.
std::string EntryHash(const std::string& pdf, const std::string& margins) {
  // The margins are a single line, so the first line break always marks where the PDF's bytes
  // begin and two different pairs never join into the same text.
  return HashBytes(margins + "\n" + pdf);
}

// Keys become file names, so nothing that could hold a slash, a dot or a blank passes: "3fa9" is a
// key, while "3FA9", "-" and the empty string are not. The journal's hashes are held to the same
// form.
bool IsKey(std::string_view key) {
  return !key.empty() && key.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

}  // namespace

bool BuildDir::InTheWay() const {
  std::error_code ec;
  // symlink_status looks at the link itself, so a link to a real directory is still in the way.
  // Where nothing exists the answer is false, and Open goes on to make the directory.
  const fs::file_status status = fs::symlink_status(paths_.work, ec);
  return fs::exists(status) && (fs::is_symlink(status) || !fs::is_directory(status));
}

bool BuildDir::Open(std::string& error) {
  if (InTheWay()) {
    error = PathText(paths_.work) + " is in the way: it is not a directory kolvane made";
    return false;
  }
  if (error = MakeDirectory(paths_.work); !error.empty()) return false;
  // The tools write into the build directory by name, and the page cache removes what it does
  // not hold: a link kolvane never makes would take either elsewhere. A FIFO or a device would
  // hold a read or a write for ever, the lock's among them.
  std::error_code ec;
  // The iterator lists a linked directory but does not descend into it, so the scan stays inside
  // the build directory and still meets the link. It runs before TryLock because the lock file
  // itself is opened by name.
  for (fs::recursive_directory_iterator it(paths_.work, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const fs::file_status status = it->symlink_status(ec);
    const char* what = fs::is_symlink(status)                                    ? "a link"
                       : fs::is_regular_file(status) || fs::is_directory(status) ? nullptr
                                                                                 : "a special file";
    if (what == nullptr) continue;
    error = PathText(paths_.work) + " holds " + what + " kolvane did not make, " +
            PathText(it->path()) + "; remove it, or the whole directory with kolvane build --clean";
    return false;
  }
  if (!lock_.TryLock(PathText(paths_.lock), error)) {
    // TryLock leaving the error empty is read as the lock being held by another build; any other
    // failure keeps its own text.
    if (error.empty())
      error = "another build of " + PathText(paths_.master.filename()) +
              " is running; try again once it has ended";
    return false;
  }
  // Emptying has to wait for the lock, or it could delete files a running build is using.
  return TakeAsOurs(error);
}

bool BuildDir::ReadOnlyButOurs() const {
  std::error_code ec;
  if (!fs::is_directory(fs::symlink_status(paths_.work, ec))) return false;
  // Asked before the probe, so that nothing is written into a directory made elsewhere.
  if (!MadeHere(paths_.work)) return false;
  // Not writable: a file cannot be made in it.
  std::string error;
  // Trying a write also catches a read-only mount, which permission bits do not show. A probe that
  // succeeds is removed again and the answer is false.
  const fs::path probe = paths_.work / "write-probe";
  if (WriteExactFile(PathText(probe), "", error)) {
    fs::remove(probe, ec);
    return false;
  }
  return true;
}

bool BuildDir::TakeAsOurs(std::string& error) const {
  // A build directory made elsewhere (shipped with the document, or a copy of its folder) is
  // taken as empty: its records and cached pages may say anything.
  if (MadeHere(paths_.work)) return true;
  std::error_code ec;
  for (fs::directory_iterator it(paths_.work, ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    // The lock file is held by this very build and has to stay. The comparison is of path text, so
    // paths_.lock must be spelled as paths_.work followed by its name.
    if (it->path() == paths_.lock) continue;
    // A separate error code keeps a failed removal apart from the iteration's own, which is
    // checked after the loop.
    std::error_code removal;
    if (fs::remove_all(it->path(), removal); removal) {
      error = "cannot remove " + PathText(it->path()) + ": " + removal.message();
      return false;
    }
  }
  if (ec) {
    error = "cannot read " + PathText(paths_.work) + ": " + ec.message();
    return false;
  }
  // Marked last: if emptying fails halfway, the directory stays unmarked and the next Open starts
  // emptying it again.
  return MarkMadeHere(paths_.work, error);
}

// The two false results differ only in the error: untouched when nothing is there, set when
// something else stands in its place. Callers must therefore pass an empty string in.
bool BuildDir::Existing(std::string& error) const {
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(paths_.work, ec))) return false;
  if (!InTheWay()) return true;
  error = PathText(paths_.work) + " is not a directory kolvane made; left as it is";
  return false;
}

bool BuildDir::Remove(std::string& error) const {
  // With no directory the error is still empty, so this returns true: nothing to remove counts as
  // success.
  if (!Existing(error)) return error.empty();
  std::error_code ec;
  fs::remove_all(paths_.work, ec);
  if (ec) error = "cannot remove " + PathText(paths_.work) + ": " + ec.message();
  return !ec;
}

std::optional<BuildState> BuildDir::LoadState() const {
  std::string text, error;
  BuildState state;
  if (!ReadWholeFile(PathText(paths_.state), text, error) ||
      !ParseState(text, PathText(paths_.dir), state))
    return std::nullopt;
  return state;
}

namespace {

// Compared whole, number included, so a journal with any other header yields no entries. It has no
// closing "end" line like the other records, because it grows by appending and must be readable
// after a build that broke off.
constexpr std::string_view kJournalHeader = "kolvane delivering 1\n";

fs::path JournalOf(const BuildPaths& paths) { return paths.work / "delivering"; }

}  // namespace

// The header must be in place before the first NoteDelivering: appending would create a missing
// file without it, and LoadDelivering would then ignore every line.
bool BuildDir::StartDelivering(std::string& error) const {
  return WriteExactFile(PathText(JournalOf(paths_)), kJournalHeader, error);
}

bool BuildDir::NoteDelivering(const fs::path& target, const std::string& hash,
                              std::string& error) const {
  const std::string journal = PathText(JournalOf(paths_));
  const std::string line = hash + " " + PathText(target) + "\n";
  // Opened and closed for each entry, so the line has left the program's buffers before the caller
  // replaces the PDF. Binary mode keeps the line break a single byte on Windows.
  std::FILE* file = OpenFile(journal, "ab");
  const bool written =
      file != nullptr && std::fwrite(line.data(), 1, line.size(), file) == line.size();
  // Closed even after a short write, so the handle is not leaked. Its result counts too, since a
  // full disk may show only when the buffer is flushed.
  const bool closed = file != nullptr && std::fclose(file) == 0;
  if (!written || !closed) error = "cannot write " + journal;
  return written && closed;
}

std::vector<std::pair<std::string, std::string>> BuildDir::LoadDelivering() const {
  std::string text, error;
  std::vector<std::pair<std::string, std::string>> entries;
  if (!ReadWholeFile(PathText(JournalOf(paths_)), text, error) || !text.starts_with(kJournalHeader))
    return entries;
  size_t start = kJournalHeader.size();
  // A line the end cut off has no line break, and is no entry.
  for (size_t end = text.find('\n', start); end != std::string::npos;
       start = end + 1, end = text.find('\n', start)) {
    const std::string_view line(text.data() + start, end - start);
    // Only the first blank separates, so a path may contain blanks: "ab12 /home/my doc/fig.pdf"
    // gives the hash "ab12" and the path "/home/my doc/fig.pdf". The pair is returned the other
    // way round, path first.
    const size_t blank = line.find(' ');
    if (blank == std::string_view::npos || !IsKey(line.substr(0, blank))) continue;
    entries.emplace_back(std::string(line.substr(blank + 1)), std::string(line.substr(0, blank)));
  }
  return entries;
}

void BuildDir::EndDelivering() const {
  std::error_code ec;
  // A failed removal is ignored; the journal then stays for the next LoadDelivering to read.
  fs::remove(JournalOf(paths_), ec);
}

bool BuildDir::SaveState(const BuildState& state, std::string& error) const {
  return WriteFileIfChanged(PathText(paths_.state), SerializeState(state, PathText(paths_.dir)),
                            error);
}

std::optional<TypesetRecord> BuildDir::LoadTypesetRecord() const {
  std::string text, error;
  TypesetRecord record;
  if (!ReadWholeFile(PathText(paths_.typesetRecord), text, error) ||
      !ParseTypesetRecord(text, paths_.dir, record))
    return std::nullopt;
  return record;
}

bool BuildDir::SaveTypesetRecord(const TypesetRecord& record, std::string& error) const {
  return WriteFileIfChanged(PathText(paths_.typesetRecord),
                            SerializeTypesetRecord(record, paths_.dir), error);
}

std::optional<std::map<std::string, std::string>> BuildDir::LoadBoxes() const {
  std::string text, error;
  if (!ReadWholeFile(PathText(paths_.graphicBoxes), text, error)) return std::nullopt;
  return ParseGraphicBoxes(text, paths_.dir);
}

bool BuildDir::SaveBoxes(const std::vector<fs::path>& graphics, std::string& error) const {
  return WriteFileIfChanged(PathText(paths_.graphicBoxes), GraphicBoxesText(graphics, paths_.dir),
                            error);
}

bool BuildDir::SaveCompanionData(const std::string& text, std::string& error) const {
  if (!WriteFileIfChanged(PathText(paths_.companionData), text, error)) return false;
  // Beside the master only a plain file is written, never through a link or into a device.
  const fs::path& committed = paths_.committedCompanionData;
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(committed, ec);
  // A path where nothing exists passes, and the file is then created. The copy in the build
  // directory is already written when this refuses.
  if (fs::exists(status) && !fs::is_regular_file(status)) {
    error = "cannot write " + PathText(committed) + ": it is not a plain file";
    return false;
  }
  return WriteFileIfChanged(PathText(committed), text, error);
}

bool BuildDir::WriteTexFiles(std::string& error) const {
  if (error = MakeDirectory(paths_.companionDir); !error.empty()) return false;
  return WriteFileIfChanged(PathText(paths_.hook), kBuildHookTex, error) &&
         WriteFileIfChanged(PathText(paths_.companionDir / "kolvane.sty"), kCompanionSty, error) &&
         WriteFileIfChanged(PathText(paths_.keyTex), kKeyTex, error) &&
         WriteFileIfChanged(PathText(paths_.bodyMarker), "", error);
}

// Returns nanoseconds. With steps of 4 ms, a first mark at 1000 ms is rewritten until it reads
// 1004 ms, and that is returned; a file saved before the call has at most 1000 ms. If the mark
// cannot be written or its time read, the system clock stands in.
std::int64_t BuildDir::FileSystemNow() const {
  const std::string mark = PathText(paths_.work / "started");
  std::string error;
  std::int64_t first = 0, next = 0;
  if (!WriteExactFile(mark, "", error) || !FileWriteTime(mark, first))
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
  // The wait is bounded for file systems whose steps are longer than this, and uses the steady
  // clock so that setting the system time cannot stretch it.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
  while (std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!WriteExactFile(mark, "", error)) break;
    if (FileWriteTime(mark, next) && next > first) return next;
  }
  // Steps this coarse: a file saved within the step counts as saved after.
  return first;
}

std::vector<SiblingOutput> SiblingOutputs(const BuildPaths& paths) {
  std::vector<SiblingOutput> outputs;
  std::error_code ec;
  for (fs::directory_iterator it(paths.dir, ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    const fs::path& work = it->path();
    if (work.extension() != ".kolvane" || work == paths.work ||
        !fs::is_directory(fs::symlink_status(work, ec)))
      continue;
    // For slides.kolvane this is slides.tex; a build directory whose master is gone is passed
    // over.
    const fs::path master = paths.dir / FsPath(PathText(work.stem()) + ".tex");
    if (!fs::is_regular_file(fs::symlink_status(master, ec))) continue;
    if (!MadeHere(work)) continue;
    const BuildPaths other = BuildPathsFor(PathText(master));
    // The temporary BuildDir refers to `other`, which therefore has to be a named variable. No
    // lock is taken, as the state is only read.
    const std::optional<BuildState> state = BuildDir(other).LoadState();
    if (!state) continue;
    for (const FileStamp& stamp : state->outputs)
      outputs.push_back({PathText(master.filename()), stamp});
  }
  return outputs;
}

bool PageCache::Prepare(std::string& error) const {
  std::error_code ec;
  // Only pages/ starts afresh; page-cache/ is left with its entries, which is what lets later
  // builds reuse them.
  fs::remove_all(paths_.pages, ec);
  if (ec) {
    error = "cannot remove " + PathText(paths_.pages) + ": " + ec.message();
    return false;
  }
  // The order matters, as MakeDirectory makes one level at a time: pages/ must exist before tmp/
  // inside it.
  for (const fs::path& dir : {paths_.pages, paths_.pages / "tmp", paths_.pageCache})
    if (error = MakeDirectory(dir); !error.empty()) return false;
  return true;
}

std::vector<std::string> PageCache::LoadIndex(const std::string& dvi,
                                              const std::string& tools) const {
  std::string text, error;
  // An empty DVI hash matches nothing, not even an index saved with an empty one.
  if (dvi.empty() || !ReadWholeFile(PathText(paths_.pageIndex), text, error)) return {};
  const VersionedLines record = ReadVersioned(text, kIndexKind, kIndexVersion, kIndexVersion);
  const std::vector<std::string>& lines = record.lines;
  if (lines.size() < 2 || lines[0] != "dvi " + dvi || lines[1] != "tools " + tools) return {};
  // Position is the page: after the two heading lines, "-" and "a7" mean that page 1 has no
  // graphic and page 2 has key a7. One malformed key therefore discards the whole list.
  std::vector<std::string> keys(lines.begin() + 2, lines.end());
  for (const std::string& key : keys)
    if (key != kNoGraphic && !IsKey(key)) return {};
  return keys;
}

bool PageCache::SaveIndex(const std::string& dvi, const std::string& tools,
                          const std::vector<std::string>& keys, std::string& error) const {
  std::vector<std::string> lines = {"dvi " + dvi, "tools " + tools};
  // An empty key goes in as "-" and LoadIndex hands it back as "-", not as empty, so readers must
  // test for that.
  for (const std::string& key : keys) lines.push_back(key.empty() ? std::string(kNoGraphic) : key);
  return WriteFileIfChanged(PathText(paths_.pageIndex),
                            VersionedText(kIndexKind, kIndexVersion, lines), error);
}

fs::path PageCache::Find(const std::string& key, PageMargins& margins) const {
  // Checked before any path is built, so "-" or an empty key simply finds nothing, and the
  // removals below stay within the cache. `margins` is set only when an entry is found.
  if (!IsKey(key)) return {};
  const fs::path pdf = paths_.pageCache / FsPath(key + ".pdf");
  const fs::path marginsFile = paths_.pageCache / FsPath(key + ".margins");
  std::string text, bytes, error;
  if (!ReadWholeFile(PathText(marginsFile), text, error)) return {};
  const VersionedLines record = ReadVersioned(text, kMarginsKind, kMarginsVersion, kMarginsVersion);
  double values[4];
  // An entry is what was stored: a page cut short, emptied or given other margins is dropped,
  // and its page converted again.
  if (record.lines.size() != 2 || !ReadNumbers(record.lines[0], values) ||
      !ReadWholeFile(PathText(pdf), bytes, error) ||
      record.lines[1] != "pdf " + EntryHash(bytes, record.lines[0])) {
    std::error_code ec;
    fs::remove(pdf, ec);
    fs::remove(marginsFile, ec);
    return {};
  }
  margins = {values[0], values[1], values[2], values[3]};
  return pdf;
}

bool PageCache::Has(const std::string& key) const {
  PageMargins margins;
  // Costs a full Find: the PDF is read and hashed, and an entry that fails its check is removed.
  return !Find(key, margins).empty();
}

fs::path PageCache::Store(const std::string& key, const std::string& pdf,
                          const PageMargins& margins, std::string& error) const {
  const fs::path cached = paths_.pageCache / FsPath(key + ".pdf");
  // The order left, bottom, right, top is the one Find reads back. The hash covers this text, not
  // the parsed numbers, so it is compared without rounding.
  const std::string numbers = NumberText(margins.left) + " " + NumberText(margins.bottom) + " " +
                              NumberText(margins.right) + " " + NumberText(margins.top);
  const std::string text =
      VersionedText(kMarginsKind, kMarginsVersion, {numbers, "pdf " + EntryHash(pdf, numbers)});
  // The margins file goes last because it vouches for the PDF. A store that ends in between leaves
  // either no margins file or an older one whose hash does not fit other bytes, and Find treats
  // both as a miss.
  if (!WriteExactFile(PathText(cached), pdf, error) ||
      !WriteExactFile(PathText(paths_.pageCache / FsPath(key + ".margins")), text, error))
    return {};
  return cached;
}

bool PageCache::KeepOnly(const std::vector<std::string>& keys, std::string& error) const {
  std::error_code ec;
  // Removing through a link would remove what it leads to.
  if (!fs::is_directory(fs::symlink_status(paths_.pageCache, ec))) return true;
  for (fs::directory_iterator it(paths_.pageCache, ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    // The stem drops the extension, so one key keeps both its .pdf and its .margins. An empty
    // `keys` empties the cache.
    const std::string key = PathText(it->path().stem());
    if (std::find(keys.begin(), keys.end(), key) != keys.end()) continue;
    std::error_code removal;
    if (fs::remove_all(it->path(), removal); removal) {
      error = "cannot remove " + PathText(it->path()) + ": " + removal.message();
      return false;
    }
  }
  if (ec) error = "cannot read " + PathText(paths_.pageCache) + ": " + ec.message();
  return !ec;
}

}  // namespace kolvane
