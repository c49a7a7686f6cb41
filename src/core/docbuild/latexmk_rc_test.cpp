#include "docbuild/latexmk_rc.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "test_support.h"

namespace kolvane {
namespace {

TEST(LatexmkRcTest, QuotesThePathForLatexmkPerlAndTheShell) {
  EXPECT_EQ("'a b'", ShellWord("a b"));
  EXPECT_EQ("'it'\\''s'", ShellWord("it's"));
  EXPECT_EQ("'a\\\\b\\'c$d@e'", PerlString("a\\b'c$d@e"));
  EXPECT_EQ(
      "# Written by kolvane build --pdf for its latexmk run: each pdflatex run latexmk makes\n"
      "# is kolvane's step, which makes the figures right first.\n"
      "$pdf_mode = 1;\n"
      "$pdflatex = '\\'/opt/my 100%%S\\' build --pdflatex --quiet --jobs 2 -- %O %S';\n",
      LatexmkRcText("/opt/my 100%S", {"--quiet", "--jobs", "2"}));
}

#ifndef _WIN32
/// What Perl makes of the rc's `$pdflatex` and latexmk's %-replacement, then the shell of the
/// command: the program's path, word for word, whatever it holds.
TEST(LatexmkRcTest, PerlAndTheShellGiveThePathBackWhole) {
  if (std::system("perl -e 1 >/dev/null 2>&1") != 0) GTEST_SKIP() << "no perl";
  test::ScopedTempDir dir("kolvane rc");
  for (const std::string path :
       {"/a b/kolvane", "/it's/$HOME/@list/\\back\\/100%S%%/ko\"l", "/tab\there/`x`;y"}) {
    SCOPED_TRACE(path);
    test::WriteFile(dir.path() / "rc", LatexmkRcText(path, {"--quiet"}));
    // The command as latexmk hands it to the shell, its words printed one a line.
    test::WriteFile(dir.path() / "words.pl",
                    "our $pdflatex; do $ARGV[0] or die; my $c = $pdflatex;\n"
                    "$c = join '', map { $_ eq '%%' ? '%' : $_ eq '%O' ? '' : $_ eq '%S' ? 'm.tex'"
                    " : $_ } split /(%.)/, $c;\n"
                    "exec '/bin/sh', '-c', \"set -- $c; printf '%s\\\\n' \\\"\\$@\\\"\";\n");
    const std::string out = (dir.path() / "out").string();
    const std::string command = "perl '" + (dir.path() / "words.pl").string() + "' '" +
                                (dir.path() / "rc").string() + "' >'" + out + "'";
    ASSERT_EQ(0, std::system(command.c_str()));
    EXPECT_EQ(path + "\nbuild\n--pdflatex\n--quiet\n--\nm.tex\n",
              test::ReadFile(dir.path() / "out"));
  }
}
#endif

}  // namespace
}  // namespace kolvane
