#include "docbuild/companion_data.h"

#include <map>
#include <set>

#include "docbuild/numbers.h"
#include "docbuild/path_inside.h"
#include "docbuild/plan.h"
#include "platform/utf8_path.h"

namespace kolvane {
namespace {

/// `\kolvanesource`'s argument for `file`, or "" where TeX would not take the name literally.
std::string SourceName(const std::filesystem::path& file,
                       const std::filesystem::path& documentDir) {
  // "./": kpathsea would look for a relative name with a directory along TeX's whole path.
  const std::string name = InsideByName(file, documentDir)
                               ? "./" + GenericPathText(file.lexically_relative(documentDir))
                               : GenericPathText(file);
  for (const char c : name)
    if ((c >= 0 && c < 0x20) || c == 0x7f || c == '{' || c == '}' || c == '\\' || c == '"')
      return "";
  return name;
}

}  // namespace

std::string CompanionData(const LatexLog& log, const std::vector<CompanionUse>& uses,
                          const std::vector<std::filesystem::path>& sources,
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
  std::set<std::string> named;
  for (const std::filesystem::path& source : sources)
    if (const std::string name = SourceName(source.lexically_normal(), documentDir);
        !name.empty() && named.insert(name).second)
      data += "\\kolvanesource{" + name + "}\n";
  return data;
}

}  // namespace kolvane
