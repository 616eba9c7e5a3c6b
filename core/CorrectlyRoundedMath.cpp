#include "core/CorrectlyRoundedMath.h"

#include <array>
#include <bit>
#include <cstdint>
#include <limits>

#include "core/CorrectlyRoundedTables.h"
#include "core/Uint128.h"

// The exact products and sums below rely on every operation being rounded on its own: no fused
// multiply-add, which compilers make unasked where the target has one. The core is built with
// contraction off (core/CMakeLists.txt); these say so here too, for builds with flags of their own.
#if defined(__clang__)
#pragma STDC FP_CONTRACT OFF
#elif defined(__GNUC__)
#pragma GCC optimize("fp-contract=off")
#elif defined(_MSC_VER)
#pragma fp_contract(off)
#endif

namespace lexidrift::crmath {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::uint64_t Bits(double x) { return std::bit_cast<std::uint64_t>(x); }
double FromBits(std::uint64_t bits) { return std::bit_cast<double>(bits); }
/// 2^k for -1022 <= k <= 1023.
double Pow2(int k) { return FromBits(static_cast<std::uint64_t>(k + 1023) << 52); }
bool IsNaN(double x) { return x != x; }
double Abs(double x) { return FromBits(Bits(x) & ~(std::uint64_t{1} << 63)); }

// --- Double-double arithmetic: a value hi + lo with |lo| <= ulp(hi)/2 --------------------------

using tables::DD;

/// a + b exactly, when a is 0 or its exponent is at least b's.
DD FastTwoSum(double a, double b) {
  const double s = a + b;
  return {s, b - (s - a)};
}
/// a + b exactly.
DD TwoSum(double a, double b) {
  const double s = a + b;
  const double bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}
/// a split into two halves of 26 bits, for exact products without fused multiply-add.
DD Split(double a) {
  const double c = 134217729.0 * a;  // 2^27 + 1
  const double hi = c - (c - a);
  return {hi, a - hi};
}
/// a b exactly (Dekker), for |a|, |b| well inside the range of doubles.
DD TwoProd(double a, double b) {
  const double p = a * b;
  const DD x = Split(a);
  const DD y = Split(b);
  return {p, ((x.hi * y.hi - p) + x.hi * y.lo + x.lo * y.hi) + x.lo * y.lo};
}
DD TwoSquare(double a) {
  const double p = a * a;
  const DD x = Split(a);
  return {p, ((x.hi * x.hi - p) + 2.0 * x.hi * x.lo) + x.lo * x.lo};
}
/// a b, relative error below 2^-102.
DD Mul(DD a, DD b) {
  DD p = TwoProd(a.hi, b.hi);
  p.lo += a.hi * b.lo + a.lo * b.hi;
  return FastTwoSum(p.hi, p.lo);
}

/// Sets `out` to the rounding of an exact value known to lie within relErr |r.hi| of r.hi + r.lo
/// when every value of that interval rounds to the same double; false otherwise. relErr is a
/// bound with a margin: the few roundings of this test are far below it.
bool Rounds(DD r, double relErr, double& out) {
  const double err = Abs(r.hi) * relErr;
  const double low = r.hi + (r.lo - err);
  const double high = r.hi + (r.lo + err);
  if (low != high) return false;
  out = low;
  return true;
}

using tables::k128ByLn2;
using tables::kExp2Table;
using tables::kInvLn10;
using tables::kInvLn2;
using tables::kLn2By128Hi;
using tables::kLn2By128Lo;
using tables::kLn2Hi;
using tables::kLn2Lo;
using tables::kLogTable;
using tables::LogEntry;

// The fast paths' relative error bounds, with a margin of at least 4 over the worst case the
// error analysis beside each gives.
constexpr double kLogError = 0x1p-66;
constexpr double kExpError = 0x1p-66;
constexpr double kExpm1Error = 0x1p-65;

// --- Fast paths --------------------------------------------------------------------------------

/// log(1 + r) for |r| < 2^-8 given as r.hi + r.lo (|r.lo| <= ulp(r.hi)): the series to r^9,
/// its first two terms in double-double, hi + lo with |lo| < 2^-50 |hi| but not normalised.
/// Relative error below 2^-68.3: the tail r^3 (1/3 - ...)
/// is good to 2^-51 of |r|^3/3 <= 2^-17.6 |r|; dropping r^10 and beyond costs 2^-75.
DD Log1pSeries(DD r) {
  const double x = r.hi;
  const DD square = TwoSquare(x);
  // 1/3 - x/4 + x^2/5 - ... + x^6/9 in Estrin's order (shorter chains than Horner's).
  const double x2 = square.hi;
  const double p = (1.0 / 3 - 0.25 * x) + x2 * (0.2 - x / 6) +
                   (x2 * x2) * ((1.0 / 7 - 0.125 * x) + x2 * (1.0 / 9));
  const double tail = x2 * x * p;
  // r.lo times the derivative 1/(1 + x) = 1 - x + x^2 ..., to 2^-77 of |r|.
  const double low = r.lo * (1.0 - x + square.hi) - 0.5 * square.lo + tail;
  const DD head = FastTwoSum(x, -0.5 * square.hi);
  return {head.hi, head.lo + low};  // |lo| < 2^-50 |hi|, left for the caller to normalise
}

/// log(x + extra) for a positive normal x times 2^scale and |extra| <= ulp(x)/2, with e < 1000
/// below when extra is not 0. x = 2^e m, m in [0.75, 1.5), then m c = 1 + r with c from the table
/// (|r| < 2^-8): log x = e log 2 - log c + log(1 + r), and extra adds extra c 2^-e to r (a
/// value below 2^-52, rounded to 2^-105). Where c is 1 (m within 2^-8 of 1) the result is the
/// series alone, with its relative error; elsewhere |log x| > 2^-9.6 and the constants' errors
/// (2^-95 relative) add nothing that matters.
DD LogFast(double x, int scale, double extra = 0.0) {
  const std::uint64_t bits = Bits(x);
  int e = static_cast<int>(bits >> 52) - 1023 + scale;
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  const auto row = static_cast<std::size_t>(fraction >> 44);
  double m = FromBits(fraction | (std::uint64_t{1023} << 52));
  if (row >= 128) {
    m *= 0.5;
    ++e;
  }
  const LogEntry& entry = kLogTable[row];
  // m c - 1 exactly: m's top 41 bits times c (12 bits) and the other 12 bits times c are exact,
  // and the first is within a factor 2 of 1.
  const double mHigh = FromBits(Bits(m) & ~((std::uint64_t{1} << 12) - 1));
  DD r = TwoSum(mHigh * entry.c - 1.0, (m - mHigh) * entry.c);
  if (extra != 0.0) r.lo += extra * entry.c * Pow2(-e);
  const DD series = Log1pSeries(r);
  if (e == 0) {
    if (entry.c == 1.0) return series;
    const DD b = FastTwoSum(entry.lh, series.hi);  // |lh| > |log(1 + r)|
    return FastTwoSum(b.hi, b.lo + series.lo + entry.ll);
  }
  // |e log 2| >= 0.69 > |lh| (at most 0.29), and so > |log(1 + r)|.
  const DD a = FastTwoSum(e * kLn2Hi, entry.lh);
  const DD b = FastTwoSum(a.hi, series.hi);
  return FastTwoSum(b.hi, a.lo + b.lo + series.lo + (entry.ll + e * kLn2Lo));
}

/// e^r - 1 for |r| < 2^-8.4 given as r.hi + r.lo: the series to r^7, its first two terms in
/// double-double. Relative error below 2^-70: the tail is good to 2^-51 of |r|^3/6, dropping r^8
/// and beyond costs 2^-74.
DD Expm1Series(DD r) {
  const double x = r.hi;
  const DD square = TwoSquare(x);
  double p = 1.0 / 5040;
  p = p * x + 1.0 / 720;
  p = p * x + 1.0 / 120;
  p = p * x + 1.0 / 24;
  p = p * x + 1.0 / 6;
  const double tail = square.hi * x * p;
  // r.lo times the derivative e^x = 1 + x + x^2/2 ...
  const double low = r.lo * (1.0 + x + 0.5 * square.hi) + 0.5 * square.lo + tail;
  const DD head = FastTwoSum(x, 0.5 * square.hi);
  return FastTwoSum(head.hi, head.lo + low);
}

/// x = k log(2)/128 + r with |r| <= log(2)/256 (plus 2^-40), for |x| < 2^11: r to 2^-78 of
/// |k| 2^-60 absolute (log(2)/128 is carried to 87 bits, k log(2)/128's first part is exact and
/// so is the subtraction from x, by Sterbenz's lemma).
struct Reduced {
  int k;
  DD r;
};
Reduced ReduceExp(DD x) {
  constexpr double kRound = 0x1.8p52;  // adding and taking it away rounds to an integer
  const double kd = (x.hi * k128ByLn2 + kRound) - kRound;
  const double first = x.hi - kd * kLn2By128Hi;
  return {static_cast<int>(kd), TwoSum(first, x.lo - kd * kLn2By128Lo)};
}

/// e^x = 2^(k/128) (1 + expm1(r)) as a double-double before the final scaling by 2^(k >> 7),
/// which the caller applies. Relative error below 2^-76.
DD ExpUnscaled(const Reduced& reduced) {
  const DD series = Expm1Series(reduced.r);
  DD sum = FastTwoSum(1.0, series.hi);
  sum.lo += series.lo;
  return Mul(kExp2Table[static_cast<std::size_t>(reduced.k & 127)], sum);
}

// --- The 320-bit path --------------------------------------------------------------------------

// Fixed-point numbers: 6 limbs of 64 bits, little-endian, two's complement, with 320 bits after
// the point (so |v| < 2^63 and steps of 2^-320). Every operation truncates to that grid; the
// functions below lose at most a few hundred of those steps, which leaves them far more precise
// than the hardest-to-round cases of these functions in double precision need (under 2^-130).
constexpr int kLimbs = 6;
constexpr int kFractionBits = 320;
struct Fixed {
  std::array<std::uint64_t, kLimbs> w{};
};

bool IsNegative(const Fixed& a) { return (a.w[kLimbs - 1] >> 63) != 0; }
bool IsZero(const Fixed& a) {
  for (const std::uint64_t limb : a.w) {
    if (limb != 0) return false;
  }
  return true;
}
Fixed Add(const Fixed& a, const Fixed& b) {
  Fixed s;
  unsigned carry = 0;
  for (int i = 0; i < kLimbs; ++i) {
    const Uint128 t = Uint128{a.w[i]} + b.w[i] + carry;
    s.w[i] = static_cast<std::uint64_t>(t);
    carry = static_cast<unsigned>(t >> 64);
  }
  return s;
}
Fixed Negate(const Fixed& a) {
  Fixed n;
  unsigned carry = 1;
  for (int i = 0; i < kLimbs; ++i) {
    const Uint128 t = Uint128{~a.w[i]} + carry;
    n.w[i] = static_cast<std::uint64_t>(t);
    carry = static_cast<unsigned>(t >> 64);
  }
  return n;
}
Fixed Sub(const Fixed& a, const Fixed& b) { return Add(a, Negate(b)); }
Fixed Magnitude(const Fixed& a) { return IsNegative(a) ? Negate(a) : a; }

/// a b, truncated toward zero in magnitude; |a b| < 2^63.
Fixed Mul(const Fixed& a, const Fixed& b) {
  const bool negative = IsNegative(a) != IsNegative(b);
  const Fixed x = Magnitude(a);
  const Fixed y = Magnitude(b);
  std::array<std::uint64_t, std::size_t{2} * kLimbs> product{};
  for (int i = 0; i < kLimbs; ++i) {
    std::uint64_t carry = 0;
    for (int j = 0; j < kLimbs; ++j) {
      const Uint128 t = Uint128{x.w[i]} * y.w[j] + product[i + j] + carry;
      product[i + j] = static_cast<std::uint64_t>(t);
      carry = static_cast<std::uint64_t>(t >> 64);
    }
    product[i + kLimbs] = carry;
  }
  Fixed p;
  for (int i = 0; i < kLimbs; ++i) p.w[i] = product[i + kFractionBits / 64];
  return negative ? Negate(p) : p;
}
/// a / d for an integer d > 0, truncated toward zero in magnitude.
Fixed Div(const Fixed& a, std::uint64_t d) {
  const bool negative = IsNegative(a);
  Fixed q = Magnitude(a);
  Uint128 rest = 0;
  for (int i = kLimbs - 1; i >= 0; --i) {
    const Uint128 t = (rest << 64) | q.w[i];
    q.w[i] = static_cast<std::uint64_t>(t / d);
    rest = t % d;
  }
  return negative ? Negate(q) : q;
}
/// a k for a small integer k (|a k| < 2^63).
Fixed MulInt(const Fixed& a, std::int64_t k) {
  const bool negative = IsNegative(a) != (k < 0);
  Fixed p = Magnitude(a);
  const std::uint64_t m = k < 0 ? 0 - static_cast<std::uint64_t>(k) : static_cast<std::uint64_t>(k);
  std::uint64_t carry = 0;
  for (int i = 0; i < kLimbs; ++i) {
    const Uint128 t = Uint128{p.w[i]} * m + carry;
    p.w[i] = static_cast<std::uint64_t>(t);
    carry = static_cast<std::uint64_t>(t >> 64);
  }
  return negative ? Negate(p) : p;
}
/// a 2^s, arithmetic (flooring) for s < 0; the result must fit.
Fixed Shift(const Fixed& a, int s) {
  Fixed r;
  const std::uint64_t fill = IsNegative(a) ? ~std::uint64_t{0} : 0;
  for (int i = 0; i < kLimbs; ++i) {
    // Bit j of the result is bit j - s of a.
    const int from = i * 64 - s;
    std::uint64_t limb = 0;
    for (int part = 0; part < 2; ++part) {
      const int base = from + part * 64;  // the bits base .. base + 63 of a, placed at offset
      const int index = base >= 0 ? base / 64 : -((-base + 63) / 64);
      const int offset = base - index * 64;
      const std::uint64_t source = index < 0 ? 0 : index >= kLimbs ? fill : a.w[index];
      if (part == 0) {
        limb |= source >> offset;
      } else if (offset != 0) {
        limb |= source << (64 - offset);
      }
      if (offset == 0) break;
    }
    r.w[i] = limb;
  }
  return r;
}
Fixed FromInt(std::int64_t k) {
  Fixed r;
  r.w[kLimbs - 1] = static_cast<std::uint64_t>(k);
  if (k < 0) {
    for (int i = 0; i < kLimbs - 1; ++i) r.w[i] = 0;
  }
  return r;
}
/// A finite double with 2^-320 <= its lowest bit and |x| < 2^62, exactly (bits below the grid
/// are dropped).
Fixed FromDouble(double x) {
  if (x == 0) return Fixed{};
  const std::uint64_t bits = Bits(x);
  const int biased = static_cast<int>((bits >> 52) & 2047);
  std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
  int exponent = biased - 1075;  // x = mantissa 2^exponent
  if (biased == 0) {
    exponent = -1074;
  } else {
    mantissa |= std::uint64_t{1} << 52;
  }
  Fixed r;
  r.w[0] = mantissa;
  r = Shift(r, exponent + kFractionBits);
  return (bits >> 63) != 0 ? Negate(r) : r;
}
/// The double nearest a, for |a| < 2^53 (a guess for the reductions, not a result).
double Approximate(const Fixed& a) {
  const bool negative = IsNegative(a);
  const Fixed m = Magnitude(a);
  double v = 0;
  for (int i = 0; i < kLimbs; ++i) v += static_cast<double>(m.w[i]) * Pow2(64 * i - kFractionBits);
  return negative ? -v : v;
}

/// a 2^e rounded to the nearest double, ties to even, with overflow to infinity and gradual
/// underflow. With `snapTies`, a value within 2^-250 relative of a midpoint between two doubles
/// is taken as that midpoint (for pow, whose results can be midpoints exactly).
double ToDouble(const Fixed& a, int e, bool snapTies = false) {
  const bool negative = IsNegative(a);
  const Fixed m = Magnitude(a);
  int top = kLimbs - 1;
  while (top >= 0 && m.w[top] == 0) --top;
  if (top < 0) return negative ? -0.0 : 0.0;
  const int highBit = top * 64 + (63 - std::countl_zero(m.w[top]));
  const int exponent = highBit - kFractionBits + e;  // of the leading bit
  if (exponent > 1023) return negative ? -kInf : kInf;
  // Keep `keep` bits: 53, fewer below 2^-1022, down to the bit of 2^-1074.
  int keep = exponent >= -1022 ? 53 : 53 - (-1022 - exponent);
  if (keep < 0) return negative ? -0.0 : 0.0;  // below half of 2^-1074
  const int cut = highBit - keep + 1;          // the lowest kept bit of m
  const auto bit = [&m](int j) {
    return j < 0 ? 0u : static_cast<unsigned>((m.w[j / 64] >> (j % 64)) & 1);
  };
  std::uint64_t kept = 0;
  for (int j = highBit; j >= cut; --j) kept = (kept << 1) | bit(j);
  const unsigned half = bit(cut - 1);
  bool below = false;  // any bit under the half bit
  for (int j = cut - 2; j >= 0 && !below; --j) below = bit(j) != 0;
  bool up = half != 0 && (below || (kept & 1) != 0);
  if (snapTies && below) {
    // Within 2^-250 of a midpoint when the bits from cut - 2 down to 250 under the leading one
    // are all 0 after a half bit of 1, or all 1 after a half bit of 0: then it is the midpoint.
    const unsigned other = half != 0 ? 0u : 1u;
    bool nearTie = true;
    for (int j = cut - 2; j >= highBit - 250 && j >= 0 && nearTie; --j) nearTie = bit(j) == other;
    if (nearTie) up = (kept & 1) != 0;
  }
  if (up) ++kept;
  std::uint64_t bits = 0;
  if (keep < 53) {
    bits = kept;  // a multiple of 2^-1074; 2^52 of them is the least normal number
  } else {
    int scale = cut - kFractionBits + e;  // of kept's lowest bit
    if (kept == std::uint64_t{1} << 53) {
      kept >>= 1;
      ++scale;
    }
    const int field = scale + 52 + 1023;
    if (field > 2046) return negative ? -kInf : kInf;
    bits = (static_cast<std::uint64_t>(field) << 52) | (kept & ((std::uint64_t{1} << 52) - 1));
  }
  const double v = FromBits(bits);
  return negative ? -v : v;
}

Fixed One() { return FromInt(1); }

/// 1/d for 1 <= d < 4: Newton's iteration from the double's guess, 53 -> 106 -> 212 -> 424 bits.
Fixed Reciprocal(const Fixed& d) {
  Fixed y = FromDouble(1.0 / Approximate(d));
  for (int i = 0; i < 3; ++i) y = Add(y, Mul(y, Sub(One(), Mul(d, y))));
  return y;
}

/// 2 atanh(t) = log((1 + t)/(1 - t)) for |t| <= 1/3.
Fixed TwiceAtanh(const Fixed& t) {
  const Fixed t2 = Mul(t, t);
  Fixed power = t;
  Fixed sum = t;
  for (std::uint64_t k = 3; !IsZero(power); k += 2) {
    power = Mul(power, t2);
    sum = Add(sum, Div(power, k));
  }
  return Shift(sum, 1);
}

const Fixed& Ln2() {
  static const Fixed ln2 = TwiceAtanh(Div(One(), 3));
  return ln2;
}

/// log(u 2^e) for u in [0.75, 1.5).
Fixed LogSlow(const Fixed& u, int e) {
  const Fixed t = Mul(Sub(u, One()), Reciprocal(Add(u, One())));
  return Add(MulInt(Ln2(), e), TwiceAtanh(t));
}

/// u in [0.75, 1.5) and e with x = u 2^e, for a positive finite x.
Fixed Mantissa(double x, int& e) {
  int scale = 0;
  if (x < 0x1p-1022) {
    x *= 0x1p54;
    scale = -54;
  }
  const std::uint64_t bits = Bits(x);
  e = static_cast<int>(bits >> 52) - 1023 + scale;
  double m = FromBits((bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1023} << 52));
  if (m >= 1.5) {
    m *= 0.5;
    ++e;
  }
  return FromDouble(m);
}

