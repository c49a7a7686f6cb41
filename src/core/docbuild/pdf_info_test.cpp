/*
 * Runs InspectPdf on short handwritten PDF texts that cover a page tree beside its page, two
 * pages, and no page at all.
 */
#include "docbuild/pdf_info.h"

#include <gtest/gtest.h>

namespace kolvane {
namespace {

TEST(PdfInfoTest, PagesBoxAndContent) {
  // In the two-page row the size and the missing content are the first page's, though the second
  // page has /Contents: 30 - 10 = 20 and 60 - 20 = 40.
  struct Case {
    const char* pdf;
    int pages;
    double width, height;
    bool content;
  } cases[] = {
      {"%PDF-1.7\n2 0 obj\n<</Type/Pages/Kids[3 0 R]/Count 1>>\nendobj\n"
       "3 0 obj\n<</Type /Page/MediaBox [0 0 289.5 217]/Parent 2 0 R/Contents 4 0 R>>\nendobj\n",
       1, 289.5, 217, true},
      {"%PDF\n3 0 obj\n<</Type/Page/MediaBox[10 20 30 60]>>\nendobj\n"
       "5 0 obj\n<</Type/Page/MediaBox[0 0 1 1]/Contents 6 0 R>>\nendobj\n",
       2, 20, 40, false},
      {"%PDF\n1 0 obj\n<</Type/Catalog/Pages 2 0 R>>\nendobj\n", 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pdf);
    const PdfInfo info = InspectPdf(c.pdf);
    EXPECT_EQ(c.pages, info.pages);
    EXPECT_DOUBLE_EQ(c.width, info.width);
    EXPECT_DOUBLE_EQ(c.height, info.height);
    EXPECT_EQ(c.content, info.hasContent);
  }
}

}  // namespace
}  // namespace kolvane
