// The writers behind the chart clicks that draw and edit the user's objects: every point placed,
// moved, inserted or deleted, every mark, cut, copy and shape is stored at once, click by click, and
// the route in memory (WaypointTable) follows only what was stored.
//
// Renumbering a route or line, cutting a track and copying a route each run as one transaction of
// the point file (and of the note file for the notes that follow their points): a failure part way
// leaves the object as it was, never with lost, doubled or orphaned points.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "core/ScreenPoint.h"
#include "platform/geodesy/cmgbase.h"
#include "userdata/UserRecords.h"

// Where a click put a point: its map point and the pixel of the chart it was clicked at.
struct TChartPlace {
    GeoPoint geo;
    ScreenPoint screen;
};

// What the writers ask of the windows; set by the main window, empty in tests.
struct TEditingHooks {
    // The query dialog opens on PickedObjectRecord so that a new object can be named at once.
    std::function<void()> openQueryOnPicked;
    // A shown query dialog is hidden (the next point of a drawing was placed).
    std::function<void()> hideQuery;
};
extern TEditingHooks EditingHooks;

// Symbol codes run 0..49 (a symbol button's image gives its code: SymbolCodeOfImage).
inline constexpr int kSymbolCodeCount = 50;

// Object types with 10 added mark the points of a search pattern (the object is named "S.A.R.").
inline constexpr int kSearchPatternType = 10;

// Appends point DrawPointCount (1-based) at `at` to the route (type 2) or line (type 3) being drawn.
// The first point creates the object (RouteId or LineId), stepping aside by one unit of longitude
// while another object of the type holds that anchor; with KeyboardInUse the query dialog opens on
// it. A route's waypoint DrawPointCount - 1 takes the place and WaypointCount becomes DrawPointCount.
// False, and the route in memory untouched, when nothing could be stored (no object, a full table,
// a failed write).
bool AddObjectPoint(int type, const TChartPlace& at, uint32_t now);

// The object being edited: LineId while a line is edited (LineMode 3), else RouteId.
int32_t EditedObjectId();

// Deletes waypoint or line point n (1-based, in the order shown) of the object being edited
// (insert false); a route taken in reverse deletes its stored point WaypointCount - n + 1. The
// following points and their notes are renumbered down in one transaction. While a route is edited
// its waypoint n - 1 leaves the table (WaypointCount shrinks by one) and the leg courses are
// recomputed. False, and nothing changed, when the point is not stored or the renumbering fails.
//
// Insert (insert true): a new point at `at` after stored point n (key order, as the hit test counts):
// every later point and its note moves up by one, and the new point takes the number after that
// point's, all in one transaction. While a route is edited the table gets the new waypoint (from the slot before it its
// screen point, speed and lane; its position `at`), WaypointCount grows by one.
bool DeleteObjectPoint(int32_t n, bool insert, const TChartPlace& at);
// The stored sequence of waypoint n (1-based, in sailing order) of the route in memory.
int32_t StoredSequenceOfWaypoint(int32_t n);
// The stored sequence of point n (1-based, in key order as the walk and the position list count) of
// an object, also where the numbers have a gap; past the last point, the numbers that follow it.
// 0 for n below 1.
int32_t StoredSequenceOfPoint(int32_t id, int32_t n);

// The note of point (id, sequence) takes `newSequence`; -1 deletes it. The library's result of the
// write; kIsamNoRecord when the point has no note.
int MovePointInfo(int32_t id, int32_t sequence, int32_t newSequence);

// An event mark: a symbol stored at `at` with the key's code and colour (the codes of the mark keys
// turn into their symbols and names). `ownDepthMetres` gives the value and the depth mark's name;
// `askName`: the query dialog may open on it (no external event input this second). The result of
// the record add (a duplicate position is not retried).
struct TEventMark {
    int keyCode = 0;       // 81 Q, 116..123 F5..F12, 999 the symbol tool's SymbolKind, else a symbol code
    int colour = 0;        // TObjectColour
    GeoPoint at;
    double ownDepthMetres = 0.0;
    bool askName = true;
};
int AddEventMark(const TEventMark& mark, uint32_t now);

// Cuts the track in PickedObjectRecord at the point the walk picked (QueryWaypointIndex, in key
// order, whatever its stored sequence): that point and every later one go to a new track (numbered
// 1, 2, 3 ...), the old track ends at the cut and keeps the cut point too (a cut at the first
// point moves every point). The new track's
// points are written before the old ones are removed, in one transaction; when the new track cannot
// be stored nothing changes. The new track's id, 0 when nothing was cut.
int32_t SplitObject(uint32_t now);

// Numbers the points of an object 1, 2, 3 ... in key order (notes follow), in one transaction. The
// first number that was rewritten, 0 when none was (also when the object has no point 1).
int RenumberObjectPoints(int32_t id);

// Drops the moved point of the object being edited: stored point `sequence` takes `geo` (and, for a
// route, the waypoint flag byte). True when the record was found and rewritten; only then may the
// point move in memory.
bool StoreMovedPoint(int32_t id, int32_t sequence, GeoPoint geo, std::optional<uint8_t> flagByte);

// Moves a stored symbol, circle or rectangle (key 3) to `geo` with a new colour and, for a symbol, a
// new symbol code. False when it is not stored.
bool MoveStoredSymbol(int32_t id, GeoPoint geo, uint16_t colour, uint16_t symbolCode, uint32_t now);

// A circle (shape 2) or rounded rectangle (shape 3) between two clicks, as a new object of the line
// range. Its id, 0 when it could not be stored.
int32_t AddShapeObject(int shape, GeoPoint first, GeoPoint second, uint16_t colour, uint32_t now);

// Stores the route in memory as a new route (one point per waypoint, in sailing order; an own position
// put before a received route is left out). The route in memory then is the copy: RouteId, its
// waypoints' ids and numbers, RouteDirection 1. Its id, 0 when nothing was stored (an empty table,
// or a failed write: then no part of the copy is left and the route in memory is as it was).
int32_t CopyRouteFromTable(uint32_t now);

// The finish of a route drawing or edit: an object with fewer than two points is deleted (true);
// else its value field is reset to 0 so the walker measures it again.
bool FinishStoredRoute(int32_t id, int32_t points);

// The finish of a line edit: its colour becomes `colour` unless it is a watch zone (7 or above), its
// value is reset. A line drawn with a single point is deleted instead (true).
bool FinishStoredLine(int32_t id, int32_t points, bool edited, uint16_t colour);

// A track picked while lines are being selected takes the line colour.
bool RecolourObject(uint16_t type, int32_t id, uint16_t colour);

// The stored points of an object in key order (map units).
std::vector<TObjectPointRecord> ReadObjectPoints(int32_t id);
// Point `index` (0 the first) of an object in key order: recorded tracks number their points from
// 0, others from 1, so a walk's index is not a stored sequence.
std::optional<TObjectPointRecord> ObjectPointAt(int32_t id, int32_t index);
