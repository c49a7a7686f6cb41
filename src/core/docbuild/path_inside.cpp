/*
 * Decides by comparing paths whether one lies inside another, by its name alone or with links
 * resolved first, and gives the relative text built on the same comparison.
 */
#include "docbuild/path_inside.h"

#include "platform/utf8_path.h"

namespace kolvane {

namespace fs = std::filesystem;

std::string RelativeText(const fs::path& path, const fs::path& base) {
  const fs::path relative = path.lexically_relative(base);
  return relative.empty() ? PathText(path) : GenericPathText(relative);
}

bool InsideByName(const fs::path& path, const fs::path& dir) {
  // The relative form is empty when one path is absolute and the other is not; a first part of
  // ".." means the path leaves `dir`.
  const fs::path relative = path.lexically_relative(dir);
  return !relative.empty() && *relative.begin() != "..";
}

std::string TextInside(const fs::path& path, const fs::path& dir) {
  return InsideByName(path, dir) ? GenericPathText(path.lexically_relative(dir)) : PathText(path);
}

bool InsideResolved(const fs::path& path, const fs::path& dir) {
  std::error_code ec;
  const fs::path realDir = fs::canonical(dir, ec);
  if (ec) return false;
  // The file itself may be a link: it is replaced, never followed. Its directory decides.
  const fs::path realParent = fs::weakly_canonical(path.parent_path(), ec);
  return !ec && InsideByName(realParent / path.filename(), realDir);
}

}  // namespace kolvane
