/*
 * Checks which byte sequences count as UTF-8 and how a batch script's text becomes the bytes to
 * save. The result depends on the host: Windows tries the OEM code page first, other hosts go
 * straight to the switch line, so some tests exist on one side only.
 */
#include "generate/batch_code_page.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

namespace kolvane {
namespace {

// The rejections come from different checks: C0 fails as a lead byte, while E0 80 AF decodes to
// 0x2F, below the 0x800 a three-byte form needs, and ED A0 80 decodes to the surrogate 0xD800.
TEST(IsUtf8Test, WellFormedAndBrokenSequences) {
  struct Case {
    const char* what;
    std::string bytes;
    bool utf8;
  } cases[] = {
      {"ascii", "cd \"C:\\doc\"", true},
      {"two-byte letter", "J\xc3\xbcrgen", true},
      {"three-byte letter", "\xe6\x97\xa5\xe6\x9c\xac", true},
      {"four-byte character", "\xf0\x9f\x93\x88", true},
      {"latin-1 letter", "J\xfcrgen", false},
      {"cut short at the end", "a\xe6\x97", false},
      {"continuation byte alone", "a\x80z", false},
      {"overlong slash", "\xc0\xaf", false},
      {"overlong three-byte form", "\xe0\x80\xaf", false},
      {"utf-16 surrogate", "\xed\xa0\x80", false},
      {"past U+10FFFF", "\xf4\x90\x80\x80", false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.utf8, IsUtf8(c.bytes)) << c.what;
}

TEST(BatchScriptBytesTest, AsciiAndUnknownEncodingsStayAsTheyAre) {
  for (const std::string& text : {std::string("cd \"C:\\doc\"\r\n"), std::string(""),
                                  std::string("cd \"C:\\J\xfcrgen\"\r\n")})
    EXPECT_EQ(text, BatchScriptBytes(text, "\r\n"));
}

TEST(BatchScriptBytesTest, TextOutsideTheConsoleCodePageSwitchesToUtf8First) {
  const std::string text = "cd \"C:\\\xe6\x97\xa5\xe6\x9c\xac\"\r\n";
#ifdef _WIN32
  // A code page that holds these two characters would take the text without a switch line.
  if (GetOEMCP() != 437 && GetOEMCP() != 850) GTEST_SKIP() << "needs a Western OEM code page";
#endif
  EXPECT_EQ("@chcp 65001 >nul\r\n" + text, BatchScriptBytes(text, "\r\n"));
}

#ifdef _WIN32
TEST(BatchScriptBytesTest, TextTheConsoleCodePageHoldsIsWrittenInIt) {
  // Other code pages may give the letter another byte or none.
  if (GetOEMCP() != 437 && GetOEMCP() != 850) GTEST_SKIP() << "needs a Western OEM code page";
  // Both pages give u-umlaut the byte 0x81.
  EXPECT_EQ("cd \"C:\\J\x81rgen\"\r\n", BatchScriptBytes("cd \"C:\\J\xc3\xbcrgen\"\r\n", "\r\n"));
}
#else
TEST(BatchScriptBytesTest, Utf8TextGetsTheSwitchOnHostsWithoutAConsoleCodePage) {
  EXPECT_EQ("@chcp 65001 >nul\r\ncd \"C:\\J\xc3\xbcrgen\"\r\n",
            BatchScriptBytes("cd \"C:\\J\xc3\xbcrgen\"\r\n", "\r\n"));
}
#endif

}  // namespace
}  // namespace kolvane
