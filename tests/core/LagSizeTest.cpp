#include "lexidrift/LagSize.h"

#include <gtest/gtest.h>

namespace lexidrift {
namespace {

TEST(ReadLagSize, ReadsTextsAsTheFieldDoes) {
  struct Case {
    const char* text;
    std::int32_t value;
  } const cases[] = {
      {"100", 100},
      {"+100", 100},
      {"-7", -7},
      {"   42", 42},  // leading spaces skipped
      {"42 ", 0},     // a trailing space is not
      {"0042", 42},   // leading zeros
      {"", 0},
      {" ", 0},
      {"+", 0},
      {"+-1", 0},  // one sign at most
      {"1.5", 0},
      {"1,5", 0},
      {"12a", 0},
      {"2147483647", 2147483647},
      {"2147483648", 0},  // out of range
      {"-2147483648", INT32_MIN},
      {"-2147483649", 0},
      {"99999999999999999999", 0},
      {"$10", 16},
      {"x1F", 31},
      {"X1f", 31},
      {"0x10", 16},
      {"0XfF", 255},
      {"-$10", -16},
      {"$FFFFFFFF", -1},  // eight digits are a 32-bit pattern
      {"$7FFFFFFF", 2147483647},
      {"$80000000", INT32_MIN},
      {"$100000000", 0},  // nine digits
      {"$", 0},
      {"0x", 0},
      {"$G", 0},
      {" -0x0A", -10},
      {"00x10", 0},
      {"\xC2\xA0"
       "5",
       0},  // a no-break space is not a space
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadLagSize(c.text), c.value) << "text \"" << c.text << '"';
  }
}

}  // namespace
}  // namespace lexidrift
