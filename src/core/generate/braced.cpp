#include "generate/braced.h"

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
    if (!cursor.OnCharacter()) {
      // The stop of an empty line: nothing to take but the character it stands for.
      if (!cursor.Next()) return false;
      cursor.GetPosition(position, line, column);
      previous = '\0';
      continue;
    }
    // The rest of this line at once, up to a comment or the closing brace.
    const std::string_view text = cursor.Source().Get(line);
    size_t i = static_cast<size_t>(column);
    bool closed = false;
    for (; i < text.size(); ++i) {
      const char c = text[i];
      if (previous != '\\' && c == '%') break;
      if (!opened && c == '{') {
        opened = true;
        depth = 1;
        openLine = line;
        openColumn = static_cast<int32_t>(i);
      } else {
        if (c == '{')
          ++depth;
        else if (c == '}')
          --depth;
        if (opened && depth == 0) {
          closed = true;
          break;
        }
      }
      previous = c;
    }
    if (closed) {
      closeLine = line;
      closeColumn = static_cast<int32_t>(i);
      break;
    }
    if (i < text.size()) {  // a comment: on to the next line
      cursor.GoTo(line + 1, 0);
      previous = '%';
    } else {
      cursor.GoTo(line, static_cast<int32_t>(text.size()) - 1);
      if (!cursor.Next()) return false;
    }
    cursor.GetPosition(position, line, column);
  }

  if (openLine == closeLine) {  // the usual name, on one line: the characters between at once
    const std::string_view text = cursor.Source().Get(openLine);
    contents.assign(text.substr(static_cast<size_t>(openColumn) + 1,
                                static_cast<size_t>(closeColumn - openColumn - 1)));
    cursor.GoTo(closeLine, closeColumn);
  } else {
    cursor.GoTo(openLine, openColumn);
    cursor.Next();
    cursor.GetPosition(position, line, column);
    while (line != closeLine || column != closeColumn) {
      if (cursor.OnCharacter()) contents += cursor.CurrentChar();
      cursor.Next();
      cursor.GetPosition(position, line, column);
    }
  }
  startLine = closeLine;
  startColumn = closeColumn;
  return true;
}

bool SkipOptionalArguments(MemoWrapper& cursor, int32_t& line, int32_t& column) {
  const int32_t total = cursor.GetTotalLength();
  int32_t position = 0, atLine = 0, atColumn = 0;
  auto advance = [&] {
    const bool moved = cursor.Next();
    cursor.GetPosition(position, atLine, atColumn);
    return moved && position < total;
  };
  auto nextLine = [&] {
    cursor.GoTo(atLine + 1, 0);
    cursor.GetPosition(position, atLine, atColumn);
    return position < total;
  };

  cursor.GoTo(line, column);
  if (!advance()) return true;
  bool starAllowed = true;
  for (;;) {
    // Blanks, line breaks and comments before the "[".
    for (;;) {
      if (!cursor.OnCharacter()) return true;  // an empty line ends the command
      const char c = cursor.CurrentChar();
      if (c == '*' && starAllowed) {
        starAllowed = false;
      } else if (c == '%') {
        if (!nextLine()) return true;
        continue;
      } else if (c != ' ' && c != '\t') {
        break;
      }
      if (!advance()) return true;
    }
    if (cursor.CurrentChar() != '[') return true;
    starAllowed = false;

    int32_t depth = 0;
    char previous = '[';
    bool moved = advance();
    for (;;) {
      if (!moved) {
        line = atLine + 1;  // past the last line: the end of the text
        column = 0;
        return false;
      }
      if (!cursor.OnCharacter()) {
        moved = advance();
        continue;
      }
      // The rest of this line at once, up to a comment or the closing bracket.
      const std::string_view text = cursor.Source().Get(atLine);
      size_t i = static_cast<size_t>(atColumn);
      bool closed = false;
      for (; i < text.size(); ++i) {
        const char c = text[i];
        if (previous != '\\' && c == '%') break;
        if (c == '{') {
          ++depth;
        } else if (c == '}') {
          if (depth > 0) --depth;
        } else if (c == ']' && depth == 0) {
          closed = true;
          break;
        }
        previous = c;
      }
      if (closed) {
        cursor.GoTo(atLine, static_cast<int32_t>(i));
        cursor.GetPosition(position, atLine, atColumn);
        line = atLine;
        column = atColumn;
        break;
      }
      if (i < text.size()) {  // a comment: on to the next line
        moved = nextLine();
        previous = '\0';
      } else {
        cursor.GoTo(atLine, static_cast<int32_t>(text.size()) - 1);
        moved = advance();
      }
    }
    if (!advance()) return true;
  }
}

}  // namespace kolvane
