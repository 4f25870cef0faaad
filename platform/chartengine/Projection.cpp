// Normal Mercator on WGS-84, scale true at the view centre, and the device rotation.
#include "platform/chartengine/Projection.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kPi = 3.14159265358979323846;
// The eccentricity itself, since the isometric latitude formula needs e as well as e squared.
const double kE = std::sqrt(kWgs84E2);
// The isometric latitude grows without bound towards the poles; stopping short of them keeps the
// northings finite.
const double kLatLimitRad = kProjectionLatitudeLimit * kPi / 180.0;

// Rounds to the nearest integer, halves away from zero (2.5 to 3, -2.5 to -3), and saturates at
// the int32 ends. The range tests must come before the cast, because converting an out-of-range
// double is undefined.
int32_t ClampToInt32(double v)
{
    // Only NaN differs from itself; it becomes 0.
    if (!(v == v))
        return 0;
    if (v >= 2147483647.0)
        return 2147483647;
    if (v <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(std::lround(v));
}

double ClampLat(double latRad)
{
    return std::clamp(latRad, -kLatLimitRad, kLatLimitRad);
}

// Degrees to [-180, 180).
double WrapDegrees(double deg)
{
    // fmod keeps the sign of its argument, hence the correction below. For -190: -10 stays -10,
    // becomes 350, and the result is 170. For 180 the result is -180.
    double d = std::fmod(deg + 180.0, 360.0);
    if (d < 0)
        d += 360.0;
    return d - 180.0;
}

// Latitude saturates at the ends, unlike longitude, which wraps.
int32_t LatUnits(double latDeg)
{
    const double u = latDeg * kMapUnitsPerDegree;
    if (u >= kMaxLatUnits)
        return kMaxLatUnits;
    if (u <= -kMaxLatUnits)
        return -kMaxLatUnits;
    return static_cast<int32_t>(std::lround(u));
}

// Longitude difference lon - centre in map units, taken the short way round (two's complement).
int64_t LonDelta(int32_t lon, int32_t centre)
{
    // Subtracting as unsigned wraps without signed overflow. For lon 2147483000 and centre
    // -2147483000 the difference 4294966000 becomes -1296, a short step across 180°.
    return static_cast<int32_t>(static_cast<uint32_t>(lon) - static_cast<uint32_t>(centre));
}

}  // namespace

double MercatorNorthing(double latRad)
{
    // The clamp keeps s away from +-1, where atanh is infinite.
    const double s = std::sin(ClampLat(latRad));
    return kWgs84A * (std::atanh(s) - kE * std::atanh(kE * s));
}

// Solves the northing formula for latitude by Newton's method, as the ellipsoid has no closed
// inverse. The northing is first limited to the range MercatorNorthing can produce, which keeps
// cos(phi) in the divisor away from zero.
double LatitudeOfNorthing(double northing)
{
    const double limit = MercatorNorthing(kLatLimitRad);
    const double psi = std::clamp(northing, -limit, limit) / kWgs84A;
    double phi = std::atan(std::sinh(psi));  // the sphere's answer as the start
    for (int i = 0; i < 3; ++i) {
        const double s = std::sin(phi);
        // f is the error in isometric latitude at the current phi, and df its derivative with
        // respect to phi.
        const double f = std::atanh(s) - kE * std::atanh(kE * s) - psi;
        const double df = (1 - kWgs84E2) / ((1 - kWgs84E2 * s * s) * std::cos(phi));
        phi -= f / df;
    }
    return phi;
}

// The factor that undoes Mercator's stretching at this latitude: 1 at the equator, about 0.501 at
// 60°.
double MercatorScaleFactor(double latRad)
{
    const double phi = ClampLat(latRad);
    const double s = std::sin(phi);
    return std::cos(phi) / std::sqrt(1 - kWgs84E2 * s * s);
}

GeoProjection::GeoProjection()
{
    // The derived members start at 0, and the inverse conversion divides by the pixel factor, so
    // they must be filled before first use.
    Recompute();
}

// Derives the cached centre and pixel factor from params_. It has to run after every change to the
// record, or the conversions would use the old view.
void GeoProjection::Recompute()
{
    const double latRad = nrm2rad(params_.centreLat);
    centreLonRad_ = nrm2rad(params_.centreLon);
    centreY_ = MercatorNorthing(latRad);
    const double k = MercatorScaleFactor(latRad);
    // The cast matters: the defaults give 5000 / 10000000 = 0.0005 pixels per metre, which integer
    // division would turn into 0.
    const double rho = static_cast<double>(params_.pixelsPerMetreX) / params_.scale;
    pixelsPerMercatorMetre_ = k * rho;
    // These two words are rounded copies for readers of the record; the conversions work from the
    // unrounded doubles.
    params_.isometricCentre = ClampToInt32(centreY_);
    params_.scaleFactorE9 = ClampToInt32(k * 1e9);
}

