#pragma once

#include <string>
#include <vector>

#include "docbuild/build_state.h"

namespace kolvane {

/// The hash of the bytes of `master` before its first `\begin{document}`; empty where it cannot
/// be read or has none.
std::string PreambleHash(const std::string& master);

/// Whether the edits since the build that left a state may have left every figure as it is,
/// which pdflatex's keys then decide: no latex run, dvips or Ghostscript is needed to know.
struct ProsePath {
  bool possible = false;
  /// Why not: the first thing that rules it out, as the build explains a rebuild.
  std::string why;
  /// The state with each changed input stamped as it is now: what the build directory keeps
  /// once the keys show that no figure changed.
  BuildState restamped;
};

/// Possible where the last build was complete and wrote its keys, kolvane (`fingerprint`) and
/// the TeX tools (`tools`) are the same, every PDF it wrote is as it wrote it, and what changed
/// is only the master file `master` after its preamble, files latex read only in the body (but
/// graphics), and .aux files, whose references the keys hold.
ProsePath CheckProsePath(const BuildState& state, const std::string& fingerprint,
                         const TexToolIdentities& tools, const std::string& master);

/// True when pdflatex's keys `seen` are the `recorded` ones, one for one, each of them known.
bool KeysMatch(const std::vector<std::string>& recorded, const std::vector<std::string>& seen);

}  // namespace kolvane
