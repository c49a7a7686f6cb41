/*
 * Checks the margin arithmetic and the reading of bbox lines on plain numbers, then the whole cut
 * on fake PDFs. Both tests walk a table of named cases. A case of the second that names a failure
 * must give exactly that text and no PDF; the others are read back with InspectPdf, so that the
 * size of the written page is checked as well as the reported margins.
 */
#include "docbuild/ink_cut.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "docbuild/pdf_info.h"
#include "fake_tex_runner.h"

namespace kolvane {
namespace {

TEST(InkCutTest, APageGrowsByWhatItDrawsBeyondTheGraphic) {
  struct Case {
    const char* name;
    Box ink;  // around the graphic's origin, as measured on a page grown by 1000
    // In the order left, bottom, right, top, with half a point of padding on each edge the ink
    // passes: ink up to 130 on a width of 100 gives 30 + 0.5 = 30.5, and a descender down to -3
    // gives 3.5. An edge the ink stays within gets exactly 0, without padding.
    PageMargins margins;
  } cases[] = {
      {"all inside", {1, 1, 99, 49}, {}},
      {"a label past the right edge and a descender below", {2, -3, 130, 48}, {0, 3.5, 30.5, 0}},
      {"a rotated label left of the axis", {-12, 0, 100, 50}, {12.5, 0, 0, 0}},
      {"nothing drawn", {0, 0, 0, 0}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Box measured = {c.ink[0] + 1000, c.ink[1] + 1000, c.ink[2] + 1000, c.ink[3] + 1000};
    // The blank page's box goes in unshifted, as four zeros. MarginsFor must see that it is empty:
    // taken for ink, its left edge would lie 1000 left of the graphic and give a margin of 1000.5.
    const PageMargins margins = c.ink[2] > c.ink[0] ? MarginsFor(measured, 1000, 100, 50)
                                                    : MarginsFor(c.ink, 1000, 100, 50);
    EXPECT_DOUBLE_EQ(c.margins.left, margins.left);
    EXPECT_DOUBLE_EQ(c.margins.bottom, margins.bottom);
    EXPECT_DOUBLE_EQ(c.margins.right, margins.right);
    EXPECT_DOUBLE_EQ(c.margins.top, margins.top);
  }
  // The whole-number box has another prefix and must add no entry of its own, since the boxes
  // stand for pages by their order.
  EXPECT_EQ((std::vector<Box>{{0.5, 1, 389, 72.9}}),
            InkBoxes({"%%BoundingBox: 0 1 389 73", "%%HiResBoundingBox: 0.5 1 389 72.9"}));
}

// Ghostscript draws each page grown by kMeasuringMargin around its graphic of 100 by 50.
TEST(InkCutTest, APageIsCutToItsInkOrSaysWhyItCannotBe) {
  constexpr double m = kMeasuringMargin;
  const Box graphic = {0, 0, 100, 50};
  struct Case {
    const char* name;
    std::string drawn;
    // The graphic's lower left corner lies at (m, m) here, so m - 10 is ink 10 left of it. An
    // empty box adds no margins.
    Box ink;  // on the grown page
    // All zeros means not known: the drawn size is then compared with nothing, but a page no
    // larger than its two measuring margins is still refused. A known box may differ by up to 1 on
    // each axis, so 100.6 by 49.5 passes for 100 by 50 and the page keeps its drawn size.
    Box box;  // the graphic's, as the hook gave it
    const char* failure;
    double width = 0, height = 0;  // of the cut page
    PageMargins margins = {};
  } cases[] = {
      {"all inside the graphic",
       test::FakePagePdf(100 + 2 * m, 50 + 2 * m, "a"),
       {m + 1, m + 1, m + 99, m + 49},
       graphic,
       "",
       100,
       50},
      {"a label past the left and the right edge",
       test::FakePagePdf(100 + 2 * m, 50 + 2 * m, "a"),
       {m - 10, m, m + 120, m + 50},
       graphic,
       "",
       100 + 10.5 + 20.5,
       50,
       {10.5, 0, 20.5, 0}},
      {"off by TeX's rounding",
       test::FakePagePdf(100.6 + 2 * m, 49.5 + 2 * m, "a"),
       {m, m, m + 100, m + 49},
       graphic,
       "",
       100.6,
       49.5},
      {"the graphic's box not known",
       test::FakePagePdf(300 + 2 * m, 60 + 2 * m, "a"),
       {},
       {},
       "",
       300,
       60},
      {"two pages",
       test::FakePagePdf(100 + 2 * m, 50 + 2 * m, "a") +
           test::FakePagePdf(100 + 2 * m, 50 + 2 * m, "b"),
       {},
       graphic,
       "its PDF has 2 pages"},
      {"a graphic that sets its page size",
       test::FakePagePdf(300 + 2 * m, 50 + 2 * m, "a"),
       {},
       graphic,
       "its page was not drawn at the graphic's size (does it set a page size?)"},
      {"a page not grown",
       test::FakePagePdf(100, 50, "a"),
       {},
       {},
       "its page was not drawn at the graphic's size (does it set a page size?)"},
      {"no cross-reference table to find the page by",
       "%PDF-1.5\n3 0 obj\n<</Type/Page/MediaBox[0 0 4100 4050]>>\nendobj\n",
       {},
       graphic,
       "its PDF is not laid out as Ghostscript writes one"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CutPage cut = CutToInk(c.drawn, c.ink, c.box);
    EXPECT_EQ(c.failure, cut.failure);
    if (!cut.failure.empty()) {
      EXPECT_EQ("", cut.pdf);
      continue;
    }
    const PdfInfo info = InspectPdf(cut.pdf);
    EXPECT_EQ(1, info.pages);
    // The size has gone through the MediaBox written into the PDF, so it is compared within a
    // hundredth; the margins come straight from the arithmetic.
    EXPECT_NEAR(c.width, info.width, 0.01);
    EXPECT_NEAR(c.height, info.height, 0.01);
    EXPECT_DOUBLE_EQ(c.margins.left, cut.margins.left);
    EXPECT_DOUBLE_EQ(c.margins.bottom, cut.margins.bottom);
    EXPECT_DOUBLE_EQ(c.margins.right, cut.margins.right);
    EXPECT_DOUBLE_EQ(c.margins.top, cut.margins.top);
  }
}

}  // namespace
}  // namespace kolvane
