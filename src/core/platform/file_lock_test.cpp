/*
 * Checks that a second FileLock is refused, with no error text, until the first is destroyed, and
 * that a failed open does report one.
 */
#include "platform/file_lock.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace kolvane {
namespace {

TEST(FileLockTest, OneHolderAtATime) {
  test::ScopedTempDir dir;
  const std::string path = (dir.path() / "lock").string();
  std::string error;
  {
    FileLock first;
    ASSERT_TRUE(first.TryLock(path, error)) << error;
    FileLock second;
    EXPECT_FALSE(second.TryLock(path, error));
    EXPECT_TRUE(error.empty());
  }
  FileLock after;
  EXPECT_TRUE(after.TryLock(path, error)) << error;
  FileLock elsewhere;
  // The parent directory is missing, so the file cannot be made.
  EXPECT_FALSE(elsewhere.TryLock((dir.path() / "no dir" / "lock").string(), error));
  EXPECT_EQ(0u, error.rfind("cannot open ", 0)) << error;
}

}  // namespace
}  // namespace kolvane
