#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kolvane {

// dvips falls back to bitmaps for a font it has no Type 1 outlines of, and names each such font
// in a comment of the PostScript's prolog; a page selects a font by dvips's short name for it.

/// One `%DVIPSBitmapFont: Fa NAME SIZE COUNT` comment.
struct BitmapFont {
  std::string_view dvipsName;  // Fa, as the pages select it
  std::string name;            // ecrm1000
};

/// dvips's bitmap-font comments in `postscript`, in order; those without a name are left out.
std::vector<BitmapFont> BitmapFontComments(std::string_view postscript);

/// The names of `fonts` that `page` selects (all of them where `page` is empty), once each.
std::vector<std::string> FontsOn(const std::vector<BitmapFont>& fonts, std::string_view page);

/// The names in dvips's `%DVIPSBitmapFont: Fa NAME SIZE COUNT` comments, once each, of the fonts
/// `page` selects by dvips's name for them (Fa); of every such comment where `page` is empty.
std::vector<std::string> BitmapFonts(std::string_view postscript, std::string_view page = {});

}  // namespace kolvane
