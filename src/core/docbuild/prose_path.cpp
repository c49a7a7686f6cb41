/*
 * Decides whether the edits since the last build may have left every figure alone, so that
 * pdflatex's keys can settle the matter. CheckProsePath compares the recorded flags and identities
 * first, then the stamps of the outputs, then those of the inputs, and stops at the first
 * obstacle, whose text becomes `why`. Inputs that changed without harm are stamped anew in a copy
 * of the state. KeysMatch is the other half of the decision and compares two lists of keys.
 */
#include "docbuild/prose_path.h"

#include <algorithm>
#include <filesystem>

#include "docbuild/file_hash.h"
#include "platform/disk.h"
#include "platform/utf8_path.h"

namespace kolvane {
namespace {

namespace fs = std::filesystem;

constexpr size_t kKeyDigits = 32;

// A key is exactly 32 hex digits of either case, so a word such as "unknown" is none, even when
// both runs give it.
bool IsKey(const std::string& key) {
  return key.size() == kKeyDigits && std::all_of(key.begin(), key.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
         });
}

/// Why the change of `input` keeps the prose path from being taken; empty where it does not.
std::string WhyNot(const BuildState& state, const std::string& input, const std::string& master) {
  if (input == master) {
    const std::string preamble = PreambleHash(master);
    // An unreadable master or one without a body hashes to "". Without the test for empty, it
    // would match a state whose own preamble hash is empty, and the change would pass as harmless.
    if (preamble.empty() || preamble != state.preamble)
      return "the preamble of " + input + " changed";
    return "";
  }
  if (FsPath(input).extension() == ".aux") return "";
  // Paths are compared as text, so `body` must spell a file just as `inputs` does.
  if (std::find(state.body.begin(), state.body.end(), input) != state.body.end()) return "";
  return input + " changed";
}

}  // namespace

std::string PreambleHash(const std::string& master) {
  std::string text, error;
  if (!ReadWholeFile(master, text, error)) return "";
  const size_t begin = text.find("\\begin{document}");
  if (begin == std::string::npos) return "";
  return HashBytes(std::string_view(text).substr(0, begin));
}

ProsePath CheckProsePath(const BuildState& state, const std::string& fingerprint,
                         const TexToolIdentities& tools, const std::string& master) {
  ProsePath path;
  auto no = [&path](std::string why) {
    path.why = std::move(why);
    return path;
  };
  if (!state.complete) return no("the last build was not complete");
  // Each figure is a use of a graphic, and each use has its key.
  if (!state.keyed || state.keys.size() < static_cast<size_t>(state.figures))
    return no("the last build wrote no keys");
  if (state.fingerprint != fingerprint) return no("kolvane changed");
  if (!(state.tools == tools)) return no("a TeX tool changed");
  for (const FileStamp& output : state.outputs)
    if (!StillTheSame(output)) return no(output.path + " changed since kolvane wrote it");
  // Only the copy gets new stamps; `state` keeps the old ones. When a later input rules the path
  // out, the copy may be half updated, so `restamped` counts only where `possible` is true.
  path.restamped = state;
  for (FileStamp& input : path.restamped.inputs) {
    if (StillTheSame(input)) continue;
    if (std::string why = WhyNot(state, input.path, master); !why.empty()) return no(why);
    if (!StampFile(input.path, input)) return no(input.path + " cannot be read");
  }
  path.possible = true;
  return path;
}

bool KeysMatch(const std::vector<std::string>& recorded, const std::vector<std::string>& seen) {
  // The lists are equal by the time IsKey runs, so checking one of them is enough. Two empty lists
  // match.
  return recorded == seen && std::all_of(recorded.begin(), recorded.end(), IsKey);
}

}  // namespace kolvane
