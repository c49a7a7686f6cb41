#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kolvane {

/// An ordered list of text lines: the tool's memo buffers.
///
/// Lines are 8-bit byte strings and never hold a line break of their own.
class LineBuffer {
 public:
  int32_t Count() const { return static_cast<int32_t>(lines_.size()); }
  const std::string& Get(int32_t index) const { return lines_[static_cast<size_t>(index)]; }
  void Replace(int32_t index, std::string line) { lines_[static_cast<size_t>(index)] = std::move(line); }
  void Append(std::string line) { lines_.push_back(std::move(line)); }
  void Clear() { lines_.clear(); }
  const std::vector<std::string>& Lines() const { return lines_; }

  /// Replaces the lines with those of `text`: a CR LF pair, and every other CR or LF, ends a
  /// line; a line break at the very end adds no empty last line.
  void SetText(std::string_view text);

  /// Every line followed by `lineEnd`, the last one included.
  std::string Text(std::string_view lineEnd) const;

 private:
  std::vector<std::string> lines_;
};

}  // namespace kolvane
