/*
 * Scans a PDF's plain text for page objects, counting them all but taking size and content from
 * the first alone. It does not consult the cross-reference table, so text that merely looks like a
 * page object counts too.
 */
#include "docbuild/pdf_info.h"

#include "docbuild/numbers.h"

namespace kolvane {
namespace {

bool IsDelimiter(char c) {
  return c == ' ' || c == '\n' || c == '\r' || c == '/' || c == '>' || c == '<' || c == '[';
}

}  // namespace

PdfInfo InspectPdf(std::string_view pdf) {
  PdfInfo info;
  size_t firstPage = std::string_view::npos;
  for (size_t at = pdf.find("/Type"); at != std::string_view::npos;
       at = pdf.find("/Type", at + 1)) {
    size_t value = at + 5;
    while (value < pdf.size() && (pdf[value] == ' ' || pdf[value] == '\n')) ++value;
    if (pdf.compare(value, 5, "/Page") != 0) continue;
    const size_t after = value + 5;
    if (after < pdf.size() && !IsDelimiter(pdf[after])) continue;  // "/Pages"
    ++info.pages;
    if (firstPage == std::string_view::npos) firstPage = at;
  }
  if (firstPage == std::string_view::npos) return info;

  // The page dictionary around its /Type entry.
  const size_t begin = pdf.rfind("obj", firstPage);
  const size_t end = pdf.find("endobj", firstPage);
  const std::string_view page =
      pdf.substr(begin == std::string_view::npos ? 0 : begin,
                 end == std::string_view::npos ? std::string_view::npos : end - begin);
  info.hasContent = page.find("/Contents") != std::string_view::npos;
  const size_t box = page.find("/MediaBox");
  if (box == std::string_view::npos) return info;
  const size_t open = page.find('[', box);
  const size_t close = page.find(']', box);
  if (open == std::string_view::npos || close == std::string_view::npos || close < open)
    return info;
  double values[4] = {0, 0, 0, 0};
  if (!ReadNumbers(page.substr(open + 1, close - open - 1), values)) return info;
  // The box holds two corners, not a size: [10 20 30 60] gives a width of 20 and a height of 40.
  // Every earlier return leaves both at 0.
  info.width = values[2] - values[0];
  info.height = values[3] - values[1];
  return info;
}

}  // namespace kolvane
