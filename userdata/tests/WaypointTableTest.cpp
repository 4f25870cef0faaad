#include "userdata/WaypointTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "userdata/AisWatchZones.h"

namespace {

// A full temporary route of 500 points must still take the own position in front of it.
TEST(WaypointTableStart, HoldsOneSlotMoreThanARoute) {
    EXPECT_EQ(WaypointTable.size(), 501u);
    EXPECT_EQ(kMaxRoutePoints, 500);
}

TEST(WaypointTableStart, EverySlotEmpty) {
    for (size_t i = 0; i < WaypointTable.size(); ++i) {
        const TWaypoint& w = WaypointTable[i];
        ASSERT_EQ(w.Pos, GeoPoint{}) << i;
        ASSERT_EQ(w.Screen, ScreenPoint{}) << i;
        ASSERT_EQ(w.TurnStart, GeoPoint{}) << i;
        ASSERT_EQ(w.LegDistance, 0.0f) << i;
        ASSERT_EQ(w.LegCourse, 0.0f) << i;
        ASSERT_EQ(w.Speed, 0) << i;
        ASSERT_EQ(w.Lane, 0) << i;
        ASSERT_EQ(w.TurnRadius, 0) << i;
        ASSERT_EQ(w.Delay, 0) << i;
        ASSERT_EQ(w.LegKind, 0) << i;
        ASSERT_EQ(w.CheckBits, 0) << i;
        ASSERT_EQ(w.Direction, 0) << i;
        ASSERT_EQ(w.ObjectId, 0) << i;
        ASSERT_EQ(w.PointSequence, 0) << i;
        ASSERT_TRUE(w.Text.empty()) << i;
    }
}

// The program starts with no route, in the state a cleared table is in: a route loaded before any
// clear is taken as stored, and its next stop waypoint is still to be computed.
TEST(WaypointTableStart, RouteStateIsThatOfAClearedTable) {
    EXPECT_EQ(WaypointCount, 0);
    EXPECT_EQ(CurrentWaypoint, 0);
    EXPECT_EQ(RouteId, 0);
    EXPECT_EQ(LineId, 0);
    EXPECT_EQ(RouteMode, kRouteModeNone);
    EXPECT_EQ(DrawPointCount, 0);
    EXPECT_EQ(RouteDirection, 1);
    EXPECT_EQ(RouteLoadRequest, 0);
    EXPECT_EQ(RouteStartRequest, 0);
    EXPECT_EQ(NextStopWaypoint, -1);
    EXPECT_EQ(OwnPositionInserted, 0);
    EXPECT_EQ(RouteChanged, 0);
}

TEST(WatchZoneStart, PolygonBufferHoldsFiftyZeroPoints) {
    EXPECT_EQ(WatchZonePoints.size(), 50u);
    for (const ScreenPoint& p : WatchZonePoints) {
        ASSERT_EQ(p, ScreenPoint{});
    }
}

}  // namespace

