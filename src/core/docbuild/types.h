#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace kolvane {

// The plain types every stage of a build shares. This header includes no other of the route's,
// so that the stages rest on it and the facade (build.h) rests on the stages, never the reverse.

/// A box in bp: llx, lly, urx, ury. All zero where it is not known.
using Box = std::array<double, 4>;

/// True when `box` has an area.
inline bool BoxKnown(const Box& box) { return box[2] > box[0] && box[3] > box[1]; }

/// How far a figure's PDF grows past the graphic's own box so that everything drawn shows, in bp.
struct PageMargins {
  double left = 0, bottom = 0, right = 0, top = 0;
};

/// One page of the build run's DVI file and the graphic it holds, as the hook wrote it.
struct PageUse {
  int page = 0;             // 1-based, in shipping order
  int line = 0;             // input line of the \includegraphics
  std::string type;         // graphics type: "eps" or "ps"
  std::string currentFile;  // the source file being read then
  std::string written;      // the name as the document writes it
  std::string resolved;     // the file latex found, relative to the master's directory
  /// The graphic's own box, which its page was cropped to; all 0 when the log did not give it.
  Box box{};
  std::string size;  // the size the document asks for, as TeX wrote it; empty when not given
  int labels = -1;   // the psfrag replacements in force there; -1 where the log did not say
};

enum class BuildStage { kLatex, kDvips, kConverting, kWriting };

/// "latex", "dvips", "converting", "writing".
const char* StageName(BuildStage stage);

/// A line for the user. Front ends add their own prefix to kolvane's own lines; LaTeX's
/// errors are shown as `file:line: message (figure ...)`, as they stand. An explanation says
/// why a tool runs (`kolvane build --explain`), and is shown only where it was asked for.
struct BuildMessage {
  enum class Kind { kLatexError, kError, kWarning, kExplain };
  BuildMessage() = default;
  BuildMessage(Kind kindOf, std::string textOf, std::string figureOf = {})
      : kind(kindOf), text(std::move(textOf)), figure(std::move(figureOf)) {}

  Kind kind = Kind::kError;
  std::string text;
  /// The figure the message concerns, as its FigureReport names its graphic; empty for a
  /// message about the document or the build as a whole.
  std::string figure;
};

enum class FigureOutcome {
  kMade,       // its PDF was written
  kUnchanged,  // its PDF already held these bytes
  kKept,       // a PDF kolvane did not write is in its place
  kFailed,
};

/// What became of one graphic of the document.
struct FigureReport {
  std::string sourceFile;  // the TeX file that uses it first, as latex named it
  int line = 0;            // and the line there
  std::string graphic;     // relative to the master's directory where it lies inside
  std::string pdf;         // its PDF, likewise
  FigureOutcome outcome = FigureOutcome::kFailed;
  std::vector<std::string> messages;  // why it failed, or what to know about it
};

}  // namespace kolvane
