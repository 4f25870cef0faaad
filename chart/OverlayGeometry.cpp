/*
 * Works out numbers, texts and screen points for the chart overlays and hands them back to the
 * caller; nothing is drawn here, and the globals defined at the top are not touched by the
 * functions below. PlanLatLonGrid yields two axes, from which GridLineValue gives line positions
 * and whose format field suits FormatGridLabel. TargetCpaTcpa produces the CPA and TCPA that
 * TargetIsDangerous takes. TScreenMapping copies the view's centre, scale and turn when built,
 * then Convert sends a run of points through a series or through Exact, both ending in Place. The
 * two track functions read the ring in SetupImage.
 */
#include "chart/OverlayGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "chart/MapView.h"
#include "core/NavHelpers.h"
#include "core/SetupImage.h"
#include "platform/chartengine/Projection.h"

float RouteLength = 0.0f;
float DistanceSinceTrackPoint = 0.0f;
GeoPoint VectorStartGeo;
ScreenPoint VectorStartScreen;
ScreenPoint VectorEndScreen;
ScreenPoint HeadingLineEnd;
std::array<ScreenPoint, 5> HullScreenPoints{};
ScreenPoint LastDepthLabelPoint{-1000, -1000};
// Starts at the same floor of 1 that EdgeMarginFor keeps.
int32_t EdgeMargin = 1;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegToRad = kPi / 180.0;

// The format must take exactly one double; snprintf cuts anything longer than 63 characters.
std::string Format(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Relies on GridStepTable being in ascending order. When even the last permitted step is too
// small, that step is returned, so the caller's lastIndex caps the spacing.
int FirstStepAtLeast(double wanted, int lastIndex)
{
    for (int i = 0; i <= lastIndex; ++i)
        if (GridStepTable[static_cast<size_t>(i)] >= wanted) return i;
    return lastIndex;
}

// Tied to positions in GridStepTable: index 8 is 300 units, one minute, and index 16 is 18000
// units, one degree. Steps under a minute need tenths of a minute, steps under a degree whole
// minutes, and the rest degrees alone. Inserting a table entry means moving these limits.
int LabelFormat(int stepIndex) { return stepIndex < 8 ? 2 : stepIndex < 16 ? 1 : 0; }

// Takes 64 bits because the caller's value may lie several turns out. The result is in (-180°,
// 180°], so -3240000 comes back as +3240000.
int32_t WrapLongitude(int64_t v)
{
    while (v > kGrid180) v -= kGrid360;
    while (v <= -kGrid180) v += kGrid360;
    return static_cast<int32_t>(v);
}

}  // namespace

// Must stay ascending, and its indices are used as limits in LabelFormat and PlanLatLonGrid.
const std::array<int32_t, 28> GridStepTable = {3,     6,     9,      15,     30,     60,     90,
                                               150,   300,   600,    900,    1500,   3000,   4500,
                                               6000,  9000,  18000,  36000,  72000,  90000,  180000,
                                               270000, 360000, 540000, 810000, 1080000, 1620000, 2160000};

