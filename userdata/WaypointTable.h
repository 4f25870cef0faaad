// The one route in memory: the route being drawn, edited or followed, and its state.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/ScreenPoint.h"
#include "platform/geodesy/cmgbase.h"

inline constexpr int kMaxRoutePoints = 500;
// One slot more than a route may hold, so the own position can go in front of a full temporary route.
inline constexpr int kWaypointTableSize = kMaxRoutePoints + 1;
inline constexpr int32_t kTemporaryRouteId = 0xFFFF;  // a route received through NMEA; never stored

// RouteMode values.
inline constexpr int32_t kRouteModeNone = 0;
inline constexpr int32_t kRouteModeFollowing = 1;
inline constexpr int32_t kRouteModeDrawing = 2;
inline constexpr int32_t kRouteModeEditing = 3;

struct TWaypoint {
    GeoPoint Pos;             // map units
    ScreenPoint Screen;       // where the waypoint was last drawn; used by the hit tests
    GeoPoint TurnStart;       // start of the leg leaving this waypoint
    float LegDistance = 0.0f;  // Nm, rhumb line, of the leg leaving this waypoint
    float LegCourse = 0.0f;    // degrees 0..360, of the leg leaving this waypoint
    uint16_t Speed = 0;        // 0.1 kn; 0 = the default leg speed applies
    uint16_t Lane = 0;         // 0.01 Nm; 0 = the default lane
    uint16_t TurnRadius = 0;   // 0.01 Nm; 0 = the default turn radius
    int16_t Delay = 0;         // minutes of a planned stop; above 0 makes a stop waypoint
    uint8_t LegKind = 0;       // 0 rhumb line, 1 great circle, 2 point inserted on a great-circle leg
    uint8_t CheckBits = 0;     // lane-check bits of the leg leaving this waypoint
    uint8_t Direction = 0;     // RouteDirection when the point was loaded
    int32_t ObjectId = 0;      // stored route object the point came from
    int16_t PointSequence = 0; // 1-based sequence of its point record
    std::string Text;          // the waypoint's note, empty when none
};

extern std::array<TWaypoint, kWaypointTableSize> WaypointTable;
extern int32_t WaypointCount;       // waypoints in use; 501 only right after the own position went in
extern int32_t CurrentWaypoint;     // the "to" waypoint while following
extern int32_t RouteId;             // stored route object in the table; 0 none; kTemporaryRouteId
extern int32_t LineId;              // line or area being drawn or edited
extern int32_t RouteMode;           // kRouteMode...
extern int32_t DrawPointCount;      // points placed so far while drawing a route or a line
extern uint8_t RouteDirection;      // 1 as stored, 0 reversed
extern uint8_t RouteLoadRequest;    // drawing the route object RouteId loads its points into the table
extern uint8_t RouteStartRequest;   // start the route once its points are loaded
extern int32_t NextStopWaypoint;    // next stop waypoint; -1 = to be computed
extern uint8_t OwnPositionInserted; // the own position stands as waypoint 0 of a temporary route
extern uint8_t RouteChanged;        // the route or its current waypoint changed; cleared by the output

// Empties the route in memory: slots 0..499 zeroed (texts empty), no waypoints, no current waypoint,
// no route, the next stop still to be found, the route taken as stored, no own position in front.
void ClearWaypointTable();

// Opens slot `index` by moving waypoints index..WaypointCount-1 up one slot (every field, text
// included); the opened slot is zeroed and WaypointCount grows by one. Only `intoSpareSlot` may
// use slot 500, the one kept for the own position in front of a full temporary route. False, and
// nothing changed, when the index is outside 0..WaypointCount or the table is full.
bool InsertWaypointSlot(int32_t index, bool intoSpareSlot = false);

// Closes slot `index` by moving the waypoints above it down one slot; WaypointCount shrinks by one
// and the slot freed at the top is zeroed. False, and nothing changed, for an index outside
// 0..WaypointCount-1.
bool RemoveWaypointSlot(int32_t index);

// Takes out the own position that a route start put in front of a temporary route.
void RemoveInsertedOwnPosition();

// Takes out the points the loader put on the great-circle legs of a stored route, so that the
// waypoints in memory are the stored points again, one slot each in sailing order. The current
// and the next stop waypoint keep their points. True when any point was taken out.
bool RemoveGreatCirclePoints();
// Whether a leg of the route in memory is a great-circle leg.
bool HasGreatCircleLeg();

// Leg distance (Nm, rhumb line) and leg course (degrees) of every leg of the route in memory, from
// each waypoint to the next. The last waypoint has no leg of its own: it gets distance 0 and the
// course of the leg arriving at it, so a reader of "the leg leaving the last waypoint" never finds
// a stale leg of a waypoint that was deleted.
void ComputeRouteLegs();
// The same for the legs leaving waypoints first..last only (clamped to the route).
void ComputeRouteLegs(int32_t first, int32_t last);
