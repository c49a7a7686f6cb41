#include "generate/generate.h"

#include <filesystem>
#include <iterator>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "generate/batch_code_page.h"
#include "generate/graphics.h"
#include "generate/header.h"
#include "generate/host.h"
#include "generate/paths.h"
#include "generate/scripts.h"
#include "platform/disk.h"
#include "platform/utf8_path.h"

namespace kolvane {
namespace {

struct Output {
  const LineBuffer& lines;
  std::string path;
  bool isScript;
};

}  // namespace

std::string GenDirOf(const ToolState& state) {
  return state.MasterDir + state.PathSep + state.GenDirName;
}

bool CheckOutputName(const std::string& name, std::string& error) {
  const char* why = nullptr;
  if (name.empty()) {
    why = "it is empty";
  } else if (name == "." || name == "..") {
    why = "it names a directory";
  } else {
    for (const char c : name) {
      if (c == '/' || c == '\\') {
        why = "it must be a plain file name, without \"/\" or \"\\\"";
        break;
      }
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
        why = "it holds a control character";
        break;
      }
    }
  }
  if (why == nullptr) return true;
  std::string shown;
  for (const char c : name) shown += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? '?' : c;
  error = "Invalid output name \"" + shown + "\": " + why;
  return false;
}

namespace {

/// The working directory must have been made, or found made, and be a directory of its own, not
/// a link or a file, since the scripts and the figure document go into it.
bool UsableGenDir(const std::string& genDir, const std::string& mkdirReason, std::string& error) {
  namespace fs = std::filesystem;
  const std::string host = HostPath(genDir);
  if (!mkdirReason.empty()) {
    error = "Cannot create directory \"" + ShownPath(genDir) + "\": " + mkdirReason;
    return false;
  }
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(FsPath(host), ec);
  if (fs::is_symlink(status)) {
    error = "Cannot use \"" + ShownPath(genDir) + "\": it is a symbolic link, not a directory";
    return false;
  }
  if (!fs::is_directory(status)) {
    error = "Cannot use \"" + ShownPath(genDir) + "\": it is not a directory";
    return false;
  }
  return true;
}

/// The Windows interpreter has no way to take a double quote inside a quoted word: every text
/// the scripts quote must be free of it. Figure names are checked one by one where they are
/// written; these are the texts every script line depends on.
bool CheckWindowsTexts(const ToolState& state, const std::string& genDir,
                       const std::string& utilsDir, std::string& error) {
  if (state.TargetSystem != 1) return true;
  for (const std::string* text : {&state.OutputName, &state.MasterDir, &genDir, &utilsDir}) {
    if (text->find('"') != std::string::npos) {
      error = UnsafeNameMessage(*text);
      return false;
    }
  }
  return true;
}

/// Writes `lines`, each followed by `lineEnd`, into `file`. The bytes pass through a buffer a
/// megabyte at a time: a file as large as the master needs no buffer of its size.
bool WriteLines(const LineBuffer& lines, std::string_view lineEnd, AtomicFileWriter& file,
                std::string& error) {
  constexpr size_t kChunkBytes = size_t{1} << 20;
  std::string chunk;
  chunk.reserve(kChunkBytes + 4096);
  for (int32_t i = 0; i < lines.Count(); ++i) {
    chunk += lines.Get(i);
    chunk += lineEnd;
    if (chunk.size() < kChunkBytes) continue;
    if (!file.Write(chunk, error)) return false;
    chunk.clear();
  }
  return file.Write(chunk, error);
}

bool AllAscii(const LineBuffer& lines) {
  for (int32_t i = 0; i < lines.Count(); ++i)
    if (!IsAscii(lines.Get(i))) return false;
  return true;
}

/// One of the four files on its way to the disk.
struct PendingFile {
  const Output* output = nullptr;
  const char* lineEnd = "\r\n";
  bool executable = false;
  AtomicFileWriter file;
  bool written = false;
  std::string error;

  void Write(bool recodeForCmd) {
    if (recodeForCmd && !AllAscii(output->lines)) {
      // cmd reads a batch script in the console's code page: such a script is recoded whole.
      written = file.Write(BatchScriptBytes(output->lines.Text(lineEnd), lineEnd), error);
    } else {
      written = WriteLines(output->lines, lineEnd, file, error);
    }
  }
};

}  // namespace