/// e^r - 1 for |r| < 1: the series on r/2^12, then 12 doublings, expm1(2a) = expm1(a)(2 +
/// expm1(a)), which keep the relative precision of small results.
Fixed Expm1Slow(const Fixed& r) {
  constexpr int kHalvings = 12;
  const Fixed s = Shift(r, -kHalvings);
  Fixed term = s;
  Fixed sum = s;
  for (std::uint64_t n = 2; !IsZero(term); ++n) {
    term = Div(Mul(term, s), n);
    sum = Add(sum, term);
  }
  const Fixed two = FromInt(2);
  for (int i = 0; i < kHalvings; ++i) sum = Mul(sum, Add(two, sum));
  return sum;
}

/// e^z as (f, k) with e^z = f 2^k, f in [0.7, 1.5), for |z| < 2^11.
Fixed ExpSlow(const Fixed& z, int& k) {
  constexpr double kRound = 0x1.8p52;
  const double kd = (Approximate(z) * 0x1.71547652b82fep0 + kRound) - kRound;
  k = static_cast<int>(kd);
  return Add(One(), Expm1Slow(Sub(z, MulInt(Ln2(), k))));
}

double LogSlowDouble(double x) {
  int e = 0;
  const Fixed u = Mantissa(x, e);
  return ToDouble(LogSlow(u, e), 0);
}

