/*
 * Reads a LaTeX document held as lines and picks out its preamble and its figures through a
 * character cursor that one helper moves and the next takes over. The header reader reports where
 * its pattern ends, and the harvest can take that position as its start. For a figure, the harvest
 * locates the command, skips the optional arguments, reads the braced file name and copies the
 * block with a rebuilt path. Line and column pairs are passed by reference and overwritten on the
 * way, so the order of these steps matters.
 */
#include "model_scan.h"

namespace kolvane::model {

namespace {

// Folds ASCII capitals only, whatever the locale, so command names match in any letter case and
// bytes of accented characters must be identical.
char Fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

/// The pattern's character at `index` as a one-character text.
std::string CharAt(const std::string& text, size_t index) { return text.substr(index, 1); }

/// At most `count` characters of `line` from `from` on, stopping at the end of the line.
std::string Piece(const std::string& line, int32_t from, int32_t count) {
  const auto length = static_cast<int32_t>(line.size());
  // Both tests must come before `substr`: it throws for a start beyond the end, and a negative
  // count would turn into a huge unsigned one.
  if (from >= length || count <= 0) return "";
  return line.substr(static_cast<size_t>(from), static_cast<size_t>(count));
}

const std::string kBackslash = "\\";
const std::string kPercent = "%";

}  // namespace

bool SameText(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Fold(a[i]) != Fold(b[i])) return false;
  }
  return true;
}

// ---- The cursor ----

MemoWrapper::MemoWrapper(const Memo& memo) : Lines(memo) {
  // The cursor holds a reference to the memo and adds up the length once, so the memo must outlive
  // it and stay unchanged. A break is counted between lines but not after the last: "ab", "", "c"
  // gives 2 + 1 + 2 = 5.
  if (LineCount() == 0) return;
  TotalLength = LineLength(0);
  for (int32_t i = 1; i < LineCount(); ++i) TotalLength += LineLength(i) + 1;
}

int32_t MemoWrapper::LineCount() const { return static_cast<int32_t>(Lines.size()); }

int32_t MemoWrapper::LineLength(int32_t line) const {
  return static_cast<int32_t>(Lines[static_cast<size_t>(line)].size());
}

int32_t MemoWrapper::LineStart(int32_t line) const {
  int32_t start = 0;
  for (int32_t i = 0; i < line; ++i) start += LineLength(i) + 1;
  return start;
}

bool MemoWrapper::Next() {
  if (Line >= LineCount()) return false;
  Column += 1;
  Position += 1;
  if (Column < LineLength(Line)) return true;
  if (Line + 1 < LineCount()) {
    // Recomputed because the increment above fits only one case. Leaving "ab" it gives 2, the line
    // break, while the next line starts at 3; leaving an empty line at 3 it already gives the
    // right 4.
    Position = LineStart(Line) + LineLength(Line) + 1;
    Line += 1;
    Column = 0;
    return true;
  }
  // No line follows: the cursor stays at the end of the last line.
  Column = LineLength(Line);
  // Scan loops run while the position is below the total, so this value ends them. An empty last
  // line also starts at the total, so those loops stop before looking at it.
  Position = TotalLength;
  return false;
}

bool MemoWrapper::GoTo(int32_t line, int32_t column) {
  if (LineCount() == 0) {
    Position = 0;
    Line = 0;
    Column = 0;
    return false;
  }
  // False does not mean that the cursor stayed put: an empty line has no character to name, yet
  // its start is reached. Comment skipping therefore ignores the result and reads the position
  // back.
  if (line < LineCount()) {
    Line = line;
    Position = LineStart(line);
    if (column < LineLength(line)) {
      Column = column;
      Position += column;
      return true;
    }
    Column = 0;
    return false;
  }
  Line = LineCount() - 1;
  Column = LineLength(Line);
  Position = TotalLength;
  return false;
}

void MemoWrapper::GetPosition(int32_t& position, int32_t& line, int32_t& column) const {
  position = Position;
  line = Line;
  column = Column;
}

// The character 0 comes back as a text of length one, built by count because the literal would
// give an empty text. It thus differs from the empty `previous` that the scans start with.
std::string MemoWrapper::CurrentChar() const {
  if (Line >= LineCount()) return std::string(1, '\0');
  const std::string& text = Lines[static_cast<size_t>(Line)];
  if (Column >= static_cast<int32_t>(text.size())) return std::string(1, '\0');
  return CharAt(text, static_cast<size_t>(Column));
}

