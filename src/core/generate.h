#pragma once

#include <functional>
#include <string>
#include <vector>

#include "line_buffer.h"
#include "tool_state.h"

namespace kolvane {

/// The line buffers of the main window.
struct Memos {
  LineBuffer MemMasterFile;
  LineBuffer MemoHeader;
  LineBuffer MemoGraph;
  LineBuffer MemoFinal;
  LineBuffer MemoScr;
  LineBuffer MemoDelete;
  LineBuffer MemoPdfClean;
};

/// Sets the status line; the pipeline processes pending messages after each text itself.
using StatusSink = std::function<void(const std::string&)>;

struct GenerateResult {
  bool saved = false;         ///< all four files were written
  std::string error;          ///< why a file could not be written
  std::vector<std::string> figureNames;
};

/// One press of Generate: extracts the preamble and the figure blocks of `memos.MemMasterFile`,
/// composes the figure document and the three scripts and saves the four files into the
/// working directory beside the master file. Stops only when a file cannot be written; the
/// files saved before it stay.
GenerateResult Generate(ToolState& state, Memos& memos, const std::string& outputName,
                        const StatusSink& setStatus);

/// `MasterDir`, `PathSep` and `GenDirName` joined: the working directory.
std::string GenDirOf(const ToolState& state);


}  // namespace kolvane
