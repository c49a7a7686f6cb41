/*
 * Runs the whole Generate step inside a temporary directory and checks what it leaves behind: the
 * line buffers, the status texts, the files in gen and, when it stops early, the error. A test
 * fills MemMasterFile of a Fixture, stages any obstacle on disk, calls Run and then compares the
 * result with the buffers and the directory. The Windows vocabulary is the default on every
 * platform, which is why expected paths and script names are the Windows ones; tests that want the
 * Unix scripts ask for that vocabulary.
 */
#include "generate/generate.h"

#include <gtest/gtest.h>

#include <algorithm>

#ifndef _WIN32
#include <unistd.h>
#endif

#include <sys/stat.h>

#include "generate/graphics.h"
#include "platform/disk.h"
#include "test_support.h"

namespace kolvane {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// One isolated run with its own temporary directory, tool state, buffers and status log. Tests
// that need several runs build a fixture for each, so neither buffers nor a gen directory carry
// over from one to the next.
struct Fixture {
  test::ScopedTempDir dir{"kolvane gen"};
  ToolState state = InitialToolState();
  Memos memos;
  Lines statuses;

  explicit Fixture(const TargetVocabulary& vocabulary = kWindowsVocabulary) {
    ApplyVocabulary(state, vocabulary);
    state.MasterDir = Dir();
    // Ends up only as text in the scripts, which these tests compare but do not run, so the path
    // need not exist.
    state.StartDir = "/tool";
  }
  /// The directory as a loaded master file's directory is written: with "/" separators.
  std::string Dir() const { return dir.path().generic_string(); }
  // The sink appends to `statuses` in call order and captures `this`, so a second call on one
  // fixture would add to the texts of the first.
  GenerateResult Run(const std::string& output = "figures") {
    return Generate(state, memos, output, [this](const std::string& s) { statuses.push_back(s); });
  }
  // Spells the directory name out instead of asking the state, so the tests also pin the initial
  // GenDirName to "gen".
  fs::path Gen(const std::string& file) const { return dir.path() / "gen" / file; }
};

// A two-line preamble and one block: the psfrag line and the figure line belong together, so they
// share one \onecolumn and \newpage pair.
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
  // Has to exist before Run, since it records the gauge values while the run goes on.
  test::RecordingHost gauge;
  const GenerateResult result = f.Run();
  ASSERT_TRUE(result.saved) << result.error;
  EXPECT_EQ(Lines{"fig1"}, result.figureNames);
  // The empty third line comes from the header: the preamble is cut at the column where
  // \begin{document} starts, here 0, and that empty piece is kept as a line.
  const Lines document = {
      "\\documentclass{article}",
      "\\usepackage{graphicx,psfrag}",
      "",
      "\\pagestyle{empty}",
      "\\begin{document}",
      "\\onecolumn",
      "\\psfrag{x}{$x$}",
      "\\includegraphics{" + f.Dir() + "/fig1}",
      "\\newpage",
      "\\end{document}",
  };
  EXPECT_EQ(document, f.memos.MemoFinal.Lines());
  // Five steps each report a start and an end, and a single space blanks the status line
  // afterwards, which makes eleven texts.
  EXPECT_EQ((Lines{"Extracting header...", "Done.", "Extracting graphics...", "Done.",
                   "Generatig LaTeX script...", "Done.", "Generating script...", "Done.",
                   "Saving data...", "Done.", " "}),
            f.statuses);
  ASSERT_FALSE(gauge.values.empty());
  // The gauge must be back at zero when the run ends, not left where the last scan stopped.
  EXPECT_EQ(0, gauge.values.back());

