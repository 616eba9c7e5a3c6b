#pragma once

namespace lexidrift {

/// Unsigned 128-bit integers, which GCC and Clang give on 64-bit targets: the exact product of
/// two 64-bit numbers.
__extension__ typedef unsigned __int128 Uint128;

}  // namespace lexidrift
