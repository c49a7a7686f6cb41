#pragma once

#include <cstdint>
#include <string>

namespace kolvane {

// What made a build's files besides its inputs: kolvane's own part of the run and the TeX tools.
// Each is part of what the state remembers and of the page cache's keys, so that a build by
// another kolvane or with another latex, dvips or Ghostscript never counts as up to date and
// never reuses a page another Ghostscript made.

/// Changes whenever kolvane's own part of the run changes: its version, the hook and the code of
/// the keys.
std::string BuildFingerprint();

/// The program a tool's name starts: where PATH finds it, its size and its time. Taken without
/// starting it, so that a build with nothing to do still starts no tool.
struct ToolIdentity {
  std::string path;  // absolute; empty where PATH holds no such program
  std::uintmax_t size = 0;
  std::int64_t mtimeNs = 0;
  bool operator==(const ToolIdentity&) const = default;
};

ToolIdentity IdentifyTool(const std::string& name);

/// The three tools of a build, as it would start them.
struct TexToolIdentities {
  ToolIdentity latex, dvips, ghostscript;
  bool operator==(const TexToolIdentities&) const = default;
};

TexToolIdentities IdentifyTexTools();

/// dvips and Ghostscript of `tools`, on which each page's PDF depends, as a part of the page
/// cache's keys.
std::string ConversionToolsKey(const TexToolIdentities& tools);

}  // namespace kolvane
