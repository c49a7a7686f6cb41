/*
 * Feeds log excerpts to AsksForRerun and checks whether each calls for another pdflatex run. The
 * excerpts that must give true come from LaTeX itself and from packages that word the request
 * differently. Those that must give false hold similar words without such a request, which guards
 * against a search that is too broad.
 */
#include "docbuild/typeset.h"

#include <gtest/gtest.h>

namespace kolvane {
namespace {

// The wording around a phrase decides: "Please rerun LaTeX." asks for a run, while "and rerun
// LaTeX afterwards." follows a request for Biber and does not. Matching "rerun LaTeX" alone would
// take both.
TEST(TypesetTest, AsksForRerunOnThePhrasesThatAskForAnotherRun) {
  const struct {
    const char* name;
    // Several logs break a warning over lines, as natbib's does, where the request stands on the
    // continuation line behind "(natbib)". The package name "rerunfilecheck" also appears in a log
    // that must give false, so "rerun" by itself proves nothing.
    const char* log;
    bool rerun;
  } cases[] = {
      {"LaTeX's labels",
       "LaTeX Warning: Label(s) may have changed. Rerun to get cross-references right.\n", true},
      {"hyperref's outlines",
       "Package hyperref Warning: Rerun to get outlines right\n"
       "(hyperref)                or use package `bookmark'.\n",
       true},
      {"hyperref's page labels", "Package hyperref Warning: Rerun to get /PageLabels entry.\n",
       true},
      {"rerunfilecheck",
       "Package rerunfilecheck Warning: File `main.out' has changed.\n"
       "(rerunfilecheck)                Rerun to get outlines right\n"
       "(rerunfilecheck)                or use package `bookmark'.\n",
       true},
      {"longtable",
       "Package longtable Warning: Column widths have changed\n"
       "(longtable)                in table 1 on input line 12.\n"
       "Package longtable Warning: Table widths have changed. Rerun LaTeX.\n",
       true},
      {"natbib",
       "Package natbib Warning: Citation(s) may have changed.\n"
       "(natbib)                Rerun to get citations correct.\n",
       true},
      {"biblatex's page breaks",
       "Package biblatex Warning: Please rerun LaTeX.\n"
       "(biblatex)                Page breaks have changed.\n",
       true},
      // Nothing another pdflatex run settles: the loop would only reach its bound.
      {"biber must run first",
       "Package biblatex Warning: Please (re)run Biber on the file:\n"
       "(biblatex)                main\n"
       "(biblatex)                and rerun LaTeX afterwards.\n",
       false},
      {"references that stay undefined",
       "LaTeX Warning: Reference `fig:gain' on page 1 undefined on input line 7.\n"
       "LaTeX Warning: There were undefined references.\n",
       false},
      {"labels defined twice", "LaTeX Warning: There were multiply-defined labels.\n", false},
      {"the packages loaded, nothing changed",
       "(/usr/share/texlive/texmf-dist/tex/latex/oberdiek/rerunfilecheck.sty\n"
       "(/usr/share/texlive/texmf-dist/tex/latex/tools/longtable.sty)\n"
       "Package rerunfilecheck Info: File `main.out' has not changed.\n"
       "(rerunfilecheck)             Checksum: D41D8CD98F00B204E9800998ECF8427E;0.\n",
       false},
      {"an empty log", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.rerun, AsksForRerun(c.log));
  }
}

}  // namespace
}  // namespace kolvane
