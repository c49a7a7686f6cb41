#pragma once

#include <string>

namespace kolvane {

/// WriteWholeFile (a new file renamed over the old one), but a file that already holds `bytes`
/// is left untouched, its time included.
bool WriteFileIfChanged(const std::string& path, const std::string& bytes, std::string& error);

}  // namespace kolvane
