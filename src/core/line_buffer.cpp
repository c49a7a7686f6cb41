/*
 * Converts between one text and a list of lines, taking mixed line breaks on input and putting one
 * chosen break after each line on output.
 */
#include "line_buffer.h"

namespace kolvane {

void LineBuffer::SetText(std::string_view text) {
  lines_.clear();
  const char* const end = text.data() + text.size();
  const char* start = text.data();
  while (start < end) {
    const char* stop = start;
    while (stop < end && *stop != '\r' && *stop != '\n') ++stop;
    lines_.emplace_back(start, stop);
    if (stop == end) return;
    start = stop + 1;
    // Only CR followed by LF is one break: `a\n\rb` gives an empty line between the two.
    if (*stop == '\r' && start < end && *start == '\n') ++start;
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
