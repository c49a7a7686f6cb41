/*
 * Runs FindMasterFile over a small tree of files on disk and compares its result, error, path and
 * note for each name given. One table drives all the cases, and success is expected exactly where
 * a case's error is empty.
 */
#include "docbuild/master_file.h"

#include <gtest/gtest.h>

#include "platform/utf8_path.h"
#include "test_support.h"

namespace kolvane {
namespace {

namespace fs = std::filesystem;

TEST(MasterFileTest, TheFileAsPdflatexAndLatexmkReadTheName) {
  test::ScopedTempDir dir("kolvane master");
  const fs::path d = dir.path();
  fs::create_directories(d / "chapters");
  test::WriteFile(d / "thesis.tex", "% A thesis\n\\documentclass{report}\n");
  test::WriteFile(d / "thesis.pdf", "%PDF-1.5\n%\xE2\xE3\xCF\xD3\n");
  test::WriteFile(d / "plain.tex", "\\input{preamble}\n\\begin{document}\n");
  // The \documentclass stands in a comment, so this file must still count as a part of a document.
  test::WriteFile(d / "chapters/intro.tex", "\\chapter{Intro}\n% \\documentclass{report}\n");
  // Two blanks before !TEX, and a root without its extension: ../thesis is looked up from
  // chapters/ and gets .tex added.
  test::WriteFile(d / "chapters/rooted.tex", "%  !TEX root = ../thesis\n\\chapter{Two}\n");
  test::WriteFile(d / "chapters/lost.tex", "% !TEX root = ../gone.tex\n");
  // No plot.tex lies beside it, so its error ends without the suggestion that thesis.pdf and
  // thesis.dvi get.
  test::WriteFile(d / "plot.eps", "%!PS-Adobe-3.0 EPSF-3.0\n");
  // The length of 10 keeps the two zero bytes at the end, where a plain literal would stop short
  // of them; a zero byte is what makes the file binary to FindMasterFile.
  test::WriteFile(d / "thesis.dvi", std::string("\xF7\x02\x01\x83\x92\xC0\x1C\x3B\x00\x00", 10));
  const std::string t = dir.str() + "/";
  // The root a line names is found as the system writes paths (with \\ on Windows).
  const std::string root = PathText((dir.path() / "thesis.tex").lexically_normal());
  const struct {
    std::string given, path, note, error;
  } cases[] = {
      {t + "thesis.tex", t + "thesis.tex", "", ""},
      {t + "thesis", t + "thesis.tex", "", ""},
      {t + "plain.tex", t + "plain.tex", "", ""},
      {t + "chapters/rooted.tex", root, t + "chapters/rooted.tex names its root: building " + root,
       ""},
      // Left for the build, which names what is missing.
      {t + "nothere", t + "nothere", "", ""},
      {t + "thesis.pdf", "", "",
       t + "thesis.pdf is a PDF, not a LaTeX file: give the master .tex file (" + t +
           "thesis.tex?)"},
      {t + "plot.eps", "", "",
       t + "plot.eps is PostScript, not a LaTeX file: give the master .tex file"},
      {t + "thesis.dvi", "", "",
       t + "thesis.dvi is a binary file, not a LaTeX file: give the master .tex file (" + t +
           "thesis.tex?)"},
      {t + "chapters/intro.tex", "", "",
       t + "chapters/intro.tex has neither \\documentclass nor \\begin{document}: it is a part of "
           "a document; give the master file that \\includes or \\inputs it (or put % !TEX root "
           "= MASTER.tex in its first line)"},
      {t + "chapters/lost.tex", "", "",
       t + "chapters/lost.tex names ../gone.tex as its root (% !TEX root), and there is no such "
           "file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    // New for each case, so an empty path or note shows that this call set none.
    MasterFile master;
    std::string error;
    EXPECT_EQ(c.error.empty(), FindMasterFile(c.given, master, error));
    EXPECT_EQ(c.error, error);
    EXPECT_EQ(c.path, master.path);
    EXPECT_EQ(c.note, master.note);
  }
}

}  // namespace
}  // namespace kolvane
