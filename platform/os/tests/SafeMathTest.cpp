/*
 * Runs the wrappers and SafeDiv over two tables: inputs that are undefined, overflow or underflow
 * must give 0.0, and ordinary inputs must agree with the standard library. A separate test checks
 * that a failing call leaves the caller's errno as it was. The calls happen while each table is
 * being built, so the loops just compare stored results.
 */
#include "platform/os/SafeMath.h"

#include <cerrno>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Case {
    const char* what;
    double result;
    double expected;
};

TEST(SafeMath, ErrorsYieldZero)
{
    const Case cases[] = {
        {"acos(1.0000001)", safemath::acos(1.0000001), 0.0},
        {"acos(-1.5)", safemath::acos(-1.5), 0.0},
        {"asin(2)", safemath::asin(2.0), 0.0},
        {"sqrt(-1)", safemath::sqrt(-1.0), 0.0},
        {"log(0)", safemath::log(0.0), 0.0},
        {"log(-1)", safemath::log(-1.0), 0.0},
        {"log10(0)", safemath::log10(0.0), 0.0},
        {"log10(-3)", safemath::log10(-3.0), 0.0},
        {"pow(0,-1)", safemath::pow(0.0, -1.0), 0.0},
        {"pow(-8,1/3)", safemath::pow(-8.0, 1.0 / 3.0), 0.0},
        {"pow(10,400)", safemath::pow(10.0, 400.0), 0.0},
        {"exp(1000)", safemath::exp(1000.0), 0.0},
        {"exp(-1000) underflow", safemath::exp(-1000.0), 0.0},
        {"fmod(1,0)", safemath::fmod(1.0, 0.0), 0.0},
        {"fmod(inf,1)", safemath::fmod(kInf, 1.0), 0.0},
        {"sinh(1000)", safemath::sinh(1000.0), 0.0},
        {"cosh(-1000)", safemath::cosh(-1000.0), 0.0},
        {"tan(inf)", safemath::tan(kInf), 0.0},
        {"sqrt(nan)", safemath::sqrt(kNaN), 0.0},
        {"atan2(nan,1)", safemath::atan2(kNaN, 1.0), 0.0},
        {"SafeDiv(1,0)", SafeDiv(1.0, 0.0), 0.0},
        {"SafeDiv(0,0)", SafeDiv(0.0, 0.0), 0.0},
        {"SafeDiv(-1,-0)", SafeDiv(-1.0, -0.0), 0.0},
        {"SafeDiv(1e308,1e-308)", SafeDiv(1e308, 1e-308), 0.0},
    };
    // EXPECT_EQ compares exactly, so a tiny leftover such as a denormal fails, and so does NaN,
    // which equals nothing. It does not tell -0.0 from 0.0.
    for (const auto& c : cases) EXPECT_EQ(c.result, c.expected) << c.what;
}

TEST(SafeMath, ValidArgumentsGiveTheLibraryResult)
{
    // pow(0,0) and atan2(0,0) look like errors but have defined library results, 1 and 0, so they
    // must pass through.
    const Case cases[] = {
        {"acos(1)", safemath::acos(1.0), 0.0},
        {"acos(0.5)", safemath::acos(0.5), std::acos(0.5)},
        {"asin(-1)", safemath::asin(-1.0), std::asin(-1.0)},
        {"sqrt(2)", safemath::sqrt(2.0), std::sqrt(2.0)},
        {"log(e)", safemath::log(std::exp(1.0)), 1.0},
        {"log10(1000)", safemath::log10(1000.0), 3.0},
        {"pow(2,10)", safemath::pow(2.0, 10.0), 1024.0},
        {"pow(0,0)", safemath::pow(0.0, 0.0), 1.0},
        {"pow(-8,3)", safemath::pow(-8.0, 3.0), -512.0},
        {"exp(1)", safemath::exp(1.0), std::exp(1.0)},
        {"atan2(0,0)", safemath::atan2(0.0, 0.0), 0.0},
        {"atan2(1,-1)", safemath::atan2(1.0, -1.0), std::atan2(1.0, -1.0)},
        {"fmod(7.5,2)", safemath::fmod(7.5, 2.0), 1.5},
        {"tan(1)", safemath::tan(1.0), std::tan(1.0)},
        {"sinh(1)", safemath::sinh(1.0), std::sinh(1.0)},
        {"cosh(1)", safemath::cosh(1.0), std::cosh(1.0)},
        {"SafeDiv(7,2)", SafeDiv(7.0, 2.0), 3.5},
        {"SafeDiv(0,5)", SafeDiv(0.0, 5.0), 0.0},
    };
    // Allows four units in the last place. log(e) needs that room, because std::exp(1.0) is
    // already rounded before the logarithm is taken.
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(c.result, c.expected) << c.what;
}

TEST(SafeMath, CallersErrnoIsKept)
{
    // A failing log may set EDOM, so a different nonzero value is planted first. Both a leaked
    // EDOM and an errno cleared to 0 would then show.
    errno = EAGAIN;
    EXPECT_EQ(safemath::log(-1.0), 0.0);
    EXPECT_EQ(errno, EAGAIN);
}

}  // namespace
