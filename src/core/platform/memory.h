#pragma once

#include <cstddef>

namespace kolvane {

/// Tells the system that the freshly allocated, still untouched `size` bytes at `data` are about
/// to be filled: where the system has transparent huge pages (Linux), they then come in 2 MB at a
/// time rather than 4 KB, and filling a buffer of a whole master file costs a few hundred page
/// faults instead of tens of thousands. Elsewhere, and for small buffers, it does nothing.
void AdviseLargeBuffer(void* data, size_t size);

}  // namespace kolvane