bool SaveOutputs(const ToolState& state, const Memos& memos, const std::string& genDir,
                 std::string& error) {
  const std::string inGen = genDir + state.PathSep;
  const Output outputs[] = {
      {memos.MemoFinal, inGen + state.OutputName + ".tex", false},
      {memos.MemoScr, inGen + state.RunScriptName + state.ScriptExt, true},
      {memos.MemoDelete, inGen + state.CleanScriptName + state.ScriptExt, true},
      {memos.MemoPdfClean, inGen + state.CleanPdfScriptName + state.ScriptExt, true},
  };
  constexpr size_t kFiles = std::size(outputs);
  const bool unix = state.TargetSystem == 2;
  PendingFile pending[kFiles];
  std::string openError;
  size_t opened = 0;
  for (; opened < kFiles; ++opened) {
    PendingFile& p = pending[opened];
    p.output = &outputs[opened];
    // A POSIX shell would take a CR as part of each command's last word.
    p.executable = p.output->isScript && unix;
    p.lineEnd = p.executable ? "\n" : "\r\n";
    if (!p.file.Open(p.output->path, openError)) break;
  }

  // The files are filled side by side, each from its own buffer into its own new file.
  std::vector<std::thread> writers;
  for (size_t i = 0; i < opened; ++i) {
    PendingFile& p = pending[i];
    const bool recode = p.output->isScript && !unix;
    try {
      writers.emplace_back([&p, recode] { p.Write(recode); });
    } catch (const std::system_error&) {
      p.Write(recode);  // no thread to be had: written here instead
    }
  }
  for (std::thread& writer : writers) writer.join();

  // They take their places in order, as if written one after another: the files before a
  // failure are saved, those after it are dropped unseen.
  for (size_t i = 0; i < opened; ++i) {
    PendingFile& p = pending[i];
    if (!p.written) {
      error = p.error;
      return false;
    }
    if (!p.file.Commit(p.executable, error)) return false;
  }
  if (opened < kFiles) {
    error = openError;
    return false;
  }
  return true;
}

GenerateResult Generate(ToolState& state, Memos& memos, const std::string& outputName,
                        const StatusSink& setStatus) {
  auto status = [&](const char* text) {
    if (setStatus) setStatus(text);
    ProcessMessages();
  };
  GenerateResult result;
  std::vector<std::string>& names = result.figureNames;

  // Refused before anything changes, so that every file stays inside the working directory.
  if (!CheckOutputName(outputName, result.error)) return result;
  memos.MemoFinal.Clear();
  memos.MemoDelete.Clear();
  memos.MemoPdfClean.Clear();

  const std::string genDir = GenDirOf(state);
  std::string genDirReason;  // why the working directory could not be made, told at saving
  CreateDirectory(genDir, genDirReason);
  std::string utilsDir = state.StartDir + state.PathSep + state.UtilsDirName;
  ReplaceSeparators(utilsDir, state.PathSep);

  status("Extracting header...");
  int32_t bodyLine = 0, bodyColumn = 0;
  ExtractHeader(memos.MemMasterFile, memos.MemoHeader, "\\begin{document}", bodyLine, bodyColumn);

  status("Done.");
  status("Extracting graphics...");
  ExtractGraphics(memos.MemMasterFile, memos.MemoGraph, bodyLine, bodyColumn, names,
                  state.MasterDir);
  if (Gauge* gauge = ProgressGauge()) gauge->SetProgress(0);

  status("Done.");
  status("Generatig LaTeX script...");
  LineBuffer& final = memos.MemoFinal;
  final.Reserve(static_cast<size_t>(memos.MemoHeader.Count()) +
                static_cast<size_t>(memos.MemoGraph.Count()) + 3);
  final.AppendLines(memos.MemoHeader);
  final.Append("\\pagestyle{empty}");
  final.Append("\\begin{document}");
  final.AppendLines(memos.MemoGraph);
  final.Append("\\end{document}");
  status("Done.");

  AssignGenerateFields(state, outputName);
  if (!CheckWindowsTexts(state, genDir, utilsDir, result.error)) return result;
  status("Generating script...");
  BuildScripts(state, genDir, utilsDir, names,
               ScriptBuffers{memos.MemoScr, memos.MemoDelete, memos.MemoPdfClean});

  status("Done.");
  status("Saving data...");
  if (!UsableGenDir(genDir, genDirReason, result.error)) return result;
  if (!SaveOutputs(state, memos, genDir, result.error)) return result;
  status("Done.");
  if (setStatus) setStatus(" ");
  result.saved = true;
  return result;
}

}  // namespace kolvane
