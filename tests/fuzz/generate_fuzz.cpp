// libFuzzer target: arbitrary bytes as the master file, loaded from a real file and pressed
// through Generate for the Windows/DOS and the Linux/Unix target, each into a directory of its
// own whose name holds the characters its interpreter treats specially. Every press must save,
// and what it leaves must hold:
// - a cursor over the master file never stands past the end of the text;
// - the figure document has one block per harvested name, closed by that name's path;
// - every script line is free of CR, LF and NUL and reads back, under sh quoting (Linux/Unix)
//   or cmd quoting ("..." with %% for %, Windows/DOS), as the words it was built from, with one
//   set of lines for each name the scripts keep;
// - a name of plain characters is kept and stands verbatim in the scripts;
// - the working directory holds the four files and nothing else, each the text of its buffer
//   (a batch script in the bytes cmd reads it in).
// A broken rule is printed and ends the run with __builtin_trap(), which libFuzzer reports as a
// crash and saves the input for.

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "generate/batch_code_page.h"
#include "generate/braced.h"
#include "generate/generate.h"
#include "generate/graphics.h"
#include "generate/host.h"
#include "generate/loader.h"
#include "generate/memo_wrapper.h"
#include "generate/scripts.h"
#include "generate/search.h"
#include "generate/tool_state.h"
#include "platform/disk.h"

namespace kolvane::fuzz {
namespace {

namespace fs = std::filesystem;
using Words = std::vector<std::string>;

std::string Printable(const std::string& text) {
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7f && c != '\\') {
      out += c;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", byte);
      out += hex;
    }
  }
  return out;
}

std::string Printable(const Words& words) {
  std::string out = "[";
  for (size_t i = 0; i < words.size(); ++i) out += (i ? ", \"" : "\"") + Printable(words[i]) + "\"";
  return out + "]";
}

[[noreturn]] void Fail(const std::string& what, const std::string& detail = {}) {
  std::fprintf(stderr, "\nkolvane fuzz: %s\n", what.c_str());
  if (!detail.empty()) std::fprintf(stderr, "  %s\n", detail.c_str());
  std::fflush(stderr);
  __builtin_trap();
}

bool IsPlainName(const std::string& name) {
  if (name.empty()) return false;
  for (const char c : name) {
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!alnum && c != '.' && c != '_' && c != '-') return false;
  }
  return true;
}

// --- The cursor ------------------------------------------------------------------------------

void CheckInside(const LineBuffer& memo, const MemoWrapper& cursor, const char* after) {
  int32_t position = 0, line = 0, column = 0;
  cursor.GetPosition(position, line, column);
  const int32_t count = memo.Count();
  const bool inside = count == 0 ? position == 0 && line == 0 && column == 0
                                 : position >= 0 && position <= cursor.GetTotalLength() &&
                                       line >= 0 && line < count && column >= 0 &&
                                       column <= static_cast<int32_t>(memo.Get(line).size());
  if (!inside)
    Fail(std::string("cursor past the end of the text after ") + after,
         "position " + std::to_string(position) + " line " + std::to_string(line) + " column " +
             std::to_string(column) + " of " + std::to_string(count) + " lines, total " +
             std::to_string(cursor.GetTotalLength()));
}

