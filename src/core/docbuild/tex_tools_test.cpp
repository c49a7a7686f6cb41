/*
 * Checks the settings, TeX code, search paths and messages with which the TeX tools are started
 * and their failures reported, largely by comparing exact strings. All tests but the one for
 * several directories loop over a table of cases, and SCOPED_TRACE puts the case's name into a
 * failure's message. Where a Program is needed it comes from TexTools::Tool, as a build stage
 * would get it, and is then handed to SetShellEscape or ToolFailure. Tests that depend on the
 * caller's environment set it up first through scoped objects.
 */
#include "docbuild/tex_tools.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/utf8_path.h"
#include "test_support.h"

namespace kolvane {
namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
// Must be the separator kpathsea uses on the platform, since the expected search paths below are
// put together with it.
constexpr char kSeparator = ';';
#else
constexpr char kSeparator = ':';
#endif

using test::ScopedVariable;

// The user's environment has to be in place before Tool builds the program, so `user` comes first.
// Each case then compares what the program would see with the settings expected once the user's
// own are undone.
TEST(TexToolsTest, AToolTakesNoneOfTheUsersSettingsThatLetADocumentOut) {
  const test::CarelessUser user;
  test::ScopedTempDir dir;
  // TexTools keeps only a reference to the paths, so they are a local that outlives it.
  const BuildPaths paths = BuildPathsFor(PathText(dir.path() / "main.tex"));
  const TexTools tools{paths, SystemRunner()};
  const struct {
    const char* name;
    // nullopt leaves out SetShellEscape, which shows that Tool alone already gives shell_escape=f.
    std::optional<ShellEscape> level;
    const char* shellEscape;
  } cases[] = {
      {"as it is made", std::nullopt, "f"},
      {"none", ShellEscape::kNone, "f"},
      {"restricted", ShellEscape::kRestricted, "p"},
      {"any", ShellEscape::kAny, "t"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Program tool = tools.Tool({"pdflatex", "main"}, "pdflatex");
    // Applied to the finished program, because its settings have to come after those of
    // TexEnvironment that Tool put there.
    if (c.level) SetShellEscape(tool, *c.level);
    EXPECT_EQ(test::CarelessUser::Undone(c.shellEscape), test::CarelessUser::Seen(tool));
  }
}

// A plain name goes straight between the braces. Any other is built inside an \edef: with
// \escapechar at -1, \string\} leaves a bare } that no longer counts as a group's end, so `a}b{c`
// becomes `a\string\}b\string\{c`. \noexpand keeps the command whole until \x runs, and the
// \endgroup stored at the front of \x restores \escapechar before the command reads its argument.
TEST(TexToolsTest, TexCodeGivesEveryCharacterOfTheNameAsItself) {
  const struct {
    const char* name;
    const char* command;
    std::string file;
    std::string tex;
  } cases[] = {
      {"a plain name", "input", "chapters/intro", "\\input{chapters/intro}"},
      {"braces", "input", "a}b{c",
       "\\begingroup\\escapechar=-1 \\edef\\x{\\endgroup\\noexpand\\input{a\\string\\}b"
       "\\string\\{c}}\\x"},
      {"# and %", "RequirePackage", "./50%#1/kolvane",
       "\\begingroup\\escapechar=-1 \\edef\\x{\\endgroup\\noexpand\\RequirePackage{./50"
       "\\string\\%\\string\\#1/kolvane}}\\x"},
      {"a backslash, ~ and ^", "input", "a\\b~c^d",
       "\\begingroup\\escapechar=-1 \\edef\\x{\\endgroup\\noexpand\\input{a\\string\\\\b"
       "\\string\\~c\\string\\^d}}\\x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.tex, TexCommand(c.command, c.file));
  }
}

// Quoting and escaping are separate: a blank alone brings only the quotes, `#` alone only the
// \edef form, and `my {draft}.tex` needs both, with the quotes inside the command's braces and
// around the escaped name.
TEST(TexToolsTest, TexInputQuotesANameWithABlank) {
  const struct {
    std::string name;
    std::string tex;
  } cases[] = {
      {"main.tex", "\\input{main.tex}"},
      {"my thesis.tex", "\\input{\"my thesis.tex\"}"},
      {"my {draft}.tex",
       "\\begingroup\\escapechar=-1 \\edef\\x{\\endgroup\\noexpand\\input{\"my \\string\\{draft"
       "\\string\\}.tex\"}}\\x"},
      {"a#b.tex",
       "\\begingroup\\escapechar=-1 \\edef\\x{\\endgroup\\noexpand\\input{a\\string\\#b.tex}}\\x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.tex, TexInput(c.name));
  }
}

TEST(TexToolsTest, KpathseaCannotSearchBracesDollarsOrItsSeparator) {
  // The test makes none of these directories; the answer is expected from the text of the path.
  // The temporary directory itself must be searchable, or the cases expecting true would fail
  // through no fault of their names.
  const fs::path top = fs::temp_directory_path();
  const struct {
    std::string name;
    bool searchable;
  } cases[] = {
      {"main.kolvane", true},   {"my thesis #1 50%.kolvane", true},
      {"a}b.kolvane", false},   {"a{b.kolvane", false},
      {"$HOME.kolvane", false}, {std::string("a") + kSeparator + "b.kolvane", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.searchable, KpathseaCanSearch(top / FsPath(c.name)));
  }
  // On Windows the drive's colon is no separator.
  EXPECT_TRUE(KpathseaCanSearch(top));
}

// An empty reason means the name is accepted. Several names come in near pairs that mark the
// limit: a brace is refused only at the start, `^` only when doubled, and a blank only when
// another follows it.
TEST(TexToolsTest, NamesPdflatexCannotTakeOnItsCommandLine) {
  const struct {
    const char* name;
    const char* why;
  } cases[] = {
      {"main.tex", ""},
      {"my thesis.tex", ""},
      {"a{b}.tex", ""},
      {"a#b.tex", ""},
      {"a^b.tex", ""},
      {"{draft}.tex", "it reads a { at its start as the start of a group"},
      {"-draft.tex", "it takes the name for an option"},
      {"50%.tex", "TeX reads % as the start of a comment"},
      {"a\\b.tex", "TeX reads \\ as the start of a command"},
      {"a~b.tex", "TeX reads ~ as a command"},
      {"a\"b.tex", "TeX reads \" as a quote"},
      {"a^^b.tex", "TeX reads ^^ as a character code"},
      {"my  thesis.tex", "TeX reads two blanks as one"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.why, NamePdflatexCannotTake(c.name));
  }
}

// With the variable set to `one:two:` (`;` on Windows) the result is `VARIABLE=DIR:one:two:`, the
// old value untouched. With it not set the result is `VARIABLE=DIR:`, whose empty last element
// stands for the default path. Where DIR cannot be searched and nothing is inherited, the lone
// separator remains, so that the default path is still searched.
TEST(TexToolsTest, SearchPathFirstPutsTheDirectoryBeforeTheInheritedPath) {
  const char* kVariable = "KOLVANE_TEST_SEARCH_PATH";
  const fs::path work = fs::temp_directory_path() / "main.kolvane";
  const fs::path unsearchable = fs::temp_directory_path() / "a}b.kolvane";
  const std::string sep(1, kSeparator);
  // Ends with a separator on purpose: the empty element after it is the default path and has to
  // survive.
  const std::string inherited = "one" + sep + "two" + sep;
  const struct {
    const char* name;
    std::optional<std::string> value;
    fs::path dir;
    std::string setting;
  } cases[] = {
      {"not set: the default path after it", std::nullopt, work,
       std::string(kVariable) + "=" + PathText(work) + sep},
      {"set", inherited, work, std::string(kVariable) + "=" + PathText(work) + sep + inherited},
      // The user's choice to leave out the default path stays theirs.
      {"set without the default path", std::string("one"), work,
       std::string(kVariable) + "=" + PathText(work) + sep + "one"},
      {"a directory kpathsea cannot search, not set", std::nullopt, unsearchable,
       std::string(kVariable) + "=" + sep},
      {"a directory kpathsea cannot search, set", inherited, unsearchable,
       std::string(kVariable) + "=" + inherited},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Made anew for each case, before the call that reads the variable; nullopt stands for a
    // variable that is not set.
    const ScopedVariable variable(kVariable, c.value);
    EXPECT_EQ(c.setting, SearchPathFirst(kVariable, c.dir));
  }
}

// Directories keep the order of the list, so a file found in `work` wins over one of the same name
// in its `companion`.
TEST(TexToolsTest, SearchPathFirstPutsSeveralDirectoriesInTheirOrder) {
  const char* kVariable = "KOLVANE_TEST_SEARCH_PATH";
  const fs::path work = fs::temp_directory_path() / "main.kolvane";
  const fs::path companion = work / "companion";
  const fs::path unsearchable = fs::temp_directory_path() / "a}b.kolvane";
  const std::string sep(1, kSeparator);
  const ScopedVariable variable(kVariable, std::string("one"));
  EXPECT_EQ(std::string(kVariable) + "=" + PathText(work) + sep + PathText(companion) + sep + "one",
            SearchPathFirst(kVariable, {work, companion}));
  // The brace sits in the parent, yet it rules out the whole path. The dropped directory must
  // leave no empty element behind, since kpathsea would read that as the default path and search
  // it before `one`.
  EXPECT_EQ(std::string(kVariable) + "=" + PathText(work) + sep + "one",
            SearchPathFirst(kVariable, {work, unsearchable / "companion"}));
}

// The program is called `dvips-program` and the tool `dvips` so that the messages show which name
// they use: a failed start names the program, a bad exit status names the tool.
TEST(TexToolsTest, ToolFailureNamesTheProgramItsStatusAndItsLog) {
  test::ScopedTempDir dir;
  const BuildPaths paths = BuildPathsFor(PathText(dir.path() / "main.tex"));
  // Tool is given no log below, so the message has to name the default one for `dvips` in the
  // build directory.
  const std::string log = PathText(paths.work / "dvips.out");
  const auto started = [](int exitCode) {
    ProgramResult result;
    result.started = true;
    result.exitCode = exitCode;
    return result;
  };
  // Only the error is filled in, as for a program that never ran; it is reported even where
  // mustSucceed is false.
  ProgramResult missing;
  missing.error = "No such file or directory";
  const struct {
    const char* name;
    bool verbose;
    ProgramResult result;
    bool mustSucceed;
    std::string failure;
  } cases[] = {
      {"ran and succeeded", false, started(0), true, ""},
      {"failed", false, started(1), true, "dvips failed (exit status 1); see " + log},
      {"failed with its output shown", true, started(2), true, "dvips failed (exit status 2)"},
      {"failed where its status does not count", false, started(1), false, ""},
      {"could not start", false, missing, false,
       "cannot run dvips-program: No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The third value is `verbose`: output that was shown went to no log, so the message then ends
    // after the status.
    const TexTools tools{paths, SystemRunner(), c.verbose};
    const Program program = tools.Tool({"dvips-program", "main.dvi"}, "dvips");
    EXPECT_EQ(c.failure, ToolFailure(program, c.result, "dvips", c.mustSucceed));
  }
}

}  // namespace
}  // namespace kolvane
