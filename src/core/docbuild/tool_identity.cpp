/*
 * Sums up in comparable values what a build was made with. A tool is looked up on PATH and
 * described by its file's path, size and time, and those descriptions are hashed into the key for
 * converted pages. Kolvane's own version and TeX code are hashed separately.
 */
#include "docbuild/tool_identity.h"

#include <chrono>
#include <filesystem>

#include "docbuild/build_hook_text.h"
#include "docbuild/file_hash.h"
#include "docbuild/key_tex_text.h"
#include "docbuild/tex_tools.h"
#include "platform/process_runner.h"
#include "platform/utf8_path.h"

namespace kolvane {
namespace {

namespace fs = std::filesystem;

// The path comes last because it may hold blanks; the two numbers before it cannot.
std::string IdentityText(const ToolIdentity& tool) {
  return std::to_string(tool.size) + " " + std::to_string(tool.mtimeNs) + " " + tool.path + "\n";
}

}  // namespace

std::string BuildFingerprint() {
  return HashBytes(std::string(KOLVANE_VERSION) + "\n" + kBuildHookTex + "\n" + kKeyTex);
}

ToolIdentity IdentifyTool(const std::string& name) {
  ToolIdentity tool;
  tool.path = ProgramOnPath(name);
  if (tool.path.empty()) return tool;
  // A link on PATH (latex to pdftex) is identified by the program it leads to.
  std::error_code ec;
  const fs::path program = FsPath(tool.path);
  tool.size = fs::file_size(program, ec);
  // On an error file_size returns the largest value, not 0. The time is still tried, as the next
  // call sets `ec` anew.
  if (ec) tool.size = 0;
  const auto time = fs::last_write_time(program, ec);
  if (!ec)
    tool.mtimeNs =
        std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
  return tool;
}

TexToolIdentities IdentifyTexTools() {
  return {IdentifyTool("latex"), IdentifyTool("dvips"), IdentifyTool(GhostscriptProgram())};
}

// latex is left out, so a new latex alone keeps the converted pages usable.
std::string ConversionToolsKey(const TexToolIdentities& tools) {
  return HashBytes("dvips " + IdentityText(tools.dvips) + "gs " + IdentityText(tools.ghostscript));
}

}  // namespace kolvane
