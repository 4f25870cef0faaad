/*
 * Holds the single route in memory as an array whose first WaypointCount slots are in use, and
 * keeps that range gapless while waypoints are inserted and removed. The state is global and
 * unguarded, so callers on several threads would have to arrange their own locking. Opening or
 * closing a slot shifts the waypoints but leaves CurrentWaypoint and NextStopWaypoint alone; only
 * the removal of great-circle points adjusts them itself. Leg distances and courses are not
 * refreshed by these changes either, so ComputeRouteLegs has to follow them.
 */
#include "userdata/WaypointTable.h"

#include <algorithm>

std::array<TWaypoint, kWaypointTableSize> WaypointTable;
int32_t WaypointCount = 0;
int32_t CurrentWaypoint = 0;
int32_t RouteId = 0;
int32_t LineId = 0;
int32_t RouteMode = kRouteModeNone;
int32_t DrawPointCount = 0;
// Start as a cleared table does: a route loaded before any clear is taken as stored, and the next
// stop is computed when the route starts rather than taken to be waypoint 0.
uint8_t RouteDirection = 1;
uint8_t RouteLoadRequest = 0;
uint8_t RouteStartRequest = 0;
int32_t NextStopWaypoint = -1;
uint8_t OwnPositionInserted = 0;
uint8_t RouteChanged = 0;

#include <algorithm>

#include "core/NavHelpers.h"

// Leaves the line id, the route mode, the drawing count, the load and start requests and the
// changed flag as they are; a caller that wants those reset must do it separately.
void ClearWaypointTable()
{
    for (int i = 0; i < kMaxRoutePoints; ++i) {
        WaypointTable[static_cast<size_t>(i)] = TWaypoint{};
    }
    WaypointCount = 0;
    CurrentWaypoint = 0;
    RouteId = 0;
    NextStopWaypoint = -1;
    RouteDirection = 1;
    OwnPositionInserted = 0;
}

bool InsertWaypointSlot(int32_t index, bool intoSpareSlot)
{
    // With 500 waypoints an ordinary insert is refused, while one into the spare slot makes 501.
    // An index equal to WaypointCount appends.
    const int32_t capacity = intoSpareSlot ? kWaypointTableSize : kMaxRoutePoints;
    if (WaypointCount < 0 || WaypointCount >= capacity || index < 0 || index > WaypointCount) {
        return false;
    }
    const auto first = WaypointTable.begin() + index;
    const auto end = WaypointTable.begin() + WaypointCount;
    // The ranges overlap, so the move runs from the top down; a forward move would overwrite
    // waypoints not yet moved.
    std::move_backward(first, end, end + 1);
    *first = TWaypoint{};
    ++WaypointCount;
    return true;
}

bool RemoveWaypointSlot(int32_t index)
{
    if (WaypointCount <= 0 || WaypointCount > kWaypointTableSize || index < 0 || index >= WaypointCount) {
        return false;
    }
    const auto end = WaypointTable.begin() + WaypointCount;
    // For the last waypoint this range is empty and only the zeroing below takes effect.
    std::move(WaypointTable.begin() + index + 1, end, WaypointTable.begin() + index);
    *(end - 1) = TWaypoint{};
    --WaypointCount;
    return true;
}

void RemoveInsertedOwnPosition()
{
    // The flag makes a second call harmless: without it, the next call would remove a real
    // waypoint.
    if (OwnPositionInserted != 0) {
        RemoveWaypointSlot(0);
        OwnPositionInserted = 0;
    }
}

bool RemoveGreatCirclePoints()
{
    if (RouteId == 0 || RouteId == kTemporaryRouteId) return false;
    // A point counts as inserted only if it has no stored sequence, has a leg kind and belongs to
    // this route.
    const auto inserted = [](int32_t i) {
        const TWaypoint& w = WaypointTable[static_cast<size_t>(i)];
        return w.PointSequence == 0 && w.LegKind != 0 && w.ObjectId == RouteId;
    };
    bool removed = false;
    // Runs of inserted points are taken from the top down, so a removal never shifts the slots
    // still to be examined.
    for (int32_t last = std::min(WaypointCount, kWaypointTableSize) - 1; last >= 0; --last) {
        if (!inserted(last)) continue;
        int32_t first = last;
        while (first > 0 && inserted(first - 1)) --first;
        if (RouteDirection == 0 && first > 0) {
            // Taken in reverse, the values of the leg lie on its last inserted point.
            const TWaypoint& from = WaypointTable[static_cast<size_t>(last)];
            TWaypoint& start = WaypointTable[static_cast<size_t>(first - 1)];
            start.LegKind = 1;
            start.Speed = from.Speed;
            start.Lane = from.Lane;
            start.CheckBits = from.CheckBits;
        }
        // With points 1..3 inserted, a current waypoint 4 drops to 3, 2 and 1 and still names the
        // same point. A current waypoint 2 ends at 1, the stored point after the run. A next stop
        // of -1 is never above i and stays -1.
        for (int32_t i = last; i >= first; --i) {
            RemoveWaypointSlot(i);
            if (CurrentWaypoint > i) --CurrentWaypoint;
            if (NextStopWaypoint > i) --NextStopWaypoint;
        }
        removed = true;
        last = first;
    }
    return removed;
}

bool HasGreatCircleLeg()
{
    const auto end = WaypointTable.begin() + std::clamp(WaypointCount, 0, kWaypointTableSize);
    // Kind 2, an inserted point, does not count.
    return std::any_of(WaypointTable.begin(), end, [](const TWaypoint& w) { return w.LegKind == 1; });
}

// After waypoint i has moved, legs i-1 and i need computing, and i+1 too if it is the last, since
// its course comes from the leg arriving there. An empty range computes nothing.
void ComputeRouteLegs(int32_t first, int32_t last)
{
    const int32_t count = std::clamp(WaypointCount, 0, kWaypointTableSize);
    if (count == 0) return;
    first = std::max(first, 0);
    last = std::min(last, count - 1);
    for (int32_t i = first; i <= last; ++i) {
        TWaypoint& w = WaypointTable[static_cast<size_t>(i)];
        if (i + 1 < count) {
            double distance = 0.0;
            double course = 0.0;
            BearingDistance(&distance, &course, w.Pos, WaypointTable[static_cast<size_t>(i + 1)].Pos);
            w.LegDistance = static_cast<float>(distance);
            w.LegCourse = static_cast<float>(course);
        } else {
            w.LegDistance = 0.0f;
            // A lone waypoint has no arriving leg, so its course keeps its former value.
            if (i > 0) {
                double course = 0.0;
                BearingDistance(nullptr, &course, WaypointTable[static_cast<size_t>(i - 1)].Pos, w.Pos);
                w.LegCourse = static_cast<float>(course);
            }
        }
    }
}

void ComputeRouteLegs() { ComputeRouteLegs(0, kWaypointTableSize - 1); }
