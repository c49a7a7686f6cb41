/*
 * Finds a brace group in two passes over the cursor: the first counts depth to locate the closing
 * brace, the second goes back and copies what lies between.
 */
#include "braced.h"

namespace kolvane {

bool ExtractBraced(std::string& contents, MemoWrapper& cursor, int32_t& openLine,
                   int32_t& openColumn, int32_t& startLine, int32_t& startColumn) {
  contents.clear();
  const int32_t total = cursor.GetTotalLength();
  cursor.GoTo(startLine, startColumn);
  int32_t position = 0, line = 0, column = 0;
  cursor.GetPosition(position, line, column);
  char previous = '\0';
  bool opened = false;
  int32_t depth = 0;
  int32_t closeLine = 0, closeColumn = 0;

  for (;;) {
    if (position >= total) return false;
    const char current = cursor.CurrentChar();
    if (previous != '\\' && current == '%') {
      cursor.GoTo(line + 1, 0);
      cursor.GetPosition(position, line, column);
      previous = current;
      continue;
    }
    // Setting depth to 1 discards stray closing braces met earlier: in "} {a{b}c}" it runs -1, 1,
    // 2, 1, 0 and yields "a{b}c".
    if (!opened && current == '{') {
      opened = true;
      depth = 1;
      openLine = line;
      openColumn = column;
    } else {
      if (current == '{') ++depth;
      else if (current == '}') --depth;
      // Depth is also 0 before any brace, so without `opened` the first ordinary character would
      // end the scan.
      if (opened && depth == 0) {
        closeLine = line;
        closeColumn = column;
        break;
      }
    }
    if (!cursor.Next()) return false;
    cursor.GetPosition(position, line, column);
    previous = current;
  }

  cursor.GoTo(openLine, openColumn);
  cursor.Next();
  cursor.GetPosition(position, line, column);
  // For "{}" the cursor is already on the closing brace, and nothing is copied.
  while (line != closeLine || column != closeColumn) {
    if (cursor.OnCharacter()) contents += cursor.CurrentChar();
    cursor.Next();
    cursor.GetPosition(position, line, column);
  }
  startLine = closeLine;
  startColumn = closeColumn;
  return true;
}

}  // namespace kolvane
