/*
 * Tests the command line from the outside: the exit status and the exact text on each stream, and
 * the files left on disk. Most tests call RunKolvane inside the test process with string streams;
 * those that need a start directory of their own, a real error stream or a stop request start the
 * built executable instead. The statuses checked follow one rule: 2 for a command line that cannot
 * be used, 1 for work that failed, 0 otherwise. Tests that write files do so in a scoped temporary
 * directory. A few change the environment or the current directory, which belong to the whole
 * process, and put them back before they check anything.
 */
#include "cli.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <sstream>

#include "build_commit.h"
#include "generate/generate.h"
#include "platform/process_runner.h"
#include "test_support.h"

namespace kolvane {
namespace {

namespace fs = std::filesystem;

// What one run inside the test process left behind: the exit status and the whole text of each
// stream, kept apart so that a message on the wrong one fails the test.
struct Outcome {
  int status;
  std::string out, err;
};

// RunKolvane expects the program name first, so it is put in front here and the tests list just
// the arguments; Cli({}) is thus the program started alone. As the error stream is a string stream
// and not std::cerr, ProgressTerminal answers false, and no escape sequences mix with the texts
// compared.
Outcome Cli(std::vector<std::string> args) {
  args.insert(args.begin(), "kolvane");
  std::ostringstream out, err;
  const int status = RunKolvane(args, out, err);
  return {status, out.str(), err.str()};
}

#ifndef _WIN32
/// The executable, started from `cwd` with `args`; stderr goes to `errFile`.
int RunExe(const fs::path& cwd, const std::string& args, const fs::path& errFile) {
  // The single quotes keep directories with spaces whole, so neither path may contain a single
  // quote itself. `args` goes in as it stands: the caller quotes what needs it. Because of the &&,
  // a failed cd gives a non-zero status instead of a run in the wrong directory, and the
  // redirection applies to the program alone.
  const std::string command = "cd '" + cwd.string() + "' && '" + KOLVANE_EXE + "' " + args +
                              " 2>'" + errFile.string() + "'";
  const int status = std::system(command.c_str());
  // std::system returns a wait status, not the exit code, which has to be taken out of it; -1
  // stands for a shell that did not exit normally, so it cannot pass for a status of the program.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Puts `end` after each line, the last one included: {"a", "b"} gives "a\r\nb\r\n". The Unix
// scripts are compared with "\n" as `end`, in spite of the function's name.
std::string Crlf(const std::vector<std::string>& lines, const char* end = "\r\n") {
  std::string text;
  for (const auto& line : lines) text += line + end;
  return text;
}
#endif

TEST(CliTest, ExecutableWritesTheFourFilesForEachTarget) {
#ifdef _WIN32
  GTEST_SKIP() << "starts the program through a POSIX shell command line; the Windows form is "
                  "WindowsRunTest.ProgramTakesNonAsciiArgumentsWhole";
#else
  // The spaces in this name and in "my doc" make the test cover the quoting of paths in the
  // generated scripts.
  test::ScopedTempDir dir("kolvane cli");
  const fs::path doc = dir.path() / "my doc";
  fs::create_directories(doc);
  test::WriteFile(doc / "paper.tex", test::kTwoFigurePaper);
  // `d` is the master's directory, where the PDFs go; `t` is the directory the program is started
  // from, where the scripts look for utils/. They differ on purpose, so that a mix-up of the two
  // shows.
  const std::string d = doc.string(), t = dir.str();
  // One page for each graphic, in the order of the master, with the graphic named by its absolute
  // path. The lines end in CR LF for the Unix target too, and the same text is expected again for
  // the Windows target below.
  const std::string figures =
      Crlf({"\\documentclass{article}", "\\usepackage{graphicx,psfrag}", "", "\\pagestyle{empty}",
            "\\begin{document}", "\\onecolumn", "\\psfrag{x}{$x$}",
            "\\includegraphics{" + d + "/fig1}", "\\newpage", "\\onecolumn",
            "\\includegraphics[width=2cm]{" + d + "/sub/fig2}", "\\newpage", "\\end{document}"});

  // The master is given relative to the start directory, while the expected texts hold absolute
  // paths: this also checks that the name is resolved before anything is generated.
  ASSERT_EQ(0, RunExe(dir.path(), "--target unix 'my doc/paper.tex'", dir.path() / "err"));
  const fs::path gen = doc / "gen";
  EXPECT_EQ(figures, test::ReadFile(gen / "figures.tex"));
  const std::string g = d + "/gen";
  // The pages are taken from the last to the first: page 2 is sub/fig2 and page 1 is fig1. The
  // intermediate files carry the graphic's bare name in gen/, while the PDF goes back beside the
  // graphic, hence /sub/ in just the one --outfile.
  EXPECT_EQ(
      Crlf(
          {"cd /:", "cd \"" + d + "\"", "latex \"" + g + "/figures.tex\"",
           "mv \"figures.aux\" \"" + g + "/\"", "mv \"figures.dvi\" \"" + g + "/\"",
           "mv \"figures.log\" \"" + g + "/\"", "cp -f \"" + t + "/utils/bbox.exe\" \"" + g + "/\"",
           "cd \"" + g + "\"", "dvips -Ppdf -o \"" + g + "/figures.ps\" \"" + g + "/figures.dvi\"",
           "psselect -p2 \"" + g + "/figures.ps\" \"" + g + "/fig2.ps\"",
           "perl \"" + t + "/utils/ps2eps\" -l -f \"" + g + "/fig2.ps\"",
           "epstopdf \"" + g + "/fig2.eps\" --nocompress  --outfile=\"" + d + "/sub/fig2.pdf\"",
           "psselect -p1 \"" + g + "/figures.ps\" \"" + g + "/fig1.ps\"",
           "perl \"" + t + "/utils/ps2eps\" -l -f \"" + g + "/fig1.ps\"",
           "epstopdf \"" + g + "/fig1.eps\" --nocompress  --outfile=\"" + d + "/fig1.pdf\"",
           "./clean"},
          "\n"),
      test::ReadFile(gen / "runme"));
  // clean removes the nine intermediate files, bbox.exe among them, and leaves figures.tex and the
  // PDFs; the PDFs have a script of their own, cleanpdf.
  EXPECT_EQ(
      Crlf({"rm \"" + g + "/figures.aux\"", "rm \"" + g + "/figures.dvi\"",
            "rm \"" + g + "/figures.log\"", "rm \"" + g + "/figures.ps\"",
            "rm \"" + g + "/fig2.ps\"", "rm \"" + g + "/fig2.eps\"", "rm \"" + g + "/fig1.ps\"",
            "rm \"" + g + "/fig1.eps\"", "rm \"" + g + "/bbox.exe\""},
           "\n"),
      test::ReadFile(gen / "clean"));
  EXPECT_EQ(Crlf({"rm \"" + d + "/sub/fig2.pdf\"", "rm \"" + d + "/fig1.pdf\""}, "\n"),
            test::ReadFile(gen / "cleanpdf"));
  // The progress texts go to the error stream. A status text of a single space is dropped by the
  // sink in Execute, so no blank-looking line is expected between them.
  EXPECT_EQ(
      "Extracting header...\nDone.\nExtracting graphics...\nDone.\n"
      "Generatig LaTeX script...\nDone.\nGenerating script...\nDone.\nSaving data...\nDone.\n",
      test::ReadFile(dir.path() / "err"));

  // The second run shares gen/ with the first, but --output gives the document another name and
  // the Windows scripts end in .bat, so nothing read below can be left over from the first run.
  ASSERT_EQ(0, RunExe(dir.path(), "--quiet --target windows --output out 'my doc/paper.tex'",
                      dir.path() / "err"));
  EXPECT_EQ("", test::ReadFile(dir.path() / "err"));
  EXPECT_EQ(figures, test::ReadFile(gen / "out.tex"));
  std::string w = d, tw = t;
  // In the batch files the paths have backslashes throughout, even on a Unix host; the figure
  // document keeps its forward slashes, as LaTeX wants them.
  for (std::string* s : {&w, &tw})
    for (char& c : *s)
      if (c == '/') c = '\\';
  const std::string gw = w + "\\gen";
  // The same steps as in the Unix script, in the same order, with move and copy for mv and cp, and
  // with CR LF line ends, the default of Crlf.
  EXPECT_EQ(
      Crlf(
          {" \\:", "cd \"" + w + "\"", "latex \"" + gw + "\\out.tex\"",
           "move \"out.aux\" \"" + gw + "\\\"", "move \"out.dvi\" \"" + gw + "\\\"",
           "move \"out.log\" \"" + gw + "\\\"",
           "copy \"" + tw + "\\utils\\bbox.exe\" \"" + gw + "\\\"", "cd \"" + gw + "\"",
           "dvips -Ppdf -o \"" + gw + "\\out.ps\" \"" + gw + "\\out.dvi\"",
           "psselect -p2 \"" + gw + "\\out.ps\" \"" + gw + "\\fig2.ps\"",
           "perl \"" + tw + "\\utils\\ps2eps\" -l -f \"" + gw + "\\fig2.ps\"",
           "epstopdf \"" + gw + "\\fig2.eps\" --nocompress  --outfile=\"" + w + "\\sub\\fig2.pdf\"",
           "psselect -p1 \"" + gw + "\\out.ps\" \"" + gw + "\\fig1.ps\"",
           "perl \"" + tw + "\\utils\\ps2eps\" -l -f \"" + gw + "\\fig1.ps\"",
           "epstopdf \"" + gw + "\\fig1.eps\" --nocompress  --outfile=\"" + w + "\\fig1.pdf\"",
           "clean"}),
      test::ReadFile(gen / "runme.bat"));
  EXPECT_EQ(Crlf({"del \"" + w + "\\sub\\fig2.pdf\"", "del \"" + w + "\\fig1.pdf\""}),
            test::ReadFile(gen / "cleanpdf.bat"));
  const std::string clean = test::ReadFile(gen / "clean.bat");
  // Just the first line and the number of lines are checked: the nine files are those of the Unix
  // clean script, with out in place of figures.
  EXPECT_EQ(0u, clean.find("del \"" + gw + "\\out.aux\"\r\n"));
  EXPECT_EQ(9, std::count(clean.begin(), clean.end(), '\n'));
#endif
}

TEST(CliTest, Errors) {
  test::ScopedTempDir dir;
  const std::string missing = dir.str() + "/missing.tex";
  Outcome o = Cli({missing});
  EXPECT_EQ(1, o.status);
  // The file is opened by its absolute, normalised path, in the host's own form.
  EXPECT_EQ("kolvane: Cannot open file \"" + fs::path(missing).lexically_normal().string() +
                "\": No such file or directory\n",
            o.err);

  test::WriteFile(dir.path() / "paper.tex", test::kTwoFigurePaper);
  // A directory stands where the figure document is to be written, so creating the file fails
  // whatever the user's rights are; a read-only directory would not stop root.
  fs::create_directories(dir.path() / "gen" / "figures.tex");
  o = Cli({"--quiet", "--target", "unix", dir.str() + "/paper.tex"});
  EXPECT_EQ(1, o.status);
  EXPECT_EQ("kolvane: Cannot create file \"" + (dir.path() / "gen" / "figures.tex").string() +
                "\": Is a directory\n",
            o.err);

  // The value fails the check of --target while the arguments are parsed, so x.tex need not exist.
  o = Cli({"--target", "amiga", "x.tex"});
  EXPECT_NE(0, o.status);
  EXPECT_NE(std::string::npos, o.err.find("--target")) << o.err;
}

// latexmk's step and --pdf's loop: command lines that cannot be used, each refused before a tool
// starts.
TEST(CliTest, PdflatexStepAndLoopCommandLines) {
  // An empty message means that the status alone is checked.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"build", "--pdflatex", "--", "-jobname=other", "main.tex"},
       "kolvane: -jobname=other: the companion finds the figures of main.tex by the job name "
       "main\n"},
      {{"build", "--pdflatex", "--", "-recorder", "-synctex=1"},
       "kolvane: no master file among pdflatex's arguments\n"},
      {{"build", "--pdflatex", "--", "-recorder", "-jobname"},
       "kolvane: pdflatex's option -jobname lacks its value\n"},
      {{"build", "--loop", "own", "main.tex"}, ""},
      {{"build", "--pdf", "--loop", "make", "main.tex"}, ""},
      {{"build", "--pdflatex", "--pdf", "main.tex"}, ""},
      {{"build", "main.tex", "other.tex"}, ""},
  };
  for (const auto& [args, message] : cases) {
    // Reads the first three arguments, so each case needs at least three.
    SCOPED_TRACE(args[1] + " " + args[2]);
    const Outcome o = Cli(args);
    EXPECT_EQ(2, o.status) << o.err;
    if (!message.empty()) {
      EXPECT_EQ(message, o.err);
    }
  }
}

TEST(CliTest, HelpAndVersion) {
  Outcome o = Cli({"--version"});
  EXPECT_EQ(0, o.status);
  EXPECT_EQ(std::string("kolvane ") + KOLVANE_VERSION + " (commit " + kBuildCommit + ")\n", o.out);
  // The comparison above takes the commit from the same constant and would pass with an empty one,
  // so that is ruled out separately.
  EXPECT_STRNE("", kBuildCommit);

  // build, the main job, leads; the figure-document route and its options follow.
  o = Cli({"--help"});
  EXPECT_EQ(0, o.status);
  EXPECT_EQ(0u, o.out.find("Usage: kolvane build [OPTIONS] MASTER.tex\n"
                           "       kolvane [OPTIONS] MASTER.tex\n"))
      << o.out;
  // Each search starts one past the previous hit, so the texts must appear in this order. That
  // also takes "kolvane [OPTIONS]" from the later section and not from the usage lines at the top.
  size_t at = 0;
  for (const char* text :
       {"kolvane build [OPTIONS]", "--jobs", "--force", "--verbose", "--pdf", "--clean-pdf",
        "kolvane [OPTIONS]", "--target", "--output", "--run", "-h,--help", "--version"}) {
    SCOPED_TRACE(text);
    at = o.out.find(text, at + 1);
    // This must end the test: npos + 1 wraps round to 0, and the next search would start again
    // from the top and could pass.
    ASSERT_NE(std::string::npos, at) << o.out;
  }

  // Alone, it names both forms, build first, and fails as a command line it cannot use.
  o = Cli({});
  EXPECT_EQ(2, o.status);
  EXPECT_EQ("", o.out);
  EXPECT_EQ(0u, o.err.find("Usage: kolvane build [OPTIONS] MASTER.tex\n")) << o.err;
  // An unknown option, no master without the subcommand, and no master with it: three different
  // checks that must all end in 2, whatever status CLI11 gives them.
  for (const std::vector<std::string>& unusable :
       {std::vector<std::string>{"--bogus", "x.tex"}, {"--quiet"}, {"build"}}) {
    SCOPED_TRACE(unusable.front());
    EXPECT_EQ(2, Cli(unusable).status);
  }
}

TEST(CliTest, MessagesReachStderr) {
  test::ScopedTempDir dir;
  // The brace of \includegraphics is never closed, which makes the core show a message. MessagesTo
  // writes it as it stands, without "kolvane: " in front, and a message alone does not make the
  // run fail.
  test::WriteFile(dir.path() / "p.tex", "\\begin{document}\n\\includegraphics{open\n");
  const Outcome o = Cli({"--quiet", dir.str() + "/p.tex"});
  EXPECT_EQ(0, o.status);
  EXPECT_EQ("Error Extracting file name!\n", o.err);
}

TEST(CliTest, RunNamesEveryPdfThatWasNotMade) {
#ifdef _WIN32
  GTEST_SKIP() << "runs the Unix target's scripts through /bin/sh; the Windows form is "
                  "WindowsRunTest.CommandLineRunChecksThePdfs";
#else
  test::ScopedTempDir dir("kolvane run");
  test::WriteFile(dir.path() / "p.tex",
                  "\\begin{document}\n\\includegraphics{a}\n\\includegraphics{sub/b}\n");
  fs::create_directory(dir.path() / "sub");
  // A PDF from an earlier run does not count.
  test::WriteFile(dir.path() / "sub" / "b.pdf", "%PDF");
  // Execute notes the time just before the conversion and passes it to MissingPdfs. An hour is far
  // more than the coarseness of file times, so this PDF is clearly older and must be named as not
  // produced.
  fs::last_write_time(dir.path() / "sub" / "b.pdf",
                      fs::file_time_type::clock::now() - std::chrono::hours(1));
  const fs::path emptyBin = dir.path() / "bin";
  fs::create_directory(emptyBin);
  // Copied into a string before setenv, which may invalidate the pointer that getenv returned.
  const std::string savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", emptyBin.c_str(), 1);  // no TeX tool can be found
  const Outcome o = Cli({"--quiet", "--run", "--target", "unix", dir.str() + "/p.tex"});
  // Put back before the checks, as the tests after this one run in the same process.
  setenv("PATH", savedPath.c_str(), 1);
  EXPECT_EQ(1, o.status);
  // Both lines are looked for as one text, which fixes their order as well: that of the graphics
  // in the master.
  EXPECT_NE(std::string::npos, o.err.find("kolvane: not produced: " + dir.str() +
                                          "/a.pdf\n"
                                          "kolvane: not produced: " +
                                          dir.str() + "/sub/b.pdf\n"))
      << o.err;
#endif
}

TEST(CliTest, BuildIsASubcommandBesideTheOldForm) {
  Outcome o = Cli({"build", "--help"});
  EXPECT_EQ(0, o.status);
  for (const char* option :
       {"--jobs", "--force", "--quiet", "--verbose", "--clean", "--clean-pdf", "MASTER"})
    EXPECT_NE(std::string::npos, o.out.find(option)) << option;

  o = Cli({"build"});
  EXPECT_NE(0, o.status);
  EXPECT_NE(std::string::npos, o.err.find("MASTER is required")) << o.err;
  o = Cli({"build", "--jobs", "0", "x.tex"});
  EXPECT_NE(0, o.status);
  EXPECT_NE(std::string::npos, o.err.find("--jobs")) << o.err;
  // Without the subcommand, the master file is still required.
  o = Cli({"--quiet"});
  // --quiet alone is more than an empty command line, so the short usage is not printed, and it
  // parses without error. The master is not marked as required, because `build` has one of its
  // own; RunKolvane throws the error itself after parsing.
  EXPECT_NE(0, o.status);
  EXPECT_NE(std::string::npos, o.err.find("MASTER is required")) << o.err;

  test::ScopedTempDir dir;
  const std::string missing = dir.str() + "/none.tex";
  o = Cli({"build", missing});
  EXPECT_EQ(1, o.status);
  EXPECT_EQ("kolvane: cannot read \"" + missing + "\": no such file\n", o.err);
}

// Each mistake a newcomer makes on the command line, with the whole message and the status.
TEST(CliTest, EveryMistakeIsNamedInPlainWords) {
  test::ScopedTempDir dir("kolvane mistakes");
  const std::string d = dir.str() + "/";
  test::WriteFile(dir.path() / "thesis.tex", "\\documentclass{report}\n");
  // Serves twice: as a PDF given in place of the master, and as a PDF that kolvane did not make,
  // which --clean-pdf must not count as its own.
  test::WriteFile(dir.path() / "thesis.pdf", "%PDF-1.5\n");
  test::WriteFile(dir.path() / "intro.tex", "\\chapter{Intro}\n");
  // CLI11 ends its parse errors with this line. Conflicts between options are found after parsing
  // and reported by kolvane itself, with its name in front and without this line.
  const std::string more = "Run with --help for more information.\n";
  // The cases with x.tex name a file that does not exist: status 2 shows that the mistake was
  // found before the file was looked for. The upper limit of --jobs is named just when it matters:
  // 0 and 2x get "from 1 up", while 99999999999, beyond 2147483647, gets the range.
  const struct {
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {{"build", "--jobs", "0", "x.tex"},
       2,
       "--jobs: the number of Ghostscript runs at once is a whole number from 1 up, not \"0\"\n" +
           more},
      {{"build", "-j", "2x", "x.tex"},
       2,
       "--jobs: the number of Ghostscript runs at once is a whole number from 1 up, not \"2x\"\n" +
           more},
      {{"build", "-j", "99999999999", "x.tex"},
       2,
       "--jobs: the number of Ghostscript runs at once is a whole number from 1 to 2147483647, "
       "not \"99999999999\"\n" +
           more},
      {{"build", "--timeout", "-1", "x.tex"},
       2,
       "--timeout: the time limit in seconds (0: none) is a whole number from 0 up, not \"-1\"\n" +
           more},
      {{"build", "-q", "-v", "x.tex"},
       2,
       "kolvane: --quiet prints nothing but errors and --verbose all the TeX tools say: give one "
       "of them\n"},
      {{"build", "--pdf", "--clean", "x.tex"},
       2,
       "kolvane: --clean removes what kolvane made and stops: it does not go with --pdf\n"},
      {{"build", "--clean-pdf", "--watch", "x.tex"},
       2,
       "kolvane: --clean-pdf removes what kolvane made and stops: it does not go with --watch\n"},
      {{"build", d + "thesis.pdf"},
       1,
       "kolvane: " + d + "thesis.pdf is a PDF, not a LaTeX file: give the master .tex file (" + d +
           "thesis.tex?)\n"},
      {{"build", d + "intro.tex"},
       1,
       "kolvane: " + d +
           "intro.tex has neither \\documentclass nor \\begin{document}: it is a part of a "
           "document; give the master file that \\includes or \\inputs it (or put % !TEX root = "
           "MASTER.tex in its first line)\n"},
      {{"build", "--clean", d + "thesis"},
       0,
       "kolvane: no build directory thesis.kolvane/ to remove\n"},
      {{"build", "--clean-pdf", d + "thesis.tex"}, 0, "kolvane: no PDF of kolvane's to remove\n"},
      {{"build", "--clean", "-q", d + "thesis.tex"}, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    const Outcome o = Cli(c.args);
    EXPECT_EQ(c.status, o.status);
    EXPECT_EQ(c.err, o.err);
  }
  // Nothing was left beside the part that was refused.
  EXPECT_FALSE(fs::exists(dir.path() / "intro.kolvane"));

  // With the directory in place, the --clean that had nothing to remove in the table above now
  // removes it and says so.
  fs::create_directory(dir.path() / "thesis.kolvane");
  const Outcome o = Cli({"build", "--clean", d + "thesis.tex"});
  EXPECT_EQ(0, o.status);
  EXPECT_EQ("kolvane: removed the build directory thesis.kolvane/\n", o.err);
  EXPECT_FALSE(fs::exists(dir.path() / "thesis.kolvane"));
}

// The figure-document route on a master whose figures are all in its chapters, and a mistyped
// subcommand.
TEST(CliTest, AFigureDocumentWithoutFiguresIsNamed) {
  test::ScopedTempDir dir("kolvane route");
  const std::string d = dir.str() + "/";
  // intro.tex is not written: the hint about included files comes from the text of the master
  // alone.
  test::WriteFile(dir.path() / "thesis.tex",
                  "\\documentclass{book}\n\\begin{document}\n\\include{intro}\n\\end{document}\n");
  // The % at the start of the line makes BringsInFiles cut it to nothing, so the \input in it
  // brings no hint.
  test::WriteFile(dir.path() / "plain.tex",
                  "\\documentclass{book}\n\\begin{document}\n% \\input{x}\n\\end{document}\n");
  // Has no line end, because the hint may follow on the same line.
  const std::string none =
      "kolvane: the figure document holds no figure: the master file has no graphic of its own";
  // A document without figures is a success with a notice, status 0; with --run the same master
  // ends in 1, since the PDFs asked for were not made.
  const struct {
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {{"--quiet", "--target", "unix", d + "thesis.tex"},
       0,
       none + "; for the figures of the files it \\includes or \\inputs, run \"kolvane build " + d +
           "thesis.tex\"\n"},
      {{"--quiet", "--target", "unix", d + "plain.tex"}, 0, none + "\n"},
      {{"--quiet", "--run", "--target", "unix", d + "plain.tex"},
       1,
       none + "\nkolvane: --run made no PDF\n"},
      {{"biuld", d + "thesis.tex"}, 2, "kolvane: unknown command \"biuld\": did you mean build?\n"},
      {{"Build", "-q", d + "thesis.tex"},
       2,
       "kolvane: unknown command \"Build\": did you mean build?\n"},
  };
  // The mistyped names are caught by their distance from "build", at most 2: "biuld" differs in
  // two letters (i for u, u for i) and "Build" in one, as case counts. Neither may exist as a
  // file, with or without .tex, in the directory the tests run in, or it would be taken for the
  // master.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front() + " " + c.args.back());
    const Outcome o = Cli(c.args);
    EXPECT_EQ(c.status, o.status);
    EXPECT_EQ(c.err, o.err);
  }
}

TEST(CliTest, HelpFitsWithin80Columns) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help"}, {"build", "--help"}}) {
    SCOPED_TRACE(args.front());
    const Outcome o = Cli(args);
    EXPECT_EQ(0, o.status);
    std::istringstream lines(o.out);
    // size() counts bytes, so a character outside ASCII would count as more than one column: the
    // check can be too strict but never too lenient for such text.
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
  }
}

