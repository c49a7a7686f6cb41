#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kolvane {

/// A hash of the bounding box comments in the header of the EPS or PS file `graphic`, which
/// decide the size latex gives it; empty when there are none to read there (a box given
/// `(atend)`, a compressed graphic, a file that cannot be read).
std::string BoxesHash(const std::filesystem::path& graphic);

/// The boxes of the graphics when they were last built, by which a build in which only drawings
/// changed knows that latex's last run still holds. Its file, in the build directory's one form
/// (versioned_lines.h), lists the graphics whose boxes could be read:
///
///   <boxes>    ::= "kolvane boxes 2\n" <graphic>* "end\n"
///   <graphic>  ::= <hash> " " <path> "\n"
///   <path>     ::= the rest of the line, blanks included; relative where inside the document
///
/// (1 was the same lines with absolute paths and neither header nor end.)
std::string GraphicBoxesText(const std::vector<std::filesystem::path>& graphics,
                             const std::filesystem::path& documentDir);

/// The box hash of each graphic by its absolute path; nothing for a file of another form.
std::optional<std::map<std::string, std::string>> ParseGraphicBoxes(
    const std::string& text, const std::filesystem::path& documentDir);

}  // namespace kolvane
