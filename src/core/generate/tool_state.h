#pragma once

#include <cstdint>
#include <string>

namespace kolvane {

/// The texts and the target number the main window holds for the whole run.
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

  bool operator==(const ToolState&) const = default;
};

/// The per-target command words, script suffix and separator.
struct TargetVocabulary {
  int32_t TargetSystem;
  const char* ScriptExt;
  const char* ChDirCmd;
  const char* DriveCmd;
  const char* MoveCmd;
  const char* CopyCmd;
  const char* DeleteCmd;
  const char* PathSep;
  const char* Ps2epsCmd;
};

inline constexpr TargetVocabulary kWindowsVocabulary{1,      ".bat", "cd", "",      "move",
                                                     "copy", "del",  "\\", "ps2eps"};
inline constexpr TargetVocabulary kUnixVocabulary{2,       "",   "cd", "cd",    "mv",
                                                  "cp -f", "rm", "/",  "ps2eps"};

/// Writes the target-dependent fields, as a click on a target button does.
void ApplyVocabulary(ToolState& state, const TargetVocabulary& vocabulary);

/// The state the window starts with: the fixed names and the Windows/DOS column. `StartDir` is
/// left to `ReadStartDir`.
ToolState InitialToolState();

/// Reads the current directory into `dir` as the window does at start-up (room for 499
/// characters); false, with `dir` empty, when it cannot be read.
bool ReadStartDir(std::string& dir);

inline constexpr const char* kStartDirMessage =
    "Cannot read the location of the execution!\n"
    "This means, that option 'Run!' will not work!\n"
    "However, scripts can still be generated.";

/// The fields every Generate assigns, `OutputName` from the output field.
void AssignGenerateFields(ToolState& state, const std::string& outputName);

}  // namespace kolvane
