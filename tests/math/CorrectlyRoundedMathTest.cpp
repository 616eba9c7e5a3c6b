// The core's own elementary functions against MPFR: every result must be the exact value rounded
// to the nearest double, on seeded random arguments over each function's whole range, the
// integers the measures take, the arguments where the fast path cannot decide the rounding, and
// the exact and midpoint results of pow.

#include <gtest/gtest.h>
#include <mpfr.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/CorrectlyRoundedMath.h"
#include "core/CorrectlyRoundedTables.h"
#include "tests/math/FunctionBits.h"
#include "tests/support/SeededRandom.h"

namespace lexidrift::crmath {
namespace {

std::string Hex(double x) {
  char text[40];
  std::snprintf(text, sizeof text, "%a", x);
  return text;
}

bool SameBits(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b) ||
         (std::isnan(a) && std::isnan(b));
}

/// MPFR's correctly rounded double for f(x) (or f(x, y)), with double's exponent range so that
/// results in the subnormal range round as doubles do.
class Reference {
 public:
  Reference() {
    mpfr_init2(x_, 53);
    mpfr_init2(y_, 53);
    mpfr_init2(r_, 53);
  }
  ~Reference() {
    mpfr_clear(x_);
    mpfr_clear(y_);
    mpfr_clear(r_);
  }
  Reference(const Reference&) = delete;
  Reference& operator=(const Reference&) = delete;

  using Unary = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);
  using Binary = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_srcptr, mpfr_rnd_t);
  double operator()(Unary f, double x) {
    return Rounded([&] { return f(r_, Set(x_, x), MPFR_RNDN); });
  }
  double operator()(Binary f, double x, double y) {
    return Rounded([&] { return f(r_, Set(x_, x), Set(y_, y), MPFR_RNDN); });
  }

 private:
  static mpfr_ptr Set(mpfr_ptr v, double d) {
    mpfr_set_d(v, d, MPFR_RNDN);
    return v;
  }
  template <typename F>
  double Rounded(F&& f) {
    const mpfr_exp_t emin = mpfr_get_emin();
    const mpfr_exp_t emax = mpfr_get_emax();
    mpfr_set_emin(-1073);
    mpfr_set_emax(1024);
    int inexact = f();
    inexact = mpfr_check_range(r_, inexact, MPFR_RNDN);
    mpfr_subnormalize(r_, inexact, MPFR_RNDN);
    const double d = mpfr_get_d(r_, MPFR_RNDN);
    mpfr_set_emin(emin);
    mpfr_set_emax(emax);
    return d;
  }
  mpfr_t x_;
  mpfr_t y_;
  mpfr_t r_;
};

constexpr double kHuge = std::numeric_limits<double>::infinity();

struct UnaryCase {
  const char* name;
  double (*ours)(double);
  Reference::Unary mpfr;
};

const UnaryCase kUnary[] = {
    {"Log", Log, mpfr_log},       {"Log1p", Log1p, mpfr_log1p}, {"Log2", Log2, mpfr_log2},
    {"Log10", Log10, mpfr_log10}, {"Exp", Exp, mpfr_exp},       {"Expm1", Expm1, mpfr_expm1},
};

/// A double whose bits are uniform between those of `low` and `high` (both positive): uniform in
/// the exponent, so that every binade is tried as often.
double Between(std::mt19937_64& random, double low, double high) {
  const auto a = std::bit_cast<std::uint64_t>(low);
  const auto b = std::bit_cast<std::uint64_t>(high);
  return std::bit_cast<double>(std::uniform_int_distribution<std::uint64_t>(a, b)(random));
}

