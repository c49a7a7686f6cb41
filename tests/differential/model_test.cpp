// The model checked against the documented worked examples, so that an agreement with the core
// means agreement with the rules and not a shared mistake.

#include <gtest/gtest.h>

#include "model_output.h"
#include "model_scan.h"

namespace kolvane::model {
namespace {

// Joins position, line and column into one text, so a single comparison checks the whole cursor
// state and a failure prints all three.
std::string Triple(const MemoWrapper& cursor) {
  int32_t position = 0, line = 0, column = 0;
  cursor.GetPosition(position, line, column);
  return std::to_string(position) + "," + std::to_string(line) + "," + std::to_string(column);
}

TEST(DifferentialModel, CursorWalksAndJumpsByTheRules) {
  // A named local, because the cursor refers to the memo and does not copy it.
  const Memo memo = {"ab", "", "c"};
  MemoWrapper cursor(memo);
  EXPECT_EQ(5, cursor.GetTotalLength());
  EXPECT_EQ("0,0,0", Triple(cursor));
  std::vector<std::string> walk;
  while (cursor.Next()) walk.push_back(Triple(cursor));
  // The start is not in the list, since `Next` moves before the first entry is made. Position 2 is
  // missing because it is the break after "ab", where the cursor does not stop.
  EXPECT_EQ((std::vector<std::string>{"1,0,1", "3,1,0", "4,2,0"}), walk);
  EXPECT_EQ("5,2,1", Triple(cursor));  // the end of the last line

  struct Jump {
    int32_t line, column;
    bool result;
    std::string triple;
  };
  // All jumps use the same cursor without a reset, so each result must depend on the target alone.
  // The false cases cover an empty line, a column past the end of its line and lines past the
  // last.
  for (const Jump& jump :
       {Jump{2, 0, true, "4,2,0"}, Jump{0, 1, true, "1,0,1"}, Jump{1, 0, false, "3,1,0"},
        Jump{0, 5, false, "0,0,0"}, Jump{3, 0, false, "5,2,1"}, Jump{7, 4, false, "5,2,1"}}) {
    SCOPED_TRACE(std::to_string(jump.line) + "," + std::to_string(jump.column));
    EXPECT_EQ(jump.result, cursor.GoTo(jump.line, jump.column));
    EXPECT_EQ(jump.triple, Triple(cursor));
  }
  // Relies on the last jump having left the cursor at the end of the text.
  EXPECT_EQ(std::string(1, '\0'), cursor.CurrentChar());
}

// Chains the two readers: the position that `ExtractHeader` reports goes straight into
// `ExtractGraphics`.
TEST(DifferentialModel, HarvestsTheDocumentedExample) {
  const Memo master = {"\\documentclass{article}",
                       "\\usepackage{graphicx,psfrag}",
                       "\\begin{document}",
                       "\\begin{figure}",
                       "\\psfrag{F}{Force}",
                       "\\psfrag{t}{time}",
                       "\\includegraphics{plots/fig1}\\caption{One}",
                       "\\end{figure}",
                       "See \\includegraphics[width=5cm]{fig2} here.",
                       "\\end{document}"};
  Memo header;
  int32_t line = 0, column = 0;
  EXPECT_TRUE(ExtractHeader(master, header, "\\begin{document}", line, column));
  // The last entry is empty because the start command stands at column 0 of its line.
  EXPECT_EQ((Memo{"\\documentclass{article}", "\\usepackage{graphicx,psfrag}", ""}), header);
  EXPECT_EQ(2, line);
  // "\begin{document}" has 16 characters, so its closing brace is at column 15, and the harvest
  // starts on that brace.
  EXPECT_EQ(15, column);

  Memo figures;
  std::vector<std::string> names;
  Observed observed;
  ExtractGraphics(master, figures, line, column, names, "C:/doc", observed);
  // Both replacement lines share one block with the graphics command after them. The caption, the
  // figure environment and the words around the second command are gone, while its width option
  // stays.
  EXPECT_EQ((Memo{"\\onecolumn", "\\psfrag{F}{Force}", "\\psfrag{t}{time}",
                  "\\includegraphics{C:/doc/plots/fig1}", "\\newpage", "\\onecolumn",
                  "\\includegraphics[width=5cm]{C:/doc/fig2}", "\\newpage"}),
            figures);
  EXPECT_EQ((std::vector<std::string>{"plots/fig1", "fig2"}), names);
  EXPECT_TRUE(observed.messages.empty());
  // Needed beside the loop below, which would pass without checking anything if no progress had
  // been recorded.
  EXPECT_FALSE(observed.progress.empty());
  for (int percent : observed.progress) EXPECT_LT(percent, 100);
}

TEST(DifferentialModel, ComposesTheDocumentedFigureDocument) {
  ToolState state = FormCreateState();
  state.MasterDir = "C:/doc";
  const GenerateOutcome out =
      Generate(state,
               {"\\documentclass{article}", "\\usepackage{graphicx,psfrag}", "\\begin{document}",
                "\\psfrag{x}{$x$}", "\\includegraphics{fig1}", "\\end{document}"},
               "figures");
  // The page style goes between the preamble and the document start, and the empty line left by
  // the header reader is kept.
  EXPECT_EQ((Memo{"\\documentclass{article}", "\\usepackage{graphicx,psfrag}", "",
                  "\\pagestyle{empty}", "\\begin{document}", "\\onecolumn", "\\psfrag{x}{$x$}",
                  "\\includegraphics{C:/doc/fig1}", "\\newpage", "\\end{document}"}),
            out.Final);
  // The slash of the master directory stays while the added separators are backslashes: file names
  // are formed without conversion, unlike the paths inside the scripts.
  EXPECT_EQ("C:/doc\\gen\\figures.tex", out.Files[0].first);
  EXPECT_EQ("C:/doc\\gen\\runme.bat", out.Files[1].first);
  EXPECT_EQ(SavedText(out.Final, "\r\n"), out.Files[0].second);
  // Seven bytes are "clean" and its line end, so the last line is terminated too.
  EXPECT_EQ("clean\r\n", out.Files[1].second.substr(out.Files[1].second.size() - 7));
}

TEST(DifferentialModel, RendersTheDocumentedWindowsScripts) {
  ToolState state = FormCreateState();
  state.MasterDir = "C:/doc";
  state.StartDir = "C:/tool";
  // `Generate` is not called here, so the fields it would assign have to be set before the scripts
  // are built.
  AssignGenerateFields(state, "figures");
  std::vector<std::string> messages;
  const Scripts s =
      BuildScripts(state, GenDirOf(state), UtilsDirOf(state), {"fig1", "sub/fig2"}, messages);
  // Figures come last first, yet each keeps its page: "sub/fig2" is second in the list and gets
  // -p2. Its working files carry the base name in the gen directory, and only the PDF goes back to
  // the sub directory.
  EXPECT_EQ(
      (Memo{" C:", "cd \"C:\\doc\"", "latex \"C:\\doc\\gen\\figures.tex\"",
            "move \"figures.aux\" \"C:\\doc\\gen\\\"", "move \"figures.dvi\" \"C:\\doc\\gen\\\"",
            "move \"figures.log\" \"C:\\doc\\gen\\\"",
            "copy \"C:\\tool\\utils\\bbox.exe\" \"C:\\doc\\gen\\\"", "cd \"C:\\doc\\gen\"",
            "dvips -Ppdf -o \"C:\\doc\\gen\\figures.ps\" \"C:\\doc\\gen\\figures.dvi\"",
            "psselect -p2 \"C:\\doc\\gen\\figures.ps\" \"C:\\doc\\gen\\fig2.ps\"",
            "perl \"C:\\tool\\utils\\ps2eps\" -l -f \"C:\\doc\\gen\\fig2.ps\"",
            "epstopdf \"C:\\doc\\gen\\fig2.eps\" --nocompress  "
            "--outfile=\"C:\\doc\\sub\\fig2.pdf\"",
            "psselect -p1 \"C:\\doc\\gen\\figures.ps\" \"C:\\doc\\gen\\fig1.ps\"",
            "perl \"C:\\tool\\utils\\ps2eps\" -l -f \"C:\\doc\\gen\\fig1.ps\"",
            "epstopdf \"C:\\doc\\gen\\fig1.eps\" --nocompress  "
            "--outfile=\"C:\\doc\\fig1.pdf\"",
            "clean"}),
      s.Scr);
  EXPECT_EQ((Memo{"del \"C:\\doc\\gen\\figures.aux\"", "del \"C:\\doc\\gen\\figures.dvi\"",
                  "del \"C:\\doc\\gen\\figures.log\"", "del \"C:\\doc\\gen\\figures.ps\"",
                  "del \"C:\\doc\\gen\\fig2.ps\"", "del \"C:\\doc\\gen\\fig2.eps\"",
                  "del \"C:\\doc\\gen\\fig1.ps\"", "del \"C:\\doc\\gen\\fig1.eps\"",
                  "del \"C:\\doc\\gen\\bbox.exe\""}),
            s.Delete);
  // The PDF results are listed here alone; the other cleaning script removes only working files.
  EXPECT_EQ((Memo{"del \"C:\\doc\\sub\\fig2.pdf\"", "del \"C:\\doc\\fig1.pdf\""}), s.PdfClean);
  EXPECT_TRUE(messages.empty());
}

TEST(DifferentialModel, QuotesShellCharactersForEachTarget) {
  // The dollar sign closes the double quotes, stands in single quotes and opens double quotes
  // again, so the shell joins the three pieces without expanding anything.
  EXPECT_EQ("a\"'$'\"b", ShellQuoted("a$b", kUnixTarget));
  EXPECT_EQ("\"'`'\"x\"'`'\"\"'\"'\"", ShellQuoted("`x`\"", kUnixTarget));
  // A batch file takes a single percent sign as the start of a variable or argument, and a doubled
  // one as the plain character.
  EXPECT_EQ("100%%", ShellQuoted("100%", kWindowsTarget));
  EXPECT_EQ("a$b`", ShellQuoted("a$b`", kWindowsTarget));
  EXPECT_EQ("50%", ShellQuoted("50%", kUnixTarget));

  ToolState state = FormCreateState();
  ChooseTarget(state, kUnixTarget);
  state.MasterDir = "C:/doc";
  state.StartDir = "C:/tool";
  AssignGenerateFields(state, "figures");
  std::vector<std::string> messages;
  const Scripts unix = BuildScripts(state, GenDirOf(state), UtilsDirOf(state), {"fig1"}, messages);
  EXPECT_EQ("cd C:", unix.Scr[0]);
  EXPECT_EQ("cp -f \"C:/tool/utils/bbox.exe\" \"C:/doc/gen/\"", unix.Scr[6]);
  EXPECT_EQ("./clean", unix.Scr.back());

  // The state is used again with only the target columns replaced; the directories and the output
  // name carry over. `messages` is shared too, so the exact comparison below also shows that the
  // first build reported nothing.
  ChooseTarget(state, kWindowsTarget);
  const Scripts windows =
      BuildScripts(state, GenDirOf(state), UtilsDirOf(state), {"a", "b\"c", "d"}, messages);
  EXPECT_EQ((std::vector<std::string>{"b\"c cannot be written safely into the scripts!"}),
            messages);
  // The left-out name still uses up its page, so "d" is page 3 and not 2. Each figure takes three
  // lines, which puts "a" at index 12, directly after those of "d".
  EXPECT_EQ("psselect -p3 \"C:\\doc\\gen\\figures.ps\" \"C:\\doc\\gen\\d.ps\"", windows.Scr[9]);
  EXPECT_EQ("psselect -p1 \"C:\\doc\\gen\\figures.ps\" \"C:\\doc\\gen\\a.ps\"", windows.Scr[12]);
  EXPECT_EQ(2u, windows.PdfClean.size());
}

}  // namespace
}  // namespace kolvane::model
