#pragma once

#include <filesystem>
#include <string>

namespace kolvane {

/// `path` relative to `base` with "/" between its parts, or `path` as it stands when it has no
/// relative form.
std::string RelativeText(const std::filesystem::path& path, const std::filesystem::path& base);

/// `path` relative to `dir` with "/" between its parts where it lies inside `dir` by its name, as
/// it stands elsewhere: how messages name a file, and how records store one.
std::string TextInside(const std::filesystem::path& path, const std::filesystem::path& dir);

/// True when `path` lies inside `dir` with every link on the way to it resolved, but for `path`
/// itself (which a writer replaces rather than follows).
bool InsideResolved(const std::filesystem::path& path, const std::filesystem::path& dir);

/// True when `path` lies inside `dir` by its name.
bool InsideByName(const std::filesystem::path& path, const std::filesystem::path& dir);

}  // namespace kolvane