bool MemoWrapper::OnEmptyLine() const { return Line < LineCount() && LineLength(Line) == 0; }

// ---- The searches ----

bool MatchAt(const std::string& pattern, MemoWrapper& cursor, int32_t& endLine,
             int32_t& endColumn) {
  int32_t position = 0, startLine = 0, startColumn = 0;
  cursor.GetPosition(position, startLine, startColumn);
  endLine = startLine;
  endColumn = startColumn;
  bool matched = true;
  // The cursor never stops on a line break, so a pattern split over two lines still matches, but
  // an empty line in between breaks the match.
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (!SameText(CharAt(pattern, i), cursor.CurrentChar())) {
      matched = false;
      break;
    }
    // No step is taken after the last character. The end output then names that character itself,
    // and a pattern that closes the text is not rejected for want of a next stop.
    if (i + 1 < pattern.size() && !cursor.Next()) {
      matched = false;
      break;
    }
  }
  if (matched) cursor.GetPosition(position, endLine, endColumn);
  // The jump back needs a start that is a real stop, which callers ensure by testing the position
  // against the total first.
  cursor.GoTo(startLine, startColumn);
  return matched;
}

bool FindText(const std::string& pattern, MemoWrapper& cursor, const std::string& comment,
              const std::string& escape, int32_t& startLine, int32_t& startColumn, int32_t& endLine,
              int32_t& endColumn) {
  const int32_t total = cursor.GetTotalLength();
  int32_t position = 0, line = 0, column = 0;
  cursor.GetPosition(position, line, column);
  std::string previous;
  while (position < total) {
    const std::string current = cursor.CurrentChar();
    // The comment test comes before the pattern test, so a commented-out command is not found.
    // With `previous` empty at first, a percent sign under the starting cursor opens a comment.
    if (!SameText(previous, escape) && SameText(current, comment)) {
      // On the last line this jump lands at the end of the text, which ends the loop and reports
      // failure.
      cursor.GoTo(line + 1, 0);
      cursor.GetPosition(position, line, column);
      previous = current;
      continue;
    }
    if (SameText(current, CharAt(pattern, 0)) && MatchAt(pattern, cursor, endLine, endColumn)) {
      // `MatchAt` has put the cursor back, so it still stands on the first character of the
      // pattern and gives the start.
      cursor.GetPosition(position, startLine, startColumn);
      return true;
    }
    if (!cursor.Next()) break;
    cursor.GetPosition(position, line, column);
    previous = current;
  }
  // Failed attempts of `MatchAt` may have left older values in the end outputs, so all four are
  // written again here.
  cursor.GetPosition(position, line, column);
  startLine = line;
  startColumn = column;
  endLine = line;
  endColumn = column;
  return false;
}

// ---- The preamble ----

bool ExtractHeader(const Memo& source, Memo& target, const std::string& pattern, int32_t& endLine,
                   int32_t& endColumn) {
  target.clear();
  MemoWrapper cursor(source);
  int32_t startLine = 0, startColumn = 0;
  const bool found =
      FindText(pattern, cursor, kPercent, kBackslash, startLine, startColumn, endLine, endColumn);
  if (found) {
    for (int32_t i = 0; i < startLine; ++i) target.push_back(source[static_cast<size_t>(i)]);
    // The part before the pattern is added even when empty: a pattern at column 0 gives a final
    // empty line, and "x" in front of it gives the line "x".
    target.push_back(Piece(source[static_cast<size_t>(startLine)], 0, startColumn));
  }
  return found;
}

// ---- The brace group ----

