// Small navigation helpers the subsystems share: position and duration texts, dates as C times,
// the own ship's hull and sensor offsets, the overlay's dirty rectangle, the relief export's
// coverage grid, bearing and distance, segment crossings, point in polygon, CPA and TCPA.
#pragma once

#include <cstdint>
#include <string>

#include "core/ScreenPoint.h"
#include "platform/geodesy/cmgbase.h"

// --- texts -----------------------------------------------------------------------------------

// A latitude or longitude in 1/10000 minute as " 35\xB0 12.345' S" (degree sign the byte 0xB0;
// thousandths of a minute truncated). Letter W/E for a longitude, S/N for a latitude.
std::string FormatLatLon(int32_t tenThousandthsOfMinute, bool longitude);

// Time to run a distance (NM) at a speed (knots): "%d d. %d h. %02d m.", "%d h. %02d m." or, up to
// one hour, "%d m. %02d s."; ".............. " when there is no time to tell.
std::string FormatDuration(float distanceNm, float speedKnots);

// --- dates -----------------------------------------------------------------------------------

// The C time of 00:00:01 local standard time on the day of a TDateTime (days since 30 Dec 1899).
// A date below 0 or above 100000 (or not a number) is set to 0.0 in the caller's variable first.
// Times outside the 32-bit range are clamped to INT32_MIN / INT32_MAX.
int32_t DateToTimeT(double* date);

// --- own ship outline ------------------------------------------------------------------------

// Hull and sensor offsets from the GPS antenna. The first four fields are metres; the others
// nautical miles, with angles in radians relative to the heading, positive to starboard.
struct TShipOutline {
    float GpsToBow = 0;
    float GpsToStern = 0;
    float GpsToStarboard = 0;
    float GpsToPort = 0;
    // bow point, starboard shoulder, starboard stern corner, port stern corner, port shoulder
    float HullDistance[5] = {};
    float HullAngle[5] = {};
    float SounderDistance = 0;
    float SounderAngle = 0;
    float ConningDistance = 0;
    float ConningAngle = 0;
    float RadarDistance = 0;
    float RadarAngle = 0;
};
extern TShipOutline ShipOutline;

// The ship's dimensions in metres, as the settings hold them.
struct TShipDimensions {
    int16_t ShipLength = 0;
    int16_t ShipBeam = 0;
    int16_t ConningBow = 0;
    int16_t GpsBow = 0;
    int16_t GpsStbd = 0;
    int16_t DepthBow = 0;
    int16_t RadarBow = 0;
    int16_t RadarStbd = 0;
};

void ComputeShipOutline(const TShipDimensions& dimensions);
void ComputeShipOutline();  // from the settings image

// --- dynamic overlay dirty rectangle ---------------------------------------------------------

struct TPixelRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    friend bool operator==(const TPixelRect&, const TPixelRect&) = default;
};
extern TPixelRect OverlayDirtyRect;
extern uint8_t OverlayDirtyValid;

// Grows the dirty rectangle by a painted one; the first one after a clear is taken as it is, later
// ones are clamped to the screen.
void ExtendDirtyRect(int32_t left, int32_t top, int32_t right, int32_t bottom);

// --- relief export coverage grid -------------------------------------------------------------

constexpr int kExportGridColumns = 160;
constexpr int kExportGridRows = 120;
// [x cell][y cell], one cell per 10 x 10 pixels: 0 uncovered, 1 and 2 covered.
extern uint8_t ExportCoverageGrid[kExportGridColumns][kExportGridRows];

void MarkExportGridCell(int32_t x, int32_t y);

// --- geometry --------------------------------------------------------------------------------

// Mid-latitude bearing in degrees (above 0 up to 360; due north is 360) and rhumb-line distance in
// nautical miles from p1 to p2.
void BearingDistance(double* distanceNm, double* bearingDeg, GeoPoint p1, GeoPoint p2);

// Where the lines through segment A (a1, a2) and segment B (b1, b2) cross. Returns -2 for collinear
// lines, -1 for parallel ones (out untouched); otherwise 1 when the segments cross or touch and the
// codes 2..9 for a crossing before or beyond either segment:
//            s < 0   0<=s<=1   s > 1       (r runs along A, s along B)
//   r < 0      9        3        8
//   0<=r<=1    5        1        4
//   r > 1      7        2        6
// out (may be null) receives the crossing of the lines, clamped to the 32-bit range.
int32_t IntersectSegments(ScreenPoint a1, ScreenPoint a2, ScreenPoint b1, ScreenPoint b2, ScreenPoint* out);

// Number of times the chain of points crosses the vertical ray above (x, y) toward larger y. The
// chain is not closed: repeat the first point at the end for a closed polygon.
int32_t PointInPolygon(int32_t count, const ScreenPoint* points, int32_t x, int32_t y);

// Time to the closest point of approach (minutes; negative when it lies in the past) and the distance
// then (nautical miles) of two ships, from their positions, courses (degrees) and speeds (knots).
void ComputeCpaTcpa(GeoPoint p1, float course1Deg, float speed1Knots, GeoPoint p2, float course2Deg,
                    float speed2Knots, float* tcpaMinutes, float* cpaNm);
