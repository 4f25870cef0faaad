// Search-and-rescue patterns: sector search, expanding square and parallel track, built leg by leg
// from a start point and stored as an ordinary route or line named "S.A.R.".
#pragma once

#include <cstdint>
#include <vector>

#include "platform/geodesy/cmgbase.h"

enum TSarPatternKind : int { spSector = 0, spExpandingSquare = 1, spParallel = 2 };

struct TSarPatternSettings {
    int kind = spSector;
    int startCourse = 0;      // degrees
    int legTenths = 5;        // leg distance, 0.1 Nm
    int iterations = 2;
    int widthTenths = 10;     // field width, 0.1 Nm (parallel track)
    bool fromChartCentre = false;  // a parallel track is then centred on the start point
};

// One move of the pattern: from the previous point, `distanceNm` along `courseDeg` (0..360).
struct TSarLeg {
    double courseDeg = 0.0;
    double distanceNm = 0.0;
};

// The legs joining the pattern's points, in order (the points are one more than the legs). The
// expanding square's first leg runs on the start course; every later leg turns 90 degrees to
// starboard, the lengths going d, d, 2d, 2d, 3d ... A sector search has at most two rounds (15
// points); values outside the dialog's ranges are brought into them.
std::vector<TSarLeg> SarPatternLegs(const TSarPatternSettings& pattern);

// The start of the pattern: `start` itself, or for a parallel track from the chart centre the
// point (w - d) / 2 Nm to starboard of the start course from it.
GeoPoint SarPatternStart(GeoPoint start, const TSarPatternSettings& pattern);

// The pattern's points in map units, on the WGS-84 geodesic leg by leg.
std::vector<GeoPoint> SarPatternPoints(GeoPoint start, const TSarPatternSettings& pattern);

// Stores the points as a new ROUTE (colour 2) or LINE (the line colour setting) named "S.A.R.",
// point by point through the chart's point writer as if each had been clicked. The object id, or
// 0 when nothing could be stored (then nothing is left behind and the former route is loaded
// again). A route then becomes the route in memory, to be loaded and started by the main tick
// (RouteId, RouteLoadRequest, RouteStartRequest, RouteDirection 1); a line becomes LineId.
int32_t StoreSarPattern(const std::vector<GeoPoint>& points, bool asLine, uint32_t now);
