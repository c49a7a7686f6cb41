/*
 * Runs latex once on the master, with the hook read before it, and gathers what the run left
 * behind. The build directory is made ready first, then old outputs are removed, latex runs, and
 * its log and recorder file are read. A step that fails ends the pass early with a message, and
 * the pass counts as run only once the log has been read. LaTeX errors do not end it: they are
 * reported beside the parsed log.
 */
#include "build/latex_pass.h"

#include <filesystem>

#include "build/build_hook_text.h"
#include "build/recorder.h"
#include "platform/disk.h"

namespace kolvane {
namespace {

namespace fs = std::filesystem;

// One mistake can set off hundreds of errors; the first ones tell what went wrong.
constexpr size_t kErrorsShown = 20;

/// TeX reads a name with blanks only in quotes.
std::string TexName(const std::string& name) {
  return name.find(' ') == std::string::npos ? name : "\"" + name + "\"";
}

// Compares names without touching the disk. The directory itself counts as inside; a relative path
// tested against an absolute directory gives an empty result and counts as outside.
bool Inside(const fs::path& path, const fs::path& dir) {
  const fs::path relative = path.lexically_relative(dir);
  return !relative.empty() && *relative.begin() != "..";
}

/// `\include` writes an .aux file for each chapter into the output directory, under the
/// chapter's own subdirectory, which latex does not create: mirror every directory of the
/// document that holds TeX sources.
void MirrorSourceDirs(const BuildPaths& paths) {
  std::error_code ec;
  fs::recursive_directory_iterator it(paths.dir, fs::directory_options::skip_permission_denied, ec);
  // Each successful increment clears the error code, so a directory that could not be created does
  // not end the walk.
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const fs::path& path = it->path();
    const std::string name = path.filename().string();
    if (it->is_directory(ec)) {
      const bool buildDir = name.size() > 8 && name.substr(name.size() - 8) == ".kolvane";
      // Hidden directories and build directories, this one or another master's, are not entered.
      // Directories at depth 0 to 6 are, so sources are found down to depth 7.
      if (path == paths.work || buildDir || name.empty() || name[0] == '.' || it.depth() > 6)
        it.disable_recursion_pending();
      continue;
    }
    // Sources directly beside the master need no subdirectory, as the build directory itself
    // serves them.
    if (path.extension() != ".tex" || it.depth() == 0) continue;
    fs::create_directories(paths.work / path.parent_path().lexically_relative(paths.dir), ec);
  }
}

/// Why the build directory could not be made ready; empty when it is.
std::string Prepare(const BuildPaths& paths) {
  std::error_code ec;
  // The status is that of a link itself, so even a link to a directory is refused instead of being
  // written through.
  const fs::file_status work = fs::symlink_status(paths.work, ec);
  if (fs::exists(work) && (fs::is_symlink(work) || !fs::is_directory(work)))
    return paths.work.string() + " is in the way: it is not a directory kolvane made";
  fs::create_directory(paths.work, ec);
  if (ec) return "cannot create " + paths.work.string() + ": " + ec.message();
  MirrorSourceDirs(paths);
  std::string error;
  if (!WriteFileIfChanged(paths.hook.string(), kBuildHookTex, error)) return error;
  return "";
}

}  // namespace

LatexPass RunLatexPass(const TexTools& tools) {
  LatexPass pass;
  const BuildPaths& paths = tools.paths;
  auto fail = [&pass](std::string text) {
    pass.messages.push_back({BuildMessage::Kind::kError, std::move(text)});
    return pass;
  };
  if (std::string why = Prepare(paths); !why.empty()) return fail(why);

  std::error_code ec;
  // Without this, a run that wrote nothing would have the previous run's log read as its own.
  for (const fs::path& old : {paths.dvi, paths.log, paths.recorder, paths.ps}) fs::remove(old, ec);
  const fs::path hook = paths.hook.lexically_relative(paths.dir);
  // For /d/my paper.tex this gives \input{"my paper.kolvane/kolvane-hook.tex"}\input{"my
  // paper.tex"}. The hook's path is relative to the master's directory. As TeX would name the job
  // after the first file read, the hook, -jobname sets the stem that the expected output paths
  // use.
  const std::string firstLine = "\\input{" + TexName(hook.generic_string()) + "}\\input{" +
                                TexName(paths.master.filename().string()) + "}";
  const Program latex =
      tools.Tool({"latex", "-interaction=nonstopmode", "-recorder", "-file-line-error",
                  "-output-directory=" + paths.work.string(), "-jobname=" + paths.stem, firstLine},
                 "latex");
  const ProgramResult result = tools.runner.RunOne(latex, tools.cancel);
  if (result.cancelled) {
    pass.cancelled = true;
    return pass;
  }
  if (std::string why = ToolFailure(latex, result, "latex", false); !why.empty()) return fail(why);

  std::string text, error;
  if (!ReadWholeFile(paths.log.string(), text, error)) return fail("latex wrote no log: " + error);
  pass.ran = true;
  pass.log = ParseLatexLog(text);
  if (ReadWholeFile(paths.recorder.string(), text, error)) {
    // Files read back from the build directory, such as .aux files, are the run's own products and
    // not inputs of the document. Without a recorder file the list stays empty and the pass goes
    // on.
    for (std::string& input : RecordedInputs(text))
      if (!Inside(fs::path(input), paths.work)) pass.inputs.push_back(std::move(input));
  }
  std::vector<LogError>& errors = pass.log.errors;
  for (size_t i = 0; i < errors.size(); ++i) {
    // Names are normalized for all errors, also those past the display limit, so that
    // ./fig/../a.eps and a.eps are the same figure to whoever reads the log.
    if (!errors[i].figure.empty())
      errors[i].figure = fs::path(errors[i].figure).lexically_normal().generic_string();
    if (i < kErrorsShown)
      pass.messages.push_back({BuildMessage::Kind::kLatexError, FormatError(errors[i])});
  }
  // With 23 errors, 20 are shown and this line reports 3 more.
  if (errors.size() > kErrorsShown)
    pass.messages.push_back(
        {BuildMessage::Kind::kError, std::to_string(errors.size() - kErrorsShown) +
                                         " more LaTeX errors; see " + paths.log.string()});
  // An early stop may leave the error list empty, so it counts as an error by itself.
  pass.errors = !errors.empty() || pass.log.stoppedEarly;
  if (pass.log.stoppedEarly)
    pass.messages.push_back(
        {BuildMessage::Kind::kError,
         "latex stopped before the end of the document; later figures were not found"});
  return pass;
}

}  // namespace kolvane