// For a view from 54° to 55° north, h is 18000 and a third of it 6000, so the step is 6000 (20
// minutes) and the minor step 1200. The lines then run from 972000 to 990000, which makes 16 with
// both ends.
std::optional<TGridPlan> PlanLatLonGrid(double west, double south, double east, double north)
{
    if (!std::isfinite(west) || !std::isfinite(south) || !std::isfinite(east) || !std::isfinite(north))
        return std::nullopt;
    // An east edge below the west one means the view crosses 180°: 170 to -170 becomes 170 to 190,
    // 20° wide.
    if (east < west) east += 360.0;
    const double h = (north - south) * kGridUnitsPerDegree;
    if (h <= 0 || h >= kGrid180) return std::nullopt;
    TGridPlan plan;

    TGridAxis& lat = plan.lat;
    // Aims at about three steps over the height. Index 24 caps the step at 45°.
    lat.stepIndex = FirstStepAtLeast(h / 3, 24);
    lat.step = GridStepTable[static_cast<size_t>(lat.stepIndex)];
    lat.minor = lat.step * 0.2;
    lat.format = LabelFormat(lat.stepIndex);
    lat.first = static_cast<int32_t>(lat.step * std::floor(south * kGridUnitsPerDegree / lat.step));
    // Rounding up can land on the pole or past it; the loop then goes back by minor steps until
    // the last line is below 90°.
    double last = lat.step * std::ceil(north * kGridUnitsPerDegree / lat.step);
    while (last >= kGrid90) last -= lat.minor;
    lat.last = static_cast<int32_t>(std::floor(last + 1e-6));
    // Counted from the unrounded last value, as minor steps such as 0.6 are not whole units. The
    // 1e-6 keeps a quotient that falls a hair short of a whole number from losing a line.
    lat.lines = last >= lat.first ? static_cast<int>(std::floor((last - lat.first) / lat.minor + 1e-6)) + 1 : 0;

    TGridAxis& lon = plan.lon;
    double w = (east - west) * kGridUnitsPerDegree;
    if (w < 0) w += kGrid360;
    // Aims at about four steps over the width; index 25 caps the step at 60°, which a full 360°
    // view reaches.
    lon.stepIndex = FirstStepAtLeast(w / 4, 25);
    lon.step = GridStepTable[static_cast<size_t>(lon.stepIndex)];
    lon.minor = lon.step * 0.2;
    lon.format = LabelFormat(lon.stepIndex);
    const auto first = static_cast<int64_t>(lon.step * std::floor(west * kGridUnitsPerDegree / lon.step));
    auto lastLon = static_cast<int64_t>(lon.step * std::floor(east * kGridUnitsPerDegree / lon.step));
    if (lastLon != first) lastLon += lon.step;
    // The lines are counted from first to last eastwards: a view across 180° has its last line
    // west of its first once both are wrapped, and a loop that waits for the value to reach the
    // last one may never see it.
    int64_t span = lastLon - first;
    if (span < 0) span += kGrid360;
    // Wrapped only after the span is taken. From 170° to 190° the step is 90000, first 3060000 and
    // last 3510000, which wraps to -2970000; the span of 450000 over a minor step of 18000 still
    // gives 26 lines.
    lon.first = WrapLongitude(first);
    lon.last = WrapLongitude(lastLon);
    lon.lines = static_cast<int>(std::floor(static_cast<double>(span) / lon.minor + 1e-6)) + 1;
    return plan;
}

double GridLineValue(const TGridAxis& axis, int k, bool longitude)
{
    double v = axis.first + k * axis.minor;
    if (longitude) {
        while (v > kGrid180) v -= kGrid360;
        while (v <= -kGrid180) v += kGrid360;
    }
    return v;
}

std::string FormatGridLabel(int32_t value, int format)
{
    // Five units make one second of arc. The sign is dropped, so the hemisphere has to come from
    // the caller, and the cap is 180°. In format 1, 975000 gives 195000 seconds, d 54 and m 10:
    // "54 10'".
    const int64_t s = std::min<int64_t>(std::llabs(static_cast<int64_t>(value) / 5), 648000);
    const int64_t d = s / 3600;
    const double m = static_cast<double>(s - 3600 * d) / 60.0;
    char text[48];
    switch (format) {
    case 0: std::snprintf(text, sizeof text, "%d", static_cast<int>(d)); break;
    case 1: std::snprintf(text, sizeof text, "%d %02.0f'", static_cast<int>(d), m); break;
    case 2: std::snprintf(text, sizeof text, "%d %04.1f'", static_cast<int>(d), m); break;
    default: return {};
    }
    return text;
}

// The bearing is not wrapped, and 359.96 prints as 360.0.
std::string BearingText(double bearingDeg) { return Format("%.1f\xB0", bearingDeg); }

// The limits are tested before rounding: exactly 10 Nm still shows two decimals, "10.00". In
// metres, 5 Nm gives "9259" and 6 Nm, being over 10000 m, gives "11.".
std::string DistanceText(double distanceNm, bool inMetres)
{
    if (inMetres) {
        // Metres per nautical mile as the read-out has always counted them (1 / 0.00054).
        const double m = distanceNm * 1851.8518;
        return m <= 10000 ? Format("%.f", m) : Format("%.f.", m * 0.001);
    }
    if (distanceNm > 100) return Format("%0.f", distanceNm);
    if (distanceNm > 10) return Format("%0.1f", distanceNm);
    return Format("%0.2f", distanceNm);
}

