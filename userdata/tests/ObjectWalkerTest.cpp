// The object walker: key order and display filters, points read in batches and drawn as one line,
// long tracks in order, hit tests at the ends of segments, routes loaded into the route in memory,
// repairs after the walk, the object list, symbols, and the route in memory drawn from its table.
#include "userdata/tests/RecordingCanvas.h"
#include "userdata/tests/UserDbTestSupport.h"

#include <algorithm>

#include "chart/ChartMouseModes.h"
#include "core/RedrawRequests.h"
#include "platform/os/MessageBox.h"
#include "userdata/WaypointTable.h"

using namespace userdb_test;

namespace {

constexpr int32_t kWest = 100000000;   // map units, about 8.4 E
constexpr int32_t kNorth = 700000000;  // about 58.7 N
// The 1000 x 800 pixel test view therefore spans 2,000,000 by 1,600,000 map units.
constexpr int32_t kUnitsPerPixel = 2000;

struct RecordPos {
    int32_t lat, lon;
};

// The record position that the view shows at pixel (px, py).
RecordPos AtPixel(int px, int py)
{
    // The half pixel puts the position in the middle of the pixel. LinearView divides and
    // truncates, so for px = 10 the offset is 21000 units and 21000 / 2000 gives 10 again. Without
    // the half, a rounding loss of one unit in the conversion to record units could land on pixel
    // 9.
    return {MapToRecordUnits(kNorth - py * kUnitsPerPixel - kUnitsPerPixel / 2),
            MapToRecordUnits(kWest + px * kUnitsPerPixel + kUnitsPerPixel / 2)};
}

// Opens an empty database and puts the walker's global state at known values before a test. The
// globals outlive a test, so one that a test changes and a later test relies on has to be reset
// here.
class Walker : public UserDbFolder {
protected:
    void SetUp() override
    {
        UserDbFolder::SetUp();
        ASSERT_TRUE(OpenUserDatabase(1));
        // The seven entries differ from each other and none is 0 (0x100 to 0x700).
        for (int i = 0; i < 7; ++i) ObjectColourTable[i] = 0x100u * static_cast<uint32_t>(i + 1);
        TSetupParams& s = SetupImage.Params;
        s.ShowLines = 1;
        s.ShowSymbols = 1;
        s.TrackColourMask = 0xFF;
        s.ObjectColourMask = 0xFF;
        s.TrackShowFlag = 0;
        s.TrackShowName = 1;
        // Both windows run from 0 to INT32_MAX, so the default time 100 that Store writes passes.
        // A test of the time filter narrows the window itself.
        TrackTimeWindow = {0, INT32_MAX, INT32_MAX};
        ObjectTimeWindow = {0, INT32_MAX, INT32_MAX};
        // LinearView returns a new view that points at this fixture's canvas, so zoomLevel and
        // other settings must be assigned after this line.
        view = LinearView(&canvas, kWest, kNorth, kUnitsPerPixel);
        view.zoomLevel = 10;
        ClearWaypointTable();
        ObjectWalkStop = ObjectHitFlag = TrackDeletePending = LineDeletePending = 0;
        RouteMode = 0;
        RouteLoadRequest = 0;
        RouteStartRequest = 0;
    }

    // An object with points at the given pixels (sequence from `first`).
    void Store(uint16_t type, int32_t id, const std::vector<std::pair<int, int>>& pixels, uint16_t colour = 1,
               const char* name = "", uint16_t first = 1, uint32_t time = 100, uint16_t storedCount = 0xFFFF)
    {
        // The object's own position is its first point, so `pixels` must not be empty.
        const RecordPos anchor = AtPixel(pixels.front().first, pixels.front().second);
        TObjectIdRecord r = MakeObject(type, id, anchor.lat, anchor.lon, colour, name);
        // 0xFFFF means "count the pixels". Any other value is stored as given, which lets a test
        // write a record whose count disagrees with its points, such as 0 for three points.
        r.PointCount = storedCount == 0xFFFF ? static_cast<uint16_t>(pixels.size()) : storedCount;
        // In tenths: the object list shows this as (1.0). It is not 0, because a track with length
        // 0 has its length worked out and written back after the walk.
        r.Value = 10;
        r.Time = time;
        // A failed assertion here leaves Store but not the test that called it.
        ASSERT_EQ(AddObjectRecord(r), kIsamOk);
        uint16_t s = first;
        for (const auto& [x, y] : pixels) {
            const RecordPos p = AtPixel(x, y);
            AddPoint(id, s++, p.lat, p.lon);
        }
    }