HRESULT GeoProjection::GetParams(ProjectionParams* params) const
{
    if (!params)
        return E_POINTER;
    *params = params_;
    return S_OK;
}

HRESULT GeoProjection::SetParams(const ProjectionParams& params)
{
    // A zero density or scale would divide by zero in every conversion after it.
    if (params.scale < 1 || params.pixelsPerMetreX < 1 || params.pixelsPerMetreY < 1)
        return E_INVALIDARG;
    params_ = params;
    // Limits the centre to the poles in the record; MercatorNorthing then limits it further to
    // 89.5°. The two derived words passed in by the caller are overwritten by Recompute.
    params_.centreLat = std::clamp(params_.centreLat, -kMaxLatUnits, kMaxLatUnits);
    Recompute();
    return S_OK;
}

HRESULT GeoProjection::GetClipRect(ProjRect* rect) const
{
    if (!rect)
        return E_POINTER;
    // Half the equator in pixels. With the default record this is 20037508 m * 0.0005, so left and
    // right become -10019 and 10019. Top and bottom are measured from the centre's northing and
    // are uneven when the centre is off the equator.
    const double halfTurn = kPi * kWgs84A * pixelsPerMercatorMetre_;
    rect->left = ClampToInt32(-halfTurn);
    rect->right = ClampToInt32(halfTurn);
    rect->bottom = ClampToInt32((MercatorNorthing(-kLatLimitRad) - centreY_) * pixelsPerMercatorMetre_);
    rect->top = ClampToInt32((MercatorNorthing(kLatLimitRad) - centreY_) * pixelsPerMercatorMetre_);
    return S_OK;
}

ProjPointF GeoProjection::MapToProjectionF(const GeoPoint& point) const
{
    // 2^31 map units make half a turn, so this turns units into radians.
    const double dLon = LonDelta(point.x, params_.centreLon) * (kPi / 2147483648.0);
    const double y = MercatorNorthing(nrm2rad(point.y));
    return {kWgs84A * dLon * pixelsPerMercatorMetre_, (y - centreY_) * pixelsPerMercatorMetre_};
}

GeoPoint GeoProjection::ProjectionToMapF(const ProjPointF& point) const
{
    const double dLonDeg = point.x / (kWgs84A * pixelsPerMercatorMetre_) * (180.0 / kPi);
    // The sum can pass 180° when the view lies near the date line, so it is wrapped before
    // conversion to map units.
    const double lon = WrapDegrees(nrm2deg(params_.centreLon) + dLonDeg);
    const double lat = LatitudeOfNorthing(point.y / pixelsPerMercatorMetre_ + centreY_) * (180.0 / kPi);
    return {deg2nrm(lon), LatUnits(lat)};
}

HRESULT GeoProjection::MapToProjection(int32_t count, const GeoPoint* in, ProjPoint* out) const
{
    // A negative count also returns E_POINTER; a count of 0 succeeds even with null arrays.
    if (count < 0 || (count > 0 && (!in || !out)))
        return E_POINTER;
    for (int32_t i = 0; i < count; ++i) {
        const ProjPointF p = MapToProjectionF(in[i]);
        out[i] = {ClampToInt32(p.x), ClampToInt32(p.y)};
    }
    return S_OK;
}

HRESULT GeoProjection::ProjectionToMap(int32_t count, const ProjPoint* in, GeoPoint* out) const
{
    if (count < 0 || (count > 0 && (!in || !out)))
        return E_POINTER;
    for (int32_t i = 0; i < count; ++i)
        out[i] = ProjectionToMapF({static_cast<double>(in[i].x), static_cast<double>(in[i].y)});
    return S_OK;
}

