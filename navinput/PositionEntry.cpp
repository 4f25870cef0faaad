/*
 * Turns typed degree, minute and decimal fields into signed degrees or a map point, and splits
 * degrees back into such fields. Entry goes through Field for each number and Coordinate for the
 * sum and the sign; one bad field empties the whole result.
 */
#include "navinput/PositionEntry.h"

#include <cmath>
#include <cstdio>

namespace {

std::string Trimmed(const std::string& s)
{
    const size_t first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const size_t last = s.find_last_not_of(" \t");
    return s.substr(first, last - first + 1);
}

// A field of digits only (at most `maxDigits`), empty counting 0, within 0..max.
std::optional<int> Field(const std::string& text, int max, size_t maxDigits)
{
    const std::string t = Trimmed(text);
    if (t.empty()) return 0;
    // The length limit comes before the conversion, so value never exceeds 999 here and cannot
    // overflow. Leading zeros count as digits: "0012" is refused.
    if (t.size() > maxDigits) return std::nullopt;
    int value = 0;
    for (char c : t) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value > max) return std::nullopt;
    return value;
}

std::optional<double> Coordinate(const std::string& deg, const std::string& min, const std::string& des,
                                 const std::string& side, int maxDegrees, char positive, char negative)
{
    const std::optional<int> d = Field(deg, maxDegrees, 3);
    const std::optional<int> m = Field(min, 59, 2);
    const std::optional<int> t = Field(des, 999, 3);
    const std::string s = Trimmed(side);
    // The hemisphere has no default and must be the capital letter: an empty field or "n" is
    // refused.
    if (!d || !m || !t || s.size() != 1 || (s[0] != positive && s[0] != negative)) return std::nullopt;
    const size_t digits = Trimmed(des).size();
    // The typed length sets the scale, so leading zeros matter: "5" adds 0.5 minute, "050" adds
    // 0.05. With 12 degrees and 30 minutes, "5" gives 12.508333.
    const double value = *d + *m / 60.0 + (digits == 0 ? 0.0 : *t / (std::pow(10.0, static_cast<double>(digits)) * 60.0));
    return s[0] == negative ? -value : value;
}

}  // namespace

std::optional<double> EnteredLatitude(const TPositionFieldTexts& f)
{
    return Coordinate(f.latDeg, f.latMin, f.latDes, f.ns, kMaxLatDegrees, 'N', 'S');
}

std::optional<double> EnteredLongitude(const TPositionFieldTexts& f)
{
    return Coordinate(f.lonDeg, f.lonMin, f.lonDes, f.ew, kMaxLonDegrees, 'E', 'W');
}

std::optional<GeoPoint> EnteredMapPoint(const TPositionFieldTexts& fields)
{
    const std::optional<double> lat = EnteredLatitude(fields), lon = EnteredLongitude(fields);
    if (!lat || !lon) return std::nullopt;
    // Longitude comes first, as the point's x; latitude is its y.
    return GeoPoint{deg2nrm(*lon), deg2nrm(*lat)};
}

TDegreeParts SplitDegrees(double degrees)
{
    TDegreeParts p;
    // NaN and infinity count as 0, since converting them to int would be undefined.
    float v = std::isfinite(degrees) ? static_cast<float>(degrees) : 0.0f;
    if (v < 0) {
        // The sign is kept apart because whole degrees cannot carry it: -0.5 becomes 0 degrees 30
        // minutes, negative.
        p.negative = true;
        v = -v;
    }
    p.degrees = static_cast<int>(v);
    // For example, 12.5078125 leaves 30.46875 minutes, which gives 30 minutes and 468 thousandths.
    // The caps below keep both fields in range.
    float rest = (v - static_cast<float>(p.degrees)) * 60.0f;
    p.minutes = std::min(static_cast<int>(rest), 59);
    rest = (rest - static_cast<float>(static_cast<int>(rest))) * 1000.0f;
    p.thousandths = std::min(static_cast<int>(rest), 999);
    return p;
}

std::string TwoDigits(int value)
{
    char b[16];
    // The width is a minimum: 5 gives "05", while 123 keeps its three digits.
    std::snprintf(b, sizeof b, "%02d", value);
    return b;
}

std::string ThreeDigits(int value)
{
    char b[16];
    std::snprintf(b, sizeof b, "%03d", value);
    return b;
}