std::string ArrivalText(double distanceNm, double speedKnots, int64_t now)
{
    // Written as a negated test so that a NaN speed is turned away too.
    if (!(speedKnots > 1.0) || !std::isfinite(distanceNm)) return {};
    const double seconds = distanceNm / speedKnots * 3600.0;
    // Bounds the value before it is cast to an integer. 12 Nm at 8 knots is 5400 seconds, an hour
    // and a half after now.
    if (!(seconds < 1e12)) return {};
    const std::time_t at = static_cast<std::time_t>(now + static_cast<int64_t>(seconds));
    std::tm local{};
    if (localtime_r(&at, &local) == nullptr) return {};
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d", local.tm_hour, local.tm_min);
    return text;
}

// Measures how far the ship lies along its own direction on the screen, (sin a, -cos a), and asks
// whether that is more than -margin. The tests near the four axes and the general one are the same
// rule solved for dx or dy.
bool ShipNearEdge(float cogDeg, float rotationDeg, int32_t dx, int32_t dy, int32_t margin)
{
    double a = std::fmod(static_cast<double>(cogDeg) - rotationDeg, 360.0);
    if (a < 0) a += 360.0;
    // Within 10° of an axis the small sideways part is ignored. For 90° and 270° this also keeps
    // the tangent and the division by the cosine below from blowing up.
    if (a > 350 || a < 10) return dy < margin;
    if (a > 170 && a < 190) return dy > -margin;
    if (a > 80 && a < 100) return dx > -margin;
    if (a > 260 && a < 280) return dx < margin;
    const double r = a * kDegToRad;
    const double t = std::tan(r), c = margin / std::cos(r);
    // Here the cosine is negative, so dividing by it turns the comparison round.
    if (a > 90 && a < 270) return dy > dx * t + c;
    return dy < dx * t + c;
}

// Sensitivity 5, height 1000 and offset 10 give 200 pixels. Zero or negative products give 1, and
// the upper bound keeps the cast within int32.
int32_t EdgeMarginFor(int sensitivity, int32_t viewHeight, int offset)
{
    const double m = static_cast<double>(sensitivity) * viewHeight * offset * 0.004;
    if (!(m >= 1.0)) return 1;
    return static_cast<int32_t>(std::min(m, 1e9));
}

// A state of 0 or less gives an empty text; state 2 with status 5 gives "MP1 !".
std::string RadarPulseText(int state, int frameStatus)
{
    std::string t;
    if (state > 0) {
        switch (frameStatus) {
        case 4: t = "SP"; break;
        case 5: t = "MP1"; break;
        case 6: t = "MP2"; break;
        case 7: t = "LP"; break;
        default: t = "----"; break;
        }
    }
    if (state == 2) t += " !";
    return t;
}

// Strokes are 12 pixels long, cut to whole pixels. At angle 0 the ends are (x - 6, y + 10) and (x
// + 6, y + 10), both below the tip, so the head points up.
std::array<ScreenPoint, 2> ArrowHeadEnds(int32_t x, int32_t y, double angle)
{
    return {ScreenPoint{x + static_cast<int32_t>(12 * std::cos(angle + 1)), y + static_cast<int32_t>(12 * std::sin(angle + 1))},
            ScreenPoint{x - static_cast<int32_t>(12 * std::cos(angle - 1)), y - static_cast<int32_t>(12 * std::sin(angle - 1))}};
}

// The length grows as the legs come closer to parallel: a lane of 0.1 Nm gives 0.12 at a 90° turn
// and 0.24 at 30°. Parallel or opposite legs have no usable sine and fall to the minimum of 0.1.
double WheelOverHalfLength(double laneNm, double courseInDeg, double courseOutDeg)
{
    const double s = std::fabs(std::sin((courseInDeg - courseOutDeg) * kDegToRad));
    // Parallel legs leave a rounding remainder of the sine: they are parallel all the same.
    double h = s > 1e-9 ? 1.2 * laneNm / s : 0.0;
    if (h < 0.1) h = 0.1;
    return h;
}

