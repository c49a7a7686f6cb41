/*
 * Works out in memory what a run of Generate should give: the tool state, the three scripts, the
 * figure document, and the names and bytes of the four files. Generate drives the rest. It
 * extracts the header and figures, fills the remaining fields of the caller's state, and hands
 * that state with the figure names to BuildScripts. The command words come from the state, so a
 * target must be chosen before Generate runs. Text is quoted piece by piece before it is joined
 * into lines, and separators are converted only once the lines are complete.
 */
#include "model_output.h"

#include "generate/batch_code_page.h"

namespace kolvane::model {

namespace {

// Both slashes count for either target, since a document may hold names written either way.
bool IsSeparator(char c) { return c == '/' || c == '\\'; }

const std::string kQuote = "\"";

}  // namespace

// ---- Tool state ----

ToolState FormCreateState() {
  // Repeats the Windows values of ChooseTarget, so the two must change together. GenDirName,
  // PerlCmd and UtilsDirName are set here alone; ChooseTarget leaves them as they are.
  ToolState state;
  state.GenDirName = "gen";
  state.TargetSystem = 1;
  state.ScriptExt = ".bat";
  state.ChDirCmd = "cd";
  state.DriveCmd = "";
  state.MoveCmd = "move";
  state.CopyCmd = "copy";
  state.DeleteCmd = "del";
  state.PathSep = "\\";
  state.PerlCmd = "perl";
  state.Ps2epsCmd = "ps2eps";
  state.UtilsDirName = "utils";
  return state;
}

// Any value other than kWindowsTarget selects the Unix column.
void ChooseTarget(ToolState& state, int32_t target) {
  if (target == kWindowsTarget) {
    state.TargetSystem = 1;
    state.ScriptExt = ".bat";
    state.ChDirCmd = "cd";
    // With no command here, the first script line is a blank and the drive: " C:" for a directory
    // that starts with "C".
    state.DriveCmd = "";
    state.MoveCmd = "move";
    state.CopyCmd = "copy";
    state.DeleteCmd = "del";
    state.PathSep = "\\";
    state.Ps2epsCmd = "ps2eps";
  } else {
    state.TargetSystem = 2;
    state.ScriptExt = "";
    state.ChDirCmd = "cd";
    state.DriveCmd = "cd";
    state.MoveCmd = "mv";
    state.CopyCmd = "cp -f";
    state.DeleteCmd = "rm";
    state.PathSep = "/";
    state.Ps2epsCmd = "ps2eps";
  }
}

void AssignGenerateFields(ToolState& state, const std::string& outputName) {
  state.DvipsCmd = "dvips";
  state.OutputName = outputName;
  state.PsselectCmd = "psselect";
  state.BboxExeName = "bbox.exe";
  state.RunScriptName = "runme";
  state.CleanScriptName = "clean";
  state.CleanPdfScriptName = "cleanpdf";
  state.EpstopdfCmd = "epstopdf";
  state.LatexCmd = "latex";
  // The blanks at both ends belong to the expected bytes. BuildScripts adds " --outfile=" with a
  // blank of its own, so two blanks stand between the options.
  state.EpstopdfOptions = " --nocompress ";
}

// ---- Paths ----

std::string FigureBaseName(const std::string& name) {
  // `i` is one past the character tested, so the unsigned counter can stop at 0. "plots/fig1"
  // gives "fig1", and "dir/" gives the empty name.
  for (size_t i = name.size(); i > 0; --i) {
    if (IsSeparator(name[i - 1])) return name.substr(i);
  }
  return name;
}

// Uses only the first character of `separator`, which must not be empty.
void ReplaceSeparators(std::string& text, const std::string& separator) {
  for (char& c : text) {
    if (IsSeparator(c)) c = separator[0];
  }
}

void ConvertMemoSeparators(Memo& memo, int32_t target) {
  const std::string separator = target == kWindowsTarget ? "\\" : "/";
  for (std::string& line : memo) {
    std::string converted = line;
    ReplaceSeparators(converted, separator);
    line = converted;
  }
}

// Separators inside MasterDir stay as they are: "C:/doc" for Windows gives "C:/doc\gen". The file
// names of Generate keep this mix, while the script lines are converted later.
std::string GenDirOf(const ToolState& state) {
  return state.MasterDir + state.PathSep + state.GenDirName;
}

std::string UtilsDirOf(const ToolState& state) {
  std::string dir = state.StartDir + state.PathSep + state.UtilsDirName;
  ReplaceSeparators(dir, state.PathSep);
  return dir;
}

std::string HostPath(std::string path) {
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return path;
}

// ---- Quoting ----

std::string ShellQuoted(const std::string& text, int32_t target) {
  std::string out;
  for (char c : text) {
    // The result is meant to stand inside double quotes. For Unix it closes them, puts the
    // character in single quotes and opens them again: a$b becomes a"'$'"b, which the shell reads
    // back as a$b. A batch file reads "%%" as one percent.
    if (target == kUnixTarget && (c == '$' || c == '`' || c == '"')) {
      out += "\"'";
      out += c;
      out += "'\"";
    } else if (target == kWindowsTarget && c == '%') {
      out += "%%";
    } else {
      out += c;
    }
  }
  return out;
}

// A NUL byte cannot stand in a script for either target; a double quote cannot stand inside
// the Windows interpreter's quotes.
bool UnquotableName(const std::string& name, int32_t target) {
  if (name.find('\0') != std::string::npos) return true;
  return target == kWindowsTarget && name.find('"') != std::string::npos;
}

// The name as a message box can show it: a NUL byte becomes a question mark.
std::string UnsafeNameMessage(const std::string& name) {
  std::string shown;
  for (const char c : name) shown += c == '\0' ? '?' : c;
  return shown + " cannot be written safely into the scripts!";
}

// ---- Scripts ----

Scripts BuildScripts(const ToolState& s, const std::string& genDir, const std::string& utilsDir,
                     const std::vector<std::string>& names, std::vector<std::string>& messages) {
  const int32_t target = s.TargetSystem;
  // Every text from the document, the disk or the output field, written for inside quotes.
  auto q = [target](const std::string& text) { return ShellQuoted(text, target); };
  // A path: the pieces joined, in double quotes.
  auto path = [](const std::string& pieces) { return kQuote + pieces + kQuote; };
  // Each piece is quoted exactly once, before joining; a second pass would turn "%%" into "%%%%".
  // The raw genDir is still needed for the drive letter.
  const std::string gen = q(genDir);
  const std::string utils = q(utilsDir);
  const std::string master = q(s.MasterDir);
  const std::string output = q(s.OutputName);
  const std::string& sep = s.PathSep;

  Scripts out;
  // Conversion lines 1 to 9.
  out.Scr.push_back(s.DriveCmd + " " + genDir.substr(0, 1) + ":");
  out.Scr.push_back(s.ChDirCmd + " " + path(master));
  out.Scr.push_back(s.LatexCmd + " " + path(gen + sep + output + ".tex"));
  // latex writes these files into the current directory, which the script has just set to the
  // master's, so bare names are enough to move them.
  for (const std::string suffix : {".aux", ".dvi", ".log"}) {
    out.Scr.push_back(s.MoveCmd + " " + path(output + suffix) + " " + path(gen + sep));
  }
  out.Scr.push_back(s.CopyCmd + " " + path(utils + sep + s.BboxExeName) + " " + path(gen + sep));
  out.Scr.push_back(s.ChDirCmd + " " + path(gen));
  out.Scr.push_back(s.DvipsCmd + " -Ppdf -o " + path(gen + sep + output + ".ps") + " " +
                    path(gen + sep + output + ".dvi"));
  // Clean lines 1 to 4.
  for (const std::string suffix : {".aux", ".dvi", ".log", ".ps"}) {
    out.Delete.push_back(s.DeleteCmd + " " + path(gen + sep + output + suffix));
  }

  // One group per figure, last figure first, each with its page number.
  for (size_t i = names.size(); i > 0; --i) {
    // The page is the position in `names`, and a refused name keeps its number. With three names
    // and the second refused, the script selects page 3, then page 1.
    const std::string& name = names[i - 1];
    const std::string page = std::to_string(i);
    if (UnquotableName(name, target)) {
      messages.push_back(UnsafeNameMessage(name));
      continue;
    }
    // Work files in the gen directory use only the last part of the name, while the PDF keeps its
    // directories under the master's: "plots/fig1" gives fig1.ps and plots/fig1.pdf. Names such as
    // "a/fig1" and "b/fig1" share work files, so each figure's three commands must stay together.
    const std::string base = q(FigureBaseName(name));
    const std::string asWritten = q(name);
    out.Scr.push_back(s.PsselectCmd + " -p" + page + " " + path(gen + sep + output + ".ps") + " " +
                      path(gen + sep + base + ".ps"));
    out.Scr.push_back(s.PerlCmd + " " + path(utils + sep + s.Ps2epsCmd) + " -l -f " +
                      path(gen + sep + base + ".ps"));
    out.Scr.push_back(s.EpstopdfCmd + " " + path(gen + sep + base + ".eps") + s.EpstopdfOptions +
                      " --outfile=" + path(master + sep + asWritten + ".pdf"));
    out.PdfClean.push_back(s.DeleteCmd + " " + path(master + sep + asWritten + ".pdf"));
    out.Delete.push_back(s.DeleteCmd + " " + path(gen + sep + base + ".ps"));
    out.Delete.push_back(s.DeleteCmd + " " + path(gen + sep + base + ".eps"));
  }

  // A POSIX shell looks a bare name up on PATH, so the Unix script calls "./clean".
  out.Scr.push_back(target == kUnixTarget ? "./" + s.CleanScriptName : s.CleanScriptName);
  out.Delete.push_back(s.DeleteCmd + " " + path(gen + sep + s.BboxExeName));

  // Covers whole lines, so a backslash in a figure name becomes "/" for Unix too. It has to follow
  // the last push, or later lines would be missed.
  ConvertMemoSeparators(out.Scr, target);
  ConvertMemoSeparators(out.Delete, target);
  ConvertMemoSeparators(out.PdfClean, target);
  return out;
}

// ---- The figure document and the run ----

Memo FigureDocument(const Memo& header, const Memo& figures) {
  Memo final;
  for (const std::string& line : header) final.push_back(line);
  final.push_back("\\pagestyle{empty}");
  final.push_back("\\begin{document}");
  for (const std::string& line : figures) final.push_back(line);
  final.push_back("\\end{document}");
  return final;
}

std::string SavedText(const Memo& memo, const std::string& lineEnd) {
  std::string text;
  // The last line gets its line end as well, and an empty memo gives an empty text.
  for (const std::string& line : memo) text += line + lineEnd;
  return text;
}

GenerateOutcome Generate(ToolState& state, const Memo& master, const std::string& outputName) {
  GenerateOutcome out;
  const std::string genDir = GenDirOf(state);
  const std::string utilsDir = UtilsDirOf(state);

  out.Statuses.push_back("Extracting header...");
  ExtractHeader(master, out.Header, "\\begin{document}", out.BodyLine, out.BodyColumn);
  out.Statuses.push_back("Done.");
  out.Statuses.push_back("Extracting graphics...");
  Observed observed;
  ExtractGraphics(master, out.Graph, out.BodyLine, out.BodyColumn, out.FigureNames, state.MasterDir,
                  observed);
  // This assignment replaces the list, so it must come before BuildScripts, which appends its
  // refused names.
  out.Messages = observed.messages;
  out.Statuses.push_back("Done.");
  out.Statuses.push_back("Generatig LaTeX script...");
  out.Final = FigureDocument(out.Header, out.Graph);
  out.Statuses.push_back("Done.");
  // Must come before BuildScripts and the file names below, which read these fields. The two
  // directories above do not depend on them.
  AssignGenerateFields(state, outputName);
  out.Statuses.push_back("Generating script...");
  out.Buffers = BuildScripts(state, genDir, utilsDir, out.FigureNames, out.Messages);
  out.Statuses.push_back("Done.");
  out.Statuses.push_back("Saving data...");

  // The figure document keeps CR LF for both targets; a POSIX shell needs LF-only scripts.
  const std::string scriptEnd = state.TargetSystem == kUnixTarget ? "\n" : "\r\n";
  // cmd reads a batch script in the console's code page: its bytes are the encoding step's
  // (tested on its own), applied to the text the model builds.
  auto script = [&](const Memo& memo) {
    std::string text = SavedText(memo, scriptEnd);
    return state.TargetSystem == kUnixTarget ? text : BatchScriptBytes(text, "\r\n");
  };
  const std::string base = genDir + state.PathSep;
  // The figure document skips the batch encoding for both targets. ScriptExt is empty for Unix, so
  // the scripts are "runme" there and "runme.bat" for Windows.
  out.Files.emplace_back(base + state.OutputName + ".tex", SavedText(out.Final, "\r\n"));
  out.Files.emplace_back(base + state.RunScriptName + state.ScriptExt, script(out.Buffers.Scr));
  out.Files.emplace_back(base + state.CleanScriptName + state.ScriptExt,
                         script(out.Buffers.Delete));
  out.Files.emplace_back(base + state.CleanPdfScriptName + state.ScriptExt,
                         script(out.Buffers.PdfClean));
  out.Statuses.push_back("Done.");
  out.Statuses.push_back(" ");
  return out;
}

}  // namespace kolvane::model
