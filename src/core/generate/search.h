#pragma once

#include <cstdint>
#include <string>

#include "generate/memo_wrapper.h"

namespace kolvane {

/// Two characters are equal when they are equal after ASCII case folding.
inline bool SameChar(char a, char b) {
  auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  return fold(a) == fold(b);
}

/// True when `pattern` stands in the text from the cursor's stop on (across line breaks, which
/// are not compared). The outputs get the position of the match's last character, or the
/// cursor's own position on a mismatch. The cursor ends where it started.
bool MatchAt(const std::string& pattern, MemoWrapper& cursor, int32_t& endLine, int32_t& endColumn);

/// MatchAt at the stop (line, column) of the cursor's memo. A pattern that ends on that line
/// is compared in place and the cursor is not touched; one that runs on past the line's end is
/// left to MatchAt, which needs the cursor and leaves it on (line, column).
bool MatchAtStop(const std::string& pattern, MemoWrapper& cursor, int32_t line, int32_t column,
                 int32_t& endLine, int32_t& endColumn);

/// Searches forward from the cursor for `pattern` outside comments: a `comment` character not
/// directly after an `escape` character hides the rest of its line. On success the cursor
/// stands on the match's first character; otherwise all four outputs hold where the search
/// stopped.
bool FindText(const std::string& pattern, MemoWrapper& cursor, char comment, char escape,
              int32_t& startLine, int32_t& startColumn, int32_t& endLine, int32_t& endColumn);

}  // namespace kolvane
