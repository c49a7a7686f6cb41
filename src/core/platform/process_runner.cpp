#include "platform/process_runner.h"

#include <algorithm>
#include <cctype>

namespace kolvane {
namespace {

std::string_view NameOf(std::string_view entry) { return entry.substr(0, entry.find('=')); }

bool SameName(std::string_view a, std::string_view b) {
#ifdef _WIN32
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::toupper(static_cast<unsigned char>(x)) ==
           std::toupper(static_cast<unsigned char>(y));
  });
#else
  return a == b;
#endif
}

}  // namespace

std::vector<std::string> MergedEnvironment(const std::vector<std::string>& inherited,
                                           const std::vector<std::string>& settings) {
  std::vector<std::string> merged;
  merged.reserve(inherited.size() + settings.size());
  for (const std::string& entry : inherited) {
    const bool replaced = std::any_of(settings.begin(), settings.end(), [&](const std::string& s) {
      return SameName(NameOf(s), NameOf(entry));
    });
    if (!replaced) merged.push_back(entry);
  }
  merged.insert(merged.end(), settings.begin(), settings.end());
  return merged;
}

}  // namespace kolvane
