#pragma once

#include <string>
#include <vector>

#include "docbuild/latex_log.h"
#include "docbuild/tex_tools.h"
#include "docbuild/types.h"

namespace kolvane {

/// What latex's run of the real master file left behind.
struct LatexPass {
  /// A latex run's log was read: this run's, or the last run's where that one still holds.
  bool logRead = false;
  bool cancelled = false;
  LatexLog log;  // figure names normalised
  /// Every file latex read outside the build directory.
  std::vector<std::string> inputs;
  /// Those of `inputs` latex read only after \begin{document}, by the order its recorder gives.
  std::vector<std::string> body;
  /// LaTeX errors, or latex stopped before the end of the document.
  bool errors = false;
  std::vector<BuildMessage> messages;
};

/// In the build directory that BuildDir::Open readied, writes the hook and makes the directories
/// of the chapters' .aux files, then runs latex once on the master file with the hook read
/// first. A run longer than `timeout` seconds (0: no limit) is ended, and nothing of it is read.
LatexPass RunLatexPass(const TexTools& tools, int timeout = 0);

/// What the last latex run left in the build directory, read as RunLatexPass reads it: its log,
/// and its recorder's files besides `inputs`. For a build in which only graphics changed, each
/// keeping its bounding box, that run's DVI still holds: psfrag finds its tags at dvips time.
LatexPass ReadLatexOutput(const BuildPaths& paths, std::vector<std::string> inputs);

}  // namespace kolvane
