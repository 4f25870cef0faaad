// The position list: typed cells read back by their columns with every range checked, and typed
// rows stored as points of the line or route being drawn.
#include "userdata/PositionList.h"

#include "userdata/WaypointTable.h"
#include "userdata/tests/UserDbTestSupport.h"

using namespace userdb_test;

TEST(PositionCell, LatitudeAndLongitudeAreReadByTheirColumns)
{
    using S = TPositionCell::Status;
    // `value` is in 1/10000 minute, negative for south and west: 59 degrees 30.500' is 59 * 600000
    // + 305000 = 35705000. A cell of all zeros counts as empty, so a position exactly on the
    // equator or the prime meridian is not read as ok by its column.
    struct Case {
        bool longitude;
        const char* text;  // Windows-1252, as the edit masks lay them out
        S status;
        int32_t value;
    } cases[] = {
        {false, " 59\xB0 30.500' N", S::ok, 35705000},
        {false, " 59\xB0 30.500' S", S::ok, -35705000},
        {false, " 59\xB0 30.500' s", S::ok, -35705000},
        {false, "  5\xB0 03.070' X", S::ok, 3030700},      // another letter counts as north
        {false, " 90\xB0 00.000' N", S::ok, 54000000},
        {false, "  0\xB0 00.000' N", S::empty, 0},
        {false, "", S::empty, 0},
        {false, " 91\xB0 00.000' N", S::outOfRange, 0},
        {false, " 90\xB0 00.010' N", S::outOfRange, 0},
        {false, " 45\xB0 60.000' N", S::outOfRange, 0},
        {false, " 4x\xB0 10.000' N", S::outOfRange, 0},
        {true, " 10\xB0 45.250' E", S::ok, 6452500},
        {true, "123\xB0 00.000' E", S::ok, 73800000},
        {true, "010\xB0 45.250' W", S::ok, -6452500},
        {true, "180\xB0 00.000' W", S::ok, -108000000},
        {true, "181\xB0 00.000' E", S::outOfRange, 0},
        {true, "180\xB0 00.500' E", S::outOfRange, 0},
        {true, "999\xB0 99.999' E", S::outOfRange, 0},
        {true, "  0\xB0 00.000' E", S::empty, 0},
        // The degree sign as two UTF-8 bytes moves every later column: refused, never misread.
        {true, " 10\xC2\xB0 45.250' E", S::outOfRange, 0},
    };
    for (const Case& c : cases) {
        const TPositionCell cell = c.longitude ? ParseLongitudeCell(c.text) : ParseLatitudeCell(c.text);
        EXPECT_EQ(cell.status, c.status) << c.text;
        // The value is checked only for an accepted cell; for the other statuses the test says
        // nothing about it.
        if (c.status == S::ok) EXPECT_EQ(cell.value, c.value) << c.text;
    }
}

namespace {

// Starts with no route, no line and no drawn points, so the first stored row has to create its
// object. The globals are set here because they outlive a test.
class PositionRows : public UserDbFolder {
protected:
    void SetUp() override
    {
        UserDbFolder::SetUp();
        ASSERT_TRUE(OpenUserDatabase(1));
        RouteMode = kRouteModeNone;
        RouteId = LineId = 0;
        DrawPointCount = 0;
        SetupImage.Params.LineColour = ocYellow;
    }
};

}  // namespace

TEST_F(PositionRows, FirstTypedRowCreatesTheLine)
{
    // With RouteMode none the row goes to a line, and since LineId is 0 a new one is created. Its
    // id comes back in LineId, its position is that of the row and its colour is the LineColour
    // setting.
    const TStoreRowResult r = StorePositionRow(1, 35705000, 6452500, 1700000000);
    EXPECT_EQ(r.status, TStoreRowResult::stored);
    EXPECT_TRUE(r.objectCreated);
    ASSERT_NE(LineId, 0);
    const auto line = ReadObjectRecord(otLine, LineId);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->Lat, 35705000);
    EXPECT_EQ(line->Lon, 6452500);
    EXPECT_EQ(line->Colour, ocYellow);
    const auto points = PointsOf(LineId);
    ASSERT_EQ(points.size(), 1u);
    // The row number becomes the sequence of the point, so rows and points both count from 1.
    EXPECT_EQ(points[0].Sequence, 1);
    EXPECT_EQ(DrawPointCount, 1);
    EXPECT_EQ(RouteId, 0);
}

TEST_F(PositionRows, TypingOverARouteRowRewritesItsPointAndKeepsTheRest)
{
    RouteMode = kRouteModeEditing;
    TObjectIdRecord route = MakeObject(otRoute, 7, 100, 100, ocBlue);
    ASSERT_EQ(AddObjectRecord(route), kIsamOk);
    // The lane 25 and leg speed 80 are there to be kept: typing a position must replace the
    // coordinates and leave the leg values alone.
    for (uint16_t i = 1; i <= 5; ++i) AddPoint(7, i, i * 1000, i * 1000, {25, 0, 0, 0, 0, 80});
    RouteId = 7;
    // RouteId and DrawPointCount together describe a route of five points being edited. Row 3 lies
    // within the count, so it rewrites a point instead of adding one.
    DrawPointCount = 5;
    const TStoreRowResult r = StorePositionRow(3, 35705000, 6452500, 1700000000);
    EXPECT_EQ(r.status, TStoreRowResult::stored);
    EXPECT_FALSE(r.pointAdded);
    EXPECT_EQ(DrawPointCount, 5);
    const auto points = PointsOf(7);
    ASSERT_EQ(points.size(), 5u);
    // Row 3 is sequence 3, at index 2 of the list read back.
    EXPECT_EQ(points[2].Lat, 35705000);
    EXPECT_EQ(points[2].Lon, 6452500);
    EXPECT_EQ(points[2].Words[pwSpeed], 25);    // the leg's lane
    EXPECT_EQ(points[2].Words[pwLegSpeed], 80); // and speed stay
    // The neighbouring point still has its stored latitude, 2 * 1000.
    EXPECT_EQ(points[1].Lat, 2000);
}

TEST_F(PositionRows, RowsAndPositionsOutOfRangeStoreNothing)
{
    // The mode decides the row limit: 500 for a route, the size of the waypoint table, and 65535
    // for a line, the largest 16-bit sequence. The two positions are one unit past 90 degrees
    // north and 180 degrees west, so they test the limits exactly.
    struct Case {
        const char* what;
        int32_t routeMode;
        int row;
        int32_t lat, lon;
    } cases[] = {
        {"row 0", kRouteModeNone, 0, 1000, 1000},
        {"negative row", kRouteModeNone, -3, 1000, 1000},
        {"line row past 65535", kRouteModeNone, 70000, 1000, 1000},
        {"route row past 500", kRouteModeDrawing, 501, 1000, 1000},
        {"latitude past 90", kRouteModeNone, 1, 90 * 600000 + 1, 1000},
        {"longitude past 180", kRouteModeDrawing, 1, 1000, -180 * 600000 - 1},
    };
    for (const Case& c : cases) {
        RouteMode = c.routeMode;
        EXPECT_EQ(StorePositionRow(c.row, c.lat, c.lon, 1).status, TStoreRowResult::refused) << c.what;
    }
    // Checked after all the cases: a refused row must not leave behind a new, empty object or a
    // raised point count.
    EXPECT_TRUE(AllObjects().empty());
    EXPECT_EQ(DrawPointCount, 0);
}
