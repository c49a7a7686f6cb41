/*
 * Checks the decisions around writing a graphic's PDF: whether a page PDF fits its graphic,
 * whether a PDF carries kolvane's mark, who owns the file at the target, and what is then done
 * with it. Each test runs a table of cases under SCOPED_TRACE, so a failure names its row. The
 * last two tests cover the halves of one path: InspectTarget finds the owner and whether the bytes
 * match, and DecideTarget turns those two facts and the force flag into an action.
 */
#include "docbuild/pdf_write.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "docbuild/file_hash.h"
#include "docbuild/latex_log.h"
#include "fake_tex_runner.h"
#include "test_support.h"

namespace kolvane {
namespace {

namespace fs = std::filesystem;

TEST(PdfWriteTest, APagePdfServesWhenItIsTheGraphicsOwnBox) {
  struct Case {
    const char* name;
    std::string pdf;
    const char* box;
    // The message expected from CheckPagePdf; empty means the page serves.
    const char* failure;
    // Room the labels need around the box: 10, 5, 20 and 5 add 30 to the width and 10 to the
    // height, so a box of 100 by 50 calls for a page of 130 by 60.
    PageMargins margins = {};
  } cases[] = {
      {"cropped to the box", test::FakePagePdf(100, 50, "a"), "0 0 100 50", ""},
      {"the box off the origin, rounded", test::FakePagePdf(100.4, 49.7, "a"), "20 30 120 80", ""},
      // A graphic as large as its sheet is no uncropped page.
      {"an A4 graphic", test::FakePagePdf(595, 842, "a"), "0 0 595 842", ""},
      {"a letter graphic", test::FakePagePdf(612, 792, "a"), "0 0 612 792", ""},
      {"a whole sheet for a small graphic", test::FakePagePdf(595, 842, "a"), "0 0 100 50",
       "its PDF was not cropped to the graphic"},
      {"the box not known", test::FakePagePdf(595, 842, "a"), "", ""},
      {"grown to hold its labels",
       test::FakePagePdf(130, 60, "a"),
       "0 0 100 50",
       "",
       {10, 5, 20, 5}},
      {"not grown as far as its labels need",
       test::FakePagePdf(100, 50, "a"),
       "0 0 100 50",
       "its PDF was not cropped to the graphic",
       {10, 5, 20, 5}},
      {"no content",
       "%PDF\n3 0 obj\n<</Type/Page/MediaBox[0 0 100 50]>>\nendobj\nstartxref\n0\n%%EOF\n",
       "0 0 100 50", "its PDF is empty"},
      // Ghostscript stopped while writing (a full disk, a killed run).
      {"cut short", test::FakePagePdf(100, 50, "a").substr(0, 120), "0 0 100 50",
       "its PDF is cut short"},
      {"two pages", test::FakePagePdf(100, 50, "a") + test::FakePagePdf(100, 50, "b"), "0 0 100 50",
       "its PDF has 2 pages"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LatexLog log = ParseLatexLog(test::HookPageLines(1, 1, "main.tex", "a", "a.eps", c.box));
    // An ASSERT, because log.pages[0] is read next.
    ASSERT_EQ(1u, log.pages.size());
    EXPECT_EQ(c.failure, CheckPagePdf(c.pdf, log.pages[0], c.margins));
  }
}

// The mark counts only in a dictionary of /Type/Page. The same words in a content stream or in the
// /Pages node must not make a PDF ours, since DecideTarget lets a file of ours be overwritten
// without force.
TEST(PdfWriteTest, KolvanesOwnPdfsAreKnownByTheMarkInAPageDictionary) {
  struct Case {
    const char* name;
    std::string pdf;
    bool own;
  } cases[] = {
      {"a page of ours", test::FakePagePdf(100, 50, "a"), true},
      {"as Ghostscript writes it",
       "%PDF-1.5\n4 0 obj\n<</Type/Page/MediaBox [0 0 142 40]\n/Parent 3 0 R\n/KolvaneBuild true\n"
       ">>\nendobj\n",
       true},
      {"the mark in a text",
       "%PDF-1.5\n5 0 obj\n<</Length 40>>\nstream\nBT (/KolvaneBuild true) Tj ET\nendstream\n"
       "endobj\n",
       false},
      {"the mark in another dictionary",
       "%PDF-1.5\n2 0 obj\n<</Type/Pages/Kids[3 0 R]/KolvaneBuild true>>\nendobj\n", false},
      {"no mark", "%PDF-1.5\n3 0 obj\n<</Type/Page/MediaBox[0 0 1 1]>>\nendobj\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.own, IsOwnPdf(c.pdf));
  }
}

// Without force, a foreign or edited file is kept even when its bytes match. Where replacing is
// allowed, matching bytes are only touched and differing ones written. kAbsent has no row with
// sameBytes set, as there is no file to compare.
TEST(PdfWriteTest, WhatIsAtTheTargetDecidesWhetherItIsWritten) {
  constexpr auto kAbsent = TargetOwner::kAbsent, kForeign = TargetOwner::kForeign,
                 kOurs = TargetOwner::kOurs, kEdited = TargetOwner::kEdited;
  constexpr auto kWrite = TargetAction::kWrite, kKeep = TargetAction::kKeep,
                 kTouch = TargetAction::kTouch;
  const struct {
    TargetOwner owner;
    bool sameBytes, force;
    TargetAction action;
    const char* kept;
  } cases[] = {
      {kAbsent, false, false, kWrite, ""},
      {kAbsent, false, true, kWrite, ""},
      {kForeign, false, false, kKeep, "not written by kolvane"},
      {kForeign, false, true, kWrite, ""},
      {kForeign, true, false, kKeep, "not written by kolvane"},
      {kForeign, true, true, kTouch, ""},
      {kOurs, false, false, kWrite, ""},
      {kOurs, false, true, kWrite, ""},
      {kOurs, true, false, kTouch, ""},
      {kOurs, true, true, kTouch, ""},
      {kEdited, false, false, kKeep, "changed since kolvane wrote it"},
      {kEdited, false, true, kWrite, ""},
      // The user's change, even one that came out as this build's bytes, is theirs to keep.
      {kEdited, true, false, kKeep, "changed since kolvane wrote it"},
      {kEdited, true, true, kTouch, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "owner " << static_cast<int>(c.owner) << ", same bytes "
                                      << c.sameBytes << ", force " << c.force);
    const TargetDecision decision = DecideTarget({c.owner, c.sameBytes}, c.force);
    EXPECT_EQ(c.action, decision.action);
    EXPECT_EQ(c.kept, decision.kept);
  }
}

TEST(PdfWriteTest, WhatIsAtTheTargetIsReadOffTheFile) {
  const std::string ours = test::FakePagePdf(100, 50, "a");
  // Still carries the mark, but no longer has the recorded hash; that difference makes it kEdited
  // instead of kOurs.
  const std::string annotated = ours + "9 0 obj\n<</Type/Annot>>\nendobj\n";
  const std::string next = test::FakePagePdf(100, 50, "b");
  FileStamp record;
  record.hash = HashBytes(ours);
  const struct {
    const char* name;
    const char* there;  // nullptr: nothing; "/": a directory
    std::string bytes;
    // Whether the record is handed over. Without it there is no hash to tell an edit by, and the
    // mark alone makes the file kOurs.
    bool recorded;
    TargetOwner owner;
    bool sameBytes;
  } cases[] = {
      {"nothing there", nullptr, "", false, TargetOwner::kAbsent, false},
      {"another program's PDF", "file", "%PDF-1.4 someone else's", false, TargetOwner::kForeign,
       false},
      {"a file that cannot be read", "/", "", false, TargetOwner::kForeign, false},
      {"ours, with no record", "file", ours, false, TargetOwner::kOurs, false},
      {"ours, as recorded", "file", ours, true, TargetOwner::kOurs, false},
      {"ours, annotated since", "file", annotated, true, TargetOwner::kEdited, false},
      {"ours, already these bytes", "file", next, false, TargetOwner::kOurs, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh directory for each row, so that no file of the row before is found.
    test::ScopedTempDir dir("kolvane target");
    const fs::path target = dir.path() / "a.pdf";
    // Something is there that cannot be read as a file. It must come out as kForeign, which is
    // kept unless forced, and not as kAbsent, which would be written.
    if (c.there != nullptr && std::string(c.there) == "/") fs::create_directory(target);
    if (c.there != nullptr && std::string(c.there) == "file") test::WriteFile(target, c.bytes);
    const TargetFile file = InspectTarget(target, next, c.recorded ? &record : nullptr);
    EXPECT_EQ(c.owner, file.owner);
    EXPECT_EQ(c.sameBytes, file.sameBytes);
  }
}

}  // namespace
}  // namespace kolvane
