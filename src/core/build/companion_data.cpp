/*
 * Writes one \kolvaneuse line for each logged page that has a use, joining the two by page number
 * in the log's order.
 */
#include "build/companion_data.h"

#include <charconv>
#include <map>

#include "build/plan.h"

namespace kolvane {
namespace {

std::string Number(double value) {
  // A value too long for 32 characters becomes 0; to_chars ignores the locale, so 0.5 is 0.50
  // everywhere.
  char text[32];
  const auto [end, ec] =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2);
  return ec == std::errc() ? std::string(text, end) : "0";
}

}  // namespace

std::string CompanionData(const LatexLog& log, const std::vector<CompanionUse>& uses,
                          const std::filesystem::path& documentDir) {
  std::map<int, const CompanionUse*> byPage;
  for (const CompanionUse& use : uses) byPage[use.page] = &use;
  // No comment lines: kolvane.sty reads the file with % as an ordinary character.
  std::string data;
  std::map<std::string, int> count;
  for (const PageUse& page : log.pages) {
    // Counted before the lookup, so a page without a use still takes its number: with a.eps on
    // pages 1 and 2 and a use for page 2 alone, the line says 2.
    const int n = ++count[page.written];
    const auto found = byPage.find(page.page);
    if (found == byPage.end()) continue;
    const CompanionUse& use = *found->second;
    data += "\\kolvaneuse{" + page.written + "}{" + std::to_string(n) + "}{" +
            RelativeText(use.pdf, documentDir) + "}{" + Number(use.margins.left) + "}{" +
            Number(use.margins.bottom) + "}{" + Number(use.margins.right) + "}{" +
            Number(use.margins.top) + "}\n";
  }
  return data;
}

}  // namespace kolvane
