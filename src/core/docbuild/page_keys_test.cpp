/*
 * Builds small PostScript files in the form dvips gives them and compares the key texts of their
 * pages before and after a change. DvipsFile assembles the file from the parts a test varies, and
 * Keys passes it through SplitPostScript and PageKeyTexts. Equal texts let a page keep its cached
 * PDF, different ones have it converted again, so the tests check both outcomes and the fallback
 * to the whole prolog.
 */
#include "docbuild/page_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

namespace kolvane {
namespace {

/// A PostScript file as dvips writes it: two Type 1 fonts cut to the glyphs `glyphs`, the
/// font names `defs`, and the pages `pages`.
std::string DvipsFile(const std::string& defs, const std::string& pages,
                      const std::string& glyphs = "a b c", const std::string& date = "Sun Dec 20",
                      const std::string& procset = "/TeXDict 300 dict def",
                      const std::string& cmrVersion = "003.002") {
  // `glyphs` stands after `%%EndComments`, in the part cut out of the prolog; `cmrVersion` stands
  // before it, in the comments kept as the font's version. `defs` must lie between `@start` and
  // `%%EndProlog`, where font names are looked for.
  return "%!PS-Adobe-2.0\n%%Creator: dvips(k) 2022.1\n%%CreationDate: " + date +
         "\n%%BeginProcSet: tex.pro 0 0\n" + procset +
         "\n%%EndProcSet\n"
         "%%BeginFont: CMR10\n%!PS-AdobeFont-1.0: CMR10 " +
         cmrVersion + "\n%%EndComments\n/CharStrings " + glyphs +
         "\n%%EndFont \n"
         "%%BeginFont: CMBX10\n%!PS-AdobeFont-1.0: CMBX10 003.002\n%%EndComments\n"
         "/CharStrings " +
         glyphs +
         "\n%%EndFont \n"
         "TeXDict begin 40258437 52099151 1000 600 600\n(main.dvi)\n@start " +
         defs + " end\n%%EndProlog\n%%BeginSetup\nTeXDict begin end\n%%EndSetup\n" + pages +
         "%%Trailer\nend\n%%EOF\n";
}

const std::string kDefs =
    "/Fa 139[41 5[58{}11 90.9091 /CMBX10 rf /Fb 135[48 1[48\n12[{}35 "
    "90.9091 /CMR10 rf";
const std::string kPages =
    "%%Page: 1 1\nTeXDict begin 1 0 bop Fb(alpha)p eop end\n"
    "%%Page: 2 2\nTeXDict begin 2 1 bop Fa(beta)p Fb(x)p eop end\n";

std::vector<std::string> Keys(const std::string& ps) { return PageKeyTexts(SplitPostScript(ps)); }

// Page 1 says `Fb` before and `Fc` after, yet both are spelt `{CMR10 90.9091}(alpha)`. The new
// date goes with the header comments and the new glyph with the font programs.
TEST(PageKeysTest, AnotherPagesGlyphsOrFontsLeaveAPageAlone) {
  const auto before = Keys(DvipsFile(kDefs, kPages));
  ASSERT_EQ(2u, before.size());
  // Page 2 now sets a bold label with a new glyph and a new font, which dvips names first, so
  // that the names of the others move on by one; the run is another day's.
  const auto after = Keys(DvipsFile(
      "/Fa 100[50{}2 90.9091 /CMMI10 rf /Fb 139[41 5[58 3[7{}12 90.9091 /CMBX10 rf /Fc 135[48 "
      "1[48\n12[{}35 90.9091 /CMR10 rf",
      "%%Page: 1 1\nTeXDict begin 1 0 bop Fc(alpha)p eop end\n"
      "%%Page: 2 2\nTeXDict begin 2 1 bop Fb(betaz)p Fa(y)p Fc(x)p eop end\n",
      "a b c z", "Mon Dec 21"));
  ASSERT_EQ(2u, after.size());
  EXPECT_EQ(before[0], after[0]);
  EXPECT_NE(before[1], after[1]);
}

TEST(PageKeysTest, WhatAPageDependsOnChangesItsKey) {
  const auto base = Keys(DvipsFile(kDefs, kPages));
  const struct {
    const char* name;
    std::string ps;
  } cases[] = {
      {"a procedure set", DvipsFile(kDefs, kPages, "a b c", "Sun Dec 20", "/TeXDict 301 dict def")},
      {"the version of its font",
       DvipsFile(kDefs, kPages, "a b c", "Sun Dec 20", "/TeXDict 300 dict def", "003.003")},
      {"the size of its font",
       DvipsFile("/Fa 139[41 5[58{}11 90.9091 /CMBX10 rf /Fb 135[48 1[48\n12[{}35 100 /CMR10 rf",
                 kPages)},
      {"its own text", DvipsFile(kDefs,
                                 "%%Page: 1 1\nTeXDict begin 1 0 bop Fb(alphb)p eop end\n"
                                 "%%Page: 2 2\nTeXDict begin 2 1 bop Fa(beta)p Fb(x)p eop end\n")},
  };
  // Page 1 uses CMR10 alone, so the size and version cases have to change that font to show in its
  // text.
  for (const auto& c : cases) EXPECT_NE(base[0], Keys(c.ps)[0]) << c.name;
}

TEST(PageKeysTest, BitmapFontsOrFontNamesOfAnUnknownFormKeepTheWholeProlog) {
  const std::string bitmap = "%DVIPSBitmapFont: Fa ecrm1000 10 3\n";
  // `/CMBX10 /Extra` puts two names before `rf` where one is expected, so ReadFonts gives up on
  // the whole prolog.
  const std::string odd = "/Fa 139[41{}11 90.9091 /CMBX10 /Extra rf /Fb 1[2{}1 90.9091 /CMR10 rf";
  for (const auto& [name, defs, marker] : {std::tuple{"bitmap fonts", kDefs, bitmap},
                                           std::tuple{"an unknown form", odd, std::string()}}) {
    std::string ps = DvipsFile(defs, kPages);
    // The marker lands among the header comments, which the key text drops; it still counts
    // because PageKeyTexts looks for it in the prolog as split.
    ps.insert(ps.find("%%BeginProcSet"), marker);
    std::string moreGlyphs = DvipsFile(defs, kPages, "a b c z");
    moreGlyphs.insert(moreGlyphs.find("%%BeginProcSet"), marker);
    // The added glyph can show only through the whole prolog: with the fonts read, both texts
    // would be equal.
    EXPECT_NE(Keys(ps)[0], Keys(moreGlyphs)[0]) << name;
  }
}

}  // namespace
}  // namespace kolvane
