/*
 * Runs ParsePdflatexArguments over whole argument lists and compares every field of the result,
 * then checks the message for lists it must refuse. The cases cover both dash forms, values joined
 * by "=" or given as the next argument, and the precedence of the two directory options.
 */
#include "docbuild/pdflatex_arguments.h"

#include <gtest/gtest.h>

namespace kolvane {
namespace {

TEST(PdflatexArgumentsTest, ReadsWhatLatexmkGives) {
  struct Case {
    std::vector<std::string> args;
    // What must remain for pdflatex before and after the master, in this order and spelling.
    std::vector<std::string> options, after;
    std::string master, interaction, jobname, auxDir;
  };
  const Case cases[] = {
      {{"main.tex"}, {}, {}, "main.tex", "", "", ""},
      // The step's own options are taken out; the others pass in their order.
      {{"-recorder", "-synctex=1", "--file-line-error", "-halt-on-error", "main.tex"},
       {"-synctex=1", "-halt-on-error"},
       {},
       "main.tex",
       "",
       "",
       ""},
      {{"-interaction=batchmode", "-jobname", "main", "main.tex", "\\relax"},
       {},
       {"\\relax"},
       "main.tex",
       "batchmode",
       "main",
       ""},
      // A directory with a blank, as latexmk's quotes leave it; as the next argument too.
      {{"-output-directory=out dir", "sub/main.tex"},
       {"-output-directory=out dir"},
       {},
       "sub/main.tex",
       "",
       "",
       "out dir"},
      {{"--output-directory", "out", "-aux-directory=aux", "main.tex"},
       {"-output-directory=out", "-aux-directory=aux"},
       {},
       "main.tex",
       "",
       "",
       "aux"},
      {{"-aux-directory=aux", "-output-directory=out", "main.tex"},
       {"-aux-directory=aux", "-output-directory=out"},
       {},
       "main.tex",
       "",
       "",
       "aux"},
  };
  for (const Case& c : cases) {
    // The rows have no name, so the last argument labels them; back() needs each row's args to be
    // non-empty.
    SCOPED_TRACE(c.args.back());
    PdflatexArguments parsed;
    std::string error;
    ASSERT_TRUE(ParsePdflatexArguments(c.args, parsed, error)) << error;
    EXPECT_EQ(c.master, parsed.master);
    EXPECT_EQ(c.options, parsed.options);
    EXPECT_EQ(c.after, parsed.after);
    EXPECT_EQ(c.interaction, parsed.interaction);
    EXPECT_EQ(c.jobname, parsed.jobname);
    EXPECT_EQ(c.auxDir, parsed.auxDir);
  }
}

// A missing value is reported before a missing master: "-jobname" alone ends the parse at once,
// though no master was named either. Options without a master fail only after the whole list is
// read.
TEST(PdflatexArgumentsTest, Errors) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{}, "no master file among pdflatex's arguments"},
      {{"-recorder", "-synctex=1"}, "no master file among pdflatex's arguments"},
      {{"-jobname"}, "pdflatex's option -jobname lacks its value"},
  };
  for (const auto& [args, message] : cases) {
    PdflatexArguments parsed;
    std::string error;
    EXPECT_FALSE(ParsePdflatexArguments(args, parsed, error));
    EXPECT_EQ(message, error);
  }
}

}  // namespace
}  // namespace kolvane