  // The last line gets its line end too, so the file must end in CR LF.
  std::string expected;
  for (const auto& line : document) expected += line + "\r\n";
  EXPECT_EQ(expected, test::ReadFile(f.Gen("figures.tex")));
  // Compares each script with its own buffer, so these three checks show that saving changes
  // nothing; they say nothing about whether the commands are right.
  EXPECT_EQ(f.memos.MemoScr.Text("\r\n"), test::ReadFile(f.Gen("runme.bat")));
  EXPECT_EQ(f.memos.MemoDelete.Text("\r\n"), test::ReadFile(f.Gen("clean.bat")));
  EXPECT_EQ(f.memos.MemoPdfClean.Text("\r\n"), test::ReadFile(f.Gen("cleanpdf.bat")));
  // MasterDir holds "/" separators, but the commands must hold "\", in the tool's path as well as
  // in the document's.
  std::string windowsDir = f.Dir();
  for (char& c : windowsDir)
    if (c == '/') c = '\\';
  EXPECT_EQ("copy \"\\tool\\utils\\bbox.exe\" \"" + windowsDir + "\\gen\\\"",
            f.memos.MemoScr.Get(6));
  // Windows paths land in the directory Windows would reach; no name holds a backslash.
  for (const auto& entry : fs::recursive_directory_iterator(f.dir.path()))
    EXPECT_EQ(std::string::npos, entry.path().filename().string().find('\\')) << entry.path();
}

TEST(GenerateTest, UnixScriptsUseLineFeedsAndAreExecutable) {
  Fixture f(kUnixVocabulary);
  f.memos.MemMasterFile = Master(kExample);
  ASSERT_TRUE(f.Run().saved);
  for (const char* script : {"runme", "clean", "cleanpdf"}) {
    const std::string text = test::ReadFile(f.Gen(script));
    EXPECT_EQ(std::string::npos, text.find('\r')) << script;
#ifndef _WIN32  // Windows has no execute bit
    // The `struct` keyword is needed because the function `stat` has the same name and would hide
    // the type.
    struct stat info {};
    ASSERT_EQ(0, stat(f.Gen(script).c_str(), &info));
    EXPECT_NE(0u, info.st_mode & S_IXUSR) << script;
#endif
  }
  EXPECT_EQ(f.memos.MemoScr.Text("\n"), test::ReadFile(f.Gen("runme")));
  // Only the scripts follow the vocabulary's line end; the figure document keeps CR LF under the
  // Unix one as well.
  EXPECT_NE(std::string::npos, test::ReadFile(f.Gen("figures.tex")).find("\r\n"));
  // The run script calls the cleaning script as its last command.
  EXPECT_EQ("./clean", f.memos.MemoScr.Get(f.memos.MemoScr.Count() - 1));
}

TEST(GenerateTest, WithoutBeginDocumentOrFigures) {
  Fixture f;
  // Without \begin{document} there is no preamble to copy and no place to start harvesting, so
  // even the figure on the second line is left out.
  f.memos.MemMasterFile = Master({"\\documentclass{article}", "\\includegraphics{a}"});
  ASSERT_TRUE(f.Run().saved);
  EXPECT_EQ((Lines{"\\pagestyle{empty}", "\\begin{document}", "\\end{document}"}),
            f.memos.MemoFinal.Lines());
  EXPECT_EQ("", test::ReadFile(f.Gen("cleanpdf.bat")));

  // Here \begin{document} is found, so the preamble and its empty last piece appear, but no block
  // follows.
  Fixture g;
  g.memos.MemMasterFile = Master({"\\documentclass{article}", "\\begin{document}", "text"});
  ASSERT_TRUE(g.Run().saved);
  EXPECT_EQ((Lines{"\\documentclass{article}", "", "\\pagestyle{empty}", "\\begin{document}",
                   "\\end{document}"}),
            g.memos.MemoFinal.Lines());
}

TEST(GenerateTest, ReusesTheWorkingDirectoryAndNamesTheOutput) {
  Fixture f;
  f.memos.MemMasterFile = Master(kExample);
  fs::create_directory(f.dir.path() / "gen");
  // A file the run does not write itself must survive in a working directory that already exists.
  test::WriteFile(f.Gen("keep.txt"), "mine");
  ASSERT_TRUE(f.Run("my figs").saved);
  EXPECT_EQ("mine", test::ReadFile(f.Gen("keep.txt")));
  EXPECT_TRUE(fs::exists(f.Gen("my figs.tex")));
}

