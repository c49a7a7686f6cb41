#pragma once

#include <cstdint>
#include <vector>

#include "generate/large_allocator.h"
#include "generate/line_buffer.h"

namespace kolvane {

/// A character cursor over the lines of a memo.
///
/// The stops are the characters of the lines; an empty line has one stop of its own, where the
/// current character is 0. Line breaks are counted in `Position` but never stopped on. The
/// memo's lines must not change while a cursor over them exists: the start offset of every line
/// is taken once, so that `GoTo` runs in constant time.
class MemoWrapper {
 public:
  explicit MemoWrapper(const LineBuffer& memo);

  /// Moves to the next stop. At the end of the text it returns false and leaves the cursor at
  /// the end of the last line (`Column` its length, `Position` `TotalLength`).
  bool Next();

  /// Places the cursor on (line, column); true when that names a character of that line. A
  /// column at or past the line's end puts the cursor at the start of that line; a line past
  /// the last puts it at the end of the text. Both return false.
  bool GoTo(int32_t line, int32_t column);

  void GetPosition(int32_t& position, int32_t& line, int32_t& column) const {
    position = Position;
    line = Line;
    column = Column;
  }

  /// The character under the cursor; 0 where the cursor stands on no character (an empty
  /// line, or the end of the last line).
  char CurrentChar() const {
    if (Line >= memo_.Count()) return '\0';
    const std::string_view text = memo_.Get(Line);
    return Column < static_cast<int32_t>(text.size()) ? text[static_cast<size_t>(Column)] : '\0';
  }

  /// True when the cursor stands on a character of its line rather than on the stop of an
  /// empty line or the end of the text.
  bool OnCharacter() const {
    return Line < memo_.Count() && Column < static_cast<int32_t>(memo_.Get(Line).size());
  }

  int32_t GetTotalLength() const { return TotalLength; }

  /// The memo and where its lines start, for scanners that read a line at a time and place the
  /// cursor only where they stop.
  const LineBuffer& Source() const { return memo_; }
  int32_t LineStart(int32_t line) const { return lineStart_[static_cast<size_t>(line)]; }

 private:
  int32_t LineLength(int32_t line) const { return static_cast<int32_t>(memo_.Get(line).size()); }

  int32_t Position = 0;
  int32_t Line = 0;
  int32_t Column = 0;
  int32_t TotalLength = 0;
  const LineBuffer& memo_;
  std::vector<int32_t, LargeAllocator<int32_t>> lineStart_;
};

inline bool MemoWrapper::Next() {
  const int32_t count = memo_.Count();
  if (Line >= count) return false;
  ++Column;
  ++Position;
  if (Column < LineLength(Line)) return true;
  if (Line + 1 < count) {
    ++Line;
    Column = 0;
    Position = lineStart_[static_cast<size_t>(Line)];
    return true;
  }
  Column = LineLength(Line);
  Position = TotalLength;
  return false;
}

}  // namespace kolvane
