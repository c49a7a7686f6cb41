/*
 * Brings bibliographies, indexes and glossaries up to date after a LaTeX run: bibtex for the .aux
 * files that need it, then biber, makeindex and makeglossaries. A tool runs only when its input
 * differs from the one remembered or its output is gone. One Runs object carries the shared state:
 * the caller's ToolInputs, updated as runs succeed, and the result, which gathers reasons, changed
 * outputs and databases. The first run that fails or is cancelled ends the sequence, and the
 * result gathered so far is returned.
 */
#include "docbuild/bibliography_run.h"

#include <filesystem>

#include "docbuild/bibliography.h"
#include "docbuild/file_hash.h"
#include "docbuild/path_inside.h"
#include "docbuild/recorder.h"
#include "platform/disk.h"
#include "platform/utf8_path.h"

namespace kolvane {
namespace {

namespace fs = std::filesystem;

// An unreadable file counts as empty, so a missing .aux simply declares nothing.
std::string ReadOrNothing(const fs::path& file) {
  std::string text, error;
  return ReadWholeFile(PathText(file), text, error) ? text : "";
}

class Runs {
 public:
  Runs(const TexTools& tools, ToolInputs& lastInputs) : tools_(tools), lastInputs_(lastInputs) {}

  /// Runs `argv` for `file` where `input` differs from its last run's or `output` is gone; false
  /// when it failed or was stopped. `failure` says why a run that ended failed, empty if not.
  template <typename Failure>
  bool Run(const std::string& tool, const fs::path& file, const std::string& input,
           std::vector<std::string> argv, const fs::path& output, Failure failure) {
    // The tool is part of the key, such as "bibtex main.aux", because bibtex and makeglossaries
    // both run for the master's .aux and must not overwrite each other's input.
    const std::string key = tool + " " + RelativeText(file, tools_.paths.dir);
    const auto last = lastInputs_.find(key);
    if (last != lastInputs_.end() && last->second == input && fs::exists(output)) return true;
    // Worded before the run, while a missing output can still be seen to be missing.
    result.explained.push_back(tool + " runs for " + RelativeText(file, tools_.paths.dir) + ": " +
                               WhyRun(tool, last == lastInputs_.end(), output));
    // Taken before the tool can overwrite its output, to compare with afterwards.
    const std::string before = HashOfFile(PathText(output));
    Program program = tools_.Tool(std::move(argv), tool);
    SetShellEscape(program, ShellEscape::kRestricted);
    const ProgramResult ran = tools_.runner.RunOne(program, tools_.cancel);
    if (ran.cancelled) {
      result.cancelled = true;
      return false;
    }
    // Catches only a tool that could not be started; the exit status is left to `failure`, as
    // bibtex's status 1 is no error.
    if (std::string why = ToolFailure(program, ran, tool, false); !why.empty()) {
      result.error = why;
      return false;
    }
    if (std::string why = failure(program, ran); !why.empty()) {
      // Forgetting the input makes the next build run the tool again, even if the file is back to
      // what last succeeded and an output exists. A cancelled run leaves the entry as it was.
      lastInputs_.erase(key);
      result.error = why;
      return false;
    }
    lastInputs_[key] = input;
    // A run that reproduces the same bytes is not reported as a change.
    if (HashOfFile(PathText(output)) != before) result.changed.push_back(PathText(output));
    return true;
  }

  BibliographyRun result;

 private:
  /// Why `tool` runs: for the `firstRun` for its file, for its `output` gone, or for its input.
  std::string WhyRun(const std::string& tool, bool firstRun, const fs::path& output) const {
    if (firstRun) return "it has not run for it before";
    if (!fs::exists(output)) return RelativeText(output, tools_.paths.dir) + " is gone";
    return tool == "bibtex" ? "its citations or databases changed" : "its input changed";
  }