/// Walks every stop, then places the cursor and runs the scanners from places picked by the
/// input's first bytes, the cursor checked after each.
void CheckCursor(const LineBuffer& memo, const uint8_t* data, size_t size) {
  const int32_t count = memo.Count();
  int64_t total = 0, stops = 0;
  for (const std::string& line : memo.Lines()) {
    total += static_cast<int64_t>(line.size()) + 1;
    stops += line.empty() ? 1 : static_cast<int64_t>(line.size());
  }
  total = count == 0 ? 0 : total - 1;

  MemoWrapper cursor(memo);
  if (cursor.GetTotalLength() != total)
    Fail("total length " + std::to_string(cursor.GetTotalLength()) + " for " +
         std::to_string(total) + " characters and line breaks");
  int64_t visited = count == 0 ? 0 : 1;
  int32_t last = 0, position = 0, line = 0, column = 0;
  while (cursor.Next()) {
    ++visited;
    cursor.GetPosition(position, line, column);
    CheckInside(memo, cursor, "Next");
    if (position <= last || (column > 0 && column >= static_cast<int32_t>(memo.Get(line).size())))
      Fail("Next stopped on no character",
           std::to_string(position) + " after " + std::to_string(last));
    last = position;
  }
  cursor.GetPosition(position, line, column);
  if (visited != stops || position != total)
    Fail("walk over " + std::to_string(visited) + " of " + std::to_string(stops) +
         " stops ends at " + std::to_string(position) + " of " + std::to_string(total));

  const int32_t pick = size > 0 ? data[0] % (count + 2) - 1 : 0;
  const int32_t shift = size > 1 ? static_cast<int8_t>(data[1]) : 0;
  const int32_t lineLength =
      pick >= 0 && pick < count ? static_cast<int32_t>(memo.Get(pick).size()) : 0;
  const std::pair<int32_t, int32_t> places[] = {{0, 0},
                                                {-1, -1},
                                                {count, 0},
                                                {count + 7, shift},
                                                {pick, shift},
                                                {pick, lineLength - 1},
                                                {pick, lineLength}};
  for (const auto& [goLine, goColumn] : places) {
    const bool onCharacter = cursor.GoTo(goLine, goColumn);
    CheckInside(memo, cursor, "GoTo");
    if (onCharacter && !cursor.OnCharacter()) Fail("GoTo named a character it does not stand on");
    int32_t endLine = 0, endColumn = 0;
    MatchAt("\\psfrag", cursor, endLine, endColumn);
    CheckInside(memo, cursor, "MatchAt");
    int32_t startLine = 0, startColumn = 0;
    FindText("\\includegraphics", cursor, '%', '\\', startLine, startColumn, endLine, endColumn);
    CheckInside(memo, cursor, "FindText");
    std::string contents;
    int32_t openLine = -1, openColumn = -1;
    ExtractBraced(contents, cursor, openLine, openColumn, startLine, startColumn);
    CheckInside(memo, cursor, "ExtractBraced");
  }
}

/// Records the message boxes of one run; its gauge fails a value outside 0 to 100.
class FuzzHost final : public Host, public Gauge {
 public:
  FuzzHost() : installed_(*this) {}
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  Gauge* ProgressGauge() override { return this; }
  void SetProgress(int percent) override {
    if (percent < 0 || percent > 100)
      Fail("gauge set to " + std::to_string(percent) + ": the scan passed the end of the text");
  }
  std::vector<std::string> messages;

 private:
  ScopedHost installed_;
};

// --- The figure document ---------------------------------------------------------------------

/// Each name owns "\onecolumn", its block and "\newpage"; a block starts at its command and
/// ends with the name's path (FigurePath) and "}". Only the last name may have no block, when
/// its braces never opened. The document's own lines inside a block may look like any of
/// these, so every way of splitting the lines is followed: `starts` holds the lines at which
/// the next name's "\onecolumn" may stand.
void CheckFigureBlocks(const LineBuffer& graph, const std::vector<std::string>& names,
                       const std::string& masterDir) {
  const std::vector<std::string>& lines = graph.Lines();
  const size_t count = lines.size();
  std::vector<size_t> closers;  // lines followed by "\newpage"
  for (size_t j = 0; j + 1 < count; ++j)
    if (lines[j + 1] == "\\newpage") closers.push_back(j);

  std::vector<size_t> starts = {0};
  for (size_t k = 0; k < names.size(); ++k) {
    const std::string label =
        "figure " + std::to_string(k + 1) + " \"" + Printable(names[k]) + "\"";
    const std::string path = FigurePath(masterDir, names[k]) + "}";
    std::vector<size_t> next;
    size_t firstBlock = count;  // the first line a block of this name may start on
    for (const size_t at : starts) {
      if (at + 1 >= count || lines[at] != "\\onecolumn") continue;
      if (lines[at + 1] == "\\newpage") {
        if (k + 1 == names.size() && names[k].empty()) next.push_back(at + 2);
      } else if (!lines[at + 1].empty() && lines[at + 1][0] == '\\') {
        firstBlock = std::min(firstBlock, at + 1);
      }
    }
    for (const size_t j : closers)
      if (j >= firstBlock && lines[j].ends_with(path)) next.push_back(j + 2);
    std::sort(next.begin(), next.end());
    next.erase(std::unique(next.begin(), next.end()), next.end());
    if (next.empty())
      Fail(label + ": no block opens with \\onecolumn at its command and closes with its path",
           Printable(path));
    starts = std::move(next);
  }
  if (!std::binary_search(starts.begin(), starts.end(), count))
    Fail("lines at the end of the figure document belong to no name");
}