Fixed Log1pSlowFixed(double x) {
  // 1 + x exactly as u 2^e (to 2^-320 of u: the 1 is below that only when x > 2^320, where it
  // changes log x by less).
  const DD sum = TwoSum(1.0, x);
  int e = 0;
  Fixed u = Mantissa(sum.hi, e);
  if (sum.lo != 0) {
    // sum.lo = sign M 2^(exponent - 52), added in units of 2^e (its bits under 2^-320 dropped).
    const std::uint64_t loBits = Bits(sum.lo);
    const int loExponent = static_cast<int>((loBits >> 52) & 2047) - 1023;
    Fixed lo;
    lo.w[0] = (loBits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    lo = Shift(lo, loExponent - 52 - e + kFractionBits);
    u = (loBits >> 63) != 0 ? Sub(u, lo) : Add(u, lo);
  }
  return LogSlow(u, e);
}

double Log1pSlowDouble(double x) { return ToDouble(Log1pSlowFixed(x), 0); }

double ExpSlowDouble(double x) {
  int k = 0;
  const Fixed f = ExpSlow(FromDouble(x), k);
  return ToDouble(f, k);
}

double Expm1SlowDouble(double x) {
  if (Abs(x) < 0.25) return ToDouble(Expm1Slow(FromDouble(x)), 0);
  int k = 0;
  const Fixed f = ExpSlow(FromDouble(x), k);
  // f 2^k - 1 = (f - 2^-k) 2^k; below 2^-320 of f the 1 no longer counts.
  if (k >= kFractionBits) return ToDouble(f, k);
  if (k >= 0) return ToDouble(Sub(f, Shift(One(), -k)), k);
  return ToDouble(Sub(Shift(f, k), One()), 0);
}

/// x^y = e^(y log x) for a positive finite x and a normal y with |y log x| < 800: y's mantissa
/// (in [0.5, 1)) times log x, scaled by y's exponent, so that nothing overflows on the way.
double PowSlowDouble(double x, double y) {
  int e = 0;
  const Fixed u = Mantissa(x, e);
  const Fixed logX = LogSlow(u, e);
  const std::uint64_t yBits = Bits(y);
  const int yExponent = static_cast<int>((yBits >> 52) & 2047) - 1023;  // y is normal here
  Fixed yMantissa = FromDouble(FromBits((yBits & ((std::uint64_t{1} << 52) - 1)) |
                                        (std::uint64_t{1022} << 52)));  // in [0.5, 1)
  if ((yBits >> 63) != 0) yMantissa = Negate(yMantissa);
  const Fixed z = Shift(Mul(logX, yMantissa), yExponent + 1);
  int k = 0;
  const Fixed f = ExpSlow(z, k);
  return ToDouble(f, k, true);
}

/// log(1 + x) for 2^-60 <= |x|, x > -1, finite, to kLogError.
DD Log1pApprox(double x) {
  if (Abs(x) < 0x1p-8) return Log1pSeries({x, 0.0});
  if (x >= -0.25 && x < 0.4375) {
    // 1 + x in [0.75, 1.4375] (rounded too: 1.5 would be a row of m/2): its row of the table, then
    // r = (1 + x) c - 1 = (c - 1) + x c without forming 1 + x: with x's top 41 bits, (c - 1) + x c
    // is a multiple of 2^-52 ulp(x) below 2^-8, so exact; the rest of x times c is exact too.
    // |result| > 2^-8.1.
    const std::size_t row = static_cast<std::size_t>((Bits(1.0 + x) >> 44) & 255);
    const LogEntry& entry = kLogTable[row];
    const double xHigh = FromBits(Bits(x) & ~((std::uint64_t{1} << 12) - 1));
    const DD r = TwoSum((entry.c - 1.0) + xHigh * entry.c, (x - xHigh) * entry.c);
    const DD series = Log1pSeries(r);
    if (entry.c == 1.0) return series;
    const DD b = FastTwoSum(entry.lh, series.hi);  // |lh| > |log(1 + r)|
    return FastTwoSum(b.hi, b.lo + series.lo + entry.ll);
  }
  // log(a + b) for 1 + x = a + b exactly; |result| > 2^-8.1.
  const DD sum = TwoSum(1.0, x);
  if (sum.hi < 0x1p999) return LogFast(sum.hi, 0, sum.lo);
  // log a + b/a: |b/a| < 2^-53, so the next term is below 2^-107.
  const DD l = LogFast(sum.hi, 0);
  return FastTwoSum(l.hi, l.lo + sum.lo / sum.hi);
}

/// x^2 (-1/2 + x/3 - x^2/4 + ... + x^6/8), the series of log(1 + x) - x to x^8 in doubles alone:
/// good to 2^-51.4 of itself, and dropping x^9 and beyond costs 2^-64 of |x| for |x| < 2^-8.
double Log1pTailQuick(double x) {
  const double x2 = x * x;
  const double q = (-0.5 + x * (1.0 / 3)) + x2 * (-0.25 + x * 0.2) +
                   (x2 * x2) * ((-1.0 / 6 + x * (1.0 / 7)) + x2 * -0.125);
  return x2 * q;
}

/// log(1 + x) in doubles but for one exact sum, to kLog1pQuickError, where that decides the
/// rounding (seven calls in eight): for 2^-60 <= |x| < 2^-8 as x + the tail (the tail is below
/// 2^-9 |x|, so its 2^-51.4 is 2^-60.4 of the result), and for -1/4 <= x < 7/16 as -log c +
/// log(1 + r) with r from the table exactly as in Log1pApprox (|result| > 2^-9.6 and > 2.9 |r|:
/// the tail's error is below 2^-70, r's low part is kept to first order). False elsewhere, or
/// where the bound does not decide.
constexpr double kLog1pQuickError = 0x1p-57;
DD Log1pQuickApprox(double x) {
  if (Abs(x) < 0x1p-8) return FastTwoSum(x, Log1pTailQuick(x));
  const std::size_t row = static_cast<std::size_t>((Bits(1.0 + x) >> 44) & 255);
  const LogEntry& entry = kLogTable[row];
  const double xHigh = FromBits(Bits(x) & ~((std::uint64_t{1} << 12) - 1));
  const DD r = TwoSum((entry.c - 1.0) + xHigh * entry.c, (x - xHigh) * entry.c);
  const DD head = FastTwoSum(entry.lh, r.hi);  // |lh| > |r|; lh is 0 only for |x| < 2^-8
  return {head.hi, head.lo + (entry.ll + (r.lo * (1.0 - r.hi) + Log1pTailQuick(r.hi)))};
}
bool InLog1pQuickRange(double x) { return x >= -0.25 && x < 0.4375; }

/// e^x for -670 < x < 709 (the low part stays exact when scaled), to kExpError.
DD ExpApprox(double x) {
  const Reduced reduced = ReduceExp({x, 0.0});
  const DD r = ExpUnscaled(reduced);
  const double scale = Pow2(reduced.k >> 7);
  return {r.hi * scale, r.lo * scale};
}

/// e^x - 1 for 2^-60 <= |x|, -40 <= x < 709, to kExpm1Error.
DD Expm1Approx(double x) {
  const Reduced reduced = ReduceExp({x, 0.0});
  // |x| <= log(2)/256: the series on x itself, with its relative error.
  if (reduced.k == 0) return Expm1Series({x, 0.0});
  // Otherwise |result| > 2^-8.6 and e^x/|e^x - 1| < 2^8.6, so 2^-76 of e^x is below 2^-67.4
  // of the result.
  DD r = ExpUnscaled(reduced);
  const double scale = Pow2(reduced.k >> 7);
  r = {r.hi * scale, r.lo * scale};
  const DD shifted = TwoSum(r.hi, -1.0);
  return FastTwoSum(shifted.hi, shifted.lo + r.lo);
}

bool IsInteger(double y) {
  if (Abs(y) >= 0x1p52) return true;
  const double t = (Abs(y) + 0x1p52) - 0x1p52;  // rounds |y| to an integer
  return t == Abs(y);
}
bool IsOddInteger(double y) {
  if (Abs(y) >= 0x1p53 || !IsInteger(y)) return false;
  return (static_cast<std::uint64_t>(Abs(y)) & 1) != 0;
}

/// A positive finite x as a normal double times 2^scale, as LogFast takes it.
struct Normalised {
  double normal;
  int scale;
};
Normalised Normalise(double x) {
  if (x < 0x1p-1022) return {x * 0x1p54, -54};
  return {x, 0};
}

/// The logarithms' results where x is not positive and finite: true with `out` set.
bool LogOutsidePositives(double x, double& out) {
  if (IsNaN(x) || x == kInf) {
    out = x;
  } else if (x < 0) {
    out = kNaN;
  } else if (x == 0) {
    out = -kInf;
  } else {
    return false;
  }
  return true;
}

/// x^y for a positive finite x and a finite y not 0.
double PowPositive(double x, double y) {
  if (x == 1.0) return 1.0;
  const auto [normal, scale] = Normalise(x);
  const DD logX = LogFast(normal, scale);
  // Far outside the range of doubles: overflow or underflow without more work.
  const double estimate = logX.hi * y;
  if (estimate > 800) return kInf;
  if (estimate < -800) return 0.0;
  // |y log x| < 2^-60: e^(y log x) rounds to 1 (1 - 2^-54 and 1 + 2^-53 are the midpoints).
  if (Abs(estimate) < 0x1p-60) return 1.0;
  DD z = TwoProd(logX.hi, y);
  z = FastTwoSum(z.hi, z.lo + logX.lo * y);
  // The error of z (2^-68 of it) becomes that relative error of the result, on top of exp's.
  // Above 2^-966 the low part stays exact when scaled.
  if (z.hi > -670 && z.hi < 709) {
    const Reduced reduced = ReduceExp(z);
    DD r = ExpUnscaled(reduced);
    const double scaleBy = Pow2(reduced.k >> 7);
    r = {r.hi * scaleBy, r.lo * scaleBy};
    double out = 0;
    if (Rounds(r, kExpError + 0x1p-66 * Abs(z.hi), out)) return out;
  }
  return PowSlowDouble(x, y);
}

}  // namespace

