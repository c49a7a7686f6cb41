#include "generate/byte_search.h"

#include <gtest/gtest.h>

#include <string>

namespace kolvane {
namespace {

// Lengths around the sixteen-byte steps, hits at every place, searches from every place with
// the bytes before it readable: the first hit at or after the start is found, and none before.
TEST(FindEitherTest, FindsTheFirstOfEitherByteAtEveryPlace) {
  for (size_t length = 0; length <= 40; ++length) {
    for (size_t hit = 0; hit <= length; ++hit) {  // `length`: no hit at all
      std::string text(length, 'x');
      if (hit < length) text[hit] = hit % 2 ? '\\' : '%';
      if (hit + 1 < length) text[length - 1] = '%';  // a later hit
      const char* const data = text.data();
      const char* const end = data + length;
      for (size_t from = 0; from <= length; ++from) {
        SCOPED_TRACE(::testing::Message()
                     << "length " << length << ", hit " << hit << ", from " << from);
        const size_t want =
            from <= hit ? hit : (hit + 1 < length && from < length ? length - 1 : length);
        EXPECT_EQ(data + want, FindEither(data, data + from, end, '\\', '%'));
        if (from == 0) {
          EXPECT_EQ(data + want, FindEither(data, end, '\\', '%'));
        }
      }
    }
  }
}

TEST(FindEitherTest, BytesAboveSevenBitsAndNul) {
  const std::string text("a\0\xE4\xFF", 4);
  const char* const end = text.data() + text.size();
  EXPECT_EQ(text.data() + 1, FindEither(text.data(), end, '\xFF', '\0'));
  EXPECT_EQ(text.data() + 2, FindEither(text.data(), end, '\xE4', '\xE4'));
  EXPECT_EQ(end, FindEither(text.data() + 4, end, 'a', 'b'));
}

TEST(CountByteTest, CountsEveryCopyAcrossSteps) {
  const std::pair<std::string, size_t> cases[] = {{"", 0},
                                                  {"a\nb", 1},
                                                  {std::string(15, 'x') + "\n\n", 2},
                                                  {std::string(16 * 300 + 7, '\n'), 16 * 300 + 7}};
  for (const auto& [text, count] : cases)
    EXPECT_EQ(count, CountByte(text.data(), text.data() + text.size(), '\n')) << text.size();
}

// A CR LF pair counts once, also where it straddles two sixteen-byte steps.
TEST(CountLineBreaksTest, CountsEachBreakOnce) {
  const std::pair<std::string, size_t> cases[] = {
      {"", 0},
      {"a", 0},
      {"\r", 1},
      {"\r\n", 1},
      {"\n\r", 2},
      {"a\r\r\nb", 2},
      {std::string(15, 'x') + "\r\n" + std::string(20, 'x'), 1},
      {std::string(31, 'x') + "\r\n\r", 2},
      {std::string(16, '\n') + std::string(16, '\r'), 32},
      {std::string(40, 'x') + "\r", 1},
      // More breaks than one byte lane can count before the lanes are summed.
      {std::string(16 * 300 + 5, '\n'), 16 * 300 + 5},
  };
  for (const auto& [text, breaks] : cases) {
    SCOPED_TRACE(::testing::PrintToString(text.substr(0, 40)));
    EXPECT_EQ(breaks, CountLineBreaks(text.data(), text.data() + text.size()));
  }
  std::string pairs;
  for (int i = 0; i < 3000; ++i) pairs += "\r\n";
  EXPECT_EQ(3000u, CountLineBreaks(pairs.data(), pairs.data() + pairs.size()));
}

}  // namespace
}  // namespace kolvane
