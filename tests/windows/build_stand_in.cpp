// One program that stands in for latex, dvips and Ghostscript (gswin64c) as `kolvane build`
// starts them, chosen by the name it is started under. Each checks the files and settings it
// is handed, writes what the real tool writes, in the form TeX Live for Windows writes it, and
// logs its call, one line per call, to the file that KOLVANE_STAND_IN_LOG names.
//   latex     reads the master file's \includegraphics{NAME} lines; writes the log with the
//             hook's lines for each, the recorder file (KOLVANE_STAND_IN_RECORDER=miktex: with
//             "\" as MiKTeX writes it) and a DVI that lists the graphics
//   dvips     writes a page per graphic, each marked by the graphic's bytes
//   gswin64c  with the bbox device gives each page's ink as the graphic's box; with pdfwrite
//             writes a page PDF per page, marked by the page
// KOLVANE_STAND_IN_HANG=PIDFILE makes latex start a copy of itself that sleeps, write its
// process id to PIDFILE and wait for it: a run that only stopping ends.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwctype>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "docbuild/file_hash.h"
#include "docbuild/pdf_crop.h"
#include "fake_tex_runner.h"
#include "platform/disk.h"
#include "platform/utf8_path.h"

namespace {

namespace fs = std::filesystem;
using kolvane::EnvironmentText;
using kolvane::FsPath;
using kolvane::PathText;
using kolvane::Utf8Text;

std::vector<std::string> Arguments() {
  int count = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> args;
  for (int i = 0; i < count; ++i) args.push_back(Utf8Text(argv[i]));
  LocalFree(argv);
  return args;
}

fs::path Self() {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return fs::path(path);
}

/// The program's own name, lower case, without directory and ".exe".
std::string ToolName() {
  std::wstring name = Self().stem().wstring();
  for (wchar_t& c : name) c = static_cast<wchar_t>(std::towlower(c));
  return Utf8Text(name);
}

void Log(const std::vector<std::string>& args) {
  const std::string log = EnvironmentText("KOLVANE_STAND_IN_LOG");
  if (log.empty()) return;
  std::string line = ToolName();
  for (size_t i = 1; i < args.size(); ++i) line += " [" + args[i] + "]";
  if (std::FILE* file = kolvane::OpenFile(log, "ab")) {
    std::fprintf(file, "%s\n", line.c_str());
    std::fclose(file);
  }
}

int Fail(const std::string& why) {
  std::fprintf(stderr, "stand-in %s: %s\n", ToolName().c_str(), why.c_str());
  return 1;
}

std::string Read(const std::string& path) {
  std::string bytes, error;
  kolvane::ReadWholeFile(path, bytes, error);
  return bytes;
}

bool Write(const std::string& path, const std::string& bytes) {
  std::string error;
  return kolvane::WriteExactFile(path, bytes, error);
}

bool Has(const std::vector<std::string>& args, const std::string& arg) {
  return std::find(args.begin(), args.end(), arg) != args.end();
}

std::string Option(const std::vector<std::string>& args, const std::string& prefix) {
  for (const std::string& arg : args)
    if (arg.rfind(prefix, 0) == 0) return arg.substr(prefix.size());
  return "";
}

/// The settings every tool of the build gets, and a search path that starts at `dir`.
std::string CheckEnvironment(const char* searchPath, const std::string& dir) {
  if (EnvironmentText("max_print_line") != "100000") return "max_print_line is not set";
  if (searchPath != nullptr && EnvironmentText(searchPath).rfind(dir + ";", 0) != 0)
    return std::string(searchPath) + " does not start with " + dir;
  return "";
}

/// The names in `\input{...}` of latex's first line, without TeX's quotes.
std::vector<std::string> InputNames(const std::string& line) {
  std::vector<std::string> names;
  for (size_t at = line.find("\\input{"); at != std::string::npos;
       at = line.find("\\input{", at + 1)) {
    std::string name = line.substr(at + 7, line.find('}', at) - at - 7);
    if (name.size() > 1 && name.front() == '"') name = name.substr(1, name.size() - 2);
    names.push_back(name);
  }
  return names;
}

std::string RecorderForm(std::string path) {
  const bool miktex = EnvironmentText("KOLVANE_STAND_IN_RECORDER") == "miktex";
  for (char& c : path)
    if (c == '\\' || c == '/') c = miktex ? '\\' : '/';
  return path;
}

int Hang(const std::string& pidFile) {
  std::wstring line = L"\"" + Self().wstring() + L"\" sleep";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(Self().c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process))
    return Fail("cannot start a copy of itself");
  Write(pidFile, std::to_string(process.dwProcessId));
  WaitForSingleObject(process.hProcess, INFINITE);
  return 0;
}