TEST(GenerateTest, OutputNameMustBeOnePlainFileName) {
  // The NUL case passes its length, 3, because a plain literal would end at the NUL and become the
  // valid name "x". In the messages a control character shows as "?", which keeps the error on one
  // line.
  struct Case {
    std::string name, error;
  } cases[] = {
      {"", "Invalid output name \"\": it is empty"},
      {".", "Invalid output name \".\": it names a directory"},
      {"..", "Invalid output name \"..\": it names a directory"},
      {"../paper",
       "Invalid output name \"../paper\": it must be a plain file name, without \"/\" or \"\\\""},
      {"a\\b",
       "Invalid output name \"a\\b\": it must be a plain file name, without \"/\" or \"\\\""},
      {std::string("x\0y", 3), "Invalid output name \"x?y\": it holds a control character"},
      {"x\ny", "Invalid output name \"x?y\": it holds a control character"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.memos.MemMasterFile = Master(kExample);
    const GenerateResult result = f.Run(c.name);
    EXPECT_FALSE(result.saved);
    EXPECT_EQ(c.error, result.error);
    // The name is checked before the working directory is made, so not even an empty gen may
    // appear.
    EXPECT_FALSE(fs::exists(f.dir.path() / "gen")) << "nothing is written";
  }
  std::string error;
  // Spaces, hyphens and dots inside a name are accepted; only the bare "." and ".." name
  // directories.
  EXPECT_TRUE(CheckOutputName("my figs-2.v1", error));
}

TEST(GenerateTest, WorkingDirectoryMustBeADirectoryOfItsOwn){{Fixture f;
f.memos.MemMasterFile = Master(kExample);
// A regular file occupies the name gen, so the directory can be neither made nor reused.
test::WriteFile(f.dir.path() / "gen", "a file");
const GenerateResult result = f.Run();
// On Windows the path is shown as its users write it.
EXPECT_EQ("Cannot use \"" + ShownPath(f.Dir() + "\\gen") + "\": it is not a directory",
          result.error);
EXPECT_EQ("a file", test::ReadFile(f.dir.path() / "gen"));
}  // namespace
#ifndef _WIN32
{
  // A link planted at gen (a document tree from someone else) is not followed.
  Fixture f;
  f.memos.MemMasterFile = Master(kExample);
  const fs::path elsewhere = f.dir.path() / "elsewhere";
  fs::create_directory(elsewhere);
  fs::create_directory_symlink(elsewhere, f.dir.path() / "gen");
  const GenerateResult result = f.Run();
  EXPECT_EQ("Cannot use \"" + f.Dir() + "\\gen\": it is a symbolic link, not a directory",
            result.error);
  // Shows that the run stopped before writing through the link, not merely that it reported an
  // error.
  EXPECT_TRUE(fs::is_empty(elsewhere));
}
{
  // A link at a file's place inside gen is replaced, and what it pointed to stays as it was.
  Fixture f;
  f.memos.MemMasterFile = Master(kExample);
  fs::create_directory(f.dir.path() / "gen");
  test::WriteFile(f.dir.path() / "victim", "keep me");
  fs::create_symlink(f.dir.path() / "victim", f.Gen("runme.bat"));
  ASSERT_TRUE(f.Run().saved);
  EXPECT_EQ("keep me", test::ReadFile(f.dir.path() / "victim"));
  EXPECT_FALSE(fs::is_symlink(f.Gen("runme.bat")));
}
#endif
}  // namespace kolvane

TEST(GenerateTest, SaveFailureStopsAtThatFile) {
  Fixture f;
  f.memos.MemMasterFile = Master(kExample);
  // Also creates gen itself. The save order is document, run script, then the two cleaning
  // scripts, so the failure falls on the second of four files.
  fs::create_directories(f.Gen("runme.bat"));  // a directory where the script belongs
  const GenerateResult result = f.Run();
  EXPECT_FALSE(result.saved);
  EXPECT_EQ(
      "Cannot create file \"" + ShownPath(f.Dir() + "\\gen\\runme.bat") + "\": Is a directory",
      result.error);
  // No "Done." follows the last step when saving fails.
  EXPECT_EQ("Saving data...", f.statuses.back());
  EXPECT_TRUE(fs::exists(f.Gen("figures.tex")));
  EXPECT_FALSE(fs::exists(f.Gen("clean.bat")));
  // The files after the failing one, written side by side with it, leave nothing behind.
  std::vector<std::string> left;
  // Lists everything in gen, so a leftover temporary file under any name would show up here. The
  // order of directory entries is unspecified, hence the sort.
  for (const auto& entry : fs::directory_iterator(f.Gen("")))
    left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ((std::vector<std::string>{"figures.tex", "runme.bat"}), left);
  EXPECT_EQ(13, f.memos.MemoScr.Count());  // the buffers keep their new contents
}

TEST(GenerateTest, AWorkingDirectoryThatCannotBeMadeIsReportedWithItsReason) {
  Fixture f;
  // The parent of gen is missing too, and Generate makes only the last level, so creation fails.
  f.state.MasterDir = f.Dir() + "/absent";
  f.memos.MemMasterFile = Master(kExample);
  GenerateResult result = f.Run();
  EXPECT_FALSE(result.saved);
  EXPECT_EQ("Cannot create directory \"" + ShownPath(f.Dir() + "/absent\\gen") +
                "\": No such file or directory",
            result.error);
}

// Large and deep inputs run to the end with the specified output: no crash, no hang, every
// figure once.
TEST(GenerateTest, LargeAndDeepInputs) {
  // `figures` counts harvested names, including an empty one: the unterminated command still
  // yields one name and one block, along with the message.
  struct Case {
    const char* label;
    std::string text;
    size_t figures;
    Lines messages;
  };
  // Names run from f0 to f99999, one figure to a line.
  std::string manyFigures = "\\begin{document}\n";
  for (int i = 0; i < 100000; ++i) manyFigures += "\\includegraphics{f" + std::to_string(i) + "}\n";
  const Case cases[] = {
      {"a single 10 MB line",
       "\\begin{document}" + std::string(10 << 20, 'x') + "\\includegraphics{a}",
       1,
       {}},
      {"braces nested 100,000 deep",
       "\\begin{document}\\includegraphics{" + std::string(100000, '{') + std::string(100000, '}') +
           "}",
       1,
       {}},
      {"an unterminated \\includegraphics{ at the end",
       "\\begin{document}\n\\includegraphics{",
       1,
       {kExtractNameError}},
      {"100,000 figures", manyFigures, 100000, {}},
      {"CR-only line ends",
       "\\begin{document}\r\\includegraphics{a}\r\\includegraphics{b}\r",
       2,
       {}},
      {"a 0-byte file", "", 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Fixture f(kUnixVocabulary);
    f.memos.MemMasterFile.SetText(c.text);
    test::RecordingHost messages;
    const GenerateResult result = f.Run();
    EXPECT_TRUE(result.saved) << result.error;
    EXPECT_EQ(c.figures, result.figureNames.size());
    EXPECT_EQ(c.messages, messages.messages);
    // The PDF cleaning script has one line for each harvested figure, and none for an empty
    // master.
    EXPECT_EQ(static_cast<int32_t>(c.figures), f.memos.MemoPdfClean.Count());
  }
}

TEST(GenerateTest, MasterDirectoryWithoutWritePermission) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX permissions";
#else
  if (geteuid() == 0) GTEST_SKIP() << "root may write into any directory";
  Fixture f;
  f.memos.MemMasterFile = Master(kExample);
  fs::permissions(f.dir.path(), fs::perms::owner_write, fs::perm_options::remove);
  const GenerateResult result = f.Run();
  // Write permission comes back before the check, so the directory is restored whatever the
  // comparison gives.
  fs::permissions(f.dir.path(), fs::perms::owner_write, fs::perm_options::add);
  EXPECT_EQ("Cannot create directory \"" + f.Dir() + "\\gen\": Permission denied", result.error);
#endif
}

}  // namespace
}  // namespace kolvane
