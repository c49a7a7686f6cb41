#pragma once

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "generate/host.h"
#include "generate/line_buffer.h"
#include "platform/process_runner.h"
#include "platform/utf8_path.h"

// For a test whose expected texts hold POSIX paths: on Windows the whole build runs with stand-in
// tools in tests/windows instead.
#ifdef _WIN32
#define KOLVANE_SKIP_ON_WINDOWS() GTEST_SKIP() << "POSIX paths; see WindowsBuildTest"
#else
#define KOLVANE_SKIP_ON_WINDOWS() (void)0
#endif

namespace kolvane::test {

/// A master file with a psfrag label and two figures, the second in a subdirectory with an
/// optional argument: fig1 and sub/fig2.
inline constexpr const char* kTwoFigurePaper =
    "\\documentclass{article}\n"
    "\\usepackage{graphicx,psfrag}\n"
    "\\begin{document}\n"
    "\\psfrag{x}{$x$}\n"
    "\\includegraphics{fig1}\n"
    "\\includegraphics[width=2cm]{sub/fig2}\n"
    "\\end{document}\n";

/// A fresh directory under the system's temporary directory, removed with everything in it
/// when the object goes. `infix` becomes part of its name (blanks welcome).
class ScopedTempDir {
 public:
  explicit ScopedTempDir(const std::string& infix = "kolvane");
  ~ScopedTempDir();
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return PathText(path_); }

 private:
  std::filesystem::path path_;
};

/// The variable `name` set to `value` (nullopt: not set) while the object lives, as it was
/// before afterwards.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::optional<std::string>& value);
  ~ScopedVariable();
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

/// A careless user's environment, set while the object lives, that would let a document reach
/// past the build: Ghostscript without SAFER and reading a library of the user's, TeX writing
/// anywhere and running any command, for every program and for one.
class CarelessUser {
 public:
  CarelessUser();
  CarelessUser(const CarelessUser&) = delete;
  CarelessUser& operator=(const CarelessUser&) = delete;

  /// What a program started now with `program`'s settings sees of each of these variables, in
  /// their order: NAME=VALUE, or NAME alone where it has none.
  static std::vector<std::string> Seen(const Program& program);
  /// What Seen gives for a tool of the build that runs with shell_escape=`shellEscape`.
  static std::vector<std::string> Undone(const std::string& shellEscape);

 private:
  ScopedVariable gsOptions_{"GS_OPTIONS", "-dNOSAFER"}, gsLib_{"GS_LIB", "/"},
      output_{"TEXMFOUTPUT", "/"}, outputForLatex_{"TEXMFOUTPUT_latex", "/"},
      openout_{"openout_any", "a"}, openoutForPdflatex_{"openout_any.pdflatex", "a"},
      shellEscape_{"shell_escape", "t"}, shellEscapeForPdflatex_{"shell_escape_pdflatex", "t"},
      shellEscapeForLatex_{"shell_escape.latex", "t"}, commands_{"shell_escape_commands", "sh"};
};

/// PATH set to `value` while the object lives, as it was before afterwards.
class ScopedPath {
 public:
  explicit ScopedPath(const std::string& value);
  ~ScopedPath();
  ScopedPath(const ScopedPath&) = delete;
  ScopedPath& operator=(const ScopedPath&) = delete;

 private:
  std::string old_;
};

std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::string& bytes);

/// A document directory with a master file and the graphics `graphics` (EPS files of a box and
/// nothing more), for the build's tests.
struct EpsDocument {
  explicit EpsDocument(const std::vector<std::string>& graphics) {
    WriteFile(dir.path() / "main.tex", "\\documentclass{article}\n");
    for (const std::string& graphic : graphics) {
      std::filesystem::create_directories((dir.path() / graphic).parent_path());
      WriteFile(dir.path() / graphic, "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 50\n");
    }
  }
  std::string master() const { return (dir.path() / "main.tex").string(); }
  ScopedTempDir dir{"kolvane stages"};
};

/// A buffer holding `lines`.
LineBuffer Buffer(std::initializer_list<std::string> lines);
std::vector<std::string> LinesOf(const LineBuffer& buffer);

/// Records every message-box text and every percentage set on the gauge while it exists.
class RecordingHost final : public Host, public Gauge {
 public:
  RecordingHost() : installed_(*this) {}
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  kolvane::Gauge* ProgressGauge() override { return this; }
  void SetProgress(int percent) override { values.push_back(percent); }
  std::vector<std::string> messages;
  std::vector<int> values;

 private:
  ScopedHost installed_;
};

}  // namespace kolvane::test
