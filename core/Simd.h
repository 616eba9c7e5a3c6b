#pragma once

// One switch for every SIMD block of the core: LEXIDRIFT_SSE2 is 1 where SSE2 may be used and
// 0 where the plain loops beside each block run alone (no SSE2, or LEXIDRIFT_SCALAR defined).
#if defined(__SSE2__) && !defined(LEXIDRIFT_SCALAR)
#define LEXIDRIFT_SSE2 1
#include <emmintrin.h>
#else
#define LEXIDRIFT_SSE2 0
#endif
