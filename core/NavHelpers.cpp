/*
 * Turns positions, times and dates into text or C times, and does the plane and geodesic
 * arithmetic behind the ship outline, bearings, crossings and closest approach. Most functions
 * work on their arguments alone. The others share the globals defined at the top:
 * ComputeShipOutline replaces ShipOutline as a whole, ExtendDirtyRect grows OverlayDirtyRect as
 * long as OverlayDirtyValid is set, and MarkExportGridCell writes ExportCoverageGrid. Nothing here
 * clears the rectangle's flag or the grid, so their users must do that before a new round.
 */
#include "core/NavHelpers.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <numbers>

#include "core/SetupImage.h"
#include "core/StartupState.h"

TShipOutline ShipOutline;
TPixelRect OverlayDirtyRect;
uint8_t OverlayDirtyValid = 0;
uint8_t ExportCoverageGrid[kExportGridColumns][kExportGridRows] = {};

namespace {

constexpr double kPi = std::numbers::pi;
// Metres to nautical miles as the ship outline has always used it: the float nearest 0.00054.
constexpr double kNmPerMetre = static_cast<double>(0.00054f);

// snprintf returns the length it wanted, which may exceed the buffer, so the length is capped at
// the 95 characters really stored; an error (negative) gives an empty string.
template <typename... Args>
std::string Format(const char* format, Args... args)
{
    char buffer[96];
    const int n = std::snprintf(buffer, sizeof buffer, format, args...);
    return std::string(buffer, n > 0 ? std::min<std::size_t>(static_cast<std::size_t>(n), sizeof buffer - 1) : 0);
}

// An angle whose two components are both zero is 0.
double Angle(double y, double x) { return (y == 0.0 && x == 0.0) ? 0.0 : std::atan2(y, x); }

int32_t ClampToInt32(double v)
{
    // NaN fails both range tests below, and casting it or an out-of-range double to int32_t is
    // undefined, so the tests must come before the cast. Fractions go toward zero: -2.9 becomes
    // -2.
    if (std::isnan(v)) {
        return 0;
    }
    v = std::trunc(v);
    if (v >= 2147483647.0) {
        return std::numeric_limits<int32_t>::max();
    }
    if (v <= -2147483648.0) {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(v);
}

// Days since 1970-01-01 to year, month (1..12), day (1..31) in the proleptic Gregorian calendar.
void CivilFromDays(int64_t z, int64_t& year, int& month, int& day)
{
    // Moves day 0 to 1 March of year 0, so that a leap day is the last day of its counted year.
    // Day 0 becomes 719468: era 4, day 135080 of the era, year 369 of the era, day 306 of the
    // year, mp 10, which gives 1 January 1970.
    z += 719468;
    // An era is 400 years or 146097 days. Division truncates toward zero, so negative days are
    // shifted first to round down.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March = 0; any five in a row from there take 153 days, which this formula
    // and the day's below rely on.
    const int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February close the March-based year, so they belong to the next calendar year.
    year = yoe + era * 400 + (month <= 2 ? 1 : 0);
}

}  // namespace

// --- texts -----------------------------------------------------------------------------------

std::string FormatLatLon(int32_t tenThousandthsOfMinute, bool longitude)
{
    char letter = longitude ? 'E' : 'N';
    // 64 bits: the magnitude of the most negative value does not fit 32.
    int64_t v = tenThousandthsOfMinute;
    if (v < 0) {
        letter = longitude ? 'W' : 'S';
        v = -v;
    }
    // One degree is 600000 units. -21123459 gives 35 degrees, remainder 123459, hence 12 minutes
    // and 345 thousandths, with the letter S for a latitude.
    const int64_t degrees = v / 600000;
    const int64_t r = v % 600000;
    const int minutes = static_cast<int>(r / 10000);
    const int thousandths = static_cast<int>((r % 10000) / 10);
    // The space after \xB0 also ends the hex escape; a hex digit there would be read as part of
    // it.
    return Format("%3" PRId64 "\xB0 %02d.%03d' %c", degrees, minutes, thousandths, letter);
}

std::string FormatDuration(float distanceNm, float speedKnots)
{
    static const char* const kNoTime = ".............. ";
    // Written as a negation so that a NaN speed is caught along with zero and negative ones.
    if (!(speedKnots > 0.0f)) {
        return kNoTime;
    }
    const float t = distanceNm / speedKnots;  // hours
    // A negative, unknown or absurdly long time (hours beyond 32 bits) has nothing to tell.
    if (!(t >= 0.0f) || !(t < 2147483648.0f)) {
        return kNoTime;
    }
    // Exactly one hour stays in the short form and reads "60 m. 00 s.". Above it, 50.5 hours gives
    // 30 minutes, then 2 days and 2 hours.
    if (t > 1.0f) {
        int64_t hours = static_cast<int64_t>(t);
        // Products in float, as the read-out has always computed them (11.5 NM at 10 kn is 1 h. 09 m.,
        // not 08). Past some 30 years of hours float has no minutes left: take them in double.
        int64_t minutes = static_cast<int64_t>(t * 60.0f) - 60 * hours;
        if (minutes < 0 || minutes > 59) {
            minutes = std::clamp<int64_t>(static_cast<int64_t>(static_cast<double>(t) * 60.0) - 60 * hours, 0, 59);
        }
        const int64_t days = hours / 24;
        hours %= 24;
        if (days > 0) {
            return Format("%" PRId64 " d. %" PRId64 " h. %02" PRId64 " m.", days, hours, minutes);
        }
        return Format("%" PRId64 " h. %02" PRId64 " m.", hours, minutes);
    }
    // Both parts are truncated: 0.28125 h is 16.875 minutes, so 16, and 1012.5 - 960 seconds, so
    // 52.
    const int minutes = static_cast<int>(t * 60.0f);
    const int seconds = static_cast<int>(t * 3600.0f - static_cast<float>(60 * minutes));
    return Format("%d m. %02d s.", minutes, seconds);
}

// --- dates -----------------------------------------------------------------------------------

int32_t DateToTimeT(double* date)
{
    if (date == nullptr) {
        return 0;
    }
    if (!(*date >= 0.0 && *date <= 100000.0)) {
        *date = 0.0;
    }
    // Day 0 of a TDateTime is 30 December 1899, 25569 days before 1 January 1970.
    int64_t year = 0;
    int month = 0;
    int day = 0;
    // The cast drops the time of day; 25569.75 becomes day 0, 1 January 1970.
    CivilFromDays(static_cast<int64_t>(*date) - 25569, year, month, day);

    std::tm tm{};
    tm.tm_sec = 1;
    tm.tm_min = 0;
    tm.tm_hour = 0;
    tm.tm_mday = day;
    // std::tm counts months from 0 and years from 1900.
    tm.tm_mon = month - 1;
    tm.tm_year = static_cast<int>(year - 1900);
    tm.tm_isdst = 0;  // standard time, as the stored filter dates have always been taken
    // mktime reads the fields as local time, so the result depends on the time zone the process
    // runs in.
    const std::time_t t = std::mktime(&tm);
    // Days before 13 Dec 1901 or after 19 Jan 2038 do not fit a 32-bit time: clamp.
    if (t <= static_cast<std::time_t>(std::numeric_limits<int32_t>::min())) {
        return std::numeric_limits<int32_t>::min();
    }
    if (t >= static_cast<std::time_t>(std::numeric_limits<int32_t>::max())) {
        return std::numeric_limits<int32_t>::max();
    }
    return static_cast<int32_t>(t);
}

// --- own ship outline ------------------------------------------------------------------------

void ComputeShipOutline(const TShipDimensions& d)
{
    // Works in metres with the GPS antenna as origin, x toward the bow and y to starboard, and
    // turns points into distance and angle. The int16_t dimensions are widened to int before any
    // difference is taken.
    const int L = d.ShipLength;
    const int B = d.ShipBeam;
    const int G = d.GpsBow;
    const int S = d.GpsStbd;
    const int P = B - S;  // GPS to port side
    TShipOutline o;
    o.GpsToBow = static_cast<float>(G);
    o.GpsToStern = static_cast<float>(L - G);
    o.GpsToStarboard = static_cast<float>(S);
    o.GpsToPort = static_cast<float>(P);

    double distance[5];
    double angle[5];
    // Offset of the centre line from the antenna, equal to S - B / 2. With a beam of 20 and the
    // antenna 5 from the starboard side, P is 15 and the result -5: the centre line lies 5 m to
    // port.
    const double bowY = (S - P) * 0.5;
    distance[0] = G;
    angle[0] = Angle(bowY, G);
    const int shoulderX = G - B;  // the shoulders lie one beam aft of the bow
    distance[1] = std::hypot(S, shoulderX);
    angle[1] = Angle(S, shoulderX);
    distance[4] = std::hypot(P, shoulderX);
    // P is a positive distance to port, so the angle is taken as if to starboard and then negated.
    angle[4] = -Angle(P, shoulderX);
    // Negative when the stern lies behind the antenna, which takes the stern corners' angles past
    // a right angle.
    const int sternX = -(L - G);
    distance[2] = std::hypot(S, sternX);
    angle[2] = Angle(S, sternX);
    distance[3] = std::hypot(P, sternX);
    angle[3] = -Angle(P, sternX);
    for (int i = 0; i < 5; ++i) {
        o.HullDistance[i] = static_cast<float>(distance[i] * kNmPerMetre);
        o.HullAngle[i] = static_cast<float>(angle[i]);
    }

    // Conning position and sounder have no sideways setting and are placed on the centre line, S -
    // h from the antenna; the radar has its own.
    const double h = B * 0.5;
    const double conningX = G - d.ConningBow;
    o.ConningDistance = static_cast<float>(std::hypot(conningX, S - h) * kNmPerMetre);
    o.ConningAngle = static_cast<float>(Angle(S - h, conningX));
    const double sounderX = G - d.DepthBow;
    o.SounderDistance = static_cast<float>(std::hypot(sounderX, S - h) * kNmPerMetre);
    o.SounderAngle = static_cast<float>(Angle(S - h, sounderX));
    const double radarX = G - d.RadarBow;
    // Both values are measured from the starboard side: GPS at 5 and radar at 8 give -3, so the
    // radar is 3 m to port of the GPS antenna.
    const double radarY = S - d.RadarStbd;
    o.RadarDistance = static_cast<float>(std::hypot(radarX, radarY) * kNmPerMetre);
    o.RadarAngle = static_cast<float>(Angle(radarY, radarX));
    // Stored in one assignment at the end, so no field keeps a value from earlier dimensions.
    ShipOutline = o;
}

// Copies the settings as they are now; ShipOutline does not follow later changes until this is
// called again.
void ComputeShipOutline()
{
    const TSetupParams& p = SetupImage.Params;
    TShipDimensions d;
    d.ShipLength = p.ShipLength;
    d.ShipBeam = p.ShipBeam;
    d.ConningBow = p.ConningBow;
    d.GpsBow = p.GpsBow;
    d.GpsStbd = p.GpsStbd;
    d.DepthBow = p.DepthBow;
    d.RadarBow = p.RadarBow;
    d.RadarStbd = p.RadarStbd;
    ComputeShipOutline(d);
}

// --- dynamic overlay dirty rectangle ---------------------------------------------------------

void ExtendDirtyRect(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    TPixelRect& r = OverlayDirtyRect;
    // Setting the flag back to 0 is enough to start anew, since the old rectangle is then
    // overwritten unread.
    if (OverlayDirtyValid == 0) {
        OverlayDirtyValid = 1;
        r = TPixelRect{left, top, right, bottom};
        return;
    }
    // The clamp applies to the union, so it also trims an oversized first rectangle: left -5
    // followed by left 40 gives 0.
    r.left = std::max(0, std::min(r.left, left));
    r.top = std::max(0, std::min(r.top, top));
    r.right = std::min(ScreenWidth, std::max(r.right, right));
    r.bottom = std::min(ScreenHeight, std::max(r.bottom, bottom));
}

// --- relief export coverage grid -------------------------------------------------------------

void MarkExportGridCell(int32_t x, int32_t y)
{
    // Stopping one cell short of the last column and row keeps cx + 1 and cy + 1 inside the grid.
    // x = 1234 gives column 123, x = 2000 gives 158 instead of 200.
    const int cx = std::clamp(x / 10, 0, kExportGridColumns - 2);
    const int cy = std::clamp(y / 10, 0, kExportGridRows - 2);
    auto& g = ExportCoverageGrid;
    // The neighbours set to 1 below may overwrite a 2 from an earlier call; both values count as
    // covered.
    g[cx][cy] = 2;
    g[cx + 1][cy] = 1;
    g[cx][cy + 1] = 1;
    g[cx + 1][cy + 1] = 1;
    if (cy > 0) {
        g[cx][cy - 1] = 1;
        g[cx + 1][cy - 1] = 1;
    }
    if (cx > 0) {
        g[cx - 1][cy] = 1;
        g[cx - 1][cy + 1] = 1;
    }
}

// --- geometry --------------------------------------------------------------------------------

void BearingDistance(double* distanceNm, double* bearingDeg, GeoPoint p1, GeoPoint p2)
{
    double distance = 0.0;
    double bearing = 0.0;
    // Equal points skip the geodesy and leave both results at 0, the one case in which the bearing
    // is 0.
    if (!(p1 == p2)) {
        double lon1 = nrm2deg(p1.x);
        const double lat1 = nrm2deg(p1.y);
        double lon2 = nrm2deg(p2.x);
        const double lat2 = nrm2deg(p2.y);
        if (std::abs(lon1 - lon2) > 180.0) {  // the short way over the date line
            // From 179 to -179 the difference is 358, so lon2 becomes 181 and the difference -2, a
            // short step east.
            if (lon1 > 0.0 && lon2 < 0.0) {
                lon2 += 360.0;
            }
            if (lon1 < 0.0 && lon2 > 0.0) {
                lon1 += 360.0;
            }
        }
        // Reduces to the cosine of the mean latitude, which shrinks the longitude difference to
        // the scale of latitude: 0.5 at 60 degrees.
        const double k = std::cos(kPi / 180.0 * (90.0 - (lat1 + lat2) * 0.5) - kPi / 2.0);
        // The differences point from p2 back to p1, and adding 180 reverses that. Due east, atan2
        // gives -90 and the bearing is 90.
        bearing = 180.0 / kPi * std::atan2((lon1 - lon2) * k, lat1 - lat2) + 180.0;
        double course = 0.0;
        // Only the distance is used from this call; its course is dropped in favour of the bearing
        // above.
        RL_InvPosComputation(&p1, &p2, &distance, &course);
    }
    if (distanceNm != nullptr) {
        *distanceNm = distance;
    }
    if (bearingDeg != nullptr) {
        *bearingDeg = bearing;
    }
}

int32_t IntersectSegments(ScreenPoint a1, ScreenPoint a2, ScreenPoint b1, ScreenPoint b2, ScreenPoint* out)
{
    // Differences of 32-bit coordinates take 33 bits and their products 66: 128-bit arithmetic
    // keeps every sign and zero test exact.
    __extension__ typedef __int128 Wide;
    const Wide dxA = static_cast<Wide>(a2.x) - a1.x;
    const Wide dyA = static_cast<Wide>(a2.y) - a1.y;
    const Wide dxB = static_cast<Wide>(b2.x) - b1.x;
    const Wide dyB = static_cast<Wide>(b2.y) - b1.y;
    const Wide dx13 = static_cast<Wide>(a1.x) - b1.x;
    const Wide dy13 = static_cast<Wide>(a1.y) - b1.y;
    // Solves a1 + r * dA = b1 + s * dB with r = nA / den and s = nB / den. For A (0,0)-(10,0) and
    // B (5,-5)-(5,5), den is 100 and nA and nB are 50, so both ratios are 0.5, the crossing is
    // (5,0) and the code 1.
    const Wide den = dxA * dyB - dyA * dxB;
    const Wide nA = dy13 * dxB - dx13 * dyB;
    const Wide nB = dy13 * dxA - dx13 * dyA;
    // Parallel directions or a segment of zero length; must return before the divisions. nA is 0
    // when a1 lies on B's line.
    if (den == 0) {
        return nA == 0 ? -2 : -1;
    }
    const double r = static_cast<double>(nA) / static_cast<double>(den);
    const double s = static_cast<double>(nB) / static_cast<double>(den);
    if (out != nullptr) {
        out->x = ClampToInt32(a1.x + static_cast<double>(dxA) * r);
        out->y = ClampToInt32(a1.y + static_cast<double>(dyA) * r);
    }
    // Both ends count as inside, so segments that merely touch give code 1.
    const int row = r < 0.0 ? 0 : (r <= 1.0 ? 1 : 2);
    const int column = s < 0.0 ? 0 : (s <= 1.0 ? 1 : 2);
    static const int32_t kCodes[3][3] = {{9, 3, 8}, {5, 1, 4}, {7, 2, 6}};
    return kCodes[row][column];
}

int32_t PointInPolygon(int32_t count, const ScreenPoint* points, int32_t x, int32_t y)
{
    if (points == nullptr || count <= 0) {
        return 0;
    }
    // Points exactly at x have no side, so the chain's starting side comes from the first point
    // off that line.
    int32_t first = 0;
    while (first < count && points[first].x == x) {
        ++first;
    }
    if (first == count) {
        return 0;
    }
    bool right = points[first].x > x;
    int32_t crossings = 0;
    for (int32_t i = first + 1; i < count; ++i) {
        const ScreenPoint& pi = points[i];
        // Only a change of side can be a crossing. A vertex exactly at x is passed over, so it
        // counts once if the chain goes through and not at all if it turns back.
        if (pi.x == x || (pi.x > x) == right) {
            continue;
        }
        const ScreenPoint& pp = points[i - 1];
        // The product takes up to 66 bits; the quotient is bounded by |yi - yp| and fits 64.
        __extension__ typedef __int128 Wide;
        const Wide num = (static_cast<Wide>(x) - pp.x) * (static_cast<Wide>(pi.y) - pp.y);
        // The divisor cannot be 0, because pi is strictly on the new side and pp is not. If pp
        // lies at x, the result is simply pp.y.
        const Wide yc = num / (static_cast<Wide>(pi.x) - pp.x) + pp.y;
        // Strictly greater, so a point on the edge itself is not below it. For a closed chain an
        // odd total means inside: (5,5) in a square from 0 to 10 passes only the edge at y = 10
        // and gives 1.
        if (yc > y) {
            ++crossings;
        }
        right = !right;
    }
    return crossings;
}

void ComputeCpaTcpa(GeoPoint p1, float course1Deg, float speed1Knots, GeoPoint p2, float course2Deg,
                    float speed2Knots, float* tcpaMinutes, float* cpaNm)
{
    constexpr double kMetresPerSecondPerKnot = 0.51479;
    const double c1 = deg2rad(course1Deg);
    const double c2 = deg2rad(course2Deg);
    const double v1 = speed1Knots * kMetresPerSecondPerKnot;
    const double v2 = speed2Knots * kMetresPerSecondPerKnot;
    // Velocities are split into north and east parts in metres per second, the frame also used for
    // the offset between the ships.
    const double v1n = std::cos(c1) * v1;
    const double v1e = std::sin(c1) * v1;
    const double v2n = std::cos(c2) * v2;
    const double v2e = std::sin(c2) * v2;

    double d = 0.0;
    double brg = 0.0;
    InvPosComputation(&p1, &p2, &d, &brg, 0);
    // The inverse of the 0.00054 applied at the end, so a distance that needs no prediction comes
    // back unchanged but for rounding.
    const double dm = d * 1851.851852;
    const double rn = std::cos(brg) * dm;
    const double re = std::sin(brg) * dm;

    const double dvn = v1n - v2n;
    const double dve = v1e - v2e;
    const double dv2 = dvn * dvn + dve * dve;
    float t = 0.0f;
    // With nearly equal velocities the distance hardly changes and the quotient would blow up, so
    // t stays 0.
    if (dv2 >= 1e-8) {
        // Offset times relative velocity over its square, in seconds. A ship 1000 m north,
        // approached at 5 m/s, gives 5000 / 25 = 200; the sign is negative when the ships are
        // drawing apart.
        t = static_cast<float>((rn * dvn + re * dve) / dv2);
    }
    // Unknown course or speed: no prediction, the present distance stands.
    if (!std::isfinite(t)) {
        t = 0.0f;
    }
    double closest = std::hypot(rn, re);
    if (t != 0.0f) {
        // Ship 1 starts at the origin and ship 2 at (rn, re); both are moved by t before
        // measuring.
        const double at1n = v1n * t;
        const double at1e = v1e * t;
        const double at2n = rn + v2n * t;
        const double at2e = re + v2e * t;
        closest = std::hypot(at2n - at1n, at2e - at1e);
    }
    if (tcpaMinutes != nullptr) {
        *tcpaMinutes = t / 60.0f;
    }
    if (cpaNm != nullptr) {
        *cpaNm = static_cast<float>(closest * 0.00054);
    }
}
