#pragma once

#include <cstdint>
#include <string>

#include "memo_wrapper.h"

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

}  // namespace kolvane
