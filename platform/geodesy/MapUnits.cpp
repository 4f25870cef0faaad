// Conversions between degrees, radians and map units.
#include "platform/geodesy/cmgbase.h"

#include <climits>
#include <cmath>
#include <numbers>

namespace {
// 180 / 2^31 is exact in binary, so nrm2deg loses nothing: every map unit has its own value.
constexpr double kDegreesPerMapUnit = 180.0 / 2147483648.0;
}  // namespace

int32_t deg2nrm(double degrees)
{
    if (std::isnan(degrees)) {
        return 0;
    }
    const double units = degrees * kMapUnitsPerDegree;
    if (units >= 2147483647.0) {
        return kMaxLonUnits;
    }
    if (units <= -2147483647.0) {
        return -kMaxLonUnits;
    }
    return static_cast<int32_t>(std::round(units));
}

double nrm2deg(int32_t units) { return static_cast<double>(units) * kDegreesPerMapUnit; }

double nrm2rad(int32_t units) { return deg2rad(nrm2deg(units)); }

double deg2rad(double degrees) { return degrees * (std::numbers::pi / 180.0); }

double rad2deg(double radians) { return radians * (180.0 / std::numbers::pi); }

namespace cmgbase {
int round(double value)
{
    // NaN and out-of-range values would be undefined behaviour in the conversion: give a defined
    // result (0, or the nearest end of the int range) instead.
    if (std::isnan(value)) {
        return 0;
    }
    const double r = std::round(value);
    if (r >= static_cast<double>(INT_MAX)) {
        return INT_MAX;
    }
    if (r <= static_cast<double>(INT_MIN)) {
        return INT_MIN;
    }
    return static_cast<int>(r);
}
}  // namespace cmgbase
