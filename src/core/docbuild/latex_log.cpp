#include "docbuild/latex_log.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "docbuild/hook_protocol.h"
#include "docbuild/numbers.h"
#include "docbuild/text_lines.h"

namespace kolvane {
namespace {

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

/// The file as latex named it, without a "./" or ".\" in front.
std::string WithoutDotSlash(std::string_view file) {
  while (StartsWith(file, "./") || StartsWith(file, ".\\")) file.remove_prefix(2);
  return std::string(file);
}

/// Whether `text` begins as a path latex prints does: relative with "./" or "../", rooted, or,
/// as on Windows, with a drive letter ("C:\", "C:/") or as a share ("\\server").
bool StartsLikePath(std::string_view text) {
  for (std::string_view start : {"./", ".\\", "../", "..\\", "/", "\\"})
    if (StartsWith(text, start)) return true;
  return text.size() > 2 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':' &&
         (text[2] == '/' || text[2] == '\\');
}

bool ParseInt(std::string_view digits, int& value) {
  if (digits.empty()) return false;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return ec == std::errc() && end == digits.data() + digits.size();
}

/// `<page>:<line>:<type>` after hook::kPage.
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
  if (!StartsLikePath(text)) return false;
  // A drive letter's colon is no field's end.
  for (size_t colon = text.find(':', 2); colon != std::string_view::npos;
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

/// Which files latex has open, by the "(NAME" it prints as it opens one and the ")" as it closes
/// it. Other text in parentheses comes in pairs, and goes as it came.
class OpenFiles {
 public:
  void Read(std::string_view line) {
    for (size_t i = 0; i < line.size(); ++i) {
      if (line[i] == ')') {
        if (stack_.empty()) continue;
        if (!stack_.back().empty()) lastClosed_ = stack_.back();
        stack_.pop_back();
        continue;
      }
      if (line[i] != '(') continue;
      size_t end = i + 1;
      std::string_view name;
      if (end < line.size() && line[end] == '"') {
        end = std::min(line.find('"', end + 1), line.size());
        name = line.substr(i + 2, end - i - 2);
      } else {
        while (end < line.size() && line[end] != ' ' && line[end] != '(' && line[end] != ')') ++end;
        name = line.substr(i + 1, end - i - 1);
        --end;
      }
      i = end;
      if (stack_.size() < kDeepest)
        stack_.push_back(IsPath(name) ? WithoutDotSlash(name) : std::string());
    }
  }
  std::string Innermost() const {
    for (auto it = stack_.rbegin(); it != stack_.rend(); ++it)
      if (!it->empty()) return *it;
    return "";
  }
  const std::string& LastClosed() const { return lastClosed_; }

 private:
  static constexpr size_t kDeepest = 10000;
  static bool IsPath(std::string_view name) { return StartsLikePath(name); }
  std::vector<std::string> stack_;
  std::string lastClosed_;
};

bool IsRunaway(std::string_view line) {
  return line == "Runaway argument?" || line == "Runaway text?" || line == "Runaway definition?" ||
         line == "Runaway preamble?";
}

/// "LaTeX Warning: Reference `NAME' on page P undefined on input line N." (or Citation).
bool ParseUndefined(std::string_view text, UndefinedName& undefined) {
  constexpr std::string_view kWarning = "LaTeX Warning: ";
  if (!StartsWith(text, kWarning)) return false;
  text.remove_prefix(kWarning.size());
  const size_t quote = text.find(" `");
  const size_t close = text.find("' on page ", quote == std::string_view::npos ? 0 : quote);
  constexpr std::string_view kLine = " undefined on input line ";
  const size_t at = text.rfind(kLine);
  if (quote == std::string_view::npos || close == std::string_view::npos ||
      at == std::string_view::npos || at < close)
    return false;
  undefined.kind = std::string(text.substr(0, quote));
  if (undefined.kind != "Reference" && undefined.kind != "Citation") return false;
  undefined.name = std::string(text.substr(quote + 2, close - quote - 2));
  std::string_view digits = text.substr(at + kLine.size());
  if (!digits.empty() && digits.back() == '.') digits.remove_suffix(1);
  return ParseInt(digits, undefined.line);
}

/// TeX's context line after an error: "l.<line> <source up to where TeX stopped>".
bool IsContextLine(std::string_view line) {
  if (!StartsWith(line, "l.")) return false;
  size_t end = 2;
  while (end < line.size() && std::isdigit(static_cast<unsigned char>(line[end]))) ++end;
  return end > 2 && (end == line.size() || line[end] == ' ');
}

/// "runsystem(COMMAND)...disabled." (or "...disabled (restricted)."), as web2c's TeX logs a
/// \write18 it did not run.
bool ParseRefusedCommand(std::string_view line, std::string& command) {
  constexpr std::string_view kStart = "runsystem(", kRefused = ")...disabled";
  if (!StartsWith(line, kStart)) return false;
  const size_t end = line.rfind(kRefused);
  if (end == std::string_view::npos || end < kStart.size()) return false;
  command = std::string(line.substr(kStart.size(), end - kStart.size()));
  return true;
}

}  // namespace

LatexLog ParseLatexLog(std::string_view log) {
  LatexLog result;
  std::string figure;
  OpenFiles files;
  // After an error, TeX's context and help (source text, tokens) up to a blank line; after
  // "Runaway argument?", the line of tokens.
  bool inError = false, runawayNext = false;
  std::string runaway;
  // psfrag's labels come before their graphic: one that ran away spoils the next graphic.
  std::vector<size_t> labelErrors;
  // The error that TeX's next context line belongs to.
  constexpr size_t kNoError = static_cast<size_t>(-1);
  size_t contextFor = kNoError;
  auto addError = [&](LogError error) {
    contextFor = result.errors.size();
    error.figure = figure;
    error.runaway = std::exchange(runaway, std::string());
    if (error.figure.empty() && !error.runaway.empty() &&
        error.message.find("psfrag") != std::string::npos)
      labelErrors.push_back(result.errors.size());
    result.errors.push_back(std::move(error));
    inError = true;
  };
  while (!log.empty()) {
    const std::string_view line = TakeLine(log);

    if (runawayNext) {
      runaway = std::string(line);
      runawayNext = false;
    } else if (IsRunaway(line)) {
      runawayNext = true;
    } else if (StartsWith(line, hook::kFigure)) {
      figure = std::string(line.substr(hook::kFigure.size()));
      for (size_t index : labelErrors) result.errors[index].figure = figure;
      labelErrors.clear();
    } else if (StartsWith(line, hook::kPage)) {
      PageUse use;
      if (ParsePage(line.substr(hook::kPage.size()), use)) result.pages.push_back(std::move(use));
      figure.clear();
    } else if (StartsWith(line, hook::kPageCurrent)) {
      if (!result.pages.empty())
        result.pages.back().currentFile = WithoutDotSlash(line.substr(hook::kPageCurrent.size()));
    } else if (StartsWith(line, hook::kPageWritten)) {
      if (!result.pages.empty())
        result.pages.back().written = std::string(line.substr(hook::kPageWritten.size()));
    } else if (StartsWith(line, hook::kPageResolved)) {
      if (!result.pages.empty())
        result.pages.back().resolved = std::string(line.substr(hook::kPageResolved.size()));
    } else if (StartsWith(line, hook::kPageLabels)) {
      if (!result.pages.empty() &&
          !ParseInt(line.substr(hook::kPageLabels.size()), result.pages.back().labels))
        result.pages.back().labels = -1;
    } else if (StartsWith(line, hook::kPageBox)) {
      if (!result.pages.empty() &&
          !ReadNumbers(line.substr(hook::kPageBox.size()), result.pages.back().box))
        result.pages.back().box = {};
    } else if (StartsWith(line, hook::kPageSize)) {
      if (!result.pages.empty())
        result.pages.back().size = std::string(line.substr(hook::kPageSize.size()));
    } else if (StartsWith(line, hook::kMissing)) {
      const std::string_view rest = line.substr(hook::kMissing.size());
      MissingGraphic missing;
      const size_t colon = rest.find(':');
      if (colon != std::string_view::npos && ParseInt(rest.substr(0, colon), missing.line)) {
        missing.written = std::string(rest.substr(colon + 1));
        result.missing.push_back(std::move(missing));
      }
    } else if (StartsWith(line, hook::kMissingCurrent)) {
      if (!result.missing.empty())
        result.missing.back().currentFile =
            WithoutDotSlash(line.substr(hook::kMissingCurrent.size()));
    } else if (StartsWith(line, hook::kCompanion)) {
      result.companion = true;
    } else if (StartsWith(line, hook::kKey)) {
      result.keys.emplace_back(line.substr(hook::kKey.size()));
    } else if (StartsWith(line, hook::kConvert)) {
      const std::string_view rest = line.substr(hook::kConvert.size());
      result.order.epsFirst = StartsWith(rest, "eps:");
      result.order.epstopdfOptions =
          std::string(rest.substr(std::min(rest.size(), rest.find(':') + 1)));
    } else if (StartsWith(line, hook::kSkip)) {
      const std::string_view rest = line.substr(hook::kSkip.size());
      const size_t colon = rest.find(':');
      if (colon != std::string_view::npos)
        result.skipped.push_back(std::string(rest.substr(colon + 1)));
    } else if (contextFor != kNoError && IsContextLine(line)) {
      if (result.errors[contextFor].context.empty())
        result.errors[contextFor].context =
            std::string(line.substr(0, line.find_last_not_of(" \t") + 1));
      contextFor = kNoError;
    } else if (std::string command; ParseRefusedCommand(line, command)) {
      result.refusedCommands.push_back(std::move(command));
    } else if (LogError error; ParseFileLineError(line, error)) {
      inError = true;
      if (error.message == "Emergency stop.") {
        result.stoppedEarly = true;
        // A file latex could not find stops a nonstop run at once: the error before, which came
        // without a place, happened where the run stopped.
        contextFor = kNoError;
        if (!result.errors.empty() && result.errors.back().file.empty() &&
            result.errors.back().context.empty()) {
          result.errors.back().file = error.file;
          result.errors.back().line = error.line;
          contextFor = result.errors.size() - 1;
        }
      } else {
        if (StartsWith(error.message, "TeX capacity exceeded")) result.stoppedEarly = true;
        addError(std::move(error));
      }
    } else if (StartsWith(line, "! ")) {
      // Errors that come without a place: capacity exceeded, emergency stop, and the like.
      inError = true;
      const std::string_view message = line.substr(2);
      if (message == "Emergency stop." || StartsWith(message, "TeX capacity exceeded") ||
          StartsWith(message, "==> Fatal error"))
        result.stoppedEarly = true;
      if (message != "Emergency stop." && !StartsWith(message, "==> Fatal error")) {
        LogError placeless{"", 0, std::string(message), "", "", ""};
        // A file that ended inside an argument was closed just before: the argument began there.
        if (StartsWith(message, "File ended while scanning")) placeless.file = files.LastClosed();
        addError(std::move(placeless));
      }
    } else if (UndefinedName undefined; ParseUndefined(line, undefined)) {
      undefined.figure = figure;
      result.undefined.push_back(std::move(undefined));
    } else if (StartsWith(line, "*** (job aborted") || StartsWith(line, "*** (cannot \\read")) {
      result.stoppedEarly = true;
    } else if (line.empty()) {
      inError = false;
      contextFor = kNoError;
    } else if (!inError) {
      files.Read(line);
    }
  }
  result.reading = files.Innermost();
  return result;
}

std::string FormatError(const LogError& error) {
  std::string text;
  if (!error.file.empty())
    text = error.file + (error.line > 0 ? ":" + std::to_string(error.line) : "") + ": ";
  text += error.message;
  if (!error.figure.empty()) text += " (figure " + error.figure + ")";
  if (!error.context.empty()) text += "\n" + error.context;
  return text;
}

}  // namespace kolvane
