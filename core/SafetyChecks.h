// The own ship's safety checks run on every fix: the anti-grounding look-ahead over the chart's
// depths and areas, and the anchor watch.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "platform/geodesy/cmgbase.h"

extern float LookAheadDistance;  // nautical miles the look-ahead sector reaches
extern int32_t DangerCheckSkip;  // fixes for which the check still waits after a slow one

// The look-ahead sector: the ship, five points at the distance on the course and +-half and +-the
// whole sector angle, and the ship again.
using TLookAheadPolygon = std::array<GeoPoint, 7>;
TLookAheadPolygon LookAheadPolygon(GeoPoint ownShip, float cogDeg, float sectorDeg, float distanceNm);

// The chart engine's danger query over the sector: `result` 0 means the query found nothing at
// all; `depthHits` counts depths shallower than the safety depth, `areaCode` is the S-57 class of
// an area of a listed kind (0 none).
struct TDangerQueryResult {
    int32_t result = 0;
    int32_t depthHits = 0;
    int32_t areaCode = 0;
};
using TDangerQuery =
    std::function<TDangerQueryResult(const TLookAheadPolygon& sector, float safetyDepth, float shipHeight)>;
// Installed by the chart engine; while none is installed the look-ahead does not run.
extern TDangerQuery TheDangerQuery;

struct TLookAheadInputs {
    bool alarmSafety = false;   // grounding alarm wanted
    bool alarmWarning = false;  // area warning wanted
    bool antiGroundingOn = false;
    int32_t miniZoomLevel = 0;
    float sog = 0.0f;
    float miniChartSpeed = 0.0f;  // knots above which the check runs
    float cog = 0.0f;
    float sectorDeg = 0.0f;
    float safetyDepth = 0.0f;     // metres
    float shipHeight = 0.0f;      // metres
    GeoPoint ownShip;
    int32_t routeStartGrace = 0;  // new alarms wait while above 0
};

struct TLookAheadOutcome {
    bool checked = false;         // the query ran
    bool groundingStarted = false;  // the chart should now follow the ship
};

// One fix's look-ahead: raises and ends the grounding alarm and the area warning. A query slower
// than 0.8 s (measured on the monotonic clock) makes the next trunc(seconds + 1) fixes skip it.
TLookAheadOutcome RunLookAhead(const TLookAheadInputs& in);

// The anchor guard the user set on the chart: the watch is on while `on`.
struct TAnchorGuard {
    bool on = false;
    GeoPoint centre;
    float radiusNm = 0.0f;
};
// Installed by the code that keeps the anchor guard; while none is installed there is no watch.
extern std::function<TAnchorGuard()> TheAnchorGuard;

// Outside the circle the anchor alarm rises (not during a route start's grace); back inside it ends.
void CheckAnchorWatch(GeoPoint ownShip, int32_t routeStartGrace);