// In an unrotated Mercator view longitude depends on x alone and latitude on y alone, so the four
// edges convert independently. This is why x can be 0 in the south and north conversions.
HRESULT GeoProjection::ProjectionRectToMapRect(const ProjRect& rect, GeoRect* out) const
{
    if (!out)
        return E_POINTER;
    // Accepts the edges in either order.
    const double left = std::min(rect.left, rect.right), right = std::max(rect.left, rect.right);
    const double bottom = std::min(rect.bottom, rect.top), top = std::max(rect.bottom, rect.top);
    const double degPerPixel = 180.0 / (kPi * kWgs84A * pixelsPerMercatorMetre_);
    const double west = left * degPerPixel, east = right * degPerPixel;
    // Must be tested before wrapping, which would make a rectangle 370° wide look 10° wide.
    if (east - west >= 360.0) {
        out->west = -kMaxLonUnits;
        out->east = kMaxLonUnits;
    } else {
        const double c = nrm2deg(params_.centreLon);
        // With the centre at 170° and edges 20° to each side, west is 150° and east wraps from
        // 190° to -170°.
        out->west = deg2nrm(WrapDegrees(c + west));
        out->east = deg2nrm(WrapDegrees(c + east));
        // The east edge exactly on 180° reads as +180, not -180.
        if (out->east == -kMaxLonUnits && east > 0)
            out->east = kMaxLonUnits;
    }
    out->south = ProjectionToMapF({0, bottom}).y;
    out->north = ProjectionToMapF({0, top}).y;
    return S_OK;
}

HRESULT GeoDeviceTransform::SetRotation(double degrees)
{
    if (!std::isfinite(degrees))
        return E_INVALIDARG;
    // Keeps the sign: -370 becomes -10. The cached cosine and sine must change together with the
    // angle, since the conversions read only those two.
    rotation_ = std::fmod(degrees, 360.0);
    const double r = rotation_ * kPi / 180.0;
    cos_ = std::cos(r);
    sin_ = std::sin(r);
    return S_OK;
}

HRESULT GeoDeviceTransform::GetRotation(double* degrees) const
{
    if (!degrees)
        return E_POINTER;
    *degrees = rotation_;
    return S_OK;
}

// At 90° the point (100, 0), east of the centre, turns to (0, 100).
ProjPointF GeoDeviceTransform::ProjectionToDeviceF(const ProjPointF& p) const
{
    return {p.x * cos_ - p.y * sin_, p.x * sin_ + p.y * cos_};
}

// Turns by the opposite angle, using the transposed matrix: at 90°, (0, 100) goes back to (100,
// 0).
ProjPointF GeoDeviceTransform::DeviceToProjectionF(const ProjPointF& p) const
{
    return {p.x * cos_ + p.y * sin_, -p.x * sin_ + p.y * cos_};
}

HRESULT GeoDeviceTransform::DeviceToProjection(int32_t count, const ProjPoint* in, ProjPoint* out) const
{
    if (count < 0 || (count > 0 && (!in || !out)))
        return E_POINTER;
    // Each point is computed in full before its result is stored, so in and out may be the same
    // array. Results are rounded to whole pixels, so a round trip may not return the exact start;
    // the F versions avoid that.
    for (int32_t i = 0; i < count; ++i) {
        const ProjPointF p = DeviceToProjectionF({static_cast<double>(in[i].x), static_cast<double>(in[i].y)});
        out[i] = {ClampToInt32(p.x), ClampToInt32(p.y)};
    }
    return S_OK;
}

HRESULT GeoDeviceTransform::ProjectionToDevice(int32_t count, const ProjPoint* in, ProjPoint* out) const
{
    if (count < 0 || (count > 0 && (!in || !out)))
        return E_POINTER;
    for (int32_t i = 0; i < count; ++i) {
        const ProjPointF p = ProjectionToDeviceF({static_cast<double>(in[i].x), static_cast<double>(in[i].y)});
        out[i] = {ClampToInt32(p.x), ClampToInt32(p.y)};
    }
    return S_OK;
}

// Turns all four corners and takes their extremes, because after a rotation any corner can be the
// outermost. Rounding goes outwards so that no partly covered pixel is lost. A rectangle of +-100
// by +-50 at 45° reaches 106.07 both ways and gives -107 to 107 on each axis.
HRESULT GeoDeviceTransform::DeviceRectToProjectionRect(const ProjRect& device, ProjRect* out) const
{
    if (!out)
        return E_POINTER;
    const double xs[2] = {static_cast<double>(device.left), static_cast<double>(device.right)};
    const double ys[2] = {static_cast<double>(device.bottom), static_cast<double>(device.top)};
    double minX = std::numeric_limits<double>::max(), maxX = -minX, minY = minX, maxY = -minX;
    for (double x : xs)
        for (double y : ys) {
            const ProjPointF p = DeviceToProjectionF({x, y});
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
    *out = {ClampToInt32(std::floor(minX)), ClampToInt32(std::floor(minY)), ClampToInt32(std::ceil(maxX)),
            ClampToInt32(std::ceil(maxY))};
    return S_OK;
}