std::array<ScreenPoint, 6> NorthArrowPoints(float rotationDeg)
{
    // Polar form, radius and angle, with angles running clockwise from the right because y points
    // down. Unturned, the points are (57,50), (50,82), (43,50), (57,50), (50,18) and (50,11); the
    // fourth repeats the first.
    static constexpr double r[6] = {7, 32, 7, 7, 32, 39};
    static constexpr double a[6] = {0, 90, 180, 0, 270, 270};
    std::array<ScreenPoint, 6> points{};
    for (size_t i = 0; i < 6; ++i) {
        const double t = (a[i] - rotationDeg) * kDegToRad;
        // Adding 0.5 and truncating rounds properly because no coordinate gets below 11.
        points[i] = {static_cast<int32_t>(50 + std::cos(t) * r[i] + 0.5), static_cast<int32_t>(50 + std::sin(t) * r[i] + 0.5)};
    }
    return points;
}

ScreenPoint RayToEdge(ScreenPoint from, double directionDeg, int32_t width, int32_t height)
{
    if (from.x < 0 || from.y < 0 || from.x > width || from.y > height || !std::isfinite(directionDeg)) return from;
    const double vx = std::sin(directionDeg * kDegToRad), vy = -std::cos(directionDeg * kDegToRad);
    // Direction is a unit vector, so t is in pixels. Of the edges the ray heads for, the nearest
    // one wins; a component close to zero is skipped to avoid dividing by it. From (100, 50)
    // towards 90° in a box 400 wide, t is 300 and the end (400, 50).
    double t = 1e9;
    if (vx > 1e-12) t = std::min(t, (width - from.x) / vx);
    if (vx < -1e-12) t = std::min(t, -from.x / vx);
    if (vy > 1e-12) t = std::min(t, (height - from.y) / vy);
    if (vy < -1e-12) t = std::min(t, -from.y / vy);
    const auto x = static_cast<int32_t>(std::lround(from.x + vx * t));
    const auto y = static_cast<int32_t>(std::lround(from.y + vy * t));
    // The first test has already ensured that width and height are not negative, as clamp
    // requires. The far edges count as inside, so x may equal width.
    return {std::clamp(x, 0, width), std::clamp(y, 0, height)};
}

// Equality is exact: a factor only nearly 1 reads as feet or fathoms.
const char* DepthUnitWord(float depthUnitFactor)
{
    if (depthUnitFactor == 1.0f) return "meter";
    return depthUnitFactor > 1.0f ? "feet" : "fathoms";
}

std::string DepthLabelText(double value)
{
    // The negated test makes NaN empty as well. The unit's digits change at 10 before rounding, so
    // 9.96 gives " 10.0" and 10 gives " 10".
    if (!(value > 0.1)) return {};
    return Format(value < 10 ? " %.1f" : " %.0f", value);
}

