#include "build/page_split.h"

#include <algorithm>
#include <string>

#include "build/postscript_split.h"
#include "platform/disk.h"

namespace kolvane {

namespace fs = std::filesystem;

Chunking Chunks(size_t pages, int jobs) {
  Chunking chunks;
  if (pages == 0) return chunks;
  const size_t count = std::min(pages, static_cast<size_t>(std::max(jobs, 1)));
  const size_t size = (pages + count - 1) / count;
  for (size_t first = 0; first < pages; first += size)
    chunks.emplace_back(first, std::min(pages, first + size));
  return chunks;
}

PageSplit SplitPages(const TexTools& tools, size_t pages, int jobs,
                     const std::function<void(BuildStage)>& entering) {
  PageSplit split;
  const BuildPaths& paths = tools.paths;
  auto fail = [&split](std::string text) {
    split.messages.push_back({BuildMessage::Kind::kError, std::move(text)});
    return split;
  };
  const Program dvips =
      tools.Tool({"dvips", "-q", "-R1", "-K", "-o", paths.ps.string(), paths.dvi.string()}, "dvips");
  const ProgramResult dvipsResult = tools.runner.RunOne(dvips, tools.cancel);
  if (dvipsResult.cancelled) {
    split.cancelled = true;
    return split;
  }
  if (std::string why = ToolFailure(dvips, dvipsResult, "dvips", true); !why.empty())
    return fail(why);

  std::string text, error;
  if (!ReadWholeFile(paths.ps.string(), text, error)) return fail(error);
  const PostScriptPages postscript = SplitPostScript(text);
  if (postscript.pages.size() != pages)
    return fail("dvips wrote " + std::to_string(postscript.pages.size()) +
                " pages where latex shipped " + std::to_string(pages));

  std::error_code ec;
  fs::remove_all(paths.pages, ec);
  fs::create_directory(paths.pages, ec);
  const Chunking chunks = Chunks(pages, jobs);
  std::vector<Program> runs;
  for (size_t k = 0; k < chunks.size(); ++k) {
    const fs::path chunk = paths.pages / ("chunk" + std::to_string(k) + ".ps");
    if (!WriteWholeFile(chunk.string(),
                        PostScriptChunk(postscript, chunks[k].first, chunks[k].second), false,
                        error))
      return fail(error);
    runs.push_back(tools.Tool(
        {"gs", "-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-sDEVICE=pdfwrite",
         "-dAutoRotatePages=/None", "-dOmitInfoDate", "-dOmitID", "-dOmitXMP",
         "-dWriteObjStms=false", "-dWriteXRefStm=false", "-dParseDSCComments=false",
         "-sOutputFile=" + (paths.pages / (std::to_string(k) + "-%d.pdf")).string(),
         chunk.string()},
        "gs", (paths.pages / ("gs" + std::to_string(k) + ".out")).string()));
  }
  if (entering) entering(BuildStage::kConverting);
  const std::vector<ProgramResult> results = tools.runner.Run(runs, tools.cancel);
  split.pdfs.resize(pages);
  for (size_t k = 0; k < results.size(); ++k) {
    split.cancelled = split.cancelled || results[k].cancelled;
    if (!results[k].started) return fail("cannot run gs: " + results[k].error);
    if (results[k].exitCode != 0) {
      split.messages.push_back(
          {BuildMessage::Kind::kError,
           "gs failed on pages " + std::to_string(chunks[k].first + 1) + "-" +
               std::to_string(chunks[k].second) +
               (runs[k].outputFile.empty() ? "" : "; see " + runs[k].outputFile)});
      split.errors = true;
    }
    // Pages that Ghostscript finished before a failure are whole, each in a file of its own.
    for (size_t page = chunks[k].first; page < chunks[k].second; ++page)
      split.pdfs[page] = paths.pages / (std::to_string(k) + "-" +
                                        std::to_string(page - chunks[k].first + 1) + ".pdf");
  }
  split.converted = true;
  return split;
}

}  // namespace kolvane
