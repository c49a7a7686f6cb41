#pragma once

#include <string_view>

namespace kolvane {

/// The line of `source` on which an argument begins that TeX showed as `shown` (the line after
/// "Runaway argument?"); 0 when no place fits. TeX shows tokens, not text: blanks and comments
/// do not count, a blank line stands for `\par`, a `#` is shown doubled, and a long argument is
/// cut off with `\ETC.`. The last place that fits is taken, since an argument that runs to the
/// end of its file holds everything after it.
int RunawayLine(std::string_view source, std::string_view shown);

/// How many lines `source` has: the line a file ended on.
int LineCount(std::string_view source);

}  // namespace kolvane
