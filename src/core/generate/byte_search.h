#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define KOLVANE_SSE2 1
#endif

namespace kolvane {

#ifdef KOLVANE_SSE2
namespace detail {
/// Bit i set where byte i of the sixteen at `at` is `a` or `b`.
inline uint32_t EitherMask(const char* at, char a, char b) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  const __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(a)),
                                    _mm_cmpeq_epi8(bytes, _mm_set1_epi8(b)));
  return static_cast<uint32_t>(_mm_movemask_epi8(hits));
}
}  // namespace detail
#endif

/// The first byte in [from, end) that is `a` or `b`, or `end`; the bytes from `readable` on,
/// at or before `from`, may be read too. The scanners step over the runs between the few
/// characters that can start a comment, a command or a line this way, sixteen bytes at a time
/// where the processor allows; the last sixteen of a line are read as one step, overlapping the
/// one before, rather than byte by byte.
inline const char* FindEither(const char* readable, const char* from, const char* end, char a,
                              char b) {
#ifdef KOLVANE_SSE2
  for (; end - from >= 16; from += 16)
    if (const uint32_t mask = detail::EitherMask(from, a, b)) return from + std::countr_zero(mask);
  if (from == end) return end;
  if (end - readable >= 16) {
    const char* const last = end - 16;
    const uint32_t mask = detail::EitherMask(last, a, b) >> (from - last);
    return mask != 0 ? from + std::countr_zero(mask) : end;
  }
#else
  (void)readable;
#endif
  for (; from < end; ++from)
    if (*from == a || *from == b) return from;
  return end;
}

inline const char* FindEither(const char* from, const char* end, char a, char b) {
  return FindEither(from, from, end, a, b);
}

/// How many bytes in [from, end) are `c`.
inline size_t CountByte(const char* from, const char* end, char c) {
  size_t count = 0;
#ifdef KOLVANE_SSE2
  const __m128i wanted = _mm_set1_epi8(c);
  while (end - from >= 16) {
    // Byte lanes count up to 255 rounds, then are summed (see CountLineBreaks).
    __m128i counts = _mm_setzero_si128();
    for (int round = 0; round < 255 && end - from >= 16; ++round, from += 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
      counts = _mm_sub_epi8(counts, _mm_cmpeq_epi8(bytes, wanted));
    }
    const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
    count += static_cast<size_t>(_mm_extract_epi16(sums, 0)) +
             static_cast<size_t>(_mm_extract_epi16(sums, 4));
  }
#endif
  for (; from < end; ++from) count += static_cast<size_t>(*from == c);
  return count;
}

/// The line breaks in [from, end): each LF, and each CR not followed by an LF.
inline size_t CountLineBreaks(const char* from, const char* end) {
  size_t breaks = 0;
#ifdef KOLVANE_SSE2
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  while (end - from > 16) {  // the byte after the sixteen is read too
    // Each of the sixteen byte lanes counts the breaks at its place, up to 255 rounds, and the
    // lanes are summed then: no bit count per round, which baseline x86-64 has no instruction for.
    __m128i counts = _mm_setzero_si128();
    for (int round = 0; round < 255 && end - from > 16; ++round, from += 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
      const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 1));
      const __m128i lone = _mm_andnot_si128(_mm_cmpeq_epi8(next, lf), _mm_cmpeq_epi8(bytes, cr));
      counts = _mm_sub_epi8(counts, _mm_or_si128(_mm_cmpeq_epi8(bytes, lf), lone));
    }
    const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
    breaks += static_cast<size_t>(_mm_extract_epi16(sums, 0)) +
              static_cast<size_t>(_mm_extract_epi16(sums, 4));
  }
#endif
  for (; from < end; ++from)
    breaks += static_cast<size_t>(*from == '\n' ||
                                  (*from == '\r' && (from + 1 == end || from[1] != '\n')));
  return breaks;
}

}  // namespace kolvane
