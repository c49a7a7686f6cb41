#pragma once

#include <cstdint>
#include <string>

#include "generate/line_buffer.h"

namespace kolvane {

/// Copies into `header` every line of `source` before the first `pattern` outside comments,
/// and the part of the match's own line that stands before it. The end outputs get the
/// position of the match's last character, or where the search stopped when there is none
/// (then `header` stays empty and the result is false).
bool ExtractHeader(const LineBuffer& source, LineBuffer& header, const std::string& pattern,
                   int32_t& endLine, int32_t& endColumn);

}  // namespace kolvane
