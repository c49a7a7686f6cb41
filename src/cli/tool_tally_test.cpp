#include "tool_tally.h"

#include <gtest/gtest.h>

#include "fake_tex_runner.h"

namespace kolvane {
namespace {

Program Named(const std::string& name) {
  Program program;
  program.argv = {name, "-q"};
  return program;
}

TEST(ToolTallyTest, NamesEachToolThatStartedOnceInTheOrderOfItsFirstStart) {
  test::FakeTexRunner fake;
  ToolTally tally(fake);
  tally.Run({Named("dvips")});
  tally.Run({Named("/usr/bin/gs"), Named("gs")});
  tally.RunOne(Named("GSWIN64C.EXE"));
  tally.RunOne(Named("bibtex"));  // which the runner behind cannot start
  // Every program reached the runner behind it, which answered for it.
  EXPECT_EQ(5u, fake.calls.size());
  EXPECT_EQ((std::vector<std::string>{"dvips", "gs"}), tally.Tools());
}

}  // namespace
}  // namespace kolvane
