#pragma once

// The SIMD scans of the reading and cutting loops, each beside its plain twin. A scan gives what
// its twin gives for every input; the tests hold each one to its twin. LEXIDRIFT_SSE2 is 1 where
// SSE2 may be used, and 0 where the twins serve alone (no SSE2, or LEXIDRIFT_SCALAR defined, as
// in the `scalar` preset).

#include <bit>
#include <cstdint>

#include "lexidrift/TextRules.h"

#if defined(__SSE2__) && !defined(LEXIDRIFT_SCALAR)
#define LEXIDRIFT_SSE2 1
#include <emmintrin.h>
#else
#define LEXIDRIFT_SSE2 0
#endif

namespace lexidrift::scan {

/// Whether the block scans below can take sixteen bytes or units at once: where they cannot, the
/// loops go a character at a time instead of through their plain twins.
inline constexpr bool kBlocks = LEXIDRIFT_SSE2;

/// The first byte from `at` that is U+0020 or below or not ASCII, or `end`.
inline const unsigned char* FindControlSpaceOrNonAsciiPlain(const unsigned char* at,
                                                            const unsigned char* end) {
  while (at != end && *at > 0x20 && *at < 0x80) ++at;
  return at;
}

inline const unsigned char* FindControlSpaceOrNonAscii(const unsigned char* at,
                                                       const unsigned char* end) {
#if LEXIDRIFT_SSE2
  // Compared as signed bytes, those from 0x80 up are below 0x21 too.
  const __m128i above = _mm_set1_epi8(0x21);
  for (; end - at >= 16; at += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const int special = _mm_movemask_epi8(_mm_cmplt_epi8(bytes, above));
    if (special != 0) return at + std::countr_zero(static_cast<unsigned>(special));
  }
#endif
  return FindControlSpaceOrNonAsciiPlain(at, end);
}

/// The first unit from `at` that is U+0020 or below, or `end`.
inline const char16_t* FindControlOrSpacePlain(const char16_t* at, const char16_t* end) {
  while (at != end && *at > 0x20) ++at;
  return at;
}

inline const char16_t* FindControlOrSpace(const char16_t* at, const char16_t* end) {
#if LEXIDRIFT_SSE2
  const __m128i space = _mm_set1_epi16(0x20);
  const __m128i zero = _mm_setzero_si128();
  for (; end - at >= 8; at += 8) {
    const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const int low = _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_subs_epu16(units, space), zero));
    if (low != 0) return at + std::countr_zero(static_cast<unsigned>(low)) / 2;
  }
#endif
  return FindControlOrSpacePlain(at, end);
}

/// Whether the sixteen bytes from `at` are all ASCII.
inline bool IsAsciiBlockPlain(const unsigned char* at) {
  for (int k = 0; k < 16; ++k) {
    if (at[k] >= 0x80) return false;
  }
  return true;
}

inline bool IsAsciiBlock(const unsigned char* at) {
#if LEXIDRIFT_SSE2
  return _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at))) == 0;
#else
  return IsAsciiBlockPlain(at);
#endif
}

/// Whether the sixteen bytes from `at` are ASCII and none is U+0000; if so, `letters` gets bit k
/// set where byte k is a letter (IsAsciiLetter).
inline bool AsciiLetterBlockPlain(const unsigned char* at, std::uint32_t& letters) {
  std::uint32_t mask = 0;
  for (unsigned k = 0; k < 16; ++k) {
    if (at[k] == 0 || at[k] >= 0x80) return false;
    mask |= std::uint32_t{IsAsciiLetter(at[k])} << k;
  }
  letters = mask;
  return true;
}

#if LEXIDRIFT_SSE2
// The letters among sixteen ASCII bytes, a bit each: with bit 5 set, A to Z are a to z.
inline std::uint32_t AsciiLetters(__m128i bytes) {
  const __m128i lower = _mm_or_si128(bytes, _mm_set1_epi8(0x20));
  const __m128i letters = _mm_and_si128(_mm_cmpgt_epi8(lower, _mm_set1_epi8('a' - 1)),
                                        _mm_cmplt_epi8(lower, _mm_set1_epi8('z' + 1)));
  return static_cast<std::uint32_t>(_mm_movemask_epi8(letters));
}
#endif

inline bool AsciiLetterBlock(const unsigned char* at, std::uint32_t& letters) {
#if LEXIDRIFT_SSE2
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  if ((_mm_movemask_epi8(bytes) | _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_setzero_si128()))) !=
      0) {
    return false;
  }
  letters = AsciiLetters(bytes);
  return true;
#else
  return AsciiLetterBlockPlain(at, letters);
#endif
}

/// Whether the sixteen bytes from `at` are ASCII and none is a line break (CR, LF) or U+0000;
/// if so, `delimiters` gets bit k set where byte k is `delimiter`.
inline bool LineBlockPlain(const unsigned char* at, unsigned char delimiter,
                           std::uint32_t& delimiters) {
  std::uint32_t mask = 0;
  for (unsigned k = 0; k < 16; ++k) {
    if (at[k] >= 0x80 || at[k] == kEndOfText || IsLineBreak(at[k])) return false;
    mask |= std::uint32_t{at[k] == delimiter} << k;
  }
  delimiters = mask;
  return true;
}

inline bool LineBlock(const unsigned char* at, unsigned char delimiter, std::uint32_t& delimiters) {
#if LEXIDRIFT_SSE2
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  const __m128i special = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r')),
                                                    _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n'))),
                                       _mm_cmpeq_epi8(bytes, _mm_setzero_si128()));
  if ((_mm_movemask_epi8(bytes) | _mm_movemask_epi8(special)) != 0) return false;
  delimiters = static_cast<std::uint32_t>(
      _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(delimiter)))));
  return true;
#else
  return LineBlockPlain(at, delimiter, delimiters);
#endif
}

/// The same for sixteen units from `at`, whose bytes then go to `bytes` (sixteen).
inline bool AsciiLetterUnitBlockPlain(const char16_t* at, char* bytes, std::uint32_t& letters) {
  std::uint32_t mask = 0;
  for (unsigned k = 0; k < 16; ++k) {
    if (at[k] == 0 || at[k] >= 0x80) return false;
    mask |= std::uint32_t{IsAsciiLetter(at[k])} << k;
  }
  for (unsigned k = 0; k < 16; ++k) bytes[k] = static_cast<char>(at[k]);
  letters = mask;
  return true;
}

inline bool AsciiLetterUnitBlock(const char16_t* at, char* bytes, std::uint32_t& letters) {
#if LEXIDRIFT_SSE2
  const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 8));
  const __m128i nonAscii = _mm_and_si128(_mm_or_si128(low, high), _mm_set1_epi16(-0x80));
  const __m128i packed = _mm_packus_epi16(low, high);
  if (_mm_movemask_epi8(_mm_cmpeq_epi16(nonAscii, _mm_setzero_si128())) != 0xFFFF ||
      _mm_movemask_epi8(_mm_cmpeq_epi8(packed, _mm_setzero_si128())) != 0) {
    return false;
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes), packed);
  letters = AsciiLetters(packed);
  return true;
#else
  return AsciiLetterUnitBlockPlain(at, bytes, letters);
#endif
}

}  // namespace lexidrift::scan
