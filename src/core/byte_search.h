#pragma once

#include <bit>
#include <cstdint>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define KOLVANE_SSE2 1
#endif

namespace kolvane {

/// The first byte in [from, end) that is `a` or `b`, or `end`. The scanners step over the runs
/// between the few characters that can start a comment, a command or a line this way, sixteen
/// bytes at a time where the processor allows.
inline const char* FindEither(const char* from, const char* end, char a, char b) {
#ifdef KOLVANE_SSE2
  const __m128i wantA = _mm_set1_epi8(a);
  const __m128i wantB = _mm_set1_epi8(b);
  while (end - from >= 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    const __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(bytes, wantA), _mm_cmpeq_epi8(bytes, wantB));
    const auto mask = static_cast<uint32_t>(_mm_movemask_epi8(hits));
    if (mask != 0) return from + std::countr_zero(mask);
    from += 16;
  }
#endif
  for (; from < end; ++from)
    if (*from == a || *from == b) return from;
  return end;
}

}  // namespace kolvane