int Latex(const std::vector<std::string>& args) {
  const std::string out = Option(args, "-output-directory="), job = Option(args, "-jobname=");
  const std::vector<std::string> inputs = InputNames(args.back());
  if (out.empty() || job.empty() || inputs.size() != 2 || !Has(args, "-recorder") ||
      !Has(args, "-file-line-error"))
    return Fail("unexpected arguments");
  if (std::string why = CheckEnvironment("TEXINPUTS", out); !why.empty()) return Fail(why);
  const fs::path cwd = fs::current_path();
  for (const std::string& input : inputs)
    if (!fs::is_regular_file(cwd / FsPath(input))) return Fail("missing input " + input);
  if (!fs::is_directory(FsPath(out))) return Fail("no output directory " + out);
  if (const std::string pidFile = EnvironmentText("KOLVANE_STAND_IN_HANG"); !pidFile.empty())
    return Hang(pidFile);

  const std::string master = inputs[1];
  std::string log = "This is the stand-in latex\n";
  std::string fls = "PWD " + RecorderForm(PathText(cwd)) + "\n";
  for (const std::string& input : inputs) fls += "INPUT ./" + RecorderForm(input) + "\n";
  std::string dvi;
  int page = 0, lineNumber = 0;
  const std::string text = Read(PathText(cwd / FsPath(master)));
  for (size_t start = 0; start < text.size();) {
    const size_t end = std::min(text.find('\n', start), text.size());
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    ++lineNumber;
    const size_t at = line.find("\\includegraphics");
    if (at == std::string::npos) continue;
    const size_t open = line.find('{', at), close = line.find('}', open);
    const std::string written = line.substr(open + 1, close - open - 1);
    const std::string resolved = written + ".eps";
    if (!fs::is_regular_file(cwd / FsPath(resolved))) {
      log += "./" + master + ":" + std::to_string(lineNumber) + ": LaTeX Error: File `" + written +
             "' not found.\n";
      continue;
    }
    fls += "INPUT ./" + RecorderForm(resolved) + "\n";
    log += kolvane::test::HookPageLines(++page, lineNumber, "./" + master, written, resolved);
    dvi += resolved + "\n";
  }
  fls += "OUTPUT " + RecorderForm(out + "\\" + job + ".log") + "\n";
  const std::string base = out + "\\" + job;
  if (!Write(base + ".log", log) || !Write(base + ".fls", fls) || !Write(base + ".dvi", dvi))
    return Fail("cannot write into " + out);
  return 0;
}

/// The page number of dvips's `-p =N` or `-l =N`; 0 where it is not given.
size_t PageOption(const std::vector<std::string>& args, const std::string& option) {
  for (size_t i = 0; i + 1 < args.size(); ++i)
    if (args[i] == option && args[i + 1].size() > 1) return std::stoul(args[i + 1].substr(1));
  return 0;
}

int Dvips(const std::vector<std::string>& args) {
  if (args.size() < 7 || args[1] != "-q" || args[4] != "-o") return Fail("unexpected arguments");
  const std::string& output = args[5];
  const std::string& input = args.back();
  if (std::string why = CheckEnvironment("DVIPSHEADERS", PathText(FsPath(output).parent_path()));
      !why.empty())
    return Fail(why);
  if (!fs::is_regular_file(FsPath(input))) return Fail("missing input " + input);
  std::vector<std::string> graphics;
  const std::string dvi = Read(input);
  for (size_t start = 0; start < dvi.size();) {
    const size_t end = dvi.find('\n', start);
    graphics.push_back(dvi.substr(start, end - start));
    start = end + 1;
  }
  std::string ps =
      "%!PS-Adobe-2.0\n%%Pages: " + std::to_string(graphics.size()) + "\n%%EndProlog\n";
  // -p and -l: those pages alone, each with its own number.
  const size_t first = std::max<size_t>(PageOption(args, "-p"), 1);
  const size_t last = PageOption(args, "-l") > 0 ? PageOption(args, "-l") : graphics.size();
  for (size_t page = first; page <= last && page <= graphics.size(); ++page) {
    const std::string eps = Read(graphics[page - 1]);
    if (eps.empty()) return Fail("cannot read " + graphics[page - 1]);
    ps += "%%Page: " + std::to_string(page) + " " + std::to_string(page) + "\n% " +
          kolvane::HashBytes(eps) + "\nshowpage\n";
  }
  return Write(output, ps + "%%Trailer\n%%EOF\n") ? 0 : Fail("cannot write " + output);
}

