#pragma once

#include <string_view>

namespace kolvane {

/// What the checks need to know of a PDF that Ghostscript wrote.
struct PdfInfo {
  int pages = 0;
  double width = 0;  // of the first page's MediaBox, in points
  double height = 0;
  bool hasContent = false;  // the first page has a content stream
};

/// Reads the page objects of an uncompressed-object PDF (as Ghostscript's pdfwrite writes it).
PdfInfo InspectPdf(std::string_view pdf);

}  // namespace kolvane
