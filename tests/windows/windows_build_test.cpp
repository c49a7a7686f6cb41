// kolvane build on Windows, started through the Windows runner with stand-ins of latex, dvips and
// Ghostscript, in directories whose names hold what cmd treats specially and letters outside
// ASCII: the whole build, the rerun that has nothing to do, a rerun after an edit, --clean-pdf
// and --clean; what is missing; and stopping.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli.h"
#include "docbuild/build.h"
#include "platform/disk.h"
#include "platform/utf8_path.h"
#include "test_support.h"
#include "windows_test_support.h"

namespace kolvane {
namespace {

namespace fs = std::filesystem;
using test::Environment;
using test::ProgramDir;
using test::ScopedEnvironment;

constexpr const char* kFigure = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 50\n";

/// The two-figure paper in `<name>\doc` with its graphics, and the stand-ins in a directory of
/// their own, each tool present or not.
class BuildWorkspace {
 public:
  explicit BuildWorkspace(const std::string& name,
                          std::vector<std::string> tools = {"latex", "dvips", "gswin64c"})
      : top_("kolvane build win") {
    doc_ = top_.path() / FsPath(name) / "doc";
    bin_ = top_.path() / "bin";
    fs::create_directories(doc_ / "sub");
    fs::create_directories(bin_);
    test::WriteFile(master(), test::kTwoFigurePaper);
    test::WriteFile(doc_ / "fig1.eps", kFigure);
    test::WriteFile(doc_ / "sub" / "fig2.eps", kFigure);
    for (const std::string& tool : tools)
      fs::copy_file(ProgramDir() / "build_stand_in.exe", bin_ / FsPath(tool + ".exe"));
  }

  fs::path master() const { return doc_ / "paper.tex"; }
  const fs::path& doc() const { return doc_; }
  const fs::path& top() const { return top_.path(); }
  fs::path log() const { return top_.path() / "tools.log"; }
  /// The tools' calls since the last look, one line each.
  std::vector<std::string> NewCalls() {
    std::vector<std::string> calls;
    const std::string text = fs::exists(log()) ? test::ReadFile(log()) : "";
    std::istringstream lines(text.substr(seen_));
    for (std::string line; std::getline(lines, line);) calls.push_back(line);
    seen_ = text.size();
    return calls;
  }
  std::wstring Path() const {
    return bin_.wstring() + L";" + Environment(L"SystemRoot") + L"\\system32";
  }

