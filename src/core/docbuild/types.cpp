/*
 * Gives each build stage its fixed lower-case name.
 */
#include "docbuild/types.h"

namespace kolvane {

const char* StageName(BuildStage stage) {
  switch (stage) {
    case BuildStage::kLatex:
      return "latex";
    case BuildStage::kDvips:
      return "dvips";
    case BuildStage::kConverting:
      return "converting";
    case BuildStage::kWriting:
      return "writing";
  }
  // Reached only by a value that is none of the enumerators.
  return "";
}

}  // namespace kolvane