  const TexTools& tools_;
  ToolInputs& lastInputs_;
};

/// Relative to the document, without its extension: as bibtex and biber take a file.
std::string ToolArgument(fs::path file, const fs::path& documentDir) {
  return RelativeText(file.replace_extension(), documentDir);
}

}  // namespace

BibliographyRun RunBibliographyAndIndex(const TexTools& tools, std::string_view fls,
                                        const std::vector<std::string>& auxFiles,
                                        ToolInputs& lastInputs) {
  const BuildPaths& paths = tools.paths;
  Runs runs(tools, lastInputs);
  const fs::path masterAux = paths.dir / FsPath(paths.stem + ".aux");

  // bibtex: 0 is success, 1 warnings (an entry not found), 2 and 3 errors.
  auto bibtexFailure = [](const fs::path& blg) {
    // The path is captured by value, since the returned check is used after this parameter is
    // gone.
    return [blg](const Program&, const ProgramResult& ran) -> std::string {
      if (ran.exitCode < 2) return "";
      const std::string error = FirstBibtexError(ReadOrNothing(blg));
      return "bibtex failed (exit status " + std::to_string(ran.exitCode) + ")" +
             (error.empty() ? "" : ": " + error) + "; see " + PathText(blg);
    };
  };
  // The master's bibliography holds the citations of every chapter, whose .aux files it reads.
  std::string allCitations;
  // Gathered ahead of the loop below, because the master's .aux may come before its chapters in
  // the list.
  for (const std::string& name : auxFiles)
    if (FsPath(name).extension() == ".aux")
      allCitations += BibtexInput(ReadOrNothing(FsPath(name)));
  for (const std::string& name : auxFiles) {
    const fs::path aux = FsPath(name);
    if (aux.extension() != ".aux") continue;
    const std::string text = ReadOrNothing(aux);
    // Compares the paths as spelled, so the names in auxFiles have to be written as paths.dir
    // writes them.
    const bool master = aux == masterAux;
    if (!NeedsBibtex(text, master)) continue;
    std::string input = master ? allCitations : BibtexInput(text);
    for (const std::string& database : BibDatabases(text)) {
      const fs::path file = paths.dir / FsPath(database);
      // The database's hash is part of the input, so editing refs.bib reruns bibtex although no
      // .aux file changed.
      input += database + " " + HashOfFile(PathText(file)) + "\n";
      // A database not found beside the document still adds its line to the input, but is not
      // listed.
      if (fs::exists(file)) runs.result.databases.push_back(PathText(file.lexically_normal()));
    }
    // replace_extension alters the path it is called on, so the output and the log each get a
    // copy.
    fs::path bbl = aux, blg = aux;
    if (!runs.Run("bibtex", aux, HashBytes(input), {"bibtex", ToolArgument(aux, paths.dir)},
                  bbl.replace_extension(".bbl"), bibtexFailure(blg.replace_extension(".blg"))))
      return runs.result;
  }

  auto mustSucceed = [](std::string_view tool) {
    return [tool](const Program& program, const ProgramResult& ran) {
      return ToolFailure(program, ran, tool, true);
    };
  };
  const fs::path bcf = paths.dir / FsPath(paths.stem + ".bcf");
  // Where biber is not installed the step is skipped without an error.
  if (fs::exists(bcf) && !ProgramOnPath("biber").empty() &&
      !runs.Run("biber", bcf, HashOfFile(PathText(bcf)), {"biber", ToolArgument(bcf, paths.dir)},
                paths.dir / FsPath(paths.stem + ".bbl"), mustSucceed("biber")))
    return runs.result;

  for (const std::string& name : RecordedOutputs(fls)) {
    // A document may write several indexes, and each .idx gets its own run; those in the build
    // directory are left alone.
    const fs::path idx = FsPath(name);
    if (idx.extension() != ".idx" || !InsideByName(idx, paths.dir) || InsideByName(idx, paths.work))
      continue;
    fs::path ind = idx;
    if (!runs.Run("makeindex", idx, HashOfFile(PathText(idx)),
                  {"makeindex", RelativeText(idx, paths.dir)}, ind.replace_extension(".ind"),
                  mustSucceed("makeindex")))
      return runs.result;
  }

  // makeglossaries sorts every glossary the master's .aux declares, where one's entries changed.
  if (const std::vector<Glossary> glossaries = Glossaries(ReadOrNothing(masterAux));
      !glossaries.empty()) {
    // One line per glossary, its input extension and that file's hash, so a glossary added or
    // removed also changes the input.
    std::string input;
    for (const Glossary& glossary : glossaries)
      input += glossary.input + " " +
               HashOfFile(PathText(paths.dir / FsPath(paths.stem + "." + glossary.input))) + "\n";
    // One run serves all the glossaries, so they share a single key and a single hash.
    if (!runs.Run("makeglossaries", masterAux, HashBytes(input), {"makeglossaries", paths.stem},
                  paths.dir / FsPath(paths.stem + "." + glossaries.front().output),
                  mustSucceed("makeglossaries")))
      return runs.result;
  }
  return runs.result;
}

}  // namespace kolvane
