/*
 * Scans the master text from a given position and copies each figure block to its own page. A
 * block begins at `\psfrag` or directly at `\includegraphics` and ends with the graphic's name,
 * which is replaced by a path into the master directory. The scan is driven by a cursor whose
 * position is read back after each move; comments are skipped. It ends early when a name cannot be
 * read or a `\psfrag` has no graphic after it.
 */
#include "graphics.h"

#include <algorithm>

#include "braced.h"
#include "memo_wrapper.h"
#include "platform.h"
#include "search.h"

namespace kolvane {
namespace {

/// `line` from `from`, at most `count` characters, clipped to the line's end.
std::string Piece(const std::string& line, int32_t from, int32_t count) {
  // substr throws when the start lies past the end, so the start is clamped to 0 up to the line's
  // size; at the size itself the result is empty.
  const size_t start = std::min(static_cast<size_t>(std::max(from, 0)), line.size());
  return line.substr(start, static_cast<size_t>(std::max(count, 0)));
}

// Truncates, so 1 of 3 gives 33. The caller asks only while position is below total, which keeps
// the divisor from being 0.
int32_t Percent(int32_t position, int32_t total) {
  return static_cast<int32_t>(static_cast<double>(position) / static_cast<double>(total) * 100.0);
}

}  // namespace

// A directory holding one of the TeX specials cannot be put into the document, so the name then
// stays as the master file gives it.
std::string FigurePath(const std::string& masterDir, const std::string& name) {
  if (masterDir.find_first_of(kTexSpecials) != std::string::npos) return name;
  return masterDir + "/" + name;
}

// `endColumn` is the column of the opening brace, which is copied too. For
// `\includegraphics{fig1}` from column 0 the brace is at 16, so 17 characters are taken, then the
// path and a new `}`; the old name is dropped.
void CopyFigureBlock(const LineBuffer& source, LineBuffer& target, int32_t startLine,
                     int32_t startColumn, int32_t endLine, int32_t endColumn,
                     const std::string& path) {
  if (startLine == endLine) {
    target.Append(Piece(source.Get(startLine), startColumn, endColumn - startColumn + 1) + path +
                  "}");
    return;
  }
  const std::string& first = source.Get(startLine);
  target.Append(Piece(first, startColumn, static_cast<int32_t>(first.size()) - startColumn));
  for (int32_t i = startLine + 1; i < endLine; ++i) target.Append(source.Get(i));
  target.Append(Piece(source.Get(endLine), 0, endColumn + 1) + path + "}");
}

void ExtractGraphics(const LineBuffer& master, LineBuffer& figures, int32_t startLine,
                     int32_t startColumn, std::vector<std::string>& names,
                     const std::string& masterDir) {
  static const std::string kPsfrag = "\\psfrag";
  static const std::string kIncludeGraphics = "\\includegraphics";

  figures.Clear();
  MemoWrapper cursor(master);
  const int32_t total = cursor.GetTotalLength();
  if (!cursor.GoTo(startLine, startColumn)) return;
  int32_t position = 0, line = 0, column = 0;
  cursor.GetPosition(position, line, column);
  char previous = '\0';

  while (position < total) {
    const char current = cursor.CurrentChar();
    if (ProgressGauge != nullptr) ProgressGauge->SetProgress(Percent(position, total));

    // A `%` directly after a backslash, as in `50\%`, is text and does not start a comment.
    if (previous != '\\' && current == '%') {
      cursor.GoTo(line + 1, 0);
      cursor.GetPosition(position, line, column);
      previous = current;
      continue;
    }

    if (current == '\\') {
      int32_t commandEndLine = 0, commandEndColumn = 0;
      bool isBlock = false;
      // Kept from before the searches, so that the copy starts at `\psfrag` and takes its
      // replacements along, not just the graphic.
      const int32_t blockLine = line, blockColumn = column;
      if (MatchAt(kPsfrag, cursor, commandEndLine, commandEndColumn)) {
        int32_t foundLine = 0, foundColumn = 0;
        if (!FindText(kIncludeGraphics, cursor, '%', '\\', foundLine, foundColumn, commandEndLine,
                      commandEndColumn))
          return;
        isBlock = true;
      } else if (MatchAt(kIncludeGraphics, cursor, commandEndLine, commandEndColumn)) {
        isBlock = true;
      }

      if (isBlock) {
        std::string name;
        int32_t openLine = -1, openColumn = -1;
        // The name is the mandatory argument: a brace inside `[trim={1cm 0 0 0}]` is not it.
        SkipOptionalArguments(cursor, commandEndLine, commandEndColumn);
        const bool read =
            ExtractBraced(name, cursor, openLine, openColumn, commandEndLine, commandEndColumn);
        // After a failed read the name and the page frame are still added, and the block too if
        // the opening brace was found; only then does the scan end.
        if (!read) ShowMessage(kExtractNameError);
        names.push_back(name);
        figures.Append("\\onecolumn");
        if (openLine >= 0)
          CopyFigureBlock(master, figures, blockLine, blockColumn, openLine, openColumn,
                          FigurePath(masterDir, name));
        figures.Append("\\newpage");
        if (!read) return;
      }
    }

    if (!cursor.Next()) return;
    cursor.GetPosition(position, line, column);
    previous = current;
  }
}

}  // namespace kolvane