    // The drawn line of each object, batches joined: points in drawing order.
    std::vector<ScreenPoint> DrawnLine() const
    {
        std::vector<ScreenPoint> all;
        for (const DrawnCall& c : canvas.Of("polyline")) {
            // A batch starts with the last point of the batch before it, and that repeat is
            // dropped here. Neighbouring points that fall on the same pixel are merged too, so a
            // test that counts points must put consecutive ones on different pixels.
            for (const ScreenPoint& p : c.points)
                if (all.empty() || !(all.back() == p)) all.push_back(p);
        }
        return all;
    }

    RecordingCanvas canvas;
    TObjectWalkView view;
};

}  // namespace

TEST_F(Walker, PaintsTracksInKeyOrderThroughTheirDisplayFilters)
{
    // Ids out of order, one colour filtered out, one outside the time window but highlighted,
    // one outside the window and not highlighted.
    Store(otTrack, 1003, {{30, 10}, {40, 10}}, 1);
    Store(otTrack, 1001, {{10, 10}, {20, 10}}, 1);
    // Colour 2 is not in the mask 0x1 set below, while colour 1 is.
    Store(otTrack, 1002, {{50, 10}, {60, 10}}, 2);
    // Times 900 and 950 both lie past the window end of 500. The two tracks differ in that 1004 is
    // highlighted, which gets it past the time filter.
    Store(otTrack, 1004, {{70, 10}, {80, 10}}, 1, "", 0, 900);
    Store(otTrack, 1005, {{90, 10}, {95, 10}}, 1, "", 0, 950);
    SetupImage.Params.TrackColourMask = 0x1;  // red only
    TrackTimeWindow = {0, 500, INT32_MAX};
    AddHighlightedTrack(1004);

    ForEachObject(101, view);
    std::vector<int> firstX;
    // The tracks start at different x values, so the first x of a line tells which track was
    // drawn: 10 is 1001, 30 is 1003 and 70 is 1004.
    for (const DrawnCall& c : canvas.Of("polyline")) firstX.push_back(c.points.front().x);
    EXPECT_EQ(firstX, (std::vector<int>{10, 30, 70}));

    // The canvas only appends, so the calls of the previous walk must be cleared before counting
    // again.
    canvas.calls.clear();
    ForEachObject(1, view);  // no filters
    EXPECT_EQ(canvas.Of("polyline").size(), 5u);

    canvas.calls.clear();
    view.trackBtnDown = false;
    ForEachObject(101, view);
    EXPECT_TRUE(canvas.calls.empty()) << "tracks are hidden with the track button up";
}

TEST_F(Walker, ReadsPointsInBatchesOf500AndDrawsOneLineAcrossThem)
{
    std::vector<std::pair<int, int>> pixels;
    // The line runs along a row of 800 pixels and then wraps, so point 800 is at (0, 101).
    // Consecutive points never share a pixel, which DrawnLine needs.
    for (int i = 0; i < 1200; ++i) pixels.push_back({i % 800, 100 + i / 800});
    Store(otLine, 10001, pixels, ocGreen);

    const TDrawResult result = DrawObject(3, 10001, view);
    // This counts stored points, not drawn ones. The three lines hold 500 + 501 + 201 = 1202
    // points, two of them repeats at the joints.
    EXPECT_EQ(result.points, 1200);
    EXPECT_TRUE(result.complete);
    const auto lines = canvas.Of("polyline");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].points.size(), 500u);
    EXPECT_EQ(lines[1].points.size(), 501u) << "joined to the last point of the batch before";
    EXPECT_EQ(lines[2].points.size(), 201u);
    const auto all = DrawnLine();
    ASSERT_EQ(all.size(), 1200u);
    for (size_t i = 0; i < all.size(); ++i) {
        ASSERT_EQ(all[i].x, static_cast<int>(i % 800)) << i;
        ASSERT_EQ(all[i].y, static_cast<int>(100 + i / 800)) << i;
    }
}

