/*
 * Turns a typeset record into versioned lines of text and back, and judges from its file stamps
 * whether the document still stands as last typeset. Paths pass through StoredPath on the way out
 * and PathFromStore on the way in, both given the document's directory. The writer and the parser
 * must agree on the order of fields in a line.
 */
#include "docbuild/typeset_record.h"

#include <sstream>

#include "docbuild/path_inside.h"
#include "docbuild/versioned_lines.h"
#include "platform/utf8_path.h"

namespace kolvane {
namespace {

constexpr std::string_view kKind = "typeset";
constexpr int kVersion = 1;

/// The rest of `fields` after one blank, blanks included; false where there is none.
bool Rest(std::istringstream& fields, std::string& rest) {
  // Takes exactly one blank, so a path that itself begins with a blank keeps it.
  if (!fields || fields.get() != ' ') return false;
  std::getline(fields, rest);
  return !rest.empty();
}

}  // namespace

std::string SerializeTypesetRecord(const TypesetRecord& record,
                                   const std::filesystem::path& documentDir) {
  std::vector<std::string> lines = {std::string("settled ") + (record.settled ? "1" : "0")};
  for (const FileStamp& stamp : record.files)
    lines.push_back("file " + std::to_string(stamp.size) + ' ' + std::to_string(stamp.mtimeNs) +
                    ' ' + stamp.hash + ' ' + StoredPath(stamp.path, documentDir));
  // The key goes last because it may hold blanks: key "a b" with input "9f" gives "tool 9f a b",
  // which the parser splits back into "9f" and "a b".
  for (const auto& [key, input] : record.toolInputs) lines.push_back("tool " + input + ' ' + key);
  return VersionedText(kKind, kVersion, lines);
}

bool ParseTypesetRecord(const std::string& text, const std::filesystem::path& documentDir,
                        TypesetRecord& record) {
  // After a false return the record may still hold the lines read before the bad one.
  record = TypesetRecord();
  const VersionedLines file = ReadVersioned(text, kKind, kVersion, kVersion);
  if (file.read != RecordRead::kRead) return false;
  for (const std::string& line : file.lines) {
    std::istringstream fields(line);
    std::string kind;
    fields >> kind;
    if (kind == "settled") {
      int settled = -1;
      if (!(fields >> settled) || (settled != 0 && settled != 1)) return false;
      record.settled = settled == 1;
    } else if (kind == "file") {
      FileStamp stamp;
      std::string path;
      if (!(fields >> stamp.size >> stamp.mtimeNs >> stamp.hash) || !Rest(fields, path))
        return false;
      stamp.path = PathFromStore(path, documentDir);
      record.files.push_back(std::move(stamp));
    } else if (kind == "tool") {
      std::string input, key;
      if (!(fields >> input) || !Rest(fields, key)) return false;
      record.toolInputs[key] = input;
    } else {
      return false;
    }
  }
  return true;
}

// The empty directory affects only the wording of the reason, which is dropped here.
bool StillTypeset(const TypesetRecord& record) { return WhyNotTypeset(record, {}).empty(); }

std::string WhyNotTypeset(const TypesetRecord& record, const std::filesystem::path& documentDir) {
  // Without this check an empty list would pass the loop below as unchanged.
  if (record.files.empty()) return "no earlier --pdf run typeset the document";
  if (!record.settled) return "the last --pdf run did not settle";
  for (const FileStamp& stamp : record.files)
    if (!StillTheSame(stamp)) return RelativeText(FsPath(stamp.path), documentDir) + " changed";
  return "";
}

}  // namespace kolvane
