/*
 * Pins down how paths are split and how their separators are rewritten, with tables that set each
 * input beside its expected result. Functions that answer through a string argument are handed one
 * holding junk, so a result left unwritten, above all an empty one, fails the test.
 */
#include "generate/paths.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace kolvane {
namespace {

// The extension is whatever follows the last dot, case kept, even when that dot sits in a
// directory name. A name without a dot gives "0", which keeps it apart from one that ends in a dot
// and has an empty extension.
TEST(PathsTest, FileExtension) {
  const std::pair<std::string, std::string> cases[] = {
      {"C:\\work\\paper.tex", "tex"},        {"a.b.TEX", "TEX"}, {"name.", ""}, {"readme", "0"},
      {"C:\\my.dir\\readme", "dir\\readme"}, {"", "0"},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(expected, FileExtension(name)) << name;
}

TEST(PathsTest, FileNameOfAndFigureBaseName) {
  const std::pair<std::string, std::string> cases[] = {
      {"C:\\work\\paper.tex", "paper.tex"},
      {"C:/work\\sub/paper.tex", "paper.tex"},
      {"paper.tex", "paper.tex"},
      {"C:\\work\\", ""},
      {"figs/plot1", "plot1"},
      {"plot1", "plot1"},
      {"/plot1", "plot1"},
      {"p", "p"},
      {"figs/", ""},
      {"", ""},
  };
  for (const auto& [path, expected] : cases) {
    EXPECT_EQ(expected, FileNameOf(path)) << path;
    std::string base = "junk";
    FigureBaseName(path, base);
    EXPECT_EQ(expected, base) << path;
  }
}

// The cut falls before the last separator of either kind, so a bare name has an empty directory.
// With a backslash as replacement the forward slashes stay: C:/work/sub is not rewritten.
TEST(PathsTest, ExtractDir) {
  struct Case {
    std::string path, replacement, expected;
  } cases[] = {
      {"C:\\work\\paper.tex", "/", "C:/work"},
      {"C:\\paper.tex", "/", "C:"},
      {"C:/work\\sub\\paper.tex", "/", "C:/work/sub"},
      {"paper.tex", "/", ""},
      {"\\paper.tex", "/", ""},
      {"C:/work/sub\\paper.tex", "\\", "C:/work/sub"},
      {"", "/", ""},
  };
  for (const Case& c : cases) {
    std::string dir = "junk";
    ExtractDir(c.path, dir, c.replacement);
    EXPECT_EQ(c.expected, dir) << c.path;
  }
}

TEST(PathsTest, ReplaceSeparators) {
  std::string text = "C:/doc/gen";
  ReplaceSeparators(text, "\\");
  EXPECT_EQ("C:\\doc\\gen", text);
  ReplaceSeparators(text, "/");
  EXPECT_EQ("C:/doc/gen", text);
  std::string empty;
  ReplaceSeparators(empty, "/");
  EXPECT_EQ("", empty);
}

TEST(PathsTest, ConvertMemoSeparators) {
  LineBuffer memo = test::Buffer({"a\\b/c", "", "x/y"});
  ConvertMemoSeparators(memo, 2);
  EXPECT_EQ((std::vector<std::string>{"a/b/c", "", "x/y"}), memo.Lines());
  ConvertMemoSeparators(memo, 1);
  EXPECT_EQ((std::vector<std::string>{"a\\b\\c", "", "x\\y"}), memo.Lines());
}

}  // namespace
}  // namespace kolvane
