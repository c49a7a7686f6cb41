// Whole presses of Generate into temporary directories: the four files on disk compared byte
// for byte with the model's, for both targets, with blanks and shell characters in the paths.

#include <gtest/gtest.h>

#include "compare.h"
#include "documents.h"

namespace kolvane::differential {
namespace {

TEST(DifferentialGenerate, ToolStateMatchesBothColumns) {
  EXPECT_EQ("", CompareToolState(1, "figures"));
  EXPECT_EQ("", CompareToolState(2, "my figs"));
}

struct GenerateRun {
  int32_t target;
  std::string infix;
  std::string startDir;
  std::string outputName;
};

const std::vector<GenerateRun>& Runs() {
  static const std::vector<GenerateRun> kRuns = {
      {1, "kolvane diff", "C:/tool", "figures"},
      {1, "kolvane 100% $x", "/opt/kol vane", "my figs"},
      {1, "kolvane diff", "", ""},
      {2, "kolvane diff", "/opt/tool", "figures"},
      {2, "kolvane $HOME `x` \"q\"", "/opt/$(x)", "fig ures"},
      {2, "kolvane diff", "/s", "$(touch pwned)"},
  };
  return kRuns;
}

std::string RunLabel(const GenerateRun& run) {
  return "target " + std::to_string(run.target) + " in " + Printable(run.infix) + ", StartDir " +
         Printable(run.startDir);
}

TEST(DifferentialGenerate, TrickyDocumentsGiveTheModelsFiles) {
  for (const Document& doc : TrickyDocuments()) {
    for (const GenerateRun& run : Runs()) {
      SCOPED_TRACE(doc.label + ", " + RunLabel(run));
      EXPECT_EQ("",
                CompareGenerate(doc.lines, run.target, run.infix, run.startDir, run.outputName));
    }
  }
}

TEST(DifferentialGenerate, RandomDocumentsGiveTheModelsFiles) {
  Chooser chooser(4242);
  for (size_t i = 0; i < 60; ++i) {
    const Lines doc = RandomDocument(chooser);
    const GenerateRun& run = Runs()[i % Runs().size()];
    const std::string failure =
        CompareGenerate(doc, run.target, run.infix, run.startDir, run.outputName);
    if (failure.empty()) continue;
    const Lines small = Shrink(doc, [&](const Lines& lines) {
      return !CompareGenerate(lines, run.target, run.infix, run.startDir, run.outputName).empty();
    });
    ADD_FAILURE() << RunLabel(run) << "\nSmallest reproducer: " << Printable(small) << "\n"
                  << CompareGenerate(small, run.target, run.infix, run.startDir, run.outputName);
    break;
  }
}

}  // namespace
}  // namespace kolvane::differential
