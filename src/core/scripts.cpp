/*
 * Writes the command scripts that turn a LaTeX document of figure pages into one PDF per figure,
 * and those that delete its work files and the PDFs again. BuildScripts escapes directories,
 * output name and figure names with QuotedText and wraps the finished paths in double quotes; the
 * drive character stands unquoted and goes through DriveText. A target system of 1 gets batch-file
 * rules, another value a POSIX shell's.
 */
#include "scripts.h"

#include <cctype>

#include "paths.h"
#include "platform.h"

namespace kolvane {
namespace {

constexpr char kQuote = '"';

/// The first character of the working directory for the unquoted drive line.
std::string DriveText(char drive, int32_t targetSystem) {
  if (targetSystem == 1) return drive == '%' ? "%%" : std::string(1, drive);
  const std::string plain = "/._-+,:@%=";
  // isalnum needs the cast, since a negative char is undefined for it. Characters outside this set
  // are quoted below: a space goes in single quotes, a single quote in double quotes.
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

// The result belongs between double quotes that the caller adds. For target 1, 50% becomes 50%%,
// which a batch file reads as one percent sign; otherwise a$b becomes a"'$'"b, adjoining pieces
// that the shell joins to a$b again.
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
  auto quoted = [](const std::string& path) { return kQuote + path + kQuote; };

  LineBuffer& scr = scripts.Scr;
  LineBuffer& del = scripts.Delete;
  LineBuffer& pdf = scripts.PdfClean;
  scr.Clear();

  const char drive = genDirRaw.empty() ? '\0' : genDirRaw[0];
  scr.Append(s.DriveCmd + " " + DriveText(drive, target) + ":");
  scr.Append(s.ChDirCmd + " " + quoted(masterDir));
  scr.Append(s.LatexCmd + " " + quoted(inGen + output + ".tex"));
  // latex writes these into the current directory, masterDir, but dvips below reads the .dvi from
  // genDir.
  for (const char* ext : {".aux", ".dvi", ".log"})
    scr.Append(s.MoveCmd + " " + quoted(output + ext) + " " + quoted(inGen));
  scr.Append(s.CopyCmd + " " + quoted(utilsDir + sep + s.BboxExeName) + " " + quoted(inGen));
  scr.Append(s.ChDirCmd + " " + quoted(genDir));
  scr.Append(s.DvipsCmd + " -Ppdf -o " + quoted(inGen + output + ".ps") + " " +
             quoted(inGen + output + ".dvi"));
  for (const char* ext : {".aux", ".dvi", ".log", ".ps"})
    del.Append(s.DeleteCmd + " " + quoted(inGen + output + ext));

  // Page numbers come from the index in figureNames, so a skipped name still uses up its page:
  // three names give -p3, -p2, -p1, and leaving out the second gives -p3, -p1.
  for (size_t i = figureNames.size(); i-- > 0;) {
    const std::string& rawName = figureNames[i];
    // A NUL would end the name for every program that reads the scripts.
    const bool hasNul = rawName.find('\0') != std::string::npos;
    // QuotedText passes a double quote unchanged for target 1, where it would end the quoted path.
    if (hasNul || (target == 1 && rawName.find(kQuote) != std::string::npos)) {
      ShowMessage(UnsafeNameMessage(rawName));
      continue;
    }
    std::string rawBase;
    FigureBaseName(rawName, rawBase);
    const std::string name = q(rawName);
    const std::string base = q(rawBase);
    const std::string page = std::to_string(i + 1);
    scr.Append(s.PsselectCmd + " -p" + page + " " + quoted(inGen + output + ".ps") + " " +
               quoted(inGen + base + ".ps"));
    scr.Append(s.PerlCmd + " " + quoted(utilsDir + sep + s.Ps2epsCmd) + " -l -f " +
               quoted(inGen + base + ".ps"));
    // No space is put before EpstopdfOptions, so a value that is not empty has to start with one.
    scr.Append(s.EpstopdfCmd + " " + quoted(inGen + base + ".eps") + s.EpstopdfOptions +
               " --outfile=" + quoted(masterDir + sep + name + ".pdf"));
    pdf.Append(s.DeleteCmd + " " + quoted(masterDir + sep + name + ".pdf"));
    del.Append(s.DeleteCmd + " " + quoted(inGen + base + ".ps"));
    del.Append(s.DeleteCmd + " " + quoted(inGen + base + ".eps"));
  }

  // A POSIX shell looks a bare name up on PATH, never in the current directory.
  scr.Append(target == 1 ? s.CleanScriptName : "./" + s.CleanScriptName);
  del.Append(s.DeleteCmd + " " + quoted(inGen + s.BboxExeName));

  ConvertMemoSeparators(scr, target);
  ConvertMemoSeparators(del, target);
  ConvertMemoSeparators(pdf, target);
}

}  // namespace kolvane
