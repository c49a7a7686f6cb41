#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/process_runner.h"

namespace kolvane {

// What a front end needs of the core to draw the first page of a PDF as a picture: Ghostscript
// as the build starts it, and the page's box as the build reads it.

/// How Ghostscript fits the first page of a PDF into a box of pixels.
struct ThumbnailFit {
  int width = 0, height = 0;           // the picture's size in pixels
  std::vector<std::string> arguments;  // Ghostscript's options for it
};

/// The fit of the first page of `pdf` into `boxWidth` by `boxHeight` pixels (1 at least): at
/// the resolution that fits the page's box where its size is known (kolvane's own PDFs, whose
/// box need not start at the origin), else scaled to the whole box.
ThumbnailFit FitThumbnail(std::string_view pdf, int boxWidth, int boxHeight);

/// A name for the bytes `pdf`, the same for the same bytes (32 hex digits).
std::string PdfContentHash(std::string_view pdf);

/// Ghostscript drawing the first page of the PDF file `input` into the PNG file `png` by `fit`,
/// with the build's own arguments (SAFER, no fonts of the system) and settings (TexEnvironment);
/// what it prints goes to `log`.
/// `input` is its last argument.
Program ThumbnailProgram(const ThumbnailFit& fit, const std::string& input, const std::string& png,
                         const std::string& log);

/// The longest a drawing may take, in seconds.
inline constexpr int kLongestThumbnailSeconds = 30;

/// Runs `drawings` through `runner`, all at once, until they end, `stop` is requested, or
/// kLongestThumbnailSeconds have passed: then each one still running ends as cancelled, so that
/// a PDF that keeps Ghostscript busy (crafted, or just huge) holds up no other.
std::vector<ProgramResult> RunThumbnailDrawings(ProcessRunner& runner,
                                                const std::vector<Program>& drawings,
                                                const Cancellation* stop);

}  // namespace kolvane
