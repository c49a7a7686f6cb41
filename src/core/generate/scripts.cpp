#include "generate/scripts.h"

#include <cctype>

#include "generate/host.h"
#include "generate/paths.h"
#include "platform/disk.h"

namespace kolvane {
namespace {

constexpr char kQuote = '"';

/// The first character of the working directory for the unquoted drive line.
std::string DriveText(char drive, int32_t targetSystem) {
  if (targetSystem == 1) return drive == '%' ? "%%" : std::string(1, drive);
  const std::string plain = "/._-+,:@%=";
  if (std::isalnum(static_cast<unsigned char>(drive)) || plain.find(drive) != std::string::npos)
    return std::string(1, drive);
  if (drive == '\'') return "\"'\"";
  return std::string("'") + drive + "'";
}

}  // namespace

std::string UnsafeNameMessage(const std::string& name) {
  std::string shown = name;
  for (char& c : shown)
    if (c == '\0') c = '?';  // a message box would end the text there
  return shown + " cannot be written safely into the scripts!";
}

std::string QuotedText(const std::string& text, int32_t targetSystem) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (targetSystem == 1) {
      out += c;
      if (c == '%') out += '%';
    } else if (c == '$' || c == '`' || c == '"') {
      // Close the double quotes, give the character in single quotes, reopen.
      out += "\"'";
      out += c;
      out += "'\"";
    } else {
      out += c;
    }
  }
  return out;
}

void BuildScripts(const ToolState& s, const std::string& genDirRaw, const std::string& utilsDirRaw,
                  const std::vector<std::string>& figureNames, ScriptBuffers scripts) {
  const int32_t target = s.TargetSystem;
  auto q = [target](const std::string& text) { return QuotedText(text, target); };
  const std::string genDir = q(genDirRaw);
  const std::string utilsDir = q(utilsDirRaw);
  const std::string masterDir = q(s.MasterDir);
  const std::string output = q(s.OutputName);
  const std::string& sep = s.PathSep;
  const std::string inGen = genDir + sep;  // a file of the working directory follows
  const std::string quote(1, kQuote);

  LineBuffer& scr = scripts.Scr;
  LineBuffer& del = scripts.Delete;
  LineBuffer& pdf = scripts.PdfClean;
  scr.Clear();
  // Nine lines, three a figure and the clean call; four, two a figure and one; one a figure.
  const size_t figures = figureNames.size();
  scr.Reserve(10 + 3 * figures);
  del.Reserve(static_cast<size_t>(del.Count()) + 5 + 2 * figures);
  pdf.Reserve(static_cast<size_t>(pdf.Count()) + figures);

  // A fixed line is joined in one reused string and gets the target's separators before it is
  // appended.
  const std::string separator = target == 1 ? "\\" : "/";
  std::string line;
  auto add = [&](LineBuffer& to, std::initializer_list<std::string_view> parts) {
    line.clear();
    for (const std::string_view part : parts) line += part;
    ReplaceSeparators(line, separator);
    to.Append(line);
  };

  const char drive = genDirRaw.empty() ? '\0' : genDirRaw[0];
  add(scr, {s.DriveCmd, " ", DriveText(drive, target), ":"});
  add(scr, {s.ChDirCmd, " ", quote, masterDir, quote});
  add(scr, {s.LatexCmd, " ", quote, inGen, output, ".tex", quote});
  for (const char* ext : {".aux", ".dvi", ".log"})
    add(scr, {s.MoveCmd, " ", quote, output, ext, quote, " ", quote, inGen, quote});
  add(scr, {s.CopyCmd, " ", quote, utilsDir, sep, s.BboxExeName, quote, " ", quote, inGen, quote});
  add(scr, {s.ChDirCmd, " ", quote, genDir, quote});
  add(scr, {s.DvipsCmd, " -Ppdf -o ", quote, inGen, output, ".ps", quote, " ", quote, inGen, output,
            ".dvi", quote});
  for (const char* ext : {".aux", ".dvi", ".log", ".ps"})
    add(del, {s.DeleteCmd, " ", quote, inGen, output, ext, quote});

  // What the lines of every figure share, with the target's separators once for all: a figure
  // adds its page, its name and its base name, and its lines are joined straight into the
  // buffers.
  auto converted = [&separator](std::string text) {
    ReplaceSeparators(text, separator);
    return text;
  };
  const std::string psselectHead = converted(s.PsselectCmd + " -p");
  const std::string psselectMiddle = converted(" \"" + inGen + output + ".ps\" \"" + inGen);
  const std::string perlHead =
      converted(s.PerlCmd + " \"" + utilsDir + sep + s.Ps2epsCmd + "\" -l -f \"" + inGen);
  const std::string epstopdfHead = converted(s.EpstopdfCmd + " \"" + inGen);
  const std::string epstopdfMiddle =
      converted(".eps\"" + s.EpstopdfOptions + " --outfile=\"" + masterDir + sep);
  const std::string pdfHead = converted(s.DeleteCmd + " \"" + masterDir + sep);
  const std::string deleteHead = converted(s.DeleteCmd + " \"" + inGen);

  std::string rawBase;
  for (size_t i = figureNames.size(); i-- > 0;) {
    const std::string& rawName = figureNames[i];
    // A NUL would end the name for every program that reads the scripts.
    const bool hasNul = rawName.find('\0') != std::string::npos;
    if (hasNul || (target == 1 && rawName.find(kQuote) != std::string::npos)) {
      ShowMessage(UnsafeNameMessage(rawName));
      continue;
    }
    FigureBaseName(rawName, rawBase);
    const std::string name = converted(q(rawName));
    const std::string base = converted(q(rawBase));
    const std::string page = std::to_string(i + 1);
    scr.AppendJoined({psselectHead, page, psselectMiddle, base, ".ps\""});
    scr.AppendJoined({perlHead, base, ".ps\""});
    scr.AppendJoined({epstopdfHead, base, epstopdfMiddle, name, ".pdf\""});
    pdf.AppendJoined({pdfHead, name, ".pdf\""});
    del.AppendJoined({deleteHead, base, ".ps\""});
    del.AppendJoined({deleteHead, base, ".eps\""});
  }

  // A POSIX shell looks a bare name up on PATH, never in the current directory.
  add(scr, {target == 1 ? "" : "./", s.CleanScriptName});
  add(del, {s.DeleteCmd, " ", quote, inGen, s.BboxExeName, quote});
}

}  // namespace kolvane