TEST_F(Walker, ReadsATrackOf40000PointsInOrder)
{
    std::vector<std::pair<int, int>> pixels;
    // Fifty points share each x, so x climbs from 0 to 799 and never falls. Point 32768 is at x =
    // 655. With a signed 16-bit sequence it would sort before point 0, and the line would later
    // jump back to x = 0.
    for (int i = 0; i < 40000; ++i) pixels.push_back({i / 50, 400 + (i % 50)});
    Store(otTrack, 1001, pixels, 1, "", 0);  // own-track points count from 0, past 32767

    const TDrawResult result = DrawObject(1, 1001, view);
    EXPECT_EQ(result.points, 40000);
    EXPECT_TRUE(result.complete);
    std::vector<ScreenPoint> all;
    for (const DrawnCall& c : canvas.Of("polyline")) all.insert(all.end(), c.points.begin(), c.points.end());
    // At least, not exactly: the joints between batches repeat a point, and here they are not
    // filtered out.
    ASSERT_GE(all.size(), 40000u);
    // In key order the track runs east point by point: no jump back (which a signed sequence order
    // would make at point 32768).
    for (size_t i = 1; i < all.size(); ++i) ASSERT_GE(all[i].x, all[i - 1].x) << i;
}

// `index` is the number of the point that was hit, or of the point where the hit segment starts.
// `insert` tells the two apart: true means the cursor is on the segment between points. A miss
// leaves the index at -1.
struct HitCase {
    const char* what;
    ScreenPoint cursor;
    bool hit;
    int index;
    bool insert;
};

TEST_F(Walker, HitTestsAtTheEndsOfSegments)
{
    Store(otLine, 10001, {{100, 100}, {200, 100}, {200, 200}});
    // The cases close in on where a point takes over from its segment. Near the corner, 6 px along
    // and 4 px across still selects point 1, while 3 px across and 8 px along from the last point
    // selects segment 1. Beside a segment, 4 px is a hit and 10 px is a miss.
    const HitCase cases[] = {
        {"on the first point", {101, 99}, true, 0, false},
        {"on the segment 10 px before its end", {190, 104}, true, 0, true},
        {"6 px before the end: the corner", {194, 104}, true, 1, false},
        {"on the corner", {200, 100}, true, 1, false},
        {"on the second segment 8 px before its end", {203, 192}, true, 1, true},
        {"on the last point", {200, 206}, true, 2, false},
        {"past the last point along the line", {200, 215}, false, -1, false},
        {"beside the first segment", {150, 110}, false, -1, false},
    };
    for (const HitCase& c : cases) {
        // The walk reports its result in globals. They are set back for each case, or a miss would
        // show the index and LineId of the hit before it.
        ObjectHitFlag = 0;
        ObjectWalkStop = 0;
        HitInsertFlag = 0;
        HitSegmentIndex = -1;
        LineId = 0;
        view.cursor = c.cursor;
        ForEachObject(203, view);
        EXPECT_EQ(ObjectHitFlag != 0, c.hit) << c.what;
        EXPECT_EQ(HitSegmentIndex, c.index) << c.what;
        EXPECT_EQ(HitInsertFlag != 0, c.insert) << c.what;
        EXPECT_EQ(LineId, c.hit ? 10001 : 0) << c.what;
    }
}

TEST_F(Walker, DeletesATrackHitByTheDeleteClick)
{
    Store(otTrack, 1001, {{10, 10}, {50, 10}});
    Store(otTrack, 1002, {{10, 300}, {50, 300}});
    AddNote(1002, 0, "gone with it");
    // The cursor is 2 px below the middle of track 1002 and far from track 1001, so the click has
    // one candidate.
    view.cursor = {30, 302};
    // Walk 301 hit-tests tracks and deletes the one it hits, together with its points and notes.
    ForEachObject(301, view);
    EXPECT_TRUE(ReadObjectRecord(otTrack, 1001));
    EXPECT_FALSE(ReadObjectRecord(otTrack, 1002));
    EXPECT_TRUE(PointsOf(1002).empty());
    EXPECT_FALSE(ReadObjectNote(1002, 0));
}

