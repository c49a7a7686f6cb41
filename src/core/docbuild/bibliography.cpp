/*
 * Reads what the bibliography and glossary tools need to know out of .aux text and bibtex's log.
 * The functions keep no state: they take the text line by line through TakeLine, which consumes
 * their own view of it, except for Glossaries, which searches the whole text for its command.
 */
#include "docbuild/bibliography.h"

#include <algorithm>

#include "docbuild/text_lines.h"

namespace kolvane {
namespace {

bool StartsWith(std::string_view line, std::string_view start) {
  // substr stops at the line's end, so a line shorter than `start` compares unequal.
  return line.substr(0, start.size()) == start;
}

}  // namespace

bool NeedsBibtex(std::string_view aux, bool master) {
  while (!aux.empty()) {
    const std::string_view line = TakeLine(aux);
    if (StartsWith(line, "\\bibdata{") || (master && StartsWith(line, "\\citation{"))) return true;
  }
  return false;
}

std::string BibtexInput(std::string_view aux) {
  std::string input;
  while (!aux.empty()) {
    const std::string_view line = TakeLine(aux);
    for (std::string_view command : {"\\citation{", "\\bibdata{", "\\bibstyle{"})
      if (StartsWith(line, command)) (input += line) += '\n';
  }
  return input;
}

std::vector<std::string> BibDatabases(std::string_view aux) {
  std::vector<std::string> databases;
  constexpr std::string_view kBibdata = "\\bibdata{";
  while (!aux.empty()) {
    std::string_view line = TakeLine(aux);
    if (!StartsWith(line, kBibdata)) continue;
    line.remove_prefix(kBibdata.size());
    // Without a closing brace the rest of the line is taken. A line \bibdata{refs,books.bib}
    // yields refs.bib and books.bib.
    line = line.substr(0, line.find('}'));
    while (!line.empty()) {
      const size_t comma = line.find(',');
      std::string name(line.substr(0, comma));
      line = comma == std::string_view::npos ? std::string_view() : line.substr(comma + 1);
      if (name.empty()) continue;
      // The length is tested first, as size() - 4 would wrap around for a shorter name.
      if (name.size() < 4 || name.compare(name.size() - 4, 4, ".bib") != 0) name += ".bib";
      databases.push_back(std::move(name));
    }
  }
  return databases;
}

std::string FirstBibtexError(std::string_view blg) {
  // Where the pointer stands on a line of its own, the message is the line before it, so that line
  // is kept.
  std::string_view previous;
  while (!blg.empty()) {
    const std::string_view line = TakeLine(blg);
    // bibtex points at the place of each error on the line after it, or at its end.
    if (StartsWith(line, "---line ") || StartsWith(line, "---while reading"))
      return std::string(previous);
    // Here message and pointer share one line, and the text before the dashes is the message.
    if (const size_t at = line.find("---while reading"); at != std::string_view::npos && at > 0)
      return std::string(line.substr(0, at));
    if (const size_t at = line.find("---line "); at != std::string_view::npos && at > 0)
      return std::string(line.substr(0, at));
    previous = line;
  }
  return "";
}

std::vector<Glossary> Glossaries(std::string_view aux) {
  constexpr std::string_view kNew = "\\@newglossary{";
  // At most 31 ASCII letters and digits, which rules out dots and path separators.
  auto word = [](std::string_view text) {
    return !text.empty() && text.size() < 32 && std::all_of(text.begin(), text.end(), [](char c) {
      return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
  };
  std::vector<Glossary> glossaries;
  // Searching on from at + 1 lets a malformed declaration be passed over without hiding later
  // ones.
  for (size_t at = aux.find(kNew); at != std::string_view::npos; at = aux.find(kNew, at + 1)) {
    // Four braced arguments, on the one line.
    std::vector<std::string_view> fields;
    // Steps back onto the brace that ends kNew, so the first argument is read like the other
    // three.
    size_t start = at + kNew.size() - 1;
    while (fields.size() < 4 && start < aux.size() && aux[start] == '{') {
      // Stopping at a newline keeps an unclosed argument from swallowing the next line. An
      // argument with braces inside ends at the first closing one, and the declaration is then
      // usually dropped for want of four fields.
      const size_t end = aux.find_first_of("}\n", start + 1);
      if (end == std::string_view::npos || aux[end] != '}') break;
      fields.push_back(aux.substr(start + 1, end - start - 1));
      start = end + 1;
    }
    // \@newglossary{main}{glg}{gls}{glo} gives name main, output gls and input glo. The log
    // extension is not kept, so it is not checked.
    if (fields.size() == 4 && word(fields[2]) && word(fields[3]))
      glossaries.push_back(
          {std::string(fields[0]), std::string(fields[2]), std::string(fields[3])});
  }
  return glossaries;
}

}  // namespace kolvane
