/*
 * Checks BitmapFonts over one shared prolog and a series of page texts, comparing both the names
 * found and their order.
 */
#include "docbuild/bitmap_fonts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kolvane {
namespace {

// A page selects a font by dvips's name for it as a word of its own: `Fa(x)`, not `Fax`.
TEST(BitmapFontsTest, APageNamesTheBitmapFontsItSelects) {
  // Fa and Fc are one font in two sizes, so selecting both must give ecrm1000 once. Fd has a short
  // name but no font name and must never be reported, even on a page that selects it.
  const std::string prolog =
      "%!PS-Adobe-2.0\n%DVIPSBitmapFont: Fa ecrm1000 10 3\n%DVIPSBitmapFont: Fb ecti1000 10 1\n"
      "%DVIPSBitmapFont: Fc ecrm1000 12 2\n%DVIPSBitmapFont: Fd \n%%EndProlog\n";
  struct Case {
    const char* name;
    std::string postscript;
    std::string page;
    std::vector<std::string> fonts;
  } cases[] = {
      {"no page: every font, each once", prolog, "", {"ecrm1000", "ecti1000"}},
      {"one selected", prolog, "1 0 bop 10 20 a Fa(x)p eop", {"ecrm1000"}},
      {"words that merely begin so", prolog, "Fb(y)p 30 40 a(Fax Fa1 xFa)show", {"ecti1000"}},
      {"two sizes of one font", prolog, "Fc(z)p Fa(x)p", {"ecrm1000"}},
      {"in the prolog's order, at the page's ends", prolog, "Fb 1 Fa", {"ecrm1000", "ecti1000"}},
      {"a font of no comment, or of one without a name", prolog, "Fe(x)p Fd(y)p", {}},
      {"no bitmap fonts", "%!PS-Adobe-2.0\n%%EndProlog\n", "Fa(x)p", {}},
      {"a comment at the file's end", "%DVIPSBitmapFont: Fa ecbx1000", "Fa(x)p", {"ecbx1000"}},
  };
  // The row "Fb 1 Fa" puts a short name at each end of the page, where there is no neighbouring
  // character to test, and expects the prolog's order rather than the page's.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.fonts, BitmapFonts(c.postscript, c.page));
  }
}

}  // namespace
}  // namespace kolvane
