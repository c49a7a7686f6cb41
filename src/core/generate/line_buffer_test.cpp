/*
 * Pins how SetText splits a text at CR, LF and CR LF, and how Text joins the lines again with a
 * chosen ending.
 */
#include "generate/line_buffer.h"

#include <gtest/gtest.h>

namespace kolvane {
namespace {

using Lines = std::vector<std::string>;

// Only CR followed by LF is a pair: "a\n\r" breaks twice and gives an empty second line, while
// "a\r\r\nb" breaks at the lone CR and then at the pair.
TEST(LineBufferTest, LineEndRules) {
  const std::pair<std::string, Lines> cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\n", {"a"}},
      {"a\r\nb", {"a", "b"}},
      {"a\rb\nc", {"a", "b", "c"}},
      {"a\n\r", {"a", ""}},
      {"a\r\r\nb", {"a", "", "b"}},
      {"\n", {""}},
      {"\n\n", {"", ""}},
      {"a\r\n\r\n", {"a", ""}},
      {std::string("x\0y\xE4\n", 5), {std::string("x\0y\xE4", 4)}},
  };
  for (const auto& [text, lines] : cases) {
    LineBuffer buffer;
    buffer.Append("old");
    buffer.SetText(text);
    EXPECT_EQ(lines, buffer.Lines()) << ::testing::PrintToString(text);
  }
}

TEST(LineBufferTest, TextEndsEveryLine) {
  LineBuffer buffer;
  EXPECT_EQ("", buffer.Text("\r\n"));
  buffer.Append("a");
  buffer.Append("");
  EXPECT_EQ("a\r\n\r\n", buffer.Text("\r\n"));
  EXPECT_EQ("a\n\n", buffer.Text("\n"));
  buffer.Replace(1, "b");
  EXPECT_EQ(2, buffer.Count());
  EXPECT_EQ("b", buffer.Get(1));
}

}  // namespace
}  // namespace kolvane
