/*
 * Tests the prose path against a small document on disk. BuiltDocument writes the files and fills
 * in the state a complete build would leave; a test then edits one file or one field and asks
 * CheckProsePath for its verdict. The remaining tests cover the restamped state, the comparison of
 * keys and the extent of the preamble.
 */
#include "docbuild/prose_path.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "docbuild/file_hash.h"
#include "platform/utf8_path.h"
#include "test_support.h"

namespace kolvane {
namespace {

namespace fs = std::filesystem;

// \input{macros} stands before \begin{document} and \input{chap} after it, which is what makes the
// one a file of the preamble and the other a file of the body.
constexpr char kMaster[] =
    "\\documentclass{article}\n\\input{macros}\n\\begin{document}\nSome prose.\n"
    "\\input{chap}\n\\end{document}\n";

/// A document built once: its master, a file of the preamble, a chapter of the body, a graphic,
/// the .aux and the PDF the build wrote, with the state that build left.
struct BuiltDocument {
  // `dir` must be declared before `master`, whose initializer calls Path and so needs the
  // directory to exist already.
  test::ScopedTempDir dir{"kolvane prose"};
  std::string master = Path("main.tex");
  BuildState state;

  BuiltDocument() {
    test::WriteFile(dir.path() / "main.tex", kMaster);
    test::WriteFile(dir.path() / "macros.tex", "\\newcommand\\gain{G}\n");
    test::WriteFile(dir.path() / "chap.tex", "A chapter.\n");
    test::WriteFile(dir.path() / "fig.eps", "%!PS-Adobe-3.0 EPSF-3.0\n");
    test::WriteFile(dir.path() / "main.aux", "\\relax\n");
    test::WriteFile(dir.path() / "fig.pdf", "%PDF-1.5 kolvane\n");
    // The tests pass "f" as the running fingerprint and default TexToolIdentities, which the
    // state's untouched `tools` equals, so neither stands in the way unless a case changes it.
    state.fingerprint = "f";
    state.complete = state.keyed = true;
    // One key of 32 digits. It is enough for the figure count the state starts with; the case that
    // sets `figures` to 2 makes it one too few.
    state.keys = {"0123456789abcdef0123456789abcdef"};
    // Stamps are taken after all files are written, so a fresh document counts as unchanged.
    for (const char* input : {"main.tex", "macros.tex", "main.aux", "chap.tex", "fig.eps"}) {
      FileStamp stamp;
      EXPECT_TRUE(StampFile(Path(input), stamp));
      state.inputs.push_back(stamp);
    }
    FileStamp output;
    EXPECT_TRUE(StampFile(Path("fig.pdf"), output));
    state.outputs.push_back(output);
    // fig.eps is left out of the body list though it is an input: a changed graphic has to rule
    // the path out, while a changed chapter must not.
    state.body = {Path("chap.tex")};
    // Hashes the master as written above; taken before the file existed, it would be empty and
    // every edit of the master would look like a change of the preamble.
    state.preamble = PreambleHash(master);
  }
  std::string Path(const char* name) const { return PathText(dir.path() / name); }
  void Edit(const char* name, const std::string& bytes) {
    test::WriteFile(dir.path() / name, bytes);
  }
};

// Each case makes a single change to a fresh document, so the reason that comes back can only be
// due to that change.
TEST(ProsePathTest, OnlyTheBodyAndTheAuxFilesMayHaveChanged) {
  struct Case {
    const char* what;
    std::function<void(BuiltDocument&)> change;
    const char* why;  // with NAME for the file's path; empty: possible
  };
  // A std::string, so that the cases can add text with +: after the end for a change of the body,
  // before the start for a change of the preamble.
  const std::string body = kMaster;
  const Case cases[] = {
      {"nothing changed", [](BuiltDocument&) {}, ""},
      {"the master's body",
       [&](BuiltDocument& doc) { doc.Edit("main.tex", body + "% one more line\n"); }, ""},
      {"a chapter", [](BuiltDocument& doc) { doc.Edit("chap.tex", "Another chapter.\n"); }, ""},
      {"an .aux", [](BuiltDocument& doc) { doc.Edit("main.aux", "\\newlabel{a}{{1}{1}}\n"); }, ""},
      {"the master's preamble", [&](BuiltDocument& doc) { doc.Edit("main.tex", "%\n" + body); },
       "the preamble of NAME changed"},
      {"the master without a body",
       [](BuiltDocument& doc) { doc.Edit("main.tex", "\\documentclass{article}\n"); },
       "the preamble of NAME changed"},
      {"a file of the preamble",
       [](BuiltDocument& doc) { doc.Edit("macros.tex", "\\newcommand\\gain{H}\n"); },
       "NAME changed"},
      {"a graphic", [](BuiltDocument& doc) { doc.Edit("fig.eps", "%!PS-Adobe-3.0 other\n"); },
       "NAME changed"},
      {"a figure's PDF", [](BuiltDocument& doc) { doc.Edit("fig.pdf", "%PDF-1.5 edited\n"); },
       "NAME changed since kolvane wrote it"},
      {"an incomplete build", [](BuiltDocument& doc) { doc.state.complete = false; },
       "the last build was not complete"},
      {"a build without keys", [](BuiltDocument& doc) { doc.state.keyed = false; },
       "the last build wrote no keys"},
      {"fewer keys than figures", [](BuiltDocument& doc) { doc.state.figures = 2; },
       "the last build wrote no keys"},
      {"another kolvane", [](BuiltDocument& doc) { doc.state.fingerprint = "g"; },
       "kolvane changed"},
      {"another latex",
       [](BuiltDocument& doc) {
         // Any identity that differs from the default one will do; the program is not run.
         doc.state.tools.latex = {"/opt/tex/latex", 1, 2};
       },
       "a TeX tool changed"},
  };
  // Names the file that replaces NAME. A case whose reason holds NAME needs an entry under the
  // same `what`, since at() throws for a missing one.
  const std::map<std::string, const char*> files = {{"the master's preamble", "main.tex"},
                                                    {"the master without a body", "main.tex"},
                                                    {"a file of the preamble", "macros.tex"},
                                                    {"a graphic", "fig.eps"},
                                                    {"a figure's PDF", "fig.pdf"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BuiltDocument doc;
    c.change(doc);
    const ProsePath path = CheckProsePath(doc.state, "f", TexToolIdentities(), doc.master);
    std::string why = c.why;
    if (const size_t at = why.find("NAME"); at != std::string::npos)
      why.replace(at, 4, doc.Path(files.at(c.what)));
    EXPECT_EQ(why, path.why);
    // A reason and a possible path exclude each other: `possible` must be true exactly where no
    // reason is expected.
    EXPECT_EQ(why.empty(), path.possible);
  }
}

TEST(ProsePathTest, TheRestampedStateHoldsTheEditedFilesAsTheyAreNow) {
  BuiltDocument doc;
  doc.Edit("chap.tex", "Another chapter, longer.\n");
  const ProsePath path = CheckProsePath(doc.state, "f", TexToolIdentities(), doc.master);
  ASSERT_TRUE(path.possible) << path.why;
  // Covers the files that were not edited as well: their old stamps must still hold beside the new
  // one of chap.tex.
  for (const FileStamp& input : path.restamped.inputs) {
    SCOPED_TRACE(input.path);
    EXPECT_TRUE(StillTheSame(input));
  }
  EXPECT_EQ(doc.state.keys, path.restamped.keys);
  // The restamped state has to pass the ordinary check too, so that a build after this one finds
  // nothing to do.
  EXPECT_TRUE(UpToDate(path.restamped, "f", TexToolIdentities()));
}

TEST(ProsePathTest, KeysMatchOnlyWhenEachIsKnownAndInTheSameOrder) {
  // Capital digits here, small ones in BuiltDocument: both are accepted as keys.
  const std::string a = "0123456789ABCDEF0123456789ABCDEF", b = "FEDCBA9876543210FEDCBA9876543210";
  struct Case {
    std::vector<std::string> recorded, seen;
    bool match;
  };
  // Equal lists are not enough: "unknown" has no hex digits only, "0123" has 4 digits in place of
  // 32, and a + "G" has 33 characters. Order and length count as well, but two empty lists match,
  // as a document without figures needs.
  const Case cases[] = {
      {{a, b}, {a, b}, true},      {{}, {}, true},
      {{a, b}, {b, a}, false},     {{a}, {a, b}, false},
      {{a, b}, {a}, false},        {{"unknown"}, {"unknown"}, false},
      {{"0123"}, {"0123"}, false}, {{a + "G"}, {a + "G"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.recorded) + " / " + testing::PrintToString(c.seen));
    EXPECT_EQ(c.match, KeysMatch(c.recorded, c.seen));
  }
}

TEST(ProsePathTest, ThePreambleIsWhatComesBeforeTheFirstBeginDocument) {
  test::ScopedTempDir dir;
  const std::string master = PathText(dir.path() / "main.tex");
  // The second \begin{document} must not extend the preamble, which is "pre" alone.
  test::WriteFile(dir.path() / "main.tex", "pre\\begin{document}body\\begin{document}");
  EXPECT_EQ(HashBytes("pre"), PreambleHash(master));
  test::WriteFile(dir.path() / "main.tex", "pre only");
  // No \begin{document} and no file at all give the same empty result, which callers must not take
  // for a hash.
  EXPECT_EQ("", PreambleHash(master));
  EXPECT_EQ("", PreambleHash(PathText(dir.path() / "none.tex")));
}

}  // namespace
}  // namespace kolvane