class RouteLoad : public Walker {
protected:
    // Stores four points whose values nearly all differ, so a value loaded into the wrong field or
    // waypoint shows up. The leg values of a point belong to the leg that leaves it: point 1 holds
    // lane 10 and speed 80 for the leg 1->2.
    void StoreRoute()
    {
        TObjectIdRecord r = MakeObject(otRoute, 5, 0, 0, ocBlue, "Harbour");
        const RecordPos a = AtPixel(100, 100);
        r.Lat = a.lat;
        r.Lon = a.lon;
        r.PointCount = 4;
        ASSERT_EQ(AddObjectRecord(r), kIsamOk);
        // lane, safety depth, delay, turn radius, flags, leg speed, leg kind, default lane, default speed
        AddPoint(5, 1, a.lat, a.lon, {10, 7, 0, 25, 0, 80, 0, 15, 95});
        const RecordPos b = AtPixel(200, 100), c = AtPixel(200, 200), d = AtPixel(300, 250);
        AddPoint(5, 2, b.lat, b.lon, {20, 0, 30, 0, 1, 0, 0, 0, 0});
        AddPoint(5, 3, c.lat, c.lon, {0, 0, 0, 40, 0, 120, 0, 0, 0});
        // No leg leaves the last point, so its words stay zero.
        AddPoint(5, 4, d.lat, d.lon, {});
        // The note is filed under sequence 2 and becomes the text of that waypoint when the route
        // is loaded.
        ASSERT_TRUE(AddNote(5, 2, "Pilot station"));
    }
};

TEST_F(RouteLoad, TheRouteInMemoryEqualsTheStoredRoute)
{
    StoreRoute();
    RouteId = 5;
    // The request is used up by one load: DrawObject sets it back to 0. A second load needs it set
    // again.
    RouteLoadRequest = 1;
    DrawObject(2, 5, view);

    EXPECT_EQ(RouteLoadRequest, 0);
    ASSERT_EQ(WaypointCount, 4);
    // The expected values are read back from the database, so the comparison is with what was
    // really stored.
    const auto points = PointsOf(5);
    for (int i = 0; i < 4; ++i) {
        const TWaypoint& w = WaypointTable[static_cast<size_t>(i)];
        const TObjectPointRecord& p = points[static_cast<size_t>(i)];
        EXPECT_EQ(w.Pos, RecordToMapPoint(p.Lat, p.Lon)) << i;
        // Route points use the same words as other points under names that don't match: the lane
        // is in pwSpeed, the delay in pwTemperature, the turn radius in pwDepth and the flags in
        // pwDepth2.
        EXPECT_EQ(w.Lane, p.Words[pwSpeed]) << i;
        EXPECT_EQ(w.Delay, static_cast<int16_t>(p.Words[pwTemperature])) << i;
        EXPECT_EQ(w.TurnRadius, p.Words[pwDepth]) << i;
        EXPECT_EQ(w.CheckBits, p.Words[pwDepth2]) << i;
        EXPECT_EQ(w.Speed, p.Words[pwLegSpeed]) << i;
        EXPECT_EQ(w.PointSequence, p.Sequence) << i;
        EXPECT_EQ(w.ObjectId, 5) << i;
        EXPECT_EQ(w.Direction, 1) << i;
    }
    EXPECT_EQ(WaypointTable[1].Text, "Pilot station");
    EXPECT_TRUE(WaypointTable[0].Text.empty());
    EXPECT_EQ(WaypointTable[1].Screen, (ScreenPoint{200, 100}));
    // These three route settings come from the first stored point: its turn radius 25, default
    // lane 15 and default speed 95.
    EXPECT_EQ(SetupImage.Params.RouteTurn, 25);
    EXPECT_EQ(SetupImage.Params.RouteIndex, 15);
    EXPECT_EQ(SetupImage.Params.RouteSpeed, 95);
    EXPECT_GT(WaypointTable[0].LegDistance, 0.0f) << "the legs are computed for the loaded route";
}

