/*
 * Checks the framing of the line files and the storing of paths, both on strings alone: no file is
 * written and the directories named need not exist. The first test reads well-formed and damaged
 * texts and then makes a round trip through VersionedText. The second stores paths against one
 * directory and resolves them against that one and another.
 */
#include "docbuild/versioned_lines.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/utf8_path.h"

namespace kolvane {
namespace {

namespace fs = std::filesystem;

TEST(VersionedLinesTest, OnlyAWholeFileOfItsKindAndAVersionReadIsARecord) {
  const struct {
    const char* text;
    RecordRead read;
    // Empty in every case that is not kRead, even where lines were collected before the fault, as
    // in "a line\n" without an end line.
    std::vector<std::string> lines;
  } cases[] = {
      {"kolvane kind 2\na line\nanother one\nend\n", RecordRead::kRead, {"a line", "another one"}},
      {"kolvane kind 2\n\nend\n", RecordRead::kRead, {""}},
      {"kolvane kind 1\nend\n", RecordRead::kRead, {}},
      {"kolvane kind 0\nend\n", RecordRead::kOlder, {}},
      {"kolvane kind -1\nend\n", RecordRead::kOlder, {}},
      {"kolvane kind 3\na line\nend\n", RecordRead::kNewer, {}},
      {"kolvane kind 2\na line\n", RecordRead::kCutShort, {}},
      {"kolvane kind 2\na line\nen", RecordRead::kCutShort, {}},
      {"kolvane kind 2\nend", RecordRead::kCutShort, {}},
      {"kolvane kind 2\nend\nmore\n", RecordRead::kForeign, {}},
      {"kolvane kind 2\nend\nend\n", RecordRead::kForeign, {}},
      {"kolvane other kind 2\nend\n", RecordRead::kForeign, {}},
      {"kolvane kind two\nend\n", RecordRead::kForeign, {}},
      {"kolvane kind 2 \nend\n", RecordRead::kForeign, {}},
      {"kolvane kind \nend\n", RecordRead::kForeign, {}},
      {"kolvane kind 2", RecordRead::kForeign, {}},
      {"0123abcd figs/a.eps\n", RecordRead::kForeign, {}},  // a form from before the header
      {"", RecordRead::kForeign, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // With versions 1 to 2 accepted, both bounds are read, 0 and -1 are older and 3 is newer.
    const VersionedLines record = ReadVersioned(c.text, "kind", 1, 2);
    EXPECT_EQ(c.read, record.read);
    EXPECT_EQ(c.lines, record.lines);
  }
  // An empty line and trailing blanks must survive, since the reader neither skips nor trims.
  const std::vector<std::string> lines = {"a line", "", "with blanks at its end  "};
  EXPECT_EQ("kolvane kind 2\na line\n\nwith blanks at its end  \nend\n",
            VersionedText("kind", 2, lines));
  EXPECT_EQ(lines, ReadVersioned(VersionedText("kind", 2, lines), "kind", 2, 2).lines);
}

TEST(VersionedLinesTest, PathsInsideTheDocumentAreStoredRelativeToIt) {
  const fs::path doc = fs::temp_directory_path() / "the doc";
  const fs::path copy = fs::temp_directory_path() / "a copy" / "of the doc";
  // The sibling's name begins with the document's own, "the doc", so comparing the paths as plain
  // text would wrongly place it inside.
  const fs::path outside = fs::temp_directory_path() / "the doc's sibling" / "x.sty";
  const struct {
    fs::path path;
    std::string stored;
    fs::path inTheCopy;
  } cases[] = {
      {doc / "main.tex", "main.tex", copy / "main.tex"},
      {doc / "figs" / "a b.eps", "figs/a b.eps", copy / "figs" / "a b.eps"},
      {outside, PathText(outside), outside},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(PathText(c.path));
    EXPECT_EQ(c.stored, StoredPath(PathText(c.path), doc));
    EXPECT_EQ(PathText(c.path), PathFromStore(c.stored, doc));
    // The same stored text resolved against the copy must name the copy's file, though the copy
    // lies deeper and has another name. The outside path stays the same for both.
    EXPECT_EQ(PathText(c.inTheCopy), PathFromStore(c.stored, copy));
  }
}

}  // namespace
}  // namespace kolvane
