#include "userdata/WaypointTable.h"

#include <gtest/gtest.h>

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
