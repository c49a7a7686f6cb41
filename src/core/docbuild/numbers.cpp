#include "docbuild/numbers.h"

#include <charconv>

namespace kolvane {

std::string NumberText(double value) {
  char text[32];
  const auto [end, ec] =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2);
  return ec == std::errc() ? std::string(text, end) : "0";
}

bool ReadNumbers(std::string_view text, std::span<double> values) {
  // from_chars, not strtod: the window runs in the user's locale, where strtod may want a
  // decimal comma. It takes no blanks or plus sign before a number, which strtod did.
  const char* at = text.data();
  const char* const end = at + text.size();
  const auto skipBlanks = [&] {
    while (at != end && std::string_view(" \t\n\v\f\r").find(*at) != std::string_view::npos) ++at;
  };
  for (double& value : values) {
    skipBlanks();
    if (end - at > 1 && *at == '+' && at[1] != '-') ++at;
    const auto [next, ec] = std::from_chars(at, end, value);
    if (ec != std::errc()) return false;
    at = next;
  }
  skipBlanks();
  return at == end;
}

}  // namespace kolvane
