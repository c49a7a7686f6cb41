#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "generate/large_allocator.h"

namespace kolvane {

/// An ordered list of text lines: the tool's memo buffers.
///
/// Lines are 8-bit byte strings and never hold a line break of their own. A line is a view:
/// into the text the buffer was loaded from, into a text of its own, or into another buffer's
/// texts, which the buffer then keeps alive. So a figure block or a whole preamble passes from
/// buffer to buffer without its bytes being copied, and loading a file allocates once, not once
/// per line. A view stays valid while any buffer that holds it exists.
class LineBuffer {
 public:
  int32_t Count() const { return static_cast<int32_t>(lines_.size()); }
  std::string_view Get(int32_t index) const { return lines_[static_cast<size_t>(index)]; }
  void Replace(int32_t index, std::string_view line) {
    lines_[static_cast<size_t>(index)] = Keep(line);
  }
  /// Appends a copy of `line`.
  void Append(std::string_view line) { lines_.push_back(Keep(line)); }
  /// Appends one line made of `parts`, copied in order.
  void AppendJoined(std::initializer_list<std::string_view> parts);
  /// Appends line `index` of `source`, at most `count` characters from `from` (clipped to the
  /// line's end), without copying them.
  void AppendPart(const LineBuffer& source, int32_t index, size_t from = 0,
                  size_t count = std::string_view::npos);
  /// Appends every line of `source`, without copying them.
  void AppendLines(const LineBuffer& source);
  void Clear();
  /// Room for `lines` lines in all, where the count is known before they are appended: a
  /// buffer that grew to it by doubling would, for a moment, hold its views twice.
  void Reserve(size_t lines) { lines_.reserve(lines); }

  /// The lines as strings of their own: for showing and comparing, not for scanning.
  std::vector<std::string> Lines() const { return {lines_.begin(), lines_.end()}; }

  /// Replaces the lines with those of `text`: a CR LF pair, and every other CR or LF, ends a
  /// line; a line break at the very end adds no empty last line.
  void SetText(std::string_view text) { TakeText(std::string(text)); }
  /// As SetText, keeping `text` itself: the lines are views into it.
  void TakeText(std::string&& text);

  /// Every line followed by `lineEnd`, the last one included: one string, the size of a file.
  std::string Text(std::string_view lineEnd) const;

 private:
  class Store;

  std::string_view Keep(std::initializer_list<std::string_view> parts);
  std::string_view Keep(std::string_view text) { return Keep({text}); }
  void Share(const LineBuffer& source);

  std::vector<std::string_view, LargeAllocator<std::string_view>> lines_;
  /// Everything the views point into: a loaded text, this buffer's store, other buffers' texts.
  std::vector<std::shared_ptr<const void>> owners_;
  std::shared_ptr<Store> store_;  // where Append copies to; one of `owners_`
};

}  // namespace kolvane