// --- Reading the scripts back ----------------------------------------------------------------

std::optional<Words> Refuse(std::string& why, std::string reason) {
  why = std::move(reason);
  return std::nullopt;
}

bool SafeUnquotedSh(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("/._+,:@%=-").find(c) != std::string_view::npos;
}

/// The words a POSIX shell makes of `line`; nullopt, with `why`, where it would do anything but
/// take the text literally (an expansion, a glob, an operator, a comment, an assignment).
std::optional<Words> ShellWords(const std::string& line, std::string& why) {
  Words words;
  std::string word;
  bool inWord = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == ' ' || c == '\t') {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
      continue;
    }
    inWord = true;
    if (c == '\'') {
      const size_t close = line.find('\'', i + 1);
      if (close == std::string::npos) return Refuse(why, "unclosed single quote");
      word += line.substr(i + 1, close - i - 1);
      i = close;
    } else if (c == '"') {
      for (++i;; ++i) {
        if (i >= line.size()) return Refuse(why, "unclosed double quote");
        const char d = line[i];
        if (d == '"') break;
        if (d == '$' || d == '`') return Refuse(why, "expansion inside double quotes");
        if (d == '\\' && i + 1 < line.size() &&
            std::string_view("$`\"\\").find(line[i + 1]) != std::string_view::npos)
          ++i;
        word += line[i];
      }
    } else if (c == '\\') {
      if (i + 1 >= line.size()) return Refuse(why, "backslash at the end of the line");
      word += line[++i];
    } else if (c == '=' && words.empty()) {
      return Refuse(why, "an assignment in place of the command");
    } else if (SafeUnquotedSh(c)) {
      word += c;
    } else {
      return Refuse(why, std::string("unquoted special character ") + Printable(std::string(1, c)));
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

bool SafeUnquotedCmd(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("\\._+:@=%-").find(c) != std::string_view::npos;
}

bool IsCmdBuiltin(const std::string& word) {
  return word == "cd" || word == "move" || word == "copy" || word == "del";
}

/// The words cmd makes of a line of a batch file: "%%" is one "%" and any other "%" expands a
/// variable, then double quotes group and are removed. nullopt, with `why`, for an expansion,
/// an operator or escape outside quotes, or "\" before a quote on the line of a program that
/// reads its arguments by the C runtime's rules, where it escapes the quote.
std::optional<Words> CmdWords(const std::string& line, std::string& why) {
  std::string text;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '%') {
      text += line[i];
    } else if (i + 1 < line.size() && line[i + 1] == '%') {
      text += '%';
      ++i;
    } else {
      return Refuse(why, "a lone % expands a variable");
    }
  }
  Words words;
  std::string word;
  bool inWord = false, quoted = false, backslashBeforeQuote = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      if (i > 0 && text[i - 1] == '\\') backslashBeforeQuote = true;
      quoted = !quoted;
      inWord = true;
    } else if (quoted) {
      word += c;
    } else if (c == ' ' || c == '\t') {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else if (SafeUnquotedCmd(c)) {
      word += c;
      inWord = true;
    } else {
      return Refuse(why, std::string("unquoted special character ") + Printable(std::string(1, c)));
    }
  }
  if (quoted) return Refuse(why, "unclosed double quote");
  if (inWord) words.push_back(word);
  if (backslashBeforeQuote && !words.empty() && !IsCmdBuiltin(words[0]))
    return Refuse(why, "\\ before a quote in the arguments of " + words[0]);
  return words;
}

