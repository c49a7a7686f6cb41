/*
 * Checks the harvest of figure blocks from a master and the copying of a single block. Most tests
 * go through HarvestFrom, which starts ExtractGraphics at the end of \begin{document} and gathers
 * the figure lines, the names and the messages shown on the way. The tables then compare these
 * three, since a bad name shows in all of them: an empty name, a message and a block cut short.
 * CopyFigureBlock is also called directly, with columns a scan would not give it.
 */
#include "generate/graphics.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace kolvane {
namespace {

using test::Buffer;
using test::LinesOf;
using Lines = std::vector<std::string>;

// What one scan produced: the lines of the figure buffer, the names as written in the master, and
// the messages shown to the user.
struct Harvest {
  Lines figures;
  Lines names;
  Lines messages;
};

/// Harvests from the first line that is "\begin{document}", on its closing brace.
Harvest HarvestFrom(const LineBuffer& master, int32_t line = -1, int32_t column = 15) {
  // A negative line asks for the search. Column 15 is the closing brace of \begin{document}, which
  // has 16 characters, so the scan starts on the last character of that line.
  if (line < 0) {
    line = 0;
    while (line < master.Count() && master.Get(line) != "\\begin{document}") ++line;
  }
  // Must be in place before the scan, which reports an unreadable name through a message and not
  // through a return value.
  test::RecordingHost recorder;
  // The old line must vanish: ExtractGraphics clears its target before it does anything else.
  LineBuffer figures = Buffer({"stale"});
  Harvest h;
  ExtractGraphics(master, figures, line, column, h.names, "C:/doc");
  h.figures = LinesOf(figures);
  h.messages = recorder.messages;
  return h;
}

TEST(ExtractGraphicsTest, WorkedExample) {
  const LineBuffer master = Buffer({
      "\\documentclass{article}",
      "\\usepackage{graphicx,psfrag}",
      "\\begin{document}",
      "\\begin{figure}",
      "\\psfrag{F}{Force}",
      "\\psfrag{t}{time}",
      "\\includegraphics{plots/fig1}\\caption{One}",
      "\\end{figure}",
      "See \\includegraphics[width=5cm]{fig2} here.",
      "\\end{document}",
  });
  // The first block runs from the first \psfrag over the second one to the name, because the
  // search from a \psfrag goes straight to the next \includegraphics. Text after a closing brace,
  // such as the caption, and text before a command, such as "See ", stays out.
  const Harvest h = HarvestFrom(master, 2, 15);
  EXPECT_EQ((Lines{"\\onecolumn", "\\psfrag{F}{Force}", "\\psfrag{t}{time}",
                   "\\includegraphics{C:/doc/plots/fig1}", "\\newpage", "\\onecolumn",
                   "\\includegraphics[width=5cm]{C:/doc/fig2}", "\\newpage"}),
            h.figures);
  EXPECT_EQ((Lines{"plots/fig1", "fig2"}), h.names);
  EXPECT_TRUE(h.messages.empty());
}

TEST(ExtractGraphicsTest, Cases) {
  // One master body with everything its harvest must give. Three rows show the ways a block can
  // fail. A \psfrag with no figure after it adds nothing at all. A name that never closes gives an
  // empty name and a path that stops at "C:/doc/". A command with no opening brace has no end to
  // copy to, so only \onecolumn and \newpage are added. The \IncludeGraphics row shows that case
  // is ignored and that \end{document} does not stop the scan.
  struct Case {
    const char* what;
    LineBuffer body;  // "\begin{document}" is put in front
    Lines figures;
    Lines names;
    Lines messages;
  } cases[] = {
      {"no figure", Buffer({"text", "\\end{document}"}), {}, {}, {}},
      {"commented-out figure", Buffer({"%\\includegraphics{old}", "x"}), {}, {}, {}},
      {"% after a doubled backslash is text",
       Buffer({"a \\\\%\\includegraphics{x}"}),
       {"\\onecolumn", "\\includegraphics{C:/doc/x}", "\\newpage"},
       {"x"},
       {}},
      {"escaped % starts no comment",
       Buffer({"5\\%\\includegraphics{a}"}),
       {"\\onecolumn", "\\includegraphics{C:/doc/a}", "\\newpage"},
       {"a"},
       {}},
      {"same name twice",
       Buffer({"\\includegraphics{a}", "\\includegraphics{a}"}),
       {"\\onecolumn", "\\includegraphics{C:/doc/a}", "\\newpage", "\\onecolumn",
        "\\includegraphics{C:/doc/a}", "\\newpage"},
       {"a", "a"},
       {}},
      {"after \\end{document}",
       Buffer({"\\end{document}", "\\IncludeGraphics{b}"}),
       {"\\onecolumn", "\\IncludeGraphics{C:/doc/b}", "\\newpage"},
       {"b"},
       {}},
      {"\\psfragscanon starts a psfrag block",
       Buffer({"\\psfragscanon", "x", "\\includegraphics{p}"}),
       {"\\onecolumn", "\\psfragscanon", "x", "\\includegraphics{C:/doc/p}", "\\newpage"},
       {"p"},
       {}},
      {"psfrag block runs over a commented figure",
       Buffer({"  \\psfrag{a}{b}", "% \\includegraphics{no}", "\\includegraphics[s]{yes} tail"}),
       {"\\onecolumn", "\\psfrag{a}{b}", "% \\includegraphics{no}",
        "\\includegraphics[s]{C:/doc/yes}", "\\newpage"},
       {"yes"},
       {}},
      {"two figures on one line",
       Buffer({"\\includegraphics{a}\\includegraphics{b}"}),
       {"\\onecolumn", "\\includegraphics{C:/doc/a}", "\\newpage", "\\onecolumn",
        "\\includegraphics{C:/doc/b}", "\\newpage"},
       {"a", "b"},
       {}},
      {"% after a closing brace",
       Buffer({"\\includegraphics{a}%\\includegraphics{b}"}),
       {"\\onecolumn", "\\includegraphics{C:/doc/a}", "\\newpage", "\\onecolumn",
        "\\includegraphics{C:/doc/b}", "\\newpage"},
       {"a", "b"},
       {}},
      {"psfrag without a figure",
       Buffer({"\\includegraphics{a}", "\\psfrag{x}{y}", "\\end{document}"}),
       {"\\onecolumn", "\\includegraphics{C:/doc/a}", "\\newpage"},
       {"a"},
       {}},
      {"group never closes",
       Buffer({"\\includegraphics{a}", "\\psfrag{x}{y} \\includegraphics[w]{b", "c"}),
       {"\\onecolumn", "\\includegraphics{C:/doc/a}", "\\newpage", "\\onecolumn",
        "\\psfrag{x}{y} \\includegraphics[w]{C:/doc/}", "\\newpage"},
       {"a", ""},
       {"Error Extracting file name!"}},
      {"no opening brace before the end",
       Buffer({"\\includegraphics"}),
       {"\\onecolumn", "\\newpage"},
       {""},
       {"Error Extracting file name!"}},
      {"name over two lines",
       Buffer({"\\includegraphics{sub/", "fig} x"}),
       {"\\onecolumn", "\\includegraphics{C:/doc/sub/fig}", "\\newpage"},
       {"sub/fig"},
       {}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    LineBuffer master = Buffer({"\\begin{document}"});
    for (const auto& line : c.body.Lines()) master.Append(line);
    const Harvest h = HarvestFrom(master);
    EXPECT_EQ(c.figures, h.figures);
    EXPECT_EQ(c.names, h.names);
    EXPECT_EQ(c.messages, h.messages);
  }
}

TEST(ExtractGraphicsTest, StartThatNamesNoCharacterHarvestsNothing) {
  const LineBuffer master = Buffer({"\\includegraphics{a}", ""});
  // The stale line is gone here as well, since the buffer is cleared before the start position is
  // tried.
  const Harvest h = HarvestFrom(master, 1, 0);  // an empty line
  EXPECT_TRUE(h.figures.empty());
  EXPECT_TRUE(h.names.empty());
}

TEST(ExtractGraphicsTest, GaugeStaysBelowHundred) {
  // The lines hold 16 + 19 + 9 + 19 = 63 characters, and the three breaks between them bring the
  // total to 66.
  const LineBuffer master =
      Buffer({"\\begin{document}", "\\includegraphics{a}", "some text", "\\includegraphics{b}"});
  test::RecordingHost gauge;
  std::vector<std::string> names;
  LineBuffer figures;
  ExtractGraphics(master, figures, 0, 15, names, "");
  ASSERT_FALSE(gauge.values.empty());
  // The percentage is cut, not rounded: 15 * 100 / 66 is 22.7 and gives 22.
  EXPECT_EQ(22, gauge.values.front());  // 15 of 66
  for (int v : gauge.values) {
    EXPECT_GE(v, 0);
    EXPECT_LT(v, 100);
  }
}

TEST(CopyFigureBlockTest, PiecesStopAtLineEnds) {
  const LineBuffer source = Buffer({"ab\\psfrag{x}", "mid", "\\includegraphics{n}"});
  LineBuffer target;
  // Column 2 drops "ab" from the first line, the middle line goes over whole, and column 16 is the
  // opening brace of the last line, so "n}" gives way to "P}".
  CopyFigureBlock(source, target, 0, 2, 2, 16, "P");
  EXPECT_EQ((Lines{"\\psfrag{x}", "mid", "\\includegraphics{P}"}), LinesOf(target));
  target.Clear();
  // Start and end share a line, and the end column lies far beyond it: 40 characters are asked for
  // from column 1 of "mid", only "id" is there, and the path follows directly.
  CopyFigureBlock(source, target, 1, 1, 1, 40, "P");
  EXPECT_EQ((Lines{"idP}"}), LinesOf(target));
}

// The name is the mandatory argument: braces and brackets of the optional arguments before it
// are passed over, and the block still ends at the name's opening brace.
TEST(ExtractGraphicsTest, OptionalArgumentsWithBraces) {
  // The rows vary what stands between the command and its name. A "]" inside braces or inside a
  // comment does not close an option, and brackets after the name are not looked at.
  struct Case {
    Lines body;
    Lines names;
    Lines messages;
  } cases[] = {
      {{"\\includegraphics[trim={1cm 0 0 0},clip]{fig}"}, {"fig"}, {}},
      {{"\\includegraphics[viewport={0 0} 10 20,width={{3cm}}]{a}"}, {"a"}, {}},
      {{"\\includegraphics[trim={]} 0 0 0]{b}"}, {"b"}, {}},
      {{"\\includegraphics*[clip]{c}"}, {"c"}, {}},
      {{"\\includegraphics[1,2][3,4]{d}"}, {"d"}, {}},
      {{"\\includegraphics [width=3cm] % a comment {not}", "  {e}"}, {"e"}, {}},
      {{"\\includegraphics[width=3cm,% a comment ]", "height={2cm}]{f}"}, {"f"}, {}},
      {{"\\psfrag{x}{$x$}\\includegraphics[scale={.5}]{g}"}, {"g"}, {}},
      {{"\\includegraphics{h}[not an option]"}, {"h"}, {}},
      // Never closed: there is no name, as for a name that never closes.
      {{"\\includegraphics[width=3cm{i}"}, {""}, {kExtractNameError}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body.front());
    LineBuffer master = Buffer({"\\begin{document}"});
    for (const std::string& line : c.body) master.Append(line);
    const Harvest h = HarvestFrom(master);
    EXPECT_EQ(c.names, h.names);
    EXPECT_EQ(c.messages, h.messages);
    // Without a name there is no path to look for, so failed rows are checked by name and message
    // alone.
    if (!c.messages.empty()) continue;
    // The last figure line ends with the path in place of the name.
    ASSERT_GE(h.figures.size(), 3u);
    // The last line is \newpage, so the one before it carries the path; the size check above keeps
    // this index valid.
    const std::string& last = h.figures[h.figures.size() - 2];
    const std::string path = "{C:/doc/" + c.names.front() + "}";
    // The length comparison comes first because the subtraction is unsigned and would wrap around
    // for a shorter line.
    EXPECT_TRUE(last.size() > path.size() &&
                last.compare(last.size() - path.size(), path.size(), path) == 0)
        << last;
  }
}

}  // namespace
}  // namespace kolvane
