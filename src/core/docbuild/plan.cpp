#include "docbuild/plan.h"

#include <algorithm>
#include <map>
#include <set>
#include <string_view>

#include "docbuild/path_inside.h"
#include "platform/utf8_path.h"

namespace kolvane {
namespace {

namespace fs = std::filesystem;

/// The graphic file latex found for `resolved`: beside the master file, or, when kpathsea found
/// it elsewhere, the file the recorder saw; empty when neither is there.
fs::path SourceFile(const BuildPaths& paths, const std::string& resolved,
                    const std::vector<std::string>& inputs) {
  const fs::path name = FsPath(resolved).lexically_normal();
  const fs::path local = name.is_absolute() ? name : (paths.dir / name).lexically_normal();
  std::error_code ec;
  if (fs::is_regular_file(local, ec)) return local;
  const std::string suffix = "/" + GenericPathText(name);
  for (const std::string& input : inputs)
    if (const std::string generic = GenericPathText(FsPath(input));
        generic.size() > suffix.size() &&
        generic.compare(generic.size() - suffix.size(), suffix.size(), suffix) == 0 &&
        fs::is_regular_file(FsPath(input), ec))
      return FsPath(input);
  return {};
}

/// What the document's epstopdf options make of pdflatex's own conversion of an EPS.
struct Conversion {
  bool epsFirst = false;   // pdflatex takes the EPS before its PDF
  bool elsewhere = false;  // and converts it into a name or place of the document's choosing
};

Conversion ConversionOf(const GraphicsOrder& order) {
  Conversion conversion;
  conversion.epsFirst = order.epsFirst;
  std::string_view options = order.epstopdfOptions;
  while (!options.empty()) {
    const std::string_view option = options.substr(0, options.find(','));
    options.remove_prefix(std::min(options.size(), option.size() + 1));
    if (option == "prepend") conversion.epsFirst = true;
    if (option.substr(0, 7) == "suffix=" || option.substr(0, 7) == "outdir=")
      conversion.elsewhere = true;
  }
  return conversion;
}

}  // namespace

FigureReport FigureReportOf(const PlannedFigure& figure, const BuildPaths& paths) {
  FigureReport report;
  if (!figure.uses.empty()) {
    report.sourceFile = figure.uses.front().currentFile;
    report.line = figure.uses.front().line;
  }
  report.graphic = figure.display;
  report.pdf = TextInside(figure.target, paths.dir);
  return report;
}

std::string GraphicDisplayName(const BuildPaths& paths, const std::string& resolved,
                               const std::vector<std::string>& inputs) {
  fs::path source = SourceFile(paths, resolved, inputs);
  // A file that is not there is named by where latex said it was, as PlanFigures names it.
  if (source.empty()) source = (paths.dir / FsPath(resolved)).lexically_normal();
  return TextInside(source, paths.dir);
}

std::string TargetPdfFor(const std::string& written, const std::string& resolved, bool epsFirst) {
  const fs::path source = FsPath(resolved).lexically_normal();
  if (FsPath(written).extension() == ".eps" || (epsFirst && source.extension() == ".eps"))
    return GenericPathText(source.parent_path() /
                           FsPath(PathText(source.stem()) + "-eps-converted-to.pdf"));
  fs::path base = source;
  // "fig.eps.gz" has two extensions to drop.
  if (base.extension() == ".gz" || base.extension() == ".Z" || base.extension() == ".bz2")
    base.replace_extension();
  base.replace_extension(".pdf");
  return GenericPathText(base);
}

std::vector<PlannedFigure> PlanFigures(const BuildPaths& paths, const LatexLog& log,
                                       const std::vector<std::string>& inputs) {
  std::vector<PlannedFigure> figures;
  std::map<fs::path, size_t> byTarget;
  const Conversion conversion = ConversionOf(log.order);
  std::set<fs::path> read;
  for (const std::string& input : inputs) read.insert(FsPath(input).lexically_normal());
  for (const PageUse& use : log.pages) {
    fs::path source = SourceFile(paths, use.resolved, inputs);
    const bool found = !source.empty();
    if (!found) source = (paths.dir / FsPath(use.resolved)).lexically_normal();
    const std::string targetName = TargetPdfFor(use.written, use.resolved, conversion.epsFirst);
    const fs::path target = source.parent_path() / FsPath(targetName).filename();
    const bool convertedByPdflatex = targetName.ends_with("-eps-converted-to.pdf");
    auto [it, added] = byTarget.emplace(target, figures.size());
    if (added) {
      PlannedFigure figure;
      figure.source = source;
      figure.target = target;
      figure.display = TextInside(source, paths.dir);
      // A name the log gives cut or garbled must not become a PDF somewhere else.
      if (!found)
        figure.failure = "latex named a graphic file that is not there: " + PathText(source);
      else if (!read.contains(source))
        figure.failure = "latex did not read " + PathText(source) +
                         ", which its log names as a graphic; nothing is made of it";
      else if (!InsideResolved(target, paths.dir))
        figure.leftToPdflatex = true;
      else if (convertedByPdflatex && conversion.elsewhere)
        figure.failure =
            "pdflatex converts this EPS itself, and the document's epstopdf options (suffix=, "
            "outdir=) put the result where kolvane cannot know it; without them kolvane's PDF "
            "is used";
      figures.push_back(std::move(figure));
    }
    figures[it->second].uses.push_back(use);
  }
  // Labels to typeset need kolvane's PDF, which it writes inside the document only.
  for (PlannedFigure& figure : figures) {
    if (!figure.leftToPdflatex) continue;
    if (std::any_of(figure.uses.begin(), figure.uses.end(),
                    [](const PageUse& use) { return use.labels != 0; })) {
      figure.leftToPdflatex = false;
      figure.failure =
          "it lies outside the document, where kolvane writes no PDF, and psfrag replacements "
          "are in force for it: copy it into the document's folder";
    }
  }
  // A graphic latex found no file of counts with the rest, and fails; its use has no page.
  std::vector<std::string> missingSeen;
  for (const MissingGraphic& missing : log.missing) {
    if (std::find(missingSeen.begin(), missingSeen.end(), missing.written) != missingSeen.end())
      continue;
    missingSeen.push_back(missing.written);
    PlannedFigure figure;
    figure.display = missing.written;
    PageUse use;
    use.line = missing.line;
    use.currentFile = missing.currentFile;
    use.written = missing.written;
    figure.uses.push_back(use);
    figure.failure = "latex found no file of that name (" +
                     (missing.currentFile.empty() ? "" : missing.currentFile + ":") +
                     std::to_string(missing.line) + ")";
    figures.push_back(std::move(figure));
  }
  // A LaTeX error while a graphic was typeset spoils that graphic's page.
  for (const LogError& error : log.errors)
    for (PlannedFigure& figure : figures)
      if (!error.figure.empty() && figure.failure.empty() &&
          FsPath(error.figure).lexically_normal() == FsPath(figure.display).lexically_normal())
        figure.failure = "a LaTeX error in this figure (see above)";
  return figures;
}

}  // namespace kolvane
