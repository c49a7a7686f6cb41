#pragma once

#include <string>

namespace kolvane {

/// The master file a build starts from, as pdflatex and latexmk read the name given.
struct MasterFile {
  std::string path;
  /// Said to the user where the file is not the one named: a `% !TEX root` line led elsewhere.
  std::string note;
};

/// `given`, or `given.tex` where only that is there (as pdflatex takes a name), and the file a
/// `% !TEX root = FILE` line in its first lines names, relative to its folder. False with a
/// one-line `error` for a file latex would only choke on: a PDF, PostScript (an EPS figure), a
/// binary file, or a part of a document that has neither `\documentclass` nor
/// `\begin{document}`. A name with no file is left for the build to report.
bool FindMasterFile(const std::string& given, MasterFile& master, std::string& error);

}  // namespace kolvane
