/*
 * Checks which changes to a graphic alter its box hash, then takes the hashes through the stored
 * record and back. The graphics are small files written to a temporary directory, and the first
 * one's hash is what the others are compared with.
 */
#include "docbuild/graphic_boxes.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace kolvane {
namespace {

TEST(GraphicBoxesTest, OnlyTheHeadersBoxCommentsCount) {
  test::ScopedTempDir dir;
  auto hashOf = [&dir](const char* name, const std::string& text) {
    test::WriteFile(dir.path() / name, text);
    return BoxesHash(dir.path() / name);
  };
  const std::string box = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 50\n%%EndComments\n";
  const std::string original = hashOf("a.eps", box + "0 0 moveto\n");
  EXPECT_FALSE(original.empty());
  EXPECT_EQ(original, hashOf("b.eps", box + "10 10 moveto 20 20 lineto stroke\n"));
  EXPECT_NE(original, hashOf("c.eps", "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 101 50\n"));
  // The 14 characters cut off are "%%EndComments" and its newline, so that the HiRes box lands
  // inside the header and counts.
  EXPECT_NE(original, hashOf("d.eps", box.substr(0, box.size() - 14) +
                                          "%%HiResBoundingBox: 0 0 99.5 50\n%%EndComments\n"));
  // A box comment in the drawing is another graphic's, embedded.
  EXPECT_EQ(original, hashOf("e.eps", box + "%%BeginDocument\n%%BoundingBox: 1 1 2 2\n"));
  EXPECT_EQ("", hashOf("f.eps", "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: (atend)\n"));
  EXPECT_EQ("", hashOf("g.eps", "%!PS-Adobe-3.0 EPSF-3.0\n"));
  // The content is plain PostScript with a box; the extension .gz alone rules it out.
  EXPECT_EQ("", hashOf("h.eps.gz", box));
  EXPECT_EQ("", BoxesHash(dir.path() / "missing.eps"));

  // Only graphics with boxes to read are listed, by their paths in the document.
  const std::string text = GraphicBoxesText(
      {dir.path() / "a.eps", dir.path() / "g.eps", dir.path() / "my c.eps"}, dir.path());
  // g.eps has no box and "my c.eps" was never written, so both hash to nothing and only a.eps gets
  // a line.
  EXPECT_EQ("kolvane boxes 2\n" + original + " a.eps\nend\n", text);
  const auto boxes = ParseGraphicBoxes(text, dir.path());
  ASSERT_TRUE(boxes);
  ASSERT_EQ(1u, boxes->size());
  // The record says "a.eps", but the map's key is the absolute path again.
  EXPECT_EQ(original, boxes->at((dir.path() / "a.eps").string()));
  EXPECT_FALSE(ParseGraphicBoxes("kolvane boxes 2\n" + original + "\nend\n", dir.path()))
      << "a line without a path";
}

}  // namespace
}  // namespace kolvane