/// The lines of one script read back into words; each line checked for line breaks and NUL.
std::vector<Words> ReadBack(const LineBuffer& script, int32_t target, const char* scriptName) {
  std::vector<Words> lines;
  for (const std::string& line : script.Lines()) {
    if (line.find_first_of(std::string("\r\n\0", 3)) != std::string::npos)
      Fail(std::string("CR, LF or NUL in a line of ") + scriptName, Printable(line));
    std::string why;
    std::optional<Words> words = target == 1 ? CmdWords(line, why) : ShellWords(line, why);
    if (!words)
      Fail(std::string(scriptName) + " line does not read back literally: " + why, Printable(line));
    lines.push_back(std::move(*words));
  }
  return lines;
}

// --- What the scripts should say -------------------------------------------------------------

/// The words of the lines the scripts are built from, every separator the target's own.
class Expected {
 public:
  explicit Expected(const ToolState& state) : s_(state) {
    genDir_ = s_.MasterDir + s_.PathSep + s_.GenDirName;
    utilsDir_ = s_.StartDir + s_.PathSep + s_.UtilsDirName;
    inGen_ = genDir_ + s_.PathSep;
  }

  Words Line(std::initializer_list<std::string> parts) const {
    Words words;
    for (const std::string& part : parts) {
      // A command field may hold several words ("cp -f"); a path is always one.
      if (&part == parts.begin()) {
        size_t from = 0;
        while (from <= part.size()) {
          const size_t blank = std::min(part.find(' ', from), part.size());
          if (blank > from) words.push_back(part.substr(from, blank - from));
          from = blank + 1;
        }
      } else {
        words.push_back(part);
      }
    }
    const char sep = s_.TargetSystem == 1 ? '\\' : '/';
    for (std::string& word : words)
      for (char& c : word)
        if (c == '/' || c == '\\') c = sep;
    return words;
  }

  std::vector<Words> ScrHead() const {
    const std::string& out = s_.OutputName;
    return {Line({s_.DriveCmd, std::string(1, genDir_[0]) + ":"}),
            Line({s_.ChDirCmd, s_.MasterDir}),
            Line({s_.LatexCmd, inGen_ + out + ".tex"}),
            Line({s_.MoveCmd, out + ".aux", inGen_}),
            Line({s_.MoveCmd, out + ".dvi", inGen_}),
            Line({s_.MoveCmd, out + ".log", inGen_}),
            Line({s_.CopyCmd, utilsDir_ + s_.PathSep + s_.BboxExeName, inGen_}),
            Line({s_.ChDirCmd, genDir_}),
            Line({s_.DvipsCmd, "-Ppdf", "-o", inGen_ + out + ".ps", inGen_ + out + ".dvi"})};
  }
  std::vector<Words> DeleteHead() const {
    std::vector<Words> lines;
    for (const char* ext : {".aux", ".dvi", ".log", ".ps"})
      lines.push_back(Line({s_.DeleteCmd, inGen_ + s_.OutputName + ext}));
    return lines;
  }
  std::vector<Words> ScrFigure(const std::string& name, size_t page) const {
    const std::string base = Base(name);
    return {Line({s_.PsselectCmd, "-p" + std::to_string(page), inGen_ + s_.OutputName + ".ps",
                  inGen_ + base + ".ps"}),
            Line({s_.PerlCmd, utilsDir_ + s_.PathSep + s_.Ps2epsCmd, "-l", "-f",
                  inGen_ + base + ".ps"}),
            Line({s_.EpstopdfCmd, inGen_ + base + ".eps", "--nocompress",
                  "--outfile=" + s_.MasterDir + s_.PathSep + name + ".pdf"})};
  }
  std::vector<Words> DeleteFigure(const std::string& name) const {
    const std::string base = Base(name);
    return {Line({s_.DeleteCmd, inGen_ + base + ".ps"}),
            Line({s_.DeleteCmd, inGen_ + base + ".eps"})};
  }
  Words PdfClean(const std::string& name) const {
    return Line({s_.DeleteCmd, s_.MasterDir + s_.PathSep + name + ".pdf"});
  }
  Words ScrTail() const {
    return Line({s_.TargetSystem == 1 ? s_.CleanScriptName : "./" + s_.CleanScriptName});
  }
  Words DeleteTail() const { return Line({s_.DeleteCmd, inGen_ + s_.BboxExeName}); }

