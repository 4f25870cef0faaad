// The arithmetic of the chart overlays, kept apart from the drawing so that it can be checked on
// its own: the latitude/longitude grid plan and its labels, the re-centring test, the read-out
// texts, arrow heads, the wheel-over line, the north arrow, the target danger rule and the
// current-track ring in drawing order.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/PixelRect.h"
#include "core/ScreenPoint.h"
#include "platform/geodesy/cmgbase.h"

class GeoProjection;
class GeoDeviceTransform;

// --- state the overlay painters keep for the rest of the program ----------------------------------

extern float RouteLength;              // Nm of the route in memory, recomputed at every static paint
extern float DistanceSinceTrackPoint;  // Nm from the last recorded track point to the own ship
extern GeoPoint VectorStartGeo;        // where the own speed vector starts (bow or reference point)
extern ScreenPoint VectorStartScreen;
extern ScreenPoint VectorEndScreen;
extern ScreenPoint HeadingLineEnd;     // end of the heading line at the chart's edge
extern std::array<ScreenPoint, 5> HullScreenPoints;
extern ScreenPoint LastDepthLabelPoint;  // where the last depth label was written
extern int32_t EdgeMargin;             // pixels of look-ahead for the re-centring test

// --- grid ----------------------------------------------------------------------------------------

// Grid values are in 1/18000 degree (0.2 seconds of arc).
inline constexpr int32_t kGridUnitsPerDegree = 18000;
inline constexpr int32_t kGrid90 = 1620000;
inline constexpr int32_t kGrid180 = 3240000;
inline constexpr int32_t kGrid360 = 6480000;
extern const std::array<int32_t, 28> GridStepTable;

struct TGridAxis {
    int stepIndex = 0;
    int32_t step = 0;
    double minor = 0.0;  // a fifth of the step; the small steps are fractions of a unit
    int format = 0;      // label format for FormatGridLabel
    int32_t first = 0;
    int32_t last = 0;
    int lines = 0;       // minor lines from first to last, both included
};
struct TGridPlan {
    TGridAxis lat, lon;
};
// The grid of a view whose edges are given in degrees; none for a view that is empty or 180° or
// more high. The longitude lines are counted, so a view across 180° ends after its last line.
std::optional<TGridPlan> PlanLatLonGrid(double west, double south, double east, double north);
// The value of minor line k of an axis, longitudes brought into (-180°, 180°].
double GridLineValue(const TGridAxis& axis, int k, bool longitude);

// A grid value as a label: format 0 "%d", 1 "%d %02.0f'", 2 "%d %04.1f'"; any other format gives an
// empty text.
std::string FormatGridLabel(int32_t value, int format);

// --- read-outs -----------------------------------------------------------------------------------

// Bearing "%.1f°" (degree sign the byte 0xB0).
std::string BearingText(double bearingDeg);
// Distance in nautical miles, or in metres (kilometres above 10000 m, with a trailing point).
std::string DistanceText(double distanceNm, bool inMetres);
// Arrival time "hh:mm" (local time) at speed over the distance from `now`; empty at 1 knot or less.
std::string ArrivalText(double distanceNm, double speedKnots, int64_t now);

// The re-centring test: true when the ship (dx, dy from the view centre, y down) is less than
// `margin` pixels behind the centre in its direction of motion.
bool ShipNearEdge(float cogDeg, float rotationDeg, int32_t dx, int32_t dy, int32_t margin);
// The look-ahead margin of the re-centring test from the boat sensitivity and offset track bars
// and the view's height: sensitivity x height x offset x 0.004 pixels, at least 1.
int32_t EdgeMarginFor(int sensitivity, int32_t viewHeight, int offset);

// The pulse-mode name of a radar frame status with the failure mark.
std::string RadarPulseText(int state, int frameStatus);

// --- shapes --------------------------------------------------------------------------------------

