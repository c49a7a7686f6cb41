// Whole presses of Generate into temporary directories: the four files on disk compared byte
// for byte with the model's, for both targets, with blanks and shell characters in the paths.

#include <gtest/gtest.h>

#include <filesystem>

#include "compare.h"
#include "documents.h"
#include "generate/generate.h"
#include "generate/scripts.h"
#include "generate/tool_state.h"
#include "test_support.h"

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
      {1, "kolvane diff", "", "f"},
      {2, "kolvane diff", "/opt/tool", "figures"},
      {2, "kolvane $HOME `x` \"q\"", "/opt/$(x)", "fig ures"},
      {2, "kolvane diff", "/s", "$(touch pwned)"},
  };
#ifdef _WIN32
  // A directory name cannot hold a double quote there.
  static const std::vector<GenerateRun> kAllowed = [] {
    std::vector<GenerateRun> runs;
    for (const GenerateRun& run : kRuns)
      if (run.infix.find('"') == std::string::npos) runs.push_back(run);
    return runs;
  }();
  return kAllowed;
#else
  return kRuns;
#endif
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

// The Windows interpreter cannot take a double quote inside a quoted word: a master directory
// or an output name holding one stops Generate before any file is written, with the message a
// figure name holding one gets.
TEST(DifferentialGenerate, WindowsRefusesDoubleQuotesInEveryQuotedText) {
  struct Case {
    std::string infix, outputName;
  } cases[] = {{"kolvane \"dir\"", "figures"}, {"kolvane diff", "x\" & calc & \""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.infix + " / " + c.outputName);
#ifdef _WIN32
    if (c.infix.find('"') != std::string::npos) continue;  // no such directory there
#endif
    test::ScopedTempDir dir(c.infix);
    ToolState state = InitialToolState();
    state.MasterDir = dir.str();
    state.StartDir = "C:/tool";
    Memos memos;
    memos.MemMasterFile = test::Buffer({"\\begin{document}", "\\includegraphics{a}"});
    test::RecordingHost messages;
    const GenerateResult result = Generate(state, memos, c.outputName, nullptr);
    EXPECT_FALSE(result.saved);
    const std::string quoted = c.infix.find('"') != std::string::npos ? dir.str() : c.outputName;
    EXPECT_EQ(UnsafeNameMessage(quoted), result.error);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "gen")) << "no script carries it";
  }
}

}  // namespace
}  // namespace kolvane::differential
