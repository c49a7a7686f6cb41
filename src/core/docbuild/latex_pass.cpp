#include "docbuild/latex_pass.h"

#include <algorithm>
#include <filesystem>

#include "docbuild/build_dir.h"
#include "docbuild/deadline.h"
#include "docbuild/latex_causes.h"
#include "docbuild/path_inside.h"
#include "docbuild/plan.h"
#include "docbuild/recorder.h"
#include "docbuild/runaway.h"
#include "platform/disk.h"
#include "platform/utf8_path.h"

namespace kolvane {
namespace {

namespace fs = std::filesystem;

// One mistake can set off hundreds of errors; the first ones tell what went wrong.
constexpr size_t kErrorsShown = 20;

/// `\include` writes an .aux file for each chapter into the output directory, under the
/// chapter's own subdirectory, which latex does not create: mirror every directory of the
/// document that holds TeX sources. Returns why one could not be made; empty when all were.
std::string MirrorSourceDirs(const BuildPaths& paths) {
  std::error_code ec;
  fs::recursive_directory_iterator it(paths.dir, fs::directory_options::skip_permission_denied, ec);
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const fs::path& path = it->path();
    const std::string name = PathText(path.filename());
    if (it->is_directory(ec)) {
      const bool buildDir = name.size() > 8 && name.substr(name.size() - 8) == ".kolvane";
      if (path == paths.work || buildDir || name.empty() || name[0] == '.' || it.depth() > 6)
        it.disable_recursion_pending();
      continue;
    }
    if (path.extension() != ".tex" || it.depth() == 0) continue;
    const fs::path mirror = paths.work / path.parent_path().lexically_relative(paths.dir);
    std::error_code made;
    if (fs::create_directories(mirror, made); made)
      return "cannot create " + PathText(mirror) + ": " + made.message();
  }
  return "";
}

/// Why the build directory, opened for this build, could not be made ready for latex; empty
/// when it is.
std::string Prepare(const BuildPaths& paths) {
  std::string error = MirrorSourceDirs(paths);
  if (!error.empty()) return error;
  // A document may load the companion package itself, which does nothing in this run.
  BuildDir(paths).WriteTexFiles(error);
  return error;
}

/// The names in an .aux file's `\@input{NAME}` lines: the .aux files of `\include`d chapters.
std::vector<std::string> IncludedAux(std::string_view aux) {
  constexpr std::string_view kInput = "\\@input{";
  std::vector<std::string> names;
  for (size_t at = aux.find(kInput); at != std::string_view::npos; at = aux.find(kInput, at + 1)) {
    const size_t start = at + kInput.size();
    const size_t end = aux.find('}', start);
    if (end == std::string_view::npos) break;
    names.emplace_back(aux.substr(start, end - start));
  }
  return names;
}

/// The labels of the run: preview drops every page but the graphics, and the \label writes on
/// them, so the run's own .aux never holds the document's labels. The document's own .aux files
/// (from its last pdflatex run, in `paths.auxDir`) take their place; a name they give that is not a
/// plain path inside the document is passed over. Returns the files copied, as inputs of the build;
/// a copy that cannot be written is named in `messages`.
std::vector<std::string> SeedAuxFiles(const BuildPaths& paths,
                                      std::vector<BuildMessage>& messages) {
  std::vector<std::string> seeded;
  std::vector<fs::path> pending = {FsPath(paths.stem + ".aux")};
  std::error_code ec;
  for (size_t i = 0; i < pending.size() && i < 1000; ++i) {
    const fs::path relative = pending[i].lexically_normal();
    if (relative.empty() || relative.is_absolute() || *relative.begin() == ".." ||
        relative.extension() != ".aux")
      continue;
    const fs::path source = paths.auxDir / relative;
    std::string text, error;
    if (!fs::is_regular_file(fs::symlink_status(source, ec)) ||
        !ReadWholeFile(PathText(source), text, error))
      continue;
    const fs::path copy = paths.work / relative;
    fs::create_directories(copy.parent_path(), ec);
    if (!WriteFileIfChanged(PathText(copy), text, error)) {
      messages.push_back({BuildMessage::Kind::kError, error});
      continue;
    }
    seeded.push_back(PathText(source));
    for (const std::string& name : IncludedAux(text)) pending.push_back(FsPath(name));
  }
  return seeded;
}

/// An argument that ran to the end of its file comes without a place: it is looked for in that
/// file, which must be one of the document's own.
void PlaceRunaways(std::vector<LogError>& errors, const BuildPaths& paths) {
  constexpr std::uintmax_t kLargestSource = 64 << 20;
  for (LogError& error : errors) {
    if (error.runaway.empty() || error.file.empty() || error.line > 0) continue;
    fs::path file = FsPath(error.file);
    if (file.is_relative()) file = paths.dir / file;
    std::error_code ec;
    std::string source, readError;
    if (!InsideResolved(file, paths.dir) || !fs::is_regular_file(file, ec) ||
        fs::file_size(file, ec) > kLargestSource ||
        !ReadWholeFile(PathText(file), source, readError))
      continue;
    // Where it cannot be found, the file's end, where TeX noticed, is a place still.
    const int line = RunawayLine(source, error.runaway);
    error.line = line > 0 ? line : LineCount(source);
    if (line > 0) error.message += " The argument that begins here is never closed.";
  }
}

/// What latex's output names as the file it had open last, "" when nothing.
std::string FileBeingRead(const Program& latex, const BuildPaths& paths) {
  std::string text, error;
  for (const std::string& output : {latex.outputFile, PathText(paths.log)}) {
    if (output.empty() || !ReadWholeFile(output, text, error)) continue;
    if (std::string file = ParseLatexLog(text).reading; !file.empty()) return file;
  }
  return "";
}

}  // namespace

