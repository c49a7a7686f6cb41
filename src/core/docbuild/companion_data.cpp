#include "docbuild/companion_data.h"

#include <map>

#include "docbuild/numbers.h"
#include "docbuild/path_inside.h"
#include "docbuild/plan.h"

namespace kolvane {
std::string CompanionData(const LatexLog& log, const std::vector<CompanionUse>& uses,
                          const std::filesystem::path& documentDir) {
  std::map<int, const CompanionUse*> byPage;
  for (const CompanionUse& use : uses) byPage[use.page] = &use;
  // No comment lines: kolvane.sty reads the file with % as an ordinary character.
  std::string data;
  std::map<std::string, int> count;
  for (const PageUse& page : log.pages) {
    const int n = ++count[page.written];
    const auto found = byPage.find(page.page);
    if (found == byPage.end()) continue;
    const CompanionUse& use = *found->second;
    data += "\\kolvaneuse{" + page.written + "}{" + std::to_string(n) + "}{" +
            RelativeText(use.pdf, documentDir) + "}{" + NumberText(use.margins.left) + "}{" +
            NumberText(use.margins.bottom) + "}{" + NumberText(use.margins.right) + "}{" +
            NumberText(use.margins.top) + "}\n";
  }
  return data;
}

}  // namespace kolvane
