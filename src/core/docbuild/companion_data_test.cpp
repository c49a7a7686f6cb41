/*
 * Compares the whole text CompanionData returns, so the order of the lines, the counts, the
 * rounding and the left-out names are all checked at once. One test covers the lines for uses, the
 * other those for sources. No file is created: the paths serve only as names, built on the
 * temporary directory to be absolute.
 */
#include "docbuild/companion_data.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/utf8_path.h"

namespace kolvane {
namespace {

namespace fs = std::filesystem;

PageUse Page(int page, const char* written) {
  PageUse use;
  use.page = page;
  use.written = written;
  return use;
}

TEST(CompanionDataTest, EachUseByItsNameAndCountInLatexsOrder) {
  const fs::path doc = fs::temp_directory_path() / "thesis";
  LatexLog log;
  // Page 4's figure failed and has no PDF; "./gain" is another name as the document writes it.
  log.pages = {Page(1, "gain"), Page(2, "figs/bode"), Page(3, "gain"),
               Page(4, "gain"), Page(5, "gain"),      Page(6, "./gain")};
  // Listed from the last page to the first, so the expected order can only come from log.pages.
  const std::vector<CompanionUse> uses = {
      {6, doc / "gain.pdf", {}},          {5, doc / "gain-kolvane3.pdf", {0.125, 0, 0, 0}},
      {3, doc / "gain-kolvane2.pdf", {}}, {2, doc / "figs" / "bode.pdf", {1.5, 0, 12.25, 3}},
      {1, doc / "gain.pdf", {}},
  };
  // Page 4 prints no line but still counts as the third "gain", so page 5 gets 4. The margin 0.125
  // prints as 0.12.
  EXPECT_EQ(
      "\\kolvaneuse{gain}{1}{gain.pdf}{0.00}{0.00}{0.00}{0.00}\n"
      "\\kolvaneuse{figs/bode}{1}{figs/bode.pdf}{1.50}{0.00}{12.25}{3.00}\n"
      "\\kolvaneuse{gain}{2}{gain-kolvane2.pdf}{0.00}{0.00}{0.00}{0.00}\n"
      "\\kolvaneuse{gain}{4}{gain-kolvane3.pdf}{0.12}{0.00}{0.00}{0.00}\n"
      "\\kolvaneuse{./gain}{1}{gain.pdf}{0.00}{0.00}{0.00}{0.00}\n",
      CompanionData(log, uses, {}, doc));
  // Lines follow the log's pages, so uses alone produce nothing.
  EXPECT_EQ("", CompanionData(LatexLog(), uses, {}, doc));
}

TEST(CompanionDataTest, SourcesAreNamedOnceAsTeXReadsThemAndOthersLeftOut) {
  const fs::path doc = fs::temp_directory_path() / "my thesis";
  const fs::path shared = fs::temp_directory_path() / "shared figs";
  // The second path normalizes to the first and adds no line of its own.
  const std::vector<fs::path> sources = {
      doc / "figs" / "bode.eps", doc / "figs" / ".." / "figs" / "bode.eps",
      shared / "gain 1.eps",     doc / "ca$h & 100%.eps",
      doc / "bad}.eps",          doc / "bad{.eps",
      doc / "a\\b.eps",          doc / "say \"x\".eps",
      doc / "line\nbreak.eps",   doc / "hdr.ps"};
  // On Windows "\\" is a separator: a/b.eps is an ordinary name there.
#ifdef _WIN32
  const std::string backslashed = "\\kolvanesource{./a/b.eps}\n";
#else
  const std::string backslashed;
#endif
  // The graphic outside the document keeps its whole path; spaces, $, & and % pass unchanged.
  EXPECT_EQ(
      "\\kolvanesource{./figs/bode.eps}\n"
      "\\kolvanesource{" +
          GenericPathText(shared / "gain 1.eps") +
          "}\n"
          "\\kolvanesource{./ca$h & 100%.eps}\n" +
          backslashed + "\\kolvanesource{./hdr.ps}\n",
      CompanionData(LatexLog(), {}, sources, doc));
}

}  // namespace
}  // namespace kolvane
