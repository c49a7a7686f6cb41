#include "docbuild/numbers.h"

#include <cctype>
#include <charconv>
#include <cstdlib>

namespace kolvane {

std::string NumberText(double value) {
  char text[32];
  const auto [end, ec] =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2);
  return ec == std::errc() ? std::string(text, end) : "0";
}

bool ReadNumbers(std::string_view text, std::span<double> values) {
  const std::string copy(text);  // strtod needs the end of the string
  const char* at = copy.c_str();
  for (double& value : values) {
    char* end = nullptr;
    value = std::strtod(at, &end);
    if (end == at) return false;
    at = end;
  }
  while (*at != '\0' && std::isspace(static_cast<unsigned char>(*at)) != 0) ++at;
  return *at == '\0';
}

}  // namespace kolvane
