#pragma once

namespace kolvane {

/// The commit the program was built from (`git describe`), or "unknown" outside a checkout.
/// Defined in a file the build writes.
extern const char* const kBuildCommit;

}  // namespace kolvane
