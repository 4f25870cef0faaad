// The program's rule for floating-point math errors: a domain, pole or range error yields 0.0
// silently and the computation goes on. Use these in place of the <cmath> functions wherever an
// argument can leave the function's domain.
#pragma once

namespace safemath {

// Each returns the <cmath> result, or 0.0 when the C library reports an error (errno set) or the
// result is not finite. A non-finite result is replaced even when an argument was already
// infinite or NaN: the program has no use for such values and must never pass them on.
double acos(double x);
double asin(double x);
double sqrt(double x);
double log(double x);
double log10(double x);
double pow(double x, double y);
double exp(double x);
double atan2(double y, double x);
double fmod(double x, double y);
double tan(double x);
double sinh(double x);
double cosh(double x);

}  // namespace safemath

// a / b, or 0.0 when the quotient is not finite (division by zero, 0/0, overflow).
double SafeDiv(double a, double b);
