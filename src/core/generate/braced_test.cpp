/*
 * Checks the brace group reader on small texts, comparing everything it reports at once. Each
 * table case goes through one helper that starts a fresh cursor and gathers the return value, the
 * text and both positions; a separate test looks at where the cursor itself is left.
 */
#include "generate/braced.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace kolvane {
namespace {

using test::Buffer;

struct Outcome {
  bool ok;
  std::string contents;
  int32_t openLine, openColumn, closeLine, closeColumn;
  bool operator==(const Outcome&) const = default;
};

// GoogleTest finds this by its name and argument type and uses it when a comparison fails.
void PrintTo(const Outcome& o, std::ostream* os) {
  *os << (o.ok ? "ok " : "failed ") << '"' << o.contents << "\" open (" << o.openLine << ","
      << o.openColumn << ") close (" << o.closeLine << "," << o.closeColumn << ")";
}

/// Reads from (line, column); untouched outputs stay -7.
Outcome Read(const LineBuffer& memo, int32_t line, int32_t column) {
  MemoWrapper cursor(memo);
  // The last two fields go in as the place to read from and come back as the closing brace on
  // success. The "junk" shows that the text is cleared even on failure.
  Outcome o{false, "junk", -7, -7, line, column};
  o.ok = ExtractBraced(o.contents, cursor, o.openLine, o.openColumn, o.closeLine, o.closeColumn);
  return o;
}

// Columns count from 0: in the first case the command's last letter is at 15, the bracketed
// argument fills 16 to 26, and the braces stand at 27 and 32. In the trim case the brace at 22
// opens the group that is read, so the file name is not reached. The unclosed case reports its
// opening brace at 16 but keeps the start at 15.
TEST(ExtractBracedTest, Cases) {
  struct Case {
    const char* what;
    LineBuffer memo;
    int32_t line, column;
    Outcome expected;
  } cases[] = {
      {"optional argument passed over",
       Buffer({"\\includegraphics[width=5cm]{fig2} here."}),
       0,
       15,
       {true, "fig2", 0, 27, 0, 32}},
      {"empty group", Buffer({"\\includegraphics{}"}), 0, 15, {true, "", 0, 16, 0, 17}},
      {"nested", Buffer({"{a{b}c}"}), 0, 0, {true, "a{b}c", 0, 0, 0, 6}},
      {"escaped brace still counts", Buffer({"{a\\}b}"}), 0, 0, {true, "a\\", 0, 0, 0, 3}},
      {"brace in an optional argument wins",
       Buffer({"\\includegraphics[trim={1 2 3 4}]{fig}"}),
       0,
       15,
       {true, "1 2 3 4", 0, 22, 0, 30}},
      {"comment before the group", Buffer({"x % {no}", "{yes}"}), 0, 0, {true, "yes", 1, 0, 1, 4}},
      {"escaped % starts no comment", Buffer({"\\%{yes}"}), 0, 0, {true, "yes", 0, 2, 0, 6}},
      {"split over two lines", Buffer({"x{fi", "g1}"}), 0, 0, {true, "fig1", 0, 1, 1, 2}},
      {"comment inside the group is copied",
       Buffer({"{%", "fig}"}),
       0,
       0,
       {true, "%fig", 0, 0, 1, 3}},
      {"empty line inside the group adds nothing",
       Buffer({"{a", "", "b}"}),
       0,
       0,
       {true, "ab", 0, 0, 2, 1}},
      {"no opening brace",
       Buffer({"\\includegraphics", "text"}),
       0,
       15,
       {false, "", -7, -7, 0, 15}},
      {"no closing brace",
       Buffer({"\\includegraphics{a{b}", "c"}),
       0,
       15,
       {false, "", 0, 16, 0, 15}},
      {"opening brace last in the text", Buffer({"x{"}), 0, 0, {false, "", 0, 1, 0, 0}},
      {"comment on the last line ends the scan", Buffer({"{a % }"}), 0, 0, {false, "", 0, 0, 0, 0}},
      {"closing brace before the group does not close it",
       Buffer({"}{a}"}),
       0,
       0,
       {true, "a", 0, 1, 0, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.expected, Read(c.memo, c.line, c.column));
  }
}

TEST(ExtractBracedTest, CursorPlacement) {
  // The text after the brace would show a cursor that ran on past the group.
  const LineBuffer memo = Buffer({"{ab} tail"});
  MemoWrapper cursor(memo);
  std::string name;
  int32_t ol = 0, oc = 0, sl = 0, sc = 0;
  ASSERT_TRUE(ExtractBraced(name, cursor, ol, oc, sl, sc));
  int32_t position = 0, line = 0, column = 0;
  cursor.GetPosition(position, line, column);
  EXPECT_EQ(3, column);  // on the closing brace

  const LineBuffer open = Buffer({"{ab"});
  MemoWrapper failing(open);
  EXPECT_FALSE(ExtractBraced(name, failing, ol, oc, sl, sc));
  failing.GetPosition(position, line, column);
  EXPECT_EQ(failing.GetTotalLength(), position);  // at the end of the text
}

}  // namespace
}  // namespace kolvane
