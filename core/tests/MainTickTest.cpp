// The main tick's computations: GPS labels, fix read-outs, positions, dead reckoning, the edge pan,
// the depth read-out and the place-name mark.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/MainTick.h"
#include "core/OwnShipPosition.h"
#include "core/ProgramClock.h"
#include "navinput/ComPorts.h"
#include "navinput/NavInputHooks.h"
#include "navinput/SimTarget.h"
#include "navinput/TargetTable.h"
#include "navinput/TargetUpdate.h"

namespace {

// Null stands for the bearing, which isn't wanted here.
double DistanceNm(GeoPoint a, GeoPoint b)
{
    double d = 0.0;
    InvPosComputation(&a, &b, &d, nullptr, 0);
    return d;
}

// InvPosComputation gives the bearing in radians; the checks below are in degrees.
double BearingDeg(GeoPoint a, GeoPoint b)
{
    double d = 0.0, r = 0.0;
    InvPosComputation(&a, &b, &d, &r, 0);
    return rad2deg(r);
}

// GeoPoint holds longitude in x and latitude in y, so this is 48.1 north, 11.5 east.
const GeoPoint kFix{deg2nrm(11.5), deg2nrm(48.1)};

// The key's fields are satellite count, fix quality, position alive and source port, in that
// order. A replay mark of -1 stands for live running and 12 for a replay, which turns "missing"
// into "slave" and keeps the alarm colour off even at quality 0. Counts of 0 and -1 show "OK"
// instead of a number.
TEST(GpsLabels, StatesTheirTextsAndColours)
{
    struct Case {
        const char* what;
        TGpsLabelKey key;
        int32_t replayFixMark;
        const char* gps;
        const char* sats;
        bool red;
    } cases[] = {
        {"live, quality 0", {7, 0, 1, 0}, -1, "GPS", "error", true},
        {"nothing live", {7, 1, 0, 0}, -1, "GPS", "missing", true},
        {"live GPS, 7 satellites", {7, 1, 1, 0}, -1, "GPS", "7 sats", false},
        {"differential", {9, 2, 1, 3}, -1, "DGPS", "9 sats", false},
        {"clock check due (255 satellites)", {-1, 1, 1, 0}, -1, "GPS", "OK", false},
        {"no satellite count", {0, 1, 1, 0}, -1, "GPS", "OK", false},
        {"replay, nothing live", {0, 0, 0, -1}, 12, "GPS", "slave", false},
        {"replay, live but quality 0", {4, 0, 1, 0}, 12, "GPS", "4 sats", false},
    };
    for (const Case& c : cases) {
        const TGpsLabels l = GpsLabelsFor(c.key, c.replayFixMark);
        EXPECT_EQ(l.gps, c.gps) << c.what;
        EXPECT_EQ(l.sats, c.sats) << c.what;
        EXPECT_EQ(l.alarmColour, c.red) << c.what;
    }
}

TEST(GpsLabels, KeyTakesTheSatelliteCountSigned)
{
    // 255 doesn't fit a signed byte and reads as -1, the count that the label table above shows as
    // "OK".
    NavRecord.Satellites = 255;
    NavRecord.GpsQuality = 1;
    PositionAlive = 1;
    PositionSourcePort = 2;
    EXPECT_EQ(CurrentGpsLabelKey(), (TGpsLabelKey{-1, 1, 1, 2}));
}

TEST(FixReadouts, FormatsAndMissingValues)
{
    TNavRecord r;
    // The fraction of a degree becomes minutes: 0.1173 x 60 = 7.038. The sign goes into the
    // letter, so the western longitude prints without a minus.
    r.Latitude = 48.1173;
    r.Longitude = -11.5166667;
    r.Cog = 54.7f;
    r.Sog = 5.5f;
    // 7.25 is exact in binary and lies halfway between two tenths; the expected text is 007.2, not
    // 007.3.
    r.Heading = 7.25f;
    r.HeadingValid = 20;
    r.Stw = 4.04f;
    r.StwValid = 3;
    TFixReadouts t = FixReadoutsOf(r);
    EXPECT_EQ(t.lat, " 48\xB0 07.038' N");
    EXPECT_EQ(t.lon, " 11\xB0 31.000' W");
    EXPECT_EQ(t.cog, "054.7 \xB0");
    EXPECT_EQ(t.sog, "5.5");
    EXPECT_EQ(t.hdt, "007.2 \xB0");
    EXPECT_EQ(t.stw, "4.0");

    // A negative course or speed means no value. The dashes for course and heading are padded to
    // seven characters, as wide as "054.7 \xB0".
    r.Cog = -1.0f;
    r.Sog = -1.0f;
    r.HeadingValid = 0;
    r.StwValid = 0xF0;  // counted below zero: not valid
    t = FixReadoutsOf(r);
    EXPECT_EQ(t.cog, "---    ");
    EXPECT_EQ(t.sog, "---");
    EXPECT_EQ(t.hdt, "---    ");
    EXPECT_EQ(t.stw, "---");
}

TEST(FixPositions, LatencyAdvanceAndSensorOffsets)
{
    TShipOutline outline;
    // At half a knot the fix isn't advanced, so exact equality is asked for even though the fix is
    // a repeated one.
    EXPECT_EQ(ComputeFixPositions(kFix, 90.0f, 0.5f, true, outline).antenna, kFix);

    // A repeated fix is advanced by 1.5 seconds of travel: 10 kn x 1.5 / 3600 = 10 / 2400 NM. A
    // fresh one gets half a second, 10 / 7200 NM.
    const TFixPositions repeated = ComputeFixPositions(kFix, 90.0f, 10.0f, true, outline);
    EXPECT_NEAR(DistanceNm(kFix, repeated.antenna), 10.0 / 2400.0, 2e-5);
    EXPECT_NEAR(BearingDeg(kFix, repeated.antenna), 90.0, 0.5);
    const TFixPositions fresh = ComputeFixPositions(kFix, 90.0f, 10.0f, false, outline);
    EXPECT_NEAR(DistanceNm(kFix, fresh.antenna), 10.0 / 7200.0, 2e-5);

    // Conning position ahead, sounder to starboard, radar astern of the antenna.
    outline.ConningDistance = 0.01f;
    outline.ConningAngle = 0.0f;
    outline.SounderDistance = 0.005f;
    outline.SounderAngle = static_cast<float>(deg2rad(90.0));
    outline.RadarDistance = 0.02f;
    outline.RadarAngle = static_cast<float>(deg2rad(180.0));
    // With course and speed 0 the antenna stays on the fix, and an offset's angle is directly the
    // bearing to expect.
    const TFixPositions p = ComputeFixPositions(kFix, 0.0f, 0.0f, false, outline);
    EXPECT_NEAR(DistanceNm(kFix, p.ownShip), 0.01, 1e-4);
    EXPECT_NEAR(BearingDeg(kFix, p.ownShip), 0.0, 1.0);
    EXPECT_NEAR(BearingDeg(kFix, p.sounder), 90.0, 1.0);
    EXPECT_NEAR(BearingDeg(kFix, p.radar), 180.0, 1.0);
    EXPECT_NEAR(DistanceNm(kFix, p.radar), 0.02, 1e-4);
}

TEST(DeadReckoning, OneSecondAndTargetsFromTheirReports)
{
    // 3600 knots for one second is one nautical mile, far enough to measure well.
    const GeoPoint p = DeadReckon(kFix, 45.0f, 3600.0f, 1.0);
    EXPECT_NEAR(DistanceNm(kFix, p), 1.0, 1e-3);
    EXPECT_NEAR(BearingDeg(kFix, p), 45.0, 0.1);

    // The table is global, so slots filled by other tests are freed first; an id of -1 marks a
    // free slot.
    for (auto& t : TargetTable) t.TargetId = -1;
    TTargetRecord& moving = TargetTable[5];
    moving.TargetId = 77;
    moving.ReportedPos = kFix;
    moving.Pos = kFix;
    moving.Course = 180.0f;
    moving.Speed = 10.0f;
    // Age counts seconds since the report: 10 kn x 360 / 3600 = 1 NM to run from ReportedPos.
    moving.Age = 360;
    // Carries the same speed and age as the moving target but keeps the id -1, so its odd Pos
    // shows whether free slots are left alone.
    TTargetRecord& free = TargetTable[6];
    free.ReportedPos = kFix;
    free.Pos = {1, 2};
    free.Speed = 10.0f;
    free.Age = 360;
    // Stands in for the chart's projection with a fixed point; it is taken away after the call so
    // that later tests don't run through it.
    TheNavInputHooks.geoToScreen = [](GeoPoint) { return std::optional<ScreenPoint>(ScreenPoint{40, 50}); };
    DeadReckonTargets();
    TheNavInputHooks.geoToScreen = nullptr;
    EXPECT_NEAR(DistanceNm(kFix, moving.Pos), 1.0, 1e-3);
    EXPECT_NEAR(BearingDeg(kFix, moving.Pos), 180.0, 0.1);
    EXPECT_EQ(moving.ScreenPos, (ScreenPoint{40, 50}));
    EXPECT_EQ(free.Pos, (GeoPoint{1, 2}));
}

TEST(DeadReckoning, ASimulatedTargetStartedInThePastKeepsItsOwnRunAtEveryFix)
{
    // Started two hours ago at the chart centre at 7.5 knots: 15 miles out on 090 now.
    for (auto& t : TargetTable) t.TargetId = -1;
    NowSeconds = 1800000000;
    const int slot = PlaceSimTarget(-1, {90, 7.5f, 2, 0}, kFix, NowSeconds);
    // The slot indexes the table below, so a refused placement must end the test here.
    ASSERT_GE(slot, 0);
    const TTargetRecord& sim = TargetTable[static_cast<size_t>(slot)];
    for (int second = 0; second <= 3; ++second) {
        SCOPED_TRACE(second);
        NowSeconds = 1800000000 + second;
        if (second > 0) AgeTargets({}, {});  // the housekeeping tick's second
        // Two fixes within one second must give the same place. A run added to the last Pos
        // instead of the start would show about 30 miles at the second call.
        for (int fix = 0; fix < 2; ++fix) DeadReckonTargets();
        // At second 3 the run is 7.5 x 7203 / 3600 = 15.006 NM.
        const double expected = 7.5 * (7200.0 + second) / 3600.0;
        EXPECT_NEAR(DistanceNm(kFix, sim.Pos), expected, 0.01);
        EXPECT_NEAR(BearingDeg(kFix, sim.Pos), 90.0, 0.5);
    }
}

TEST(EdgePan, PointerHeldAtAnEdgeWhileDrawingPansOnce)
{
    // The step keeps its count and the last pointer position in globals, so each part starts from
    // the same rest state.
    EdgePanCount = -1;
    EdgePointerSum = 0;
    std::vector<int> fired;
    for (int tick = 1; tick <= 30; ++tick) {
        if (EdgePanStep(1278, 400, 1280, 1024, true)) fired.push_back(tick);
    }
    // The pan comes at the eleventh tick and not again through tick 30, although the pointer stays
    // at the edge.
    EXPECT_EQ(fired, std::vector<int>{11});

    // Not drawing, or not at an edge: never.
    EdgePanCount = -1;
    EdgePointerSum = 0;
    for (int tick = 1; tick <= 30; ++tick) EXPECT_FALSE(EdgePanStep(1278, 400, 1280, 1024, false));
    for (int tick = 1; tick <= 30; ++tick) EXPECT_FALSE(EdgePanStep(600, 400, 1280, 1024, true));

    // A move along the edge starts the count again.
    EdgePanCount = -1;
    EdgePointerSum = 0;
    // Eight ticks at y = 300 are too few to pan. After the move to 310 another full eleven are
    // needed; a count carried over would fire at the third.
    for (int tick = 1; tick <= 8; ++tick) EXPECT_FALSE(EdgePanStep(2, 300, 1280, 1024, true));
    for (int tick = 1; tick <= 10; ++tick) EXPECT_FALSE(EdgePanStep(2, 310, 1280, 1024, true)) << tick;
    EXPECT_TRUE(EdgePanStep(2, 310, 1280, 1024, true));
}

// The factor converts metres and also selects the unit text; the tide is added to the depth, 10 +
// 1.73 = 11.73. 150 m gives 492.12 ft, shown without decimals, while 99.96 m rounds to 100.0 and
// keeps its decimal. A validity of 0 leaves dashes and no unit.
TEST(DepthReadout, UnitsAndPrecision)
{
    struct Case {
        float depth;
        uint8_t valid;
        double tide;
        float factor;
        const char* value;
        const char* unit;
    } cases[] = {
        {12.34f, 10, 0.0, 1.0f, "12.3", "mtr."},
        {150.0f, 10, 0.0, 3.2808f, "492", "ft."},
        {12.34f, 10, 0.0, 0.5468f, "6.7", "fath"},
        {99.96f, 10, 0.0, 1.0f, "100.0", "mtr."},
        {10.0f, 10, 1.73, 1.0f, "11.7", "mtr."},
        {12.34f, 0, 0.0, 1.0f, "---", ""},
    };
    for (const Case& c : cases) {
        const TDepthReadout r = DepthReadoutOf(c.depth, c.valid, c.tide, c.factor);
        EXPECT_EQ(r.value, c.value) << c.depth;
        EXPECT_EQ(r.unit, c.unit) << c.depth;
    }
}

TEST(PlaceMark, AppearsTwoTicksLaterThenBlinksSevenOnFourOff)
{
    PlaceMarkBlink = 0;
    PlaceMarkOn = 0;
    LastPlaceMark = {0, 0};
    // Coordinates come in ten-thousandths of a minute, longitude first: 6900000 / 600000 = 11.5
    // degrees and 36000000 / 600000 = 60. The repeated call reports no move because the last
    // position is remembered.
    EXPECT_TRUE(PlaceMarkMoved(6900000, 36000000));
    EXPECT_FALSE(PlaceMarkMoved(6900000, 36000000));
    EXPECT_EQ(PlaceMarkPos.Map, (GeoPoint{deg2nrm(11.5), deg2nrm(60.0)}));
    std::string pattern;
    for (int tick = 0; tick < 24; ++tick) {
        PlaceMarkBlinkStep(true);
        pattern += PlaceMarkOn ? '#' : '.';
    }
    // One tick dark, then a cycle of eleven: seven on, four off. The 24 ticks cover two whole
    // cycles and end with the mark on, so the call below has something to switch off.
    EXPECT_EQ(pattern, ".#######....#######....#");
    EXPECT_TRUE(PlaceMarkBlinkStep(false));  // the link went inactive: the mark goes at once
    EXPECT_EQ(PlaceMarkOn, 0);
}

}  // namespace
