// Distances, bearings and paths on the WGS-84 ellipsoid (GeographicLib).
#include "platform/geodesy/cmgbase.h"

#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/GeodesicLine.hpp>
#include <GeographicLib/Rhumb.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kMetresPerNm = 1852.0;
constexpr double kTwoPi = 2.0 * std::numbers::pi;
// A tiny step must not fill memory: longer paths get a wider step instead.
constexpr std::size_t kMaxPathPoints = 10000;

// Latitudes beyond the poles can be stored in a map unit but mean nothing on the ellipsoid.
double LatDeg(int32_t units) { return std::clamp(nrm2deg(units), -90.0, 90.0); }
double LonDeg(int32_t units) { return nrm2deg(units); }

// Two map points can be one place: the same pole under two longitudes.
bool SamePlace(const GeoPoint& a, const GeoPoint& b)
{
    if (a == b) {
        return true;
    }
    const double lat = LatDeg(a.y);
    return std::abs(lat) == 90.0 && LatDeg(b.y) == lat;
}

// Degrees in (-180, 180] to radians in [0, 2pi).
double BearingRad(double azimuthDeg)
{
    if (!std::isfinite(azimuthDeg)) {
        return 0.0;
    }
    double r = deg2rad(azimuthDeg);
    if (r < 0.0) {
        r += kTwoPi;
    }
    if (r >= kTwoPi || r < 0.0) {  // -tiny + 2pi rounds to 2pi
        r = 0.0;
    }
    return r;
}

void Inverse(const GeoPoint* a, const GeoPoint* b, double& distanceNm, double& bearingRad)
{
    distanceNm = 0.0;
    bearingRad = 0.0;
    if (a == nullptr || b == nullptr || SamePlace(*a, *b)) {
        return;
    }
    double s12 = 0.0;
    double azi1 = 0.0;
    double azi2 = 0.0;
    GeographicLib::Geodesic::WGS84().Inverse(LatDeg(a->y), LonDeg(a->x), LatDeg(b->y), LonDeg(b->x), s12, azi1,
                                            azi2);
    if (!std::isfinite(s12) || s12 <= 0.0) {
        return;
    }
    distanceNm = s12 / kMetresPerNm;
    bearingRad = BearingRad(azi1);
}

void Direct(const GeoPoint* start, GeoPoint* result, double bearingRad, double distanceNm)
{
    if (result == nullptr) {
        return;
    }
    if (start == nullptr) {
        *result = GeoPoint{};
        return;
    }
    const GeoPoint from = *start;  // start and result may be the same point
    // Without a usable bearing or distance the point stays where it is.
    if (!std::isfinite(bearingRad) || !std::isfinite(distanceNm)) {
        *result = from;
        return;
    }
    double lat2 = 0.0;
    double lon2 = 0.0;
    GeographicLib::Geodesic::WGS84().Direct(LatDeg(from.y), LonDeg(from.x), rad2deg(bearingRad),
                                           distanceNm * kMetresPerNm, lat2, lon2);
    if (!std::isfinite(lat2) || !std::isfinite(lon2)) {
        *result = from;
        return;
    }
    // The library returns the longitude reduced to [-180, 180]: a path over the date line wraps.
    result->x = deg2nrm(lon2);
    result->y = deg2nrm(lat2);
}

}  // namespace

void InvPosComputation(const GeoPoint* a, const GeoPoint* b, double* distanceNm, double* bearingRad, int)
{
    double d = 0.0;
    double brg = 0.0;
    Inverse(a, b, d, brg);
    if (distanceNm != nullptr) {
        *distanceNm = d;
    }
    if (bearingRad != nullptr) {
        *bearingRad = brg;
    }
}

void InvPosComputation_f(const GeoPoint* a, const GeoPoint* b, float* distanceNm, float* bearingRad, int)
{
    double d = 0.0;
    double brg = 0.0;
    Inverse(a, b, d, brg);
    if (distanceNm != nullptr) {
        *distanceNm = static_cast<float>(d);
    }
    if (bearingRad != nullptr) {
        // Rounding to float can reach 2pi; keep the range closed below 2pi.
        float f = static_cast<float>(brg);
        if (f >= static_cast<float>(kTwoPi)) {
            f = 0.0f;
        }
        *bearingRad = f;
    }
}

void DirPosComputation(const GeoPoint* start, GeoPoint* result, double bearingRad, double distanceNm, int)
{
    Direct(start, result, bearingRad, distanceNm);
}

void DirPosComputation_f(const GeoPoint* start, GeoPoint* result, float bearingRad, float distanceNm, int)
{
    Direct(start, result, bearingRad, distanceNm);
}

void RL_InvPosComputation(const GeoPoint* a, const GeoPoint* b, double* distanceNm, double* courseRad)
{
    double d = 0.0;
    double course = 0.0;
    if (a != nullptr && b != nullptr && !SamePlace(*a, *b)) {
        double s12 = 0.0;
        double azi12 = 0.0;
        GeographicLib::Rhumb::WGS84().Inverse(LatDeg(a->y), LonDeg(a->x), LatDeg(b->y), LonDeg(b->x), s12, azi12);
        if (std::isfinite(s12) && s12 > 0.0) {
            d = s12 / kMetresPerNm;
            course = BearingRad(azi12);
        }
    }
    if (distanceNm != nullptr) {
        *distanceNm = d;
    }
    if (courseRad != nullptr) {
        *courseRad = course;
    }
}

void TGeoPolygone__add_GeoPoint(TGeoPolygone* polygon, const GeoPoint* point)
{
    if (polygon != nullptr && point != nullptr) {
        polygon->points.push_back(*point);
    }
}

void TGeoPolygone__clear(TGeoPolygone* polygon)
{
    if (polygon != nullptr) {
        polygon->points.clear();
    }
}

void getOrtodromia_GeoPoint_GeoPoint(const GeoPoint* a, const GeoPoint* b, double stepNm, TGeoPolygone* out)
{
    if (out == nullptr) {
        return;
    }
    if (a == nullptr || b == nullptr) {
        out->points.clear();
        return;
    }
    const GeoPoint from = *a;  // a or b may point into out
    const GeoPoint to = *b;
    out->points.clear();
    out->points.push_back(from);
    if (std::isfinite(stepNm) && stepNm > 0.0 && !SamePlace(from, to)) {
        const GeographicLib::GeodesicLine line = GeographicLib::Geodesic::WGS84().InverseLine(
            LatDeg(from.y), LonDeg(from.x), LatDeg(to.y), LonDeg(to.x));
        const double totalNm = line.Distance() / kMetresPerNm;
        if (std::isfinite(totalNm) && totalNm > stepNm) {
            const double step = std::max(stepNm, totalNm / static_cast<double>(kMaxPathPoints - 1));
            // A point closer to the end than a millimetre would only duplicate it.
            const double lastNm = totalNm - 1e-6;
            out->points.reserve(std::min(kMaxPathPoints, static_cast<std::size_t>(totalNm / step) + 2));
            for (std::size_t k = 1; out->points.size() < kMaxPathPoints - 1; ++k) {
                const double s = static_cast<double>(k) * step;
                if (s >= lastNm) {
                    break;
                }
                double lat = 0.0;
                double lon = 0.0;
                line.Position(s * kMetresPerNm, lat, lon);
                out->points.push_back(GeoPoint{deg2nrm(lon), deg2nrm(lat)});
            }
        }
    }
    out->points.push_back(to);
}
