#pragma once

namespace lexidrift::crmath {

// The elementary functions the measures use, correctly rounded: each returns the exact value
// rounded to the nearest double (ties to even), so that a measure is the same bits with any
// compiler and C library. Standard C++ and IEEE doubles only; no call reaches the platform's
// libm. A fast double-double evaluation answers nearly every call; where its error bound does
// not decide the rounding, a 320-bit evaluation does. Special values follow C's <cmath>
// (NaN in, NaN out; log of a negative number NaN, log(0) -inf, exp overflow +inf).

/// The natural logarithm.
double Log(double x);
/// log(1 + x), accurate for x near 0.
double Log1p(double x);
/// The base-2 logarithm; exact for powers of 2.
double Log2(double x);
/// The base-10 logarithm.
double Log10(double x);
/// e^x.
double Exp(double x);
/// e^x - 1, accurate for x near 0.
double Expm1(double x);
/// x^y with C's special cases (a negative x only with an integer y).
double Pow(double x, double y);

namespace detail {
/// A fast path's double-double value and the relative error bound it is trusted to; for the
/// tests, which hold the bound to the exact value. Domains: FastLog a positive normal x;
/// FastLog1p 2^-60 <= |x|, x > -1; FastExp -670 < x < 709; FastExpm1 2^-60 <= |x|, -40 <= x < 709.
struct Approximation {
  double hi;
  double lo;
  double relativeError;
};
Approximation FastLog(double x);
Approximation FastLog1p(double x);
/// log1p's first, quicker try (in doubles but for one exact sum): 2^-60 <= |x|, -1/4 <= x < 7/16.
Approximation QuickLog1p(double x);
Approximation FastExp(double x);
Approximation FastExpm1(double x);
}  // namespace detail

}  // namespace lexidrift::crmath
