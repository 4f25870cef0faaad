// The typed position of the position entry dialog: degrees, minutes and thousandths of a minute
// with the hemisphere, read back into map units only when every field is a number in its range;
// and a chart centre split into those fields.
#pragma once

#include <optional>
#include <string>

#include "platform/geodesy/cmgbase.h"

// The eight fields as typed.
struct TPositionFieldTexts {
    std::string latDeg, latMin, latDes, ns;
    std::string lonDeg, lonMin, lonDes, ew;
};

// Field ranges (the up-downs keep to them; typed text is checked against them).
inline constexpr int kMaxLatDegrees = 85;
inline constexpr int kMaxLonDegrees = 179;

// Degrees + minutes / 60 + thousandths / (10^L x 60), L the number of digits typed in the
// thousandths field (so "5" is half a minute); negative for "S" or "W". An empty field counts 0.
// Empty when any field is not a number, lies outside its range (latitude degrees 0..85, longitude
// degrees 0..179, minutes 0..59, 1 to 3 digits of thousandths) or the hemisphere is not N/S, E/W.
std::optional<double> EnteredLatitude(const TPositionFieldTexts& fields);
std::optional<double> EnteredLongitude(const TPositionFieldTexts& fields);
// Both, in map units.
std::optional<GeoPoint> EnteredMapPoint(const TPositionFieldTexts& fields);

// A coordinate split as the dialog shows it: taken in single precision, as the fields always
// showed it; the thousandths are truncated.
struct TDegreeParts {
    int degrees = 0;
    int minutes = 0;
    int thousandths = 0;
    bool negative = false;
};
TDegreeParts SplitDegrees(double degrees);

// "%02d" and "%03d" of the fields.
std::string TwoDigits(int value);
std::string ThreeDigits(int value);
