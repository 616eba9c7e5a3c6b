// Reads arbitrary lag texts and compares ReadLagSize with the rule spelled out plainly here:
// leading spaces, at most one sign, then decimal digits in the signed 32-bit range, or one to
// eight hexadecimal digits behind "$", "x", "X", "0x" or "0X" taken as a 32-bit pattern.
// Anything else reads 0.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/FuzzCheck.h"
#include "lexidrift/LagSize.h"

namespace {

bool AllOf(std::string_view digits, int (*isDigit)(int)) {
  if (digits.empty()) return false;
  for (const char c : digits) {
    if (!isDigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

int IsDecimal(int c) { return c >= '0' && c <= '9'; }
int IsHex(int c) { return IsDecimal(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

std::int32_t ReferenceLagSize(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return 0;
  std::string_view rest = text.substr(first);
  bool negative = false;
  if (rest.starts_with('+') || rest.starts_with('-')) {
    negative = rest.front() == '-';
    rest.remove_prefix(1);
  }
  for (const std::string_view prefix : {"0x", "0X", "$", "x", "X"}) {
    if (!rest.starts_with(prefix)) continue;
    const std::string_view digits = rest.substr(prefix.size());
    if (digits.size() > 8 || !AllOf(digits, IsHex)) return 0;
    std::uint32_t pattern =
        static_cast<std::uint32_t>(std::stoul(std::string(digits), nullptr, 16));
    if (negative) pattern = ~pattern + 1;
    return static_cast<std::int32_t>(pattern);
  }
  if (!AllOf(rest, IsDecimal)) return 0;
  const std::size_t nonZero = rest.find_first_not_of('0');
  const std::string_view significant =
      nonZero == std::string_view::npos ? std::string_view("0") : rest.substr(nonZero);
  if (significant.size() > 10) return 0;
  const std::int64_t magnitude = std::stoll(std::string(significant));
  const std::int64_t value = negative ? -magnitude : magnitude;
  if (value < INT32_MIN || value > INT32_MAX) return 0;
  return static_cast<std::int32_t>(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::int32_t read = lexidrift::ReadLagSize(text);
  const std::int32_t expected = ReferenceLagSize(text);
  if (read != expected) {
    std::fprintf(stderr, "\"%.*s\" reads %d, expected %d\n", static_cast<int>(size), text.data(),
                 read, expected);
  }
  FUZZ_CHECK(read == expected);
  return 0;
}