 private:
  static std::string Base(const std::string& name) {
    const size_t sep = name.find_last_of("/\\");
    return sep == std::string::npos ? name : name.substr(sep + 1);
  }

  const ToolState& s_;
  std::string genDir_, utilsDir_, inGen_;
};

void Expect(const Words& got, const Words& want, const std::string& where) {
  if (got != want)
    Fail(where + " reads back wrong", Printable(got) + "\n  wanted " + Printable(want));
}

/// Every line read back as the words it was built from. Walking the names last first, a name is
/// kept when the next cleanpdf line names it; a name left out must hold a special character and
/// have been named in a message.
void CheckScripts(const ToolState& state, const Memos& memos, const std::vector<std::string>& names,
                  const std::vector<std::string>& messages) {
  const int32_t target = state.TargetSystem;
  const std::vector<Words> scr = ReadBack(memos.MemoScr, target, "runme");
  const std::vector<Words> del = ReadBack(memos.MemoDelete, target, "clean");
  const std::vector<Words> pdf = ReadBack(memos.MemoPdfClean, target, "cleanpdf");
  const Expected expected(state);

  const std::vector<Words> scrHead = expected.ScrHead(), delHead = expected.DeleteHead();
  if (scr.size() < scrHead.size() + 1 || del.size() < delHead.size() + 1)
    Fail("scripts shorter than their fixed lines");
  for (size_t i = 0; i < scrHead.size(); ++i)
    Expect(scr[i], scrHead[i], "runme line " + std::to_string(i + 1));
  for (size_t i = 0; i < delHead.size(); ++i)
    Expect(del[i], delHead[i], "clean line " + std::to_string(i + 1));

  size_t atScr = scrHead.size(), atDel = delHead.size(), atPdf = 0;
  std::vector<std::string> leftOut;
  for (size_t i = names.size(); i-- > 0;) {
    const std::string& name = names[i];
    const std::string label = "figure " + std::to_string(i + 1) + " \"" + Printable(name) + "\"";
    if (atPdf >= pdf.size() || pdf[atPdf] != expected.PdfClean(name)) {
      if (IsPlainName(name)) Fail(label + ": a plain name is missing from cleanpdf");
      leftOut.push_back(name);
      continue;
    }
    const std::string_view pdfLine = memos.MemoPdfClean.Get(static_cast<int32_t>(atPdf));
    ++atPdf;
    const std::vector<Words> scrLines = expected.ScrFigure(name, i + 1);
    const std::vector<Words> delLines = expected.DeleteFigure(name);
    if (atScr + scrLines.size() > scr.size() - 1 || atDel + delLines.size() > del.size() - 1)
      Fail(label + ": its runme or clean lines are missing");
    for (const Words& want : scrLines) Expect(scr[atScr++], want, label + " in runme");
    for (const Words& want : delLines) Expect(del[atDel++], want, label + " in clean");
    if (IsPlainName(name) &&
        (pdfLine.find(name) == std::string::npos ||
         memos.MemoScr.Get(static_cast<int32_t>(atScr - 1)).find(name) == std::string::npos))
      Fail(label + ": a plain name does not stand verbatim in the scripts");
  }
  Expect(scr[atScr], expected.ScrTail(), "runme's last line");
  Expect(del[atDel], expected.DeleteTail(), "clean's last line");
  if (atScr + 1 != scr.size() || atDel + 1 != del.size() || atPdf != pdf.size())
    Fail("script lines that belong to no name");

  std::vector<std::string> told;
  for (const std::string& message : messages)
    if (message != kExtractNameError) told.push_back(message);
  std::vector<std::string> wanted;
  for (const std::string& name : leftOut) wanted.push_back(UnsafeNameMessage(name));
  if (told != wanted)
    Fail(std::to_string(leftOut.size()) + " names left out of the scripts, " +
         std::to_string(told.size()) + " messages about names");
}

