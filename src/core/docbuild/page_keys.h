#pragma once

#include <string>
#include <vector>

#include "docbuild/postscript_split.h"

namespace kolvane {

/// For each page of `ps` (as dvips writes it), the text its PDF depends on: the prolog's
/// procedure sets and set-up as they stand, the page with each of dvips's font names (`Fa`,
/// `Fb`, ...) spelt as the font and size it stands for, and the version of each font the page
/// uses. Not the glyphs a font is cut down to, nor which other fonts the document has: an edit
/// of one label that brings in a glyph or a font leaves the other pages' texts as they were.
/// A prolog with bitmap fonts, or one whose fonts cannot be read so, gives every page the whole
/// prolog before its own text.
std::vector<std::string> PageKeyTexts(const PostScriptPages& ps);

}  // namespace kolvane