TEST_F(RouteLoad, ReversedTheLegValuesMoveToThePointEachLegNowLeaves)
{
    StoreRoute();
    RouteId = 5;
    RouteLoadRequest = 1;
    RouteDirection = 0;
    DrawObject(2, 5, view);

    ASSERT_EQ(WaypointCount, 4);
    // With direction 0 the table is filled from the last stored point to the first, so stored
    // point n is at index 4 - n.
    EXPECT_EQ(WaypointTable[0].Screen, (ScreenPoint{300, 250}));
    EXPECT_EQ(WaypointTable[3].Screen, (ScreenPoint{100, 100}));
    // Forward the leg 3->4 had its speed 120 on point 3; reversed it is the leg from table index 0
    // (point 4) to 1 (point 3), so the speed goes to index 0. Likewise the leg 2->3 (lane 20) and
    // the leg 1->2 (speed 80, lane 10).
    EXPECT_EQ(WaypointTable[0].Speed, 120);
    EXPECT_EQ(WaypointTable[1].Speed, 0);
    EXPECT_EQ(WaypointTable[1].Lane, 20);
    EXPECT_EQ(WaypointTable[2].Speed, 80);
    EXPECT_EQ(WaypointTable[2].Lane, 10);
    // Index 3 is stored point 1, now the end of the route. No leg leaves it, so the values it was
    // stored with have gone to index 2.
    EXPECT_EQ(WaypointTable[3].Speed, 0);
    EXPECT_EQ(WaypointTable[3].Lane, 0);
    // The text belongs to the point and not to a leg, so it stays with stored point 2, now at
    // index 2.
    EXPECT_EQ(WaypointTable[2].Text, "Pilot station");
    EXPECT_EQ(WaypointTable[2].PointSequence, 2) << "a point keeps its stored number for edits";
    EXPECT_EQ(WaypointTable[0].Direction, 0);
}

TEST_F(RouteLoad, AGreatCircleLegOf700NmGainsTwoPointsWhenTheRouteIsStarted)
{
    TObjectIdRecord r = MakeObject(otRoute, 6, 0, 0, ocBlue);
    ASSERT_EQ(AddObjectRecord(r), kIsamOk);
    // Along the equator 700 Nm are 700 minutes of longitude.
    AddPoint(6, 1, 0, 0, {0, 0, 0, 0, 0, 0, 1, 0, 0});
    // Record units are 1/10000 minute, so the first leg is 700' long and the second 10'. Only the
    // first is marked as a great circle, by the 1 in the seventh word of point 1.
    AddPoint(6, 2, 0, 700 * 10000, {});
    AddPoint(6, 3, 0, 710 * 10000, {});
    RouteId = 6;

    RouteLoadRequest = 1;
    DrawObject(2, 6, view);
    EXPECT_EQ(WaypointCount, 3) << "loaded for editing: the stored points only";

    // The previous load cleared the request. Together with RouteStartRequest the same stored route
    // now gets its extra points.
    RouteLoadRequest = 1;
    RouteStartRequest = 1;
    DrawObject(2, 6, view);
    ASSERT_EQ(WaypointCount, 5);
    // The added points carry leg kind 2, and sequence 0 because no stored point stands behind
    // them. Stored points count from 1, so 0 cannot be mistaken for one.
    EXPECT_EQ(WaypointTable[1].LegKind, 2);
    EXPECT_EQ(WaypointTable[2].LegKind, 2);
    EXPECT_EQ(WaypointTable[1].PointSequence, 0);
    EXPECT_EQ(WaypointTable[3].PointSequence, 2);
    // Two points cut the leg into three equal parts: 700 / 3 = 233.3' and 2 * 233.3 = 466.7'.
    EXPECT_NEAR(nrm2deg(WaypointTable[1].Pos.x) * 60.0, 233.3, 1.0);
    EXPECT_NEAR(nrm2deg(WaypointTable[2].Pos.x) * 60.0, 466.7, 1.0);
}

