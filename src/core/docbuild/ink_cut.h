#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "docbuild/types.h"

namespace kolvane {

// Each page is drawn grown far past its graphic, measured by Ghostscript's bbox device and
// written by pdfwrite at once; the written page is then cut down to its ink, so that labels that
// stick out of the graphic stay whole.

/// Each page is drawn grown by this much on every side (bp): more than any label sticks out.
inline constexpr double kMeasuringMargin = 2000;

/// The margins that take in `ink` (llx lly urx ury, as Ghostscript's bbox device gives it for a
/// page grown by `measuring` on every side) around a graphic of `width` by `height`.
PageMargins MarginsFor(const Box& ink, double measuring, double width, double height);

/// The `%%HiResBoundingBox:` boxes in Ghostscript's bbox output, page by page.
std::vector<Box> InkBoxes(const std::vector<std::string>& lines);

/// A page as pdfwrite drew it, cut down to its ink.
struct CutPage {
  std::string pdf;
  PageMargins margins;
  std::string failure;  // why it cannot be delivered
};

/// `drawn` (one page grown by kMeasuringMargin around a graphic of `box`, llx lly urx ury, all
/// zero when not known) with its MediaBox cut to `ink`, as the bbox device measured that page,
/// but never inside the graphic's own box.
CutPage CutToInk(std::string_view drawn, const Box& ink, const Box& box);

}  // namespace kolvane
