#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace kolvane {

/// A hash of the bounding box comments in the header of the EPS or PS file `graphic`, which
/// decide the size latex gives it; empty when there are none to read there (a box given
/// `(atend)`, a compressed graphic, a file that cannot be read).
std::string BoxesHash(const std::filesystem::path& graphic);

/// `graphics` with the hash of each one's box, one "HASH PATH" line each.
std::string GraphicBoxesText(const std::vector<std::filesystem::path>& graphics);

/// The lines of GraphicBoxesText by path; lines that are not of that form are passed over.
std::map<std::string, std::string> ParseGraphicBoxes(const std::string& text);

}  // namespace kolvane