// The table holds 500 waypoints: the points put on a great-circle leg take only the slots the
// stored points leave, so a long route started is followed to its stored end.
TEST_F(RouteLoad, TheGreatCirclePointsOfALongRouteLeaveRoomForEveryStoredPoint)
{
    struct Case {
        uint16_t stored;
        uint8_t direction;
        int extra;           // points put on the 700 Nm leg
        double firstExtra;   // minutes of longitude of the first of them, taken as stored
    } const cases[] = {
        {3, 1, 2, 233.3},
        {498, 1, 2, 233.3},
        {499, 1, 1, 350.0},
        {499, 0, 1, 350.0},
        {500, 1, 0, 0.0},
    };
    int32_t id = 10;
    for (const Case& k : cases) {
        // The braces turn the uint8_t into an int, which would otherwise print as a character.
        SCOPED_TRACE(testing::Message() << k.stored << " stored, direction " << int{k.direction});
        ++id;
        TObjectIdRecord r = MakeObject(otRoute, id, 0, 0, ocBlue);
        ASSERT_EQ(AddObjectRecord(r), kIsamOk);
        // 700' of great circle along the equator, then legs of 0.1'.
        AddPoint(id, 1, 0, 0, {0, 0, 0, 0, 0, 0, 1, 0, 0});
        // These points leave the leg kind at its default, so the first leg is the one that gains
        // points. With 500 stored points the last is at 749.8'.
        for (uint16_t s = 2; s <= k.stored; ++s) AddPoint(id, s, 0, 700 * 10000 + (s - 2) * 1000);
        RouteId = id;
        RouteDirection = k.direction;
        RouteLoadRequest = RouteStartRequest = 1;
        DrawObject(2, id, view);

        ASSERT_EQ(WaypointCount, k.stored + k.extra);
        std::vector<int> sequences, extras;
        for (int32_t i = 0; i < WaypointCount; ++i) {
            const TWaypoint& w = WaypointTable[static_cast<size_t>(i)];
            // Sequence 0 separates the added points from the stored ones. Both lists keep the
            // order of the table.
            if (w.PointSequence == 0) extras.push_back(i);
            else sequences.push_back(w.PointSequence);
        }
        std::vector<int> expected(k.stored);
        // Reversed, the 499 stored points are expected as 499, 498, down to 1.
        for (int i = 0; i < k.stored; ++i) expected[static_cast<size_t>(i)] = k.direction == 1 ? i + 1 : k.stored - i;
        EXPECT_EQ(sequences, expected) << "every stored point, in sailing order";
        ASSERT_EQ(extras.size(), static_cast<size_t>(k.extra));
        // Without extras the list is empty, and extras.size() - 1 would wrap around.
        if (k.extra > 0) {
            // In a reversed route the extra nearest stored point 1 comes last in the table.
            const size_t first = k.direction == 1 ? 0 : extras.size() - 1;
            EXPECT_NEAR(nrm2deg(WaypointTable[static_cast<size_t>(extras[first])].Pos.x) * 60.0, k.firstExtra, 1.0);
        }
    }
}

TEST_F(RouteLoad, AStoredRouteStartingAtWaypoint3IsAppendedFromThere)
{
    // Six waypoints in memory, 1 Nm apart along the equator.
    RouteId = 90;
    for (int i = 0; i < 6; ++i) {
        WaypointTable[static_cast<size_t>(i)].Pos = RecordToMapPoint(0, i * 10000);
        // A lane other than 0 is needed here, so that clearing it at the joint can be seen below.
        WaypointTable[static_cast<size_t>(i)].Lane = 5;
    }
    WaypointCount = 6;
    TObjectIdRecord r = MakeObject(otRoute, 7, 0, 0, ocBlue);
    ASSERT_EQ(AddObjectRecord(r), kIsamOk);
    AddPoint(7, 1, 500, 3 * 10000);        // 0.05 Nm from waypoint 3
    AddPoint(7, 2, 50000, 3 * 10000);      // 5 Nm north
    AddPoint(7, 3, 100000, 4 * 10000);     // farther than 1 Nm from every waypoint
    RouteId = 7;
    // Appending looks for the waypoint near the first stored point, here index 3, and replaces the
    // table from there on. Three waypoints are kept and three added.
    RouteAppendMode = 1;
    RouteLoadRequest = 1;

    DrawObject(2, 7, view);
    ASSERT_EQ(WaypointCount, 6) << "waypoints 0..2, then the three stored points";
    // The count is 6 before and after the append, so the positions are what proves that the tail
    // was replaced.
    EXPECT_EQ(WaypointTable[2].Pos, RecordToMapPoint(0, 2 * 10000));
    EXPECT_EQ(WaypointTable[2].Lane, 0) << "the joint's lane is cleared";
    EXPECT_EQ(WaypointTable[3].Pos, RecordToMapPoint(500, 3 * 10000));
    EXPECT_EQ(WaypointTable[5].Pos, RecordToMapPoint(100000, 4 * 10000));
}

