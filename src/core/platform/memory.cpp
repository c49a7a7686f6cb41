/*
 * Asks Linux to back a large buffer with huge pages.
 */
#include "platform/memory.h"

#include <cstdint>

#ifdef __linux__
#include <sys/mman.h>  // madvise
#include <unistd.h>
#endif

namespace kolvane {

void AdviseLargeBuffer(void* data, size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr uintptr_t kHugePage = 2 << 20;
  // From 4 MiB up, a buffer holds at least one aligned 2 MiB page wherever it starts.
  if (size < 2 * kHugePage) return;
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  // madvise needs a page-aligned start, so the range shrinks inward: with 4096-byte pages, 0x1010
  // becomes 0x2000.
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + page - 1) & ~(page - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + size) & ~(page - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)data;
  (void)size;
#endif
}

}  // namespace kolvane
