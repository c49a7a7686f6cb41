#pragma once

// A literal model of what one press of Generate writes: the tool state with both target
// columns, the path routines the scripts use, the figure document, the three scripts with their
// separators converted and their quoting, and the four files with their line ends.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "model_scan.h"

namespace kolvane::model {

/// The texts and the target number of the main window, with the documented field names.
struct ToolState {
  std::string GenDirName;
  std::string MasterDir;
  std::string OutputName;
  std::string DvipsCmd;
  std::string PsselectCmd;
  std::string Ps2epsCmd;
  std::string EpstopdfCmd;
  std::string LatexCmd;
  std::string ScriptExt;
  std::string ChDirCmd;
  std::string DriveCmd;
  std::string MoveCmd;
  std::string CopyCmd;
  std::string DeleteCmd;
  std::string PathSep;
  std::string RunScriptName;
  std::string CleanScriptName;
  std::string CleanPdfScriptName;
  std::string PerlCmd;
  std::string StartDir;
  std::string UtilsDirName;
  std::string BboxExeName;
  std::string EpstopdfOptions;
  int32_t TargetSystem = 0;
};

inline constexpr int32_t kWindowsTarget = 1;
inline constexpr int32_t kUnixTarget = 2;

/// The state after start-up: the fixed names and the Windows/DOS column; `StartDir` empty.
ToolState FormCreateState();

/// Writes the column of `target` (1 Windows/DOS, 2 Linux/Unix), as a click on its button does.
void ChooseTarget(ToolState& state, int32_t target);

/// The fields every Generate assigns, `OutputName` from the output field.
void AssignGenerateFields(ToolState& state, const std::string& outputName);

// Path routines, with "/" and "\" both taken as separators.
std::string FigureBaseName(const std::string& name);
void ReplaceSeparators(std::string& text, const std::string& separator);
void ConvertMemoSeparators(Memo& memo, int32_t target);

/// `MasterDir`, `PathSep`, `GenDirName`, not converted.
std::string GenDirOf(const ToolState& state);
/// `StartDir`, `PathSep`, `UtilsDirName`, with every separator turned into `PathSep`.
std::string UtilsDirOf(const ToolState& state);

/// `text` as it stands inside double quotes of a script for `target`: on Linux/Unix every "$",
/// backtick and double quote leaves the quotes for single quotes; on Windows/DOS "%" is doubled.
std::string ShellQuoted(const std::string& text, int32_t target);

/// True when `name` cannot stand in double quotes for `target` (a double quote on Windows/DOS).
bool UnquotableName(const std::string& name, int32_t target);

std::string UnsafeNameMessage(const std::string& name);

struct Scripts {
  Memo Scr;
  Memo Delete;
  Memo PdfClean;
};

/// The three scripts for `names`, last figure first, separators converted; a name that cannot
/// be quoted is reported in `messages` and its lines are left out.
Scripts BuildScripts(const ToolState& state, const std::string& genDir, const std::string& utilsDir,
                     const std::vector<std::string>& names, std::vector<std::string>& messages);

/// The figure document: the preamble, the page style, the document start, the figure blocks
/// and the document end.
Memo FigureDocument(const Memo& header, const Memo& figures);

/// Every line followed by `lineEnd`, the last one included.
std::string SavedText(const Memo& memo, const std::string& lineEnd);

/// A path as the host takes it: "\" is a separator like "/".
std::string HostPath(std::string path);

/// Everything one press of Generate produces.
struct GenerateOutcome {
  Memo Header;
  int32_t BodyLine = 0;
  int32_t BodyColumn = 0;
  Memo Graph;
  std::vector<std::string> FigureNames;
  Memo Final;
  Scripts Buffers;
  std::vector<std::string> Messages;
  std::vector<std::string> Statuses;
  /// The four files in saving order: each name as Generate forms it, and its bytes.
  std::vector<std::pair<std::string, std::string>> Files;
};

GenerateOutcome Generate(ToolState& state, const Memo& master, const std::string& outputName);

}  // namespace kolvane::model
