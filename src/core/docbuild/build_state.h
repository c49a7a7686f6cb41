#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "docbuild/tool_identity.h"
#include "docbuild/types.h"

namespace kolvane {

/// What a file was when the build last saw it. Size and time are a quick check; the hash
/// decides when they differ, so that a touched but unchanged file does not count as changed.
struct FileStamp {
  std::string path;  // absolute
  std::uintmax_t size = 0;
  std::int64_t mtimeNs = 0;  // the later of its write and inode change times (FileChangeTime)
  std::string hash;
};

/// Takes the stamp of the file at `path`; false when it cannot be read. A file changed in the last
/// two seconds is stamped with time 0, so that only its hash can say it is unchanged.
bool StampFile(const std::string& path, FileStamp& stamp);

/// True when the file at stamp.path still has the content the stamp recorded.
bool StillTheSame(const FileStamp& stamp);

/// What the build directory remembers between builds. Its file, in the build directory's one
/// form (versioned_lines.h):
///
///   <state>  ::= "kolvane build state 6\n" <line>* "end\n"
///   <line>   ::= "fingerprint " <hash> "\n"
///              | "complete " ("0" | "1") "\n"
///              | "figures " <count> "\n"
///              | "tool " ("latex" | "dvips" | "ghostscript") " " <size> " " <mtime> " " <path>
///              "\n" | ("input" | "output") " " <size> " " <mtime> " " <hash> " " <path> "\n"
///              | "figure " <line> " " <n1> " " <n2> " " <n3> " " <source> <graphic> <pdf> "\n"
///              | "keyed 1\n" | "key " <key> "\n" | "body " <path> "\n" | "preamble " <hash> "\n"
///   <path>   ::= the rest of the line, blanks included; relative where inside the document
///
/// A figure line holds a figure's report as the build made it: the source file, graphic and PDF
/// as the report names them, of n1, n2 and n3 bytes, one after the other.
///
/// with <mtime> in nanoseconds; a tool PATH does not find has no line. Versions 3 (before
/// dvips's own inputs were recorded) and 4 (before the tools were) are read, but as incomplete:
/// the next build runs, and the PDFs they recorded stay known; so is 5, before the keys.
struct BuildState {
  /// Changes whenever kolvane's own part of the run changes (its version, the hook).
  std::string fingerprint;
  /// The TeX tools the build started, or would have.
  TexToolIdentities tools;
  /// Every figure was made and latex reported no error: a rerun may be skipped.
  bool complete = false;
  int figures = 0;
  /// Everything latex read outside the build directory, and every graphic.
  std::vector<FileStamp> inputs;
  /// The PDFs kolvane wrote, as it wrote them.
  std::vector<FileStamp> outputs;
  /// Where each figure is used and where its PDF went, in the document's order: what an up to
  /// date build reports. Outcomes and messages are not kept.
  std::vector<FigureReport> reports;
  /// latex wrote the key of each use of a graphic (kolvane-key.tex), `keys` in order: an edit that
  /// leaves every key as it was changed no figure.
  bool keyed = false;
  std::vector<std::string> keys;
  /// The inputs latex read only after \begin{document}, graphics left out: the document's body,
  /// whose edits the keys judge.
  std::vector<std::string> body;
  /// The hash of the master file's bytes before its first `\begin{document}`; empty where it has
  /// none.
  std::string preamble;
};

/// Paths inside `documentDir` are stored relative to it, so that a copy of the document's
/// directory refers to its own files, not to the ones it was copied from.
std::string SerializeState(const BuildState& state, const std::string& documentDir);
/// False for a file that is not a state file of a version read, which is read as no state.
/// Relative paths are taken against `documentDir`.
bool ParseState(const std::string& text, const std::string& documentDir, BuildState& state);

/// True when a build by kolvane's part `fingerprint` with `tools` would change nothing: the last
/// one was complete, made the same way, no input changed, and every PDF it wrote is still there
/// as it wrote it.
bool UpToDate(const BuildState& state, const std::string& fingerprint,
              const TexToolIdentities& tools);

/// The first reason UpToDate finds that the build has work, for `--explain`: "there is no
/// earlier build", "kolvane's part changed", "the latex on PATH changed", "chap/a.tex
/// changed" (relative to `documentDir` where inside it) ...; empty where it is up to date.
std::string WhyNotUpToDate(const BuildState& state, const std::string& fingerprint,
                           const TexToolIdentities& tools,
                           const std::filesystem::path& documentDir);

}  // namespace kolvane
