/*
 * Builds the line start offsets that MemoWrapper steps and jumps by, and places the cursor by line
 * and column.
 */
#include "generate/memo_wrapper.h"

namespace kolvane {

MemoWrapper::MemoWrapper(const LineBuffer& memo) : memo_(memo) {
  const int32_t count = memo.Count();
  lineStart_.reserve(static_cast<size_t>(count));
  int32_t offset = 0;
  for (int32_t i = 0; i < count; ++i) {
    lineStart_.push_back(offset);
    offset += LineLength(i) + 1;
  }
  // Each line counted one break, but the last has none: "ab", "" and "c" start at 0, 3 and 4 and
  // total 5.
  TotalLength = count == 0 ? 0 : offset - 1;
}

bool MemoWrapper::GoTo(int32_t line, int32_t column) {
  const int32_t count = memo_.Count();
  if (count == 0) {
    Position = Line = Column = 0;
    return false;
  }
  if (line < 0) line = 0;
  if (line < count) {
    Line = line;
    Position = lineStart_[static_cast<size_t>(line)];
    if (column >= 0 && column < LineLength(line)) {
      Column = column;
      Position += column;
      return true;
    }
    // Position already holds the line's start.
    Column = 0;
    return false;
  }
  Line = count - 1;
  Column = LineLength(Line);
  Position = TotalLength;
  return false;
}

}  // namespace kolvane
