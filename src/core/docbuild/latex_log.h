#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "docbuild/types.h"

namespace kolvane {

/// A LaTeX error as `file:line: message`, with the graphic being typeset when it happened.
struct LogError {
  std::string file;  // as latex printed it, "./" removed
  int line = 0;      // 0 when latex gave none
  std::string message;
  std::string figure;  // the resolved graphic, or empty
  /// For an error TeX gave after "Runaway argument?" (or text, definition, preamble): the
  /// runaway tokens as TeX showed them. Where the file ended first, `file` is the file that
  /// ended and `line` 0: TeX names no place, and the argument's start must be looked for.
  std::string runaway;
  /// TeX's context line, "l.9 \psfrag": the source line up to where TeX stopped reading.
  std::string context;
};

/// A graphic the document includes that latex found no file of.
struct MissingGraphic {
  std::string written;  // as the document writes it
  std::string currentFile;
  int line = 0;
};

/// How pdflatex will find the document's EPS graphics.
struct GraphicsOrder {
  /// pdflatex takes an EPS before a PDF of the same name and converts it itself (epstopdf).
  bool epsFirst = false;
  /// epstopdf's options as the document gave them, comma-separated.
  std::string epstopdfOptions;
};

/// A `\ref` or `\cite` that latex found no definition of, and the graphic being typeset then.
struct UndefinedName {
  std::string kind;  // "Reference" or "Citation", as LaTeX's warning says
  std::string name;
  int line = 0;
  std::string figure;  // the resolved graphic, or empty
};

struct LatexLog {
  std::vector<PageUse> pages;
  std::vector<MissingGraphic> missing;
  std::vector<LogError> errors;
  std::vector<UndefinedName> undefined;
  /// Graphics passed over because DVI mode cannot show them.
  std::vector<std::string> skipped;
  GraphicsOrder order;
  /// The document loads kolvane's companion package.
  bool companion = false;
  /// The key of each use of a graphic, in order, as written ("unknown" where there is none).
  std::vector<std::string> keys;
  /// latex stopped before the end of the document (emergency stop, fatal error).
  bool stoppedEarly = false;
  /// The innermost file latex had open at the log's end, as it named it ("./" removed): the
  /// one it was reading when it stopped. Empty when none is known.
  std::string reading;
  /// The commands the document gave \write18 that latex did not run (shell escape off).
  std::vector<std::string> refusedCommands;
};

/// Reads a log written with -file-line-error and an unlimited line length.
LatexLog ParseLatexLog(std::string_view log);

/// The error as the command line prints it: `file:line: message`, or `file: message` where the
/// line is not known; TeX's context line below it where there is one.
std::string FormatError(const LogError& error);

}  // namespace kolvane
