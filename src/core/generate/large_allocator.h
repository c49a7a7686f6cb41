#pragma once

#include <cstddef>
#include <new>

#include "platform/memory.h"

namespace kolvane {

/// The allocator of the vectors that grow with the master file (a view or an offset per line):
/// a large block is handed to AdviseLargeBuffer before it is filled.
template <typename T>
struct LargeAllocator {
  using value_type = T;

  LargeAllocator() = default;
  template <typename U>
  LargeAllocator(const LargeAllocator<U>&) {}

  T* allocate(size_t n) {
    void* data = ::operator new(n * sizeof(T));
    AdviseLargeBuffer(data, n * sizeof(T));
    return static_cast<T*>(data);
  }
  void deallocate(T* data, size_t) { ::operator delete(data); }

  template <typename U>
  bool operator==(const LargeAllocator<U>&) const {
    return true;
  }
};

}  // namespace kolvane
