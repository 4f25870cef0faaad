/*
 * The safemath functions pass their <cmath> call as a lambda to Guarded, which turns a reported
 * error or a non-finite result into 0.0. SafeDiv applies the same rule to division, which does not
 * set errno, so it looks at the operands and the quotient instead.
 */
#include "platform/os/SafeMath.h"

#include <cerrno>
#include <cmath>

namespace {

// Runs one library call with errno cleared and applies the rule; the caller's errno is kept.
template <typename F>
double Guarded(F call)
{
    const int savedErrno = errno;
    // Library calls set errno on failure but do not clear it on success, so an old value would
    // look like a new error. log(0) gives minus infinity and thus 0.0.
    errno = 0;
    const double result = call();
    const bool failed = errno != 0 || !std::isfinite(result);
    errno = savedErrno;
    return failed ? 0.0 : result;
}

}  // namespace

namespace safemath {

double acos(double x) { return Guarded([&] { return std::acos(x); }); }
double asin(double x) { return Guarded([&] { return std::asin(x); }); }
double sqrt(double x) { return Guarded([&] { return std::sqrt(x); }); }
double log(double x) { return Guarded([&] { return std::log(x); }); }
double log10(double x) { return Guarded([&] { return std::log10(x); }); }
double pow(double x, double y) { return Guarded([&] { return std::pow(x, y); }); }
double exp(double x) { return Guarded([&] { return std::exp(x); }); }
double atan2(double y, double x) { return Guarded([&] { return std::atan2(y, x); }); }
double fmod(double x, double y) { return Guarded([&] { return std::fmod(x, y); }); }
double tan(double x) { return Guarded([&] { return std::tan(x); }); }
double sinh(double x) { return Guarded([&] { return std::sinh(x); }); }
double cosh(double x) { return Guarded([&] { return std::cosh(x); }); }

}  // namespace safemath

double SafeDiv(double a, double b)
{
    // Also true for -0.0. An overflow such as 1e308 / 1e-10 is caught below.
    if (b == 0.0) return 0.0;
    const double q = a / b;
    return std::isfinite(q) ? q : 0.0;
}
