#include "docbuild/graphic_boxes.h"

#include <string_view>

#include "docbuild/file_hash.h"
#include "platform/disk.h"
#include "platform/utf8_path.h"

namespace kolvane {

std::string BoxesHash(const std::filesystem::path& graphic) {
  const std::string extension = graphic.extension().string();
  if (extension != ".eps" && extension != ".ps" && extension != ".EPS" && extension != ".PS")
    return "";
  std::string text, error;
  if (!ReadWholeFile(PathText(graphic), text, error)) return "";
  std::string boxes;
  std::string_view rest = text;
  while (!rest.empty()) {
    const size_t end = rest.find_first_of("\r\n");
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    if (line.starts_with("%%EndComments") || (!line.starts_with("%") && !line.empty())) break;
    if (line.starts_with("%%BoundingBox:") || line.starts_with("%%HiResBoundingBox:")) {
      if (line.find("(atend)") != std::string_view::npos) return "";
      boxes += std::string(line) + "\n";
    }
  }
  return boxes.empty() ? "" : HashBytes(boxes);
}

std::string GraphicBoxesText(const std::vector<std::filesystem::path>& graphics) {
  std::string text;
  for (const std::filesystem::path& graphic : graphics) {
    const std::string hash = BoxesHash(graphic);
    if (!hash.empty()) text += hash + " " + PathText(graphic) + "\n";
  }
  return text;
}

std::map<std::string, std::string> ParseGraphicBoxes(const std::string& text) {
  std::map<std::string, std::string> boxes;
  std::string_view rest = text;
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    const size_t blank = line.find(' ');
    if (blank == 0 || blank == std::string_view::npos || blank + 1 == line.size()) continue;
    boxes[std::string(line.substr(blank + 1))] = std::string(line.substr(0, blank));
  }
  return boxes;
}

}  // namespace kolvane
