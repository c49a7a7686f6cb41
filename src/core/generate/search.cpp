#include "generate/search.h"

#include <algorithm>

#include "generate/byte_search.h"

namespace kolvane {
namespace {

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

/// The stop of an empty line, whose character is 0, as a line of that one character.
constexpr char kNoCharacter[1] = {'\0'};

/// The first character in [from, end) that equals `a` or `b` as SameChar compares.
const char* FindSame(const char* line, const char* from, const char* end, char a, char b) {
  if (!IsLetter(a) && !IsLetter(b)) return FindEither(line, from, end, a, b);
  for (; from < end; ++from)
    if (SameChar(*from, a) || SameChar(*from, b)) return from;
  return end;
}

}  // namespace

bool MatchAt(const std::string& pattern, MemoWrapper& cursor, int32_t& endLine,
             int32_t& endColumn) {
  int32_t position = 0, startLine = 0, startColumn = 0;
  cursor.GetPosition(position, startLine, startColumn);
  endLine = startLine;
  endColumn = startColumn;
  bool matched = true;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (!SameChar(pattern[i], cursor.CurrentChar()) || (i + 1 < pattern.size() && !cursor.Next())) {
      matched = false;
      break;
    }
  }
  if (matched) cursor.GetPosition(position, endLine, endColumn);
  cursor.GoTo(startLine, startColumn);
  return matched;
}

bool MatchAtStop(const std::string& pattern, MemoWrapper& cursor, int32_t line, int32_t column,
                 int32_t& endLine, int32_t& endColumn) {
  const std::string_view text = cursor.Source().Get(line);
  const size_t from = static_cast<size_t>(column);
  if (!pattern.empty() && from < text.size()) {
    const size_t inLine = std::min(pattern.size(), text.size() - from);
    for (size_t i = 0; i < inLine; ++i) {
      if (!SameChar(pattern[i], text[from + i])) {
        endLine = line;
        endColumn = column;
        return false;
      }
    }
    if (inLine == pattern.size()) {
      endLine = line;
      endColumn = column + static_cast<int32_t>(pattern.size()) - 1;
      return true;
    }
  }
  cursor.GoTo(line, column);
  return MatchAt(pattern, cursor, endLine, endColumn);
}

// The search reads a line at a time: between two stops that can open a comment or begin a
// match there is nothing to decide, so it steps over them at once. The character before a stop
// is the one before it on its line, or, for a line's first stop, the one the search kept.
bool FindText(const std::string& pattern, MemoWrapper& cursor, char comment, char escape,
              int32_t& startLine, int32_t& startColumn, int32_t& endLine, int32_t& endColumn) {
  const LineBuffer& memo = cursor.Source();
  const int32_t count = memo.Count();
  const int32_t total = cursor.GetTotalLength();
  const char first = pattern.empty() ? comment : pattern[0];
  int32_t position = 0, line = 0, column = 0;
  cursor.GetPosition(position, line, column);
  char previous = '\0';  // no previous character yet: equals neither comment nor escape

  for (bool more = position < total; more;) {
    std::string_view text = memo.Get(line);
    if (text.empty()) text = std::string_view(kNoCharacter, 1);
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* const at = FindSame(begin, begin + column, end, comment, first);
    if (at != end) {
      const int32_t k = static_cast<int32_t>(at - begin);
      const char current = *at;
      const char before = k > column ? at[-1] : previous;
      previous = current;
      if (!SameChar(before, escape) && SameChar(current, comment)) {
        column = static_cast<int32_t>(text.size());  // the rest of the line is a comment
      } else if (!pattern.empty() && SameChar(current, pattern[0]) &&
                 // most stops fail on the pattern's second character, seen here at once
                 (pattern.size() < 2 || static_cast<size_t>(k) + 1 >= text.size() ||
                  SameChar(pattern[1], text[static_cast<size_t>(k) + 1])) &&
                 MatchAtStop(pattern, cursor, line, k, endLine, endColumn)) {
        cursor.GoTo(line, k);
        startLine = line;
        startColumn = k;
        return true;
      } else {
        column = k + 1;
      }
      if (column < static_cast<int32_t>(text.size())) continue;
    } else {
      previous = text.back();
    }
    if (line + 1 >= count) {
      cursor.GoTo(count, 0);  // past the last line: the end of the text
      more = false;
      continue;
    }
    ++line;
    column = 0;
    if (cursor.LineStart(line) >= total) {
      cursor.GoTo(line, 0);  // the stop of an empty last line lies at the end of the text
      more = false;
    }
  }
  cursor.GetPosition(position, line, column);
  startLine = endLine = line;
  startColumn = endColumn = column;
  return false;
}

}  // namespace kolvane
