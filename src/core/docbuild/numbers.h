#pragma once

#include <span>
#include <string>
#include <string_view>

namespace kolvane {

/// `value` to a hundredth, as PostScript and TeX read it whatever the locale ("12.50").
std::string NumberText(double value);

/// Reads `values.size()` numbers apart by blanks off the front of `text`; true when every one
/// was there and nothing but blanks follows.
bool ReadNumbers(std::string_view text, std::span<double> values);

}  // namespace kolvane
