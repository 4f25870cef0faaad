// The view's projection and device transform.
//
// Projection: WGS-84 normal Mercator, true to scale at the centre latitude phi_c
// (k = cos(phi_c) / sqrt(1 - e^2 sin^2(phi_c))). A projection point is in pixels from the view
// centre, x east, y north, not rotated:
//     px = a k dlon rho,  py = a k (psi(phi) - psi(phi_c)) rho,  rho = pixelsPerMetre / scale,
// psi the isometric latitude. dlon is the int32 difference lon - lon_c, so every point is taken at
// its copy nearest the centre (across 180° too). Latitudes are clamped to +-89.5° before psi;
// map results saturate at +-1073741824 (latitude) and wrap in longitude.
//
// Device transform: device point = the projection point turned counter-clockwise (y-up axes) by
// the rotation in degrees, so a true bearing = the screen bearing + the rotation. Device points
// have their origin at the view centre, y up; the caller adds the screen halves.
#pragma once

#include "platform/chartengine/EngineResult.h"
#include "platform/geodesy/cmgbase.h"

#include <cstdint>

// The projection's parameter record, read and written as a whole (seven int32).
struct ProjectionParams {
    int32_t scale = 10000000;     // scale denominator
    int32_t centreLon = 0;        // map units
    int32_t centreLat = 0;        // map units
    int32_t isometricCentre = 0;  // filled by the projection: a psi(phi_c), metres
    int32_t scaleFactorE9 = 0;    // filled by the projection: k x 10^9
    int32_t pixelsPerMetreX = 5000;  // screen pixels per metre of screen
    int32_t pixelsPerMetreY = 5000;
};
static_assert(sizeof(ProjectionParams) == 28);

struct ProjPoint {
    int32_t x = 0;
    int32_t y = 0;
    friend bool operator==(const ProjPoint&, const ProjPoint&) = default;
};
struct ProjPointF {
    double x = 0;
    double y = 0;
};
// A rectangle in projection or device coordinates (y up): left <= right, bottom <= top after
// normalising; the constructors of callers may pass them in any order.
struct ProjRect {
    int32_t left = 0;
    int32_t bottom = 0;
    int32_t right = 0;
    int32_t top = 0;
};

inline constexpr double kWgs84A = 6378137.0;
inline constexpr double kWgs84E2 = 0.0066943799901413165;  // e^2 = f (2 - f)
inline constexpr double kProjectionLatitudeLimit = 89.5;    // degrees

class GeoProjection {
public:
    GeoProjection();
    // Whole record in and out. SetParams refuses (E_INVALIDARG, record unchanged) a scale below 1,
    // pixel densities below 1, and fills the two projection words.
    HRESULT GetParams(ProjectionParams* params) const;
    HRESULT SetParams(const ProjectionParams& params);
    // The projection's valid area (latitudes within +-89.5°, one turn of longitude around the
    // centre) in projection pixels, clamped to int32.
    HRESULT GetClipRect(ProjRect* rect) const;
    // Points one by one; int32 results are rounded and clamped to int32.
    HRESULT MapToProjection(int32_t count, const GeoPoint* in, ProjPoint* out) const;
    HRESULT ProjectionToMap(int32_t count, const ProjPoint* in, GeoPoint* out) const;
    ProjPointF MapToProjectionF(const GeoPoint& point) const;
    GeoPoint ProjectionToMapF(const ProjPointF& point) const;
    // The map rectangle of a projection rectangle (its four corners). West > east means it crosses
    // 180°; a rectangle one turn of longitude wide or wider gives -2147483647 .. 2147483647.
    HRESULT ProjectionRectToMapRect(const ProjRect& rect, GeoRect* out) const;

    // Helpers for the engine: pixels per ground metre at the centre (a k rho / a); the
    // Mercator northing of the centre (a psi(phi_c)) and the metres-to-pixels factor
    // (k rho) used to place cell-local Mercator geometry.
    double PixelsPerGroundMetre() const { return pixelsPerMercatorMetre_; }
    double CentreMercatorY() const { return centreY_; }
    double CentreLonRad() const { return centreLonRad_; }
    const ProjectionParams& Params() const { return params_; }

private:
    void Recompute();
    ProjectionParams params_;
    double centreY_ = 0;                  // a psi(phi_c), metres
    double centreLonRad_ = 0;
    double pixelsPerMercatorMetre_ = 0;   // k rho: Mercator metres (a psi) to pixels
};

// Isometric latitude times a, and its inverse (three Newton steps); latitudes in radians,
// clamped to +-89.5°.
double MercatorNorthing(double latRad);
double LatitudeOfNorthing(double northing);
// Scale factor of the normal Mercator at a latitude (radians).
double MercatorScaleFactor(double latRad);

class GeoDeviceTransform {
public:
    // Degrees, counter-clockwise; any finite value (kept modulo 360). NaN/inf: E_INVALIDARG.
    HRESULT SetRotation(double degrees);
    double Rotation() const { return rotation_; }
    HRESULT GetRotation(double* degrees) const;
    HRESULT DeviceToProjection(int32_t count, const ProjPoint* in, ProjPoint* out) const;
    HRESULT ProjectionToDevice(int32_t count, const ProjPoint* in, ProjPoint* out) const;
    ProjPointF DeviceToProjectionF(const ProjPointF& p) const;
    ProjPointF ProjectionToDeviceF(const ProjPointF& p) const;
    // The projection rectangle holding the four turned corners of a device rectangle.
    HRESULT DeviceRectToProjectionRect(const ProjRect& device, ProjRect* out) const;

private:
    double rotation_ = 0;
    double cos_ = 1;
    double sin_ = 0;
};
