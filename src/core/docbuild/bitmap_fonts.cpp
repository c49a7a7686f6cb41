/*
 * Finds which bitmap fonts a PostScript page uses. BitmapFontComments reads the font comments into
 * short name and font name pairs, and FontsOn keeps those whose short name the page selects;
 * BitmapFonts does both in one call. A caller with many pages can parse once and call FontsOn for
 * each.
 */
#include "docbuild/bitmap_fonts.h"

#include <algorithm>
#include <cctype>

namespace kolvane {

namespace {

// The cast is needed because std::isalnum is undefined for a negative char, which a byte above 127
// can be.
bool IsNameCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

/// Whether `page` holds `name` as a word of its own, as dvips selects a font: `Fa(text)`.
bool Selects(std::string_view page, std::string_view name) {
  // A hit inside a longer word does not end the search: in "xFa Fa(b)" the one at 1 is refused and
  // the one at 4 accepted.
  for (size_t at = page.find(name); at != std::string_view::npos; at = page.find(name, at + 1)) {
    const size_t end = at + name.size();
    if ((at == 0 || !IsNameCharacter(page[at - 1])) &&
        (end == page.size() || !IsNameCharacter(page[end])))
      return true;
  }
  return false;
}

}  // namespace

// Each dvipsName is a view into `postscript`, so that text must outlive the fonts returned; `name`
// is a copy.
std::vector<BitmapFont> BitmapFontComments(std::string_view postscript) {
  constexpr std::string_view kComment = "%DVIPSBitmapFont: ";
  std::vector<BitmapFont> fonts;
  for (size_t at = postscript.find(kComment); at != std::string_view::npos;
       at = postscript.find(kComment, at + 1)) {
    std::string_view rest = postscript.substr(at + kComment.size());
    rest = rest.substr(0, rest.find('\n'));
    BitmapFont font;
    // "Fa ecrm1000 10 3" gives Fa here and ecrm1000 below; size and count are ignored.
    font.dvipsName = rest.substr(0, rest.find(' '));
    rest.remove_prefix(std::min(rest.size(), rest.find(' ') + 1));  // the font's PostScript name
    font.name = std::string(rest.substr(0, rest.find(' ')));
    if (!font.name.empty()) fonts.push_back(std::move(font));
  }
  return fonts;
}

// Keeps the order of `fonts`, not the page's. Two sizes of one font share a name, so the second is
// dropped.
std::vector<std::string> FontsOn(const std::vector<BitmapFont>& fonts, std::string_view page) {
  std::vector<std::string> names;
  for (const BitmapFont& font : fonts)
    if ((page.empty() || (!font.dvipsName.empty() && Selects(page, font.dvipsName))) &&
        std::find(names.begin(), names.end(), font.name) == names.end())
      names.push_back(font.name);
  return names;
}

std::vector<std::string> BitmapFonts(std::string_view postscript, std::string_view page) {
  return FontsOn(BitmapFontComments(postscript), page);
}

}  // namespace kolvane