void TargetCpaTcpa(GeoPoint own, float ownCourseDeg, float ownSpeedKnots, GeoPoint target, float courseDeg, float speedKnots,
                   float* tcpaMinutes, float* cpaNm)
{
    constexpr double a = 6378137.0, e2 = 0.00669437999014;  // WGS-84
    constexpr double kNearNm = 12.0;
    const double lat1 = nrm2rad(own.y), lat2 = nrm2rad(target.y);
    const double lat = 0.5 * (lat1 + lat2);
    const double dLat = lat2 - lat1;
    // The int32 difference wraps, so two ships either side of 180° are near each other too.
    const double dLon = static_cast<int32_t>(static_cast<uint32_t>(target.x) - static_cast<uint32_t>(own.x)) * (kPi / 2147483648.0);
    const double w = 1.0 - e2 * std::sin(lat) * std::sin(lat);
    // Arc lengths from the ellipsoid's two radii of curvature, along the meridian and across it,
    // at the mean latitude.
    const double north = a * (1.0 - e2) / (w * std::sqrt(w)) * dLat;  // metres
    const double east = a / std::sqrt(w) * std::cos(lat) * dLon;
    const double distance = std::sqrt(north * north + east * east);
    // A NaN distance also takes this way out.
    if (!(distance < kNearNm * 1852.0)) {
        ComputeCpaTcpa(own, ownCourseDeg, ownSpeedKnots, target, courseDeg, speedKnots, tcpaMinutes, cpaNm);
        return;
    }
    // The direction is taken at the own ship, as the geodesic's initial bearing is; its cosine
    // and sine straight from the bearing's two terms.
    const double cosLat2 = std::cos(lat2);
    const double be = std::sin(dLon) * cosLat2, bn = std::cos(lat1) * std::sin(lat2) - std::sin(lat1) * cosLat2 * std::cos(dLon);
    const double bl = std::sqrt(bn * bn + be * be);
    // Two ships at the same position have no bearing; north is taken, which does no harm as the
    // distance is zero.
    const double cosBearing = bl > 0 ? bn / bl : 1.0, sinBearing = bl > 0 ? be / bl : 0.0;
    // As ComputeCpaTcpa: the ships' velocities in m/s, the relative position in its metres.
    constexpr double kMetresPerSecondPerKnot = 0.51479;
    const double scale = 1851.851852 / 1852.0;
    const double rn = cosBearing * distance * scale, re = sinBearing * distance * scale;
    const double c1 = deg2rad(ownCourseDeg), c2 = deg2rad(courseDeg);
    const double v1 = ownSpeedKnots * kMetresPerSecondPerKnot, v2 = speedKnots * kMetresPerSecondPerKnot;
    // Own velocity minus the target's, while the position is target minus own, so a positive
    // product means closing. With a stopped target 1 Nm due north and the own ship steering north
    // at 10 knots, 1851.85 m over 5.1479 m/s gives about 360 seconds, a TCPA of 6 minutes and a
    // CPA of 0.
    const double dvn = std::cos(c1) * v1 - std::cos(c2) * v2, dve = std::sin(c1) * v1 - std::sin(c2) * v2;
    const double dv2 = dvn * dvn + dve * dve;
    float t = 0.0f;
    // Below 0.1 mm/s of relative speed the ships keep their distance: TCPA stays 0 and CPA is the
    // present range.
    if (dv2 >= 1e-8) t = static_cast<float>((rn * dvn + re * dve) / dv2);
    if (!std::isfinite(t)) t = 0.0f;
    double closest = std::sqrt(rn * rn + re * re);
    // A negative t is kept: the closest point is then in the past and CPA is the distance at that
    // time.
    if (t != 0.0f) closest = std::sqrt((rn - dvn * t) * (rn - dvn * t) + (re - dve * t) * (re - dve * t));
    if (tcpaMinutes != nullptr) *tcpaMinutes = t / 60.0f;
    if (cpaNm != nullptr) *cpaNm = static_cast<float>(closest / 1851.851852);
}

ScreenPoint VectorEndOnScreen(ScreenPoint from, double courseDeg, double distanceNm, double pixelsPerNm, double rotationDeg)
{
    const double a = (courseDeg - rotationDeg) * kDegToRad;
    const double r = distanceNm * pixelsPerNm;
    if (!std::isfinite(r)) return from;
    const double x = from.x + std::sin(a) * r, y = from.y - std::cos(a) * r;
    // Keeps far-off ends within a million pixels so the cast fits. Each coordinate is limited by
    // itself, so a limited vector may change direction.
    auto clamp = [](double v) { return static_cast<int32_t>(std::clamp(std::lround(v), -1000000L, 1000000L)); };
    return {clamp(x), clamp(y)};
}

double PixelsPerNmAt(double pixelsPerNmAtCentre, int32_t centreLatitude, int32_t latitude)
{
    const double c = std::cos(nrm2rad(latitude));
    // Close to a pole the division would explode, so the centre's scale is used unchanged.
    // Otherwise 10 pixels at the equator become 20 at 60°.
    if (!(c > 1e-3)) return pixelsPerNmAtCentre;
    return pixelsPerNmAtCentre * std::cos(nrm2rad(centreLatitude)) / c;
}

bool TargetIsDangerous(float cpaNm, float tcpaMinutes, float rangeNm, int32_t cpaLimit, int32_t tcpaLimit)
{
    // cpaLimit counts tenths of a mile, so 5 means 0.5 Nm. Requiring a TCPA above 0 leaves out
    // targets already past and those with no relative motion, for which TargetCpaTcpa gives 0.
    return cpaNm <= 0.1f * static_cast<float>(cpaLimit) && tcpaMinutes > 0 && tcpaMinutes <= static_cast<float>(tcpaLimit) &&
           rangeNm < 10.0f;
}

