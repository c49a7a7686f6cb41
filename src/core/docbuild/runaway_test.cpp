/*
 * Runs RunawayLine on one document with different shown arguments, then checks LineCount. The
 * numbers beside the document's lines are the ones the cases expect, so a line added to it shifts
 * them.
 */
#include "docbuild/runaway.h"

#include <gtest/gtest.h>

namespace kolvane {
namespace {

TEST(RunawayTest, TheArgumentIsFoundWhereItBeginsAsTeXShowedIt) {
  const std::string document =
      "\\begin{figure}[h]\n"                       // 1
      "  \\psfrag{TAGA}{alphaword}\n"              // 2
      "  \\includegraphics{a}\n"                   // 3
      "\\end{figure}\n"                            // 4
      "\\begin{figure}[h] % a figure (100%)\n"     // 5
      "  \\psfrag{TAGB}{\\textbf{betaword}\n"      // 6
      "  \\includegraphics{b}% \\psfrag{X}{no}\n"  // 7
      "\n"                                         // 8
      "  \\def\\x#1{#1}\\includegraphics{c}\n"     // 9
      "\\end{figure}\n"                            // 10
      "\\end{document}\n";                         // 11
  struct Case {
    const char* name;
    const char* shown;
    int line;
  } cases[] = {
      {"to the end of the file, blank line and comments in it",
       "{\\textbf {betaword} \\includegraphics {b}\\par \\def \\x ##1{##1}\\includegraphics {c} "
       "\\end {figure} \\end {document} ",
       6},
      {"cut short", "{\\textbf {betaword} \\includegraphics {b}\\par \\def \\x ##1\\ETC.", 6},
      {"the last of the places that fit", "\\includegraphics {", 9},
      {"in a comment only", "{no}", 0},
      {"nowhere", "{gammaword} ", 0},
      {"nothing shown", " ", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.line, RunawayLine(document, c.shown));
  }
  EXPECT_EQ(11, LineCount(document));
  // A last line without a line end counts as well.
  EXPECT_EQ(2, LineCount("a\nb"));
  EXPECT_EQ(0, LineCount(""));
}

}  // namespace
}  // namespace kolvane