/// What a failed run tells of the setup rather than the document: the preview package not
/// installed, or a TEXINPUTS without TeX's own path, by which latex does not even reach the
/// document's start.
std::string MissingSetup(std::string_view log) {
  if (log.find("File `preview.sty' not found") != std::string_view::npos)
    return "latex cannot find the preview package, which kolvane build needs (Debian: "
           "preview-latex-style)";
  // The hook says how graphics are found at the document's start; without that line latex
  // never got that far.
  if (log.find("kolvane:convert:") == std::string_view::npos) {
    const std::string texinputs = EnvironmentText("TEXINPUTS");
    if (!texinputs.empty()) {
      const std::string_view value = texinputs;
      if (!value.ends_with(':') && !value.ends_with(';') &&
          value.find("::") == std::string_view::npos)
        return std::string("latex cannot find the files it needs: TEXINPUTS=") + texinputs +
               " leaves out TeX's own search path (end it with ':' to keep it)";
    }
  }
  return "";
}

LatexPass ReadLatexOutput(const BuildPaths& paths, std::vector<std::string> inputs) {
  LatexPass pass;
  std::string text, error;
  if (!ReadWholeFile(PathText(paths.log), text, error)) {
    pass.messages.push_back({BuildMessage::Kind::kError, "latex wrote no log: " + error});
    return pass;
  }
  pass.logRead = true;
  pass.log = ParseLatexLog(text);
  PlaceRunaways(pass.log.errors, paths);
  const std::string setup = MissingSetup(text);
  pass.inputs = std::move(inputs);
  if (ReadWholeFile(PathText(paths.recorder), text, error)) {
    for (std::string& input : RecordedInputs(text))
      if (!InsideByName(FsPath(input), paths.work) &&
          std::find(pass.inputs.begin(), pass.inputs.end(), input) == pass.inputs.end())
        pass.inputs.push_back(std::move(input));
    for (std::string& input : InputsAfter(text, PathText(paths.bodyMarker)))
      if (!InsideByName(FsPath(input), paths.work)) pass.body.push_back(std::move(input));
  }
  for (UndefinedName& undefined : pass.log.undefined)
    if (!undefined.figure.empty())
      undefined.figure = GenericPathText(FsPath(undefined.figure).lexically_normal());
  std::vector<LogError>& errors = pass.log.errors;
  for (size_t i = 0; i < errors.size(); ++i) {
    if (!errors[i].figure.empty())
      errors[i].figure = GenericPathText(FsPath(errors[i].figure).lexically_normal());
    if (i < kErrorsShown)
      pass.messages.push_back({BuildMessage::Kind::kLatexError, FormatError(errors[i]),
                               errors[i].figure.empty()
                                   ? ""
                                   : GraphicDisplayName(paths, errors[i].figure, pass.inputs)});
  }
  if (errors.size() > kErrorsShown)
    pass.messages.push_back(
        {BuildMessage::Kind::kError, std::to_string(errors.size() - kErrorsShown) +
                                         " more LaTeX errors; see " + PathText(paths.log)});
  for (std::string& cause : KnownCauses(pass.log))
    pass.messages.push_back({BuildMessage::Kind::kError, std::move(cause)});
  pass.errors = !errors.empty() || pass.log.stoppedEarly;
  if (!setup.empty())
    pass.messages.push_back({BuildMessage::Kind::kError, setup});
  else if (pass.log.stoppedEarly)
    pass.messages.push_back(
        {BuildMessage::Kind::kError,
         "latex stopped before the end of the document; later figures were not found"});
  return pass;
}

