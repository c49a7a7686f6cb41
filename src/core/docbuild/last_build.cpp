/*
 * Lists the files a document's last build read, from what that build left on disk. The recorder's
 * list is read only where no saved state loads; with neither, the master stands alone.
 */
#include "docbuild/last_build.h"

#include <algorithm>
#include <filesystem>
#include <optional>

#include "docbuild/build_dir.h"
#include "docbuild/build_paths.h"
#include "docbuild/path_inside.h"
#include "docbuild/recorder.h"
#include "platform/disk.h"
#include "platform/utf8_path.h"

namespace kolvane {
namespace {

namespace fs = std::filesystem;

// Compares paths as text and keeps the first place of each, so the master stays in front.
void AddOnce(std::vector<std::string>& files, std::string file) {
  if (std::find(files.begin(), files.end(), file) == files.end()) files.push_back(std::move(file));
}

}  // namespace

std::vector<std::string> LastBuildInputs(const std::string& master) {
  const BuildPaths paths = BuildPathsFor(master);
  std::vector<std::string> inputs{PathText(paths.master)};
  std::string text, error;
  if (std::optional<BuildState> state = BuildDir(paths).LoadState()) {
    for (FileStamp& input : state->inputs) AddOnce(inputs, std::move(input.path));
  } else if (ReadWholeFile(PathText(paths.recorder), text, error)) {
    // Unlike the saved inputs, the recorder's list can name files of the build directory itself;
    // these are left out.
    for (std::string& input : RecordedInputs(text))
      if (!InsideByName(fs::path(input), paths.work)) AddOnce(inputs, std::move(input));
  }
  return inputs;
}

}  // namespace kolvane
