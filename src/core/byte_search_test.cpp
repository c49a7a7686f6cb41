/*
 * Checks the byte search on strings whose first hit is known, in the sixteen-byte steps and in the
 * byte loop after them.
 */
#include "byte_search.h"

#include <gtest/gtest.h>

#include <string>

namespace kolvane {
namespace {

// Lengths around the sixteen-byte steps, the hit at every place in them and none at all.
TEST(FindEitherTest, FindsTheFirstOfEitherByteAtEveryPlace) {
  // Forty bytes make two full steps and a tail of eight.
  for (size_t length = 0; length <= 40; ++length) {
    const std::string none(length, 'x');
    EXPECT_EQ(none.data() + length, FindEither(none.data(), none.data() + length, '\\', '%'));
    for (size_t at = 0; at < length; ++at) {
      for (const char hit : {'\\', '%'}) {
        std::string text(length, 'x');
        text[at] = hit;
        // The other wanted character at the end catches a search that favours one of the two.
        if (at + 1 < length) text[length - 1] = hit == '%' ? '\\' : '%';  // a later hit
        SCOPED_TRACE(::testing::Message() << "length " << length << ", at " << at);
        EXPECT_EQ(text.data() + at, FindEither(text.data(), text.data() + length, '\\', '%'));
      }
    }
  }
}

TEST(FindEitherTest, BytesAboveSevenBitsAndNul) {
  // The explicit length keeps the bytes after the NUL.
  const std::string text("a\0\xE4\xFF", 4);
  const char* const end = text.data() + text.size();
  EXPECT_EQ(text.data() + 1, FindEither(text.data(), end, '\xFF', '\0'));
  EXPECT_EQ(text.data() + 2, FindEither(text.data(), end, '\xE4', '\xE4'));
  EXPECT_EQ(end, FindEither(text.data() + 4, end, 'a', 'b'));
}

}  // namespace
}  // namespace kolvane
