#include "userdata/RouteMonitor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ostream>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "core/AlarmState.h"
#include "core/NavHelpers.h"
#include "core/OwnShipPosition.h"
#include "core/SetupImage.h"
#include "core/StartupState.h"
#include "core/ProgramClock.h"
#include "navinput/NmeaParser.h"
#include "navinput/NavRecord.h"
#include "userdata/WaypointTable.h"
#include "userdata/tests/RouteStateReset.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Positions in nautical miles north and east of a base point; 10 N so that the longitude scale matters.
struct Nm {
    double north;
    double east;
};
GeoPoint base{deg2nrm(20.0), deg2nrm(10.0)};

GeoPoint At(Nm p)
{
    GeoPoint north;
    DirPosComputation(&base, &north, p.north >= 0 ? 0.0 : kPi, std::abs(p.north), 0);
    GeoPoint result;
    DirPosComputation(&north, &result, p.east >= 0 ? kPi / 2 : 3 * kPi / 2, std::abs(p.east), 0);
    return result;
}

// Turning right at 10 N: north 10, east 10, north 10.
const std::vector<Nm> kRightAngles{{0, 0}, {10, 0}, {10, 10}, {20, 10}};
// A sharp turn back to the south-east at waypoint 1.
const std::vector<Nm> kSharpTurn{{0, 0}, {10, 0}, {10 - 7.071, 7.071}};
// A 5 degree turn to starboard at waypoint 1.
const std::vector<Nm> kSlightTurn{{0, 0}, {10, 0}, {10 + 9.962, 0.872}};
const std::vector<Nm> kStraight{{0, 0}, {10, 0}, {20, 0}};
// Out to a mark and back the same way, and back along a line slightly to the east.
const std::vector<Nm> kOutAndBack{{0, 0}, {10, 0}, {0, 0}};
const std::vector<Nm> kNearlyBack{{0, 0}, {10, 0}, {0, 0.87}};

constexpr std::time_t kNoon20240101 = 1704110400;

class RouteMonitorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("TZ", "UTC0", 1);
        tzset();
        ChartReady = 1;
        TargetsEnabled = 1;
        NowSeconds = kNoon20240101;
        SetupImage.Params.WheelOver = 50;  // 0.5 Nm
        SetupImage.Params.WaypointLane = 20;
        SetupImage.Params.AlarmWaypoint = 0;
        SetupImage.Params.AlarmXte = 0;
        userdb_test::ResetRouteState();
        SetAlarmRelayHandler([this](bool closed) { relay.push_back(closed); });
    }
    void TearDown() override
    {
        SetAlarmRelayHandler(nullptr);
        userdb_test::ResetRouteState();
    }

    void Route(const std::vector<Nm>& points, int32_t id = 1234)
    {
        ClearWaypointTable();
        for (size_t i = 0; i < points.size(); ++i) WaypointTable[i].Pos = At(points[i]);
        WaypointCount = static_cast<int32_t>(points.size());
        RouteId = id;
    }
    TStartRouteResult Start(Nm ship, int32_t objectEditAction = 0)
    {
        OwnShipPos = At(ship);
        return StartRoute(objectEditAction);
    }
    bool Pass(Nm ship)
    {
        OwnShipPos = At(ship);
        return MonitorRoute(false);
    }
    // Runs out the start's grace counts with the ship at `ship`.
    void Settle(Nm ship)
    {
        for (int i = 0; i < 5; ++i) Pass(ship);
        ASSERT_EQ(SwitchGraceCount, 0);
        ASSERT_EQ(RouteAlarmDelay, 0);
    }

    std::vector<bool> relay;
};

// --- the passing tests ------------------------------------------------------------------------

struct PassCase {
    const char* name;
    const std::vector<Nm>* route;
    int16_t wheelOver;
    Nm start;   // the ship when the route starts (its nearest waypoint becomes current)
    Nm settle;  // where the start's grace passes run out
    Nm ship;    // the pass under test
    int32_t currentAfter;
    uint8_t near, across, perpendicular, routeEnd;
};

void PrintTo(const PassCase& c, std::ostream* os) { *os << c.name; }

