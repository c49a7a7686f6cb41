#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "docbuild/tex_tools.h"
#include "platform/process_runner.h"

namespace kolvane {

/// dvips's run over the build's DVI.
struct DvipsRun {
  Program program;
  ProgramResult result;
  /// Every file it read: the headers and files the document's specials name (which latex never
  /// read), its prologues, fonts and maps.
  std::vector<std::string> reads;
  std::string logError;  // why its log could not be written; empty when it was
};

/// dvips once over the whole DVI, or its pages `first` to `last` (1-based, in the DVI's order)
/// when `last` is not 0, into the build's PostScript file, in the master's directory. Its own
/// lines go to its log (or, verbose, to standard error); kpathsea's trace of the files it opened
/// becomes `reads`.
DvipsRun RunDvips(const TexTools& tools, size_t first = 0, size_t last = 0);

/// The files read in a trace kpathsea writes under KPATHSEA_DEBUG=4 (`kdebug:fopen(NAME, MODE)
/// => HANDLE`): absolute, normalised, each once, in the order first read. Relative names are
/// taken against `dir`, where the program ran; kpathsea's file-name database (ls-R) only says
/// where files are, and is left out.
std::vector<std::string> TracedReads(std::string_view trace, const std::filesystem::path& dir);

/// `line` without the trace kpathsea wrote onto it.
std::string_view UntracedPart(std::string_view line);

}  // namespace kolvane
