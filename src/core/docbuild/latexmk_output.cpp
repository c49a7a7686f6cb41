/*
 * Reads latexmk's output a line at a time, in two independent ways. ReadLatexmkLine gathers what
 * ran, what failed and which files were missing into a LatexmkRuns; it needs the lines in order,
 * since listingFor carries an open list of missing files from one call to the next. StepMessage
 * keeps no state and judges each line alone.
 */
#include "docbuild/latexmk_output.h"

#include <algorithm>
#include <cctype>

namespace kolvane {
namespace {

// substr cuts the length to what is there, so a text shorter than `start` just compares unequal.
bool StartsWith(std::string_view text, std::string_view start) {
  return text.substr(0, start.size()) == start;
}

/// The rule's name in "... of rule 'NAME'...", or empty.
std::string_view QuotedRule(std::string_view line, std::string_view before) {
  const size_t at = line.find(before);
  if (at == std::string_view::npos) return {};
  std::string_view rule = line.substr(at + before.size());
  const size_t end = rule.find('\'');
  return end == std::string_view::npos ? std::string_view() : rule.substr(0, end);
}

/// "FILE:LINE: " at the start of `line`, as pdflatex's -file-line-error writes an error.
bool IsFileLineError(std::string_view line) {
  const size_t colon = line.find(": ");
  if (colon == std::string_view::npos || colon == 0) return false;
  const std::string_view place = line.substr(0, colon);
  // The last colon parts file from number, so a drive letter's colon stays with the file:
  // "C:/a.tex:12" gives 12.
  const size_t lineNumber = place.rfind(':');
  if (lineNumber == std::string_view::npos || lineNumber == 0 || lineNumber + 1 == place.size())
    return false;
  // A file part with a blank does not count: "chap/a b.tex:12: ..." is no error line here.
  if (place.substr(0, lineNumber).find(' ') != std::string_view::npos) return false;
  return std::all_of(place.begin() + static_cast<std::ptrdiff_t>(lineNumber) + 1, place.end(),
                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
}

}  // namespace

void ReadLatexmkLine(std::string_view line, LatexmkRuns& runs) {
  // While a list is open, an indented line is a file of listingFor's rule. The first line without
  // the indent closes the list and goes on to the checks below, as it may itself report a run or
  // open another list.
  if (!runs.listingFor.empty()) {
    if (StartsWith(line, "  ")) {
      const size_t start = line.find_first_not_of(' ');
      std::pair<std::string, std::string> missing(runs.listingFor, std::string(line.substr(start)));
      if (std::find(runs.notFound.begin(), runs.notFound.end(), missing) == runs.notFound.end())
        runs.notFound.push_back(std::move(missing));
      return;
    }
    runs.listingFor.clear();
  }
  // Some lines come with this prefix and some without; both then take the same path.
  if (StartsWith(line, "Latexmk: ")) line.remove_prefix(9);
  if (const std::string_view rule = QuotedRule(line, "I WON'T RUN '"); !rule.empty()) {
    runs.listingFor = std::string(rule);
    return;
  }
  if (StartsWith(line, "Run number ")) {
    const std::string_view rule = QuotedRule(line, " of rule '");
    if (rule.empty()) return;
    // "bibtex main" gives "bibtex"; a rule without a blank is taken whole, as find then returns
    // npos.
    const std::string tool(rule.substr(0, rule.find(' ')));
    if (tool == "pdflatex" || tool == "latex") {
      ++runs.pdflatex;
    } else if (std::find(runs.tools.begin(), runs.tools.end(), tool) == runs.tools.end()) {
      runs.tools.push_back(tool);
    }
    return;
  }
  // The error summary: "  bibtex main: Command for 'bibtex main' gave return code 2".
  constexpr std::string_view kCode = "gave return code ";
  // These lines are indented too, so they get here only once the summary's unindented heading has
  // closed a list left open.
  if (const std::string_view rule = QuotedRule(line, "Command for '"); !rule.empty())
    if (const size_t at = line.find(kCode); at != std::string_view::npos) {
      int code = 0;
      for (char c : line.substr(at + kCode.size())) {
        if (c < '0' || c > '9') break;
        code = code * 10 + (c - '0');
      }
      runs.failed.emplace_back(std::string(rule), code);
    }
}

std::optional<BuildMessage> StepMessage(std::string_view line) {
  constexpr std::string_view kOwn = "kolvane: ";
  if (StartsWith(line, kOwn)) {
    line.remove_prefix(kOwn.size());
    for (const auto& [prefix, kind] :
         {std::pair{std::string_view("warning: "), BuildMessage::Kind::kWarning},
          std::pair{std::string_view("explain: "), BuildMessage::Kind::kExplain}})
      if (StartsWith(line, prefix))
        return BuildMessage{kind, std::string(line.substr(prefix.size()))};
    return BuildMessage{BuildMessage::Kind::kError, std::string(line)};
  }
  // The place stays in the text, unlike kolvane's own prefixes, which are cut off above.
  if (IsFileLineError(line))
    return BuildMessage{BuildMessage::Kind::kLatexError, std::string(line)};
  return std::nullopt;
}

}  // namespace kolvane