bool ExtractBraced(std::string& contents, MemoWrapper& cursor, int32_t& openLine,
                   int32_t& openColumn, int32_t& startLine, int32_t& startColumn) {
  contents.clear();
  const int32_t total = cursor.GetTotalLength();
  // The start is the last character of the command or its closing "]". A start past the last line
  // puts the cursor at the end, and the first test below fails with the open outputs untouched.
  cursor.GoTo(startLine, startColumn);
  int32_t position = 0, line = 0, column = 0;
  cursor.GetPosition(position, line, column);
  std::string previous;
  bool opened = false;
  int32_t depth = 0;

  // Scan phase: the opening brace and its match.
  while (true) {
    if (!(position < total)) return false;
    const std::string current = cursor.CurrentChar();
    if (!SameText(previous, kBackslash) && SameText(current, kPercent)) {
      cursor.GoTo(line + 1, 0);
      cursor.GetPosition(position, line, column);
      previous = current;
      continue;
    }
    // Depth restarts at 1 here, so a stray closing brace met earlier has no effect.
    if (!opened && SameText(current, "{")) {
      opened = true;
      depth = 1;
      openLine = line;
      openColumn = column;
      if (!cursor.Next()) return false;
      cursor.GetPosition(position, line, column);
      previous = "{";
      continue;
    }
    if (SameText(current, "{")) {
      depth += 1;
    } else if (SameText(current, "}")) {
      depth -= 1;
    }
    // Depth is also 0 before any brace, hence the test of `opened`. For "{a{b}c}" it runs 1, 2, 1,
    // 0 and stops at the last brace.
    if (opened && depth == 0) {
      startLine = line;
      startColumn = column;
      break;
    }
    if (!cursor.Next()) return false;
    cursor.GetPosition(position, line, column);
    previous = current;
  }

  // Copy phase: every stop between the braces; an empty line's stop adds nothing.
  cursor.GoTo(openLine, openColumn);
  // Steps over the opening brace. For "{}" this already reaches the closing one and the contents
  // stay empty; a name broken over two lines is joined without a gap.
  cursor.Next();
  cursor.GetPosition(position, line, column);
  while (!(line == startLine && column == startColumn)) {
    if (!cursor.OnEmptyLine()) contents += cursor.CurrentChar();
    cursor.Next();
    cursor.GetPosition(position, line, column);
  }
  return true;
}

// ---- The optional arguments ----

// Walks the rule one step at a time: an optional "*", then each "[" after blanks, line breaks
// or comments, closed by the first "]" outside the brace groups opened inside it.
bool SkipOptionalArguments(MemoWrapper& cursor, int32_t& startLine, int32_t& startColumn) {
  const int32_t total = cursor.GetTotalLength();
  int32_t position = 0, line = 0, column = 0;
  cursor.GoTo(startLine, startColumn);
  // The start names the last character of the command, so the search begins one stop later. If
  // nothing follows, the start is kept and the result is true.
  cursor.Next();
  cursor.GetPosition(position, line, column);
  bool starSeen = false;
  bool anyBracket = false;
  while (true) {
    // Before a "[".
    while (true) {
      if (!(position < total)) return true;
      if (cursor.OnEmptyLine()) return true;
      const std::string current = cursor.CurrentChar();
      // A star counts once and only before the first bracket; a second one ends the search like
      // any other character.
      if (SameText(current, "*") && !starSeen && !anyBracket) {
        starSeen = true;
      } else if (SameText(current, kPercent)) {
        cursor.GoTo(line + 1, 0);
        cursor.GetPosition(position, line, column);
        // Skips the step at the end of the loop, which would pass over the first character of the
        // new line unread.
        continue;
      } else if (!SameText(current, " ") && !SameText(current, "\t")) {
        break;
      }
      cursor.Next();
      cursor.GetPosition(position, line, column);
    }
    if (!SameText(cursor.CurrentChar(), "[")) return true;
    anyBracket = true;
    // Inside it: each stop is looked at once; a comment sends the cursor to the start of the
    // next line, which is looked at in its turn.
    int32_t depth = 0;
    std::string previous = "[";
    cursor.Next();
    cursor.GetPosition(position, line, column);
    while (true) {
      if (!(position < total)) {
        // Moves the start past the text so that `ExtractBraced` fails too. Otherwise it could take
        // braces inside the unclosed bracket for the file name.
        startLine = line + 1;
        startColumn = 0;
        return false;
      }
      const std::string current = cursor.OnEmptyLine() ? std::string() : cursor.CurrentChar();
      if (!current.empty() && !SameText(previous, kBackslash) && SameText(current, kPercent)) {
        cursor.GoTo(line + 1, 0);
        cursor.GetPosition(position, line, column);
        previous = "";
        continue;
      }
      if (SameText(current, "{")) {
        depth += 1;
      } else if (SameText(current, "}")) {
        // Kept from going below zero, since a stray closing brace would otherwise stop a later "]"
        // from closing the argument.
        if (depth > 0) depth -= 1;
      } else if (SameText(current, "]") && depth == 0) {
        // Overwritten at each closed bracket, so after "[a][b]" the start names the second "]".
        startLine = line;
        startColumn = column;
        break;
      }
      if (!current.empty()) previous = current;
      cursor.Next();
      cursor.GetPosition(position, line, column);
    }
    cursor.Next();
    cursor.GetPosition(position, line, column);
  }
}