const PassCase kPassCases[] = {
    {"OnTheLegFarFromTheTurn", &kRightAngles, 50, {1, 0}, {2, 0}, {5, 0}, 1, 0, 0, 0, 0},
    {"NearNextLegWithinThePassingRadius", &kRightAngles, 50, {1, 0}, {2, 0}, {9.6, 0}, 2, 1, 0, 0, 0},
    {"JustOutsideThePassingRadius", &kRightAngles, 50, {1, 0}, {2, 0}, {9.4, 0}, 1, 0, 0, 0, 0},
    {"AcrossTheNextLegOfASharpTurn", &kSharpTurn, 50, {1, 0}, {2, 0}, {9, 2}, 2, 0, 1, 0, 0},
    {"PassedThePerpendicular", &kRightAngles, -50, {1, 0}, {2, 0}, {10.1, 0.05}, 2, 0, 0, 1, 0},
    {"NegativeRadiusSwitchesOffTheTurnTests", &kRightAngles, -50, {1, 0}, {2, 0}, {9.6, 0}, 1, 0, 0, 0, 0},
    {"NegativeRadiusAcrossASharpTurn", &kSharpTurn, -50, {1, 0}, {2, 0}, {9, 2}, 1, 0, 0, 0, 0},
    // A small course change puts the line of the next leg along the track: a ship slightly to the
    // outside is not yet at the waypoint.
    {"SlightTurnOutsideTheTrackDoesNotSwitch", &kSlightTurn, 50, {1, 0}, {2, 0}, {9, -0.15}, 1, 0, 0, 0, 0},
    {"SlightTurnSwitchesAbeam", &kSlightTurn, 50, {1, 0}, {2, 0}, {10.05, -0.05}, 2, 0, 0, 1, 0},
    {"StraightOnDoesNotSwitchBeforeAbeam", &kStraight, 50, {1, 0}, {2, 0}, {9.9, 0.02}, 1, 0, 0, 0, 0},
    // Doubling back, the line of the next leg runs along the track: a ship a little to one side of
    // it, far from the mark, has not reached the mark.
    {"OutAndBackShipToStarboardFarFromTheMark", &kOutAndBack, 50, {1, 0}, {2, 0}, {5, 0.05}, 1, 0, 0, 0, 0},
    {"OutAndBackShipToPortFarFromTheMark", &kOutAndBack, 50, {1, 0}, {2, 0}, {5, -0.05}, 1, 0, 0, 0, 0},
    {"NearlyBackShipInsideShortOfTheMark", &kNearlyBack, 50, {1, 0}, {2, 0}, {8, 0.3}, 1, 0, 0, 0, 0},
    {"OutAndBackSwitchesAbeam", &kOutAndBack, 50, {1, 0}, {2, 0}, {10.05, 0.05}, 2, 0, 0, 1, 0},
    // The last waypoint has no next leg: a ship to port of the final leg has not reached the end.
    {"LastWaypointShipToPortOfTheFinalLeg", &kRightAngles, 50, {19, 10}, {15, 10}, {12, 9.9}, 3, 0, 0, 0, 0},
    {"LastWaypointPassed", &kRightAngles, 50, {19, 10}, {15, 10}, {20.1, 10}, 3, 0, 0, 1, 1},
};

class RoutePassing : public RouteMonitorTest, public ::testing::WithParamInterface<PassCase> {};

TEST_P(RoutePassing, SwitchesOnlyWhenAPassingTestHolds)
{
    const PassCase& c = GetParam();
    SetupImage.Params.WheelOver = c.wheelOver;
    Route(*c.route);
    ASSERT_EQ(Start(c.start).Outcome, TStartRouteOutcome::Started);
    Settle(c.settle);
    ASSERT_EQ(RouteEndReached, 0);
    RouteChanged = 0;
    const int32_t before = CurrentWaypoint;
    const bool switched = Pass(c.ship);
    EXPECT_EQ(CurrentWaypoint, c.currentAfter);
    EXPECT_EQ(switched, c.currentAfter != before);
    EXPECT_EQ(RouteChanged != 0, c.currentAfter != before);
    EXPECT_EQ(NearNextLeg, c.near);
    EXPECT_EQ(AcrossNextLeg, c.across);
    EXPECT_EQ(PassedPerpendicular, c.perpendicular);
    EXPECT_EQ(RouteEndReached, c.routeEnd);
}

