/*
 * Runs ExtractHeader over a table of small sources, from a plain preamble to an empty buffer. Each
 * row gives the result, the copied lines and the zero-based end position it expects, and one loop
 * checks them all under the row's description.
 */
#include "generate/header.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace kolvane {
namespace {

using test::Buffer;
using test::LinesOf;
using Lines = std::vector<std::string>;

TEST(ExtractHeaderTest, Cases) {
  struct Case {
    const char* what;
    LineBuffer source;
    bool found;
    Lines header;
    // Where the pattern is found, the column is that of its last character: it has 16, so it ends
    // at 15 from column 0 and at 22 after the 7 characters of "\relax ".
    int32_t endLine, endColumn;
  } cases[] = {
      {"alone at the start of line 5",
       Buffer({"\\documentclass{article}", "% c", "\\usepackage{psfrag}", "", "x",
               "\\begin{document}", "body"}),
       true,
       {"\\documentclass{article}", "% c", "\\usepackage{psfrag}", "", "x", ""},
       5,
       15},
      {"on the line of a preamble command, blank kept",
       Buffer({"\\relax \\begin{document}"}),
       true,
       {"\\relax "},
       0,
       22},
      {"after a comment: that line is copied whole",
       Buffer({"a % \\begin{document}", "\\begin{document}"}),
       true,
       {"a % \\begin{document}", ""},
       1,
       15},
      {"after an escaped %", Buffer({"5\\% \\begin{document}"}), true, {"5\\% "}, 0, 19},
      {"mixed case", Buffer({"\\Begin{DOCUMENT}"}), true, {""}, 0, 15},
      {"broken by a line break", Buffer({"x", "ab\\begin{doc", "ument}"}), true, {"x", "ab"}, 2, 5},
      {"missing", Buffer({"\\documentclass{article}", "% \\begin{document}"}), false, {}, 1, 18},
      {"empty source", Buffer({}), false, {}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A line left from before must be gone in each case, also when nothing is found.
    LineBuffer header = Buffer({"old"});
    int32_t endLine = -1, endColumn = -1;
    EXPECT_EQ(c.found, ExtractHeader(c.source, header, "\\begin{document}", endLine, endColumn));
    EXPECT_EQ(c.header, LinesOf(header));
    EXPECT_EQ(c.endLine, endLine);
    EXPECT_EQ(c.endColumn, endColumn);
  }
}

}  // namespace
}  // namespace kolvane
