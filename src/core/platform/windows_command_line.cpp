#include "platform/windows_command_line.h"

#include <string_view>

namespace kolvane {
namespace {

/// Blanks end an argument that is not in quotes; a quote starts or ends quoting.
bool NeedsQuotes(std::string_view argument) {
  return argument.empty() || argument.find_first_of(" \t\n\v\"") != std::string_view::npos;
}

/// One argument after the program. Backslashes are literal unless a quote follows them: then
/// each pair stands for one backslash, and an odd one makes the quote literal.
void AppendArgument(std::string& line, std::string_view argument) {
  if (!NeedsQuotes(argument)) {
    line += argument;
    return;
  }
  line += '"';
  size_t backslashes = 0;
  for (const char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Before a quote of the text the backslashes are doubled and one more escapes the quote.
    line.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    line += c;
  }
  // Before the closing quote they are doubled, or that quote would become text.
  line.append(2 * backslashes, '\\');
  line += '"';
}

}  // namespace

std::string WindowsCommandLine(const std::vector<std::string>& argv) {
  std::string line;
  for (size_t i = 0; i < argv.size(); ++i) {
    if (i == 0) {
      // A file name holds no quote, so plain quotes keep the program whole.
      const bool blank = argv[0].empty() || argv[0].find_first_of(" \t") != std::string::npos;
      line += blank ? '"' + argv[0] + '"' : argv[0];
      continue;
    }
    line += ' ';
    AppendArgument(line, argv[i]);
  }
  return line;
}

}  // namespace kolvane
