/*
 * Checks on one small listing how RecordedInputs resolves, normalises and deduplicates names.
 */
#include "build/recorder.h"

#include <gtest/gtest.h>

namespace kolvane {
namespace {

TEST(RecorderTest, InputsAbsoluteOnceEach) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX absolute paths; Windows normalises them with backslashes";
#else
  const auto inputs = RecordedInputs(
      "PWD /home/me/thesis\n"
      "INPUT /usr/share/texlive/texmf-dist/tex/latex/base/report.cls\n"
      "INPUT ./chapters/intro.tex\r\n"
      "OUTPUT main.kolvane/main.log\n"
      "INPUT chapters/../chapters/intro.tex\n"
      "INPUT figures//plot with blank.eps\n");
  // The CRLF line and the one through chapters/.. both normalise to chapters/intro.tex and count
  // once; the OUTPUT line is passed over, and the blanks in the last name survive.
  EXPECT_EQ((std::vector<std::string>{"/usr/share/texlive/texmf-dist/tex/latex/base/report.cls",
                                      "/home/me/thesis/chapters/intro.tex",
                                      "/home/me/thesis/figures/plot with blank.eps"}),
            inputs);
#endif
}

}  // namespace
}  // namespace kolvane
