#pragma once

// A literal model of the scanner: the memo cursor, the two searches, the preamble and brace
// readers and the figure harvest, each written step by step as the rules read, with
// characters held as one-character strings. It favours being obviously right over being fast
// (every `GoTo` adds up line lengths), so it is meant for small documents only.

#include <cstdint>
#include <string>
#include <vector>

namespace kolvane::model {

/// A memo: its lines, none holding a line break.
using Memo = std::vector<std::string>;

/// What the scanner shows to the user: message-box texts and gauge percentages, in order.
struct Observed {
  std::vector<std::string> messages;
  std::vector<int> progress;
};

/// Two texts are equal when they have the same length and their bytes are equal after ASCII
/// case folding; the empty text equals only the empty text.
bool SameText(const std::string& a, const std::string& b);

/// The memo character cursor: stops on every character of every line and once on every empty
/// line, never on a line break, which `Position` counts all the same.
class MemoWrapper {
 public:
  explicit MemoWrapper(const Memo& memo);

  /// To the next stop; false at the end of the text, the cursor then standing at the end of the
  /// last line (`Column` its length, `Position` `TotalLength`).
  bool Next();

  /// True when (line, column) names a character; otherwise the cursor goes to the start of that
  /// line, or to the end of the text for a line past the last.
  bool GoTo(int32_t line, int32_t column);

  void GetPosition(int32_t& position, int32_t& line, int32_t& column) const;

  /// The character under the cursor as a one-character text; the character 0 on an empty line
  /// and at the end of the text.
  std::string CurrentChar() const;

  int32_t GetTotalLength() const { return TotalLength; }

  /// True on the stop of an empty line, which holds no character of the text.
  bool OnEmptyLine() const;

 private:
  int32_t LineCount() const;
  int32_t LineLength(int32_t line) const;
  /// The sum over the lines before `line` of each line's length plus one.
  int32_t LineStart(int32_t line) const;

  int32_t Position = 0;
  int32_t Line = 0;
  int32_t Column = 0;
  int32_t TotalLength = 0;
  const Memo& Lines;
};

/// True when `pattern` stands in the text from the cursor on; the outputs get the position of
/// its last character, or the cursor's own on a mismatch. The cursor ends where it began.
bool MatchAt(const std::string& pattern, MemoWrapper& cursor, int32_t& endLine, int32_t& endColumn);

/// The next `pattern` from the cursor on outside comments. All four outputs are written; on
/// failure they hold where the search stopped.
bool FindText(const std::string& pattern, MemoWrapper& cursor, const std::string& comment,
              const std::string& escape, int32_t& startLine, int32_t& startColumn, int32_t& endLine,
              int32_t& endColumn);

/// The lines before the first `pattern` outside comments, and the part of its own line before
/// it, into `target`; the end outputs as `FindText` leaves them.
bool ExtractHeader(const Memo& source, Memo& target, const std::string& pattern, int32_t& endLine,
                   int32_t& endColumn);

/// The contents of the next brace group at or after the start position. The open outputs are
/// written when the opening brace is seen and are untouched otherwise; the start outputs get
/// the closing brace on success and keep their values on failure.
bool ExtractBraced(std::string& contents, MemoWrapper& cursor, int32_t& openLine,
                   int32_t& openColumn, int32_t& startLine, int32_t& startColumn);

/// From a command's last character to the closing "]" of the optional arguments after it; false,
/// with the start past the last line, when a "[" is never closed.
bool SkipOptionalArguments(MemoWrapper& cursor, int32_t& startLine, int32_t& startColumn);

/// Appends the block from the start through the end position to `target`, its last line
/// followed by `path` and "}".
void CopyFigureBlock(const Memo& source, Memo& target, int32_t startLine, int32_t startColumn,
                     int32_t endLine, int32_t endColumn, const std::string& path);

/// The figure harvest from the start position to the end of the text.
void ExtractGraphics(const Memo& master, Memo& figures, int32_t startLine, int32_t startColumn,
                     std::vector<std::string>& names, const std::string& masterDir,
                     Observed& observed);

inline const std::string kNameErrorMessage = "Error Extracting file name!";

}  // namespace kolvane::model