// ---- The figure harvest ----

void CopyFigureBlock(const Memo& source, Memo& target, int32_t startLine, int32_t startColumn,
                     int32_t endLine, int32_t endColumn, const std::string& path) {
  const std::string& first = source[static_cast<size_t>(startLine)];
  if (startLine == endLine) {
    // The end column is that of the opening brace and is included. In "\includegraphics{fig1}" it
    // is 16, so 17 characters are copied, then the path and a new closing brace; the old name and
    // the text after it are dropped.
    target.push_back(Piece(first, startColumn, endColumn - startColumn + 1) + path + "}");
    return;
  }
  target.push_back(Piece(first, startColumn, static_cast<int32_t>(first.size()) - startColumn));
  for (int32_t i = startLine + 1; i < endLine; ++i)
    target.push_back(source[static_cast<size_t>(i)]);
  target.push_back(Piece(source[static_cast<size_t>(endLine)], 0, endColumn + 1) + path + "}");
}

void ExtractGraphics(const Memo& master, Memo& figures, int32_t startLine, int32_t startColumn,
                     std::vector<std::string>& names, const std::string& masterDir,
                     Observed& observed) {
  figures.clear();
  MemoWrapper cursor(master);
  const int32_t total = cursor.GetTotalLength();
  // The end position left by a failed `FindText` names no character, so this stops the harvest
  // with no figures.
  if (!cursor.GoTo(startLine, startColumn)) return;
  int32_t position = 0, line = 0, column = 0;
  cursor.GetPosition(position, line, column);
  std::string previous;
  while (position < total) {
    const std::string current = cursor.CurrentChar();
    // Dividing as doubles avoids overflow of a product with 100, and the cast cuts off the
    // fraction: position 5 of 8 gives 62.
    observed.progress.push_back(
        static_cast<int>(static_cast<double>(position) / static_cast<double>(total) * 100.0));

    if (!SameText(previous, kBackslash) && SameText(current, kPercent)) {
      cursor.GoTo(line + 1, 0);
      cursor.GetPosition(position, line, column);
      previous = current;
      continue;
    }

    if (SameText(current, kBackslash)) {
      int32_t commandEndLine = 0, commandEndColumn = 0;
      const bool psfrag = MatchAt("\\psfrag", cursor, commandEndLine, commandEndColumn);
      const bool bare =
          !psfrag && MatchAt("\\includegraphics", cursor, commandEndLine, commandEndColumn);
      if (psfrag || bare) {
        int32_t blockPosition = 0, blockLine = 0, blockColumn = 0;
        // Taken before the search for the graphics command, so a block opened by "\psfrag" keeps
        // all the lines up to that command, further replacements included.
        cursor.GetPosition(blockPosition, blockLine, blockColumn);
        if (psfrag) {
          int32_t foundLine = 0, foundColumn = 0;
          if (!FindText("\\includegraphics", cursor, kPercent, kBackslash, foundLine, foundColumn,
                        commandEndLine, commandEndColumn)) {
            return;
          }
        }
        // The result can be ignored, because an unclosed bracket makes the name reader below fail.
        SkipOptionalArguments(cursor, commandEndLine, commandEndColumn);
        // The open position stays at -1 while no opening brace has been seen.
        int32_t openLine = -1, openColumn = -1;
        std::string name;
        const bool read =
            ExtractBraced(name, cursor, openLine, openColumn, commandEndLine, commandEndColumn);
        if (!read) observed.messages.push_back(kNameErrorMessage);
        // Added even when reading failed, which keeps one name for each block. The name stays
        // without the directory, which goes into the figure text only.
        names.push_back(name);
        figures.push_back("\\onecolumn");
        // A directory TeX would not read literally is left out: latex runs in it anyway.
        const bool special = masterDir.find_first_of("%#\\{}~^$&") != std::string::npos;
        const std::string path = special ? name : masterDir + "/" + name;
        // Without an opening brace the block has no end, and nothing stands between the
        // "\onecolumn" and the "\newpage".
        if (openLine >= 0) {
          CopyFigureBlock(master, figures, blockLine, blockColumn, openLine, openColumn, path);
        }
        figures.push_back("\\newpage");
        if (!read) return;
      }
    }

    // After a harvested figure the cursor stands on the closing brace of its name, so a second
    // figure on the same line is found as well.
    if (!cursor.Next()) return;
    cursor.GetPosition(position, line, column);
    previous = current;
  }
}

}  // namespace kolvane::model
