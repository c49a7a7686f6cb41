/*
 * Runs the build directory and its page cache against real files, one throwaway document per test
 * or table row. Most tests plant files or links, or save a record, then make one call and compare
 * its result, its error text and what is left on disk. BuildDir and PageCache objects are made
 * afresh from the same BuildPaths, so what one saves and another loads has passed through the
 * files alone. Several tests save without calling Open, and so first make the directories they
 * need themselves.
 */
#include "docbuild/build_dir.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "docbuild/graphic_boxes.h"
#include "platform/utf8_path.h"
#include "test_support.h"

namespace kolvane {
namespace {

namespace fs = std::filesystem;

// The smallest graphic the tests need. They look up whether it has an entry among the saved boxes,
// not which numbers that entry holds.
constexpr const char* kEps = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 50\n";

/// A document directory with its master file, `elsewhere` beside it, and its build's paths.
struct Document {
  // The victim stands outside the build directory but inside the document, where a link planted in
  // the build directory can lead. A call that writes or deletes through such a link shows up in
  // ExpectUntouched.
  explicit Document(const std::string& infix = "kolvane build dir") : dir(infix) {
    test::WriteFile(dir.path() / "main.tex", "\\documentclass{article}\n");
    fs::create_directory(elsewhere());
    test::WriteFile(elsewhere() / "victim", "a user's own\n");
  }
  fs::path elsewhere() const { return dir.path() / "elsewhere"; }
  /// The master file and the victim as they were.
  void ExpectUntouched() const {
    EXPECT_EQ("\\documentclass{article}\n", test::ReadFile(dir.path() / "main.tex"));
    EXPECT_EQ("a user's own\n", test::ReadFile(elsewhere() / "victim"));
  }
  test::ScopedTempDir dir;
  // Must stay below `dir`: members are initialised in the order they are declared, and this one
  // reads `dir.path()`.
  BuildPaths paths = BuildPathsFor(PathText(dir.path() / "main.tex"));
};

/// `text` with every `{work}` the build directory and `{link}` the file `link` in it.
std::string WithPaths(std::string text, const fs::path& work, const char* link = "") {
  // Each search starts again from the front until the marker is gone, so a path put in must not
  // hold the marker itself. With the link "chap/x.aux", "{link}" becomes the build directory's
  // path followed by "/chap/x.aux". An empty text stays empty, which lets a row expect no error.
  for (const auto& [name, path] : {std::pair{std::string("{work}"), work},
                                   std::pair{std::string("{link}"), work / FsPath(link)}})
    for (size_t at = text.find(name); at != std::string::npos; at = text.find(name))
      text.replace(at, name.size(), PathText(path));
  return text;
}

// Each row puts something where the build directory goes, or into it, before Open sees it. A
// refusal has to name the exact path in the way, and it must leave both the document and the
// target of a link as they were.
TEST(BuildDirTest, OpensOnlyADirectoryOfItsOwnOrOneItMakes) {
  const struct {
    const char* name;
    std::function<void(const fs::path& work)> plant;
    const char* link;  // in the build directory, for {link}
    const char* error;
    bool links = false;  // plants a link, which Windows gives only with a privilege
  } cases[] = {
      {"nothing there", [](const fs::path&) {}, "", ""},
      {"its own directory", [](const fs::path& work) { fs::create_directories(work / "chap"); }, "",
       ""},
      {"a file in its place", [](const fs::path& work) { test::WriteFile(work, "notes"); }, "",
       "{work} is in the way: it is not a directory kolvane made"},
      {"a link in its place",
       [](const fs::path& work) {
         // The link leads to a real directory, so a check that follows links would take it for a
         // usable build directory and put the lock beside the victim.
         fs::create_directory_symlink(work.parent_path() / "elsewhere", work);
       },
       "", "{work} is in the way: it is not a directory kolvane made", true},
      {"a link inside it to the document",
       [](const fs::path& work) {
         fs::create_directory(work);
         // This link points back up at the document, so a walk that followed it would come to the
         // master file and then to the build directory again.
         fs::create_directory_symlink(work.parent_path(), work / "page-cache");
       },
       "page-cache",
       "{work} holds a link kolvane did not make, {link}; remove it, or the whole directory "
       "with kolvane build --clean",
       true},
      {"a link deeper inside",
       [](const fs::path& work) {
         fs::create_directories(work / "chap");
         // One level down and to a file, so looking at the top entries of the build directory
         // alone would miss it.
         fs::create_symlink(work.parent_path() / "elsewhere" / "victim", work / "chap" / "x.aux");
       },
       "chap/x.aux",
       "{work} holds a link kolvane did not make, {link}; remove it, or the whole directory "
       "with kolvane build --clean",
       true},
#ifndef _WIN32
      // A FIFO would hold the read of the state, or the lock, for ever.
      {"a FIFO at its state",
       [](const fs::path& work) {
         fs::create_directory(work);
         mkfifo((work / "state").c_str(), 0600);
       },
       "state",
       "{work} holds a special file kolvane did not make, {link}; remove it, or the whole "
       "directory with kolvane build --clean",
       true},
      {"a FIFO at its lock",
       [](const fs::path& work) {
         fs::create_directory(work);
         mkfifo((work / "lock").c_str(), 0600);
       },
       "lock",
       "{work} holds a special file kolvane did not make, {link}; remove it, or the whole "
       "directory with kolvane build --clean",
       true},
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
#ifdef _WIN32
    if (c.links) continue;
#endif
    // A new document for each row, so nothing planted by one row is there for the next.
    Document doc;
    c.plant(doc.paths.work);
    BuildDir dir(doc.paths);
    std::string error;
    const bool opened = dir.Open(error);
    // For the rows that open, the expected text is empty, so this also checks that success leaves
    // no message behind.
    EXPECT_EQ(WithPaths(c.error, doc.paths.work, c.link), error);
    EXPECT_EQ(error.empty(), opened);
    if (opened) {
      // Open has made the lock as a plain file by the time it returns true.
      EXPECT_TRUE(fs::is_regular_file(doc.paths.lock));
    }
    doc.ExpectUntouched();
    // The victim is the one entry here. A lock or a record written through a link would make the
    // count 2, which comparing the victim's text alone would not show.
    EXPECT_EQ(1, std::distance(fs::directory_iterator(doc.elsewhere()), fs::directory_iterator{}));
  }

#ifndef _WIN32
  // Where the master's directory is gone, the build directory cannot be made, and says why.
  Document doc;
  // Forming paths touches no disk, so they can be had for a directory that does not exist. Open is
  // expected to make the build directory but not the missing parent above it.
  const BuildPaths gone = BuildPathsFor(PathText(doc.dir.path() / "gone" / "main.tex"));
  BuildDir dir(gone);
  std::string error;
  EXPECT_FALSE(dir.Open(error));
  EXPECT_EQ("cannot create " + PathText(gone.work) + ": No such file or directory", error);
#endif
}

TEST(BuildDirTest, OneBuildOfADocumentAtATime) {
  Document doc;
  std::string error;
  // On the heap so that the test can end this build midway with `reset()`, while `second` is still
  // alive.
  auto running = std::make_unique<BuildDir>(doc.paths);
  ASSERT_TRUE(running->Open(error)) << error;
  // Both objects live in one process, so the lock must keep them apart there too. A POSIX fcntl
  // record lock, which belongs to the process, would let the second one in.
  BuildDir second(doc.paths);
  EXPECT_FALSE(second.Open(error));
  EXPECT_EQ("another build of main.tex is running; try again once it has ended", error);
  running.reset();
  // Still holds the refusal from the second build. Cleared so that a failure below prints its own
  // reason.
  error.clear();
  EXPECT_TRUE(BuildDir(doc.paths).Open(error)) << error;
}

// Removal is tried on a directory, on nothing at all, and on a file or link standing in its place.
// The last two must be refused and left where they are.
TEST(BuildDirTest, CleaningRemovesItsDirectoryButNothingALinkLeadsTo) {
  const struct {
    const char* name;
    std::function<void(const fs::path& work)> plant;
    // What Remove returns. It is true where there was nothing to remove as well, so cleaning twice
    // is no error.
    bool removed;
    const char* error;
    bool links = false;
  } cases[] = {
      {"nothing there", [](const fs::path&) {}, true, ""},
      {"a link inside it to the document",
       [](const fs::path& work) {
         fs::create_directory(work);
         test::WriteFile(work / "state", "kolvane build state 5\nend\n");
         fs::create_directory_symlink(work.parent_path(), work / "page-cache");
         // One link leads up to the master file and the other to the victim. A recursive removal
         // that followed either would delete a file that ExpectUntouched reads.
         fs::create_directory_symlink(work.parent_path() / "elsewhere", work / "pages");
       },
       true, "", true},
      {"a file in its place", [](const fs::path& work) { test::WriteFile(work, "notes"); }, false,
       "{work} is not a directory kolvane made; left as it is"},
      {"a link in its place",
       [](const fs::path& work) {
         fs::create_directory_symlink(work.parent_path() / "elsewhere", work);
       },
       false, "{work} is not a directory kolvane made; left as it is", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
#ifdef _WIN32
    if (c.links) continue;
#endif
    Document doc;
    c.plant(doc.paths.work);
    std::error_code ec;
    // `symlink_status` looks at the link itself, where a plain `exists` would answer for its
    // target. For a missing path it reports that nothing is there, and with `ec` given it does not
    // throw.
    const bool wasThere = fs::exists(fs::symlink_status(doc.paths.work, ec));
    std::string error;
    // Neither the page cache keeping to its pages nor --clean goes through a link.
    EXPECT_TRUE(PageCache(doc.paths).KeepOnly({}, error)) << error;
    // Checked between the two calls so that damage done by KeepOnly is not put down to Remove. The
    // empty list given to KeepOnly names no page to keep, so it has the most to delete.
    doc.ExpectUntouched();
    EXPECT_EQ(c.removed, BuildDir(doc.paths).Remove(error));
    EXPECT_EQ(WithPaths(c.error, doc.paths.work), error);
    // The path may remain only where Remove refused and something stood there. For "nothing there"
    // this is false and true of `removed`, so nothing may have appeared; for "a file in its place"
    // it comes to true, so the file must still be there.
    EXPECT_EQ(!c.removed && wasThere, fs::exists(fs::symlink_status(doc.paths.work, ec)));
    doc.ExpectUntouched();
  }
}

/// One kind of file the build directory keeps: saved, then read back.
struct Format {
  const char* name;
  const char* file;  // in the build directory
  int oldest;        // the oldest version read
  std::function<void(const Document& doc)> save;
  std::function<bool(const Document& doc)> loads;
};

// A failed ASSERT in `save` returns from that lambda only, so the test that called it goes on and
// its check of `loads` then speaks for itself. Each `loads` looks at the contents as well as at
// whether a record was read.
const Format kFormats[] = {
    {"state", "state", 3,
     [](const Document& doc) {
       BuildState state;
       state.fingerprint = "f";
       state.complete = true;
       state.inputs.resize(1);
       // The stamp is taken from the real master file, and `loads` then expects exactly this one
       // input back.
       ASSERT_TRUE(StampFile(PathText(doc.paths.master), state.inputs[0]));
       std::string error;
       ASSERT_TRUE(BuildDir(doc.paths).SaveState(state, error)) << error;
     },
     [](const Document& doc) {
       const std::optional<BuildState> state = BuildDir(doc.paths).LoadState();
       return state && state->complete && state->inputs.size() == 1;
     }},
    {"boxes", "boxes", 2,
     [](const Document& doc) {
       test::WriteFile(doc.dir.path() / "a.eps", kEps);
       std::string error;
       ASSERT_TRUE(BuildDir(doc.paths).SaveBoxes({doc.dir.path() / "a.eps"}, error)) << error;
     },
     [](const Document& doc) {
       const auto boxes = BuildDir(doc.paths).LoadBoxes();
       return boxes && boxes->count(PathText(doc.dir.path() / "a.eps")) == 1;
     }},
    {"page index", "page-index", 2,
     [](const Document& doc) {
       std::string error;
       // The second page has no key. It comes back as "-" rather than being left out, so the place
       // of a key in the list still tells which page it belongs to.
       ASSERT_TRUE(PageCache(doc.paths).SaveIndex("d1", "t1", {"ab12", ""}, error)) << error;
     },
     [](const Document& doc) {
       return PageCache(doc.paths).LoadIndex("d1", "t1") == std::vector<std::string>{"ab12", "-"};
     }},
    {"a page's margins", "page-cache/ab12.margins", 1,
     [](const Document& doc) {
       std::string error;
       // Store returns the path of the stored page, and an empty path means failure. The margin
       // 3.5 shows that fractions survive being written as text.
       ASSERT_FALSE(PageCache(doc.paths).Store("ab12", "%PDF-1.5", {1, 2, 3.5, 4}, error).empty())
           << error;
     },
     [](const Document& doc) {
       PageMargins margins;
       const fs::path pdf = PageCache(doc.paths).Find("ab12", margins);
       // The four numbers given to Store come back as left, bottom, right and top, in that order.
       return pdf == doc.paths.pageCache / "ab12.pdf" && margins.left == 1 && margins.bottom == 2 &&
              margins.right == 3.5 && margins.top == 4;
     }},
};

/// `text` with the version of its header line `version`.
std::string WithVersion(const std::string& text, int version) {
  // The last blank before the first line break stands just ahead of the number. With version 1,
  // "kolvane margins 2" becomes "kolvane margins 1" and the lines after it stay as they are.
  const size_t blank = text.rfind(' ', text.find('\n'));
  return text.substr(0, blank + 1) + std::to_string(version) + text.substr(text.find('\n'));
}

// Each of the four formats is saved, changed as text and read again. The cut at a line's end takes
// off 4 characters, the length of the closing "end" line with its break, so what is left still
// looks like whole lines and only the missing end gives it away.
TEST(BuildDirTest, AFileCutShortOfAnotherVersionOrFormIsNoRecord) {
  const struct {
    const char* name;
    std::function<std::string(const std::string& text, const Format& format)> change;
    bool read;
  } cases[] = {
      {"as saved", [](const std::string& text, const Format&) { return text; }, true},
      {"cut short at a line's end",
       [](const std::string& text, const Format&) { return text.substr(0, text.size() - 4); },
       false},
      {"cut short within a line",
       [](const std::string& text, const Format&) { return text.substr(0, text.find('\n') + 4); },
       false},
      {"too old",
       [](const std::string& text, const Format& format) {
         // One below the oldest version the format reads: 2 for the state, 0 for a page's margins.
         return WithVersion(text, format.oldest - 1);
       },
       false},
      {"too new",
       [](const std::string& text, const Format&) {
         // Takes the number from the header just saved and adds one, so the test need not be
         // changed when a format moves to a new version. `stoi` skips the blank in front and stops
         // at the line break.
         return WithVersion(text, std::stoi(text.substr(text.rfind(' ', text.find('\n')))) + 1);
       },
       false},
      {"of the form before the header",
       [](const std::string& text, const Format&) { return text.substr(text.find('\n') + 1); },
       false},
      {"with more after its end",
       [](const std::string& text, const Format&) { return text + "end\n"; }, false},
      {"empty", [](const std::string&, const Format&) { return std::string(); }, false},
  };
  for (const Format& format : kFormats) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(format.name) + ", " + c.name);
      Document doc;
      // Makes the build directory too, as the parent of the page cache. The saves below are called
      // without Open.
      fs::create_directories(doc.paths.pageCache);
      test::WriteFile(doc.paths.pageCache / "ab12.pdf", "%PDF-1.5");
      format.save(doc);
      const fs::path file = doc.paths.work / FsPath(format.file);
      // The unchanged text of "as saved" is written back as well, so a failure in another row
      // comes from its change and not from the rewriting.
      test::WriteFile(file, c.change(test::ReadFile(file), format));
      EXPECT_EQ(c.read, format.loads(doc));
    }
  }
}