/// Arguments for each function: its domain from end to end, signs included, and where it is
/// hardest (near 1 for the logarithms, near 0 for log1p and expm1).
std::vector<double> Arguments(const std::string& name, std::mt19937_64& random, int count) {
  std::vector<double> xs;
  const double min = 0x1p-1074;
  const double max = std::numeric_limits<double>::max();
  for (int i = 0; i < count; ++i) {
    const int kind = i % 4;
    double x = 0;
    if (name == "Log" || name == "Log2" || name == "Log10") {
      x = kind == 0   ? Between(random, min, max)
          : kind == 1 ? Between(random, 0.5, 2.0)
          : kind == 2 ? 1.0 + Between(random, 0x1p-60, 0x1p-6) * (random() % 2 ? 1 : -0.5)
                      : Between(random, 1.0, 1e7);
    } else if (name == "Log1p") {
      const double s = random() % 2 ? 1.0 : -1.0;
      x = kind == 0   ? Between(random, min, max)
          : kind == 1 ? s * Between(random, 0x1p-62, 0x1p-6)
          : kind == 2 ? -Between(random, 0x1p-40, 1.0 - 0x1p-53)
                      : s * Between(random, 0x1p-8, 0.5);
    } else if (name == "Exp") {
      x = kind == 0   ? std::uniform_real_distribution<double>(-746, 710)(random)
          : kind == 1 ? (random() % 2 ? 1 : -1) * Between(random, 0x1p-62, 1.0)
          : kind == 2 ? std::uniform_real_distribution<double>(-746, -700)(random)
                      : std::uniform_real_distribution<double>(-10, 10)(random);
    } else {  // Expm1
      const double s = random() % 2 ? 1.0 : -1.0;
      x = kind == 0   ? std::uniform_real_distribution<double>(-45, 710)(random)
          : kind == 1 ? s * Between(random, 0x1p-62, 0x1p-7)
          : kind == 2 ? s * Between(random, 0x1p-9, 2.0)
                      : -Between(random, 0x1p-30, 40.0);
    }
    xs.push_back(x);
  }
  return xs;
}

