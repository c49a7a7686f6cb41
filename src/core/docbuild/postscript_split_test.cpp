/*
 * Checks that a DSC file is cut only at its own page comments and that the pieces, joined again,
 * give back the same bytes. The first test takes a two-page file with an embedded graphic through
 * SplitPostScript and on to PostScriptChunk; the second gives a file without pages, all of which
 * must land in the prolog.
 */
#include "docbuild/postscript_split.h"

#include <gtest/gtest.h>

namespace kolvane {
namespace {

TEST(PostScriptSplitTest, PagesOfEmbeddedGraphicsDoNotCount) {
  // The graphic between %%BeginDocument and %%EndDocument brings its own %%Page: and %%Trailer,
  // which must stay inside the first page and not end it.
  const std::string ps =
      "%!PS-Adobe-2.0\n%%Pages: 2\n%%EndProlog\n"
      "%%Page: 1 1\nTeXDict begin 1 0 bop\n"
      "%%BeginDocument: figs/a.eps\n%%Page: 1 1\n%%Trailer\n%%EndDocument\n"
      "eop end\n"
      "%%Page: 2 2\nTeXDict begin 2 1 bop eop end\n"
      "%%Trailer\nuserdict /end-hook known{end-hook}if\n%%EOF\n";
  const PostScriptPages split = SplitPostScript(ps);
  EXPECT_EQ("%!PS-Adobe-2.0\n%%Pages: 2\n%%EndProlog\n", split.prolog);
  ASSERT_EQ(2u, split.pages.size());
  EXPECT_EQ(
      "%%Page: 1 1\nTeXDict begin 1 0 bop\n%%BeginDocument: figs/a.eps\n%%Page: 1 1\n"
      "%%Trailer\n%%EndDocument\neop end\n",
      split.pages[0]);
  EXPECT_EQ("%%Page: 2 2\nTeXDict begin 2 1 bop eop end\n", split.pages[1]);
  EXPECT_EQ("%%Trailer\nuserdict /end-hook known{end-hook}if\n%%EOF\n", split.trailer);

  EXPECT_EQ(std::string(split.prolog) + std::string(split.pages[1]) + std::string(split.trailer),
            PostScriptChunk(split, 1, 2));
  EXPECT_EQ(ps, PostScriptChunk(split, 0, 2));
  // The callback gets the 0-based index, so the page labelled 2 is given "/page 1 def". Its text
  // has no line end, yet the chunk must hold one after it.
  EXPECT_EQ(std::string(split.prolog) +
                "%%Page: 2 2\n/page 1 def\nTeXDict begin 2 1 bop eop end\n" +
                std::string(split.trailer),
            PostScriptChunk(split, 1, 2,
                            [](size_t page) { return "/page " + std::to_string(page) + " def"; }));
}

TEST(PostScriptSplitTest, NoPages) {
  const PostScriptPages split = SplitPostScript("%!PS\n%%EOF\n");
  EXPECT_TRUE(split.pages.empty());
  EXPECT_EQ("%!PS\n%%EOF\n", split.prolog);
}

}  // namespace
}  // namespace kolvane
