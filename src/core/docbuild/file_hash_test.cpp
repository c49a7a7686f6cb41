#include "docbuild/file_hash.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/utf8_path.h"
#include "test_support.h"

namespace kolvane {
namespace {

// The state file holds these hashes: under another hash, every PDF an earlier kolvane wrote
// would read as not kolvane's and be kept, and the page cache would start over.
TEST(FileHashTest, TheHashOfEarlierVersions) {
  EXPECT_EQ("99aa06d3014798d86001c324468d497f", HashBytes(""));
  EXPECT_EQ("e6af1285fb141e5974b414bde9ca7997", HashBytes("%!PS-Adobe-3.0 EPSF-3.0\n"));
}

TEST(FileHashTest, AFileHashesAsItsBytesDo) {
  test::ScopedTempDir dir;
  std::string bytes;
  for (int i = 0; bytes.size() < (3 << 16) + 5; ++i) bytes += std::to_string(i) + ' ';
  const auto file = dir.path() / "big.ps";
  test::WriteFile(file, bytes);
  std::string hash;
  ASSERT_TRUE(HashFile(PathText(file), hash));
  EXPECT_EQ(HashBytes(bytes), hash);
  EXPECT_FALSE(HashFile(PathText(dir.path() / "missing.ps"), hash));
}

}  // namespace
}  // namespace kolvane