LatexPass RunLatexPass(const TexTools& tools, int timeout) {
  LatexPass pass;
  const BuildPaths& paths = tools.paths;
  auto fail = [&pass](std::string text) {
    pass.messages.push_back({BuildMessage::Kind::kError, std::move(text)});
    return pass;
  };
  if (std::string why = Prepare(paths); !why.empty()) return fail(why);

  std::error_code ec;
  for (const fs::path& old : {paths.dvi, paths.log, paths.recorder, paths.ps}) fs::remove(old, ec);
  const std::vector<std::string> seeded = SeedAuxFiles(paths, pass.messages);
  const fs::path hook = paths.hook.lexically_relative(paths.dir);
  // "./": kpathsea searches a name with a directory in it along TeX's path, and a brace of the
  // master's name (which the build directory's shares) would stand for its brace expansion.
  const std::string firstLine =
      TexInput("./" + GenericPathText(hook)) + TexInput(PathText(paths.master.filename()));
  // A document writes no file outside its own and the build's directory (TexEnvironment), and
  // runs nothing but with --shell-escape, whatever the user's TeX configuration allows.
  Program latex = tools.Tool(
      {"latex", "-interaction=nonstopmode",
       tools.shellEscape ? "-shell-escape" : "-no-shell-escape", "-recorder", "-file-line-error",
       "-output-directory=" + PathText(paths.work), "-jobname=" + paths.stem, firstLine},
      "latex");
  latex.environment.push_back(SearchPathFirst("TEXINPUTS", {paths.work, paths.companionDir}));
  SetShellEscape(latex, tools.shellEscape ? ShellEscape::kAny : ShellEscape::kNone);
  const Deadline deadline(tools.cancel, timeout);
  const ProgramResult result = tools.runner.RunOne(latex, deadline.cancel());
  if (result.cancelled && deadline.Expired()) {
    const std::string file = FileBeingRead(latex, paths);
    return fail("latex did not finish within " + std::to_string(timeout) + " seconds (--timeout " +
                std::to_string(timeout) + ") and was stopped" +
                (file.empty() ? "" : " while reading " + file) + "; nothing was made");
  }
  if (result.cancelled) {
    pass.cancelled = true;
    return pass;
  }
  if (std::string why = ToolFailure(latex, result, "latex", false); !why.empty()) return fail(why);

  LatexPass output = ReadLatexOutput(paths, seeded);
  output.messages.insert(output.messages.begin(), pass.messages.begin(), pass.messages.end());
  return output;
}

}  // namespace kolvane
