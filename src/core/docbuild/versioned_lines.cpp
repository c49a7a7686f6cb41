/*
 * Writes and reads the framed line files, and converts the paths their lines hold. Reading checks
 * the header first, then the version, and collects lines until the end line; lines are handed back
 * only with kRead. The path functions are separate steps that callers apply to the text within a
 * line.
 */
#include "docbuild/versioned_lines.h"

#include <charconv>

#include "docbuild/path_inside.h"
#include "platform/utf8_path.h"

namespace kolvane {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kEnd = "end";

}  // namespace

std::string VersionedText(std::string_view kind, int version,
                          const std::vector<std::string>& lines) {
  std::string text = "kolvane " + std::string(kind) + " " + std::to_string(version) + "\n";
  // A line must not be "end" or hold a line break: the reader would stop at it or split it.
  for (const std::string& line : lines) text += line + "\n";
  return text + std::string(kEnd) + "\n";
}

VersionedLines ReadVersioned(std::string_view text, std::string_view kind, int oldest,
                             int current) {
  VersionedLines record;
  const std::string prefix = "kolvane " + std::string(kind) + " ";
  const size_t headerEnd = text.find('\n');
  if (headerEnd == std::string_view::npos || !text.starts_with(prefix)) return record;
  const std::string_view number = text.substr(prefix.size(), headerEnd - prefix.size());
  const auto [end, error] =
      std::from_chars(number.data(), number.data() + number.size(), record.version);
  // from_chars stops at the first character that is no digit, so "2 " parses as 2 but leaves `end`
  // short of the blank and is refused. A sign is accepted: "-1" parses and then counts as older.
  if (number.empty() || error != std::errc() || end != number.data() + number.size()) return record;
  if (record.version < oldest || record.version > current) {
    record.read = record.version < oldest ? RecordRead::kOlder : RecordRead::kNewer;
    return record;
  }
  std::string_view rest = text.substr(headerEnd + 1);
  while (!rest.empty()) {
    const size_t lineEnd = rest.find('\n');
    if (lineEnd == std::string_view::npos) break;  // a last line without its "\n"
    const std::string_view line = rest.substr(0, lineEnd);
    rest.remove_prefix(lineEnd + 1);
    if (line == kEnd) {
      // The end line must also be the last thing in the text; "end\nmore\n" leaves "more\n" in
      // `rest` and is foreign.
      record.read = rest.empty() ? RecordRead::kRead : RecordRead::kForeign;
      if (!rest.empty()) record.lines.clear();
      return record;
    }
    record.lines.emplace_back(line);
  }
  record.lines.clear();
  record.read = RecordRead::kCutShort;
  return record;
}

std::string StoredPath(const std::string& path, const fs::path& documentDir) {
  return TextInside(FsPath(path), documentDir);
}

std::string PathFromStore(const std::string& stored, const fs::path& documentDir) {
  const fs::path file = FsPath(stored);
  // Normalising removes "." and ".." parts after the join; an absolute path comes back unchanged.
  return file.is_relative() ? PathText((documentDir / file).lexically_normal()) : stored;
}

}  // namespace kolvane
