// Reading the stored objects for the chart: the walker goes through the objects of one type in key
// order, filters them and hands each to DrawObject, which reads its points in batches and draws the
// object, hit-tests it against the cursor, lists its points, or loads a route into WaypointTable.
//
// Action codes and modes share one numbering: the object type 1..7 plus a hundreds part. 1..7 draw
// every object of the type; 101..107 paint with the display filters; 201..203 select (track, route,
// line); 301..307 delete; 401..407 pick for the query dialog. DrawObject also takes 0: list the
// points into the position list.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/PixelRect.h"
#include "core/ScreenPoint.h"
#include "platform/geodesy/cmgbase.h"
#include "userdata/UserRecords.h"

// Where the walker draws: the overlay bitmap in the program, an image in tests. Colours are
// Windows colour values (red in the low byte), as ObjectColourTable holds them.
class TObjectCanvas {
public:
    virtual ~TObjectCanvas() = default;
    virtual void Polyline(const std::vector<ScreenPoint>& points, uint32_t colour, int width) = 0;
    // Filled with back-diagonal hatching in the colour and outlined.
    virtual void HatchedPolygon(const std::vector<ScreenPoint>& points, uint32_t colour, int width) = 0;
    virtual void Line(ScreenPoint from, ScreenPoint to, uint32_t colour, int width) = 0;
    virtual void Rectangle(ScreenPoint centre, int size, uint32_t colour) = 0;  // outline size x size
    virtual void Circle(ScreenPoint centre, int size, uint32_t colour) = 0;     // outline, diameter size
    virtual void ArrowHead(ScreenPoint at, double angleRad, uint32_t colour) = 0;  // angle clockwise from up
    virtual void Symbol(int symbol, int colour, ScreenPoint centre) = 0;          // a cell of the symbol strip
    // A circle (style 6, 9 cross-hatched) or a rectangle (style 7) between two map points.
    virtual void ObjectSegment(GeoPoint p1, int colour, int style, GeoPoint p2) = 0;
    virtual void DepthLabel(double metres, ScreenPoint at) = 0;
    virtual void PlainText(ScreenPoint at, const std::string& text, uint32_t colour) = 0;  // transparent
    virtual void TextBox(ScreenPoint at, const std::string& text, uint32_t fill) = 0;       // boxed
    // Leg `index` of the route in memory, with or without its lane lines.
    virtual void RouteLeg(int index, bool lanes) = 0;
};

// What the walker needs of the chart and the main window at one walk.
struct TObjectWalkView {
    PixelRect viewRect;                                       // the chart's client rectangle
    std::function<bool(GeoPoint, ScreenPoint*)> geoToScreen;  // the main view's transform
    int32_t zoomLevel = 0;
    GeoRect searchExtent{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};  // record units (1/10000 minute)
    ScreenPoint cursor;                                       // the pointer on the chart
    bool trackBtnDown = true;
    bool symbolBtnDown = true;
    bool queryBtnDown = false;
    bool positionListShown = false;
    bool hoverHitTest = false;    // a hit test for the pointer's hover: tracks are not highlighted
    int32_t anchorGuardId = 0;    // the zone kept as anchor guard
    uint32_t buttonFaceColour = 0xC0C0C0;
    TObjectCanvas* canvas = nullptr;        // the overlay; null: nothing is drawn
    TObjectCanvas* screenCanvas = nullptr;  // the screen (depth labels of the recording track)
    // Mode 0: row `row` of the position list gets the point number and the position texts; after
    // each batch the list gets `rows` rows and row `current` becomes current.
    std::function<void(int row, int number, const std::string& lat, const std::string& lon)> listRow;
    std::function<void(int rows, int current)> listDone;
};

// --- walker state, for the chart mouse and the object list --------------------------------------

