// The anti-grounding look-ahead and the anchor watch, with the alarms they raise and end.
#include <gtest/gtest.h>

#include <vector>

#include "core/AlarmState.h"
#include "core/SafetyChecks.h"
#include "platform/os/Clock.h"

namespace {

// Runs the look-ahead and the anchor watch one position fix at a time and checks the alarms they
// leave behind. The chart is replaced by a query that records the sector, depth and height it was
// given, moves the fake clock and returns the answer the test has set. Alarm state, skip count and
// hooks are globals, so SetUp and TearDown reset them around each test; within a test they carry
// over from call to call, which is what the persistence checks rely on.
const GeoPoint kShip{deg2nrm(5.0), deg2nrm(60.0)};

class SafetyChecks : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Wall clock seconds and monotonic milliseconds are separate, so a test can move one
        // against the other.
        clock.now = 1790000000;
        clock.monotonicMs = 5000;
        SetClock(&clock);
        ResetAlarms();
        // Installed after ResetAlarms, so the list holds only the relay changes the test itself
        // causes.
        SetAlarmRelayHandler([this](bool closed) { relay.push_back(closed); });
        DangerCheckSkip = 0;
        LookAheadDistance = 1.0f;
        TheDangerQuery = [this](const TLookAheadPolygon& sector, float safety, float height) {
            ++queries;
            lastSector = sector;
            lastSafety = safety;
            lastHeight = height;
            // The query takes time only by moving the clock; the wall clock can jump independently
            // in the same call.
            clock.monotonicMs += queryMs;
            clock.now += queryWallClockJump;
            return answer;
        };
        // With these values the check runs, so a test changes just the input it is about.
        in.alarmSafety = true;
        in.alarmWarning = true;
        in.antiGroundingOn = true;
        in.miniZoomLevel = 8;
        in.sog = 10.0f;
        in.miniChartSpeed = 2.0f;
        in.cog = 90.0f;
        in.sectorDeg = 10.0f;
        in.safetyDepth = 5.0f;
        in.shipHeight = 12.0f;
        in.ownShip = kShip;
    }
    void TearDown() override
    {
        // The hooks capture this fixture or a test's locals and must be gone before those are
        // destroyed. The relay handler is removed before ResetAlarms, and the clock, a member, is
        // let go last.
        TheDangerQuery = nullptr;
        TheAnchorGuard = nullptr;
        SetAlarmRelayHandler(nullptr);
        ResetAlarms();
        SetClock(nullptr);
    }

    FakeClock clock;
    TLookAheadInputs in;
    // As the tests use it: the first number is zero when the query found nothing at all, the
    // second is non-zero for a grounding danger, and the third is the area's class code.
    TDangerQueryResult answer{1, 0, 0};
    int queries = 0;
    int64_t queryMs = 50;
    int queryWallClockJump = 0;
    TLookAheadPolygon lastSector{};
    float lastSafety = 0, lastHeight = 0;
    std::vector<bool> relay;
};

TEST_F(SafetyChecks, SectorRunsOnTheCourseAndHalfAndWholeSectorEachSide)
{
    RunLookAhead(in);
    ASSERT_EQ(queries, 1);
    // The polygon is closed: the ship is both first and last, with five arc points at indices 1 to
    // 5 between.
    EXPECT_EQ(lastSector.front(), kShip);
    EXPECT_EQ(lastSector.back(), kShip);
    // Course 90 with a sector of 10 degrees: 90 - 10, 90 - 5, 90, 90 + 5 and 90 + 10.
    const double bearings[] = {80, 85, 90, 95, 100};
    for (int i = 0; i < 5; ++i) {
        double d = 0, r = 0;
        InvPosComputation(&kShip, &lastSector[static_cast<size_t>(i) + 1], &d, &r, 0);
        EXPECT_NEAR(d, 1.0, 1e-3) << i;
        EXPECT_NEAR(rad2deg(r), bearings[i], 0.05) << i;
    }
    // The query gets the safety depth less 0.1, so 5.0 arrives as 4.9.
    EXPECT_FLOAT_EQ(lastSafety, 4.9f);
    EXPECT_FLOAT_EQ(lastHeight, 12.0f);
}

TEST_F(SafetyChecks, RunsOnlyWhenWantedAndFastEnough)
{
    struct Case {
        const char* what;
        void (*set)(TLookAheadInputs&);
        bool runs;
    } cases[] = {
        {"all set", [](TLookAheadInputs&) {}, true},
        {"only the area warning wanted", [](TLookAheadInputs& i) { i.alarmSafety = false; }, true},
        {"no alarm wanted", [](TLookAheadInputs& i) { i.alarmSafety = i.alarmWarning = false; }, false},
        {"anti-grounding off", [](TLookAheadInputs& i) { i.antiGroundingOn = false; }, false},
        {"mini chart too small a scale", [](TLookAheadInputs& i) { i.miniZoomLevel = 12; }, false},
        {"not faster than the mini chart speed", [](TLookAheadInputs& i) { i.sog = 2.0f; }, false},
    };
    // The speed row has 2.0 against a limit of 2.0, so equal is not enough. A 50 ms query leaves
    // no skip behind, so the rows do not affect each other.
    for (const Case& c : cases) {
        TLookAheadInputs x = in;
        c.set(x);
        queries = 0;
        EXPECT_EQ(RunLookAhead(x).checked, c.runs) << c.what;
        EXPECT_EQ(queries, c.runs ? 1 : 0) << c.what;
    }
}

