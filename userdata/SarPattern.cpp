/*
 * Turns search pattern settings into a list of course and distance legs, walks the legs from a
 * start point to get positions, and stores these as one route or line. The leg and start functions
 * each bring the settings into range themselves, so callers may pass raw values. Storing goes
 * through the same globals as drawing on the chart, and a route is only requested here: the flags
 * set at the end leave loading and starting to the main tick.
 */
#include "userdata/SarPattern.h"

#include <algorithm>
#include <cmath>

#include "core/SetupImage.h"
#include "chart/OverlayGeometry.h"
#include "platform/isam/ctree.h"
#include "userdata/ObjectEditing.h"
#include "userdata/ObjectStore.h"
#include "userdata/ObjectWalker.h"
#include "userdata/UserDatabase.h"
#include "userdata/WaypointTable.h"

namespace {

double Normalised(double course)
{
    // fmod keeps the sign, so -90 stays -90 and needs the added turn to become 270.
    course = std::fmod(course, 360.0);
    return course < 0.0 ? course + 360.0 : course;
}

TSarPatternSettings Clamped(TSarPatternSettings s)
{
    s.kind = std::clamp(s.kind, 0, 2);
    s.startCourse = std::clamp(s.startCourse, 0, 359);
    s.legTenths = std::clamp(s.legTenths, 1, 100);
    s.iterations = std::clamp(s.iterations, 1, 100);
    s.widthTenths = std::clamp(s.widthTenths, 1, 100);
    return s;
}

}  // namespace

std::vector<TSarLeg> SarPatternLegs(const TSarPatternSettings& input)
{
    const TSarPatternSettings pattern = Clamped(input);
    const double d = pattern.legTenths * 0.1;
    const double w = pattern.widthTenths * 0.1;
    int n = pattern.iterations;
    switch (pattern.kind) {
        // A sector round has seven legs, so one iteration gives 7 and two or more give 14. A
        // parallel track of n iterations has n legs across the field and n - 1 steps between them.
        case spSector: n = std::min(7 * n, 14); break;
        case spExpandingSquare: n = 4 * n; break;
        default: n = 2 * n - 1; break;
    }
    double c = pattern.startCourse;
    double s = d;
    bool b = true;  // alternates every point
    bool f = true;  // the parallel track's turn side
    std::vector<TSarLeg> legs;
    for (int k = 1; k <= n; ++k) {
        switch (pattern.kind) {
            case spExpandingSquare:
                // The first leg runs on the start course; from then on every leg turns to
                // starboard and every second one grows by d.
                if (k > 1) {
                    if (b) s += d;
                    c += 90.0;
                }
                break;
            case spSector:
                s = b ? d : 2.0 * d;
                // Round one runs d, d, 2d, d, 2d, d, d, with 120 degree turns, and ends back at
                // its start. Clearing b here makes the flip at the end of the loop give a short
                // leg next.
                if (k == 1 || k == 7 || k == 14) b = false, s = d;
                // The second round repeats the first, turned by 30 degrees.
                if (k == 8) c += 30.0, b = false;
                else if (k > 1) c += 120.0;
                break;
            default:
                c += f ? 90.0 : -90.0;
                s = d;
                // Odd legs cross the field, even legs step forward by d on the start course. Start
                // course 0, d 0.5 and w 1.0 give 270 for 0.5, 0 for 0.5, then 90 for 1.0. Flipping
                // f after the turn makes the turns come in pairs, two to each side.
                if (b) {
                    if (k == 1) c -= 180.0, s = w * 0.5;
                    else f = !f, s = w;
                }
                break;
        }
        c = Normalised(c);
        legs.push_back({c, s});
        b = !b;
    }
    return legs;
}

GeoPoint SarPatternStart(GeoPoint start, const TSarPatternSettings& input)
{
    const TSarPatternSettings pattern = Clamped(input);
    if (pattern.kind != spParallel || !pattern.fromChartCentre) return start;
    const double d = pattern.legTenths * 0.1, w = pattern.widthTenths * 0.1;
    GeoPoint moved;
    DirPosComputation(&start, &moved, deg2rad(Normalised(pattern.startCourse + 90.0)), (w - d) * 0.5, 0);
    return moved;
}

std::vector<GeoPoint> SarPatternPoints(GeoPoint start, const TSarPatternSettings& pattern)
{
    GeoPoint p = SarPatternStart(start, pattern);
    std::vector<GeoPoint> points{p};
    for (const TSarLeg& leg : SarPatternLegs(pattern)) {
        GeoPoint next;
        DirPosComputation(&p, &next, deg2rad(leg.courseDeg), leg.distanceNm, 0);
        points.push_back(next);
        p = next;
    }
    return points;
}

int32_t StoreSarPattern(const std::vector<GeoPoint>& points, bool asLine, uint32_t now)
{
    if (points.size() < 2 || (!asLine && points.size() > static_cast<size_t>(kMaxRoutePoints))) return 0;
    if (asLine) {
        // Cleared so that a nonzero id after the loop shows an object was created.
        LineId = 0;
    } else {
        // The route in memory makes way for the pattern, which is built as if clicked point by point.
        SavedRouteId = RouteId;
        RouteId = 0;
        NextStopWaypoint = -1;
        RouteMode = kRouteModeNone;
        WaypointCount = 0;
        RouteLength = 0.0f;
        RouteAppendMode = 0;
        RouteLoadRequest = 1;
    }
    const int type = kSearchPatternType + (asLine ? otLine : otRoute);
    TStoreAction action;  // the pattern in one commit
    bool stored = true;
    for (size_t i = 0; i < points.size() && stored; ++i) {
        // The count includes the point about to be written, so it is 1 for the first.
        DrawPointCount = static_cast<int32_t>(i + 1);
        stored = AddObjectPoint(type, TChartPlace{points[i], ScreenPoint{}}, now);
    }
    // Zero means no object is being drawn; StorePositionRow would otherwise add its next row to
    // this pattern.
    DrawPointCount = 0;
    const int32_t id = asLine ? LineId : RouteId;
    if (!stored || id == 0) {
        // A pattern with points missing would send the ship the wrong way: all or nothing.
        if (id != 0) DeleteObject(asLine ? otLine : otRoute, id);
        action.Commit();
        if (asLine) {
            LineId = 0;
        } else {
            RouteId = SavedRouteId;
            WaypointCount = 0;
            // The table was emptied above, so the former route has to be loaded again from the
            // database.
            RouteLoadRequest = RouteId != 0 ? 1 : 0;
        }
        return 0;
    }
    if (!action.Commit()) return 0;
    // Requested only after the commit, so the tick is not sent to load a route that was not
    // stored.
    if (!asLine) {
        // The main tick loads the stored route and starts it from its first point.
        RouteDirection = 1;
        RouteStartRequest = 1;
    }
    return id;
}
