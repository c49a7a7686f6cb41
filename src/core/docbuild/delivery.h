#pragma once

#include <functional>
#include <vector>

#include "docbuild/build_dir.h"
#include "docbuild/build_paths.h"
#include "docbuild/build_state.h"
#include "docbuild/companion_data.h"
#include "docbuild/latex_log.h"
#include "docbuild/page_conversion.h"
#include "docbuild/plan.h"
#include "docbuild/types.h"

namespace kolvane {

/// What became of the figures once their PDFs were written.
struct Delivery {
  std::vector<FigureReport> reports;    // one per figure, in the plan's order
  std::vector<FileStamp> written;       // each PDF of kolvane's now at its place, as it now is
  std::vector<CompanionUse> companion;  // each use that got its PDF, for the companion package
  int made = 0;                         // figures whose PDFs are now right: written or unchanged
  /// A label refers to what the document's .aux does not hold yet: the next build redoes it.
  bool unresolved = false;
  std::vector<BuildMessage> messages;  // each naming its figure
};

/// Writes each figure's PDFs (one per look of its graphic) from the pages of `split`, keeping
/// what DecideTarget says is the user's: a PDF kolvane did not write, or one of its own changed
/// since the build that recorded it in `recorded`, unless `force`. A figure the plan already
/// failed, or whose pages did not come out, fails with its reason. `progress` is told the
/// figures done, from 0. Each write is first noted in the build directory's journal (see
/// BuildDir::NoteDelivering), where `journal` is given. A PDF another master's build wrote
/// (`siblings`) is replaced as kolvane's own where it shows another look, with a warning that
/// the two builds replace each other's; left alone where it shows the same.
Delivery DeliverFigures(const std::vector<PlannedFigure>& figures, const PageSplit& split,
                        const LatexLog& log, const std::vector<FileStamp>& recorded, bool force,
                        const BuildPaths& paths, const std::function<void(int done)>& progress,
                        const BuildDir* journal = nullptr,
                        const std::vector<SiblingOutput>& siblings = {});

}  // namespace kolvane
