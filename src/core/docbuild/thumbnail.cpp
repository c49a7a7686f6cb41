/*
 * Draws the first page of a PDF as a PNG in three steps that the caller joins. FitThumbnail turns
 * the page's box and the pixel limits into Ghostscript options, ThumbnailProgram puts them into a
 * full command, and RunThumbnailDrawings runs a batch of such commands under one time limit.
 */
#include "docbuild/thumbnail.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "docbuild/deadline.h"
#include "docbuild/file_hash.h"
#include "docbuild/gs_pass.h"
#include "docbuild/pdf_info.h"

namespace kolvane {

namespace {

/// `value` to four places, the same in every locale.
std::string Resolution(double value) {
  // to_chars writes no terminating null, so the string is cut at `end`; a value too long for the
  // buffer gives 72 instead.
  char text[32];
  const auto [end, ec] =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 4);
  return ec == std::errc() ? std::string(text, end) : "72.0000";
}

}  // namespace

ThumbnailFit FitThumbnail(std::string_view pdf, int boxWidth, int boxHeight) {
  boxWidth = std::max(1, boxWidth);
  boxHeight = std::max(1, boxHeight);
  const PdfInfo page = InspectPdf(pdf);
  ThumbnailFit fit;
  // Written as a negation so that a NaN size also takes this branch.
  if (!(page.width > 0 && page.height > 0)) {
    fit.width = boxWidth;
    fit.height = boxHeight;
    fit.arguments = {"-dPDFFitPage",
                     "-g" + std::to_string(boxWidth) + "x" + std::to_string(boxHeight)};
    return fit;
  }
  // The tighter side decides: 200 by 100 in 300 by 300 gives min(1.5, 3) = 1.5, so 300 by 150
  // pixels at 72 * 1.5 = 108 dpi.
  const double scale = std::min(boxWidth / page.width, boxHeight / page.height);
  fit.width = std::max(1, static_cast<int>(std::lround(page.width * scale)));
  fit.height = std::max(1, static_cast<int>(std::lround(page.height * scale)));
  fit.arguments = {"-dUseCropBox", "-r" + Resolution(72 * scale)};
  return fit;
}

std::string PdfContentHash(std::string_view pdf) { return HashBytes(pdf); }

Program ThumbnailProgram(const ThumbnailFit& fit, const std::string& input, const std::string& png,
                         const std::string& log) {
  std::vector<std::string> device = {"-sDEVICE=png16m", "-dTextAlphaBits=4",
                                     "-dGraphicsAlphaBits=4", "-dFirstPage=1", "-dLastPage=1"};
  device.insert(device.end(), fit.arguments.begin(), fit.arguments.end());
  // Ghostscript reads `%` in an output name as a page number format, so the name is escaped first.
  device.push_back("-sOutputFile=" + GsOutputName(png));
  Program gs;
  gs.argv = GsArguments(std::move(device), input);
  gs.environment = TexEnvironment();
  gs.output = Program::Output::kFile;
  gs.outputFile = log;
  return gs;
}

std::vector<ProgramResult> RunThumbnailDrawings(ProcessRunner& runner,
                                                const std::vector<Program>& drawings,
                                                const Cancellation* stop) {
  // One limit for the whole batch; the object must live until Run returns.
  const Deadline deadline(stop, kLongestThumbnailSeconds);
  return runner.Run(drawings, deadline.cancel());
}

}  // namespace kolvane