std::vector<int> CurrentTrackOrder()
{
    // The stored index is clamped before it serves as a ring position. With next at 3 the walk is
    // 3, 4 and on to the end, then 0, 1, 2; a latitude of 0.0 marks an empty entry.
    const int next = std::clamp<int32_t>(SetupImage.Params.CurrentTrackNext, 0, kCurrentTrackRingSize - 1);
    std::vector<int> order;
    order.reserve(kCurrentTrackRingSize);
    for (int n = 0; n < kCurrentTrackRingSize; ++n) {
        const int i = (next + n) % kCurrentTrackRingSize;
        if (SetupImage.CurrentTrackRing[i].Latitude != 0.0) order.push_back(i);
    }
    return order;
}

// Uses the same test for an empty entry as CurrentTrackOrder, so the count equals the size of that
// list.
int StoredTrackPointCount()
{
    return static_cast<int>(std::count_if(std::begin(SetupImage.CurrentTrackRing), std::end(SetupImage.CurrentTrackRing),
                                          [](const TCurrentTrackPoint& p) { return p.Latitude != 0.0; }));
}

// --- many points at once --------------------------------------------------------------------------

namespace {

// As the projection rounds its results (halves away from zero), without a library call per value.
// Within the range the rounding is taken without a branch: a trail's halves fall either way at
// random.
inline int32_t RoundToInt32(double v)
{
    if (std::fabs(v) < 2147483647.0) {
        const auto whole = static_cast<int64_t>(v);  // toward zero; the rest below is exact
        const double rest = v - static_cast<double>(whole);
        // 2.5 leaves a rest of 0.5 and becomes 3; -2.5 leaves -0.5 and becomes -3.
        return static_cast<int32_t>(whole + static_cast<int64_t>(rest >= 0.5) - static_cast<int64_t>(rest <= -0.5));
    }
    // NaN becomes 0 and values out of range stop at the int32 limits. What remains lies between
    // -2147483648 and -2147483647, where rounding can still reach the lowest int32.
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return INT32_MIN;
    const auto whole = static_cast<int64_t>(v);
    return static_cast<int32_t>(v - static_cast<double>(whole) <= -0.5 ? whole - 1 : whole);
}

// Map coordinates are int32 with 2^31 standing for 180°.
constexpr double kUnitsToRad = kPi / 2147483648.0;

// Second derivative of the isometric latitude (per radian squared) on the WGS-84 ellipsoid.
double IsometricSecond(double phi)
{
    // The derivative of (1 - e2) / d, the slope that Convert uses for n1. It grows without limit
    // towards the poles, where d goes to zero.
    const double s = std::sin(phi), c = std::cos(phi);
    const double d = (1 - kWgs84E2 * s * s) * c;
    return (1 - kWgs84E2) * s * (1 + 2 * kWgs84E2 * c * c - kWgs84E2 * s * s) / (d * d);
}

// Beyond this the projection clamps its latitudes, and the expansion would not follow.
constexpr double kSeriesLatitudeLimit = 85.0 * kPi / 180.0;
// Largest miss of the expansion at the run's ends, in pixels before rounding.
constexpr double kSeriesTolerancePixels = 0.05;

}  // namespace

// The projection is held by reference and must outlive the mapping; device and viewRect are read
// here and not kept. After a change of view a new mapping is needed, or Exact would mix the
// projection's new state with the old centre and turn.
TScreenMapping::TScreenMapping(const GeoProjection& projection, const GeoDeviceTransform& device, const PixelRect& viewRect)
    : projection_(projection), centreLon_(projection.Params().centreLon), pixelsPerMetre_(projection.PixelsPerGroundMetre()),
      centreNorthing_(projection.CentreMercatorY())
{
    // The device transform's own turn, taken as it takes it.
    const double r = device.Rotation() * kPi / 180.0;
    cos_ = std::cos(r);
    sin_ = std::sin(r);
    const ScreenPoint half = ViewCentre(viewRect);
    halfWidth_ = half.x;
    halfHeight_ = half.y;
}

// The int32 difference wraps, so a point across 180° from the centre takes the short way round.
inline double TScreenMapping::Easting(GeoPoint point) const
{
    // The projection's own operations in its order, so that the result is bit for bit its own.
    const int64_t dLon = static_cast<int32_t>(static_cast<uint32_t>(point.x) - static_cast<uint32_t>(centreLon_));
    return kWgs84A * (static_cast<double>(dLon) * kUnitsToRad) * pixelsPerMetre_;
}