TEST_F(Walker, BrokenObjectsAreRepairedAfterTheWalkWhichSeesThemAll)
{
    Store(otTrack, 1001, {{10, 10}, {20, 10}, {30, 10}}, 1, "", 0, 100, 0);  // count 0: repaired
    Store(otTrack, 1002, {{10, 50}}, 1, "", 0, 100, 2);                     // one point of two: deleted
    Store(otTrack, 1003, {{10, 90}, {20, 90}}, ocBroken);                    // colourless: deleted
    Store(otTrack, 1004, {{10, 130}, {20, 130}}, 1);
    // The recorder has to exist before the walk, which reports the removed objects in a message
    // box.
    MessageBoxRecorder boxes;

    const TWalkResult result = ForEachObject(101, view);
    // Drawn and invisible together account for the four tracks. Track 1002 is deleted too, but it
    // isn't counted as invisible.
    EXPECT_EQ(result.drawn, 3);
    EXPECT_EQ(result.invisibleRemoved, 1);
    const auto repaired = ReadObjectRecord(otTrack, 1001);
    ASSERT_TRUE(repaired);
    EXPECT_EQ(repaired->PointCount, 3);
    EXPECT_FALSE(ReadObjectRecord(otTrack, 1002));
    EXPECT_TRUE(PointsOf(1002).empty());
    EXPECT_FALSE(ReadObjectRecord(otTrack, 1003));
    EXPECT_TRUE(ReadObjectRecord(otTrack, 1004));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "1 invicible objects removed");
    EXPECT_EQ(boxes.boxes[0].caption, "Database");
}

TEST_F(Walker, ATrackWithoutLengthGetsTheLengthOfItsPoints)
{
    // Along the equator 10000 record units (one minute) are 1 Nm.
    TObjectIdRecord r = MakeObject(otTrack, 1001, 0, 0, 1);
    r.PointCount = 3;
    // A stored length of 0 is what makes the walk add up the points: two steps of one minute are 2
    // Nm, written back as 20.
    r.Value = 0;
    ASSERT_EQ(AddObjectRecord(r), kIsamOk);
    for (uint16_t s = 0; s < 3; ++s) AddPoint(1001, s, 0, s * 10000);
    ForEachObject(101, view);
    EXPECT_EQ(ReadObjectRecord(otTrack, 1001)->Value, 20) << "2 Nm in 0.1 Nm";
}

TEST_F(Walker, FillsTheObjectListWithTheIdsAsItemData)
{
    Store(otRoute, 10007, {{10, 10}, {20, 20}}, ocBlue, "Harbour");
    Store(otRoute, 42, {{30, 30}, {40, 40}}, ocBlue, "");
    Store(otRoute, 3, {{50, 50}, {60, 60}}, ocBlue, "Approach");
    // Goes in as the object type to list and comes out as the number of the walk that filled the
    // list, 102.
    ListObjectType = otRoute;
    ForEachObject(102, view);

    EXPECT_EQ(ListObjectType, 102);
    ASSERT_EQ(ObjectListLines.size(), 3u);
    // The lines are sorted by text, not in the id order of the walk: 3, 10007, 42.
    EXPECT_EQ(ObjectListLines[0].text, "Approach  (1.0) id:3");
    EXPECT_EQ(ObjectListLines[1].text, "Harbour  (1.0) id:10007");
    EXPECT_EQ(ObjectListLines[1].id, 10007);
    // The leading byte 0xE5 sorts after the ASCII names. It is part of the line's text only;
    // `name` holds "id:42" without it.
    EXPECT_EQ(ObjectListLines[2].text, "\xE5 id:42  (1.0)") << "unnamed objects sort last";
    EXPECT_EQ(ObjectListLines[2].id, 42);
    EXPECT_EQ(ObjectListLines[2].name, "id:42");
    EXPECT_EQ(ObjectListLines[1].name, "Harbour");
}

