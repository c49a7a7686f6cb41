#pragma once

#include <cstdint>
#include <string>

#include "generate/memo_wrapper.h"

namespace kolvane {

/// Reads the next brace group at or after (startLine, startColumn), skipping comments while
/// looking for its braces. Every brace after the opening one counts for the nesting, escaped
/// or not.
///
/// On success `contents` holds the characters between the braces (comment text included, line
/// breaks and empty lines adding nothing), the start pair holds the closing brace and the
/// cursor stands on it. The open pair is written as soon as an opening brace is seen and left
/// untouched otherwise. On failure (the text ends first) `contents` is empty, the start pair
/// keeps its value and the cursor stands at the end of the text.
bool ExtractBraced(std::string& contents, MemoWrapper& cursor, int32_t& openLine,
                   int32_t& openColumn, int32_t& startLine, int32_t& startColumn);

/// For a command that may take optional arguments, `\includegraphics[trim={1cm 0 0 0}]{fig}`:
/// moves (line, column) from the command's last character to the closing "]" of the optional
/// arguments that follow it, so that the brace group read next is the mandatory argument.
///
/// The rule: after the command may come one "*", then any number of optional arguments, each a
/// "[" after blanks, line breaks or comments, closed by the first "]" that stands outside every
/// brace group opened inside it (each brace counts, escaped or not, as for the brace group). An
/// empty line or any other character ends the optional arguments; (line, column) then names
/// the last "]" read, or stays where it was. Returns false when a "[" is never closed: (line,
/// column) then lies past the last line, where no brace group can be read.
bool SkipOptionalArguments(MemoWrapper& cursor, int32_t& line, int32_t& column);

}  // namespace kolvane
