/*
 * Checks the state record in both directions and the rules by which a build may be skipped. The
 * first tests work on text: a state is written, read and written again, then cut, malformed and
 * older records are tried. The later ones stamp real files in a temporary directory, change their
 * content or time or remove them, and ask StillTheSame, UpToDate and WhyNotUpToDate for their
 * answer.
 */
#include "docbuild/build_state.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "test_support.h"

namespace kolvane {
namespace {

namespace fs = std::filesystem;

TEST(BuildStateTest, RoundTripKeepsBlanksInPaths) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX absolute paths; Windows normalises them with backslashes";
#else
  BuildState state;
  state.fingerprint = "abc";
  state.complete = true;
  state.figures = 3;
  // dvips is left empty, so no line is written for it; the comparison of `tools` further down
  // shows that its absence reads back as the same empty identity.
  state.tools.latex = {"/usr/bin/latex", 1000, 2000};
  state.tools.ghostscript = {"/a b/bin/g s", 3, 4};
  state.inputs.push_back({"/a b/main.tex", 12, -5, "00ff"});
  state.inputs.push_back({"/usr/share/texmf/tex/latex/preview/preview.sty", 1, 2, "aa"});
  state.outputs.push_back({"/a b/figs/x y.pdf", 7, 99, "ee"});
  FigureReport report;
  report.sourceFile = "chapters/one two.tex";
  report.line = 14;
  report.graphic = "figs/x y.eps";
  report.pdf = "figs/x y.pdf";
  // The second report has empty names, so its line ends right after the blank that follows three
  // lengths of 0.
  state.reports = {report, FigureReport()};
  state.keyed = true;
  state.keys = {"0123456789ABCDEF0123456789ABCDEF", "unknown"};
  state.body = {"/a b/chapters/one two.tex"};
  state.preamble = "77aa";
  const std::string text = SerializeState(state, "/a b");
  // The blank before and the newline after show the path stored relative to /a b, with its own
  // blank kept and nothing behind it on the line.
  EXPECT_NE(std::string::npos, text.find(" figs/x y.pdf\n")) << text;
  EXPECT_NE(std::string::npos, text.find("\ntool latex 1000 2000 /usr/bin/latex\n")) << text;
  BuildState back;
  ASSERT_TRUE(ParseState(text, "/a b", back));
  // Comparing the texts covers many fields at once: whatever the parser lost of what the writer
  // puts down would be absent from the second text.
  EXPECT_EQ(text, SerializeState(back, "/a b"));
  EXPECT_EQ("/a b/figs/x y.pdf", back.outputs.at(0).path);
  EXPECT_EQ(state.tools, back.tools) << "a tool PATH does not find has no line";
  ASSERT_EQ(2u, back.reports.size());
  EXPECT_EQ("chapters/one two.tex", back.reports[0].sourceFile);
  EXPECT_EQ(14, back.reports[0].line);
  EXPECT_EQ("figs/x y.eps", back.reports[0].graphic);
  EXPECT_EQ("figs/x y.pdf", back.reports[0].pdf);
  EXPECT_EQ("", back.reports[1].graphic) << "a graphic latex found no file of has no name";
  EXPECT_TRUE(back.keyed);
  EXPECT_EQ(state.keys, back.keys);
  EXPECT_EQ(state.body, back.body);
  EXPECT_EQ("77aa", back.preamble);

  // A copy of the document's directory refers to its own files; files elsewhere stay put.
  ASSERT_TRUE(ParseState(text, "/copy", back));
  EXPECT_EQ("/copy/main.tex", back.inputs.at(0).path);
  EXPECT_EQ("/usr/share/texmf/tex/latex/preview/preview.sty", back.inputs.at(1).path);
  EXPECT_EQ("/copy/figs/x y.pdf", back.outputs.at(0).path);