TEST_F(Walker, SymbolsAreDrawnInTheViewAndDeletedByAClickOnThem)
{
    // Pixel 1500 is past the 1000 px width, yet the transform still converts it. The symbol is
    // therefore left out because it lies outside viewRect, not because the conversion failed.
    const RecordPos in = AtPixel(300, 300), out = AtPixel(1500, 300);
    TObjectIdRecord a = MakeObject(otSymbol, 20001, in.lat, in.lon, ocMagenta, "Buoy");
    a.PointCount = 12;  // the symbol index
    TObjectIdRecord b = MakeObject(otSymbol, 20002, out.lat, out.lon, ocMagenta, "Far");
    ASSERT_EQ(AddObjectRecord(a), kIsamOk);
    ASSERT_EQ(AddObjectRecord(b), kIsamOk);
    ASSERT_TRUE(AddNote(20001, 0, "note"));

    ForEachObject(105, view);
    const auto symbols = canvas.Of("symbol");
    ASSERT_EQ(symbols.size(), 1u);
    // The recorder keeps the symbol index in `width`.
    EXPECT_EQ(symbols[0].width, 12);
    EXPECT_EQ(symbols[0].points[0], (ScreenPoint{300, 300}));
    const auto boxes = canvas.Of("box");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Buoy (+)") << "a name gets the note mark";
    // The label box starts 10 px right of the symbol and 7 px above it.
    EXPECT_EQ(boxes[0].points[0], (ScreenPoint{310, 293}));

    view.cursor = {303, 297};
    ForEachObject(305, view);
    EXPECT_FALSE(ReadObjectRecord(otSymbol, 20001));
    EXPECT_FALSE(ReadObjectNote(20001, 0));
    EXPECT_TRUE(ReadObjectRecord(otSymbol, 20002));
}

TEST_F(Walker, TheRouteInMemoryIsDrawnFromItsTableWithTheLanesOfTheCurrentLeg)
{
    // The waypoints lie in a row at x = 100, 200, up to 600, one for each 100 px.
    for (int i = 0; i < 6; ++i) WaypointTable[static_cast<size_t>(i)].Pos = {kWest + (100 + i * 100) * kUnitsPerPixel, kNorth - 100 * kUnitsPerPixel};
    WaypointCount = 6;
    CurrentWaypoint = 3;
    NextStopWaypoint = -1;
    RouteId = 5;
    RouteMode = 1;

    // No record of route 5 is stored in this test, so what is drawn can only come from the table.
    DrawObject(2, 5, view);
    std::vector<std::pair<int, int>> legs;
    for (const DrawnCall& c : canvas.Of("leg")) legs.push_back({c.width, c.extra});
    // Pairs of leg index and lane flag. Leg i runs from waypoint i to i + 1, so with current
    // waypoint 3 the leg being sailed is leg 2, and it alone gets lanes.
    EXPECT_EQ(legs, (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {2, 1}, {3, 0}, {4, 0}}));
    EXPECT_EQ(canvas.Of("box").size(), 6u);

    canvas.calls.clear();
    // The edit index counts from 1 here: 4 is table index 3, labelled "4". That point is left out
    // along with the two legs that touch it, 2 and 3.
    EditPointIndex = 4;
    PaintRouteFromTable(view);
    legs.clear();
    for (const DrawnCall& c : canvas.Of("leg")) legs.push_back({c.width, c.extra});
    EXPECT_EQ(legs, (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {4, 0}}));
    std::vector<std::string> numbers;
    for (const DrawnCall& c : canvas.Of("box")) numbers.push_back(c.text);
    EXPECT_EQ(numbers, (std::vector<std::string>{"1", "2", "3", "5", "6"}));
}

TEST_F(Walker, AtTheCoarsestScalesObjectLabelsGoButWaypointNumbersStay)
{
    Store(otLine, 10001, {{100, 100}, {200, 100}}, 1, "Cable");
    // Labels go between zoom levels 13 and 14, so the two walks check both sides of the limit.
    view.zoomLevel = 14;
    ForEachObject(103, view);
    EXPECT_TRUE(canvas.Of("box").empty());
    view.zoomLevel = 13;
    ForEachObject(103, view);
    EXPECT_EQ(canvas.Of("box").size(), 1u);

    canvas.calls.clear();
    WaypointTable[0].Pos = {kWest + 10 * kUnitsPerPixel, kNorth - 10 * kUnitsPerPixel};
    // A single waypoint has no leg but still gets its number box, even at level 16.
    WaypointCount = 1;
    view.zoomLevel = 16;
    PaintRouteFromTable(view);
    EXPECT_EQ(canvas.Of("box").size(), 1u);
}
