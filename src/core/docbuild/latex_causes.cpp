/*
 * Turns a parsed latex log into advice for the user. KnownCauses tries each error, in the log's
 * order, against the psfrag check and the missing-package check, then adds at most one sentence
 * about commands latex refused to run. Messages are matched by their exact wording, so an error
 * worded otherwise adds nothing.
 */
#include "docbuild/latex_causes.h"

#include <algorithm>
#include <string_view>

namespace kolvane {
namespace {

/// The Debian packages of the LaTeX packages a thesis most often lacks.
struct PackageHome {
  std::string_view file;
  std::string_view debian;
};
// Looked up by exact file name. A file that is not listed still gets its advice, with an apt-file
// search in place of the Debian package.
constexpr PackageHome kPackageHomes[] = {
    {"psfrag.sty", "texlive-latex-recommended"},
    {"siunitx.sty", "texlive-science"},
    {"tikz.sty", "texlive-pictures"},
    {"pgfplots.sty", "texlive-pictures"},
    {"mwe.sty", "texlive-latex-extra"},
    {"minted.sty", "texlive-latex-extra"},
    {"biblatex.sty", "texlive-bibtex-extra"},
    {"pstricks.sty", "texlive-pstricks"},
    {"amsmath.sty", "texlive-latex-base"},
    {"babel.sty", "texlive-latex-base"},
};

/// "File `NAME' not found." of a package or class, NAME; "" for any other message.
std::string MissingPackageFile(std::string_view message) {
  // The start holds no apostrophe and the end begins with one, so the two cannot overlap in a
  // message that passes both tests, and the length computed below cannot wrap around.
  constexpr std::string_view kStart = "LaTeX Error: File `", kEnd = "' not found.";
  if (!message.starts_with(kStart) || !message.ends_with(kEnd)) return "";
  const std::string_view file =
      message.substr(kStart.size(), message.size() - kStart.size() - kEnd.size());
  // The same message reports a missing graphic or \input file, such as `plot' or `gen.tex'; the
  // ending tells these from packages and classes.
  return file.ends_with(".sty") || file.ends_with(".cls") ? std::string(file) : "";
}

/// Whether TeX stopped right after reading `\psfrag` (or one of its commands) undefined.
bool PsfragUndefined(const LogError& error) {
  if (error.message != "Undefined control sequence.") return false;
  // The context ends where TeX stopped, so its last backslash begins the undefined command. "l.9
  // \psfragscanon" counts by its prefix, while "l.9 \psfrag{x}{\foo" does not, because \foo comes
  // last.
  const size_t slash = error.context.rfind('\\');
  return slash != std::string::npos &&
         std::string_view(error.context).substr(slash).starts_with("\\psfrag");
}

}  // namespace

std::vector<std::string> KnownCauses(const LatexLog& log) {
  std::vector<std::string> causes;
  // Compares finished sentences: \psfrag undefined on ten lines gives one cause, two different
  // missing packages give two.
  auto add = [&causes](std::string cause) {
    if (std::find(causes.begin(), causes.end(), cause) == causes.end())
      causes.push_back(std::move(cause));
  };
  for (const LogError& error : log.errors) {
    if (PsfragUndefined(error))
      add("the document uses \\psfrag but does not load psfrag: add \\usepackage{psfrag} to its "
          "preamble, after \\usepackage{graphicx}");
    // preview.sty is kolvane's own need, said as such (MissingSetup).
    if (const std::string file = MissingPackageFile(error.message);
        !file.empty() && file != "preview.sty") {
      const auto home = std::find_if(std::begin(kPackageHomes), std::end(kPackageHomes),
                                     [&file](const PackageHome& h) { return h.file == file; });
      add("latex cannot find " + file + ": install the TeX package that brings it (Debian: " +
          (home != std::end(kPackageHomes) ? std::string(home->debian)
                                           : "apt-file search " + file + " names it") +
          ")");
    }
  }
  // All refused commands share one sentence, which quotes the first and counts the rest. One
  // command adds no bracket, two add "(and 1 more command)" and three add "(and 2 more commands)",
  // hence the separate tests for more than one and more than two.
  if (!log.refusedCommands.empty())
    add("the document runs `" + log.refusedCommands.front() + "` by \\write18" +
        (log.refusedCommands.size() > 1
             ? " (and " + std::to_string(log.refusedCommands.size() - 1) +
                   (log.refusedCommands.size() > 2 ? " more commands)" : " more command)")
             : "") +
        ", which latex did not run: kolvane build --shell-escape runs " +
        (log.refusedCommands.size() > 1 ? "them" : "it") + ", for a document you trust");
  return causes;
}

}  // namespace kolvane
