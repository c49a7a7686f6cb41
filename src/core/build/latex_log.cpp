/*
 * Turns a latex log into pages, skipped graphics and errors in one pass over its lines. Two things
 * carry over from line to line: the figure being set, which is attached to errors until the next
 * page marker, and the last page added, which receives the name lines that follow it. The order of
 * lines in the log therefore decides what belongs together. FormatError later makes one line of an
 * error for display.
 */
#include "build/latex_log.h"

#include <charconv>

#include "build/text_lines.h"

namespace kolvane {
namespace {

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

std::string WithoutDotSlash(std::string_view file) {
  while (StartsWith(file, "./")) file.remove_prefix(2);
  return std::string(file);
}

// The whole text must be a number: "12" passes, while "12a" and an empty text fail.
bool ParseInt(std::string_view digits, int& value) {
  if (digits.empty()) return false;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return ec == std::errc() && end == digits.data() + digits.size();
}

/// `kolvane:page:<page>:<line>:<type>`; the names follow on lines of their own, so that they
/// may hold any character.
bool ParsePage(std::string_view rest, PageUse& use) {
  std::string_view fields[2];
  for (auto& field : fields) {
    const size_t colon = rest.find(':');
    if (colon == std::string_view::npos) return false;
    field = rest.substr(0, colon);
    rest.remove_prefix(colon + 1);
  }
  if (!ParseInt(fields[0], use.page) || !ParseInt(fields[1], use.line)) return false;
  use.type = std::string(rest);
  return true;
}

/// `file:line: message`, as -file-line-error prints an error. The file part must look like a
/// path so that ordinary log lines holding colons are not taken for errors.
bool ParseFileLineError(std::string_view text, LogError& error) {
  if (!StartsWith(text, "./") && !StartsWith(text, "/") && !StartsWith(text, "../")) return false;
  for (size_t colon = text.find(':'); colon != std::string_view::npos;
       colon = text.find(':', colon + 1)) {
    const size_t digitsEnd = text.find(':', colon + 1);
    if (digitsEnd == std::string_view::npos) return false;
    int line = 0;
    if (!ParseInt(text.substr(colon + 1, digitsEnd - colon - 1), line)) continue;
    if (text.substr(digitsEnd, 2) != ": ") continue;
    error.file = WithoutDotSlash(text.substr(0, colon));
    error.line = line;
    error.message = std::string(text.substr(digitsEnd + 2));
    return true;
  }
  return false;
}

}  // namespace

LatexLog ParseLatexLog(std::string_view log) {
  LatexLog result;
  std::string figure;
  while (!log.empty()) {
    const std::string_view line = TakeLine(log);

    if (StartsWith(line, "kolvane:figure:")) {
      figure = std::string(line.substr(15));
    } else if (StartsWith(line, "kolvane:page:")) {
      PageUse use;
      if (ParsePage(line.substr(13), use)) result.pages.push_back(std::move(use));
      // The page ends the figure, so that an error after it is not blamed on a graphic already
      // shipped.
      figure.clear();
    } else if (StartsWith(line, "kolvane:page-current:")) {
      // A name line before any page has nothing to belong to and is dropped.
      if (!result.pages.empty()) result.pages.back().currentFile = WithoutDotSlash(line.substr(21));
    } else if (StartsWith(line, "kolvane:page-written:")) {
      if (!result.pages.empty()) result.pages.back().written = std::string(line.substr(21));
    } else if (StartsWith(line, "kolvane:page-resolved:")) {
      if (!result.pages.empty()) result.pages.back().resolved = std::string(line.substr(22));
    } else if (StartsWith(line, "kolvane:skip:")) {
      const std::string_view rest = line.substr(13);
      const size_t colon = rest.find(':');
      if (colon != std::string_view::npos)
        result.skipped.push_back(std::string(rest.substr(colon + 1)));
    } else if (LogError error; ParseFileLineError(line, error)) {
      // This line only tells that latex gave up, so it sets the flag and is not listed as an
      // error.
      if (error.message == "Emergency stop.") {
        result.stoppedEarly = true;
      } else {
        if (StartsWith(error.message, "TeX capacity exceeded")) result.stoppedEarly = true;
        error.figure = figure;
        result.errors.push_back(std::move(error));
      }
    } else if (StartsWith(line, "! ")) {
      // Errors that come without a place: capacity exceeded, emergency stop, and the like.
      const std::string_view message = line.substr(2);
      if (message == "Emergency stop." || StartsWith(message, "TeX capacity exceeded") ||
          StartsWith(message, "==> Fatal error"))
        result.stoppedEarly = true;
      // A capacity error is both listed and counted as an early stop, since it names the cause;
      // the other two only set the flag.
      if (message != "Emergency stop." && !StartsWith(message, "==> Fatal error"))
        result.errors.push_back({"", 0, std::string(message), figure});
    } else if (StartsWith(line, "*** (job aborted") || StartsWith(line, "*** (cannot \\read")) {
      result.stoppedEarly = true;
    }
  }
  return result;
}

std::string FormatError(const LogError& error) {
  std::string text;
  // An error without a file has no place to show, and its line is 0. With one, the result reads
  // "ch/a.tex:12: Undefined control sequence. (figure f.eps)".
  if (!error.file.empty()) text = error.file + ":" + std::to_string(error.line) + ": ";
  text += error.message;
  if (!error.figure.empty()) text += " (figure " + error.figure + ")";
  return text;
}

}  // namespace kolvane
