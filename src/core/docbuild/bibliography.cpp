#include "docbuild/bibliography.h"

#include "docbuild/text_lines.h"

namespace kolvane {
namespace {

bool StartsWith(std::string_view line, std::string_view start) {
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
    line = line.substr(0, line.find('}'));
    while (!line.empty()) {
      const size_t comma = line.find(',');
      std::string name(line.substr(0, comma));
      line = comma == std::string_view::npos ? std::string_view() : line.substr(comma + 1);
      if (name.empty()) continue;
      if (name.size() < 4 || name.compare(name.size() - 4, 4, ".bib") != 0) name += ".bib";
      databases.push_back(std::move(name));
    }
  }
  return databases;
}

std::string FirstBibtexError(std::string_view blg) {
  std::string_view previous;
  while (!blg.empty()) {
    const std::string_view line = TakeLine(blg);
    // bibtex points at the place of each error on the line after it, or at its end.
    if (StartsWith(line, "---line ") || StartsWith(line, "---while reading"))
      return std::string(previous);
    if (const size_t at = line.find("---while reading"); at != std::string_view::npos && at > 0)
      return std::string(line.substr(0, at));
    if (const size_t at = line.find("---line "); at != std::string_view::npos && at > 0)
      return std::string(line.substr(0, at));
    previous = line;
  }
  return "";
}

}  // namespace kolvane
