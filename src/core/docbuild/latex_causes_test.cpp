/*
 * Feeds short logs through ParseLatexLog and KnownCauses together, so each case also depends on
 * the parser giving an error its message and context line. A case with an empty list shows an
 * error that must add no advice here.
 */
#include "docbuild/latex_causes.h"

#include <gtest/gtest.h>

namespace kolvane {
namespace {

TEST(LatexCausesTest, EachCauseOnceWithItsFix) {
  const std::string psfrag =
      "kolvane: the document uses \\psfrag but does not load psfrag: add \\usepackage{psfrag} to "
      "its preamble, after \\usepackage{graphicx}";
  // In the siunitx case the emergency stop only lends its place to the error before it, whose
  // message stays intact and is still recognized. In the last case the executed command does not
  // count: two refused ones leave "1 more command".
  const struct {
    const char* log;
    // Compared whole and in order, so a repeated or extra cause fails as well.
    std::vector<std::string> causes;
  } cases[] = {
      {"./a.tex:9: Undefined control sequence.\nl.9 \\psfrag\n\n"
       "./a.tex:10: Undefined control sequence.\nl.10   \\psfrag\n\n",
       {psfrag}},
      {"./a.tex:9: Undefined control sequence.\nl.9 \\psfragscanon\n", {psfrag}},
      // Another command undefined, or \psfrag named where TeX did not stop on it.
      {"./a.tex:9: Undefined control sequence.\nl.9 \\psfrag{x}{\\foo\n", {}},
      {"./a.tex:9: Undefined control sequence.\nl.9 \\foo\n", {}},
      {"! LaTeX Error: File `siunitx.sty' not found.\n\n./a.tex:3: Emergency stop.\n",
       {"kolvane: latex cannot find siunitx.sty: install the TeX package that brings it (Debian: "
        "texlive-science)"}},
      {"! LaTeX Error: File `thesisstyle.cls' not found.\n",
       {"kolvane: latex cannot find thesisstyle.cls: install the TeX package that brings it "
        "(Debian: apt-file search thesisstyle.cls names it)"}},
      // A graphic, an \input file and kolvane's own need are said elsewhere.
      {"./a.tex:3: LaTeX Error: File `plot' not found.\n"
       "! LaTeX Error: File `gen.tex' not found.\n"
       "! LaTeX Error: File `preview.sty' not found.\n",
       {}},
      {"runsystem(echo hi > gen.tex)...disabled.\n",
       {"kolvane: the document runs `echo hi > gen.tex` by \\write18, which latex did not run: "
        "kolvane build --shell-escape runs it, for a document you trust"}},
      {"runsystem(a)...disabled.\nrunsystem(b)...disabled.\nrunsystem(c)...executed.\n",
       {"kolvane: the document runs `a` by \\write18 (and 1 more command), which latex did not "
        "run: kolvane build --shell-escape runs them, for a document you trust"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.log);
    std::vector<std::string> said;
    // KnownCauses returns bare sentences; the prefix is added here to match the expected texts.
    for (const std::string& cause : KnownCauses(ParseLatexLog(c.log)))
      said.push_back("kolvane: " + cause);
    EXPECT_EQ(c.causes, said);
  }
}

}  // namespace
}  // namespace kolvane
