/*
 * Finds the source line on which an argument shown by TeX begins, by bringing both texts to one
 * form and searching the one in the other. RunawayLine first reduces the shown tokens, then the
 * source, noting the line of each character it keeps. LineCount steps through the source with the
 * same TakeLine, so the line numbers of both agree.
 */
#include "docbuild/runaway.h"

#include <string>
#include <vector>

#include "docbuild/text_lines.h"

namespace kolvane {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

/// The text before a comment: a `%` after an even number of backslashes.
std::string_view WithoutComment(std::string_view line) {
  size_t backslashes = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '%' && backslashes % 2 == 0) return line.substr(0, i);
    backslashes = line[i] == '\\' ? backslashes + 1 : 0;
  }
  return line;
}

}  // namespace

int RunawayLine(std::string_view source, std::string_view shown) {
  constexpr std::string_view kCut = "\\ETC.";
  std::string_view tokens = shown;
  while (!tokens.empty() && IsBlank(tokens.back())) tokens.remove_suffix(1);
  if (tokens.ends_with(kCut)) tokens.remove_suffix(kCut.size());
  std::string needle;
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (IsBlank(tokens[i])) continue;
    needle += tokens[i];
    // The first # is kept and its double skipped: "##1" becomes "#1", as the source has it.
    if (tokens[i] == '#' && i + 1 < tokens.size() && tokens[i + 1] == '#') ++i;
  }
  // An empty needle would be found at the very end of the text, one past the last entry of
  // `lineOf`.
  if (needle.empty()) return 0;

  // The source as TeX would show it, each character with its line.
  std::string text;
  // Must stay as long as `text`, since a match's offset is used as its index; hence 4 entries for
  // the 4 characters of \par.
  std::vector<int> lineOf;
  int number = 0;
  while (!source.empty()) {
    ++number;
    const std::string_view line = TakeLine(source);
    // Judged before the comment is cut off: a line with only a comment is not blank and adds no
    // \par.
    bool blank = true;
    for (char c : line) blank = blank && IsBlank(c);
    if (blank) {
      text += "\\par";
      lineOf.insert(lineOf.end(), 4, number);
      continue;
    }
    for (char c : WithoutComment(line)) {
      if (IsBlank(c)) continue;
      text += c;
      lineOf.push_back(number);
    }
  }
  const size_t at = text.rfind(needle);
  return at == std::string::npos ? 0 : lineOf[at];
}

int LineCount(std::string_view source) {
  int lines = 0;
  while (!source.empty()) {
    TakeLine(source);
    ++lines;
  }
  return lines;
}

}  // namespace kolvane
