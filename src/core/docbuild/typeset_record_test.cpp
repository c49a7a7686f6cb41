/*
 * Checks the record of the last typesetting run in two halves: its text form, and the question
 * whether its files still stand as recorded. The first tests go through SerializeTypesetRecord and
 * ParseTypesetRecord without touching the recorded files. The last one stamps real files in a
 * temporary directory, then rewrites and removes them step by step, so each expectation rests on
 * the state the lines before it left.
 */
#include "docbuild/typeset_record.h"

#include <gtest/gtest.h>

#include "platform/disk.h"
#include "platform/utf8_path.h"
#include "test_support.h"

namespace kolvane {
namespace {

namespace fs = std::filesystem;

TEST(TypesetRecordTest, ReadsBackWhatItWrote) {
  test::ScopedTempDir dir;
  TypesetRecord record;
  record.settled = true;
  // One file lies inside the document's directory and one beside it, so the two must come back by
  // different ways: the first is stored as "chap/my intro.aux", the second as its full path. The
  // blanks in the path and in the second tool's key would cut them short if the parser split on
  // every blank.
  record.files = {
      {PathText(dir.path() / "chap" / "my intro.aux"), 120, 1700000000123456789, "ab12"},
      {PathText(dir.path().parent_path() / "texmf" / "report.cls"), 9, 0, "cd34"}};
  record.toolInputs = {{"bibtex main.aux", "ef56"}, {"makeindex my index.idx", "0789"}};
  const std::string text = SerializeTypesetRecord(record, dir.path());
  EXPECT_NE(std::string::npos, text.find("file 120 1700000000123456789 ab12 chap/my intro.aux\n"));
  TypesetRecord read;
  ASSERT_TRUE(ParseTypesetRecord(text, dir.path(), read));
  EXPECT_TRUE(read.settled);
  ASSERT_EQ(2u, read.files.size());
  EXPECT_EQ(record.files[0].path, read.files[0].path);
  EXPECT_EQ(record.files[1].path, read.files[1].path);
  EXPECT_EQ(120u, read.files[0].size);
  EXPECT_EQ(1700000000123456789, read.files[0].mtimeNs);
  EXPECT_EQ("cd34", read.files[1].hash);
  EXPECT_EQ(record.toolInputs, read.toolInputs);
}

TEST(TypesetRecordTest, AnythingButARecordIsNone) {
  const struct {
    const char* name;
    // Each text breaks one rule and keeps the rest. The first ends at a full line, so only the
    // absent end line gives it away.
    const char* text;
  } cases[] = {
      {"cut short", "kolvane typeset 1\nsettled 1\n"},
      {"a newer version", "kolvane typeset 2\nsettled 1\nend\n"},
      {"another kind", "kolvane build state 5\nend\n"},
      {"a line of no kind", "kolvane typeset 1\nsettled 1\nfigure 1\nend\n"},
      {"a file without a path", "kolvane typeset 1\nfile 1 2 ab\nend\n"},
      {"a tool without its file", "kolvane typeset 1\ntool ab\nend\n"},
      {"settled neither 0 nor 1", "kolvane typeset 1\nsettled 2\nend\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TypesetRecord record;
    EXPECT_FALSE(ParseTypesetRecord(c.text, "/doc", record));
  }
}

TEST(TypesetRecordTest, StillTypesetWhileEveryFileHoldsWhatItHeld) {
  test::ScopedTempDir dir;
  const std::string aux = PathText(dir.path() / "main.aux");
  const std::string pdf = PathText(dir.path() / "main.pdf");
  std::string error;
  ASSERT_TRUE(WriteExactFile(aux, "\\relax\n", error)) << error;
  ASSERT_TRUE(WriteExactFile(pdf, "%PDF-1.5\n", error)) << error;
  TypesetRecord record;
  record.settled = true;
  record.files.resize(2);
  ASSERT_TRUE(StampFile(aux, record.files[0]));
  ASSERT_TRUE(StampFile(pdf, record.files[1]));
  EXPECT_TRUE(StillTypeset(record));

  EXPECT_EQ("", WhyNotTypeset(record, dir.path()));

  TypesetRecord unsettled = record;
  unsettled.settled = false;
  EXPECT_FALSE(StillTypeset(unsettled));
  EXPECT_EQ("the last --pdf run did not settle", WhyNotTypeset(unsettled, dir.path()));
  // A record that names no files would hold trivially if only its files were compared, so it
  // counts as no run at all, even when marked settled.
  EXPECT_FALSE(StillTypeset(TypesetRecord{true, {}, {}}));
  EXPECT_EQ("no earlier --pdf run typeset the document",
            WhyNotTypeset(TypesetRecord{true, {}, {}}, dir.path()));

  // Rewritten with the same bytes, as pdflatex writes an .aux again: still the same.
  ASSERT_TRUE(WriteExactFile(aux, "\\relax\n", error)) << error;
  EXPECT_TRUE(StillTypeset(record));
  // The new text is nine bytes long like the old one, so the size alone cannot show this change.
  ASSERT_TRUE(WriteExactFile(pdf, "%PDF-1.7\n", error)) << error;
  EXPECT_FALSE(StillTypeset(record));
  EXPECT_EQ("main.pdf changed", WhyNotTypeset(record, dir.path()));
  fs::remove(FsPath(pdf));
  EXPECT_FALSE(StillTypeset(record));
}

}  // namespace
}  // namespace kolvane
