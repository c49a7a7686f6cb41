/*
 * Splits and rewrites paths as plain strings, byte by byte, without asking the file system.
 */
#include "generate/paths.h"

namespace kolvane {

std::string FileExtension(const std::string& name) {
  const size_t dot = name.rfind('.');
  // A trailing dot gives an empty extension, which differs from the "0" for no dot.
  return dot == std::string::npos ? "0" : name.substr(dot + 1);
}

std::string FileNameOf(const std::string& path) {
  const size_t sep = path.find_last_of("/\\");
  return sep == std::string::npos ? path : path.substr(sep + 1);
}

void FigureBaseName(const std::string& name, std::string& baseName) { baseName = FileNameOf(name); }

void ExtractDir(const std::string& path, std::string& directory, const std::string& replacement) {
  const size_t sep = path.find_last_of("/\\");
  directory = (sep == std::string::npos) ? std::string() : path.substr(0, sep);
  // An empty replacement leaves backslashes as they are.
  if (!replacement.empty())
    for (char& c : directory)
      if (c == '\\') c = replacement[0];
}

void ReplaceSeparators(std::string& text, const std::string& separator) {
  // An empty separator would otherwise yield '\0' and write it over each slash.
  if (separator.empty()) return;
  const char to = separator[0];
  for (char& c : text) c = (c == '/' || c == '\\') ? to : c;  // a store each: the loop vectorizes
}

void ConvertMemoSeparators(LineBuffer& memo, int32_t targetSystem) {
  const std::string separator = targetSystem == 1 ? "\\" : "/";
  for (int32_t i = 0; i < memo.Count(); ++i) {
    // The stored view is read-only, so the line is edited as a copy that Replace keeps in the
    // memo.
    std::string line(memo.Get(i));
    ReplaceSeparators(line, separator);
    memo.Replace(i, std::move(line));
  }
}

}  // namespace kolvane
