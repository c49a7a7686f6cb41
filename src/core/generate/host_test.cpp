/*
 * Checks which host the free calls reach as nested ScopedHost objects come and go, using a host
 * that records what it is given.
 */
#include "generate/host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kolvane {
namespace {

struct CountingHost final : Host {
  void ShowMessage(const std::string& text) override { shown.push_back(text); }
  void ProcessMessages() override { ++pumped; }
  std::vector<std::string> shown;
  int pumped = 0;
};

TEST(HostTest, TheLatestHostServesAndTheOneBeforeComesBack) {
  ShowMessage("nobody");  // no host: nothing happens
  ProcessMessages();
  EXPECT_EQ(nullptr, ProgressGauge());

  CountingHost outer, inner;
  {
    ScopedHost outerInstalled(outer);
    ShowMessage("one");
    {
      ScopedHost innerInstalled(inner);
      ShowMessage("two");
      ProcessMessages();
    }
    // The inner scope has ended, so its destructor has put outer back.
    ShowMessage("three");
    EXPECT_EQ(nullptr, ProgressGauge());  // a host without a gauge
  }
  // With both scopes closed the pointer is null again, so this reaches neither list.
  ShowMessage("gone");
  EXPECT_EQ((std::vector<std::string>{"one", "three"}), outer.shown);
  EXPECT_EQ(std::vector<std::string>{"two"}, inner.shown);
  EXPECT_EQ(0, outer.pumped);
  EXPECT_EQ(1, inner.pumped);
}

}  // namespace
}  // namespace kolvane
