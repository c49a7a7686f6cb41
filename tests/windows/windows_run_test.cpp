// "Run!", the generated batch scripts and the command line on Windows, run by the real command
// interpreter with stand-in TeX tools, in directories whose names hold what cmd treats
// specially and letters outside ASCII.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli.h"
#include "generate/conversion_run.h"
#include "generate/generate.h"
#include "generate/loader.h"
#include "generate/tool_state.h"
#include "platform/process_runner.h"
#include "platform/utf8_path.h"
#include "test_support.h"
#include "windows_test_support.h"

namespace kolvane {
namespace {

namespace fs = std::filesystem;
using test::AnythingNamed;
using test::Environment;
using test::kHostileNames;
using test::ProgramDir;
using test::ScopedEnvironment;

std::set<std::string> Listing(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir))
    names.insert(PathText(entry.path().filename()));
  return names;
}

/// A document in a directory named `name`, the tools directory with utils\bbox.exe and
/// utils\ps2eps, and a directory of stand-in TeX tools to put on PATH.
class Workspace {
 public:
  explicit Workspace(const std::string& name) : top_("kolvane win") {
    root_ = top_.path() / FsPath(name);
    doc_ = root_ / "doc";
    tools_ = root_ / "tool";
    bin_ = top_.path() / "bin";
    fs::create_directories(doc_ / "sub");
    fs::create_directories(tools_ / "utils");
    fs::create_directories(bin_);
    test::WriteFile(master(), test::kTwoFigurePaper);
    test::WriteFile(tools_ / "utils" / "bbox.exe", "bbox");
    test::WriteFile(tools_ / "utils" / "ps2eps", "ps2eps");
    for (const char* tool : {"latex", "dvips", "psselect", "perl", "epstopdf"})
      fs::copy_file(ProgramDir() / "stand_in_tool.exe", bin_ / (std::string(tool) + ".exe"));
  }

  fs::path master() const { return doc_ / "paper.tex"; }
  const fs::path& doc() const { return doc_; }
  const fs::path& root() const { return root_; }
  const fs::path& tools() const { return tools_; }
  fs::path gen() const { return doc_ / "gen"; }
  fs::path log() const { return top_.path() / "tools.log"; }
  /// PATH with the stand-ins first, or with no TeX tool at all.
  std::wstring Path(bool withTools) const {
    return (withTools ? bin_.wstring() + L";" : L"") + Environment(L"SystemRoot") + L"\\system32";
  }

 private:
  test::ScopedTempDir top_;
  fs::path root_, doc_, tools_, bin_;
};

const std::set<std::string> kScriptsOnly = {"figures.tex", "runme.bat", "clean.bat",
                                            "cleanpdf.bat"};

TEST(WindowsRunTest, RunMakesEveryPdfAndTheScriptsCleanUpInHostileDirectories) {
  for (const std::string& name : kHostileNames) {
    SCOPED_TRACE(name);
    Workspace w(name);
    ScopedEnvironment path(L"PATH", w.Path(true));
    ScopedEnvironment log(L"KOLVANE_STAND_IN_LOG", w.log().wstring());

    ToolState state = InitialToolState();
    state.StartDir = PathText(w.tools());
    Memos memos;
    std::string error;
    ASSERT_TRUE(LoadMasterFile(PathText(w.master()), memos.MemMasterFile, state.MasterDir, error))
        << error;
    ASSERT_TRUE(Generate(state, memos, "figures", nullptr).saved);

    RunConversion(state);
    EXPECT_TRUE(fs::exists(w.doc() / "fig1.pdf"));
    EXPECT_TRUE(fs::exists(w.doc() / "sub" / "fig2.pdf"));
    // The conversion script ends by calling the clean script: only the four files are left.
    EXPECT_EQ(kScriptsOnly, Listing(w.gen()));
    // Every path reached the tools whole.
    const std::string gen = PathText(w.gen());
    EXPECT_EQ("latex [" + gen + "\\figures.tex]",
              test::ReadFile(w.log()).substr(0, test::ReadFile(w.log()).find('\n')));

    Program cleanpdf;
    cleanpdf.interpreterLine = "cleanpdf";
    cleanpdf.workingDir = PathText(w.gen());
    EXPECT_TRUE(SystemRunner().RunOne(cleanpdf).started);
    EXPECT_FALSE(fs::exists(w.doc() / "fig1.pdf"));
    EXPECT_FALSE(fs::exists(w.doc() / "sub" / "fig2.pdf"));
    EXPECT_EQ(kScriptsOnly, Listing(w.gen()));
    EXPECT_FALSE(AnythingNamed(w.root().parent_path(), "pwned"));
  }
}

TEST(WindowsRunTest, CommandLineRunChecksThePdfs) {
  const std::string name = "a&(b) %PATH% J\xc3\xbcrgen";
  Workspace w(name);
  ScopedEnvironment log(L"KOLVANE_STAND_IN_LOG", w.log().wstring());
  const fs::path home = fs::current_path();
  fs::current_path(w.tools());  // the start-up directory holds utils
  const std::string master = PathText(w.master());
  std::ostringstream out, err;
  int withTools = 0, without = 0;
  {
    ScopedEnvironment path(L"PATH", w.Path(true));
    withTools = RunKolvane({"kolvane", "--quiet", "--run", master}, out, err);
  }
  const std::string errWithTools = err.str();
  fs::remove(w.doc() / "fig1.pdf");
  fs::remove(w.doc() / "sub" / "fig2.pdf");
  err.str("");
  {
    ScopedEnvironment path(L"PATH", w.Path(false));
    without = RunKolvane({"kolvane", "--quiet", "--run", master}, out, err);
  }
  fs::current_path(home);

  EXPECT_EQ(0, withTools) << errWithTools;
  EXPECT_EQ("", errWithTools);
  EXPECT_EQ(1, without);
  const std::string doc = PathText(w.doc());
  std::string docSlashes = doc;
  for (char& c : docSlashes)
    if (c == '\\') c = '/';
  EXPECT_EQ("kolvane: not produced: " + docSlashes +
                "/fig1.pdf\n"
                "kolvane: not produced: " +
                docSlashes + "/sub/fig2.pdf\n",
            err.str());
}

/// Starts kolvane.exe with `arguments` as a wide command line and waits for it.
DWORD RunExe(const std::wstring& arguments) {
  const std::wstring exe = (ProgramDir() / "kolvane.exe").wstring();
  std::wstring line = L"\"" + exe + L"\" " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process))
    return 1000 + GetLastError();
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return code;
}

TEST(WindowsRunTest, ProgramTakesNonAsciiArgumentsWhole) {
  Workspace w("J\xc3\xbcrgen M\xc3\xbcller \xce\xb1\xce\xb2");
  ASSERT_EQ(0u, RunExe(L"--quiet --target windows \"" + w.master().wstring() + L"\""));
  EXPECT_EQ(kScriptsOnly, Listing(w.gen()));
  const std::string figures = test::ReadFile(w.gen() / "figures.tex");
  std::string doc = PathText(w.doc());
  for (char& c : doc)
    if (c == '\\') c = '/';
  EXPECT_NE(std::string::npos, figures.find("\\includegraphics{" + doc + "/fig1}")) << figures;
  // Greek letters have no place in the Western console code pages: the scripts switch to UTF-8.
  const std::string runme = test::ReadFile(w.gen() / "runme.bat");
  if (GetOEMCP() == 437 || GetOEMCP() == 850) {
    EXPECT_EQ(0u, runme.rfind("@chcp 65001 >nul\r\n", 0)) << runme;
  }
}

}  // namespace
}  // namespace kolvane
