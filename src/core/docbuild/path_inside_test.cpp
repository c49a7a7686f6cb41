/*
 * Checks the path helpers against a real temporary directory. The first test needs names only. The
 * second builds a Tree on disk with links in it and runs each row through both InsideByName and
 * InsideResolved, so that the rows where the two answers differ stand side by side.
 */
#include "docbuild/path_inside.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/utf8_path.h"
#include "test_support.h"

namespace kolvane {
namespace {

namespace fs = std::filesystem;

TEST(PathInsideTest, RelativeTextUsesSlashesAndKeepsAPathWithNoRelativeForm) {
  const fs::path doc = fs::temp_directory_path() / "doc";
  const fs::path loose = fs::path("figs") / "bode.pdf";
  const struct {
    const char* name;
    fs::path path;
    std::string text;
  } cases[] = {
      {"inside", doc / "figs" / "bode.pdf", "figs/bode.pdf"},
      {"the directory itself", doc, "."},
      {"beside it", doc.parent_path() / "shared" / "bode.pdf", "../shared/bode.pdf"},
      {"a relative path against an absolute base", loose, PathText(loose)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.text, RelativeText(c.path, doc));
  }
}

// Directory links and file links have calls of their own because some platforms, Windows among
// them, tell the two apart. The error goes into `ec`, so a system that refuses links gives false
// instead of an exception.
bool Link(const fs::path& target, const fs::path& link, bool directory) {
  std::error_code ec;
  if (directory)
    fs::create_directory_symlink(target, link, ec);
  else
    fs::create_symlink(target, link, ec);
  return !ec;
}

/// A document directory with a subdirectory, a directory beside it, and where links can be
/// made: one inside the document out to that directory, one to its own subdirectory, a PDF
/// that is a link out, and a link to the document itself.
struct Tree {
  Tree() {
    fs::create_directories(doc / "sub");
    fs::create_directories(elsewhere);
    test::WriteFile(elsewhere / "victim.pdf", "");
    // The chain stops at the first link that cannot be made, so `links` is true only when all four
    // exist.
    links = Link(elsewhere, doc / "out", true) && Link(doc / "sub", doc / "alias", true) &&
            Link(elsewhere / "victim.pdf", doc / "linked.pdf", false) &&
            Link(doc, top.path() / "doc link", true);
  }
  // Must stay the first member: `doc` and `elsewhere` are initialised from it, in order of
  // declaration.
  test::ScopedTempDir top{"kolvane inside"};
  fs::path doc = top.path() / "doc";
  fs::path elsewhere = top.path() / "elsewhere";
  bool links = false;
};

TEST(PathInsideTest, ByNameReadsTheNameResolvedFollowsEveryLinkButTheFileItself) {
  Tree tree;
  const fs::path& doc = tree.doc;
  const fs::path docLink = tree.top.path() / "doc link";
  // Never created, so fs::canonical fails on it and InsideResolved answers false, while the name
  // alone still says inside. The missing "new" directory differs: it is on the file's side, where
  // weakly_canonical accepts a tail that does not exist.
  const fs::path nowhere = tree.top.path() / "nowhere";
  const struct {
    const char* name;
    fs::path path;
    fs::path dir;
    bool byName, resolved;
    // Last and defaulted, so that rows which need no links can leave it out.
    bool needsLinks = false;
  } cases[] = {
      {"a file in it", doc / "a.pdf", doc, true, true},
      {"a file in its subdirectory", doc / "sub" / "a.pdf", doc, true, true},
      {"a file in a directory not made yet", doc / "new" / "a.pdf", doc, true, true},
      // Its name relative to itself is ".".
      {"the directory itself", doc, doc, true, true},
      {"a file beside it", tree.elsewhere / "a.pdf", doc, false, false},
      {"a directory whose name starts with its name", tree.top.path() / "doc2" / "a.pdf", doc,
       false, false},
      {"its parent", tree.top.path(), doc, false, false},
      {"out by ..", doc / ".." / "elsewhere" / "a.pdf", doc, false, false},
      {"out and back in by ..", doc / "sub" / ".." / "a.pdf", doc, true, true},
      {"a document that does not exist", nowhere / "a.pdf", nowhere, true, false},
      {"through a link inside that points out", doc / "out" / "a.pdf", doc, true, false, true},
      {"through a link inside that points inside", doc / "alias" / "a.pdf", doc, true, true, true},
      // A writer replaces such a link rather than writing through it: only its directory counts.
      {"a link as the file itself", doc / "linked.pdf", doc, true, true, true},
      {"the document named through a link", doc / "a.pdf", docLink, false, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needsLinks && !tree.links) continue;
    EXPECT_EQ(c.byName, InsideByName(c.path, c.dir));
    EXPECT_EQ(c.resolved, InsideResolved(c.path, c.dir));
  }
  // Skipping comes after the loop, so the rows without links have been checked even where the test
  // is then reported as skipped.
  if (!tree.links) GTEST_SKIP() << "links cannot be made here; their rows were left out";
}

}  // namespace
}  // namespace kolvane
