/*
 * Feeds sample lines of latexmk's output to both readers and checks what they take from them. The
 * first test sends one sequence through a single LatexmkRuns, so the order of its lines counts;
 * the second gives StepMessage lines that stand alone, some of which it must pass over.
 */
#include "docbuild/latexmk_output.h"

#include <gtest/gtest.h>

namespace kolvane {
namespace {

TEST(LatexmkOutputTest, CountsTheRunsAndNamesWhatFailed) {
  LatexmkRuns runs;
  // The second "applying rule" line closes the first list, so the indented line after it names no
  // missing file. The second list repeats nosuch.bib, and the summary's heading closes it before
  // the indented failure line.
  for (const char* line : {
           "Latexmk: applying rule 'pdflatex'...",
           "Run number 1 of rule 'pdflatex'",
           "Latexmk: Run number 1 of rule 'bibtex main'",
           "Run number 1 of rule 'makeindex main.idx'",
           "Run number 2 of rule 'pdflatex'",
           "Run number 2 of rule 'bibtex main'",
           "Latexmk: I WON'T RUN 'bibtex chap' because I don't find the following files:",
           "  nosuch.bib",
           "  other.bib",
           "Latexmk: applying rule 'pdflatex'...",
           "  not a file: the list ended",
           "Latexmk: I WON'T RUN 'bibtex chap' because I don't find the following files:",
           "  nosuch.bib",
           "Collected error summary (may duplicate other messages):",
           "  bibtex main: Command for 'bibtex main' gave return code 2",
       })
    ReadLatexmkLine(line, runs);
  // The two "applying rule 'pdflatex'" lines are not runs; counted, they would make this 4.
  EXPECT_EQ(2, runs.pdflatex);
  // bibtex ran twice but is listed once, at the place of its first run.
  EXPECT_EQ((std::vector<std::string>{"bibtex", "makeindex"}), runs.tools);
  EXPECT_EQ((std::vector<std::pair<std::string, int>>{{"bibtex main", 2}}), runs.failed);
  EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{{"bibtex chap", "nosuch.bib"},
                                                              {"bibtex chap", "other.bib"}}),
            runs.notFound);
}

TEST(LatexmkOutputTest, TellsTheStepsMessagesFromLatexmksLines) {
  using Kind = BuildMessage::Kind;
  const std::tuple<const char*, bool, Kind, const char*> cases[] = {
      {"kolvane: warning: plot.eps: a label", true, Kind::kWarning, "plot.eps: a label"},
      {"kolvane: explain: latex runs: main.tex changed", true, Kind::kExplain,
       "latex runs: main.tex changed"},
      {"kolvane: pdflatex failed (exit status 1); see main.log", true, Kind::kError,
       "pdflatex failed (exit status 1); see main.log"},
      {"chap/a b.tex:12: Undefined control sequence.", false, Kind::kError, ""},
      {"./chap/gain.tex:12: Undefined control sequence.", true, Kind::kLatexError,
       "./chap/gain.tex:12: Undefined control sequence."},
      {"Latexmk: Run number 1 of rule 'pdflatex'", false, Kind::kError, ""},
      {"Latexmk: Errors, so I did not complete making targets", false, Kind::kError, ""},
      {"C:12: no", true, Kind::kLatexError, "C:12: no"},
      {"main.tex:: no", false, Kind::kError, ""},
  };
  for (const auto& [line, isMessage, kind, text] : cases) {
    SCOPED_TRACE(line);
    const std::optional<BuildMessage> message = StepMessage(line);
    ASSERT_EQ(isMessage, message.has_value());
    if (!message) continue;
    EXPECT_EQ(kind, message->kind);
    EXPECT_EQ(text, message->text);
  }
}

}  // namespace
}  // namespace kolvane
