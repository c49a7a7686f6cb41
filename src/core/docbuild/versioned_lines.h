#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kolvane {

// The one form of the line files kolvane keeps in the build directory (the state, the graphics'
// boxes, the page index, each cached page's margins), as ninja keeps its log:
//
//   <file>    ::= <header> <line>* <end>
//   <header>  ::= "kolvane " <kind> " " <version> "\n"
//   <line>    ::= any text but "end", without "\n", then "\n"
//   <end>     ::= "end\n"
//
// A file of another kind, of a version this kolvane does not read, or cut short anywhere (even
// at a line's end: its end line is missing) is no record. That is never an error: the build
// starts over where the record would have let it skip work, and loses nothing.
// Paths in a line are stored relative to the document's directory where they lie inside it, so
// that a copy of the document (with its build directory) refers to its own files.

/// How a file read as a record.
enum class RecordRead {
  kRead,
  kForeign,   // no header of this kind, or text after the end
  kOlder,     // too old; starting over
  kNewer,     // written by a newer kolvane; starting over
  kCutShort,  // no end line
};

struct VersionedLines {
  RecordRead read = RecordRead::kForeign;
  int version = 0;
  std::vector<std::string> lines;  // between the header and the end
};

/// `lines` as a file of `kind` and `version`.
std::string VersionedText(std::string_view kind, int version,
                          const std::vector<std::string>& lines);

/// The lines of `text` when it is a file of `kind` of a version from `oldest` to `current`.
VersionedLines ReadVersioned(std::string_view text, std::string_view kind, int oldest, int current);

/// `path` as a line stores it: relative to `documentDir` with "/" between its parts where it
/// lies inside it, else as it stands.
std::string StoredPath(const std::string& path, const std::filesystem::path& documentDir);

/// A stored path back: a relative one is taken against `documentDir`.
std::string PathFromStore(const std::string& stored, const std::filesystem::path& documentDir);

}  // namespace kolvane
