#include "generate/line_buffer.h"

#include <algorithm>
#include <cstring>

#include "generate/byte_search.h"
#include "platform/memory.h"

namespace kolvane {

/// Append-only room for copied lines; what it holds never moves.
class LineBuffer::Store {
 public:
  std::string_view Keep(std::initializer_list<std::string_view> parts) {
    size_t size = 0;
    for (const auto part : parts) size += part.size();
    if (size > room_) {
      // Blocks double up to a limit, so that a buffer of many lines makes few of them.
      nextBlock_ = std::min(2 * nextBlock_, kLargestBlock);
      const size_t block = std::max(nextBlock_, size);
      blocks_.push_back(std::make_unique_for_overwrite<char[]>(block));
      free_ = blocks_.back().get();
      AdviseLargeBuffer(free_, block);
      room_ = block;
    }
    const std::string_view kept(free_, size);
    for (const auto part : parts) {
      if (part.empty()) continue;
      std::memcpy(free_, part.data(), part.size());
      free_ += part.size();
    }
    room_ -= size;
    return kept;
  }

 private:
  static constexpr size_t kLargestBlock = 8 << 20;
  std::vector<std::unique_ptr<char[]>> blocks_;
  size_t nextBlock_ = 32 << 10;
  char* free_ = nullptr;
  size_t room_ = 0;
};

std::string_view LineBuffer::Keep(std::initializer_list<std::string_view> parts) {
  if (!store_) {
    store_ = std::make_shared<Store>();
    owners_.push_back(store_);
  }
  return store_->Keep(parts);
}

void LineBuffer::AppendJoined(std::initializer_list<std::string_view> parts) {
  lines_.push_back(Keep(parts));
}

void LineBuffer::Share(const LineBuffer& source) {
  if (&source == this) return;
  for (const auto& owner : source.owners_)
    if (std::find(owners_.begin(), owners_.end(), owner) == owners_.end()) owners_.push_back(owner);
}

void LineBuffer::AppendPart(const LineBuffer& source, int32_t index, size_t from, size_t count) {
  const std::string_view line = source.Get(index);
  Share(source);
  lines_.push_back(line.substr(std::min(from, line.size()), count));
}

void LineBuffer::AppendLines(const LineBuffer& source) {
  Share(source);
  if (&source == this) {
    const size_t count = lines_.size();
    lines_.reserve(2 * count);  // no view moves while the first half is copied
    for (size_t i = 0; i < count; ++i) lines_.push_back(lines_[i]);
    return;
  }
  lines_.insert(lines_.end(), source.lines_.begin(), source.lines_.end());
}

void LineBuffer::Clear() {
  lines_.clear();
  owners_.clear();
  store_.reset();
}

void LineBuffer::TakeText(std::string&& text) {
  Clear();
  auto owned = std::make_shared<const std::string>(std::move(text));
  owners_.push_back(owned);
  const char* const end = owned->data() + owned->size();
  // Most texts end their lines with LF alone; then counting and finding LFs is all it takes,
  // and the C library's search for one is the fastest there is.
  const bool anyCr = std::memchr(owned->data(), '\r', owned->size()) != nullptr;
  // Counted first, so that the views take exactly the room they need.
  lines_.reserve(
      (anyCr ? CountLineBreaks(owned->data(), end) : CountByte(owned->data(), end, '\n')) + 1);
  const char* start = owned->data();
  while (start < end) {
    const char* stop = end;
    if (!anyCr) {
      const void* lf = std::memchr(start, '\n', static_cast<size_t>(end - start));
      stop = lf != nullptr ? static_cast<const char*>(lf) : end;
    } else {
      stop = FindEither(start, end, '\r', '\n');
    }
    lines_.emplace_back(start, static_cast<size_t>(stop - start));
    if (stop == end) return;
    start = stop + 1;
    if (*stop == '\r' && start < end && *start == '\n') ++start;
  }
}

std::string LineBuffer::Text(std::string_view lineEnd) const {
  size_t size = 0;
  for (const auto line : lines_) size += line.size() + lineEnd.size();
  std::string text;
  text.reserve(size);
  for (const auto line : lines_) {
    text += line;
    text += lineEnd;
  }
  return text;
}

}  // namespace kolvane
