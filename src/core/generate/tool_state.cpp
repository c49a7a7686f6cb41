/*
 * Fills a ToolState in stages: fixed names and the Windows column first, the current directory
 * through a separate call, and the tool and script names at Generate. Switching target rewrites
 * just the vocabulary fields, so the directories and the output name survive it.
 */
#include "generate/tool_state.h"

#ifdef _WIN32
#include <direct.h>

#include "platform/utf8_path.h"
#else
#include <unistd.h>
#endif

namespace kolvane {

// Each member of the vocabulary is written; one left out would keep the previous target's word
// after a switch.
void ApplyVocabulary(ToolState& state, const TargetVocabulary& vocabulary) {
  state.TargetSystem = vocabulary.TargetSystem;
  state.ScriptExt = vocabulary.ScriptExt;
  state.ChDirCmd = vocabulary.ChDirCmd;
  state.DriveCmd = vocabulary.DriveCmd;
  state.MoveCmd = vocabulary.MoveCmd;
  state.CopyCmd = vocabulary.CopyCmd;
  state.DeleteCmd = vocabulary.DeleteCmd;
  state.PathSep = vocabulary.PathSep;
  state.Ps2epsCmd = vocabulary.Ps2epsCmd;
}

ToolState InitialToolState() {
  ToolState state;
  state.GenDirName = "gen";
  ApplyVocabulary(state, kWindowsVocabulary);
  state.PerlCmd = "perl";
  state.UtilsDirName = "utils";
  return state;
}

bool ReadStartDir(std::string& dir) {
#ifdef _WIN32
  wchar_t buffer[500];
  if (_wgetcwd(buffer, 500) == nullptr) {
    dir.clear();
    return false;
  }
  dir = Utf8Text(buffer);
#else
  // The terminating null takes one of the 500 bytes. A longer path makes getcwd fail, and so ends
  // in the same false return as a directory that no longer exists.
  char buffer[500];
  if (getcwd(buffer, sizeof buffer) == nullptr) {
    dir.clear();
    return false;
  }
  dir = buffer;
#endif
  return true;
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
  state.EpstopdfOptions = " --nocompress ";
}

}  // namespace kolvane
