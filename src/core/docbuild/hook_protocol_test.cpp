/*
 * Holds the hook's TeX text and the reader's list of prefixes to the same set. The scan collects
 * each prefix that follows an opening brace in the text, and the test compares the result with
 * hook::kAll, so a prefix on one side alone fails.
 */
#include "docbuild/hook_protocol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "docbuild/build_hook_text.h"

namespace kolvane {
namespace {

/// Every `kolvane:NAME:` the hook writes, outside its comments.
std::set<std::string> PrefixesWritten(const std::string& hook) {
  std::set<std::string> prefixes;
  size_t lineStart = 0;
  while (lineStart < hook.size()) {
    size_t lineEnd = hook.find('\n', lineStart);
    if (lineEnd == std::string::npos) lineEnd = hook.size();
    const std::string line = hook.substr(lineStart, lineEnd - lineStart);
    lineStart = lineEnd + 1;
    if (line.find_first_not_of(' ') != std::string::npos &&
        line[line.find_first_not_of(' ')] == '%')
      continue;
    for (size_t at = line.find("{kolvane:"); at != std::string::npos;
         at = line.find("{kolvane:", at + 1)) {
      // "{kolvane:" is nine characters long, so the search starts at the name and finds the colon
      // that ends it. The substring drops the brace and keeps that colon, as the constants do.
      const size_t end = line.find(':', at + 9);
      if (end != std::string::npos) prefixes.insert(line.substr(at + 1, end - at));
    }
  }
  return prefixes;
}

TEST(HookProtocolTest, TheHookWritesExactlyTheLinesTheReaderKnows) {
  std::set<std::string> known;
  for (std::string_view prefix : hook::kAll) known.insert(std::string(prefix));
  EXPECT_EQ(known, PrefixesWritten(kBuildHookTex));
}

}  // namespace
}  // namespace kolvane