TEST(CliTest, APathStartingWithASlashIsAPath) {
  // On Windows "/x" is a path of the current drive, which an option parser of that system's
  // style would take for an option "x".
  Outcome o = Cli({"build", "/kolvane-no-such-dir/x.tex"});
  EXPECT_EQ(1, o.status);
  EXPECT_EQ("kolvane: cannot read \"/kolvane-no-such-dir/x.tex\": no such file\n", o.err);
  o = Cli({"--quiet", "/kolvane-no-such-dir/x.tex"});
  EXPECT_EQ(1, o.status);
  // Just the beginning is compared: the path is made absolute first, which on Windows puts a drive
  // in front, and the reason at the end is the system's own text.
  EXPECT_EQ(0u, o.err.find("kolvane: Cannot open file \"")) << o.err;
}

TEST(CliTest, OutputNameOutsideTheWorkingDirectoryIsRefused) {
  test::ScopedTempDir dir;
  test::WriteFile(dir.path() / "paper.tex", test::kTwoFigurePaper);
  // The figure document is written as gen/NAME.tex, so "../paper" would land on paper.tex, the
  // master itself; hence the check below that the master is unchanged.
  for (const char* name : {"../paper", "../x", "", "a\\b", "."}) {
    SCOPED_TRACE(name);
    const Outcome o = Cli({"--quiet", "--output", name, dir.str() + "/paper.tex"});
    EXPECT_EQ(2, o.status);
    std::string error;
    // The expected reason comes from the same function the command line uses, so this test fixes
    // the status and the form of the line, not the wording.
    CheckOutputName(name, error);
    EXPECT_EQ("kolvane: " + error + "\n", o.err);
    EXPECT_EQ(test::kTwoFigurePaper, test::ReadFile(dir.path() / "paper.tex"));
    // The name is checked before the master is loaded, so a refused one must not even leave the
    // directory gen/.
    EXPECT_FALSE(fs::exists(dir.path() / "gen"));
  }
}