INSTANTIATE_TEST_SUITE_P(Passes, RoutePassing, ::testing::ValuesIn(kPassCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Right after a start a passed waypoint switches at any distance; afterwards only once the ship is
// nearer than the incoming leg is long.
TEST_F(RouteMonitorTest, GraceCountSwitchesFarWaypointsOnlyRightAfterTheStart)
{
    SetupImage.Params.WheelOver = -50;
    Route(kRightAngles);
    Start({10.5, -15});  // abeam waypoint 1, 15 Nm off: farther than the 10 Nm leg
    ASSERT_EQ(CurrentWaypoint, 1);
    EXPECT_TRUE(Pass({10.5, -15}));
    EXPECT_EQ(CurrentWaypoint, 2);

    Route(kRightAngles);
    Start({10.5, -15});
    Pass({0.5, -15});  // two passes where nothing is passed use up the grace
    Pass({0.5, -15});
    EXPECT_EQ(SwitchGraceCount, 0);
    EXPECT_FALSE(Pass({10.5, -15}));
    EXPECT_EQ(PassedPerpendicular, 1);
    EXPECT_EQ(CurrentWaypoint, 1);
}

// --- cross-track error, distance to go, course to steer ---------------------------------------

TEST_F(RouteMonitorTest, CrossTrackErrorIsPositiveToPortOfTheLeg)
{
    Route(kRightAngles);
    Start({1, 0});
    Settle({2, 0});
    const struct {
        Nm ship;
        double xte;
    } cases[] = {{{5, -0.1}, 0.1}, {{5, 0.1}, -0.1}, {{5, 0.0}, 0.0}, {{5, -1.5}, 1.5}};
    for (const auto& c : cases) {
        Pass(c.ship);
        EXPECT_NEAR(CrossTrackError, c.xte, 0.005 + 0.01 * std::abs(c.xte)) << c.ship.east;
        const double toWaypoint = std::fmod(std::atan2(-c.ship.east, 5.0) * 180 / kPi + 360.0, 360.0);
        EXPECT_NEAR(std::fmod(CourseToSteer, 360.0f), toWaypoint, 0.2) << c.ship.east;
    }
}

// The passing offset is the part of the passing radius the course change needs.
TEST_F(RouteMonitorTest, DistanceToGoIsTheDistanceLessThePassingOffset)
{
    const struct {
        const std::vector<Nm>* route;
        int16_t wheelOver;
        double offset;
    } cases[] = {{&kRightAngles, 5, 0.05}, {&kRightAngles, 50, 0.5}, {&kRightAngles, -50, 0.5},
                 {&kStraight, 50, 0.0}, {&kSharpTurn, 50, 0.5 * std::sin(135 * kPi / 180)}};
    for (const auto& c : cases) {
        SetupImage.Params.WheelOver = c.wheelOver;
        Route(*c.route);
        Start({1, 0});
        Pass({4, 0});
        EXPECT_NEAR(DistanceToGo, 6.0 - c.offset, 0.01) << c.wheelOver;
    }
}

// After a switch the error is measured against the new leg, and the course to steer and the distance
// to go (the autopilot's bearing and range) lead at once to the new waypoint, not back to the passed one.
TEST_F(RouteMonitorTest, SwitchMeasuresTheNewLegFromThePassedWaypoint)
{
    Route(kRightAngles);
    Start({1, 0});
    Settle({2, 0});
    ASSERT_TRUE(Pass({9.7, 0.0}));
    EXPECT_NEAR(CrossTrackError, -0.3, 0.01);  // 0.3 Nm south of the eastbound leg: starboard
    EXPECT_NEAR(CourseToSteer, std::atan2(10.0, 0.3) * 180 / kPi, 0.2);
    EXPECT_NEAR(DistanceToGo, std::hypot(10.0, 0.3) - 0.5, 0.02);  // less the right-angle turn's 0.5 Nm
    Pass({9.7, 0.5});
    EXPECT_NEAR(CourseToSteer, 88.0, 1.0);
}

TEST_F(RouteMonitorTest, RouteOverTheDateLine)
{
    base = GeoPoint{deg2nrm(180.0), deg2nrm(10.0)};
    const std::vector<Nm> eastOverTheLine{{0, -6}, {0, 6}, {6, 6}};
    Route(eastOverTheLine);
    ASSERT_LT(nrm2deg(WaypointTable[0].Pos.x), 0.0 + 180.0);
    ASSERT_GT(nrm2deg(WaypointTable[0].Pos.x), 179.0);
    ASSERT_LT(nrm2deg(WaypointTable[1].Pos.x), -179.0);
    Start({0, -5});
    Settle({0, -4});
    Pass({0.1, 0.0});
    EXPECT_EQ(CurrentWaypoint, 1);
    EXPECT_NEAR(CrossTrackError, 0.1, 0.01);
    EXPECT_NEAR(CourseToSteer, 91.0, 0.5);
    EXPECT_NEAR(DistanceToGo, 6.0 - 0.5, 0.02);
    EXPECT_TRUE(Pass({0, 5.6}));
    EXPECT_EQ(CurrentWaypoint, 2);
    EXPECT_EQ(NearNextLeg, 1);
    base = GeoPoint{deg2nrm(20.0), deg2nrm(10.0)};
}

// --- alarms -----------------------------------------------------------------------------------

TEST_F(RouteMonitorTest, OffTrackAlarmClosesTheRelayOnceAndOpensItBackInTheLane)
{
    SetupImage.Params.AlarmXte = 1;
    Route(kRightAngles);
    Start({1, 0});
    Settle({2, 0});
    for (int i = 0; i < 3; ++i) Pass({5, -0.3});
    EXPECT_EQ(OffTrackFlag, 1);
    EXPECT_EQ(TrackAlarm, 1);
    EXPECT_EQ(AlarmActive, 1);
    EXPECT_EQ(relay, std::vector<bool>{true});
    Pass({5, -0.1});
    EXPECT_EQ(OffTrackFlag, 0);
    EXPECT_EQ(TrackAlarm, 0);
    EXPECT_EQ(AlarmActive, 0);
    EXPECT_EQ(relay, (std::vector<bool>{true, false}));
}

TEST_F(RouteMonitorTest, OffTrackRightAfterTheStartShowsWithoutTheRelay)
{
    SetupImage.Params.AlarmXte = 1;
    Route(kRightAngles);
    Start({1, -0.3});
    for (int i = 0; i < 8; ++i) Pass({2, -0.3});
    EXPECT_EQ(TrackAlarm, 1);
    EXPECT_EQ(AlarmActive, 1);
    EXPECT_TRUE(relay.empty());
}

TEST_F(RouteMonitorTest, NoOffTrackAlarmWithoutALaneOrWhenSwitchedOff)
{
    for (const auto& [alarmOn, lane] : {std::pair{1, 0}, std::pair{0, 20}}) {
        SetupImage.Params.AlarmXte = static_cast<uint8_t>(alarmOn);
        SetupImage.Params.WaypointLane = static_cast<int16_t>(lane);
        Route(kRightAngles);
        Start({1, 0});
        Settle({2, 0});
        Pass({5, -2});
        EXPECT_EQ(TrackAlarm, 0);
        EXPECT_EQ(OffTrackFlag, 0);
        EXPECT_EQ(AlarmActive, 0);
    }
}

// Back in the lane the off-track alarm ends, but the grounding alarm raised meanwhile keeps
// sounding and keeps the relay closed.
TEST_F(RouteMonitorTest, EndOfTheOffTrackAlarmLeavesOtherAlarmsOn)
{
    SetupImage.Params.AlarmXte = 1;
    Route(kRightAngles);
    Start({1, 0});
    Settle({2, 0});
    Pass({5, -0.3});
    RaiseAlarm(TAlarmSource::Grounding);
    Pass({5, 0});
    EXPECT_EQ(TrackAlarm, 0);
    EXPECT_EQ(AlarmActive, 1);
    EXPECT_TRUE(AlarmRelayRequested());
}

// Passing a waypoint ends a pending off-track alarm, and with it the relay it closed.
TEST_F(RouteMonitorTest, PassingAWaypointEndsTheOffTrackAlarmAndItsRelay)
{
    SetupImage.Params.AlarmXte = 1;
    Route(kRightAngles);
    Start({1, 0});
    Settle({2, 0});
    Pass({5, -0.3});
    ASSERT_TRUE(AlarmRelayRequested());
    ASSERT_TRUE(Pass({9.9, 0}));
    EXPECT_EQ(TrackAlarm, 0);
    EXPECT_EQ(AlarmActive, 0);
    EXPECT_FALSE(AlarmRelayRequested());
    EXPECT_EQ(relay, (std::vector<bool>{true, false}));
}

TEST_F(RouteMonitorTest, WaypointAlarmWaitsForTheStartAndOtherAlarmsAndTheRouteEnd)
{
    SetupImage.Params.AlarmWaypoint = 1;
    Route(kRightAngles);
    Start({1, 0});
    ASSERT_TRUE(Pass({9.9, 0}));  // within the first five passes
    EXPECT_EQ(WaypointAlarm, 0);

    Route(kRightAngles);
    Start({1, 0});
    Settle({2, 0});
    AlarmSilenced = 1;
    ASSERT_TRUE(Pass({9.9, 0}));
    EXPECT_EQ(WaypointAlarm, 1);
    EXPECT_EQ(AlarmSilenced, 0);
    EXPECT_EQ(relay, std::vector<bool>{true});
    ASSERT_TRUE(Pass({10, 9.9}));  // the next waypoint while the first alarm is pending
    EXPECT_EQ(WaypointAlarm, 1);
    ClearAlarm(TAlarmSource::Waypoint);

    RaiseAlarm(TAlarmSource::GpsLost);
    Pass({20.1, 10});  // the last waypoint, another alarm on
    EXPECT_EQ(RouteEndReached, 1);
    EXPECT_EQ(WaypointAlarm, 0);
    ClearAlarm(TAlarmSource::GpsLost);
    Pass({20.2, 10});  // after the end
    EXPECT_EQ(WaypointAlarm, 0);
}

TEST_F(RouteMonitorTest, EndingMonitoringDropsTheRouteAndOnlyItsAlarms)
{
    Route(kRightAngles);
    Start({1, 0});
    RaiseAlarm(TAlarmSource::Track);
    RaiseAlarm(TAlarmSource::AnchorWatch);
    RouteChanged = 0;
    EndRouteMonitoring();
    EXPECT_EQ(RouteChanged, 1);
    EXPECT_EQ(RouteId, 0);
    EXPECT_EQ(RouteMode, kRouteModeNone);
    EXPECT_EQ(NextStopWaypoint, -1);
    EXPECT_EQ(TrackAlarm, 0);
    EXPECT_EQ(AlarmActive, 1);
    EXPECT_EQ(WaypointCount, 4);
    RouteChanged = 0;
    EndRouteMonitoring();  // nothing followed: nothing to announce
    EXPECT_EQ(RouteChanged, 0);
}

TEST_F(RouteMonitorTest, PassDoesNothingWhileTheChartOrAStartOrARedrawIsPending)
{
    Route(kRightAngles);
    Start({1, 0});
    Settle({2, 0});
    DistanceToGo = -1.0f;
    OwnShipPos = At({9.9, 0});
    EXPECT_FALSE(MonitorRoute(true));
    RouteStartRequest = 1;
    EXPECT_FALSE(MonitorRoute(false));
    RouteStartRequest = 0;
    ChartReady = 0;
    EXPECT_FALSE(MonitorRoute(false));
    EXPECT_EQ(CurrentWaypoint, 1);
    EXPECT_EQ(DistanceToGo, -1.0f);
}

// --- starting -----------------------------------------------------------------------------------

TEST_F(RouteMonitorTest, StartMakesTheNearestWaypointCurrent)
{
    const struct {
        Nm ship;
        int32_t current;
    } cases[] = {{{-3, 0}, 1}, {{0.5, 0}, 1}, {{10, 3}, 1}, {{10, 7}, 2}, {{25, 10}, 3}, {{5, 0}, 1}};
    for (const auto& c : cases) {
        Route(kRightAngles);
        ASSERT_EQ(Start(c.ship).Outcome, TStartRouteOutcome::Started);
        EXPECT_EQ(CurrentWaypoint, c.current) << c.ship.north << "," << c.ship.east;
        EXPECT_EQ(RouteMode, kRouteModeFollowing);
        EXPECT_EQ(RouteChanged, 1);
        EXPECT_EQ(SwitchGraceCount, 2);
        EXPECT_EQ(RouteAlarmDelay, 5);
        EXPECT_EQ(OwnPositionInserted, 0);
    }
}

TEST_F(RouteMonitorTest, EqualDistancesMakeTheFirstWaypointCurrent)
{
    const GeoPoint ship = At({0, 0});
    ClearWaypointTable();
    WaypointTable[0].Pos = At({-30, 0});
    WaypointTable[1].Pos = GeoPoint{ship.x - 100000, ship.y};
    WaypointTable[2].Pos = GeoPoint{ship.x + 100000, ship.y};
    WaypointTable[3].Pos = At({30, 0});
    WaypointCount = 4;
    RouteId = 1234;
    OwnShipPos = ship;
    StartRoute(0);
    EXPECT_EQ(CurrentWaypoint, 1);
}

TEST_F(RouteMonitorTest, StartEndsOnlyTheRouteAlarms)
{
    Route(kRightAngles);
    RaiseAlarm(TAlarmSource::Track);
    RaiseAlarm(TAlarmSource::Waypoint);
    RaiseAlarm(TAlarmSource::GpsLost);
    AlarmSilenced = 1;
    RouteEndReached = 1;
    Start({1, 0});
    EXPECT_EQ(TrackAlarm, 0);
    EXPECT_EQ(WaypointAlarm, 0);
    EXPECT_EQ(AlarmActive, 1);
    EXPECT_TRUE(AlarmRaised(TAlarmSource::GpsLost));
    EXPECT_EQ(AlarmSilenced, 0);
    EXPECT_EQ(RouteEndReached, 0);
}

TEST_F(RouteMonitorTest, RouteOfFewerThanTwoWaypointsDoesNotStart)
{
    for (int count : {0, 1}) {
        Route(std::vector<Nm>(kRightAngles.begin(), kRightAngles.begin() + count));
        RouteChanged = 0;
        RouteMode = kRouteModeNone;
        EXPECT_EQ(Start({1, 0}).Outcome, TStartRouteOutcome::Refused);
        EXPECT_EQ(RouteMode, kRouteModeNone);
        EXPECT_EQ(RouteChanged, 0);
        EXPECT_FALSE(MonitorRoute(false));
    }
}

TEST_F(RouteMonitorTest, PendingRouteDeletionDeletesInsteadOfStarting)
{
    Route(kRightAngles);
    EXPECT_EQ(Start({1, 0}, 2).Outcome, TStartRouteOutcome::DeleteRoute);
    EXPECT_EQ(RouteMode, kRouteModeNone);
    EXPECT_EQ(RouteChanged, 0);
    Route({{0, 0}});  // deleting a one-point route is still a deletion
    EXPECT_EQ(Start({1, 0}, 2).Outcome, TStartRouteOutcome::DeleteRoute);
}

TEST_F(RouteMonitorTest, WithoutAnOwnPositionTheShipStartsAtWaypointZero)
{
    TargetsEnabled = 0;
    NavRecord.Cog = 77.0f;
    NavRecord.Sog = 12.0f;
    Route(kRightAngles);
    const TStartRouteResult result = Start({50, 50});
    EXPECT_TRUE(result.ShowSidePanel);
    EXPECT_EQ(OwnShipPos, WaypointTable[0].Pos);
    EXPECT_EQ(NavRecord.Cog, 0.0f);
    EXPECT_EQ(NavRecord.Sog, 0.0f);
    EXPECT_EQ(CurrentWaypoint, 1);
}

// A received route whose first waypoint lies behind the ship is sailed from the own position.
TEST_F(RouteMonitorTest, TemporaryRouteGetsTheOwnPositionInFront)
{
    Route(kStraight, kTemporaryRouteId);
    WaypointTable[1].Text = "second";
    Start({-2, 0.3});
    EXPECT_EQ(OwnPositionInserted, 1);
    EXPECT_EQ(WaypointCount, 4);
    EXPECT_EQ(CurrentWaypoint, 1);
    EXPECT_EQ(WaypointTable[0].Pos, OwnShipPos);
    EXPECT_EQ(WaypointTable[2].Text, "second");
    EXPECT_NEAR(WaypointTable[0].LegDistance, 2.02, 0.02);  // the new leg is ready for monitoring
    Pass({-1, 0.1});
    EXPECT_EQ(RoutePanelTexts.boxCTS, "Next WOP: 1 ");  // the received waypoints keep their numbers

    // A restart takes the own position out again before it looks for the nearest waypoint.
    Start({5, 0});
    EXPECT_EQ(WaypointCount, 3);
    EXPECT_EQ(OwnPositionInserted, 0);
    EXPECT_EQ(CurrentWaypoint, 1);
}

TEST_F(RouteMonitorTest, TemporaryRouteAheadOfTheShipIsSailedAsReceived)
{
    Route(kStraight, kTemporaryRouteId);
    Start({2, 0.5});
    EXPECT_EQ(OwnPositionInserted, 0);
    EXPECT_EQ(WaypointCount, 3);
    EXPECT_EQ(CurrentWaypoint, 1);
}

TEST_F(RouteMonitorTest, FullTemporaryRouteStillTakesTheOwnPosition)
{
    ClearWaypointTable();
    for (int i = 0; i < kMaxRoutePoints; ++i) WaypointTable[static_cast<size_t>(i)].Pos = At({i * 1.0, 0});
    WaypointCount = kMaxRoutePoints;
    RouteId = kTemporaryRouteId;
    Start({-3, 0});
    EXPECT_EQ(WaypointCount, 501);
    EXPECT_EQ(OwnPositionInserted, 1);
    EXPECT_EQ(WaypointTable[500].Pos, At({499, 0}));
}

// --- stops and the route panel ----------------------------------------------------------------

TEST_F(RouteMonitorTest, NextStopIsTheFirstWaypointWithADelayFromTheCurrentOn)
{
    Route(kRightAngles);
    WaypointTable[2].Delay = 30;
    Start({1, 0});
    EXPECT_EQ(NextStopWaypoint, 2);
    CurrentWaypoint = 2;
    EXPECT_EQ(NextMarkedWaypoint(), 2);  // inclusive
    CurrentWaypoint = 3;
    EXPECT_EQ(NextMarkedWaypoint(), 3);  // none: the last waypoint
    WaypointCount = 0;
    EXPECT_EQ(NextMarkedWaypoint(), -1);
}

// A route received while another is followed replaces the table and starts again without the route
// being ended first: its arrival is worked out for its own stops, not for the stop of the old route.
TEST_F(RouteMonitorTest, RouteReplacedWhileFollowedFindsItsOwnNextStop)
{
    Route(kRightAngles);
    WaypointTable[1].Delay = 30;
    Start({1, 0});
    ASSERT_EQ(NextStopWaypoint, 1);

    // As a received route arrives: the table overwritten, no stops, a temporary route.
    const std::vector<Nm> received{{0, 0}, {10, 0}, {20, 0}, {30, 0}};
    for (size_t i = 0; i < received.size(); ++i) {
        WaypointTable[i] = TWaypoint{};
        WaypointTable[i].Pos = At(received[i]);
    }
    WaypointCount = static_cast<int32_t>(received.size());
    RouteId = kTemporaryRouteId;
    ASSERT_EQ(Start({19, 0}).Outcome, TStartRouteOutcome::Started);
    ASSERT_EQ(CurrentWaypoint, 2);
    EXPECT_EQ(NextStopWaypoint, 3);
    NavRecord.Sog = 10.0f;
    Pass({19, 0});
    EXPECT_EQ(RoutePanelTexts.boxETA, "To wp 4 (end) ");
    EXPECT_EQ(RoutePanelTexts.txDTGend, "11.0");  // 1 Nm to waypoint 2, then the 10 Nm leg to the end
}

TEST_F(RouteMonitorTest, PanelSumsTheLegsToTheNextStopForTheArrival)
{
    Route(kRightAngles);
    WaypointTable[2].Delay = 30;
    Start({1, 0});
    NavRecord.Sog = 10.0f;
    NavRecord.Cog = 3.0f;
    Pass({4.1, 0});
    // 5.9 Nm to waypoint 1 less the 0.5 Nm offset, then the 10 Nm leg to the stop: 15.4 Nm at 10 kn,
    // 1 h 32 min 24 s from noon.
    EXPECT_EQ(RoutePanelTexts.txDTGend, "15.4");
    EXPECT_EQ(RoutePanelTexts.txETA, "01.  13:32");
    EXPECT_EQ(RoutePanelTexts.txTTG, FormatDuration(DistanceToGo, 10.0f));
    EXPECT_EQ(RoutePanelTexts.txDTGwp, "5.40");
    EXPECT_EQ(RoutePanelTexts.boxETA, "To wp 3 ");
    EXPECT_EQ(RoutePanelTexts.boxCTS, "Next WOP: 2 ");
    EXPECT_EQ(RoutePanelTexts.txCTS2, "090.0 \xB0");
    EXPECT_EQ(RoutePanelTexts.txDev, "3.0 \xB0");
    EXPECT_EQ(RoutePanelTexts.txXTE, "0.00");
}

TEST_F(RouteMonitorTest, PanelTexts)
{
    Route(kRightAngles);
    Start({1, 0});
    NavRecord.Sog = 0.0f;
    WaypointTable[3].Text = "Harbour entrance, north pier";
    Pass({2, -12});
    EXPECT_EQ(RoutePanelTexts.boxETA, "Harbour entrance, ");  // cut to 18 characters
    EXPECT_EQ(RoutePanelTexts.txTTG, " .................. ");
    EXPECT_EQ(RoutePanelTexts.txETA, " .................. ");
    EXPECT_EQ(RoutePanelTexts.txXTE, "12.0");
    EXPECT_EQ(RoutePanelTexts.txDTGend.find('.'), RoutePanelTexts.txDTGend.size() - 2);  // above 10: "%.1f"
    WaypointTable[3].Text.clear();
    for (int i = 0; i < 3; ++i) Pass({19, 10});
    EXPECT_EQ(CurrentWaypoint, 3);
    EXPECT_EQ(RoutePanelTexts.boxETA, "To wp 4 (end) ");
    EXPECT_EQ(RoutePanelTexts.txCTS2, "(end)");
}

// A course deviation of -179 and of 181 degrees is the same deviation.
TEST_F(RouteMonitorTest, CourseDeviationIsBroughtIntoPlusMinus180)
{
    Route(kStraight);
    Start({1, 0});
    const struct {
        float cog;
        const char* text;
        double deviation;
    } cases[] = {{181.0f, "-179 \xB0", -179.0}, {359.0f, "-1.0 \xB0", -1.0}, {9.5f, "9.5 \xB0", 9.5},
                 {190.0f, "-170 \xB0", -170.0}, {170.0f, "170 \xB0", 170.0}};
    for (const auto& c : cases) {
        NavRecord.Cog = c.cog;
        Pass({2, 0});
        EXPECT_EQ(RoutePanelTexts.txDev, c.text) << c.cog;
        EXPECT_NEAR(RoutePanelTexts.CourseDeviation, c.deviation, 0.01) << c.cog;
    }
    NavRecord.Cog = 1.0f;  // against a course to steer of 360
    Pass({2, 0});
    EXPECT_EQ(RoutePanelTexts.txDev, "1.0 \xB0");
}

// A next stop of -1 (or one beyond the route) is found again, never used as an index.
TEST_F(RouteMonitorTest, UnknownNextStopIsFoundAgain)
{
    Route(kRightAngles);
    WaypointTable[2].Delay = 10;
    Start({1, 0});
    for (int32_t stale : {-1, 4, 777}) {
        NextStopWaypoint = stale;
        Pass({2, 0});
        EXPECT_EQ(NextStopWaypoint, 2) << stale;
        EXPECT_EQ(RoutePanelTexts.boxETA, "To wp 3 ") << stale;
    }
}

}  // namespace