/// A page of a chunk: the mark dvips gave it and the margins (left bottom right top) its setup
/// grows it by.
struct ChunkPage {
  std::string mark;
  double margins[4] = {0, 0, 0, 0};
};

std::vector<ChunkPage> PagesOf(const std::string& chunk) {
  constexpr std::string_view kSetup = "kolvane@margins[";
  std::vector<ChunkPage> pages;
  for (size_t at = chunk.find("%%Page: "); at != std::string::npos;
       at = chunk.find("%%Page: ", at + 1)) {
    ChunkPage page;
    const size_t mark = chunk.find("\n% ", at);
    page.mark = chunk.substr(mark + 3, chunk.find('\n', mark + 1) - mark - 3);
    const size_t next = chunk.find("%%Page: ", at + 1);
    const size_t setup = chunk.find(kSetup, at);
    if (setup != std::string::npos && setup < next) {
      std::istringstream numbers(chunk.substr(setup + kSetup.size()));
      for (double& margin : page.margins) numbers >> margin;
    }
    pages.push_back(page);
  }
  return pages;
}

int Ghostscript(const std::vector<std::string>& args) {
  if (args.size() < 6 || args[1] != "-q" || args[4] != "-dSAFER")
    return Fail("unexpected arguments");
  const std::string temp = EnvironmentText("TMPDIR");
  if (temp.empty() || !fs::is_directory(FsPath(temp))) return Fail("TMPDIR is no directory");
  const std::string chunk = Read(args.back());
  if (chunk.empty()) return Fail("missing input " + args.back());
  const std::vector<ChunkPage> pages = PagesOf(chunk);
  if (Option(args, "-sDEVICE=") == "bbox") {
    // Every page's ink is the graphic's box, 0 0 100 50, on the page grown by its margins.
    for (const ChunkPage& page : pages)
      std::fprintf(stderr, "%%%%HiResBoundingBox: %g %g %g %g\n", page.margins[0], page.margins[1],
                   page.margins[0] + 100, page.margins[1] + 50);
    return 0;
  }
  const std::string pattern = Option(args, "-sOutputFile=");
  for (size_t page = 1; page <= pages.size(); ++page) {
    std::string file;
    for (size_t i = 0; i < pattern.size(); ++i) {
      if (pattern.compare(i, 2, "%%") == 0) {
        file += '%';
        ++i;
      } else if (pattern.compare(i, 2, "%d") == 0) {
        file += std::to_string(page);
        ++i;
      } else {
        file += pattern[i];
      }
    }
    // pdfwrite's page is the graphic's, grown by the margins.
    const ChunkPage& drawn = pages[page - 1];
    const std::string pdf = kolvane::test::FakePagePdf(100, 50, drawn.mark);
    const auto grown = kolvane::WithMediaBox(pdf, {0, 0, 100 + drawn.margins[0] + drawn.margins[2],
                                                   50 + drawn.margins[1] + drawn.margins[3]});
    if (!grown || !Write(file, *grown)) return Fail("cannot write " + file);
  }
  return 0;
}

}  // namespace

int main() {
  const std::vector<std::string> args = Arguments();
  if (args.size() == 2 && args[1] == "sleep") {
    Sleep(60000);
    return 0;
  }
  Log(args);
  const std::string tool = ToolName();
  if (tool == "latex") return Latex(args);
  if (tool == "dvips") return Dvips(args);
  if (tool == "gswin64c") return Ghostscript(args);
  return Fail("unknown tool");
}