TEST(CliTest, RunWithoutTheStartDirectoryIsRefused) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows does not remove the current directory of a process";
#else
  test::ScopedTempDir dir;
  test::WriteFile(dir.path() / "paper.tex", test::kTwoFigurePaper);
  const fs::path gone = dir.path() / "gone";
  fs::create_directory(gone);
  // Read while the current directory still exists; after the removal below it could not be found
  // out.
  const fs::path saved = fs::current_path();
  fs::current_path(gone);
  fs::remove(gone);  // the start-up directory can no longer be read
  // The master is given by its absolute path, which can be resolved without a current directory.
  // The files are still generated; it is the conversion that is refused, after an earlier message
  // about the start directory, so the line is searched for and not compared with the whole output.
  const Outcome o = Cli({"--quiet", "--run", dir.str() + "/paper.tex"});
  fs::current_path(saved);
  EXPECT_EQ(1, o.status);
  EXPECT_NE(std::string::npos,
            o.err.find("kolvane: cannot run the conversion without the start-up directory\n"))
      << o.err;
#endif
}

TEST(CliTest, WatchBuildsAgainAfterASaveUntilStopped) {
#ifdef _WIN32
  GTEST_SKIP() << "stops kolvane by TERM";
#else
  test::ScopedTempDir dir("kolvane watch");
  const fs::path master = dir.path() / "main.tex";
  test::WriteFile(
      master,
      "\\documentclass{article}\n\\usepackage{graphicx}\n\\begin{document}\nx\n\\end{document}\n");
  Program kolvane;
  kolvane.argv = {KOLVANE_EXE, "build", "--watch", "--explain", master.string()};
  kolvane.output = Program::Output::kLines;
  Cancellation stop;
  std::vector<std::string> lines;
  // Counts the "watching" lines, each of which tells that a build is finished and kolvane waits
  // for a change. The first one triggers the save, the second the stop, so the test needs no
  // sleeps.
  int waits = 0;
  const ProgramResult result =
      SystemRunner().RunOne(kolvane, &stop, [&](size_t, std::string_view line) {
        lines.emplace_back(line);
        if (!line.starts_with("kolvane: watching ")) return;
        // Saved as an editor saves: another file renamed over the master.
        if (++waits == 1) {
          // The text differs from the first version in one letter, y for x, and is written under
          // another name, so that the rename puts it in place whole and no half-written master is
          // seen.
          test::WriteFile(dir.path() / ".main.tex.new",
                          "\\documentclass{article}\n\\usepackage{graphicx}\n\\begin{document}"
                          "\ny\n\\end{document}\n");
          fs::rename(dir.path() / ".main.tex.new", master);
        } else {
          // By now the second build has printed its lines, so the stop falls in the waiting and
          // not in a build.
          stop.Request();
        }
      });
  ASSERT_TRUE(result.started);
  EXPECT_TRUE(result.cancelled);
  // The prefix "kolvane: watching " is 18 characters long; what follows it is copied from the
  // actual line, so its wording is left open. If fewer lines came, at() throws and the test fails
  // instead of reading past the end.
  EXPECT_EQ((std::vector<std::string>{
                "kolvane: explain: latex runs: there is no earlier build",
                "kolvane: no EPS or PS figure (latex ran)",
                "kolvane: watching " + lines.at(2).substr(18),
                "kolvane: main.tex changed; building again",
                "kolvane: explain: latex runs: main.tex changed",
                "kolvane: no EPS or PS figure (latex ran)",
                "kolvane: watching " + lines.at(6).substr(18),
                "kolvane: stopped watching",
            }),
            lines);
#endif
}

