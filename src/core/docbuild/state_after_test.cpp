/*
 * Tests what StateAfter records, once with real files and once with made-up stamps. The first test
 * follows a state through to UpToDate, the question the next build asks, and then spoils one
 * condition at a time. The second checks how the PDFs of earlier builds and of this one are
 * merged.
 */
#include "docbuild/state_after.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "docbuild/file_hash.h"
#include "docbuild/tool_identity.h"
#include "platform/utf8_path.h"
#include "test_support.h"

namespace kolvane {
namespace {

namespace fs = std::filesystem;

// A stamp without a file behind it, which is enough for outputs: StateAfter passes their stamps on
// without looking at the disk.
FileStamp Stamp(const std::string& path, const std::string& hash) {
  FileStamp stamp;
  stamp.path = path;
  stamp.hash = hash;
  return stamp;
}

// Only latex's path varies, so two results can differ in that one tool alone.
TexToolIdentities Tools(const std::string& latex) {
  TexToolIdentities tools;
  tools.latex = {latex, 10, 20};
  tools.dvips = {"/usr/bin/dvips", 30, 40};
  tools.ghostscript = {"/usr/bin/gs", 50, 60};
  return tools;
}

TEST(StateAfterTest, StampsWhatWasReadAsItIsNowSoTheNextBuildIsUpToDate) {
  test::ScopedTempDir dir;
  const fs::path master = dir.path() / "main.tex";
  const fs::path graphic = dir.path() / "bode.eps";
  const fs::path pdf = dir.path() / "bode.pdf";
  test::WriteFile(master, "\\documentclass{article}");
  test::WriteFile(graphic, "%!PS");
  test::WriteFile(pdf, "%PDF-1.5");
  FileStamp written;
  ASSERT_TRUE(StampFile(PathText(pdf), written));
  const TexToolIdentities tools = Tools("/usr/bin/latex");

  // gone.tex is never created, and the missing file must be passed over without spoiling the rest.
  // Inputs come before graphics in the state, which the indexes 0 and 1 below rely on.
  const BuildState state =
      StateAfter({}, tools, {PathText(master), PathText(dir.path() / "gone.tex")}, {graphic},
                 {written}, 1, true);
  EXPECT_EQ(BuildFingerprint(), state.fingerprint);
  EXPECT_EQ(tools, state.tools);
  EXPECT_EQ(1, state.figures);
  ASSERT_EQ(2u, state.inputs.size()) << "a file no longer there has no stamp";
  EXPECT_EQ(PathText(master), state.inputs[0].path);
  EXPECT_EQ(HashBytes("\\documentclass{article}"), state.inputs[0].hash);
  EXPECT_EQ(PathText(graphic), state.inputs[1].path);
  EXPECT_EQ(HashBytes("%!PS"), state.inputs[1].hash);
  // The stamps just taken have to hold, or every build would be followed by another.
  EXPECT_TRUE(UpToDate(state, BuildFingerprint(), tools));
  EXPECT_FALSE(UpToDate(state, BuildFingerprint(), Tools("/opt/texlive/bin/latex")));

  // The state is not rebuilt after this edit, so its stamp of the graphic is now out of date.
  test::WriteFile(graphic, "%!PS-Adobe");
  EXPECT_FALSE(UpToDate(state, BuildFingerprint(), tools)) << "the graphic changed";
  // This state lists no inputs, so the edited graphic cannot be the cause here; only the
  // `complete` flag is left to make it fail.
  EXPECT_FALSE(
      UpToDate(StateAfter({}, tools, {}, {}, {written}, 1, false), BuildFingerprint(), tools))
      << "an incomplete build";
}

TEST(StateAfterTest, KeepsEarlierBuildsPdfsUntilReplaced) {
  BuildState previous;
  // a.pdf is not written again and keeps its old stamp, b.pdf gets the new one, and c.pdf is
  // added. The old input must not be carried over.
  previous.outputs = {Stamp("/doc/a.pdf", "a then"), Stamp("/doc/b.pdf", "b then")};
  previous.inputs = {Stamp("/doc/old.tex", "old")};
  // A use whose PDF is not kolvane's has no path.
  const std::vector<FileStamp> written = {Stamp("/doc/b.pdf", "b now"),
                                          Stamp("/doc/c.pdf", "c now"), Stamp("", "kept")};
  const BuildState state = StateAfter(previous, Tools("latex"), {}, {}, written, 3, true);
  std::map<std::string, std::string> outputs;
  for (const FileStamp& stamp : state.outputs) outputs[stamp.path] = stamp.hash;
  EXPECT_EQ((std::map<std::string, std::string>{
                {"/doc/a.pdf", "a then"}, {"/doc/b.pdf", "b now"}, {"/doc/c.pdf", "c now"}}),
            outputs);
  // The map above would hide a path listed twice, so the count is taken from the state's own list.
  EXPECT_EQ(3u, state.outputs.size());
  EXPECT_TRUE(state.inputs.empty()) << "inputs are this build's alone";
}

}  // namespace
}  // namespace kolvane
