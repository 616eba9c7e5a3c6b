#pragma once

#include <cstdint>
#include <string_view>

namespace lexidrift {

/// Reads a lag-size text as a signed 32-bit integer: leading spaces, at most one sign, then
/// decimal digits in range, or up to eight hexadecimal digits behind "$", "x", "X", "0x" or "0X"
/// taken as a 32-bit pattern. Anything else, an empty text and trailing spaces included, reads 0.
std::int32_t ReadLagSize(std::string_view text);

}  // namespace lexidrift
