/*
 * Reduces each PostScript graphic to a hash of its header's bounding box comments, and writes and
 * reads the record that keeps those hashes between builds. GraphicBoxesText calls BoxesHash for
 * each graphic and stores its path relative to the document where it can; ParseGraphicBoxes turns
 * the stored paths back and gives a map to look them up in. Both sides must agree on kind, version
 * and line form.
 */
#include "docbuild/graphic_boxes.h"

#include <string_view>

#include "docbuild/file_hash.h"
#include "docbuild/versioned_lines.h"
#include "platform/disk.h"
#include "platform/utf8_path.h"

namespace kolvane {
namespace {

constexpr std::string_view kKind = "boxes";
constexpr int kVersion = 2;

}  // namespace

std::string BoxesHash(const std::filesystem::path& graphic) {
  const std::string extension = graphic.extension().string();
  if (extension != ".eps" && extension != ".ps" && extension != ".EPS" && extension != ".PS")
    return "";
  std::string text, error;
  if (!ReadWholeFile(PathText(graphic), text, error)) return "";
  std::string boxes;
  std::string_view rest = text;
  while (!rest.empty()) {
    // Either character ends a line, so CRLF gives the line and then an empty one; that is why
    // empty lines do not end the header below.
    const size_t end = rest.find_first_of("\r\n");
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    if (line.starts_with("%%EndComments") || (!line.starts_with("%") && !line.empty())) break;
    if (line.starts_with("%%BoundingBox:") || line.starts_with("%%HiResBoundingBox:")) {
      // One deferred box voids the whole graphic, even when another box comment was already
      // collected.
      if (line.find("(atend)") != std::string_view::npos) return "";
      // The line goes in without its own ending and gets a plain newline, so a file changed from
      // CRLF to LF keeps its hash.
      boxes += std::string(line) + "\n";
    }
  }
  return boxes.empty() ? "" : HashBytes(boxes);
}

std::string GraphicBoxesText(const std::vector<std::filesystem::path>& graphics,
                             const std::filesystem::path& documentDir) {
  std::vector<std::string> lines;
  for (const std::filesystem::path& graphic : graphics) {
    const std::string hash = BoxesHash(graphic);
    if (!hash.empty()) lines.push_back(hash + " " + StoredPath(PathText(graphic), documentDir));
  }
  return VersionedText(kKind, kVersion, lines);
}

std::optional<std::map<std::string, std::string>> ParseGraphicBoxes(
    const std::string& text, const std::filesystem::path& documentDir) {
  const VersionedLines record = ReadVersioned(text, kKind, kVersion, kVersion);
  if (record.read != RecordRead::kRead) return std::nullopt;
  std::map<std::string, std::string> boxes;
  for (const std::string& line : record.lines) {
    // The first blank splits the line, as a hash holds none: "<hash> my c.eps" gives the path "my
    // c.eps". A line lacking either part rejects the whole record, not just itself.
    const size_t blank = line.find(' ');
    if (blank == 0 || blank == std::string::npos || blank + 1 == line.size()) return std::nullopt;
    boxes[PathFromStore(line.substr(blank + 1), documentDir)] = line.substr(0, blank);
  }
  return boxes;
}

}  // namespace kolvane
