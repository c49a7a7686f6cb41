/*
 * Checks the text of the three generated scripts line by line for both targets, then runs the Unix
 * form under a real shell. StateFor makes a tool state from a vocabulary and a master directory,
 * Build runs BuildScripts on it, and the tests look at the three buffers that come back. The
 * indexes they use rest on the fixed layout of the conversion script: nine opening lines, three
 * for each figure written, last figure first, and the clean call. Tests that expect a message set
 * up a RecordingHost before they build.
 */
#include "generate/scripts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "test_support.h"

namespace kolvane {
namespace {

using Lines = std::vector<std::string>;

// The output name is "figures", which is why the expected lines speak of figures.tex and
// figures.ps. MasterDir is assigned last, so it holds the test's directory whatever the calls
// before it set.
ToolState StateFor(const TargetVocabulary& vocabulary, const std::string& masterDir) {
  ToolState state = InitialToolState();
  ApplyVocabulary(state, vocabulary);
  AssignGenerateFields(state, "figures");
  state.MasterDir = masterDir;
  return state;
}

// Owns the buffers, since ScriptBuffers holds only references to them.
struct Scripts {
  LineBuffer scr, del, pdf;
};

Scripts Build(const ToolState& state, const std::string& utilsDir, const Lines& names) {
  Scripts s;
  // BuildScripts has to clear this buffer itself: were the line to survive, each index and count
  // below would be off by one. The other two buffers are only appended to and so start empty.
  s.scr.Append("stale");
  BuildScripts(state, state.MasterDir + state.PathSep + state.GenDirName, utilsDir, names,
               ScriptBuffers{s.scr, s.del, s.pdf});
  return s;
}

// Both directories and the figure name mix slash kinds on the way in, and only backslashes may
// come out. For sub/fig2 the working files use the base name fig2, while the PDF keeps the whole
// name and lands in the sub directory of the master directory.
TEST(BuildScriptsTest, WindowsRendering) {
  const ToolState state = StateFor(kWindowsVocabulary, "C:/doc");
  const Scripts s = Build(state, "C:\\tool\\utils", {"fig1", "sub/fig2"});
  // The first line starts with a blank because the Windows drive command is empty and the blank
  // after it is written regardless. Figure 2 comes before figure 1, yet each keeps its own page
  // number.
  EXPECT_EQ(
      (Lines{
          " C:",
          "cd \"C:\\doc\"",
          "latex \"C:\\doc\\gen\\figures.tex\"",
          "move \"figures.aux\" \"C:\\doc\\gen\\\"",
          "move \"figures.dvi\" \"C:\\doc\\gen\\\"",
          "move \"figures.log\" \"C:\\doc\\gen\\\"",
          "copy \"C:\\tool\\utils\\bbox.exe\" \"C:\\doc\\gen\\\"",
          "cd \"C:\\doc\\gen\"",
          "dvips -Ppdf -o \"C:\\doc\\gen\\figures.ps\" \"C:\\doc\\gen\\figures.dvi\"",
          "psselect -p2 \"C:\\doc\\gen\\figures.ps\" \"C:\\doc\\gen\\fig2.ps\"",
          "perl \"C:\\tool\\utils\\ps2eps\" -l -f \"C:\\doc\\gen\\fig2.ps\"",
          "epstopdf \"C:\\doc\\gen\\fig2.eps\" --nocompress  --outfile=\"C:\\doc\\sub\\fig2.pdf\"",
          "psselect -p1 \"C:\\doc\\gen\\figures.ps\" \"C:\\doc\\gen\\fig1.ps\"",
          "perl \"C:\\tool\\utils\\ps2eps\" -l -f \"C:\\doc\\gen\\fig1.ps\"",
          "epstopdf \"C:\\doc\\gen\\fig1.eps\" --nocompress  --outfile=\"C:\\doc\\fig1.pdf\"",
          "clean",
      }),
      s.scr.Lines());
  // The files named after the output come first, then two for each figure, and the copied bbox.exe
  // last.
  EXPECT_EQ((Lines{
                "del \"C:\\doc\\gen\\figures.aux\"",
                "del \"C:\\doc\\gen\\figures.dvi\"",
                "del \"C:\\doc\\gen\\figures.log\"",
                "del \"C:\\doc\\gen\\figures.ps\"",
                "del \"C:\\doc\\gen\\fig2.ps\"",
                "del \"C:\\doc\\gen\\fig2.eps\"",
                "del \"C:\\doc\\gen\\fig1.ps\"",
                "del \"C:\\doc\\gen\\fig1.eps\"",
                "del \"C:\\doc\\gen\\bbox.exe\"",
            }),
            s.del.Lines());
  EXPECT_EQ((Lines{"del \"C:\\doc\\sub\\fig2.pdf\"", "del \"C:\\doc\\fig1.pdf\""}), s.pdf.Lines());
}

// Same figures and directories as the Windows test, with the backslash now in the figure name,
// where it must turn into a forward slash. The clean script is called as ./clean because a POSIX
// shell does not look for a bare name in the current directory.
TEST(BuildScriptsTest, UnixRenderingDiffersOnlyByItsWords) {
  const ToolState state = StateFor(kUnixVocabulary, "C:/doc");
  const Scripts s = Build(state, "C:/tool/utils", {"fig1", "sub\\fig2"});
  EXPECT_EQ((Lines{
                "cd C:",
                "cd \"C:/doc\"",
                "latex \"C:/doc/gen/figures.tex\"",
                "mv \"figures.aux\" \"C:/doc/gen/\"",
                "mv \"figures.dvi\" \"C:/doc/gen/\"",
                "mv \"figures.log\" \"C:/doc/gen/\"",
                "cp -f \"C:/tool/utils/bbox.exe\" \"C:/doc/gen/\"",
                "cd \"C:/doc/gen\"",
                "dvips -Ppdf -o \"C:/doc/gen/figures.ps\" \"C:/doc/gen/figures.dvi\"",
                "psselect -p2 \"C:/doc/gen/figures.ps\" \"C:/doc/gen/fig2.ps\"",
                "perl \"C:/tool/utils/ps2eps\" -l -f \"C:/doc/gen/fig2.ps\"",
                "epstopdf \"C:/doc/gen/fig2.eps\" --nocompress  --outfile=\"C:/doc/sub/fig2.pdf\"",
                "psselect -p1 \"C:/doc/gen/figures.ps\" \"C:/doc/gen/fig1.ps\"",
                "perl \"C:/tool/utils/ps2eps\" -l -f \"C:/doc/gen/fig1.ps\"",
                "epstopdf \"C:/doc/gen/fig1.eps\" --nocompress  --outfile=\"C:/doc/fig1.pdf\"",
                "./clean",
            }),
            s.scr.Lines());
  EXPECT_EQ("rm \"C:/doc/gen/figures.aux\"", s.del.Get(0));
  EXPECT_EQ("rm \"C:/doc/gen/bbox.exe\"", s.del.Get(s.del.Count() - 1));
  EXPECT_EQ((Lines{"rm \"C:/doc/sub/fig2.pdf\"", "rm \"C:/doc/fig1.pdf\""}), s.pdf.Lines());
}

TEST(BuildScriptsTest, FigureCounts) {
  for (const TargetVocabulary* vocabulary : {&kWindowsVocabulary, &kUnixVocabulary}) {
    const ToolState state = StateFor(*vocabulary, "/d");
    const Scripts none = Build(state, "/t/utils", {});
    // Ten is the nine opening lines plus the clean call; five is the four output files plus
    // bbox.exe.
    EXPECT_EQ(10, none.scr.Count());
    EXPECT_EQ(5, none.del.Count());
    EXPECT_EQ(0, none.pdf.Count());

    // Twelve figures bring in page numbers of two digits.
    Lines twelve;
    for (int i = 1; i <= 12; ++i) twelve.push_back("f" + std::to_string(i));
    const Scripts many = Build(state, "/t/utils", twelve);
    EXPECT_EQ(10 + 36, many.scr.Count());
    EXPECT_EQ(5 + 24, many.del.Count());
    EXPECT_EQ(12, many.pdf.Count());
    // A find result of 0 means that the line begins with the text. The blank after the number
    // keeps -p1 from matching -p12. Page 12 comes first, at index 9, and page 1 last, at 9 + 11 *
    // 3 = 42.
    EXPECT_EQ(0u, many.scr.Get(9).find(state.PsselectCmd + " -p12 "));
    EXPECT_EQ(0u, many.scr.Get(42).find(state.PsselectCmd + " -p1 "));
  }
}

// An extension in a figure name is kept and the new one added after it, and an empty name still
// gets its lines. Being the last figure, the empty name takes indexes 9 to 11, so fig1.eps starts
// at 12.
TEST(BuildScriptsTest, NamesAsWrittenAndEmptyNames) {
  const ToolState state = StateFor(kUnixVocabulary, "/d");
  const Scripts s = Build(state, "/t/utils", {"fig1.eps", ""});
  EXPECT_EQ("epstopdf \"/d/gen/.eps\" --nocompress  --outfile=\"/d/.pdf\"", s.scr.Get(11));
  EXPECT_EQ("psselect -p1 \"/d/gen/figures.ps\" \"/d/gen/fig1.eps.ps\"", s.scr.Get(12));
  EXPECT_EQ("rm \"/d/fig1.eps.pdf\"", s.pdf.Get(1));
}

// Inside a batch file a doubled percent sign stands for one literal sign, so %PATH% in a name is
// not expanded. The name with a double quote is reported and skipped.
TEST(BuildScriptsTest, WindowsDoublesPercentAndLeavesOutQuotedNames) {
  test::RecordingHost recorder;
  const ToolState state = StateFor(kWindowsVocabulary, "C:/100%");
  const Scripts s = Build(state, "C:\\t", {"a", "b\"&calc", "c%PATH%"});
  EXPECT_EQ((Lines{"b\"&calc cannot be written safely into the scripts!"}), recorder.messages);
  // Two of the three figures are written, three lines each. The skipped one leaves a gap in the
  // page numbers: 3 is followed by 1.
  EXPECT_EQ(10 + 6, s.scr.Count());
  EXPECT_EQ("psselect -p3 \"C:\\100%%\\gen\\figures.ps\" \"C:\\100%%\\gen\\c%%PATH%%.ps\"",
            s.scr.Get(9));
  EXPECT_EQ("psselect -p1 \"C:\\100%%\\gen\\figures.ps\" \"C:\\100%%\\gen\\a.ps\"", s.scr.Get(12));
  EXPECT_EQ((Lines{"del \"C:\\100%%\\c%%PATH%%.pdf\"", "del \"C:\\100%%\\a.pdf\""}), s.pdf.Lines());
}

TEST(BuildScriptsTest, NamesHoldingNulAreLeftOutForBothTargets) {
  // The length is given because a string built from the bare literal would end at the NUL.
  const std::string withNul("b\0x", 3);
  for (const TargetVocabulary* vocabulary : {&kWindowsVocabulary, &kUnixVocabulary}) {
    SCOPED_TRACE(vocabulary->ScriptExt);
    // A new recorder for each target, so that one message is expected each time.
    test::RecordingHost recorder;
    const Scripts s = Build(StateFor(*vocabulary, "/d"), "/t", {"a", withNul});
    EXPECT_EQ((Lines{"b?x cannot be written safely into the scripts!"}), recorder.messages);
    for (const LineBuffer* script : {&s.scr, &s.del, &s.pdf})
      for (const std::string& line : script->Lines())
        EXPECT_EQ(std::string::npos, line.find('\0')) << line;
    EXPECT_EQ(1, s.pdf.Count());  // only a's PDF
  }
}

TEST(BuildScriptsTest, UnixQuotesShellCharactersOfNamesAndDirectories) {
  const ToolState state = StateFor(kUnixVocabulary, "/d$x");
  const Scripts s = Build(state, "/t/utils", {"a`b\"c"});
  // The shell joins adjacent quoted pieces into one word. Each special character closes the double
  // quotes, stands in single quotes and reopens them, so the argument reads /d$x/a`b"c.pdf.
  EXPECT_EQ("rm \"/d\"'$'\"x/a\"'`'\"b\"'\"'\"c.pdf\"", s.pdf.Get(0));
}

TEST(BuildScriptsTest, HostileFigureNamesRunNothingUnderSh) {
#ifdef _WIN32
  GTEST_SKIP() << "runs the scripts under /bin/sh; the Windows form is WindowsRunTest";
#else
  namespace fs = std::filesystem;
  // The directory holds the same characters as the names: a blank, non-ASCII bytes, $, a
  // backtick, a double and a single quote, % and ;.
  test::ScopedTempDir dir("kolvane inject \xc3\xbc $HOME `x` \"q\" 'a' 100% ;b");
  const std::string masterDir = dir.str();
  const ToolState state = StateFor(kUnixVocabulary, masterDir);
  // None of the names holds a slash or backslash, so each PDF belongs directly in the master
  // directory under the unchanged name.
  const Lines names = {"$(touch pwned)", "`touch pwned2`",     "x\"; touch pwned3; \"y",
                       "a b \xc3\xbc",   "it's; touch pwned4", "100% $PATH"};
  const Scripts s = Build(state, masterDir + "/utils", names);
  const fs::path genDir = dir.path() / "gen";
  fs::create_directory(genDir);
  // Only touch and rm can be found: an injected command would run, the TeX tools do not.
  const fs::path bin = dir.path() / "bin";
  fs::create_directory(bin);
  fs::create_symlink("/usr/bin/touch", bin / "touch");
  fs::create_symlink("/bin/rm", bin / "rm");
  // Gives the cleanpdf script something to delete, which the last check relies on.
  for (const std::string& name : names) test::WriteFile(dir.path() / (name + ".pdf"), "%PDF");

  for (const auto& [file, lines] :
       {std::pair{"runme", &s.scr}, std::pair{"clean", &s.del}, std::pair{"cleanpdf", &s.pdf}}) {
    test::WriteFile(genDir / file, lines->Text("\n"));
    // Written apart from QuotedText, so a mistake there cannot cancel itself out here. A single
    // quote closes the word, is escaped and reopens it: a'b becomes 'a'\''b'.
    auto single = [](const std::string& text) {  // the test's own shell word
      std::string word = "'";
      for (const char c : text) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
      return word + "'";
    };
    // The shell is named by its full path because PATH holds only the test's bin directory. Input
    // comes from /dev/null, so no command can wait for the terminal.
    const std::string command = "cd " + single(genDir.string()) +
                                " && PATH=" + single(bin.string()) + " /bin/sh ./" + file +
                                " </dev/null >/dev/null 2>&1";
    // The exit status is not checked: the TeX commands are not found and fail, and the shell goes
    // on to the next line.
    std::system(command.c_str());
  }
  // Both directories are searched because the conversion script changes from one to the other on
  // its way.
  for (const char* victim : {"pwned", "pwned2", "pwned3", "pwned4"}) {
    EXPECT_FALSE(fs::exists(dir.path() / victim)) << victim;
    EXPECT_FALSE(fs::exists(genDir / victim)) << victim;
  }
  // The cleanpdf script reached each PDF by its literal name.
  for (const std::string& name : names)
    EXPECT_FALSE(fs::exists(dir.path() / (name + ".pdf"))) << name;
#endif
}

}  // namespace
}  // namespace kolvane
