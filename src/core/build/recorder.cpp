/*
 * Turns the PWD and INPUT lines of a recorder listing into absolute, normalised paths, in order of
 * first appearance; the set decides what is new and the vector keeps the order.
 */
#include "build/recorder.h"

#include <filesystem>
#include <unordered_set>

#include "build/text_lines.h"

namespace kolvane {

std::vector<std::string> RecordedInputs(std::string_view fls) {
  namespace fs = std::filesystem;
  std::vector<std::string> inputs;
  std::unordered_set<std::string> seen;
  fs::path pwd;
  while (!fls.empty()) {
    const std::string_view line = TakeLine(fls);
    if (line.substr(0, 4) == "PWD ") {
      pwd = fs::path(std::string(line.substr(4)));
    } else if (line.substr(0, 6) == "INPUT ") {
      fs::path file(std::string(line.substr(6)));
      // Resolved against the latest PWD line, which therefore has to come before the names.
      if (file.is_relative()) file = pwd / file;
      std::string normal = file.lexically_normal().string();
      if (seen.insert(normal).second) inputs.push_back(std::move(normal));
    }
  }
  return inputs;
}

}  // namespace kolvane
