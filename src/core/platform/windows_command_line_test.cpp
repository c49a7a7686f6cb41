#include "platform/windows_command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>

#include "platform/utf8_path.h"
#endif

namespace kolvane {
namespace {

struct QuotingCase {
  std::vector<std::string> argv;
  std::string line;
};

const std::vector<QuotingCase> kQuotingCases = {
    {{"gs", "-q", "-sDEVICE=pdfwrite"}, R"(gs -q -sDEVICE=pdfwrite)"},
    // The program is read up to the next quote, without escapes: its backslashes stay single.
    {{R"(C:\Program Files\gs\)", "-q"}, R"("C:\Program Files\gs\" -q)"},
    {{"p", ""}, R"(p "")"},
    {{"p", "a b", "tab\there", "line\nbreak"}, "p \"a b\" \"tab\there\" \"line\nbreak\""},
    // Backslashes that no quote follows are text, in quotes or not.
    {{"p", R"(C:\dir\)", R"(\\server\share)"}, R"(p C:\dir\ \\server\share)"},
    {{"p", R"(C:\my dir\)", R"(C:\my dir\\)"}, R"(p "C:\my dir\\" "C:\my dir\\\\")"},
    {{"p", R"(say "hi")", R"(")"}, R"(p "say \"hi\"" "\"")"},
    {{"p", R"(a\"b)", R"(\\")"}, R"(p "a\\\"b" "\\\\\"")"},
    // Nothing of cmd's is special to a program's own command line.
    {{"p", "%PATH%&(x)|^<y>", "J\xc3\xbcrgen M\xc3\xbcller"},
     "p %PATH%&(x)|^<y> \"J\xc3\xbcrgen M\xc3\xbcller\""},
};

TEST(WindowsCommandLineTest, QuotesWhatTheSplitRulesNeedAndNothingElse) {
  for (const QuotingCase& c : kQuotingCases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(c.line, WindowsCommandLine(c.argv));
  }
}

#ifdef _WIN32
TEST(WindowsCommandLineTest, CommandLineToArgvWSplitsItBackIntoTheArguments) {
  for (const QuotingCase& c : kQuotingCases) {
    SCOPED_TRACE(c.line);
    int count = 0;
    wchar_t** split = CommandLineToArgvW(WideText(WindowsCommandLine(c.argv)).c_str(), &count);
    ASSERT_NE(nullptr, split);
    std::vector<std::string> argv;
    for (int i = 0; i < count; ++i) argv.push_back(Utf8Text(split[i]));
    LocalFree(split);
    EXPECT_EQ(c.argv, argv);
  }
}
#endif

}  // namespace
}  // namespace kolvane