TEST(CorrectlyRoundedMath, EveryResultIsTheExactValueRoundedOnRandomArguments) {
  Reference reference;
  test::SeededRandom random;
  for (const UnaryCase& f : kUnary) {
    SCOPED_TRACE(f.name);
    int wrong = 0;
    for (const double x : Arguments(f.name, random, 400000)) {
      const double ours = f.ours(x);
      const double exact = reference(f.mpfr, x);
      if (!SameBits(ours, exact) && ++wrong <= 10) {
        ADD_FAILURE() << f.name << "(" << Hex(x) << ") = " << Hex(ours) << ", exactly rounded "
                      << Hex(exact);
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(CorrectlyRoundedMath, EveryResultIsTheExactValueRoundedOnTheIntegersTheMeasuresTake) {
  // ln N, ln V, log2 and the rest of the integers a text's counts give; log1p(-f/(N - k)) of
  // HD-D, and e^-x of its sums.
  Reference reference;
  for (const UnaryCase& f : kUnary) {
    SCOPED_TRACE(f.name);
    int wrong = 0;
    for (int i = 2; i <= 200000; ++i) {
      double x = i;
      if (std::string(f.name) == "Log1p") x = -1.0 / i;
      if (std::string(f.name) == "Exp" || std::string(f.name) == "Expm1") x = -i / 256.0;
      const double ours = f.ours(x);
      const double exact = reference(f.mpfr, x);
      if (!SameBits(ours, exact) && ++wrong <= 10) {
        ADD_FAILURE() << f.name << "(" << Hex(x) << ") = " << Hex(ours) << ", exactly rounded "
                      << Hex(exact);
      }
    }
    EXPECT_EQ(wrong, 0);
  }
  test::SeededRandom random;
  int wrong = 0;
  for (int i = 0; i < 200000; ++i) {
    const std::uint64_t n = 1 + random() % 2000000;
    const std::uint64_t f = 1 + random() % n;
    const double x = -static_cast<double>(f) / static_cast<double>(n + random() % 50);
    if (!SameBits(Log1p(x), reference(mpfr_log1p, x)) && ++wrong <= 10) {
      ADD_FAILURE() << "Log1p(" << Hex(x) << ")";
    }
  }
  EXPECT_EQ(wrong, 0);
}

/// Arguments whose results lie extremely close to a midpoint between two doubles, where a wrong
/// rounding shows first: near powers of two the series' next term decides, e.g. log1p(2^-53) =
/// 2^-53 - 2^-107 + 2^-161/3, just above the midpoint 2^-53 - 2^-107 (and e^(2^-k), 1 + 2^-k
/// for the logarithms, the same with one more bit set, and both signs).
TEST(CorrectlyRoundedMath, EveryResultIsTheExactValueRoundedNearPowersOfTwo) {
  Reference reference;
  std::vector<double> near;
  for (int k = 1; k <= 80; ++k) {
    for (int j = k + 1; j <= k + 60; j += 7) {
      for (const double x : {std::ldexp(1.0, -k), std::ldexp(1.0, -k) + std::ldexp(1.0, -j),
                             std::ldexp(1.0, -k) - std::ldexp(1.0, -j)}) {
        near.push_back(x);
        near.push_back(-x);
      }
    }
  }
  for (const UnaryCase& f : kUnary) {
    SCOPED_TRACE(f.name);
    const bool logarithm = f.mpfr == mpfr_log || f.mpfr == mpfr_log2 || f.mpfr == mpfr_log10;
    int wrong = 0;
    for (const double t : near) {
      // The logarithms at 1 + t, 2 + t and 1/2 + t/4: around 1 and powers of two.
      for (const double x : logarithm ? std::vector<double>{1 + t, 2 + 2 * t, 0.5 + t / 4}
                                      : std::vector<double>{t}) {
        const double ours = f.ours(x);
        const double exact = reference(f.mpfr, x);
        if (!SameBits(ours, exact) && ++wrong <= 10) {
          ADD_FAILURE() << f.name << "(" << Hex(x) << ") = " << Hex(ours) << ", exactly rounded "
                        << Hex(exact);
        }
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

/// The edges where the evaluation changes course (a table row, the series' range, the fast
/// paths' limits, overflow and underflow), and the 40 doubles on either side of each.
TEST(CorrectlyRoundedMath, EveryResultIsTheExactValueRoundedAtTheEdgesOfEachPath) {
  std::vector<double> logEdges = {
      0x1p-1074, 0x1p-1022, 0.5, 0.75, 1.0, 1.5, 2.0, 10.0, std::numeric_limits<double>::max()};
  std::vector<double> log1pEdges = {-1.0 + 0x1p-53, -0.5,   -0.25, 0x1p-60, -0x1p-60, 0x1p-8,
                                    -0x1p-8,        0.4375, 0.5,   1.0,     0x1p52,   0x1p999};
  for (int i = 1; i < 256; ++i) {
    logEdges.push_back(1.0 + i / 256.0);  // the rows' bounds
    logEdges.push_back(0.5 + i / 512.0);
    log1pEdges.push_back(i / 256.0);
    log1pEdges.push_back(-i / 512.0);
  }
  std::vector<double> expEdges = {0x1p-60, -0x1p-60, -40.0,  -670.0, -708.0, -745.0,
                                  -746.0,  709.0,    709.75, 710.0,  0.25,   -0.25};
  for (int j = -8; j <= 8; ++j) expEdges.push_back((j + 0.5) * 0x1.62e42fefa39efp-1 / 128);
  struct Edges {
    const UnaryCase& f;
    const std::vector<double>& at;
  };
  const Edges kEdges[] = {{kUnary[0], logEdges}, {kUnary[1], log1pEdges}, {kUnary[2], logEdges},
                          {kUnary[3], logEdges}, {kUnary[4], expEdges},   {kUnary[5], expEdges}};
  Reference reference;
  for (const Edges& e : kEdges) {
    SCOPED_TRACE(e.f.name);
    int wrong = 0;
    for (const double edge : e.at) {
      double x = edge;
      for (int step = 0; step < 40; ++step) x = std::nextafter(x, -kHuge);
      for (int step = 0; step <= 80; ++step, x = std::nextafter(x, kHuge)) {
        const double ours = e.f.ours(x);
        const double exact = reference(e.f.mpfr, x);
        if (!SameBits(ours, exact) && ++wrong <= 10) {
          ADD_FAILURE() << e.f.name << "(" << Hex(x) << ") = " << Hex(ours) << ", exactly rounded "
                        << Hex(exact);
        }
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

/// The fast paths' error bounds hold: on arguments from end to end, each double-double is within
/// a quarter of its bound of the exact value (MPFR at 300 bits), so the bound has room to spare.
TEST(CorrectlyRoundedMath, TheFastPathsStayWellInsideTheirErrorBounds) {
  struct Fast {
    const char* name;
    detail::Approximation (*fast)(double);
    Reference::Unary mpfr;
    const char* arguments;  // the function whose arguments suit it
  };
  const Fast kFast[] = {
      {"FastLog", detail::FastLog, mpfr_log, "Log"},
      {"FastLog1p", detail::FastLog1p, mpfr_log1p, "Log1p"},
      {"QuickLog1p", detail::QuickLog1p, mpfr_log1p, "QuickLog1p"},
      {"FastExp", detail::FastExp, mpfr_exp, "Exp"},
      {"FastExpm1", detail::FastExpm1, mpfr_expm1, "Expm1"},
  };
  test::SeededRandom random;
  mpfr_t x, exact, approx;
  mpfr_inits2(300, x, exact, approx, static_cast<mpfr_ptr>(nullptr));
  for (const Fast& f : kFast) {
    SCOPED_TRACE(f.name);
    double worst = 0;
    double worstAt = 0;
    double bound = 0;
    const bool quick = f.arguments == std::string("QuickLog1p");
    for (const double a : Arguments(quick ? "Log1p" : f.arguments, random, 400000)) {
      if (quick && !(a >= -0.25 && a < 0.4375)) continue;
      const bool inDomain =
          f.arguments == std::string("Log")              ? a >= 0x1p-1022
          : f.arguments == std::string("Log1p") || quick ? std::fabs(a) >= 0x1p-60 && a > -1
          : f.arguments == std::string("Exp")            ? a > -670 && a < 709
                                              : std::fabs(a) >= 0x1p-60 && a >= -40 && a < 709;
      if (!inDomain) continue;
      const detail::Approximation r = f.fast(a);
      bound = r.relativeError;
      mpfr_set_d(x, a, MPFR_RNDN);
      f.mpfr(exact, x, MPFR_RNDN);
      mpfr_set_d(approx, r.hi, MPFR_RNDN);
      mpfr_add_d(approx, approx, r.lo, MPFR_RNDN);
      mpfr_sub(approx, approx, exact, MPFR_RNDN);
      mpfr_div(approx, approx, exact, MPFR_RNDN);
      const double error = std::fabs(mpfr_get_d(approx, MPFR_RNDN));
      if (error > worst) {
        worst = error;
        worstAt = a;
      }
    }
    EXPECT_LT(worst, bound / 4) << "at " << Hex(worstAt) << ": 2^" << std::log2(worst);
    std::printf("%s: worst relative error 2^%.2f at %s, bound 2^%.0f\n", f.name, std::log2(worst),
                Hex(worstAt).c_str(), std::log2(bound));
  }
  mpfr_clears(x, exact, approx, static_cast<mpfr_ptr>(nullptr));
}

/// Where the fast path's bound does not decide, the 320-bit path does: arguments found by
/// trying many and keeping those whose double-double interval straddles a rounding boundary.
TEST(CorrectlyRoundedMath, TheSlowPathRoundsTheCasesTheFastPathCannotDecide) {
  struct Fast {
    const char* name;
    double (*ours)(double);
    detail::Approximation (*fast)(double);
    Reference::Unary mpfr;
    double low;
    double high;
  };
  const Fast kFast[] = {
      {"Log", Log, detail::FastLog, mpfr_log, 0.25, 4.0},
      {"Log1p", Log1p, detail::FastLog1p, mpfr_log1p, 0x1p-20, 0.5},
      {"Exp", Exp, detail::FastExp, mpfr_exp, 0x1p-10, 20.0},
      {"Expm1", Expm1, detail::FastExpm1, mpfr_expm1, 0x1p-20, 4.0},
  };
  Reference reference;
  test::SeededRandom random;
  for (const Fast& f : kFast) {
    SCOPED_TRACE(f.name);
    int undecided = 0;
    for (int i = 0; i < 3000000 && undecided < 300; ++i) {
      const double x = (random() % 2 ? 1 : -1) * Between(random, f.low, f.high);
      if (f.ours == Log && x < 0) continue;
      const detail::Approximation r = f.fast(x);
      const double err = std::fabs(r.hi) * r.relativeError;
      if (r.hi + (r.lo - err) == r.hi + (r.lo + err)) continue;
      ++undecided;
      EXPECT_TRUE(SameBits(f.ours(x), reference(f.mpfr, x))) << Hex(x);
    }
    EXPECT_GE(undecided, 100);  // so that the slow path was really tried
  }
}

TEST(CorrectlyRoundedMath, PowIsTheExactValueRoundedIncludingExactResultsAndMidpoints) {
  Reference reference;
  test::SeededRandom random;
  std::vector<std::pair<double, double>> cases = {
      {3, 34},  // 3^34 needs 54 bits: a midpoint, rounded to even
      {3, 35},
      {9, 0.5},
      {9, 1.5},
      {2, -1074},
      {2, 1023},
      {0.5, 1075},
      {10, 22},
      {10, -5},
      {1e300, 1.02},
      {5, -330},
      {2.5, 808},
      {7, 0.25},
      {2401, 0.25},
      {1.0000000000000002, 1e15},
      {0.9999999999999999, -3e15},
  };
  // Next to overflow, underflow and the fast path's limits (e^-670, e^709).
  for (const double y : {1023.0, 1024.0, -1022.0, -1074.0, -1075.0, -1076.0}) {
    for (int step = -3; step <= 3; ++step) cases.emplace_back(2.0, y + step / 1024.0);
  }
  for (const double z : {-670.0, 709.0, 709.78, -708.4, -745.13}) {
    cases.emplace_back(std::exp(1.0), z);
    cases.emplace_back(10.0, z / std::log(10.0));
  }
  // 5^k and (2^26 + 1)^2 style exact and midpoint squares and cubes.
  for (int k = 1; k <= 40; ++k) cases.emplace_back(5, k);
  for (double b : {67108865.0, 67108867.0, 94906267.0, 4194305.0}) {
    cases.emplace_back(b, 2);
    cases.emplace_back(b * b, 0.5);
  }
  // BrunetW's N^(V^-0.172) on counts a text gives.
  for (int i = 0; i < 20000; ++i) {
    const double v = 1 + static_cast<double>(random() % 1000000);
    const double n = v + static_cast<double>(random() % 5000000);
    cases.emplace_back(v, -0.172);
    cases.emplace_back(n, Pow(v, -0.172));
  }
  for (int i = 0; i < 100000; ++i) {
    const double x = Between(random, 0x1p-1074, std::numeric_limits<double>::max());
    const double y = std::uniform_real_distribution<double>(-1.0, 1.0)(random) * 1000 /
                     std::max(1.0, std::fabs(std::log(x)));
    cases.emplace_back(x, y);
    cases.emplace_back(-x, std::round(y));
  }
  int wrong = 0;
  for (const auto& [x, y] : cases) {
    const double ours = Pow(x, y);
    const double exact = reference(mpfr_pow, x, y);
    if (!SameBits(ours, exact) && ++wrong <= 10) {
      ADD_FAILURE() << "Pow(" << Hex(x) << ", " << Hex(y) << ") = " << Hex(ours)
                    << ", exactly rounded " << Hex(exact);
    }
  }
  EXPECT_EQ(wrong, 0);
}

/// MPFR's correctly rounded results on the fixed arguments hash to the value the test built for
/// every platform holds the core's results to; each result is checked too.
TEST(CorrectlyRoundedMath, MpfrsResultsOnTheFixedArgumentsHashToThePinnedValue) {
  using test::BitsFunction;
  Reference reference;
  std::uint64_t hash = test::kFoldStart;
  int wrong = 0;
  for (const BitsFunction f : test::kBitsFunctions) {
    for (int i = 0; i < test::kFunctionBitsCount; ++i) {
      const test::BitsArgument a = test::BitsArgumentOf(f, i);
      double exact = 0;
      double ours = 0;
      switch (f) {
        case BitsFunction::Log:
          exact = reference(mpfr_log, a.x), ours = Log(a.x);
          break;
        case BitsFunction::Log1p:
          exact = reference(mpfr_log1p, a.x), ours = Log1p(a.x);
          break;
        case BitsFunction::Log2:
          exact = reference(mpfr_log2, a.x), ours = Log2(a.x);
          break;
        case BitsFunction::Log10:
          exact = reference(mpfr_log10, a.x), ours = Log10(a.x);
          break;
        case BitsFunction::Exp:
          exact = reference(mpfr_exp, a.x), ours = Exp(a.x);
          break;
        case BitsFunction::Expm1:
          exact = reference(mpfr_expm1, a.x), ours = Expm1(a.x);
          break;
        case BitsFunction::Pow:
          exact = reference(mpfr_pow, a.x, a.y), ours = Pow(a.x, a.y);
          break;
      }
      if (!SameBits(ours, exact) && ++wrong <= 10) {
        ADD_FAILURE() << "function " << static_cast<int>(f) << " at " << Hex(a.x) << ", "
                      << Hex(a.y);
      }
      hash = test::FoldBits(hash, exact);
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(hash, test::kFunctionBitsHash) << std::hex << hash;
}

TEST(CorrectlyRoundedMath, SpecialValuesFollowTheCLibrary) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double values[] = {0.0,        -0.0,  1.0,   -1.0,   2.0,   -2.0,  0.5,
                           -0.5,       3.0,   -3.0,  inf,    -inf,  nan,   0x1p-1074,
                           -0x1p-1074, 1e308, 710.0, -746.0, 709.8, -745.2};
  for (const UnaryCase& f : kUnary) {
    for (const double x : values) {
      EXPECT_TRUE(SameBits(f.ours(x), Reference()(f.mpfr, x))) << f.name << "(" << Hex(x) << ")";
    }
  }
  for (const double x : values) {
    for (const double y : values) {
      // std::pow, not MPFR, for the special cases: MPFR follows C's Annex F too, but this
      // pins the behaviour callers know.
      EXPECT_TRUE(SameBits(Pow(x, y), std::pow(x, y))) << "Pow(" << Hex(x) << ", " << Hex(y) << ")";
    }
  }
}

/// Each table entry is the double-double nearest its exact value.
TEST(CorrectlyRoundedMath, TheTablesHoldTheNearestDoubleDoubles) {
  mpfr_t v, rest;
  mpfr_inits2(400, v, rest, static_cast<mpfr_ptr>(nullptr));
  const auto nearest = [&](double& hi, double& lo) {
    hi = mpfr_get_d(v, MPFR_RNDN);
    mpfr_sub_d(rest, v, hi, MPFR_RNDN);
    lo = mpfr_get_d(rest, MPFR_RNDN);
  };
  for (std::size_t i = 0; i < tables::kLogTable.size(); ++i) {
    const tables::LogEntry& e = tables::kLogTable[i];
    // c within 2^-12 relative of 1/m for the middle of its row, with at most 12 bits.
    const double middle = (1.0 + (static_cast<double>(i) + 0.5) / 256) / (i >= 128 ? 2 : 1);
    if (i != 0 && i != 255) {
      EXPECT_LT(std::fabs(e.c * middle - 1), 0x1p-12) << i;
    }
    EXPECT_EQ(std::bit_cast<std::uint64_t>(e.c) & ((std::uint64_t{1} << 41) - 1), 0u) << i;
    mpfr_set_d(v, e.c, MPFR_RNDN);
    mpfr_log(v, v, MPFR_RNDN);
    mpfr_neg(v, v, MPFR_RNDN);
    double hi = 0, lo = 0;
    nearest(hi, lo);
    EXPECT_TRUE(hi == e.lh && lo == e.ll) << i;  // == so that -log(1) may be -0
  }
  for (std::size_t j = 0; j < tables::kExp2Table.size(); ++j) {
    mpfr_set_ui(v, static_cast<unsigned long>(j), MPFR_RNDN);
    mpfr_div_ui(v, v, 128, MPFR_RNDN);
    mpfr_ui_pow(v, 2, v, MPFR_RNDN);
    double hi = 0, lo = 0;
    nearest(hi, lo);
    EXPECT_TRUE(SameBits(hi, tables::kExp2Table[j].hi) && SameBits(lo, tables::kExp2Table[j].lo))
        << j;
  }
  double hi = 0, lo = 0;
  mpfr_const_log2(v, MPFR_RNDN);
  mpfr_sub_d(v, v, tables::kLn2Hi, MPFR_RNDN);
  EXPECT_TRUE(SameBits(mpfr_get_d(v, MPFR_RNDN), tables::kLn2Lo));
  EXPECT_EQ(std::bit_cast<std::uint64_t>(tables::kLn2Hi) & ((std::uint64_t{1} << 11) - 1), 0u);
  mpfr_const_log2(v, MPFR_RNDN);
  mpfr_div_ui(v, v, 128, MPFR_RNDN);
  mpfr_sub_d(v, v, tables::kLn2By128Hi, MPFR_RNDN);
  EXPECT_TRUE(SameBits(mpfr_get_d(v, MPFR_RNDN), tables::kLn2By128Lo));
  EXPECT_EQ(std::bit_cast<std::uint64_t>(tables::kLn2By128Hi) & ((std::uint64_t{1} << 19) - 1), 0u);
  mpfr_const_log2(v, MPFR_RNDN);
  mpfr_ui_div(v, 1, v, MPFR_RNDN);
  nearest(hi, lo);
  EXPECT_TRUE(SameBits(hi, tables::kInvLn2.hi) && SameBits(lo, tables::kInvLn2.lo));
  mpfr_mul_ui(v, v, 128, MPFR_RNDN);
  EXPECT_TRUE(SameBits(mpfr_get_d(v, MPFR_RNDN), tables::k128ByLn2));
  mpfr_set_ui(v, 10, MPFR_RNDN);
  mpfr_log(v, v, MPFR_RNDN);
  mpfr_ui_div(v, 1, v, MPFR_RNDN);
  nearest(hi, lo);
  EXPECT_TRUE(SameBits(hi, tables::kInvLn10.hi) && SameBits(lo, tables::kInvLn10.lo));
  mpfr_clears(v, rest, static_cast<mpfr_ptr>(nullptr));
}

}  // namespace
}  // namespace lexidrift::crmath
