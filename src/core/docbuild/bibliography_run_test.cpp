/*
 * Runs RunBibliographyAndIndex on real files in a temporary directory, with a process runner that
 * starts no program. The runner notes every command line and lets the test's own function write
 * the output and choose the exit status. The fixture keeps one ToolInputs across calls, so a
 * second RunTools in a test stands for the next round: what it runs depends on what changed on
 * disk since the call before. Tests therefore clear the noted calls before a round whose calls
 * they compare afresh.
 */
#include "docbuild/bibliography_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "docbuild/build_paths.h"
#include "platform/disk.h"
#include "platform/utf8_path.h"
#include "test_support.h"

namespace kolvane {
namespace {

namespace fs = std::filesystem;

/// bibtex and makeindex played: each call is noted, and writes what `play` gives for it.
class PlayedTools final : public ProcessRunner {
 public:
  // Gives one result per program, in the order given, each marked as started so that only the exit
  // code tells success from failure. The call is noted before `play` runs. With no `play` set, a
  // program succeeds and writes nothing.
  std::vector<ProgramResult> Run(const std::vector<Program>& programs, const Cancellation*,
                                 const LineSink&) override {
    std::vector<ProgramResult> results;
    for (const Program& program : programs) {
      calls.push_back(program.argv);
      environments.push_back(test::CarelessUser::Seen(program));
      ProgramResult result;
      result.started = true;
      result.exitCode = play ? play(program) : 0;
      results.push_back(result);
    }
    return results;
  }

  // Stands in for the tool's work: it writes whatever files the tool would leave, and its return
  // value becomes the exit status.
  std::function<int(const Program&)> play;
  std::vector<std::vector<std::string>> calls;
  /// What each call saw of a careless user's settings.
  std::vector<std::vector<std::string>> environments;
};

// Members are initialised in the order they are declared: `dir` first, then `paths` from it, then
// `runner`, and `tools` from both. Moving one above what it is built from would read an object not
// yet constructed.
struct BibliographyRunTest : ::testing::Test {
  // Creates the folders above `name` first, so "chap/intro.aux" needs no setup. A failing ASSERT
  // leaves only this function, not the test that called it; the test then goes on and is reported
  // as failed.
  void Write(const std::string& name, const std::string& text) {
    std::string error;
    fs::create_directories((dir.path() / FsPath(name)).parent_path());
    ASSERT_TRUE(WriteExactFile(PathText(dir.path() / FsPath(name)), text, error)) << error;
  }
  std::string In(const std::string& name) const { return PathText(dir.path() / FsPath(name)); }
  // Passes the same `lastInputs` each time, which is what makes a repeated call with unchanged
  // files run nothing.
  BibliographyRun RunTools(const std::vector<std::string>& auxFiles, const std::string& fls = "") {
    return RunBibliographyAndIndex(tools, fls, auxFiles, lastInputs);
  }

  test::ScopedTempDir dir;
  // main.tex itself is never written: the tests need only the paths derived from its name.
  BuildPaths paths = BuildPathsFor(PathText(dir.path() / "main.tex"));
  PlayedTools runner;
  TexTools tools{paths, runner};
  ToolInputs lastInputs;
};

TEST_F(BibliographyRunTest, BibtexRunsWhereItsInputChanged) {
  // The lambda below holds this by reference, so text appended later in the test is what the next
  // played run writes.
  std::string bbl = "\\begin{thebibliography}{1}\n";
  runner.play = [&](const Program& program) {
    std::string error;
    // bibtex is given the .aux name without its extension, so "chap/intro" yields chap/intro.bbl
    // beside its .aux.
    WriteExactFile(In(program.argv[1] + ".bbl"), bbl, error);
    return 0;
  };
  Write("main.aux",
        "\\relax\n\\citation{knuth}\n\\bibstyle{plain}\n\\bibdata{refs}\n"
        "\\@input{chap/intro.aux}\n");
  Write("chap/intro.aux", "\\relax\n\\citation{lamport}\n");
  Write("refs.bib", "@book{knuth, title={T}}\n");
  // The master comes first and its chapter second; the two bibtex calls expected at the end of the
  // test follow this order.
  const std::vector<std::string> aux = {In("main.aux"), In("chap/intro.aux")};

  BibliographyRun run = RunTools(aux);
  // One call for two .aux files: the chapter cites but has no \bibdata, so its citation belongs to
  // the master's run.
  EXPECT_EQ((std::vector<std::vector<std::string>>{{"bibtex", "main"}}), runner.calls);
  EXPECT_EQ(std::vector<std::string>{In("main.bbl")}, run.changed);
  EXPECT_EQ(std::vector<std::string>{In("refs.bib")}, run.databases);
  EXPECT_EQ("", run.error);
  EXPECT_EQ(std::vector<std::string>{"bibtex runs for main.aux: it has not run for it before"},
            run.explained);

  // Nothing bibtex reads changed: it does not run, and the databases are still named.
  runner.calls.clear();
  run = RunTools(aux);
  EXPECT_TRUE(runner.calls.empty());
  EXPECT_TRUE(run.changed.empty());
  EXPECT_TRUE(run.explained.empty());
  EXPECT_EQ(std::vector<std::string>{In("refs.bib")}, run.databases);

  // A chapter's citation is the master's bibliography's input; a database edited is too. The
  // same .bbl again asks for no pdflatex run.
  for (const auto& [name, text] : {std::pair{"chap/intro.aux", "\\relax\n\\citation{other}\n"},
                                   std::pair{"refs.bib", "@book{knuth, title={U}}\n"}}) {
    SCOPED_TRACE(name);
    Write(name, text);
    runner.calls.clear();
    run = RunTools(aux);
    EXPECT_EQ((std::vector<std::vector<std::string>>{{"bibtex", "main"}}), runner.calls);
    EXPECT_TRUE(run.changed.empty());
    EXPECT_EQ(std::vector<std::string>{"bibtex runs for main.aux: its citations or databases "
                                       "changed"},
              run.explained);
  }

  // Its output gone, it runs again for that.
  fs::remove(FsPath(In("main.bbl")));
  // Only the reason is compared here, so the noted calls are left as they are and cleared before
  // the next round.
  run = RunTools(aux);
  EXPECT_EQ(std::vector<std::string>{"bibtex runs for main.aux: main.bbl is gone"}, run.explained);

  // A chapter with a database of its own has its own bibtex run.
  Write("chap/intro.aux", "\\relax\n\\citation{other}\n\\bibdata{refs}\n");
  runner.calls.clear();
  // The longer text makes main.bbl differ from the copy on disk, while chap/intro.bbl is written
  // for the first time; that is why both count as changed.
  bbl += "\\bibitem{other}\n";
  run = RunTools(aux);
  EXPECT_EQ((std::vector<std::vector<std::string>>{{"bibtex", "main"}, {"bibtex", "chap/intro"}}),
            runner.calls);
  EXPECT_EQ((std::vector<std::string>{In("main.bbl"), In("chap/intro.bbl")}), run.changed);
}

TEST_F(BibliographyRunTest, AFailingBibtexNamesItsFirstErrorAndRunsAgainNextTime) {
  Write("main.aux", "\\relax\n\\citation{knuth}\n\\bibstyle{plain}\n\\bibdata{nosuch}\n");
  // Leaves a .blg as bibtex would, with the error on one line and its pointer, beginning with ---,
  // on the next. The expected message quotes the first and drops the second.
  runner.play = [&](const Program&) {
    Write("main.blg",
          "The style file: plain.bst\n"
          "I couldn't open database file nosuch.bib\n"
          "---line 4 of file main.aux\n");
    return 2;
  };
  // The calls are not cleared, so their count must equal the round: 1, then 2. Were a failed run's
  // input remembered as done, the second round would find nothing changed, and both the call and
  // the error would be missing.
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    EXPECT_EQ("bibtex failed (exit status 2): I couldn't open database file nosuch.bib; see " +
                  In("main.blg"),
              RunTools({In("main.aux")}).error);
    EXPECT_EQ(static_cast<size_t>(run), runner.calls.size());
  }

