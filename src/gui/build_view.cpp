/*
 * Turns the build's stages, results and figure reports into status texts, gauge values and gallery
 * records, and keeps no state between calls. BuildStatus and BuildPercent take the same stage and
 * counts, so one progress report can feed both, while BuildOutcome and TypesetOutcome word the end
 * of a run. GalleryFigureOf derives two forms of a name: an absolute path for opening the file and
 * a shorter one for display.
 */
#include "build_view.h"

#include <QStringList>

#include "qt_strings.h"

namespace kolvane {
namespace {

// The switch has no default label, so a compiler can warn when an outcome is added; a value that
// matches no case counts as failed.
FigureState StateOf(FigureOutcome outcome) {
  switch (outcome) {
    case FigureOutcome::kMade:
      return FigureState::kMade;
    case FigureOutcome::kUnchanged:
      return FigureState::kUnchanged;
    case FigureOutcome::kKept:
      return FigureState::kKept;
    case FigureOutcome::kFailed:
      break;
  }
  return FigureState::kFailed;
}

}  // namespace

QString BuildStatus(BuildStage stage, int done, int total) {
  switch (stage) {
    case BuildStage::kLatex:
      return QStringLiteral("Building: latex...");
    case BuildStage::kDvips:
      return QStringLiteral("Building: dvips...");
    case BuildStage::kConverting:
      return QStringLiteral("Building: Ghostscript on %1 figures...").arg(total);
    case BuildStage::kWriting:
      return QStringLiteral("Building: %1 of %2 figure PDFs written").arg(done).arg(total);
  }
  return {};
}

int BuildPercent(BuildStage stage, int done, int total) {
  switch (stage) {
    case BuildStage::kLatex:
      return 0;
    case BuildStage::kDvips:
      return 30;
    case BuildStage::kConverting:
      return 40;
    case BuildStage::kWriting:
      // Writing fills the upper half of the gauge: 3 of 5 gives 50 + 150 / 5 = 80. Multiplying
      // first matters, as the integer division 3 / 5 would give 0. A total of zero stays at 50.
      return total > 0 ? 50 + 50 * done / total : 50;
  }
  return 0;
}

QString BuildOutcome(const BuildResult& result) {
  // Tested first, so a stopped build shows no counts.
  if (result.cancelled) return QStringLiteral("Build stopped.");
  QString status = QStringLiteral("%1 of %2 figures made.").arg(result.made).arg(result.total);
  if (result.upToDate) status = QStringLiteral("Nothing changed since the last build: ") + status;
  if (!result.ok) status += QStringLiteral(" See Log.");
  return status;
}

QString TypesetOutcome(const TypesetResult& result, const QString& pdfName) {
  if (result.figures.cancelled) return QStringLiteral("Typesetting stopped.");
  const QString figures =
      QStringLiteral("%1 of %2 figures made.").arg(result.figures.made).arg(result.figures.total);
  // Tested before upToDate, so a document that was not typeset is never reported as up to date.
  if (!result.typeset) return QStringLiteral("%1 not typeset: see Log. ").arg(pdfName) + figures;
  if (result.upToDate) return QStringLiteral("%1 up to date; ").arg(pdfName) + figures;
  return QStringLiteral("%1 typeset (%2 pdflatex run%3); ")
             .arg(pdfName)
             .arg(result.passes)
             .arg(result.passes == 1 ? QString() : QStringLiteral("s")) +
         figures;
}

QString FailedFigureError(const QStringList& latexErrors, const QString& reported) {
  QStringList lines = latexErrors;
  if (!reported.isEmpty()) {
    QString said = reported;
    if (latexErrors.isEmpty())
      said.replace(QStringLiteral("(see above)"), QStringLiteral("(see Log)"));
    lines.append(said);
  }
  return lines.join(QLatin1Char('\n'));
}

GalleryFigure GalleryFigureOf(const FigureReport& report, const QDir& dir) {
  GalleryFigure figure;
  figure.graphic = FromLocal8Bit(report.graphic);
  if (!report.sourceFile.empty()) {
    const QString source = QDir::cleanPath(FromLocal8Bit(report.sourceFile));
    figure.sourcePath = QDir::cleanPath(dir.absoluteFilePath(source));
    figure.line = report.line;
    // As the document wrote it; an absolute name only where it lies outside the document.
    figure.source = source;
    // With `dir` at /d, the source /d/chap/one.tex becomes chap/one.tex, while /e/x.tex would
    // become ../e/x.tex and so keeps its absolute name. A name that was relative to begin with is
    // left as it is.
    if (const QString inside = dir.relativeFilePath(source);
        !QDir::isRelativePath(source) && !inside.startsWith(QLatin1String("..")))
      figure.source = inside;
    if (report.line > 0) figure.source += QLatin1Char(':') + QString::number(report.line);
  }
  figure.pdf = QDir::cleanPath(dir.absoluteFilePath(FromLocal8Bit(report.pdf)));
  figure.pdfName = dir.relativeFilePath(figure.pdf);
  // A PDF outside the document's directory is shown by its absolute path instead of a chain of
  // "..".
  if (figure.pdfName.startsWith(QLatin1String(".."))) figure.pdfName = figure.pdf;
  figure.state = StateOf(report.outcome);
  QStringList messages;
  for (const std::string& message : report.messages) messages.append(FromLocal8Bit(message));
  figure.error = messages.join(QLatin1Char('\n'));
  return figure;
}

}  // namespace kolvane
