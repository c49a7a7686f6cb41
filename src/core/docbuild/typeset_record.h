#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "docbuild/build_state.h"

namespace kolvane {

/// The input bibtex, biber and makeindex last ran on, by the tool and the file it ran for, that
/// file relative to the document ("bibtex main.aux"): a tool runs again only when it changed.
using ToolInputs = std::map<std::string, std::string>;

/// What the last `--pdf` run left, kept in the build directory so that a run with nothing to do
/// starts no pdflatex. Its file, in the build directory's one form (versioned_lines.h):
///
///   <record>  ::= "kolvane typeset 1\n" <line>* "end\n"
///   <line>    ::= "settled " ("0" | "1") "\n"
///               | "file " <size> " " <mtime> " " <hash> " " <path> "\n"
///               | "tool " <hash> " " <key> "\n"
///   <path>    ::= the rest of the line, blanks included; relative where inside the document
///   <key>     ::= the rest of the line: a tool's name, a blank, the file it ran for
///
/// with <mtime> in nanoseconds.
struct TypesetRecord {
  /// The last run typeset the document and its references settled.
  bool settled = false;
  /// What its last pdflatex run read and wrote, the databases bibtex read, and the PDF, as
  /// that run left them.
  std::vector<FileStamp> files;
  ToolInputs toolInputs;
};

std::string SerializeTypesetRecord(const TypesetRecord& record,
                                   const std::filesystem::path& documentDir);
/// False for a file that is no record of a version read.
bool ParseTypesetRecord(const std::string& text, const std::filesystem::path& documentDir,
                        TypesetRecord& record);

/// True when the last run settled and every file it recorded still holds what it held.
bool StillTypeset(const TypesetRecord& record);

/// Why StillTypeset does not hold, for `--explain`: "no earlier --pdf run typeset the document",
/// "main.aux changed" (relative to `documentDir` where inside it) ...; empty where it holds.
std::string WhyNotTypeset(const TypesetRecord& record, const std::filesystem::path& documentDir);

}  // namespace kolvane
