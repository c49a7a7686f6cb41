#pragma once

#include <functional>
#include <string>
#include <vector>

#include "generate/line_buffer.h"
#include "generate/tool_state.h"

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
  bool saved = false;  ///< all four files were written
  std::string error;   ///< why a file could not be written
  std::vector<std::string> figureNames;
};

/// One press of Generate: extracts the preamble and the figure blocks of `memos.MemMasterFile`,
/// composes the figure document and the three scripts and saves the four files into the
/// working directory beside the master file. Stops before anything is written when the output
/// name is not a plain file name, when the working directory cannot be made or is a link or a
/// file, or when the Windows scripts would have to quote a text holding a double quote; stops
/// at a file that cannot be written, and the files saved before it stay.
GenerateResult Generate(ToolState& state, Memos& memos, const std::string& outputName,
                        const StatusSink& setStatus);

/// Saves the figure document and the three scripts of `memos` into `genDir`, in this order, each
/// replacing a file of its name; stops at the first that cannot be written, with `error`.
bool SaveOutputs(const ToolState& state, const Memos& memos, const std::string& genDir,
                 std::string& error);

/// `MasterDir`, `PathSep` and `GenDirName` joined: the working directory.
std::string GenDirOf(const ToolState& state);

/// True when `name` can serve as the figure document's base name: one plain file name, so that
/// every file goes into the working directory. Otherwise `error` says why, in one line.
bool CheckOutputName(const std::string& name, std::string& error);

}  // namespace kolvane
