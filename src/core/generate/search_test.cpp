/*
 * Checks the comment-aware search, the match at a single stop and the character comparison beneath
 * them. The tables spell out the positions given back as well as the verdict, because on failure
 * these still tell where the search ended or the match began. Columns count from zero, and an end
 * column is that of the match's last character, not one past it.
 */
#include "generate/search.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace kolvane {
namespace {

using test::Buffer;

// What FindText gives back, gathered so that one comparison covers the verdict and all four
// positions.
struct Found {
  bool found;
  int32_t startLine, startColumn, endLine, endColumn;
  bool operator==(const Found&) const = default;
};

// GoogleTest picks this up by its name and signature to show the values when a comparison fails.
void PrintTo(const Found& f, std::ostream* os) {
  *os << (f.found ? "found " : "not found ") << "(" << f.startLine << "," << f.startColumn << ")-("
      << f.endLine << "," << f.endColumn << ")";
}

// Each search gets a cursor of its own, with % as the comment character and the backslash as the
// escape, as in TeX.
Found Find(const LineBuffer& memo, const std::string& pattern) {
  MemoWrapper cursor(memo);
  Found f{};
  f.found =
      FindText(pattern, cursor, '%', '\\', f.startLine, f.startColumn, f.endLine, f.endColumn);
  return f;
}

// Sixteen characters long, so a match within one line ends 15 columns after its start.
const std::string kBegin = "\\begin{document}";

// A miss reports the same place as start and end: column 0 if the last line is empty, otherwise
// one past its last character. The character before a stop is carried over line breaks, so a
// backslash at a line's end protects a % that opens the next line. An empty line counts as a stop
// of its own with character 0, which ends that protection and breaks any match running through it.
TEST(FindTextTest, Cases) {
  struct Case {
    const char* what;
    LineBuffer memo;
    Found expected;
  } cases[] = {
      {"plain", Buffer({"x", "\\begin{document}"}), {true, 1, 0, 1, 15}},
      {"a % at the first stop opens a comment",
       Buffer({"%\\begin{document}", "\\begin{document}"}),
       {true, 1, 0, 1, 15}},
      {"escaped % is text", Buffer({"50\\% \\begin{document}"}), {true, 0, 5, 0, 20}},
      {"after two backslashes % is still text",
       Buffer({"\\\\%\\begin{document}"}),
       {true, 0, 3, 0, 18}},
      {"commented out, then found",
       Buffer({"a % \\begin{document}", "  \\begin{document}"}),
       {true, 1, 2, 1, 17}},
      {"capitals", Buffer({"\\BEGIN{Document}"}), {true, 0, 0, 0, 15}},
      {"broken by a line break", Buffer({"\\begin{docu", "ment}"}), {true, 0, 0, 1, 4}},
      {"an empty line breaks a match",
       Buffer({"\\begin{docu", "", "ment}", ""}),
       {false, 3, 0, 3, 0}},
      {"missing, last line empty", Buffer({"abc", ""}), {false, 1, 0, 1, 0}},
      {"missing, last line non-empty", Buffer({"abc", "de"}), {false, 1, 2, 1, 2}},
      {"hidden by a comment on the last line",
       Buffer({"x", "ab % \\begin{document}"}),
       {false, 1, 21, 1, 21}},
      {"empty text", Buffer({}), {false, 0, 0, 0, 0}},
      {"one empty line", Buffer({""}), {false, 0, 0, 0, 0}},
      {"escape at line end protects a % on the next line",
       Buffer({"a\\", "%\\begin{document}"}),
       {true, 1, 1, 1, 16}},
      {"after an empty line a % opens a comment",
       Buffer({"", "%\\begin{document}", "x"}),
       {false, 2, 1, 2, 1}},
      {"after a comment a % at line start opens one again",
       Buffer({"%", "%\\begin{document}"}),
       {false, 1, 17, 1, 17}},
      {"comment only hides the rest of its line",
       Buffer({"\\begin{document}% x"}),
       {true, 0, 0, 0, 15}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.expected, Find(c.memo, kBegin));
  }
}

TEST(FindTextTest, SearchStartsAtTheCursorAndLeavesItOnTheMatch) {
  const LineBuffer memo = Buffer({"\\psfrag{a}{b} \\includegraphics{x}"});
  MemoWrapper cursor(memo);
  // Starts inside \psfrag, so the search has to walk on from there. The match begins at column 14
  // and, being 16 characters long, ends at 29.
  cursor.GoTo(0, 3);
  int32_t sl = 0, sc = 0, el = 0, ec = 0;
  ASSERT_TRUE(FindText("\\includegraphics", cursor, '%', '\\', sl, sc, el, ec));
  int32_t position = 0, line = 0, column = 0;
  cursor.GetPosition(position, line, column);
  EXPECT_EQ(14, column);
  EXPECT_EQ(14, sc);
  EXPECT_EQ(29, ec);
}

TEST(MatchAtTest, Cases) {
  struct Case {
    const char* what;
    LineBuffer memo;
    int32_t line, column;
    std::string pattern;
    bool matched;
    int32_t endLine, endColumn;
  } cases[] = {
      {"prefix of a longer command", Buffer({"\\psfragscanon"}), 0, 0, "\\psfrag", true, 0, 6},
      {"ignores case", Buffer({"x\\IncludeGraphics{a}"}), 0, 1, "\\includegraphics", true, 0, 16},
      {"runs across a line break", Buffer({"\\ps", "frag"}), 0, 0, "\\psfrag", true, 1, 3},
      {"fails at the end of the text", Buffer({"ab\\"}), 0, 2, "\\p", false, 0, 2},
      {"mismatch", Buffer({"\\psfig"}), 0, 0, "\\psfrag", false, 0, 0},
      {"empty pattern", Buffer({"abc"}), 0, 1, "", true, 0, 1},
      {"never across an empty line", Buffer({"\\ps", "", "frag"}), 0, 0, "\\psfrag", false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoWrapper cursor(c.memo);
    cursor.GoTo(c.line, c.column);
    // Values no position can have, so outputs left unwritten on a mismatch would show.
    int32_t el = -1, ec = -1;
    EXPECT_EQ(c.matched, MatchAt(c.pattern, cursor, el, ec));
    EXPECT_EQ(c.endLine, el);
    EXPECT_EQ(c.endColumn, ec);
    // The cursor has to be back on its starting stop after a match and after a mismatch alike.
    int32_t position = 0, line = 0, column = 0;
    cursor.GetPosition(position, line, column);
    EXPECT_EQ(c.line, line);
    EXPECT_EQ(c.column, column);
  }
}

TEST(SameCharTest, FoldsAsciiOnly) {
  EXPECT_TRUE(SameChar('a', 'A'));
  EXPECT_TRUE(SameChar('{', '{'));
  // These two differ by the same single bit as a letter's two cases, so folding by that bit alone
  // would wrongly make them equal.
  EXPECT_FALSE(SameChar('[', '{'));
  EXPECT_FALSE(SameChar('\xE4', '\xC4'));  // bytes beyond ASCII compare as they are
}

}  // namespace
}  // namespace kolvane
