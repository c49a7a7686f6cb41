/*
 * Passes programs on to the runner it wraps, then pairs each result with its program by index and
 * notes the name of each tool that started.
 */
#include "tool_tally.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "platform/utf8_path.h"

namespace kolvane {

std::string ToolName(const Program& program) {
  if (program.argv.empty()) return "";
  std::string name = PathText(FsPath(program.argv.front()).stem());
  // The lambda takes unsigned char because std::tolower is undefined for negative values other
  // than EOF.
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (name.starts_with("gswin")) return "gs";
  return name;
}

std::vector<ProgramResult> ToolTally::Run(const std::vector<Program>& programs,
                                          const Cancellation* cancel, const LineSink& lines) {
  std::vector<ProgramResult> results = inner_.Run(programs, cancel, lines);
  // Taken only once the inner run has returned, so that Tools() on another thread does not wait
  // while programs run.
  const std::lock_guard<std::mutex> lock(mutex_);
  for (size_t i = 0; i < programs.size() && i < results.size(); ++i)
    if (std::string name = ToolName(programs[i]);
        results[i].started && !name.empty() &&
        std::find(tools_.begin(), tools_.end(), name) == tools_.end())
      tools_.push_back(std::move(name));
  return results;
}

std::vector<std::string> ToolTally::Tools() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return tools_;
}

}  // namespace kolvane
