#pragma once

#include <string>
#include <vector>

#include "generate/line_buffer.h"
#include "generate/tool_state.h"

namespace kolvane {

/// The three scripts of one Generate: the conversion script, the clean script and the
/// cleanpdf script.
struct ScriptBuffers {
  LineBuffer& Scr;
  LineBuffer& Delete;
  LineBuffer& PdfClean;
};

/// Fills the three buffers for `figureNames`, last figure first, and converts their separators
/// for `state.TargetSystem`. `Scr` is cleared here; the other two are expected empty.
///
/// Every text that comes from the document, the disk or the output field is written so that the
/// target's interpreter takes it literally inside double quotes. A figure name the Windows
/// interpreter cannot take that way, or one holding a NUL byte, is reported with `ShowMessage` and
/// left out; the other figures keep their page numbers. The directories and the output name are
/// checked before this is called: Generate refuses a double quote in any of them for Windows.
void BuildScripts(const ToolState& state, const std::string& genDir, const std::string& utilsDir,
                  const std::vector<std::string>& figureNames, ScriptBuffers scripts);

/// The message for a figure name left out of the Windows scripts.
std::string UnsafeNameMessage(const std::string& name);

/// `text` written for use inside double quotes of the target's interpreter.
std::string QuotedText(const std::string& text, int32_t targetSystem);

}  // namespace kolvane