  EXPECT_FALSE(ParseState("something else\n", "/a b", back));
  // The line ends before the hash, so reading the hash fails and RestIsPath gives false on the
  // failed stream.
  EXPECT_FALSE(ParseState("kolvane build state 4\ninput 1 2\nend\n", "/a b", back));
  // A state that came from elsewhere or was cut short is none.
  const std::string written = SerializeState(state, "/a b");
  // In order: the record without its last four bytes, "end\n"; cut before its figures line; a
  // negative count and one that is no number; a line after the end; a version below the oldest
  // read; a tool without a path; an unknown role; two bytes for three names; a figure with its
  // third length gone; a key and a body line with nothing after the word.
  for (const std::string& bad : std::vector<std::string>{
           written.substr(0, written.size() - 4), written.substr(0, written.find("figures")),
           "kolvane build state 4\nfigures -7\nend\n", "kolvane build state 4\nfigures many\nend\n",
           written + "input 1 2 abc /x\n", std::string("kolvane build state 2\nend\n"),
           "kolvane build state 5\ntool latex 1 2\nend\n",
           "kolvane build state 5\ntool tex 1 2 /usr/bin/tex\nend\n",
           "kolvane build state 5\nfigure 3 1 1 1 ab\nend\n",
           "kolvane build state 5\nfigure 3 1 1\nend\n", "kolvane build state 6\nkey\nend\n",
           "kolvane build state 6\nbody\nend\n"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(ParseState(bad, "/a b", back));
  }
#endif
}

TEST(BuildStateTest, AStateOfTheFormatsBeforeIsReadButBuildsAgain) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX absolute paths";
#else
  // 3 was written before dvips's inputs were recorded, 4 before the tools were, 5 before the
  // keys: complete then, but a header or a tool may have changed, and no key judges an edit.
  for (const char* version : {"3", "4", "5"}) {
    SCOPED_TRACE(version);
    const std::string older = std::string("kolvane build state ") + version +
                              "\nfingerprint f\ncomplete 1\nfigures 1\n"
                              "input 3 4 aa main.tex\noutput 5 6 bb fig.pdf\nend\n";
    BuildState state;
    ASSERT_TRUE(ParseState(older, "/doc", state));
    EXPECT_FALSE(state.complete);
    EXPECT_FALSE(state.keyed);
    // Fingerprint "f" and the empty tools match the record, so the check gets as far as
    // `complete`, which the older version cleared, and ends there before it looks for
    // /doc/main.tex.
    EXPECT_FALSE(UpToDate(state, "f", TexToolIdentities()));
    ASSERT_EQ(1u, state.outputs.size());
    EXPECT_EQ("/doc/fig.pdf", state.outputs[0].path);
    // rfind at position 0 is a test for a prefix: whichever version was read, version 6 is
    // written.
    EXPECT_EQ(0u, SerializeState(state, "/doc").rfind("kolvane build state 6\n", 0));
  }
#endif
}

TEST(BuildStateTest, TouchedButUnchangedIsTheSame) {
  test::ScopedTempDir dir;
  const fs::path file = dir.path() / "fig.eps";
  test::WriteFile(file, "%!PS one");
  FileStamp stamp;
  // While the file is under two seconds old its stamp holds time 0, so the checks that follow go
  // by size and hash.
  ASSERT_TRUE(StampFile(file.string(), stamp));
  EXPECT_TRUE(StillTheSame(stamp));

  fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(5));
  EXPECT_TRUE(StillTheSame(stamp)) << "same bytes, new time";
  // Eight bytes before and eight after: the size check passes, and the hash has to tell the two
  // apart.
  test::WriteFile(file, "%!PS two");
  EXPECT_FALSE(StillTheSame(stamp)) << "same size, new bytes";
  fs::remove(file);
  EXPECT_FALSE(StillTheSame(stamp));
}

TEST(BuildStateTest, AFileCopiedInWithTheOldTimeIsNotTheSame) {
  test::ScopedTempDir dir;
  const fs::path file = dir.path() / "fig.eps";
  test::WriteFile(file, "%!PS one");
  // An old time, as a stamp taken long after the save holds it.
  const auto old = fs::last_write_time(file) - std::chrono::hours(1);
  fs::last_write_time(file, old);
  FileStamp stamp;
  ASSERT_TRUE(StampFile(file.string(), stamp));
  // rsync -a, tar or a sync client: other bytes of the same size, the write time set back.
  test::WriteFile(file, "%!PS two");
  // On POSIX, setting the write time moves the inode change time to now. A stamp holds the later
  // of the two, so putting the old write time back does not bring the old stamp back.
  fs::last_write_time(file, old);
  EXPECT_FALSE(StillTheSame(stamp));
}

TEST(BuildStateTest, UpToDateNeedsACompleteRunAndUnchangedFiles) {
  test::ScopedTempDir dir;
  const fs::path input = dir.path() / "main.tex";
  const fs::path output = dir.path() / "fig.pdf";
  test::WriteFile(input, "\\documentclass{article}");
  test::WriteFile(output, "%PDF");
  BuildState state;
  state.fingerprint = "f";
  state.complete = true;
  state.inputs.resize(1);
  state.outputs.resize(1);
  ASSERT_TRUE(StampFile(input.string(), state.inputs[0]));
  ASSERT_TRUE(StampFile(output.string(), state.outputs[0]));

  // Both sides have empty tool identities, so the comparison of tools passes on a machine without
  // TeX.
  const TexToolIdentities tools = state.tools;
  EXPECT_TRUE(UpToDate(state, "f", tools));
  EXPECT_EQ("", WhyNotUpToDate(state, "f", tools, dir.path()));
  // Each reason that it is not, as --explain gives it, and UpToDate agreeing.
  auto why = [&](const TexToolIdentities& now, const std::string& fingerprint = "f") {
    EXPECT_FALSE(UpToDate(state, fingerprint, now));
    return WhyNotUpToDate(state, fingerprint, now, dir.path());
  };
  // A fresh BuildState has an empty fingerprint, which is what WhyNotUpToDate takes for no earlier
  // build.
  EXPECT_EQ("there is no earlier build", WhyNotUpToDate(BuildState(), "f", tools, dir.path()));
  EXPECT_EQ("kolvane's part changed", why(tools, "other version"));
  TexToolIdentities otherGhostscript = tools;
  otherGhostscript.ghostscript = {"/opt/gs/bin/gs", 1, 2};
  EXPECT_EQ("the Ghostscript on PATH changed", why(otherGhostscript));
  // `why` holds `state` by reference and sees this change; the flag is set back before the next
  // reasons are tried, as it would hide those about files.
  state.complete = false;
  EXPECT_EQ("the last build left work undone", why(tools));
  state.complete = true;
  // A complete state of no input (planted, or cut) would answer "nothing changed" for ever.
  BuildState noInput = state;
  noInput.inputs.clear();
  EXPECT_FALSE(UpToDate(noInput, "f", tools));
  EXPECT_EQ("the last build recorded no input", WhyNotUpToDate(noInput, "f", tools, dir.path()));
  // The output is removed while the input still matches, because inputs are checked first. Once
  // main.tex differs as well, its reason is the one given, although fig.pdf is still gone.
  fs::remove(output);
  EXPECT_EQ("fig.pdf, which kolvane wrote, changed or is gone", why(tools))
      << "a PDF that is gone is made again";
  test::WriteFile(input, "\\documentclass{book}");
  EXPECT_EQ("main.tex changed", why(tools));
}

}  // namespace
}  // namespace kolvane