double Log(double x) {
  if (double special = 0; LogOutsidePositives(x, special)) return special;
  const auto [y, scale] = Normalise(x);
  double out = 0;
  if (Rounds(LogFast(y, scale), kLogError, out)) return out;
  return LogSlowDouble(x);
}

double Log2(double x) {
  if (double special = 0; LogOutsidePositives(x, special)) return special;
  const auto [y, scale] = Normalise(x);
  const std::uint64_t bits = Bits(y);
  if ((bits & ((std::uint64_t{1} << 52) - 1)) == 0) {
    return static_cast<double>(static_cast<int>(bits >> 52) - 1023 + scale);
  }
  double out = 0;
  if (Rounds(Mul(LogFast(y, scale), kInvLn2), kLogError, out)) return out;
  int e = 0;
  const Fixed u = Mantissa(x, e);
  // 1/log 2 from the same series: log2 x = log x / log 2.
  static const Fixed invLn2 = [] {
    const Fixed& ln2 = Ln2();
    return Shift(Reciprocal(Shift(ln2, 1)), 1);  // 2 log 2 is in [1, 4)
  }();
  return ToDouble(Mul(LogSlow(u, e), invLn2), 0);
}

double Log10(double x) {
  if (double special = 0; LogOutsidePositives(x, special)) return special;
  const auto [y, scale] = Normalise(x);
  double out = 0;
  if (Rounds(Mul(LogFast(y, scale), kInvLn10), kLogError, out)) return out;
  int e = 0;
  const Fixed u = Mantissa(x, e);
  static const Fixed invLn10 = [] {
    int tenE = 0;
    const Fixed ten = Mantissa(10.0, tenE);  // 10 = 1.25 2^3
    const Fixed ln10 = LogSlow(ten, tenE);   // in [2, 4)
    return Shift(Reciprocal(Shift(ln10, -1)), -1);
  }();
  return ToDouble(Mul(LogSlow(u, e), invLn10), 0);
}

