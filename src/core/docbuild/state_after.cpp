/*
 * Puts together the state that a build leaves for the next one. Inputs and graphics are stamped
 * from disk during the call and go into one list, while the PDFs' stamps are taken as given and
 * merged with those of earlier builds. The fields for keys, body and preamble are not filled in
 * here.
 */
#include "docbuild/state_after.h"

#include <map>

#include "docbuild/tool_identity.h"
#include "platform/utf8_path.h"

namespace kolvane {

BuildState StateAfter(const BuildState& previous, const TexToolIdentities& tools,
                      const std::vector<std::string>& inputs,
                      const std::vector<std::filesystem::path>& graphics,
                      const std::vector<FileStamp>& written, int figures, bool complete,
                      const std::vector<FigureReport>& reports) {
  BuildState state;
  state.fingerprint = BuildFingerprint();
  state.tools = tools;
  state.complete = complete;
  state.figures = figures;
  for (const FigureReport& report : reports) {
    FigureReport kept = report;
    // Only the stored copy loses its messages; the caller's reports stay whole.
    kept.messages.clear();
    state.reports.push_back(std::move(kept));
  }
  for (const std::string& input : inputs) {
    FileStamp stamp;
    if (StampFile(input, stamp)) state.inputs.push_back(std::move(stamp));
  }
  for (const std::filesystem::path& graphic : graphics) {
    FileStamp stamp;
    if (StampFile(PathText(graphic), stamp)) state.inputs.push_back(std::move(stamp));
  }
  // Keyed by path, so this build's stamp replaces an earlier one of the same PDF; the earlier ones
  // must therefore go in first.
  std::map<std::string, FileStamp> outputs;
  for (const FileStamp& stamp : previous.outputs) outputs[stamp.path] = stamp;
  for (const FileStamp& stamp : written)
    if (!stamp.path.empty()) outputs[stamp.path] = stamp;
  for (auto& [path, stamp] : outputs) state.outputs.push_back(stamp);
  return state;
}

}  // namespace kolvane