TEST(CliTest, AStoppedBuildEndsTheToolsItStarted) {
#ifdef _WIN32
  GTEST_SKIP() << "sends TERM and looks for latex in /proc; the Windows form is "
                  "WindowsBuildTest.StoppingEndsEveryToolAndWhatItStarted";
#else
  // latex loops for good on this document; TERM to kolvane (as an editor's stop button sends
  // it) must end latex too.
  test::ScopedTempDir dir("kolvane stop");
  test::WriteFile(dir.path() / "main.tex",
                  "\\documentclass{article}\n\\begin{document}\nx\\loop\\iftrue\\repeat\n"
                  "\\end{document}\n");
  Program kolvane;
  // --verbose passes on what latex prints, and the callback below waits for a line of it; without
  // it, nothing might tell that latex has started.
  kolvane.argv = {KOLVANE_EXE, "build", "--verbose", (dir.path() / "main.tex").string()};
  kolvane.output = Program::Output::kLines;
  Cancellation stop;
  std::vector<std::string> lines;
  const ProgramResult result =
      SystemRunner().RunOne(kolvane, &stop, [&](size_t, std::string_view line) {
        lines.emplace_back(line);
        // latex says where it is; the build is under way.
        if (line.find("main.tex") != std::string_view::npos) stop.Request();
      });
  ASSERT_TRUE(result.started);
  EXPECT_TRUE(result.cancelled);
  // (after latex's last words, which may end without a line break)
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(lines.back().ends_with("kolvane: stopped; the tools it started were ended"))
      << lines.back();
  // No process is left that works on the document.
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    // The arguments in a cmdline file are separated by null bytes, which do not disturb a search
    // in a std::string. The temporary directory's name is made at run time, so it is not among the
    // arguments of the test program itself, while a kolvane still running would be found like a
    // latex.
    std::string cmdline;
    try {
      cmdline = test::ReadFile(entry.path() / "cmdline");
    } catch (const std::exception&) {
      // Many entries of /proc are not processes and have no cmdline, and a process may end during
      // the walk; neither counts as a failure.
      continue;
    }
    EXPECT_EQ(std::string::npos, cmdline.find(dir.path().string())) << cmdline;
  }
#endif
}

}  // namespace
}  // namespace kolvane
