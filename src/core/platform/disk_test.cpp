/*
 * Checks the path, directory and whole-file helpers against the real file system. Tests that need
 * files make them in a ScopedTempDir of their own, so none relies on what another left behind.
 * ASSERT guards the steps without which the later checks would mean nothing. Where hosts differ,
 * the expectation is chosen at compile time or the test is skipped. Error messages are compared
 * whole, path and system text included, so a change of wording fails here.
 */
#include "platform/disk.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

#include "test_support.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace kolvane {
namespace {

TEST(DiskTest, HostPathTurnsBackslashesIntoSlashes) {
#ifdef _WIN32
  EXPECT_EQ("C:\\u\\doc\\gen", HostPath("C:\\u\\doc\\gen"));  // both separators work there
#else
  EXPECT_EQ("/home/u/doc/gen", HostPath("/home/u/doc\\gen"));
#endif
  EXPECT_EQ("a/b", HostPath("a/b"));
}

TEST(DiskTest, ShownPathHasTheSeparatorsTheHostsUsersWrite) {
#ifdef _WIN32
  EXPECT_EQ("C:\\u\\doc\\gen", ShownPath("C:/u/doc\\gen"));
#else
  // Outside Windows a backslash is an ordinary character of a file name, so the path is shown
  // unchanged.
  EXPECT_EQ("/home/u/doc\\gen", ShownPath("/home/u/doc\\gen"));
#endif
}

TEST(DiskTest, CreateDirectoryMakesOneLevel) {
  test::ScopedTempDir dir;
  // Were the backslash not turned into a slash on POSIX, this would make a sibling of the
  // temporary directory with a backslash in its name, and the next check would fail.
  EXPECT_TRUE(CreateDirectory(dir.str() + "\\gen"));
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "gen"));
  EXPECT_FALSE(CreateDirectory(dir.str() + "/gen"));  // exists already
  EXPECT_FALSE(CreateDirectory(dir.str() + "/a/b"));  // parent missing
}

TEST(DiskTest, NamesOutsideAsciiReachTheFileSystemAsTheyAre) {
  // "Jürgen Müller αβ" in UTF-8: on Windows the wide API must be used for it to survive.
  const std::string name = "J\xc3\xbcrgen M\xc3\xbcller \xce\xb1\xce\xb2";
  test::ScopedTempDir dir;
  const std::string sub = dir.str() + "/" + name;
  ASSERT_TRUE(CreateDirectory(sub));
  std::string error, bytes;
  ASSERT_TRUE(WriteWholeFile(sub + "/" + name + ".tex", "x", false, error)) << error;
  ASSERT_TRUE(ReadWholeFile(sub + "/" + name + ".tex", bytes, error)) << error;
  EXPECT_EQ("x", bytes);
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
    std::string relative = PathText(entry.path().lexically_relative(dir.path()));
    // Windows may give backslashes here; with slashes one expected list serves every host.
    std::replace(relative.begin(), relative.end(), '\\', '/');
    found.push_back(relative);
  }
  // Directory iteration has no fixed order.
  std::sort(found.begin(), found.end());
  EXPECT_EQ((std::vector<std::string>{name, name + "/" + name + ".tex"}), found);
  EXPECT_EQ(sub, PathText(FsPath(sub)));
}

TEST(DiskTest, FileWriteTimeCountsFrom1970AsTheSystemClockDoes) {
  test::ScopedTempDir dir("kolvane J\xc3\xbcrgen");
  const std::string file = PathText(dir.path() / "f\xc3\xbcr.tex");
  test::WriteFile(FsPath(file), "x");
  std::int64_t ns = 0;
  ASSERT_TRUE(FileWriteTime(file, ns));
  const std::int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
  // The tolerance is 10 seconds in nanoseconds. A time left in a file clock with another epoch,
  // such as 1601 on Windows, would miss by centuries.
  EXPECT_LT(std::llabs(now - ns), 10'000'000'000LL);
  EXPECT_FALSE(FileWriteTime(PathText(dir.path() / "missing"), ns));
}

TEST(DiskTest, WriteReplacesAndMakesScriptsRunnable) {
  test::ScopedTempDir dir;
  const std::string file = dir.str() + "/out";
  std::string error;
  ASSERT_TRUE(WriteWholeFile(file, "first, longer", false, error));
  // The second text is shorter on purpose: written over the first without truncation, it would
  // leave "second longer".
  ASSERT_TRUE(WriteWholeFile(file, "second", true, error));
  EXPECT_EQ("second", test::ReadFile(file));
#ifndef _WIN32  // Windows has no modes
  struct stat info {};
  ASSERT_EQ(0, stat(file.c_str(), &info));
  // umask can only be read by setting it, so it is put back at once. With a mask of 022 the
  // expected mode is 0755.
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(0777 & ~mask, info.st_mode & 0777);
#endif
}

TEST(DiskTest, AWriteErrorOfARealDeviceIsReported) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no /dev/full";
#else
  const int fd = open("/dev/full", O_WRONLY);
  ASSERT_GE(fd, 0);
  std::string error;
  // Linux fails each write to this device with ENOSPC, so the error path runs without filling a
  // disk.
  EXPECT_FALSE(WriteDescriptor(fd, std::string(1 << 16, 'x'), "/dev/full", error));
  close(fd);
  EXPECT_EQ("Cannot write file \"/dev/full\": No space left on device", error);
#endif
}

TEST(DiskTest, OnlyRegularFilesAreReadNeverAFifoOrADevice) {
#ifdef _WIN32
  GTEST_SKIP() << "FIFOs and /dev/zero are POSIX's";
#else
  test::ScopedTempDir dir;
  const std::string fifo = (dir.path() / "state").string();
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  const std::string zero = (dir.path() / "f1.pdf").string();
  // The link has an ordinary file's name, so only a look at what it points to can refuse it.
  ASSERT_EQ(0, symlink("/dev/zero", zero.c_str()));
  for (const std::string& path : {fifo, zero}) {
    std::string bytes, error;
    // A FIFO with no writer would block in open(); /dev/zero would be read until memory ran out.
    EXPECT_FALSE(ReadWholeFile(path, bytes, error)) << path;
    EXPECT_EQ("Cannot open file \"" + path + "\": not a regular file", error);
    bool notAFile = false;
    // The null result alone does not say why; the flag tells a wrong kind of file from other
    // failures.
    EXPECT_EQ(nullptr, OpenFileToRead(path, notAFile));
    EXPECT_TRUE(notAFile);
  }
  test::WriteFile(dir.path() / "plain", "bytes");
  std::string bytes, error;
  EXPECT_TRUE(ReadWholeFile((dir.path() / "plain").string(), bytes, error)) << error;
  EXPECT_EQ("bytes", bytes);
#endif
}

TEST(DiskTest, AFailedSaveLeavesTheOldFileWholeAndNothingBeside) {
  test::ScopedTempDir dir;
  const std::filesystem::path target = dir.path() / "runme";
  std::filesystem::create_directory(target);  // cannot be replaced by a file
  test::WriteFile(target / "inside", "old");
  std::string error;
  EXPECT_FALSE(WriteWholeFile(target.string(), "new", true, error));
  EXPECT_EQ("Cannot create file \"" + target.string() + "\": Is a directory", error);
  EXPECT_EQ("old", test::ReadFile(target / "inside"));
  // The iterator does not descend, so the one entry is the directory itself; a leftover temporary
  // file would make it two.
  EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(dir.path()),
                             std::filesystem::directory_iterator()));
}

}  // namespace
}  // namespace kolvane
