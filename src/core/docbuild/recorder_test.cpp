/*
 * Feeds short -recorder logs to the functions and compares the resulting lists whole, so that
 * order and repeats count. The logs mix relative and absolute names, detours and line ends. The
 * POSIX tests skip themselves on Windows, where a test of its own covers the two ways TeX systems
 * there write names.
 */
#include "docbuild/recorder.h"

#include <gtest/gtest.h>

namespace kolvane {
namespace {

TEST(RecorderTest, InputsAbsoluteOnceEach) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX absolute paths; Windows normalises them with backslashes";
#else
  // The second line of intro.tex reaches the same file by a detour and must add nothing. The first
  // one ends in CR LF, whose CR must not become part of the name, and a blank inside a name must
  // not end it.
  const auto inputs = RecordedInputs(
      "PWD /home/me/thesis\n"
      "INPUT /usr/share/texlive/texmf-dist/tex/latex/base/report.cls\n"
      "INPUT ./chapters/intro.tex\r\n"
      "OUTPUT main.kolvane/main.log\n"
      "INPUT chapters/../chapters/intro.tex\n"
      "INPUT figures//plot with blank.eps\n");
  EXPECT_EQ((std::vector<std::string>{"/usr/share/texlive/texmf-dist/tex/latex/base/report.cls",
                                      "/home/me/thesis/chapters/intro.tex",
                                      "/home/me/thesis/figures/plot with blank.eps"}),
            inputs);
#endif
}

TEST(RecorderTest, InputsAfterTheMarkerAreThoseFirstReadAfterIt) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX absolute paths; Windows normalises them with backslashes";
#else
  // Two files are called kolvane-body.tex, but only the one in the companion directory has the
  // marker's full path. Of the reads after it, macros.tex drops out because it was already read
  // before, which leaves one.tex and fig.eps.
  const std::string_view fls =
      "PWD /doc\n"
      "INPUT main.tex\n"
      "INPUT kolvane-body.tex\n"
      "INPUT macros.tex\n"
      "INPUT main.kolvane/companion/kolvane-body.tex\n"
      "INPUT macros.tex\n"
      "INPUT chap/one.tex\n"
      "INPUT fig.eps\n";
  EXPECT_EQ((std::vector<std::string>{"/doc/chap/one.tex", "/doc/fig.eps"}),
            InputsAfter(fls, "/doc/main.kolvane/companion/kolvane-body.tex"))
      << "a file read in the preamble and again in the body counts as the preamble's, and a "
         "document's own file of the marker's name is no marker";
  // A missing marker gives an empty list, not the whole list of inputs.
  EXPECT_EQ(std::vector<std::string>(), InputsAfter("PWD /doc\nINPUT main.tex\n",
                                                    "/doc/main.kolvane/companion/kolvane-body.tex"))
      << "a run that never reached the body";
#endif
}

TEST(RecorderTest, OutputsApartFromInputs) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX absolute paths; Windows normalises them with backslashes";
#else
  // Both .aux files are read and written. Being an output must not take a file out of the inputs,
  // and the repeated main.aux is listed once, at its first place.
  const std::string_view fls =
      "PWD /home/me/thesis\n"
      "INPUT ./main.aux\n"
      "OUTPUT main.aux\n"
      "OUTPUT ./chapters/intro.aux\n"
      "INPUT chapters/intro.aux\n"
      "OUTPUT main.aux\n";
  EXPECT_EQ(
      (std::vector<std::string>{"/home/me/thesis/main.aux", "/home/me/thesis/chapters/intro.aux"}),
      RecordedOutputs(fls));
  EXPECT_EQ(
      (std::vector<std::string>{"/home/me/thesis/main.aux", "/home/me/thesis/chapters/intro.aux"}),
      RecordedInputs(fls));
#endif
}

#ifdef _WIN32
// Both logs name the same four files in the same order, so one expected list serves for the
// backslashes of the one and the slashes of the other. The letters after the byte escapes, r and
// l, are no hex digits, so each escape ends where it should.
TEST(RecorderTest, WindowsFormsOfMiktexAndTexLive) {
  struct Case {
    const char* tex;
    const char* fls;
  } cases[] = {
      {"MiKTeX",
       "PWD C:\\Users\\J\xc3\xbcrgen M\xc3\xbcller\\thesis\n"
       "INPUT C:\\texmf\\tex\\latex\\base\\report.cls\r\n"
       "INPUT C:\\Users\\J\xc3\xbcrgen M\xc3\xbcller\\thesis\\main.tex\n"
       "INPUT .\\chapters\\intro.tex\n"
       "INPUT chapters\\..\\chapters\\intro.tex\n"
       "INPUT c:\\users\\J\xc3\xbcrgen M\xc3\xbcller\\thesis\\fig.eps\n"},
      {"TeX Live",
       "PWD C:/Users/J\xc3\xbcrgen M\xc3\xbcller/thesis\n"
       "INPUT C:/texmf/tex/latex/base/report.cls\n"
       "INPUT ./main.tex\n"
       "OUTPUT main.kolvane/main.log\n"
       "INPUT ./chapters/intro.tex\n"
       "INPUT C:/Users/J\xc3\xbcrgen M\xc3\xbcller/thesis//chapters/intro.tex\n"
       "INPUT C:/users/J\xc3\xbcrgen M\xc3\xbcller/thesis/fig.eps\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tex);
    EXPECT_EQ((std::vector<std::string>{
                  "C:\\texmf\\tex\\latex\\base\\report.cls",
                  "C:\\Users\\J\xc3\xbcrgen M\xc3\xbcller\\thesis\\main.tex",
                  "C:\\Users\\J\xc3\xbcrgen M\xc3\xbcller\\thesis\\chapters\\intro.tex",
                  "C:\\users\\J\xc3\xbcrgen M\xc3\xbcller\\thesis\\fig.eps"}),
              RecordedInputs(c.fls));
  }
  // A name rooted without a drive is on the drive of the run's directory.
  EXPECT_EQ(std::vector<std::string>{"D:\\texmf\\tex\\kolvane.sty"},
            RecordedInputs("PWD D:\\doc\nINPUT \\texmf\\tex\\kolvane.sty\n"));
}
#endif

}  // namespace
}  // namespace kolvane