 private:
  test::ScopedTempDir top_;
  fs::path doc_, bin_;
  size_t seen_ = 0;
};

struct Outcome {
  int status = -1;
  std::string err;
};

Outcome Kolvane(std::vector<std::string> args) {
  args.insert(args.begin(), "kolvane");
  std::ostringstream out, err;
  Outcome outcome;
  outcome.status = RunKolvane(args, out, err);
  outcome.err = err.str();
  return outcome;
}

/// The tool names of `calls`.
std::vector<std::string> Tools(const std::vector<std::string>& calls) {
  std::vector<std::string> tools;
  for (const std::string& call : calls) tools.push_back(call.substr(0, call.find(' ')));
  return tools;
}

/// One directory name of test::kHostileNames each, so that they run side by side.
class WindowsBuildInDirectoryTest : public testing::TestWithParam<size_t> {};

TEST_P(WindowsBuildInDirectoryTest, BuildsRebuildsAndCleans) {
  const size_t i = GetParam();
  const std::string& name = test::kHostileNames[i];
  // Both ways a Windows TeX writes its recorder file: "/" (TeX Live) and "\" (MiKTeX).
  const std::wstring form = i % 2 == 0 ? L"texlive" : L"miktex";
  SCOPED_TRACE(name + (i % 2 == 0 ? " (TeX Live)" : " (MiKTeX)"));
  BuildWorkspace w(name);
  ScopedEnvironment path(L"PATH", w.Path());
  ScopedEnvironment log(L"KOLVANE_STAND_IN_LOG", w.log().wstring());
  ScopedEnvironment recorder(L"KOLVANE_STAND_IN_RECORDER", form);
  const std::string master = PathText(w.master());
  const fs::path fig1 = w.doc() / "fig1.pdf", fig2 = w.doc() / "sub" / "fig2.pdf";

  // Each page a group of its own, measured and written by two Ghostscript runs at once.
  Outcome o = Kolvane({"build", "--jobs", "4", master});
  EXPECT_EQ(0, o.status) << o.err;
  EXPECT_EQ("kolvane: 2 figures made (latex, dvips, gs ran)\n", o.err);
  std::vector<std::string> calls = w.NewCalls();
  EXPECT_EQ(
      (std::vector<std::string>{"latex", "dvips", "gswin64c", "gswin64c", "gswin64c", "gswin64c"}),
      Tools(calls));
  // Every path reached the tools whole.
  const std::string work = PathText(w.doc() / "paper.kolvane");
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(
      "latex [-interaction=nonstopmode] [-no-shell-escape] [-recorder] "
      "[-file-line-error] [-output-directory=" +
          work +
          "] [-jobname=paper] "
          "[\\input{./paper.kolvane/kolvane-hook.tex}\\input{paper.tex}]",
      calls[0]);
  ASSERT_TRUE(fs::exists(fig1));
  ASSERT_TRUE(fs::exists(fig2));
  const std::string firstPdf = test::ReadFile(fig1);
  EXPECT_EQ(0u, firstPdf.rfind("%PDF", 0));

  o = Kolvane({"build", master});
  EXPECT_EQ(0, o.status) << o.err;
  EXPECT_EQ("kolvane: 2 figures up to date\n", o.err);
  EXPECT_EQ(std::vector<std::string>{}, w.NewCalls());

  // A drawing changed within its box: latex's run still holds, its page alone is converted.
  test::WriteFile(w.doc() / "fig1.eps", std::string(kFigure) + "0 0 moveto 100 50 lineto\n");
  o = Kolvane({"build", "--jobs", "4", master});
  EXPECT_EQ(0, o.status) << o.err;
  EXPECT_EQ("kolvane: 1 figure made, 1 unchanged (dvips, gs ran)\n", o.err);
  EXPECT_EQ((std::vector<std::string>{"dvips", "gswin64c", "gswin64c"}), Tools(w.NewCalls()));
  EXPECT_NE(firstPdf, test::ReadFile(fig1));

  o = Kolvane({"build", "--clean-pdf", master});
  EXPECT_EQ(0, o.status) << o.err;
  EXPECT_EQ("kolvane: removed 2 PDFs kolvane wrote\n", o.err);
  EXPECT_FALSE(fs::exists(fig1));
  EXPECT_FALSE(fs::exists(fig2));
  EXPECT_TRUE(fs::exists(w.doc() / "fig1.eps"));

  o = Kolvane({"build", "--clean", master});
  EXPECT_EQ(0, o.status) << o.err;
  EXPECT_FALSE(fs::exists(w.doc() / "paper.kolvane"));
  EXPECT_EQ(std::vector<std::string>{}, w.NewCalls());
  EXPECT_FALSE(test::AnythingNamed(w.top(), "pwned"));
}

INSTANTIATE_TEST_SUITE_P(HostileNames, WindowsBuildInDirectoryTest,
                         testing::Range<size_t>(0, test::kHostileNames.size()));

TEST(WindowsBuildTest, MissingToolsAreNamed) {
  struct Case {
    std::vector<std::string> tools;
    std::string err;
  } cases[] = {
      {{}, "kolvane: cannot run latex: not found on PATH\n"},
      {{"latex", "dvips"},
       "kolvane: cannot run gs: not found on PATH\n"
       "kolvane: fig1.eps: not made: no page was converted\n"
       "kolvane: sub/fig2.eps: not made: no page was converted\n"
       "kolvane: 2 figures failed (latex, dvips ran)\n"},
  };
  for (const Case& c : cases) {
    BuildWorkspace w("J\xc3\xbcrgen M\xc3\xbcller", c.tools);
    SCOPED_TRACE(c.tools.size());
    ScopedEnvironment path(L"PATH", w.Path());
    const Outcome o = Kolvane({"build", PathText(w.master())});
    EXPECT_EQ(1, o.status);
    EXPECT_EQ(c.err, o.err);
  }
}

TEST(WindowsBuildTest, StoppingEndsEveryToolAndWhatItStarted) {
  BuildWorkspace w("a&(b) %PATH% J\xc3\xbcrgen");
  const fs::path pidFile = w.top() / "latex child.pid";
  ScopedEnvironment path(L"PATH", w.Path());
  ScopedEnvironment hang(L"KOLVANE_STAND_IN_HANG", pidFile.wstring());
  Cancellation stop;
  std::atomic<HANDLE> grandchild{nullptr};
  // latex has started a program of its own and waits for it: then the build is stopped.
  std::thread stopper([&] {
    for (int i = 0; i < 3000 && grandchild.load() == nullptr; ++i) {
      std::string pid, error;
      if (ReadWholeFile(PathText(pidFile), pid, error) && !pid.empty())
        grandchild = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(std::stoul(pid)));
      else
        Sleep(10);
    }
    stop.Request();
  });
  BuildOptions options;
  options.master = PathText(w.master());
  options.cancel = &stop;
  const BuildResult result = Build(options, BuildEvents());
  stopper.join();
  EXPECT_TRUE(result.cancelled);
  ASSERT_NE(nullptr, grandchild.load());
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(grandchild.load(), 10000));
  CloseHandle(grandchild.load());
}

TEST(WindowsBuildTest, ATimeoutEndsLatexAndWhatItStarted) {
  BuildWorkspace w("p%PATH%q");
  const fs::path pidFile = w.top() / "latex child.pid";
  ScopedEnvironment path(L"PATH", w.Path());
  ScopedEnvironment hang(L"KOLVANE_STAND_IN_HANG", pidFile.wstring());
  // Seconds enough for Wine to start latex and the program latex starts.
  const Outcome o = Kolvane({"build", "--timeout", "5", PathText(w.master())});
  EXPECT_EQ(1, o.status);
  EXPECT_EQ(
      "kolvane: latex did not finish within 5 seconds (--timeout 5) and was stopped; nothing was "
      "made\n",
      o.err);
  std::string pid, error;
  ASSERT_TRUE(ReadWholeFile(PathText(pidFile), pid, error)) << error;
  // Gone already, or going.
  const HANDLE left = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(std::stoul(pid)));
  EXPECT_TRUE(left == nullptr || WaitForSingleObject(left, 10000) == WAIT_OBJECT_0);
  if (left != nullptr) CloseHandle(left);
}

}  // namespace
}  // namespace kolvane