namespace {

GeoPoint Deg(double lat, double lon) { return GeoPoint{deg2nrm(lon), deg2nrm(lat)}; }

// A route of `n` waypoints whose fields all tell their slot: position, speed, text.
void FillRoute(int n)
{
    for (int i = 0; i < n; ++i) {
        TWaypoint& w = WaypointTable[static_cast<size_t>(i)];
        w.Pos = Deg(10.0 + i * 0.01, 20.0);
        w.Speed = static_cast<uint16_t>(100 + i);
        w.Text = "wp" + std::to_string(i);
    }
    WaypointCount = n;
}

TEST(WaypointTableEdit, ClearEmptiesTheRouteAndItsState)
{
    FillRoute(3);
    CurrentWaypoint = 2;
    RouteId = 77;
    NextStopWaypoint = 1;
    RouteDirection = 0;
    OwnPositionInserted = 1;
    WaypointTable[500].Text = "spare";
    ClearWaypointTable();
    EXPECT_EQ(WaypointCount, 0);
    EXPECT_EQ(CurrentWaypoint, 0);
    EXPECT_EQ(RouteId, 0);
    EXPECT_EQ(NextStopWaypoint, -1);
    EXPECT_EQ(RouteDirection, 1);
    EXPECT_EQ(OwnPositionInserted, 0);
    EXPECT_TRUE(WaypointTable[0].Text.empty());
    EXPECT_EQ(WaypointTable[2].Speed, 0);
    EXPECT_EQ(WaypointTable[500].Text, "spare");  // only the 500 route slots are cleared
}

TEST(WaypointTableEdit, InsertAndRemoveMoveEveryFieldTextIncluded)
{
    FillRoute(3);
    ASSERT_TRUE(InsertWaypointSlot(1));
    EXPECT_EQ(WaypointCount, 4);
    EXPECT_EQ(WaypointTable[0].Text, "wp0");
    EXPECT_TRUE(WaypointTable[1].Text.empty());
    EXPECT_EQ(WaypointTable[1].Speed, 0);
    EXPECT_EQ(WaypointTable[2].Text, "wp1");
    EXPECT_EQ(WaypointTable[2].Speed, 101);
    EXPECT_EQ(WaypointTable[3].Pos, Deg(10.02, 20.0));

    ASSERT_TRUE(RemoveWaypointSlot(0));
    EXPECT_EQ(WaypointCount, 3);
    EXPECT_TRUE(WaypointTable[0].Text.empty());
    EXPECT_EQ(WaypointTable[2].Text, "wp2");
    EXPECT_TRUE(WaypointTable[3].Text.empty());  // the freed top slot holds nothing stale
}

TEST(WaypointTableEdit, RefusesIndexesOutsideTheRoute)
{
    FillRoute(3);
    for (int32_t index : {-1, 4}) EXPECT_FALSE(InsertWaypointSlot(index)) << index;
    for (int32_t index : {-1, 3, 600}) EXPECT_FALSE(RemoveWaypointSlot(index)) << index;
    EXPECT_EQ(WaypointCount, 3);
    EXPECT_TRUE(InsertWaypointSlot(3));  // appending is inserting at the end
    WaypointCount = -5;                  // a corrupt count is refused, not used as a length
    EXPECT_FALSE(InsertWaypointSlot(0));
    EXPECT_FALSE(RemoveWaypointSlot(0));
}

// A full route takes one more point only into the slot kept for the own position.
TEST(WaypointTableEdit, OnlyTheOwnPositionGoesIntoTheSpareSlot)
{
    FillRoute(kMaxRoutePoints);
    EXPECT_FALSE(InsertWaypointSlot(0));
    ASSERT_TRUE(InsertWaypointSlot(0, true));
    EXPECT_EQ(WaypointCount, 501);
    EXPECT_EQ(WaypointTable[500].Text, "wp499");
    EXPECT_FALSE(InsertWaypointSlot(0, true));

    OwnPositionInserted = 1;
    RemoveInsertedOwnPosition();
    EXPECT_EQ(WaypointCount, 500);
    EXPECT_EQ(OwnPositionInserted, 0);
    EXPECT_EQ(WaypointTable[0].Text, "wp0");
}

TEST(WaypointTableLegs, EveryLegFromEachWaypointToTheNext)
{
    WaypointTable[0].Pos = Deg(10.0, 20.0);
    WaypointTable[1].Pos = Deg(10.1, 20.0);  // 6 Nm north
    WaypointTable[2].Pos = Deg(10.1, 19.9);  // then west
    WaypointCount = 3;
    WaypointTable[2].LegDistance = 42.0f;  // stale: the leg to a point since deleted
    WaypointTable[2].LegCourse = 123.0f;
    ComputeRouteLegs();
    EXPECT_NEAR(WaypointTable[0].LegDistance, 6.0, 0.05);
    EXPECT_NEAR(std::fmod(WaypointTable[0].LegCourse, 360.0f), 0.0, 0.01);
    EXPECT_NEAR(WaypointTable[1].LegDistance, 5.9, 0.05);
    EXPECT_NEAR(WaypointTable[1].LegCourse, 270.0, 0.1);
    // The last waypoint has no leg: no distance, and the course of the leg arriving at it.
    EXPECT_EQ(WaypointTable[2].LegDistance, 0.0f);
    EXPECT_NEAR(WaypointTable[2].LegCourse, 270.0, 0.1);
}

TEST(WaypointTableLegs, PartialRangeIsClampedToTheRoute)
{
    WaypointTable[0].Pos = Deg(10.0, 20.0);
    WaypointTable[1].Pos = Deg(10.1, 20.0);
    WaypointCount = 2;
    WaypointTable[5].LegDistance = 9.0f;
    ComputeRouteLegs(-3, 700);
    EXPECT_NEAR(WaypointTable[0].LegDistance, 6.0, 0.05);
    EXPECT_EQ(WaypointTable[5].LegDistance, 9.0f);  // beyond the route: untouched
    WaypointCount = 0;
    ComputeRouteLegs();  // nothing to do, nothing read
}

}  // namespace
