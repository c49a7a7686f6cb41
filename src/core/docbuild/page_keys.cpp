#include "docbuild/page_keys.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <string_view>

namespace kolvane {
namespace {

bool IsLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool IsSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

struct Fonts {
  std::string rest;                             // the prolog without fonts and font names
  std::map<std::string, std::string> names;     // dvips's font name -> "FONT SIZE"
  std::map<std::string, std::string> versions;  // FONT -> its header comments
};

/// The prolog's `%%BeginFont:` sections taken out, each kept by its header comments only.
std::string WithoutFontPrograms(std::string_view prolog,
                                std::map<std::string, std::string>& versions) {
  constexpr std::string_view kBegin = "%%BeginFont: ", kEnd = "%%EndFont";
  std::string rest;
  size_t at = 0;
  for (size_t begin = prolog.find(kBegin); begin != std::string_view::npos;
       begin = prolog.find(kBegin, at)) {
    const size_t end = prolog.find(kEnd, begin);
    if (end == std::string_view::npos) break;
    const std::string_view font = prolog.substr(begin, end - begin);
    const size_t nameEnd = font.find('\n');
    const std::string name(font.substr(kBegin.size(), nameEnd - kBegin.size()));
    const size_t comments = font.find("%%EndComments");
    versions[name] = std::string(font.substr(
        0, comments == std::string_view::npos ? std::min(font.size(), nameEnd) : comments));
    rest.append(prolog.substr(at, begin - at));
    at = end + kEnd.size();
    while (at < prolog.size() && IsSpace(prolog[at])) ++at;  // as many fonts, as much space
  }
  rest.append(prolog.substr(at));
  return rest;
}

/// The last whitespace-separated word of `text` before `end`, and where it begins.
std::string_view WordBefore(std::string_view text, size_t& end) {
  while (end > 0 && IsSpace(text[end - 1])) --end;
  size_t begin = end;
  while (begin > 0 && !IsSpace(text[begin - 1])) --begin;
  const std::string_view word = text.substr(begin, end - begin);
  end = begin;
  return word;
}

/// dvips names each font at each size once, after `@start`, as `/Fa <widths>{}<count> <size>
/// /FONT rf`; the widths list the glyphs the whole document uses. Those statements are taken out
/// of the prolog's text, which is kept in `rest`.
std::optional<Fonts> ReadFonts(std::string_view prolog) {
  Fonts fonts;
  const std::string withoutPrograms = WithoutFontPrograms(prolog, fonts.versions);
  const std::string_view text = withoutPrograms;
  const size_t defsBegin = text.rfind("@start");
  const size_t defsEnd =
      text.find("%%EndProlog", defsBegin == std::string_view::npos ? 0 : defsBegin);
  if (defsBegin == std::string_view::npos || defsEnd == std::string_view::npos) {
    fonts.rest = withoutPrograms;
    return fonts;
  }
  size_t at = 0;
  for (size_t start = text.find("/F", defsBegin);
       start != std::string_view::npos && start < defsEnd; start = text.find("/F", at)) {
    size_t nameEnd = start + 2;
    while (nameEnd < text.size() && IsLetter(text[nameEnd])) ++nameEnd;
    if (nameEnd == start + 2 || nameEnd >= defsEnd || !IsSpace(text[nameEnd])) return std::nullopt;
    // The statement ends at the word `rf`, which dvips may put on a line of its own.
    size_t rf = text.find("rf", nameEnd);
    while (rf != std::string_view::npos &&
           (!IsSpace(text[rf - 1]) || (rf + 2 < text.size() && !IsSpace(text[rf + 2]))))
      rf = text.find("rf", rf + 1);
    if (rf == std::string_view::npos || rf > defsEnd) return std::nullopt;
    // The widths, then the size and the font's own name: one more name would be another form.
    const std::string_view statement = text.substr(start, rf - start);
    if (std::count(statement.begin() + 1, statement.end(), '/') != 1) return std::nullopt;
    size_t end = statement.size();
    const std::string_view font = WordBefore(statement, end);
    const std::string_view size = WordBefore(statement, end);
    if (font.size() < 2 || font.front() != '/' || size.empty()) return std::nullopt;
    fonts.names[std::string(text.substr(start + 1, nameEnd - start - 1))] =
        std::string(font.substr(1)) + " " + std::string(size);
    fonts.rest.append(text.substr(at, start - at));
    at = rf + 2;
    while (at < text.size() && IsSpace(text[at])) ++at;
  }
  fonts.rest.append(text.substr(at));
  return fonts;
}

/// `page` with dvips's font names spelt out, then the versions of the fonts it names.
std::string SpeltOut(std::string_view page, const Fonts& fonts) {
  std::string text, versions;
  std::vector<std::string> seen;
  size_t at = 0;
  for (size_t i = 0; i < page.size(); ++i) {
    if (page[i] != 'F' || (i > 0 && IsLetter(page[i - 1]))) continue;
    size_t end = i + 1;
    while (end < page.size() && IsLetter(page[end])) ++end;
    const auto font = fonts.names.find(std::string(page.substr(i, end - i)));
    if (font == fonts.names.end()) continue;
    text.append(page.substr(at, i - at)).append("{").append(font->second).append("}");
    at = end;
    if (std::find(seen.begin(), seen.end(), font->first) == seen.end()) {
      seen.push_back(font->first);
      const std::string family = font->second.substr(0, font->second.find(' '));
      const auto version = fonts.versions.find(family);
      versions.append(font->second).append(":");
      if (version != fonts.versions.end()) versions.append(version->second);
      versions.append("\n");
    }
    i = end - 1;
  }
  text.append(page.substr(at));
  return text + "\n" + versions;
}

/// `prolog` without the comments before its first procedure set: when it was made, the fonts
/// of the whole document, dvips's own command line. None of them is drawn.
std::string WithoutHeaderComments(std::string_view prolog) {
  const size_t body = prolog.find("\n%%BeginProcSet");
  std::string text;
  size_t at = 0;
  while (at < prolog.size() && at <= body) {
    const size_t end = std::min(prolog.find('\n', at), prolog.size());
    if (prolog[at] != '%') text.append(prolog.substr(at, end + 1 - at));
    at = end + 1;
  }
  if (at < prolog.size()) text.append(prolog.substr(at));
  return text;
}

}  // namespace

std::vector<std::string> PageKeyTexts(const PostScriptPages& ps) {
  const std::string prolog = WithoutHeaderComments(ps.prolog);
  std::vector<std::string> texts;
  std::optional<Fonts> fonts;
  // A bitmap font's glyphs are drawn in the prolog itself, cut to what the document uses.
  if (ps.prolog.find("%DVIPSBitmapFont") == std::string_view::npos) fonts = ReadFonts(prolog);
  for (std::string_view page : ps.pages)
    texts.push_back(fonts ? fonts->rest + "\n%%Page\n" + SpeltOut(page, *fonts)
                          : prolog + "\n%%Page\n" + std::string(page));
  return texts;
}

}  // namespace kolvane
