/*
 * Finds a pattern in the text under a cursor, skipping comments to the end of their line. FindText
 * walks forward from the cursor and calls MatchAt where a character equals the pattern's first.
 * MatchAt puts the cursor back, so the walk can go on, and after a match the cursor stands at its
 * start.
 */
#include "search.h"

namespace kolvane {

bool MatchAt(const std::string& pattern, MemoWrapper& cursor, int32_t& endLine,
             int32_t& endColumn) {
  int32_t position = 0, startLine = 0, startColumn = 0;
  cursor.GetPosition(position, startLine, startColumn);
  endLine = startLine;
  endColumn = startColumn;
  bool matched = true;
  for (size_t i = 0; i < pattern.size(); ++i) {
    // The cursor does not move past the last character, so the end is inclusive: "ab" found at
    // column 3 ends at column 4.
    if (!SameChar(pattern[i], cursor.CurrentChar()) ||
        (i + 1 < pattern.size() && !cursor.Next())) {
      matched = false;
      break;
    }
  }
  if (matched) cursor.GetPosition(position, endLine, endColumn);
  cursor.GoTo(startLine, startColumn);
  return matched;
}

bool FindText(const std::string& pattern, MemoWrapper& cursor, char comment, char escape,
              int32_t& startLine, int32_t& startColumn, int32_t& endLine, int32_t& endColumn) {
  const int32_t total = cursor.GetTotalLength();
  int32_t position = 0, line = 0, column = 0;
  cursor.GetPosition(position, line, column);
  char previous = '\0';  // no previous character yet: equals neither comment nor escape
  while (position < total) {
    const char current = cursor.CurrentChar();
    if (!SameChar(previous, escape) && SameChar(current, comment)) {
      cursor.GoTo(line + 1, 0);
      cursor.GetPosition(position, line, column);
      previous = current;
      continue;
    }
    if (!pattern.empty() && SameChar(current, pattern[0]) &&
        MatchAt(pattern, cursor, endLine, endColumn)) {
      startLine = line;
      startColumn = column;
      return true;
    }
    if (!cursor.Next()) break;
    cursor.GetPosition(position, line, column);
    previous = current;
  }
  // Without a match, start and end both give the place where the walk stopped; an empty pattern
  // ends here too.
  cursor.GetPosition(position, line, column);
  startLine = endLine = line;
  startColumn = endColumn = column;
  return false;
}

}  // namespace kolvane
