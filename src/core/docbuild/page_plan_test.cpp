/*
 * Checks page planning on plain values, with no DVI, cache directory or Ghostscript run behind it.
 * A table drives the functions as a chain: the range for dvips comes first, then the page count,
 * the page keys and the groups to convert, each step fed with the results of those before. A row
 * that expects a failure ends at the page count. A second test covers the rounds that try pages
 * again one by one, and the limits of grouping.
 */
#include "docbuild/page_plan.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace kolvane {
namespace {

// One use for each number in `pages` (1-based), alike in all but the page, so that the page alone
// can sway the plan.
std::vector<PageUse> UsesOn(const std::vector<int>& pages) {
  std::vector<PageUse> uses;
  for (int page : pages) uses.push_back(PageUse{page, 1, "eps", "main.tex", "a", "a.eps", {}, ""});
  return uses;
}

// The fresh key of page N (1-based) is "newN"; `cached` holds the keys the cache has, before
// dvips and after.
TEST(PagePlanTest, WhatDvipsWritesAndWhatGhostscriptConverts) {
  struct Case {
    const char* name;
    std::vector<int> uses;  // the pages latex shipped a graphic on
    // Its size also serves as the last conversion's page count, so a page without a graphic needs
    // its "-" to hold its place.
    std::vector<std::string> lastKeys;
    std::set<std::string> cached;
    std::vector<size_t> changed;
    // Given apart from `range`, so that a row can have dvips write a number of pages that does not
    // fit what it was asked for.
    size_t written;  // the pages dvips wrote
    int jobs;
    // 1-based and inclusive, {0, 0} for the whole DVI. Changed pages {3, 1} give {1, 3}, which
    // takes in the unchanged page 2 as well.
    std::pair<size_t, size_t> range;
    std::string failure;
    // Left empty in rows with a `failure`, which stop before keys and groups are compared.
    std::vector<std::string> keys = {};
    // 0-based, unlike `uses` and `changed`: a change on page 2 appears here as {{1}}.
    PageGroups groups = {};
  } cases[] = {
      {"a first build: every page",
       {1, 2},
       {},
       {},
       {},
       2,
       4,
       {0, 0},
       "",
       {"new1", "new2"},
       {{0}, {1}}},
      {"two jobs: one group of both",
       {1, 2},
       {},
       {},
       {},
       2,
       2,
       {0, 0},
       "",
       {"new1", "new2"},
       {{0, 1}}},
      {"one job", {1, 2}, {}, {}, {}, 2, 1, {0, 0}, "", {"new1", "new2"}, {{0, 1}}},
      {"five pages for four jobs",
       {1, 2, 3, 4, 5},
       {},
       {},
       {},
       5,
       4,
       {0, 0},
       "",
       {"new1", "new2", "new3", "new4", "new5"},
       {{0, 1, 2}, {3, 4}}},
      {"an edit of one drawing: its page alone",
       {1, 2},
       {"k1", "k2"},
       {"k1", "k2"},
       {2},
       1,
       4,
       {2, 2},
       "",
       {"k1", "new2"},
       {{1}}},
      {"the edited page converted before",
       {1, 2},
       {"k1", "k2"},
       {"k1", "k2", "new2"},
       {2},
       1,
       4,
       {2, 2},
       "",
       {"k1", "new2"},
       {}},
      {"changed pages in any order: first to last",
       {1, 2, 3},
       {"k1", "k2", "k3"},
       {"k1", "k2", "k3"},
       {3, 1},
       3,
       2,
       {1, 3},
       "",
       {"new1", "new2", "new3"},
       {{0, 1, 2}}},
      {"a kept page without a graphic",
       {2, 3},
       {"-", "k2", "k3"},
       {"k2", "k3"},
       {3},
       1,
       4,
       {3, 3},
       "",
       {"", "k2", "new3"},
       {{2}}},
      {"a kept page gone from the cache: the whole DVI",
       {1, 2},
       {"k1", "k2"},
       {"k2"},
       {2},
       2,
       4,
       {0, 0},
       "",
       {"new1", "new2"},
       {{0}, {1}}},
      {"an index of another DVI",
       {1, 2},
       {},
       {},
       {2},
       2,
       4,
       {0, 0},
       "",
       {"new1", "new2"},
       {{0}, {1}}},
      {"an index of fewer pages than latex shipped",
       {1, 2},
       {"k1"},
       {"k1"},
       {2},
       2,
       4,
       {0, 0},
       "",
       {"new1", "new2"},
       {{0}, {1}}},
      {"a changed page past the index",
       {1, 2},
       {"k1", "k2"},
       {"k1", "k2"},
       {3},
       2,
       4,
       {0, 0},
       "",
       {"new1", "new2"},
       {{0}, {1}}},
      {"a page of no graphic after latex's",
       {1, 2},
       {},
       {},
       {},
       3,
       4,
       {0, 0},
       "",
       {"new1", "new2", ""},
       {{0}, {1}}},
      {"dvips wrote other pages than asked",
       {1, 2},
       {"k1", "k2"},
       {"k1", "k2"},
       {2},
       2,
       4,
       {2, 2},
       "dvips wrote 2 pages for pages 2-2"},
      {"dvips wrote fewer pages than latex shipped",
       {1, 2},
       {},
       {},
       {},
       1,
       4,
       {0, 0},
       "dvips wrote 1 pages where latex shipped 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<PageUse> uses = UsesOn(c.uses);
    const DvipsRange range = DvipsRangeFor(uses, {c.lastKeys, c.cached}, c.changed);
    EXPECT_EQ(c.range, std::make_pair(range.first, range.last));
    // For a partial run the count is that of the whole DVI: one page written for 2-2 with two last
    // keys still gives 2.
    const PostScriptPageCount count =
        PageCountAfterDvips(uses, range, c.written, c.lastKeys.size());
    EXPECT_EQ(c.failure, count.failure);
    if (!count.failure.empty()) continue;
    std::vector<std::string> fresh;
    // Kept pages get a fresh key too, so a plan that wrongly took it would show "new1" where "k1"
    // is expected.
    for (size_t page = 1; page <= count.pages; ++page)
      fresh.push_back("new" + std::to_string(page));
    const std::vector<std::string> keys = PageKeys(uses, range, c.lastKeys, fresh);
    EXPECT_EQ(c.keys, keys);
    // Four jobs make two groups, so five pages split into three and two; a fresh key already in
    // `cached` leaves nothing to convert.
    EXPECT_EQ(c.groups, GroupsOf(PagesToConvert(keys, c.cached), c.jobs));
  }
}

// Each group takes two runs at once; a failed group's pages are tried again one to a group.
TEST(PagePlanTest, TheRetryTakesAsManyPagesAtOnceAsTheJobsAllow) {
  // Out of order on purpose: the groups must keep the order given, not sort it.
  const std::vector<size_t> pages = {4, 1, 7};
  EXPECT_EQ((std::vector<PageGroups>{{{4}}, {{1}}, {{7}}}), RoundsOfOne(pages, 1));
  EXPECT_EQ((std::vector<PageGroups>{{{4}, {1}}, {{7}}}), RoundsOfOne(pages, 4));
  // Nine jobs allow more groups than there are pages, so one round holds all three.
  EXPECT_EQ((std::vector<PageGroups>{{{4}, {1}, {7}}}), RoundsOfOne(pages, 9));
  EXPECT_TRUE(RoundsOfOne({}, 4).empty());
  // Zero jobs still give one group, so that no page is dropped.
  EXPECT_EQ((PageGroups{{4, 1, 7}}), GroupsOf(pages, 0));
  EXPECT_TRUE(GroupsOf({}, 4).empty());
}

}  // namespace
}  // namespace kolvane
