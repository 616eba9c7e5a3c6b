// The core's correctly rounded functions give the bits MPFR's correctly rounded results hash to
// (see FunctionBits.h): built and run on every platform, under wine too.

#include <gtest/gtest.h>

#include <cstdint>

#include "core/CorrectlyRoundedMath.h"
#include "tests/math/FunctionBits.h"

namespace lexidrift::test {
namespace {

double Ours(BitsFunction f, BitsArgument a) {
  switch (f) {
    case BitsFunction::Log:
      return crmath::Log(a.x);
    case BitsFunction::Log1p:
      return crmath::Log1p(a.x);
    case BitsFunction::Log2:
      return crmath::Log2(a.x);
    case BitsFunction::Log10:
      return crmath::Log10(a.x);
    case BitsFunction::Exp:
      return crmath::Exp(a.x);
    case BitsFunction::Expm1:
      return crmath::Expm1(a.x);
    case BitsFunction::Pow:
      return crmath::Pow(a.x, a.y);
  }
  return 0.0;
}

TEST(FunctionBits, TheCoresFunctionsGiveMpfrsCorrectlyRoundedBitsOnThisPlatform) {
  std::uint64_t hash = kFoldStart;
  for (const BitsFunction f : kBitsFunctions) {
    for (int i = 0; i < kFunctionBitsCount; ++i)
      hash = FoldBits(hash, Ours(f, BitsArgumentOf(f, i)));
  }
  EXPECT_EQ(hash, kFunctionBitsHash);
}

}  // namespace
}  // namespace lexidrift::test
