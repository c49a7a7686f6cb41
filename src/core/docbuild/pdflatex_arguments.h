#pragma once

#include <string>
#include <vector>

namespace kolvane {

/// What latexmk hands its `$pdflatex` (`%O %S`: pdflatex's options, then the master file), read
/// by the step that runs in pdflatex's place. The options the step gives pdflatex itself
/// (`-recorder`, `-file-line-error`, `-jobname`, `-interaction`) are taken out; the rest goes on
/// to pdflatex as given.
struct PdflatexArguments {
  std::string master;                // the first argument that is no option
  std::vector<std::string> options;  // for pdflatex, in their order, before the master
  std::vector<std::string> after;    // after the master: for pdflatex, after it
  std::string interaction;           // -interaction's value; empty: not given
  std::string jobname;               // -jobname's value; empty: not given
  /// Where pdflatex writes its .log, .fls and .aux files: -aux-directory's value (MiKTeX's),
  /// else -output-directory's; empty: none given. Both stay among `options` too.
  std::string auxDir;
};

/// Reads `args` (pdflatex takes an option with one dash or two, its value after `=` or as the
/// next argument); false, with `error`, where no master file is named or an option lacks its
/// value.
bool ParsePdflatexArguments(const std::vector<std::string>& args, PdflatexArguments& parsed,
                            std::string& error);

}  // namespace kolvane
