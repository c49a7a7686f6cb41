/*
 * Runs Generate on a real temporary directory and compares its three outcomes: the memo buffers,
 * the sequence of status texts and the files under `gen`. Each test builds a Fixture, fills
 * MemMasterFile and calls Run. The failure tests put an obstacle in the file system first and then
 * check how far the saving got.
 */
#include "generate.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "test_support.h"

namespace kolvane {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// The vocabulary is applied over the initial state, so one fixture serves both targets. Successive
// calls of Run on the same fixture share the memos and keep appending to `statuses`.
struct Fixture {
  test::ScopedTempDir dir{"kolvane gen"};
  ToolState state = InitialToolState();
  Memos memos;
  Lines statuses;

  explicit Fixture(const TargetVocabulary& vocabulary = kWindowsVocabulary) {
    ApplyVocabulary(state, vocabulary);
    state.MasterDir = dir.str();
    state.StartDir = "/tool";
  }
  GenerateResult Run(const std::string& output = "figures") {
    return Generate(state, memos, output, [this](const std::string& s) { statuses.push_back(s); });
  }
  fs::path Gen(const std::string& file) const { return dir.path() / "gen" / file; }
};

const Lines kExample = {
    "\\documentclass{article}", "\\usepackage{graphicx,psfrag}", "\\begin{document}",
    "\\psfrag{x}{$x$}",         "\\includegraphics{fig1}",       "\\end{document}",
};

LineBuffer Master(const Lines& lines) {
  LineBuffer buffer;
  for (const auto& line : lines) buffer.Append(line);
  return buffer;
}

TEST(GenerateTest, FigureDocumentStatusesAndGauge) {
  Fixture f;
  f.memos.MemMasterFile = Master(kExample);
  test::GaugeRecorder gauge;
  const GenerateResult result = f.Run();
  ASSERT_TRUE(result.saved) << result.error;
  EXPECT_EQ(Lines{"fig1"}, result.figureNames);
  // The empty third line comes from the header: `\begin{document}` stands at column 0, so the part
  // of its line before the match is empty and is still appended. The figure block starts at
  // `\psfrag`, and the name `fig1` gets the master directory in front.
  const Lines document = {
      "\\documentclass{article}",
      "\\usepackage{graphicx,psfrag}",
      "",
      "\\pagestyle{empty}",
      "\\begin{document}",
      "\\onecolumn",
      "\\psfrag{x}{$x$}",
      "\\includegraphics{" + f.dir.str() + "/fig1}",
      "\\newpage",
      "\\end{document}",
  };
  EXPECT_EQ(document, f.memos.MemoFinal.Lines());
  // The texts are compared letter by letter and in order, so a changed status wording must be
  // changed here too.
  EXPECT_EQ((Lines{"Extracting header...", "Done.", "Extracting graphics...", "Done.",
                   "Generatig LaTeX script...", "Done.", "Generating script...", "Done.",
                   "Saving data...", "Done.", " "}),
            f.statuses);
  ASSERT_FALSE(gauge.values.empty());
  // The gauge has to be back at 0 when the run is over, not left at its last percentage.
  EXPECT_EQ(0, gauge.values.back());

  std::string expected;
  for (const auto& line : document) expected += line + "\r\n";
  EXPECT_EQ(expected, test::ReadFile(f.Gen("figures.tex")));
  EXPECT_EQ(f.memos.MemoScr.Text("\r\n"), test::ReadFile(f.Gen("runme.bat")));
  EXPECT_EQ(f.memos.MemoDelete.Text("\r\n"), test::ReadFile(f.Gen("clean.bat")));
  EXPECT_EQ(f.memos.MemoPdfClean.Text("\r\n"), test::ReadFile(f.Gen("cleanpdf.bat")));
  // The Windows script names the master directory with backslashes, so the expected text needs the
  // same conversion.
  std::string windowsDir = f.dir.str();
  for (char& c : windowsDir)
    if (c == '/') c = '\\';
  // Get counts from 0, so this is the seventh line of the script.
  EXPECT_EQ("copy \"\\tool\\utils\\bbox.exe\" \"" + windowsDir + "\\gen\\\"", f.memos.MemoScr.Get(6));
  // Windows paths land in the directory Windows would reach; no name holds a backslash.
  for (const auto& entry : fs::recursive_directory_iterator(f.dir.path()))
    EXPECT_EQ(std::string::npos, entry.path().filename().string().find('\\')) << entry.path();
}

// Line ends depend on the kind of file: the Unix scripts hold no CR, while figures.tex keeps CR LF
// for this target as well.
TEST(GenerateTest, UnixScriptsUseLineFeedsAndAreExecutable) {
  Fixture f(kUnixVocabulary);
  f.memos.MemMasterFile = Master(kExample);
  ASSERT_TRUE(f.Run().saved);
  for (const char* script : {"runme", "clean", "cleanpdf"}) {
    const std::string text = test::ReadFile(f.Gen(script));
    EXPECT_EQ(std::string::npos, text.find('\r')) << script;
    struct stat info {};
    ASSERT_EQ(0, stat(f.Gen(script).c_str(), &info));
    // The owner's execute bit is enough for the check, since the group and other bits depend on
    // the umask.
    EXPECT_NE(0u, info.st_mode & S_IXUSR) << script;
  }
  EXPECT_EQ(f.memos.MemoScr.Text("\n"), test::ReadFile(f.Gen("runme")));
  EXPECT_NE(std::string::npos, test::ReadFile(f.Gen("figures.tex")).find("\r\n"));
  EXPECT_EQ("./clean", f.memos.MemoScr.Get(f.memos.MemoScr.Count() - 1));
}

TEST(GenerateTest, WithoutBeginDocumentOrFigures) {
  Fixture f;
  // Without `\begin{document}` there is no header and no figure either, although the text holds an
  // `\includegraphics`. What remains is the bare frame.
  f.memos.MemMasterFile = Master({"\\documentclass{article}", "\\includegraphics{a}"});
  ASSERT_TRUE(f.Run().saved);
  EXPECT_EQ((Lines{"\\pagestyle{empty}", "\\begin{document}", "\\end{document}"}),
            f.memos.MemoFinal.Lines());
  EXPECT_EQ("", test::ReadFile(f.Gen("cleanpdf.bat")));

  // Here the header is found but no figure follows; the plain line `text` must not reach the
  // result.
  Fixture g;
  g.memos.MemMasterFile = Master({"\\documentclass{article}", "\\begin{document}", "text"});
  ASSERT_TRUE(g.Run().saved);
  EXPECT_EQ((Lines{"\\documentclass{article}", "", "\\pagestyle{empty}", "\\begin{document}",
                   "\\end{document}"}),
            g.memos.MemoFinal.Lines());
}

// An existing `gen` is used as it is and the foreign file in it stays untouched. An empty output
// name is accepted and gives a file called `.tex`.
TEST(GenerateTest, ReusesTheWorkingDirectoryAndNamesTheOutput) {
  Fixture f;
  f.memos.MemMasterFile = Master(kExample);
  fs::create_directory(f.dir.path() / "gen");
  test::WriteFile(f.Gen("keep.txt"), "mine");
  ASSERT_TRUE(f.Run("my figs").saved);
  EXPECT_EQ("mine", test::ReadFile(f.Gen("keep.txt")));
  EXPECT_TRUE(fs::exists(f.Gen("my figs.tex")));
  ASSERT_TRUE(f.Run("").saved);
  EXPECT_TRUE(fs::exists(f.Gen(".tex")));
}

// The files are saved one after another: figures.tex is already written when runme.bat fails, and
// clean.bat is then never reached. No closing "Done." follows the last status.
TEST(GenerateTest, SaveFailureStopsAtThatFile) {
  Fixture f;
  f.memos.MemMasterFile = Master(kExample);
  fs::create_directories(f.Gen("runme.bat"));  // a directory where the script belongs
  const GenerateResult result = f.Run();
  EXPECT_FALSE(result.saved);
  // The message shows the path as it was composed, with `/` from the master directory and `\` from
  // the Windows separator.
  EXPECT_EQ("Cannot create file \"" + f.dir.str() + "\\gen\\runme.bat\": Is a directory",
            result.error);
  EXPECT_EQ("Saving data...", f.statuses.back());
  EXPECT_TRUE(fs::exists(f.Gen("figures.tex")));
  EXPECT_FALSE(fs::exists(f.Gen("clean.bat")));
  EXPECT_EQ(13, f.memos.MemoScr.Count());  // the buffers keep their new contents
}

// `gen` cannot be made below a missing parent, but the error reported is the one for figures.tex,
// the first file to be saved.
TEST(GenerateTest, MissingParentIsReportedAtTheFirstSave) {
  Fixture f;
  f.state.MasterDir = f.dir.str() + "/absent";
  f.memos.MemMasterFile = Master(kExample);
  const GenerateResult result = f.Run();
  EXPECT_FALSE(result.saved);
  EXPECT_EQ("Cannot create file \"" + f.dir.str() + "/absent\\gen\\figures.tex\": No such file or directory",
            result.error);
}

}  // namespace
}  // namespace kolvane
