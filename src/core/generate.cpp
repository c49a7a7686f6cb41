/*
 * Turns the master file's lines into a standalone figure document and three scripts, then saves
 * all four. The header step hands the place where the body starts to the graphics step, whose
 * figure names go on to the scripts. The buffers in `memos` carry text from step to step, so the
 * order of the calls matters.
 */
#include "generate.h"

#include "graphics.h"
#include "header.h"
#include "paths.h"
#include "platform.h"
#include "scripts.h"

namespace kolvane {
namespace {

// Refers to a buffer in `memos` without copying it, so it must not outlive that buffer.
struct Output {
  const LineBuffer& lines;
  std::string path;
  bool isScript;
};

}  // namespace

std::string GenDirOf(const ToolState& state) {
  return state.MasterDir + state.PathSep + state.GenDirName;
}

GenerateResult Generate(ToolState& state, Memos& memos, const std::string& outputName,
                        const StatusSink& setStatus) {
  auto status = [&](const char* text) {
    if (setStatus) setStatus(text);
    ProcessMessages();
  };
  GenerateResult result;
  // Filling the result directly keeps the names available to the caller when a save fails.
  std::vector<std::string>& names = result.figureNames;

  // The document is appended line by line below, so lines left from an earlier run would come
  // first.
  memos.MemoFinal.Clear();
  memos.MemoDelete.Clear();
  memos.MemoPdfClean.Clear();

  const std::string genDir = GenDirOf(state);
  CreateDirectory(genDir);  // an existing directory is reused; a missing one fails at saving
  std::string utilsDir = state.StartDir + state.PathSep + state.UtilsDirName;
  ReplaceSeparators(utilsDir, state.PathSep);

  status("Extracting header...");
  int32_t bodyLine = 0, bodyColumn = 0;
  ExtractHeader(memos.MemMasterFile, memos.MemoHeader, "\\begin{document}", bodyLine, bodyColumn);

  status("Done.");
  status("Extracting graphics...");
  ExtractGraphics(memos.MemMasterFile, memos.MemoGraph, bodyLine, bodyColumn, names,
                  state.MasterDir);
  if (ProgressGauge != nullptr) ProgressGauge->SetProgress(0);

  status("Done.");
  status("Generatig LaTeX script...");
  LineBuffer& final = memos.MemoFinal;
  for (const auto& line : memos.MemoHeader.Lines()) final.Append(line);
  final.Append("\\pagestyle{empty}");
  final.Append("\\begin{document}");
  for (const auto& line : memos.MemoGraph.Lines()) final.Append(line);
  final.Append("\\end{document}");
  status("Done.");

  // Comes before the scripts and the paths, which both read `state`.
  AssignGenerateFields(state, outputName);
  status("Generating script...");
  BuildScripts(state, genDir, utilsDir, names,
               ScriptBuffers{memos.MemoScr, memos.MemoDelete, memos.MemoPdfClean});

  status("Done.");
  status("Saving data...");
  const std::string inGen = genDir + state.PathSep;
  const Output outputs[] = {
      {memos.MemoFinal, inGen + state.OutputName + ".tex", false},
      {memos.MemoScr, inGen + state.RunScriptName + state.ScriptExt, true},
      {memos.MemoDelete, inGen + state.CleanScriptName + state.ScriptExt, true},
      {memos.MemoPdfClean, inGen + state.CleanPdfScriptName + state.ScriptExt, true},
  };
  // With target system 2 the scripts end their lines in LF, while the .tex file keeps CR LF.
  const bool unix = state.TargetSystem == 2;
  for (const Output& output : outputs) {
    // A POSIX shell would take a CR as part of each command's last word.
    const char* lineEnd = (output.isScript && unix) ? "\n" : "\r\n";
    // The first failure returns with `saved` still false and the reason in `error`.
    if (!WriteWholeFile(output.path, output.lines.Text(lineEnd), output.isScript && unix,
                        result.error))
      return result;
  }
  status("Done.");
  if (setStatus) setStatus(" ");
  result.saved = true;
  return result;
}

}  // namespace kolvane