inline ScreenPoint TScreenMapping::Place(double projectedX, double projectedY) const
{
    // Projection pixels rounded, turned as the device transform turns them, rounded again. A chart
    // shown north up turns nothing: the whole pixels stay as they are.
    const int32_t rx = RoundToInt32(projectedX), ry = RoundToInt32(projectedY);
    // Projection y points up and screen y down, hence the minus. With half sizes 400 and 300,
    // (10.4, 20.6) rounds to (10, 21) and lands at (410, 279). Sums are made in 64 bits because a
    // rounded value may already sit at an int32 limit.
    if (sin_ == 0.0 && cos_ == 1.0)
        return {static_cast<int32_t>(static_cast<int64_t>(halfWidth_) + rx), static_cast<int32_t>(static_cast<int64_t>(halfHeight_) - ry)};
    const double px = rx, py = ry;
    const double dx = px * cos_ - py * sin_, dy = px * sin_ + py * cos_;
    return {static_cast<int32_t>(static_cast<int64_t>(halfWidth_) + RoundToInt32(dx)),
            static_cast<int32_t>(static_cast<int64_t>(halfHeight_) - RoundToInt32(dy))};
}

ScreenPoint TScreenMapping::Exact(GeoPoint point) const
{
    const ProjPointF p = projection_.MapToProjectionF(point);
    return Place(p.x, p.y);
}

bool TScreenMapping::Convert(const GeoPoint* points, int count, ScreenPoint* out) const
{
    // False here means that nothing was written, whereas false further down comes with out filled.
    // Out needs room for count points.
    if (count <= 0 || points == nullptr || out == nullptr) return false;
    int low = 0, high = 0;
    for (int i = 1; i < count; ++i) {
        if (points[i].y < points[low].y) low = i;
        if (points[i].y > points[high].y) high = i;
    }
    const double ppm = pixelsPerMetre_;
    const double lowRad = points[low].y * kUnitsToRad, highRad = points[high].y * kUnitsToRad;
    // One or two points are not worth a series, as the check alone converts both extremes exactly.
    bool series = count >= 3 && std::fabs(lowRad) < kSeriesLatitudeLimit && std::fabs(highRad) < kSeriesLatitudeLimit;
    double n0 = 0, n1 = 0, n2 = 0, n3 = 0, phi0 = 0;
    if (series) {
        // The northing relative to the centre, a (psi - psi_c), as a cubic in the latitude's
        // distance d from the middle latitude; the third derivative is taken from the second.
        phi0 = 0.5 * (lowRad + highRad);
        const double s = std::sin(phi0), c = std::cos(phi0);
        constexpr double h = 1e-4;
        n0 = MercatorNorthing(phi0) - centreNorthing_;
        n1 = kWgs84A * (1 - kWgs84E2) / ((1 - kWgs84E2 * s * s) * c);
        n2 = kWgs84A * IsometricSecond(phi0) / 2;
        // Central difference of the second derivative for the third; the 6, like the 2 above, is
        // the Taylor factorial.
        n3 = kWgs84A * (IsometricSecond(phi0 + h) - IsometricSecond(phi0 - h)) / (2 * h) / 6;
        for (const int end : {low, high}) {
            const double d = points[end].y * kUnitsToRad - phi0;
            const double approx = (n0 + d * (n1 + d * (n2 + d * n3))) * ppm;
            // The neglected terms grow with distance from the middle latitude, so the two extremes
            // are where the miss is expected to be largest. The negated test refuses NaN too.
            if (!(std::fabs(approx - projection_.MapToProjectionF(points[end]).y) <= kSeriesTolerancePixels)) series = false;
        }
    }
    if (!series) {
        for (int i = 0; i < count; ++i) out[i] = Exact(points[i]);
        return false;
    }
    for (int i = 0; i < count; ++i) {
        const double d = points[i].y * kUnitsToRad - phi0;
        // Shares Place with Exact, so turn and rounding are the same; a northing close to a half
        // pixel can still round to the neighbouring one.
        out[i] = Place(Easting(points[i]), (n0 + d * (n1 + d * (n2 + d * n3))) * ppm);
    }
    return true;
}
