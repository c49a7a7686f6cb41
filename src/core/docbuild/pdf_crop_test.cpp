/*
 * Crops small generated PDFs and checks both sides of the contract: an accepted PDF keeps a table
 * whose offsets still lead to their objects, and a malformed or many-paged one gives nothing.
 * ExpectOffsetsHold reads the table on its own, without the code under test.
 */
#include "docbuild/pdf_crop.h"

#include <gtest/gtest.h>

#include <charconv>
#include <string>

#include "docbuild/pdf_info.h"
#include "fake_tex_runner.h"

namespace kolvane {
namespace {

/// Every in-use entry of the table points at its object, and startxref at the table.
void ExpectOffsetsHold(const std::string& pdf) {
  const size_t startxref = pdf.rfind("startxref\n");
  ASSERT_NE(std::string::npos, startxref);
  const size_t xref = std::stoul(pdf.substr(startxref + 10));
  ASSERT_EQ(0u, pdf.compare(xref, 4, "xref"));
  size_t at = pdf.find('\n', pdf.find('\n', xref) + 1) + 1;  // past "xref" and "0 N"
  // The row's index serves as the object number, so this expects a single section that starts at
  // object 0.
  for (int object = 0; pdf.compare(at, 7, "trailer") != 0; ++object, at += 20) {
    if (pdf[at + 17] != 'n') continue;
    const size_t offset = std::stoul(pdf.substr(at, 10));
    // " 0 obj" adds six characters to the number: for object 3, the seven characters "3 0 obj" are
    // compared.
    EXPECT_EQ(0u, pdf.compare(offset, std::to_string(object).size() + 6,
                              std::to_string(object) + " 0 obj"))
        << "object " << object;
  }
}

TEST(PdfCropTest, TheBoxIsSetAndEveryOffsetMoves) {
  const std::string pdf = test::FakePagePdf(4100, 4050, "drawn");
  // The boxes differ in the length of their text, so the offsets move by different amounts; one
  // has a negative corner.
  for (const std::array<double, 4>& box :
       {std::array<double, 4>{1990, 2000, 2120.5, 2050}, {0, 0, 1, 1}, {-5.25, 3, 99999, 88888}}) {
    const auto cut = WithMediaBox(pdf, box);
    ASSERT_TRUE(cut);
    const PdfInfo info = InspectPdf(*cut);
    EXPECT_EQ(1, info.pages);
    EXPECT_NEAR(box[2] - box[0], info.width, 0.01);
    EXPECT_NEAR(box[3] - box[1], info.height, 0.01);
    ExpectOffsetsHold(*cut);
  }
}

TEST(PdfCropTest, OnlyAOnePagePdfWithItsTableIsCut) {
  const std::string page = test::FakePagePdf(100, 50, "a");
  std::string twoPages = page;
  // Both strings have 11 characters, so the table's offsets stay right and the page count alone is
  // at fault.
  twoPages.replace(twoPages.find("/Type/Pages"), 11, "/Type/Page ");  // a second page object
  const struct {
    const char* name;
    std::string pdf;
  } cases[] = {
      {"no table", "%PDF-1.5\n3 0 obj\n<</Type/Page/MediaBox[0 0 1 1]>>\nendobj\n"},
      {"cut short", page.substr(0, page.size() - 40)},
      {"an entry that points into an object",
       [&] {
         std::string pdf = page;
         // Stepping back ten characters from the generation number reaches the start of the
         // entry's offset.
         const size_t entry = pdf.find(" 00000 n", pdf.find("xref")) - 10;
         pdf.replace(entry, 10, "0000000001");
         return pdf;
       }()},
      {"startxref past the end", page.substr(0, page.rfind("startxref")) + "startxref\n99999\n"},
      {"a table of more entries than bytes",
       page.substr(0, page.find("0 5\n")) + "0 99999999\n" + page.substr(page.find("0 5\n") + 4)},
      {"two pages", twoPages},
      {"a second page outside the table",
       [&] {
         std::string pdf = page;
         // Added after the table, it shifts no offset, and no entry lists it.
         pdf.insert(pdf.rfind("startxref"), "<</Type/Page/MediaBox [0 0 5 5]>>\n");
         return pdf;
       }()},
      {"no MediaBox",
       [&] {
         std::string pdf = page;
         // The new key is as long as the old one, again to leave the offsets right.
         pdf.replace(pdf.find("/MediaBox"), 9, "/ArtBoxes");
         return pdf;
       }()},
  };
  for (const auto& c : cases) EXPECT_FALSE(WithMediaBox(c.pdf, {0, 0, 1, 1})) << c.name;
}

TEST(PdfCropTest, APageInsideAStreamDoesNotCount) {
  std::string pdf = test::FakePagePdf(100, 50, "a");
  // The content stream now reads as a second page dictionary: only the table's objects count.
  const size_t stream = pdf.find("0 0 m S");
  pdf.replace(stream, 7, "/Type/P");
  const auto cut = WithMediaBox(pdf, {1, 1, 2, 2});
  ASSERT_TRUE(cut);
  EXPECT_NE(std::string::npos, cut->find("/MediaBox [1.00 1.00 2.00 2.00]"));
}

}  // namespace
}  // namespace kolvane
