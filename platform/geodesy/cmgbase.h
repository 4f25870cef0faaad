// Geodesy services: map units, WGS-84 distances and bearings, rhumb lines, great circles,
// coverage regions and polygons. Map units: K = 2^31 / 180 units per degree on both axes.
#pragma once

#include <cstdint>
#include <vector>

struct GeoPoint {
    int32_t x = 0;  // longitude, map units
    int32_t y = 0;  // latitude, map units
    friend bool operator==(const GeoPoint&, const GeoPoint&) = default;
};

// west, south, east, north in map units
struct GeoRect {
    int32_t west = 0;
    int32_t south = 0;
    int32_t east = 0;
    int32_t north = 0;
    friend bool operator==(const GeoRect&, const GeoRect&) = default;
};

constexpr double kMapUnitsPerDegree = 2147483648.0 / 180.0;
constexpr int32_t kMaxLonUnits = 2147483647;
constexpr int32_t kMaxLatUnits = 1073741824;

int32_t deg2nrm(double degrees);  // saturates at +-2147483647; NaN -> 0
double nrm2deg(int32_t units);
double nrm2rad(int32_t units);
double deg2rad(double degrees);
double rad2deg(double radians);
// In a namespace of its own: a global round(double) would clash with the C library's.
namespace cmgbase {
int round(double value);  // to nearest, halves away from zero
}

// Geodesic (WGS-84) inverse problem: distance in nautical miles and the initial bearing from a to b
// in radians (0..2pi); bearing may be null. The trailing flag is unused and passed as 0.
void InvPosComputation(const GeoPoint* a, const GeoPoint* b, double* distanceNm, double* bearingRad, int flag);
void InvPosComputation_f(const GeoPoint* a, const GeoPoint* b, float* distanceNm, float* bearingRad, int flag);
// Geodesic direct problem: the point reached from start along bearing (radians) over distance (NM).
void DirPosComputation(const GeoPoint* start, GeoPoint* result, double bearingRad, double distanceNm, int flag);
void DirPosComputation_f(const GeoPoint* start, GeoPoint* result, float bearingRad, float distanceNm, int flag);
// Rhumb line: distance in nautical miles and constant course in radians (either pointer may be null).
void RL_InvPosComputation(const GeoPoint* a, const GeoPoint* b, double* distanceNm, double* courseRad);

// Coordinate text "60 24 23.674 N" / "005 00 34.392 E" -> map units. letters: low byte = negative
// hemisphere letter, high byte = positive ('W' | 'E' << 8 = 0x4557; 'S' | 'N' << 8 = 0x4E53).
// Returns non-zero on success; *result untouched on failure.
extern const char* const _apszgpFormat[];
int _str2crd(int32_t* result, const char* text, const char* format, uint16_t letters, uint32_t axis,
             int fields, int maxDegrees, int sixty, int hundred);

// The great-circle path from a to b as points every stepNm nautical miles, a and b included.
// stepNm <= 0: just a and b.
struct TGeoPolygone {
    std::vector<GeoPoint> points;
};
void TGeoPolygone__add_GeoPoint(TGeoPolygone* polygon, const GeoPoint* point);
void TGeoPolygone__clear(TGeoPolygone* polygon);
void getOrtodromia_GeoPoint_GeoPoint(const GeoPoint* a, const GeoPoint* b, double stepNm, TGeoPolygone* out);

// Whether the point lies in the rectangle (edges included; a rectangle with west > east wraps ±180°).
bool cross__GeoPoint_GeoRect(const GeoPoint* point, const GeoRect* rect);

// A coverage region: a union of rectangles.
struct GeoCover {
    std::vector<GeoRect> rects;
};
void GeoCover__asn_GeoRect(GeoCover* cover, const GeoRect* rect);  // cover := rect
void GeoCover__mul_GeoRect(GeoCover* cover, const GeoRect* rect);  // cover := cover ∩ rect
void GeoCover__sub_GeoRect(GeoCover* cover, const GeoRect* rect);  // cover := cover − rect
void GeoCover__clear(GeoCover* cover);

// The geometry record a chart object fills: kind (1 point, 2 line, 3 area, 6 sounding group),
// points and the point counts of its parts.
struct TMapMetrics {
    int32_t kind = 0;
    std::vector<GeoPoint> points;
    std::vector<int32_t> partCounts;
    std::vector<double> values;  // per point (sounding depths), when the kind carries them
};
void TMapMetrics__init(TMapMetrics* metrics, int flag);
void TMapMetrics__clear(TMapMetrics* metrics);
void del__TMapMetrics(TMapMetrics* metrics);