double Log1p(double x) {
  // Below 2^-60, x - x^2/2 + ... rounds to x.
  if (Abs(x) < 0x1p-60) return x;
  if (!(x > -1.0 && x < kInf)) return IsNaN(x) || x == kInf ? x : x == -1.0 ? -kInf : kNaN;
  double out = 0;
  if (InLog1pQuickRange(x) && Rounds(Log1pQuickApprox(x), kLog1pQuickError, out)) return out;
  if (Rounds(Log1pApprox(x), kLogError, out)) return out;
  return Log1pSlowDouble(x);
}

double Exp(double x) {
  if (IsNaN(x)) return x;
  if (x > 710.0) return kInf;
  if (x < -746.0) return 0.0;
  if (Abs(x) < 0x1p-60) return 1.0 + x;  // 1 + x + x^2/2 rounds as 1 + x
  double out = 0;
  if (x > -670.0 && x < 709.0 && Rounds(ExpApprox(x), kExpError, out)) return out;
  return ExpSlowDouble(x);
}

double Expm1(double x) {
  if (IsNaN(x)) return x;
  if (x > 710.0) return kInf;
  if (x < -40.0) return -1.0;  // e^x < 2^-57: -1 + e^x rounds to -1
  if (Abs(x) < 0x1p-60) return x;
  double out = 0;
  if (x < 709.0 && Rounds(Expm1Approx(x), kExpm1Error, out)) return out;
  return Expm1SlowDouble(x);
}

