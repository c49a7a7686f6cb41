#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "docbuild/types.h"

namespace kolvane {

/// What latexmk's own lines say it ran: "Run number 2 of rule 'pdflatex'", "... of rule 'bibtex
/// main'".
struct LatexmkRuns {
  int pdflatex = 0;
  /// The other tools, each once, in the order of their first run: "bibtex", "makeindex" ...
  std::vector<std::string> tools;
  /// The rules latexmk's error summary names as failed ("bibtex main"), with the exit status
  /// it gives each, in its order.
  std::vector<std::pair<std::string, int>> failed;
  /// The files latexmk did not run a rule for as it finds them nowhere ("I WON'T RUN 'bibtex
  /// main' because I don't find the following files:"), each once: rule and file.
  std::vector<std::pair<std::string, std::string>> notFound;
  std::string listingFor;  // the rule whose missing files the next indented lines name
};

/// Adds one line of latexmk's output to `runs`.
void ReadLatexmkLine(std::string_view line, LatexmkRuns& runs);

/// A line that kolvane's step printed among latexmk's output, as the message it was: "kolvane:
/// warning: TEXT", "kolvane: explain: TEXT", "kolvane: TEXT" (an error), or LaTeX's own
/// "FILE:LINE: TEXT"; nothing for latexmk's and the tools' other lines.
std::optional<BuildMessage> StepMessage(std::string_view line);

}  // namespace kolvane
