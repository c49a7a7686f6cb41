/*
 * Checks the thumbnail's arithmetic and Ghostscript's command line without drawing a picture.
 * FitThumbnail gets small PDFs made in memory, while ThumbnailProgram gets a fit written by hand,
 * so that a fault in one does not show up as a failure of the other.
 */
#include "docbuild/thumbnail.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "docbuild/tex_tools.h"
#include "fake_tex_runner.h"

namespace kolvane {
namespace {

// The box of 0 by -5 is first raised to 1 by 1. The scale is then min(1/200, 1/100) = 0.005, which
// gives 72 * 0.005 = 0.36 dpi, and the height of half a pixel still comes out as 1.
TEST(ThumbnailTest, APageIsFittedIntoItsBoxByItsOwnShape) {
  const std::string page = test::FakePagePdf(200, 100, "a");
  struct Case {
    const char* name;
    std::string pdf;
    int boxWidth, boxHeight;
    int width, height;
    std::vector<std::string> arguments;
  } cases[] = {
      {"a wide page in a square", page, 300, 300, 300, 150, {"-dUseCropBox", "-r108.0000"}},
      {"a smaller box", page, 100, 100, 100, 50, {"-dUseCropBox", "-r36.0000"}},
      {"a box of no pixels: one", page, 0, -5, 1, 1, {"-dUseCropBox", "-r0.3600"}},
      {"a page of no size known: the whole box",
       "%PDF-1.4\nnot a PDF at all\n",
       300,
       200,
       300,
       200,
       {"-dPDFFitPage", "-g300x200"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ThumbnailFit fit = FitThumbnail(c.pdf, c.boxWidth, c.boxHeight);
    EXPECT_EQ(c.width, fit.width);
    EXPECT_EQ(c.height, fit.height);
    EXPECT_EQ(c.arguments, fit.arguments);
  }
  // Equal bytes in another buffer must hash alike, while one page of the same size with other
  // content must not.
  EXPECT_EQ(PdfContentHash(page), PdfContentHash(std::string(page)));
  EXPECT_NE(PdfContentHash(page), PdfContentHash(test::FakePagePdf(200, 100, "b")));
}

// The build's own settings, and a `%` of the picture's name standing for itself.
TEST(ThumbnailTest, GhostscriptDrawsTheFirstPageAsTheBuildRunsIt) {
  // The paths need not exist, as the program is only described here. The whole argument list is
  // compared because order counts: the input comes last, after the options that apply to it.
  const Program gs = ThumbnailProgram({300, 150, {"-dUseCropBox", "-r108.0000"}}, "/t/a b.pdf",
                                      "/t/100% a.png", "/t/a.log");
  EXPECT_EQ((std::vector<std::string>{GhostscriptProgram(), "-q", "-dBATCH", "-dNOPAUSE", "-dSAFER",
                                      "-dNOPLATFONTS", "-sDEVICE=png16m", "-dTextAlphaBits=4",
                                      "-dGraphicsAlphaBits=4", "-dFirstPage=1", "-dLastPage=1",
                                      "-dUseCropBox", "-r108.0000", "-sOutputFile=/t/100%% a.png",
                                      "/t/a b.pdf"}),
            gs.argv);
  EXPECT_EQ(Program::Output::kFile, gs.output);
  EXPECT_EQ("/t/a.log", gs.outputFile);
  EXPECT_EQ(TexEnvironment(), gs.environment);
}

}  // namespace
}  // namespace kolvane
