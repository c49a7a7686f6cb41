#pragma once

#include <string>
#include <string_view>

namespace kolvane {

/// A 128-bit content hash as 32 hex digits.
std::string HashBytes(std::string_view bytes);

/// The hash of a file's content; false when it cannot be read.
bool HashFile(const std::string& path, std::string& hash);

/// The hash of a file's content; empty when it cannot be read, as for a file not there yet.
std::string HashOfFile(const std::string& path);

}  // namespace kolvane
