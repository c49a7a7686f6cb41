// kolvane.exe and kolvane-gui.exe as Windows shows and starts them: the application manifest
// Windows reads before the program runs, the version Explorer shows, and the icon.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "windows_test_support.h"

namespace kolvane {
namespace {

// The resource types RT_MANIFEST and RT_GROUP_ICON, as numbers.
constexpr WORD kManifest = 24;
constexpr WORD kIconGroup = 14;

/// A program beside the test, loaded for its resources only.
class ProgramResources {
 public:
  explicit ProgramResources(const char* name)
      : exe_((test::ProgramDir() / name).wstring()),
        module_(LoadLibraryExW(exe_.c_str(), nullptr,
                               LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) {}
  ~ProgramResources() {
    if (module_ != nullptr) FreeLibrary(module_);
  }
  ProgramResources(const ProgramResources&) = delete;
  ProgramResources& operator=(const ProgramResources&) = delete;

  const std::wstring& exe() const { return exe_; }
  /// The bytes of resource `id` of `type`; empty when there is none.
  std::string Bytes(WORD type, const wchar_t* id) const {
    const HRSRC found = module_ ? FindResourceW(module_, id, MAKEINTRESOURCEW(type)) : nullptr;
    const HGLOBAL loaded = found ? LoadResource(module_, found) : nullptr;
    if (loaded == nullptr) return "";
    return std::string(static_cast<const char*>(LockResource(loaded)),
                       SizeofResource(module_, found));
  }

 private:
  std::wstring exe_;
  HMODULE module_;
};

class WindowsProgramTest : public ::testing::TestWithParam<const char*> {};

TEST_P(WindowsProgramTest, TheManifestAsksForUtf8LongPathsAndSharpText) {
  ProgramResources program(GetParam());
  // CREATEPROCESS_MANIFEST_RESOURCE_ID: the manifest Windows applies to the process.
  const std::string manifest = program.Bytes(kManifest, MAKEINTRESOURCEW(1));
  ASSERT_NE("", manifest);
  for (const char* setting : {
           ">UTF-8</activeCodePage>",
           ">true</longPathAware>",
           ">PerMonitorV2</dpiAwareness>",
           ">true/pm</dpiAware>",
           "<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>",
       })
    EXPECT_NE(std::string::npos, manifest.find(setting)) << setting;
}

TEST_P(WindowsProgramTest, VersionAndIcon) {
  ProgramResources program(GetParam());
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(program.exe().c_str(), &ignored);
  ASSERT_GT(size, 0u);
  std::string info(size, '\0');
  ASSERT_TRUE(GetFileVersionInfoW(program.exe().c_str(), 0, size, info.data()));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  const std::string version = std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
                              std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
                              std::to_string(HIWORD(fixed->dwFileVersionLS));
  EXPECT_EQ(KOLVANE_VERSION, version);
  wchar_t* text = nullptr;
  ASSERT_TRUE(VerQueryValueW(info.data(), L"\\StringFileInfo\\040904B0\\ProductVersion",
                             reinterpret_cast<void**>(&text), &length));
  EXPECT_EQ(std::string(KOLVANE_VERSION), std::string(text, text + wcslen(text)));

  // The icon group, by the name Qt looks for: one picture for each size Explorer and the taskbar
  // ask for.
  const std::string group = program.Bytes(kIconGroup, L"IDI_ICON1");
  ASSERT_GE(group.size(), 6u);
  const unsigned count = static_cast<unsigned char>(group[4]) |
                         static_cast<unsigned>(static_cast<unsigned char>(group[5])) << 8;
  EXPECT_EQ(6u, count);
}

/// The programs of the package; the window's only where the build makes it.
constexpr const char* kPrograms[] = {
    "kolvane.exe",
#ifdef KOLVANE_WINDOW_PROGRAM
    "kolvane-gui.exe",
#endif
};

INSTANTIATE_TEST_SUITE_P(Programs, WindowsProgramTest, ::testing::ValuesIn(kPrograms),
                         [](const ::testing::TestParamInfo<const char*>& program) {
                           return std::string(program.param) == "kolvane.exe" ? "Cli" : "Window";
                         });

}  // namespace
}  // namespace kolvane