// --- The files -------------------------------------------------------------------------------

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void CheckFiles(const ToolState& state, const Memos& memos) {
  const fs::path gen = fs::path(HostPath(GenDirOf(state)));
  const bool unix = state.TargetSystem == 2;
  const std::pair<std::string, const LineBuffer*> files[] = {
      {state.OutputName + ".tex", &memos.MemoFinal},
      {state.RunScriptName + state.ScriptExt, &memos.MemoScr},
      {state.CleanScriptName + state.ScriptExt, &memos.MemoDelete},
      {state.CleanPdfScriptName + state.ScriptExt, &memos.MemoPdfClean}};
  std::set<std::string> want;
  for (const auto& [name, memo] : files) {
    want.insert(name);
    const bool script = memo != &memos.MemoFinal;
    std::string text = memo->Text(script && unix ? "\n" : "\r\n");
    if (script && !unix) text = BatchScriptBytes(text, "\r\n");  // cmd's code page
    if (ReadAll(gen / name) != text) Fail("the saved " + name + " is not the text of its buffer");
  }
  std::set<std::string> found;
  for (const fs::directory_entry& entry : fs::directory_iterator(gen))
    found.insert(entry.path().filename().string());
  if (found != want) {
    std::string listed;
    for (const std::string& name : found) listed += " \"" + Printable(name) + "\"";
    Fail("the working directory holds other files than the four", listed);
  }
}

// --- One input -------------------------------------------------------------------------------

struct Target {
  const TargetVocabulary& vocabulary;
  const char* dirName;  // the master file's directory, inside the run's directory
  const char* startDir;
  const char* outputName;
};

// Blanks and the characters each interpreter would expand, in every path the scripts quote.
// The Linux/Unix directory holds characters TeX would not read literally, the Windows/DOS one
// none: the figures' paths are written both ways.
const Target kTargets[] = {
    {kWindowsVocabulary, "win dir !x! (1)", "C:/kolvane tools 50%", "figs 100%"},
    {kUnixVocabulary, "unix $HOME `x` 'q'", "/opt/kolvane $PATH tools", "figs $x `y`"},
};

fs::path gRunDir;

void RemoveRunDir() {
  std::error_code ec;
  if (!gRunDir.empty()) fs::remove_all(gRunDir, ec);
}

void RunTarget(const Target& target, const uint8_t* data, size_t size) {
  const fs::path dir = gRunDir / target.dirName;
  const fs::path masterFile = dir / "master.tex";
  {
    std::ofstream out(masterFile, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) Fail("cannot write " + masterFile.string());
  }
  ToolState state = InitialToolState();
  ApplyVocabulary(state, target.vocabulary);
  state.StartDir = target.startDir;
  Memos memos;
  std::string error;
  if (!LoadMasterFile(masterFile.string(), memos.MemMasterFile, state.MasterDir, error))
    Fail("a regular file does not load: " + error);
  if (state.MasterDir != dir.string()) Fail("master directory " + state.MasterDir);
  LineBuffer bytesSplit;
  bytesSplit.SetText(std::string_view(reinterpret_cast<const char*>(data), size));
  if (memos.MemMasterFile.Lines() != bytesSplit.Lines())
    Fail("the loaded lines are not the file's lines");
  if (target.vocabulary.TargetSystem == 1) CheckCursor(memos.MemMasterFile, data, size);

  FuzzHost host;
  const GenerateResult result = Generate(state, memos, target.outputName, nullptr);
  const std::vector<std::string>& messages = host.messages;
  if (!result.saved) Fail("Generate saved nothing: " + result.error);

  size_t nameErrors = 0;
  for (const std::string& message : messages) nameErrors += message == kExtractNameError;
  if (nameErrors > 1 || (nameErrors == 1 && messages.front() != kExtractNameError))
    Fail("the harvest's error is told more than once or after the scripts' messages");
  CheckFigureBlocks(memos.MemoGraph, result.figureNames, state.MasterDir);
  CheckScripts(state, memos, result.figureNames, messages);
  CheckFiles(state, memos);
}

}  // namespace
}  // namespace kolvane::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  using namespace kolvane::fuzz;
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kolvane fuzz.XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) Fail("cannot make a directory from " + pattern);
  gRunDir = pattern;
  std::atexit(RemoveRunDir);
  for (const Target& target : kTargets) fs::create_directory(gRunDir / target.dirName);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (const kolvane::fuzz::Target& target : kolvane::fuzz::kTargets)
    kolvane::fuzz::RunTarget(target, data, size);
  return 0;
}
