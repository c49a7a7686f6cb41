#include "docbuild/ink_cut.h"

#include <cmath>

#include "docbuild/numbers.h"
#include "docbuild/pdf_crop.h"
#include "docbuild/pdf_info.h"

namespace kolvane {

namespace {

// The page is the box in TeX's units and back: it may differ from the box by rounding.
constexpr double kPageTolerance = 1.0;
// Ink right at an edge stays whole once it is drawn smooth.
constexpr double kInkPad = 0.5;

}  // namespace

PageMargins MarginsFor(const Box& ink, double measuring, double width, double height) {
  PageMargins margins;
  if (width <= 0 || height <= 0 || ink[2] <= ink[0] || ink[3] <= ink[1]) return margins;
  auto beyond = [](double overhang) { return overhang > 0 ? overhang + kInkPad : 0.0; };
  margins.left = beyond(measuring - ink[0]);
  margins.bottom = beyond(measuring - ink[1]);
  margins.right = beyond(ink[2] - measuring - width);
  margins.top = beyond(ink[3] - measuring - height);
  return margins;
}

std::vector<Box> InkBoxes(const std::vector<std::string>& lines) {
  constexpr std::string_view kBox = "%%HiResBoundingBox:";
  std::vector<Box> boxes;
  for (const std::string& line : lines) {
    if (line.rfind(kBox, 0) != 0) continue;
    // A box that cannot be read still stands for its page: the pages must stay counted.
    Box box{};
    if (!ReadNumbers(std::string_view(line).substr(kBox.size()), box)) box = {};
    boxes.push_back(box);
  }
  return boxes;
}

CutPage CutToInk(std::string_view drawn, const Box& ink, const Box& box) {
  CutPage cut;
  const PdfInfo info = InspectPdf(drawn);
  if (info.pages != 1) {
    cut.failure = "its PDF has " + std::to_string(info.pages) + " pages";
    return cut;
  }
  // The page as drawn: the graphic's box, grown by the measuring margin on every side.
  const double width = info.width - 2 * kMeasuringMargin;
  const double height = info.height - 2 * kMeasuringMargin;
  const bool boxKnown = BoxKnown(box);
  if (width <= 0 || height <= 0 ||
      (boxKnown && (std::abs(width - (box[2] - box[0])) > kPageTolerance ||
                    std::abs(height - (box[3] - box[1])) > kPageTolerance))) {
    cut.failure = "its page was not drawn at the graphic's size (does it set a page size?)";
    return cut;
  }
  cut.margins = MarginsFor(ink, kMeasuringMargin, width, height);
  const PageMargins& m = cut.margins;
  const auto pdf =
      WithMediaBox(drawn, {kMeasuringMargin - m.left, kMeasuringMargin - m.bottom,
                           kMeasuringMargin + width + m.right, kMeasuringMargin + height + m.top});
  if (!pdf) {
    cut.failure = "its PDF is not laid out as Ghostscript writes one";
    return cut;
  }
  cut.pdf = *pdf;
  return cut;
}

}  // namespace kolvane