// The query took 2.3 s while the GPS set the wall clock back an hour: the time taken is still
// 2.3 s, so the next 3 fixes skip the check and the fourth runs it.
TEST_F(SafetyChecks, SlowQuerySkipsFixesMeasuredOnTheMonotonicClock)
{
    queryMs = 2300;
    queryWallClockJump = -3600;
    RunLookAhead(in);
    EXPECT_EQ(DangerCheckSkip, 3);
    queryMs = 50;
    queryWallClockJump = 0;
    for (int fix = 1; fix <= 3; ++fix) EXPECT_FALSE(RunLookAhead(in).checked) << fix;
    EXPECT_TRUE(RunLookAhead(in).checked);
    // Five calls but two queries: the slow one and the fourth fix after it. Skipped fixes never
    // reach the chart.
    EXPECT_EQ(queries, 2);
    EXPECT_EQ(DangerCheckSkip, 0);
}

TEST_F(SafetyChecks, GroundingRaisesPersistsAndEndsWithoutTouchingOtherAlarms)
{
    // Another alarm is already on and silenced, so the grounding has to bring the sound back, and
    // its end must leave the GPS alarm alone.
    RaiseAlarm(TAlarmSource::GpsLost);
    AlarmSilenced = 1;
    answer = {1, 4, 0};
    EXPECT_TRUE(RunLookAhead(in).groundingStarted);
    EXPECT_EQ(GroundingAlarm, 1);
    EXPECT_EQ(AlarmSilenced, 0);
    EXPECT_FALSE(RunLookAhead(in).groundingStarted);  // already on: the chart is not re-centred again

    answer = {1, 0, 0};
    RunLookAhead(in);
    EXPECT_EQ(GroundingAlarm, 0);
    EXPECT_EQ(AlarmActive, 1);  // the GPS alarm still sounds
    EXPECT_TRUE(AlarmRelayRequested());
    // The relay closed once, for the GPS alarm; the grounding neither closed it again nor opened
    // it when it ended.
    EXPECT_EQ(relay, std::vector<bool>{true});
}

TEST_F(SafetyChecks, NoGroundingAlarmDuringARouteStartOrWithoutTheSafetyAlarm)
{
    answer = {1, 4, 0};
    // The same dangerous answer raises nothing while the grace is above zero.
    in.routeStartGrace = 3;
    RunLookAhead(in);
    EXPECT_EQ(AlarmActive, 0);
    in.routeStartGrace = 0;
    in.alarmSafety = false;
    RunLookAhead(in);
    EXPECT_EQ(AlarmActive, 0);
}

TEST_F(SafetyChecks, AreaWarningByClass)
{
    struct Case {
        int32_t code;
        bool alarmWarning;
        bool warns;
    } cases[] = {{27, true, true}, {51, true, true}, {108, true, false}, {109, true, false}, {27, false, false}, {0, true, false}};
    for (const Case& c : cases) {
        // A warning persists while queries still find something, so without this a row that warns
        // would make the next one seem to warn as well.
        AreaWarning = 0;
        DangerAreaCode = 0;
        answer = {1, 0, c.code};
        in.alarmWarning = c.alarmWarning;
        RunLookAhead(in);
        EXPECT_EQ(AreaWarning != 0, c.warns) << c.code;
        if (c.warns) {
            EXPECT_EQ(DangerAreaCode, c.code);
        }
        EXPECT_EQ(AlarmActive, 0) << "a warning makes no sound";
    }
    // A query that finds nothing at all ends the warning; one that finds other things keeps it.
    answer = {1, 0, 27};
    in.alarmWarning = true;
    RunLookAhead(in);
    answer = {1, 0, 0};
    RunLookAhead(in);
    EXPECT_EQ(AreaWarning, 1);
    answer = {0, 0, 0};
    RunLookAhead(in);
    EXPECT_EQ(AreaWarning, 0);
}

TEST_F(SafetyChecks, AnchorWatch)
{
    TAnchorGuard guard{true, kShip, 0.1f};
    // Captured by reference, so the later guard.on = false reaches the watch without a new hook.
    TheAnchorGuard = [&] { return guard; };
    GeoPoint outside;
    // Due north at 0.2, twice the guard radius of 0.1.
    DirPosComputation(&kShip, &outside, 0.0, 0.2, 0);

    CheckAnchorWatch(kShip, 0);
    EXPECT_EQ(AlarmActive, 0);
    CheckAnchorWatch(outside, 2);  // a route start's grace holds it back
    EXPECT_EQ(AlarmActive, 0);
    // Set beforehand to show that a new drag clears it.
    AlarmSilenced = 1;
    CheckAnchorWatch(outside, 0);
    EXPECT_EQ(AlarmKind, akAnchor);
    EXPECT_EQ(AlarmSilenced, 0);
    // The kind stays after acknowledging, and that is how the next check knows the drag was
    // already shown.
    AcknowledgeAlarm();  // only silenced
    EXPECT_EQ(AlarmKind, akAnchor);
    CheckAnchorWatch(outside, 0);
    EXPECT_EQ(AlarmSilenced, 1) << "a drag already shown does not sound again";
    CheckAnchorWatch(kShip, 0);
    EXPECT_EQ(AlarmKind, akNone);
    EXPECT_EQ(AlarmActive, 0);
    // One closing and one opening for the whole drag, however many checks ran in between.
    EXPECT_EQ(relay, (std::vector<bool>{true, false}));

    // Switching the watch off ends its alarm.
    CheckAnchorWatch(outside, 0);
    guard.on = false;
    // The ship is still outside, so only the switch can have ended the alarm.
    CheckAnchorWatch(outside, 0);
    EXPECT_EQ(AlarmActive, 0);
}

}  // namespace
