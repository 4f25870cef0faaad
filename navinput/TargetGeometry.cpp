#include "navinput/TargetGeometry.h"

#include <cmath>

#include "core/NavHelpers.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRadiansPerDegree = kPi / 180.0;
// WGS84, the ellipsoid of the geodesy library's rhumb lines.
constexpr double kSemiMajorAxis = 6378137.0;
constexpr double kFlattening = 1.0 / 298.257223563;
constexpr double kE2 = kFlattening * (2.0 - kFlattening);
constexpr double kMetresPerNm = 1852.0;
// Where the series below stay within 1e-5 nautical miles (a few 1e-8 of the distance) of the
// exact rhumb line: at most two degrees of latitude apart, neither beyond 84 degrees.
constexpr double kMaxLatitudeSpan = 2.0;
constexpr double kMaxLatitude = 84.0;
// Range decisions this close to the limit are left to the exact distance.
constexpr double kRangeMargin = 1e-3;

// The own ship's latitude with its sine and cosine: computed once per own position.
struct OwnFrame {
    GeoPoint own;
    bool set = false;
    double lat = 0.0;  // degrees
    double lon = 0.0;
    double sinLat = 0.0;
    double cosLat = 1.0;
};

// A target relative to the own ship: the ends of the rhumb line in a plane at their mean latitude.
struct Offset {
    bool local = false;  // false: too far for the series, the exact way is taken
    double dLat = 0.0;   // degrees, target minus own ship
    double dLon = 0.0;   // degrees, the short way round
    double cosMid = 1.0; // cosine of the mean latitude
    double north = 0.0;  // metres along the rhumb line's meridian part
    double east = 0.0;   // metres along its parallel part
};

const OwnFrame& FrameOf(GeoPoint own)
{
    static OwnFrame frame;
    if (!frame.set || !(frame.own == own)) {
        frame.own = own;
        frame.set = true;
        frame.lat = nrm2deg(own.y);
        frame.lon = nrm2deg(own.x);
        frame.sinLat = std::sin(frame.lat * kRadiansPerDegree);
        frame.cosLat = std::cos(frame.lat * kRadiansPerDegree);
    }
    return frame;
}

Offset ComputeOffset(GeoPoint own, GeoPoint target)
{
    const OwnFrame& frame = FrameOf(own);
    Offset o;
    const double lat = nrm2deg(target.y);
    o.dLat = lat - frame.lat;
    o.dLon = nrm2deg(target.x) - frame.lon;
    if (o.dLon > 180.0) {
        o.dLon -= 360.0;
    } else if (o.dLon < -180.0) {
        o.dLon += 360.0;
    }
    o.local = std::fabs(o.dLat) <= kMaxLatitudeSpan && std::fabs(frame.lat) <= kMaxLatitude &&
              std::fabs(lat) <= kMaxLatitude;
    if (!o.local) {
        return o;
    }
    // The mean latitude's sine and cosine from the own ship's by the short Taylor series of half
    // the difference (at most one degree: the terms left out are below 1e-15).
    const double dPhi = o.dLat * kRadiansPerDegree;
    const double h = dPhi * 0.5;
    const double h2 = h * h;
    const double sinH = h * (1.0 - h2 / 6.0 * (1.0 - h2 / 20.0));
    const double cosH = 1.0 - h2 / 2.0 * (1.0 - h2 / 12.0 * (1.0 - h2 / 30.0));
    const double sinMid = frame.sinLat * cosH + frame.cosLat * sinH;
    const double cosMid = frame.cosLat * cosH - frame.sinLat * sinH;
    o.cosMid = cosMid;

    // Radii of curvature at the mean latitude: meridian M and prime vertical N.
    const double w2 = 1.0 - kE2 * sinMid * sinMid;
    const double w = std::sqrt(w2);
    const double n = kSemiMajorAxis / w;
    const double m = kSemiMajorAxis * (1.0 - kE2) / (w2 * w);
    // The rhumb line's meridian part is the meridian arc, its parallel part the longitude
    // difference on the parallel whose ratio of meridian arc to isometric latitude it follows;
    // both as series in the latitude difference around the mean latitude.
    const double p2 = dPhi * dPhi;
    const double t2 = (sinMid * sinMid) / (cosMid * cosMid);
    const double cos2Mid = 1.0 - 2.0 * sinMid * sinMid;
    o.north = m * dPhi * (1.0 + kE2 * cos2Mid * p2 / 8.0);
    const double shrink = (1.0 + 2.0 * t2 + 2.0 * kE2 - 3.0 * kE2 * cos2Mid) * p2 / 24.0 +
                          (5.0 + 44.0 * t2 + 32.0 * t2 * t2) * p2 * p2 / 5760.0;
    o.east = n * cosMid * (1.0 - shrink) * (o.dLon * kRadiansPerDegree);
    return o;
}

// The offset of the last target asked for: a report's range check and its range and bearing
// share one computation.
const Offset& OffsetOf(GeoPoint own, GeoPoint target)
{
    static GeoPoint lastOwn, lastTarget;
    static bool set = false;
    static Offset offset;
    if (!set || !(lastOwn == own) || !(lastTarget == target)) {
        offset = ComputeOffset(own, target);
        lastOwn = own;
        lastTarget = target;
        set = true;
    }
    return offset;
}

double ExactDistance(GeoPoint own, GeoPoint target)
{
    double distance = 0.0;
    BearingDistance(&distance, nullptr, own, target);
    return distance;
}

}  // namespace

TRangeBearing TargetRangeBearing(GeoPoint own, GeoPoint target)
{
    TRangeBearing r;
    if (own == target) {
        return r;
    }
    const Offset& o = OffsetOf(own, target);
    if (!o.local) {
        BearingDistance(&r.distance, &r.bearing, own, target);
        return r;
    }
    r.distance = std::sqrt(o.north * o.north + o.east * o.east) / kMetresPerNm;
    // The mid-latitude bearing of BearingDistance, from the own ship's coordinates minus the
    // target's: 0.0 - x keeps a zero difference +0, so a target due north gives 360, not 0.
    r.bearing = 180.0 / kPi * std::atan2((0.0 - o.dLon) * o.cosMid, 0.0 - o.dLat) + 180.0;
    return r;
}

bool TargetBeyondRange(GeoPoint own, GeoPoint target, double rangeNm)
{
    if (own == target) {
        return rangeNm < 0.0;
    }
    const Offset& o = OffsetOf(own, target);
    const double low = rangeNm - kRangeMargin;
    if (!o.local || low <= 0.0) {
        return rangeNm < ExactDistance(own, target);
    }
    const double squared = (o.north * o.north + o.east * o.east) / (kMetresPerNm * kMetresPerNm);
    const double high = rangeNm + kRangeMargin;
    if (squared > high * high) {
        return true;
    }
    if (squared < low * low) {
        return false;
    }
    return rangeNm < ExactDistance(own, target);
}