// The two stroke ends of an arrow head at (x, y) pointing along `angle` (radians, 0 up, clockwise).
std::array<ScreenPoint, 2> ArrowHeadEnds(int32_t x, int32_t y, double angle);
// Half length (Nm) of the wheel-over line for a lane of `laneNm` between legs of the two courses.
double WheelOverHalfLength(double laneNm, double courseInDeg, double courseOutDeg);
// The six points of the north arrow centred at (50, 50) for a chart turned by `rotationDeg`.
std::array<ScreenPoint, 6> NorthArrowPoints(float rotationDeg);
// End of a ray from `from` in the screen direction `directionDeg` (0 up, clockwise) at the edge of
// a width x height box; `from` itself when it lies outside the box.
ScreenPoint RayToEdge(ScreenPoint from, double directionDeg, int32_t width, int32_t height);

// "meter", "feet" or "fathoms" for a depth unit factor.
const char* DepthUnitWord(float depthUnitFactor);
// The text of a depth label for a value in the display unit: empty up to 0.1.
std::string DepthLabelText(double value);

// --- targets -------------------------------------------------------------------------------------

// TCPA (minutes) and CPA (Nm) as ComputeCpaTcpa gives them, with the relative position of two ships
// that lie within 12 Nm of each other taken on the ellipsoid's local plane (within metres of the
// geodesic at that distance, and many times faster, for thousands of targets at each fix); farther
// apart it is ComputeCpaTcpa itself.
void TargetCpaTcpa(GeoPoint own, float ownCourseDeg, float ownSpeedKnots, GeoPoint target, float courseDeg, float speedKnots,
                   float* tcpaMinutes, float* cpaNm);

// The end of a vector of `distanceNm` along `courseDeg` from a point on the chart, for a chart
// shown at `pixelsPerNm` (at the point's latitude) and turned by `rotationDeg`.
ScreenPoint VectorEndOnScreen(ScreenPoint from, double courseDeg, double distanceNm, double pixelsPerNm, double rotationDeg);
// Pixels per nautical mile at `latitude` on a Mercator chart showing `pixelsPerNmAtCentre` at
// the latitude of its centre.
double PixelsPerNmAt(double pixelsPerNmAtCentre, int32_t centreLatitude, int32_t latitude);

// CPA within the limit (0.1 Nm), TCPA above 0 and within its limit (minutes), and nearer than 10 Nm.
bool TargetIsDangerous(float cpaNm, float tcpaMinutes, float rangeNm, int32_t cpaLimit, int32_t tcpaLimit);

// --- many points at once --------------------------------------------------------------------------

// A view's conversion of map points to screen pixels for the thousands of trail points drawn at
// every redraw. One point gives what MapView::GeoToScreen gives. A run of points close together
// (one target's trail) takes the Mercator northing from a cubic expansion around the middle of the
// run's latitudes, checked against the exact conversion at the run's two latitude extremes: that
// spares the logarithms of each point, and a run too long for the expansion is converted point by
// point. The mapping holds the view as it was when the mapping was made.
class TScreenMapping {
public:
    TScreenMapping(const GeoProjection& projection, const GeoDeviceTransform& device, const PixelRect& viewRect);
    ScreenPoint Exact(GeoPoint point) const;
    // Converts count points; true when the expansion served them, false when they went one by one.
    bool Convert(const GeoPoint* points, int count, ScreenPoint* out) const;

private:
    double Easting(GeoPoint point) const;
    ScreenPoint Place(double projectedX, double projectedY) const;
    const GeoProjection& projection_;
    int32_t centreLon_ = 0;
    double pixelsPerMetre_ = 0;  // of the Mercator's metres
    double centreNorthing_ = 0;
    double cos_ = 1, sin_ = 0;   // of the view's turn
    int32_t halfWidth_ = 0;
    int32_t halfHeight_ = 0;
};

// --- current track -------------------------------------------------------------------------------

// Indices of the stored entries of the current-track ring, oldest first (from the next index on).
std::vector<int> CurrentTrackOrder();
// Number of stored entries of the ring, whatever the next index says.
int StoredTrackPointCount();