// An index counts only for the DVI and the tools it was saved with. LoadIndex has no separate
// error: an empty list stands for no record.
TEST(BuildDirTest, AnIndexOfAnotherDviOrOtherToolsIsNoRecord) {
  Document doc;
  fs::create_directories(doc.paths.work);
  const PageCache cache(doc.paths);
  std::string error;
  ASSERT_TRUE(cache.SaveIndex("d1", "t1", {"ab12"}, error));
  EXPECT_EQ(std::vector<std::string>{"ab12"}, cache.LoadIndex("d1", "t1"));
  EXPECT_TRUE(cache.LoadIndex("d2", "t1").empty()) << "another DVI";
  EXPECT_TRUE(cache.LoadIndex("d1", "t2").empty()) << "another dvips or Ghostscript";
  // A key is a name in the cache, never a path.
  test::WriteFile(doc.paths.pageIndex, "kolvane page index 2\ndvi d1\ntools t1\n../x\nend\n");
  // The header, the DVI, the tools and the end line all fit this call, so the key "../x" is the
  // only reason to refuse the index.
  EXPECT_TRUE(cache.LoadIndex("d1", "t1").empty());
  PageMargins margins;
  EXPECT_TRUE(cache.Find("../main", margins).empty());
}

// Damages one file of a stored entry and expects the whole entry to be gone. The page cut to 9
// bytes still begins with "%PDF-1.5", so looking at its start would not show the damage.
TEST(BuildDirTest, ADamagedCacheEntryIsDroppedNotUsed) {
  const struct {
    const char* name;
    const char* file;  // of the entry, "ab12.pdf" or "ab12.margins"
    std::function<std::string(const std::string&)> damage;
  } cases[] = {
      {"a page cut short", "ab12.pdf", [](const std::string& bytes) { return bytes.substr(0, 9); }},
      {"a page emptied", "ab12.pdf", [](const std::string&) { return std::string(); }},
      {"other margins", "ab12.margins",
       [](const std::string& text) {
         // The margins' line, the one after the header.
         std::string changed = text;
         const size_t start = changed.find('\n') + 1;
         // Replaces up to the line break but not the break itself, so the file keeps its lines and
         // only their contents differ from what was stored.
         changed.replace(start, changed.find('\n', start) - start, "9 9 9 9");
         return changed;
       }},
      {"no hash", "ab12.margins",
       [](const std::string&) { return std::string("kolvane margins 2\n1 2 3.5 4\nend\n"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Document doc;
    fs::create_directories(doc.paths.pageCache);
    const PageCache cache(doc.paths);
    std::string error;
    ASSERT_FALSE(cache.Store("ab12", "%PDF-1.5 a page", {1, 2, 3.5, 4}, error).empty()) << error;
    PageMargins margins;
    // Found while whole, so that the miss below can only come from the damage.
    ASSERT_FALSE(cache.Find("ab12", margins).empty());
    const fs::path file = doc.paths.pageCache / c.file;
    test::WriteFile(file, c.damage(test::ReadFile(file)));
    EXPECT_TRUE(cache.Find("ab12", margins).empty());
    // Asked after Find has dropped the entry. It shows that the entry is gone, not that Has would
    // notice the damage by itself.
    EXPECT_FALSE(cache.Has("ab12"));
    // Both files must go, whichever one was damaged: a page without its margins, or margins
    // without their page, are no entry.
    EXPECT_FALSE(fs::exists(doc.paths.pageCache / "ab12.pdf"));
    EXPECT_FALSE(fs::exists(doc.paths.pageCache / "ab12.margins"));
  }
}

// Two masters in one directory have a build directory each. The test records an output for
// slides.tex and asks for it on behalf of main.tex, which has no build directory of its own here.
TEST(BuildDirTest, SiblingOutputsAreWhatTheOtherMastersBuildsHereRecorded) {
  Document doc;
  test::WriteFile(doc.dir.path() / "slides.tex", "\\documentclass{beamer}\n");
  test::WriteFile(doc.dir.path() / "a.pdf", "%PDF-1.5");
  const BuildPaths slides = BuildPathsFor(PathText(doc.dir.path() / "slides.tex"));
  BuildState state;
  state.outputs.resize(1);
  ASSERT_TRUE(StampFile(PathText(doc.dir.path() / "a.pdf"), state.outputs[0]));
  std::string error;
  {
    BuildDir dir(slides);
    // Opening is needed here, where other tests only save: it leaves the origin that marks the
    // directory as made at this place.
    ASSERT_TRUE(dir.Open(error)) << error;
    ASSERT_TRUE(dir.SaveState(state, error)) << error;
  }
  std::vector<SiblingOutput> outputs = SiblingOutputs(doc.paths);
  ASSERT_EQ(1u, outputs.size());
  EXPECT_EQ("slides.tex", outputs[0].master);
  EXPECT_EQ(PathText(doc.dir.path() / "a.pdf"), outputs[0].written.path);
  // Its own build is none of them; one made elsewhere counts for nothing.
  EXPECT_TRUE(SiblingOutputs(slides).empty());
  // The state file stays as it was. Only the origin no longer fits, and that alone must make the
  // recorded output disappear.
  test::WriteFile(slides.work / "origin", "0123\n");
  EXPECT_TRUE(SiblingOutputs(doc.paths).empty());
}

// Saves records in one directory, copies the whole document with its build directory, and loads
// them through the copy's paths. Files inside the document must follow it to the new place, while
// files outside keep their absolute paths.
TEST(BuildDirTest, ACopyOfTheDocumentRefersToItsOwnFilesAndOneFromElsewhereToNone) {
  Document doc("kolvane original");
  fs::create_directories(doc.paths.work);
  fs::create_directory(doc.dir.path() / "figs");
  test::WriteFile(doc.dir.path() / "figs" / "a.eps", kEps);
  test::WriteFile(doc.dir.path() / "figs" / "a.pdf", "%PDF-1.5");
  // Stands outside the document, like an installed TeX package, so its path must come back
  // unchanged from the copy.
  test::ScopedTempDir texmf("kolvane texmf");
  test::WriteFile(texmf.path() / "x.sty", "\\relax\n");
  BuildState state;
  state.complete = true;
  state.fingerprint = "f";
  state.tools.latex = {PathText(texmf.path() / "latex"), 7, 8};
  // The master, a file in a subdirectory and a file outside the document. The list read back is
  // compared in this same order.
  for (const fs::path& input :
       {doc.paths.master, doc.dir.path() / "figs" / "a.eps", texmf.path() / "x.sty"}) {
    FileStamp stamp;
    ASSERT_TRUE(StampFile(PathText(input), stamp));
    state.inputs.push_back(stamp);
  }
  state.outputs.resize(1);
  ASSERT_TRUE(StampFile(PathText(doc.dir.path() / "figs" / "a.pdf"), state.outputs[0]));
  std::string error;
  ASSERT_TRUE(BuildDir(doc.paths).SaveState(state, error));
  ASSERT_TRUE(BuildDir(doc.paths).SaveBoxes({doc.dir.path() / "figs" / "a.eps"}, error));

  test::ScopedTempDir copies("kolvane copies");
  const fs::path copy = copies.path() / "the copy";
  // The build directory lies inside the document's directory, so the recursive copy takes the
  // saved state and boxes along.
  fs::copy(doc.dir.path(), copy, fs::copy_options::recursive);
  const BuildPaths copyPaths = BuildPathsFor(PathText(copy / "main.tex"));
  const std::optional<BuildState> copied = BuildDir(copyPaths).LoadState();
  ASSERT_TRUE(copied);
  std::vector<std::string> inputs;
  for (const FileStamp& stamp : copied->inputs) inputs.push_back(stamp.path);
  EXPECT_EQ(
      (std::vector<std::string>{PathText(copy / "main.tex"), PathText(copy / "figs" / "a.eps"),
                                PathText(texmf.path() / "x.sty")}),
      inputs);
  ASSERT_EQ(1u, copied->outputs.size());
  EXPECT_EQ(PathText(copy / "figs" / "a.pdf"), copied->outputs[0].path);
  EXPECT_EQ(state.tools, copied->tools);
  // Copied files may carry new times, yet they must still count as the ones that were stamped.
  EXPECT_TRUE(UpToDate(*copied, "f", state.tools)) << "the copy's files are as they were";
  const auto boxes = BuildDir(copyPaths).LoadBoxes();
  ASSERT_TRUE(boxes);
  EXPECT_EQ(1u, boxes->count(PathText(copy / "figs" / "a.eps")));

  // Files recorded by another machine's absolute paths stay its own: none of them is this
  // document's, so nothing counts as built.
  const fs::path other = copies.path() / "another machine" / "thesis";
  BuildState foreign = state;
  // Moves each path below a directory that is never created: "figs/a.eps" of the original becomes
  // "another machine/thesis/figs/a.eps" under `copies`.
  for (FileStamp& stamp : foreign.inputs)
    stamp.path = PathText(other / FsPath(stamp.path).lexically_relative(doc.dir.path()));
  ASSERT_TRUE(BuildDir(copyPaths).SaveState(foreign, error));
  // The hash is the right one for the copy's own a.eps and only the path is foreign, so it is the
  // path that must keep this box from counting.
  test::WriteFile(copyPaths.graphicBoxes, "kolvane boxes 2\n" + BoxesHash(copy / "figs" / "a.eps") +
                                              " " + PathText(other / "figs" / "a.eps") + "\nend\n");
  const std::optional<BuildState> read = BuildDir(copyPaths).LoadState();
  ASSERT_TRUE(read);
  EXPECT_EQ(PathText(other / "main.tex"), read->inputs[0].path);
  // The fingerprint and the tools are the same as in the check that passed above, so the answer
  // has to come from the recorded files.
  EXPECT_FALSE(UpToDate(*read, "f", state.tools));
  EXPECT_EQ(0u, BuildDir(copyPaths).LoadBoxes()->count(PathText(copy / "figs" / "a.eps")));
}

// A directory is put where each file should go. Opening a directory for writing fails even for
// root, whom permission bits would not stop, so the errors come the same way under any user.
TEST(BuildDirTest, EveryWriteErrorIsReturned) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX error texts";
#else
  const struct {
    const char* name;
    const char* inTheWay;  // a directory where the file goes
    std::function<bool(const Document& doc, std::string& error)> write;
    const char* error;
  } cases[] = {
      {"the state", "state",
       [](const Document& doc, std::string& error) {
         return BuildDir(doc.paths).SaveState(BuildState(), error);
       },
       "Cannot create file \"{link}\": Is a directory"},
      {"the boxes", "boxes",
       [](const Document& doc, std::string& error) {
         return BuildDir(doc.paths).SaveBoxes({}, error);
       },
       "Cannot create file \"{link}\": Is a directory"},
      {"the companion's data", "figures.tex",
       [](const Document& doc, std::string& error) {
         return BuildDir(doc.paths).SaveCompanionData("", error);
       },
       "Cannot create file \"{link}\": Is a directory"},
      {"the hook", "kolvane-hook.tex",
       [](const Document& doc, std::string& error) {
         return BuildDir(doc.paths).WriteTexFiles(error);
       },
       "Cannot create file \"{link}\": Is a directory"},
      {"the page index", "page-index",
       [](const Document& doc, std::string& error) {
         return PageCache(doc.paths).SaveIndex("d", "t", {}, error);
       },
       "Cannot create file \"{link}\": Is a directory"},
      {"a page's margins", "page-cache/ab12.margins",
       [](const Document& doc, std::string& error) {
         // Store answers with a path, so an empty one is turned into the false that the other
         // writers return.
         return !PageCache(doc.paths).Store("ab12", "%PDF", {}, error).empty();
       },
       "Cannot create file \"{link}\": Is a directory"},
      {"the pages' directory", "pages/tmp",
       [](const Document& doc, std::string& error) {
         // A plain file where the page cache's directory goes makes creating it fail with "File
         // exists". The directory "pages/tmp" is in the way as well, but the error expected is the
         // page cache's.
         test::WriteFile(doc.paths.pageCache, "");
         return PageCache(doc.paths).Prepare(error);
       },
       "cannot create {work}/page-cache: File exists"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Document doc;
    const fs::path inTheWay = doc.paths.work / c.inTheWay;
    fs::create_directories(inTheWay);
    // A file inside keeps the directory from being removed as an empty one to make room for the
    // write.
    test::WriteFile(inTheWay / "held", "");
    std::string error;
    EXPECT_FALSE(c.write(doc, error));
    EXPECT_EQ(WithPaths(c.error, doc.paths.work, c.inTheWay), error);
  }
#endif
}

}  // namespace
}  // namespace kolvane
