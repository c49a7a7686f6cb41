#pragma once

#include <QDir>
#include <QString>
#include <QStringList>

#include "docbuild/build.h"
#include "docbuild/typeset.h"
#include "figure_gallery.h"

namespace kolvane {

// How a build shows in the window: the status line and the gauge while it runs and at its end,
// and each figure's tile.

/// "Building: latex...", "Building: dvips...", "Building: Ghostscript on 5 figures...",
/// "Building: 3 of 5 figure PDFs written".
QString BuildStatus(BuildStage stage, int done, int total);

/// The gauge while `stage` runs: latex takes most of a first build, Ghostscript the rest.
int BuildPercent(BuildStage stage, int done, int total);

/// "Build stopped.", "3 of 5 figures made." (with " See Log." unless all went well), or
/// "Nothing changed since the last build: 5 of 5 figures made.".
QString BuildOutcome(const BuildResult& result);

/// The status at the end of a typeset run of the document whose PDF is `pdfName`:
/// "main.pdf typeset (2 pdflatex runs); 3 of 3 figures made.", "main.pdf up to date; ...",
/// or "main.pdf not typeset: see Log." where pdflatex failed or the figures stopped it.
QString TypesetOutcome(const TypesetResult& result, const QString& pdfName);

/// What a failed figure's tile says: the LaTeX errors of its figure, then what the build said
/// of it; with no error to refer to, "(see above)" points to the Log instead.
QString FailedFigureError(const QStringList& latexErrors, const QString& reported);

/// `report` as the gallery shows it, its names taken against the document's directory `dir`:
/// the source relative to it ("chap/one.tex:3") unless it lies outside, the PDF and the source
/// file absolute.
GalleryFigure GalleryFigureOf(const FigureReport& report, const QDir& dir);

}  // namespace kolvane
