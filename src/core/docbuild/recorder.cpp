/*
 * Turns the -recorder log of a TeX run into lists of files. Recorded walks the log once for one
 * kind of line and does all the work on paths; the public functions are that walk for INPUT lines,
 * for OUTPUT lines, and for the inputs that follow a marker.
 */
#include "docbuild/recorder.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <unordered_set>

#include "docbuild/text_lines.h"
#include "platform/utf8_path.h"

namespace kolvane {

namespace {

std::vector<std::string> Recorded(std::string_view fls, std::string_view kind) {
  namespace fs = std::filesystem;
  std::vector<std::string> inputs;
  std::unordered_set<std::string> seen;
  fs::path pwd;
  while (!fls.empty()) {
    const std::string_view line = TakeLine(fls);
    if (line.substr(0, 4) == "PWD ") {
      // Relative names below are joined to the latest PWD line; before the first one `pwd` is
      // empty and they would stay relative.
      pwd = FsPath(line.substr(4));
    } else if (line.substr(0, kind.size()) == kind) {
      fs::path file = FsPath(line.substr(kind.size()));
      if (file.is_relative()) file = pwd / file;
      // Works on the text alone, without the disk, so a file that is gone still gets its name and
      // links are not followed.
      std::string normal = PathText(file.lexically_normal());
#ifdef _WIN32
      // "c:\x" and "C:\x" are one file; the build forms its own paths with a capital drive.
      if (normal.size() > 1 && normal[1] == ':')
        normal[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(normal[0])));
#endif
      if (seen.insert(normal).second) inputs.push_back(std::move(normal));
    }
  }
  return inputs;
}

}  // namespace

std::vector<std::string> RecordedInputs(std::string_view fls) { return Recorded(fls, "INPUT "); }

std::vector<std::string> RecordedOutputs(std::string_view fls) { return Recorded(fls, "OUTPUT "); }

std::vector<std::string> InputsAfter(std::string_view fls, std::string_view marker) {
  std::vector<std::string> inputs = RecordedInputs(fls);
  // The list holds first reads only, so a file read both before and after the marker stays out.
  // The marker itself is skipped too.
  const auto at = std::find(inputs.begin(), inputs.end(), marker);
  if (at == inputs.end()) return {};
  return std::vector<std::string>(at + 1, inputs.end());
}

}  // namespace kolvane
