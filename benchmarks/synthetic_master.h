#pragma once

#include <cstddef>
#include <string>

namespace kolvane::bench {

/// A master file of about `bytes` bytes, the same for the same size: a preamble, then figure
/// environments with psfrag lines and commented-out alternatives, comments holding braces,
/// escaped percent signs, a bare graphic now and then, and prose full of backslash commands.
/// Lines end with LF.
std::string SyntheticMaster(size_t bytes);

/// The number of figure blocks Generate finds in SyntheticMaster(bytes).
size_t SyntheticFigureCount(size_t bytes);

}  // namespace kolvane::bench