extern uint8_t ObjectHitFlag;        // the last hit test found an object
extern uint8_t ObjectWalkStop;       // a hit ended the walk
extern uint8_t TrackDeletePending;
extern uint8_t LineDeletePending;
extern int32_t HitSegmentIndex;      // point (or segment start) index of the hit, in key order
extern uint8_t HitInsertFlag;        // the hit lies on a segment: a point is to be inserted there
// The point a pick (4xx) hit: a track's or line's point in key order; for a route (402) the index
// of its waypoint in memory (the one a hit leg leaves in sailing order), -1 when that route is not
// in memory. A route pick also sets QueryPointNumber to the point's stored sequence.
extern int32_t QueryWaypointIndex;
extern int32_t WalkedPointCount;     // points of the object being walked; -1 not counted
extern float TrackLengthSum;         // Nm, of the object being walked
extern uint8_t RouteAppendMode;      // a route being loaded is spliced into the route in memory
extern int32_t SavedRouteId;         // the route in memory before a list selection, for its cancel
extern std::string RouteName;        // the route in memory, "(<--)" appended when reversed
extern std::string AppendedRouteName;

inline constexpr int kMaxHighlightedTracks = 99;
extern std::vector<int32_t> HighlightedTracks;
void AddHighlightedTrack(int32_t id);
bool IsHighlightedTrack(int32_t id);
void ClearHighlightedTracks();

// The object list: the type to list (1, 2, 3; 0 none), then type + 100 once the walk filled it.
extern int32_t ListObjectType;
struct TObjectListLine {
    std::string text;  // "%s  (%.1f) id:%ld", or "\xE5 id:%ld  (%.1f)" for an unnamed object
    int32_t id = 0;
    std::string name;  // the name a selection gives the object: its name, or "id:<n>" when it has none
};
extern std::vector<TObjectListLine> ObjectListLines;
// Called once a walk has filled ObjectListLines; the "Select by name/id" form shows them.
extern std::function<void()> ObjectListFilled;

// --- the walk -------------------------------------------------------------------------------------

struct TWalkResult {
    int drawn = 0;             // objects handed to DrawObject or drawn as symbols
    int invisibleRemoved = 0;  // colourless objects deleted
    int repaired = 0;          // objects whose count or length was stored, or that were deleted as too short
    bool repaint = false;      // something was deleted: a repaint is due
};

// Walks the objects of the code's type (see the top of this file). Repairs of broken objects are
// collected during the walk and made after it, and only from complete reads: a read that failed
// never deletes or shortens an object. Reports removed colourless objects in a box "Database".
TWalkResult ForEachObject(int code, const TObjectWalkView& view);

// Reads, draws, hit-tests, lists or loads one object (see the top). The walker passes the object in
// ObjectRecordBuffer; a direct call (the route or line in memory, the recording track) reads the
// object by its id. Points are taken in key order, whatever their sequence numbers.
struct TDrawResult {
    int points = 0;         // points read
    bool complete = false;  // every point was read (the read ended at the object's end)
    float length = 0.0f;    // Nm, when the object's stored count or value was 0
};
TDrawResult DrawObject(int mode, int32_t id, const TObjectWalkView& view);

// Draws the route in memory leg by leg with the waypoint numbers.
void PaintRouteFromTable(const TObjectWalkView& view);

// The waypoint before the append start nearest to p (at most 1 Nm), -1 when none or no route.
int32_t FindNearestWaypoint(GeoPoint p);
// The first waypoint within 5 pixels of (x, y): 1 and QueryWaypointIndex, else 0.
int FindWaypointAt(int32_t x, int32_t y);

// Labels the object in ObjectRecordBuffer (number < 0), or draws a number (0..1000; above 1000:
// number - 1000 in the highlight colour).
void PaintObjectLabel(const TObjectWalkView& view, int32_t x, int32_t y, int32_t number);

// Writes the point listing of the line in memory to `file` (the log folder's "line.txt"). False
// when the file cannot be written.
bool WritePointListing(const std::string& file);