double Pow(double x, double y) {
  if (y == 0) return 1.0;
  if (x == 1.0) return 1.0;
  if (IsNaN(x) || IsNaN(y)) return x + y;
  const bool yOdd = IsOddInteger(y);
  if (x == 0) {
    if (y < 0) return yOdd ? 1.0 / x : kInf;
    return yOdd ? x : 0.0;
  }
  const double ax = Abs(x);
  if (Abs(y) == kInf) {
    if (ax == 1.0) return 1.0;
    return (ax < 1.0) == (y < 0) ? kInf : 0.0;
  }
  if (ax == kInf) {
    const bool negative = x < 0 && yOdd;
    const double magnitude = y < 0 ? 0.0 : kInf;
    return negative ? -magnitude : magnitude;
  }
  if (x < 0) {
    if (!IsInteger(y)) return kNaN;
    const double magnitude = PowPositive(ax, y);
    return yOdd ? -magnitude : magnitude;
  }
  return PowPositive(x, y);
}

namespace detail {

Approximation FastLog(double x) {
  const DD r = LogFast(x, 0);
  return {r.hi, r.lo, kLogError};
}
Approximation FastLog1p(double x) {
  const DD r = Log1pApprox(x);
  return {r.hi, r.lo, kLogError};
}
Approximation QuickLog1p(double x) {
  const DD r = Log1pQuickApprox(x);
  return {r.hi, r.lo, kLog1pQuickError};
}
Approximation FastExp(double x) {
  const DD r = ExpApprox(x);
  return {r.hi, r.lo, kExpError};
}
Approximation FastExpm1(double x) {
  const DD r = Expm1Approx(x);
  return {r.hi, r.lo, kExpm1Error};
}

}  // namespace detail

}  // namespace lexidrift::crmath
