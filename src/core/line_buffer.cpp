#include "line_buffer.h"

namespace kolvane {

void LineBuffer::SetText(std::string_view text) {
  lines_.clear();
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) {
      lines_.emplace_back(text.substr(pos));
      return;
    }
    lines_.emplace_back(text.substr(pos, end - pos));
    pos = end + 1;
    if (text[end] == '\r' && pos < text.size() && text[pos] == '\n') ++pos;
  }
}

std::string LineBuffer::Text(std::string_view lineEnd) const {
  size_t size = 0;
  for (const auto& line : lines_) size += line.size() + lineEnd.size();
  std::string text;
  text.reserve(size);
  for (const auto& line : lines_) {
    text += line;
    text += lineEnd;
  }
  return text;
}

}  // namespace kolvane