  // Warnings alone (exit status 1) are no failure.
  runner.play = [](const Program&) { return 1; };
  // The input is still the one that failed, so bibtex is due again; status 1 gives no error where
  // status 2 did.
  EXPECT_EQ("", RunTools({In("main.aux")}).error);
}

TEST_F(BibliographyRunTest, MakeindexRunsOnEachIndexWrittenWhenItChanged) {
  KOLVANE_SKIP_ON_WINDOWS();
  // Turns the argument main.idx into main.ind, the file that should then be reported as changed.
  runner.play = [&](const Program& program) {
    Write(fs::path(program.argv[1]).replace_extension(".ind").generic_string(),
          "\\begin{theindex}\n");
    return 0;
  };
  Write("main.idx", "\\indexentry{gain}{1}\n");
  // The PWD line gives the directory the relative OUTPUT names belong to. Of the three outputs
  // only main.idx gets a call: main.aux is no index, and other.idx in main.kolvane is passed over.
  const std::string fls = "PWD " + dir.str() +
                          "\nOUTPUT main.idx\nOUTPUT main.kolvane/other.idx\n"
                          "OUTPUT main.aux\n";
  // With no auxiliary files given, bibtex has nothing to run on and each call noted is
  // makeindex's.
  BibliographyRun run = RunTools({}, fls);
  EXPECT_EQ((std::vector<std::vector<std::string>>{{"makeindex", "main.idx"}}), runner.calls);
  EXPECT_EQ(std::vector<std::string>{In("main.ind")}, run.changed);
  runner.calls.clear();
  RunTools({}, fls);
  EXPECT_TRUE(runner.calls.empty());
  // A second entry changes the index text, which is enough for makeindex to run again on the same
  // file list.
  Write("main.idx", "\\indexentry{gain}{1}\n\\indexentry{phase}{2}\n");
  RunTools({}, fls);
  EXPECT_EQ((std::vector<std::vector<std::string>>{{"makeindex", "main.idx"}}), runner.calls);
}

TEST_F(BibliographyRunTest, BibtexAndMakeindexTakeNoneOfTheUsersSettingsThatLetADocumentOut) {
  KOLVANE_SKIP_ON_WINDOWS();
  // Must exist before RunTools, since the runner looks at the settings while each program is being
  // run.
  const test::CarelessUser user;
  Write("main.aux", "\\relax\n\\citation{knuth}\n\\bibstyle{plain}\n\\bibdata{refs}\n");
  Write("refs.bib", "@book{knuth, title={T}}\n");
  Write("main.idx", "\\indexentry{gain}{1}\n");
  // No `play` is set: both tools succeed without output, and only what they were given is
  // examined.
  RunTools({In("main.aux")}, "PWD " + dir.str() + "\nOUTPUT main.idx\n");
  // An ASSERT, because the lines below index the first two calls and would read past the end if
  // one were absent.
  ASSERT_EQ(2u, runner.calls.size());
  EXPECT_EQ("bibtex", runner.calls[0].front());
  EXPECT_EQ("makeindex", runner.calls[1].front());
  for (const std::vector<std::string>& seen : runner.environments)
    EXPECT_EQ(test::CarelessUser::Undone("p"), seen);
}

}  // namespace
}  // namespace kolvane
