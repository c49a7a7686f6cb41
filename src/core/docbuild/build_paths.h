#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kolvane {

/// Every file name of one build, formed once: the master file, the directory it stands in, and
/// the build directory beside it (`MASTER.kolvane/`) with what the tools leave there.
struct BuildPaths {
  std::filesystem::path master;         // absolute, normalised
  std::filesystem::path dir;            // the master's directory: the document
  std::string stem;                     // the master's name without ".tex", latex's job name
  std::filesystem::path work;           // the build directory
  std::filesystem::path auxDir;         // where the document's own .aux files are: `dir` or
                                        // the directory its pdflatex writes them into
  std::filesystem::path hook;           // the TeX code read before the master file
  std::filesystem::path lock;           // held by the build running
  std::filesystem::path state;          // what the last build saw and wrote
  std::filesystem::path typesetRecord;  // what the last --pdf run read and left
  std::filesystem::path log, recorder, dvi, ps;  // latex's and dvips's output
  std::filesystem::path pages;                   // Ghostscript's chunks and page PDFs
  std::filesystem::path pageCache;      // page PDFs by their PostScript, kept between builds
  std::filesystem::path pageIndex;      // each page's key in the page cache, by the last DVI
  std::filesystem::path graphicBoxes;   // each graphic's bounding box when last built
  std::filesystem::path companionData;  // which PDF each use shows, for kolvane.sty
  // The same beside the master, for a copy of the document without the build directory.
  std::filesystem::path committedCompanionData;
  // kolvane.sty and the TeX files of kolvane's own that both runs read, searched first by
  // pdflatex: no file a tool leaves in the build directory (the latex run's .aux and .toc) may
  // stand in for the document's own there.
  std::filesystem::path companionDir;
  std::filesystem::path keyTex;      // the key of each use of a graphic, read by both runs
  std::filesystem::path bodyMarker;  // opened at the end of \begin{document} in the latex run

  /// Where the output of `tool` goes unless it is shown.
  std::filesystem::path ToolLog(std::string_view tool) const;
};

/// The paths of the build of `master`, whose .aux files are in `auxDir` (relative to the working
/// directory; empty: beside the master).
BuildPaths BuildPathsFor(const std::string& master, const std::string& auxDir = "");

}  // namespace kolvane
