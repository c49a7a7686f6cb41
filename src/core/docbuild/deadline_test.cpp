/*
 * Takes Deadline through its possible ends: no limit, time run out, the outer request, and
 * destruction while the watcher still waits.
 */
#include "docbuild/deadline.h"

#include <gtest/gtest.h>

#include <thread>

namespace kolvane {
namespace {

TEST(DeadlineTest, RequestedWhenTheTimeRunsOutOrTheOuterOneIs) {
  // Shared by the blocks below, so the expiry is tested before this one is requested.
  Cancellation outer;
  {
    Deadline none(&outer, 0);
    EXPECT_EQ(&outer, none.cancel());
  }
  {
    Deadline expiring(&outer, 1);
    ASSERT_NE(nullptr, expiring.cancel());
    EXPECT_FALSE(expiring.cancel()->Requested());
    while (!expiring.cancel()->Requested())
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(expiring.Expired());
    EXPECT_FALSE(outer.Requested());
  }
  {
    Deadline later(&outer, 3600);
    outer.Request();
    while (!later.cancel()->Requested()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(later.Expired());
  }
  Deadline alone(nullptr, 3600);  // ends at once, without an outer one
}

}  // namespace
}  // namespace kolvane
