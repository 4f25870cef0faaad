// The arithmetic of the chart overlays: grid steps and labels, the view across 180°, the read-out
// texts, the re-centring test, arrow heads, the wheel-over line, the north arrow, the target danger
// rule and the current-track ring in drawing order.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "chart/MapView.h"
#include "chart/OverlayGeometry.h"
#include "core/NavHelpers.h"
#include "core/SetupImage.h"
#include "platform/chartengine/Projection.h"

namespace {

TEST(GridPlan, StepsLabelsAndMinorLinesFollowTheViewHeight)
{
    // Grid values are in units of 18000 to the degree, so one minute is 300 units and a tenth of a
    // minute is 30. The third case has a step of 30 and minor lines every 6 units, five to a step
    // as in the others.
    struct Case {
        double south, north;
        int32_t step;
        int format;
        double minor;
    } const cases[] = {
        {59.0, 61.0, 18000, 0, 3600},          // 2° high: 1° lines, whole degrees, ticks every 12'
        {59.0, 59.0 + 10.0 / 60, 1500, 1, 300},  // 10' high: 5' lines in whole minutes, ticks every 1'
        {59.0, 59.0 + 0.2 / 60, 30, 2, 6},       // 0.2' high: 0.1' lines, tenths of a minute
    };
    for (const Case& c : cases) {
        const std::optional<TGridPlan> plan = PlanLatLonGrid(10.0, c.south, 11.0, c.north);
        ASSERT_TRUE(plan) << c.north;
        EXPECT_EQ(plan->lat.step, c.step) << c.north;
        EXPECT_EQ(plan->lat.format, c.format) << c.north;
        EXPECT_DOUBLE_EQ(plan->lat.minor, c.minor) << c.north;
        // The lines cover the view from below its south edge to above its north edge.
        EXPECT_LE(plan->lat.first, c.south * kGridUnitsPerDegree);
        // Lines count from 0, so the last one is lines - 1. The small allowance absorbs rounding
        // when the north edge falls on a line.
        EXPECT_GE(GridLineValue(plan->lat, plan->lat.lines - 1, false), c.north * kGridUnitsPerDegree - 1e-6);
    }
}

TEST(GridPlan, NoGridForAnEmptyOrHalfWorldView)
{
    // The arguments run west, south, east, north. This view has no height, the next two are 180°
    // high and are refused as well, while 179.8° still gets a grid.
    EXPECT_FALSE(PlanLatLonGrid(0, 10, 10, 10));
    EXPECT_FALSE(PlanLatLonGrid(0, -90, 10, 90));
    EXPECT_FALSE(PlanLatLonGrid(0, -89.9, 10, 90.1));
    EXPECT_TRUE(PlanLatLonGrid(0, -89.9, 10, 89.9));
}

TEST(GridPlan, LatitudeLinesStopShortOfThePole)
{
    const std::optional<TGridPlan> plan = PlanLatLonGrid(0, 40, 60, 89.5);
    ASSERT_TRUE(plan);
    // Elsewhere the last line lies at or above the north edge. With the edge at 89.5° that could
    // put it on the pole, so here staying strictly below 90° comes first.
    EXPECT_LT(GridLineValue(plan->lat, plan->lat.lines - 1, false), kGrid90);
}

TEST(GridPlan, AViewAcross180DegreesHasACountedRunOfLongitudes)
{
    struct Case {
        double west, east;
    } const cases[] = {{179.5, -179.5}, {170.0, -175.0}, {179.99, -179.99}, {-10.0, 10.0}, {-180.0, 180.0}};
    for (const Case& c : cases) {
        const std::optional<TGridPlan> plan = PlanLatLonGrid(c.west, 10.0, c.east, 11.0);
        ASSERT_TRUE(plan) << c.west;
        const TGridAxis& lon = plan->lon;
        // Five minor lines per major step over a view of about four major steps (six of 60° for
        // the whole world), plus a step at each end.
        EXPECT_GT(lon.lines, 0) << c.west;
        // The whole world is the widest case: six major steps plus one at each end make 8, times
        // five minor steps is 40 intervals, hence 41 lines.
        EXPECT_LE(lon.lines, 41) << c.west;
        double previous = GridLineValue(lon, 0, true);
        // Longitudes are reported above -180° and up to +180°, so a line at -180° comes back as
        // +180°. The whole-world view, whose west edge is -180°, can't be compared this way and is
        // skipped.
        if (c.west > -179) EXPECT_LE(previous, c.west * kGridUnitsPerDegree + 1e-6) << c.west;
        for (int k = 1; k < lon.lines; ++k) {
            const double v = GridLineValue(lon, k, true);
            EXPECT_GT(v, -kGrid180) << c.west;
            EXPECT_LE(v, kGrid180) << c.west;
            // Every line lies one minor step east of the one before, across 180° too.
            double step = v - previous;
            if (step < 0) step += kGrid360;
            EXPECT_NEAR(step, lon.minor, 1e-6) << c.west << " line " << k;
            previous = v;
        }
        double east = c.east * kGridUnitsPerDegree;
        double span = east - c.west * kGridUnitsPerDegree;
        // The same wrap for the view itself: 179.5° to -179.5° gives -359°, which becomes a span
        // of 1°.
        if (span < 0) span += kGrid360;
        // The run's length is measured from its first line, and it may fall short of the span by
        // no more than one major step.
        EXPECT_GE((lon.lines - 1) * lon.minor, span - lon.step) << "the last line reaches the east edge: " << c.west;
    }
}

TEST(GridLabel, FormatsDegreesAndMinutes)
{
    struct Case {
        // 1084500 is 60 × 18000 + 4500, and 4500 / 300 is 15 minutes. The sign is dropped, so the
        // negative value reads the same, and a value far beyond the half circle is held at 180.
        int32_t value;
        // 0 gives whole degrees, 1 whole minutes and 2 tenths of a minute; a format outside these
        // gives an empty text.
        int format;
        const char* text;
    } const cases[] = {
        {1084500, 2, "60 15.0'"}, {1084500, 1, "60 15'"}, {1084500, 0, "60"}, {-1084500, 2, "60 15.0'"},
        {18000 * 5 + 3 * 300 + 90, 2, "5 03.3'"},  {0, 1, "0 00'"},          {1084500, 3, ""},
        {1084500, -1, ""},        {2147483647, 0, "180"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatGridLabel(c.value, c.format), c.text) << c.value << " " << c.format;
}

TEST(ReadOuts, DistanceInMilesOrMetres)
{
    // In metres, 0.05 nm is 92.6 m and reads 93. In miles the decimals shrink as the distance
    // grows: 0.456 keeps two, 12.34 keeps one and 150.4 none, while exactly 10 still has two.
    struct Case {
        double nm;
        bool metres;
        const char* text;
    } const cases[] = {
        {0.05, true, "93"},    {6.0, true, "11."}, {5.4, true, "10000"}, {150.4, false, "150"},
        {12.34, false, "12.3"}, {0.456, false, "0.46"}, {10.0, false, "10.00"},
    };
    for (const Case& c : cases) EXPECT_EQ(DistanceText(c.nm, c.metres), c.text) << c.nm;
    // 45.25 is exact in binary, so this fixes how a tie falls: to 45.2, not 45.3. The degree sign
    // is the single byte B0, not its two-byte UTF-8 form.
    EXPECT_EQ(BearingText(45.25), "45.2\xB0");
}

TEST(ReadOuts, ArrivalTimeOnlyAboveOneKnot)
{
    // Exactly one knot is still too slow for an arrival time; the limit itself gives an empty
    // text.
    EXPECT_EQ(ArrivalText(10.0, 1.0, 0), "");
    EXPECT_EQ(ArrivalText(10.0, 0.0, 0), "");
    // Only the shape of the text is checked, five characters with the colon in the middle, not the
    // time itself.
    const std::string eta = ArrivalText(10.0, 10.0, 0);
    ASSERT_EQ(eta.size(), 5u);
    EXPECT_EQ(eta[2], ':');
}

TEST(ReadOuts, RadarPulseModeWithTheFailureMark)
{
    // State 1 shows the mode alone, 2 adds the failure mark, and 0 or below blanks the text
    // whatever the status. Statuses 4 to 7 have names; 3 and 8, just outside, give dashes.
    struct Case {
        int state, status;
        const char* text;
    } const cases[] = {{1, 4, "SP"}, {2, 4, "SP !"}, {1, 5, "MP1"}, {1, 6, "MP2"}, {1, 7, "LP"},
                       {1, 3, "----"}, {1, 8, "----"}, {-1, 4, ""}, {0, 4, ""}};
    for (const Case& c : cases) EXPECT_EQ(RadarPulseText(c.state, c.status), c.text) << c.state << " " << c.status;
}

TEST(Recentre, TheShipAheadOfTheMarginAsksForIt)
{
    // The cases fit one measure: with a = cog - rotation, dy·cos a - dx·sin a must be under the
    // margin of 100. At 45° an offset of 141 gives 99.7 and is near, 142 gives 100.4 and is not.
    // Exactly 100 is not near.
    struct Case {
        float cog, rotation;
        int32_t dx, dy;
        bool near;
    } const cases[] = {
        {0, 0, 0, 99, true},       {0, 0, 0, 100, false},    {355, 0, 0, 50, true},     {180, 0, 0, -99, true},
        {180, 0, 0, -100, false},  {90, 0, -99, 0, true},    {90, 0, -100, 0, false},   {270, 0, 99, 0, true},
        {270, 0, 100, 0, false},   {45, 0, 0, 141, true},    {45, 0, 0, 142, false},    {45, 0, 100, 241, true},
        {225, 0, 0, -142, false},  {225, 0, 0, -140, true},  {90, 90, 0, 99, true},     {0, 90, 99, 0, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShipNearEdge(c.cog, c.rotation, c.dx, c.dy, 100), c.near) << c.cog << " " << c.rotation << " " << c.dx << "," << c.dy;
}

TEST(Recentre, TheMarginFollowsTheTrackBarsAndTheViewHeight)
{
    // The margins fit sensitivity × offset × height / 250, so 5 × 5 × 1080 / 250 is 108. The
    // result is never below 1: a bar at zero, a view without height, or 0.4 from the 100-pixel
    // view all give 1.
    struct Case {
        int sensitivity;
        int32_t height;
        int offset;
        int32_t margin;
    } const cases[] = {{5, 1080, 5, 108}, {10, 360, 10, 144}, {3, 1000, 7, 84}, {0, 1080, 5, 1}, {5, 1080, 0, 1}, {1, 100, 1, 1}, {10, 0, 10, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(EdgeMarginFor(c.sensitivity, c.height, c.offset), c.margin) << c.sensitivity << " " << c.height << " " << c.offset;
}

TEST(Shapes, ArrowHeadStrokesBackFromTheTip)
{
    // A leg from (100, 100) up to (100, 0) has its arrow at (100, 50).
    const auto up = ArrowHeadEnds(100, 50, 0.0);
    // Screen y grows downwards, so for a leg going up the strokes end 10 pixels below the tip and
    // 6 to either side.
    EXPECT_EQ(up[0], (ScreenPoint{106, 60}));
    EXPECT_EQ(up[1], (ScreenPoint{94, 60}));
    // Pointing right: both strokes lie to the left of the tip.
    const auto right = ArrowHeadEnds(100, 50, 3.14159265358979 / 2);
    EXPECT_LT(right[0].x, 100);
    EXPECT_LT(right[1].x, 100);
    // The ends mirror each other about the tip's row, y = 50, so their rows add up to 100.
    EXPECT_EQ(right[0].y + right[1].y, 100);
}

TEST(Shapes, WheelOverLineLengthFollowsTheTurn)
{
    // The lengths fit 1.2 × the first argument / sin(turn): 10° to 40° gives 0.12 / 0.5 = 0.24.
    // From 350° to 10° is a 20° turn across north, the same as 10° to 30°. Where the sine is zero,
    // at turns of 0°, 180° and 360°, the first argument comes back unchanged instead of a division
    // by zero.
    struct Case {
        double in, out, h;
    } const cases[] = {{10, 40, 0.24}, {10, 15, 1.3768}, {10, 10, 0.1}, {350, 10, 0.3508}, {10, 30, 0.3508}, {0, 360, 0.1}, {0, 180, 0.1}};
    for (const Case& c : cases) EXPECT_NEAR(WheelOverHalfLength(0.1, c.in, c.out), c.h, 1e-3) << c.in << " " << c.out;
}

TEST(Shapes, NorthArrowTurnsAgainstTheChart)
{
    const auto north = NorthArrowPoints(0);
    EXPECT_EQ(north[4], (ScreenPoint{50, 18}));  // the tip, up
    EXPECT_EQ(north[5], (ScreenPoint{50, 11}));  // where the N goes
    const auto turned = NorthArrowPoints(90);
    // The points turn counter-clockwise about (50, 50): the tip's offset of 32 pixels up becomes
    // 32 to the left.
    EXPECT_EQ(turned[4], (ScreenPoint{18, 50})) << "a chart turned by 90 degrees has north to the left";
}

TEST(Shapes, RayEndsOnTheEdge)
{
    // Directions are clockwise from up in a view of 400 by 300. At 45° the ray from (100, 100)
    // meets the top after 100 pixels, at (200, 0), before it can reach the right side. A start
    // outside the view is returned as it is.
    struct Case {
        ScreenPoint from;
        double direction;
        ScreenPoint end;
    } const cases[] = {{{100, 100}, 0, {100, 0}},    {{100, 100}, 90, {400, 100}}, {{100, 100}, 180, {100, 300}},
                       {{100, 100}, 270, {0, 100}},  {{100, 100}, 45, {200, 0}},   {{100, 100}, -45, {0, 0}},
                       {{500, 100}, 0, {500, 100}}};
    for (const Case& c : cases) EXPECT_EQ(RayToEdge(c.from, c.direction, 400, 300), c.end) << c.direction;
}

TEST(Depths, UnitWordAndLabelText)
{
    // The unit is recognised from its factor, the number of units in one metre.
    EXPECT_STREQ(DepthUnitWord(1.0f), "meter");
    EXPECT_STREQ(DepthUnitWord(3.2808f), "feet");
    EXPECT_STREQ(DepthUnitWord(0.5468f), "fathoms");
    EXPECT_EQ(DepthLabelText(0.05), "");
    EXPECT_EQ(DepthLabelText(0.1), "");
    // The number of decimals is chosen before rounding: 9.96 is below 10, so it keeps its decimal
    // and reads 10.0, while 10.0 itself reads 10. Depths of 0.1 or less get no label.
    EXPECT_EQ(DepthLabelText(9.96), " 10.0");
    EXPECT_EQ(DepthLabelText(10.0), " 10");
    EXPECT_EQ(DepthLabelText(3.44), " 3.4");
}

TEST(Targets, DangerNeedsCpaTcpaAndRange)
{
    struct Case {
        float cpa, tcpa, range;
        bool dangerous;
    } const cases[] = {{0.5f, 3, 4, true}, {0.5f, 0, 4, false}, {0.5f, 3, 10, false}, {0.51f, 3, 4, false},
                       {0.5f, 6, 4, true}, {0.5f, 6.1f, 4, false}, {0.0f, -3, 1, false}};
    // The limit 5 is in tenths of the CPA's unit, so 0.5 is still dangerous and 0.51 is not. The
    // TCPA limit of 6 is inclusive too, but the time must be above zero: at 0 or -3 the closest
    // approach is no longer ahead. A range of 10 alone rules a target out.
    for (const Case& c : cases) EXPECT_EQ(TargetIsDangerous(c.cpa, c.tcpa, c.range, 5, 6), c.dangerous) << c.cpa << " " << c.tcpa << " " << c.range;
}

TEST(Targets, TheLocalClosestApproachAgreesWithTheGeodesicOne)
{
    // The cases include a pair on either side of 180° and two ships at rest. At rest there is no
    // relative motion to divide by, and a NaN result would fail the comparison.
    struct Case {
        double ownLon, ownLat, bearingDeg, distanceNm;
        float ownCourse, ownSpeed, course, speed;
    } const cases[] = {
        {10.6, 59.1, 45, 3.0, 0, 10, 200, 12},     {10.6, 59.1, 300, 0.4, 90, 6, 80, 6.5}, {10.6, 59.1, 180, 9.0, 10, 18, 350, 14},
        {-70.0, -45.0, 90, 11.0, 270, 8, 90, 9},  {179.99, 10.0, 90, 2.0, 90, 5, 270, 5},  {10.6, 59.1, 10, 9.5, 190, 20, 5, 3},
        {10.6, 59.1, 45, 3.0, 0, 0, 0, 0},        {10.6, 80.0, 135, 5.0, 45, 12, 300, 7},
    };
    for (const Case& c : cases) {
        const GeoPoint own{deg2nrm(c.ownLon), deg2nrm(c.ownLat)};
        GeoPoint target;
        DirPosComputation(&own, &target, c.bearingDeg * 3.14159265358979 / 180, c.distanceNm, 0);
        float tcpa = 0, cpa = 0, tcpaRef = 0, cpaRef = 0;
        TargetCpaTcpa(own, c.ownCourse, c.ownSpeed, target, c.course, c.speed, &tcpa, &cpa);
        ComputeCpaTcpa(own, c.ownCourse, c.ownSpeed, target, c.course, c.speed, &tcpaRef, &cpaRef);
        // The allowance is a fixed part plus 0.3 % of the reference, so long times may differ by
        // more: at a TCPA of 30 it is 0.11.
        EXPECT_NEAR(tcpa, tcpaRef, 0.02 + std::abs(tcpaRef) * 0.003) << c.ownLon << " " << c.bearingDeg << " " << c.distanceNm;
        EXPECT_NEAR(cpa, cpaRef, 0.005 + cpaRef * 0.003) << c.ownLon << " " << c.bearingDeg << " " << c.distanceNm;
    }
    // Far apart, it is the geodesic computation itself.
    const GeoPoint own{deg2nrm(10.0), deg2nrm(59.0)}, far{deg2nrm(10.5), deg2nrm(59.0)};
    float tcpa = 0, cpa = 0, tcpaRef = 0, cpaRef = 0;
    TargetCpaTcpa(own, 90, 10, far, 270, 10, &tcpa, &cpa);
    ComputeCpaTcpa(own, 90, 10, far, 270, 10, &tcpaRef, &cpaRef);
    EXPECT_EQ(tcpa, tcpaRef);
    EXPECT_EQ(cpa, cpaRef);
}

TEST(Targets, VectorsAreLaidOutAtTheChartScaleOfTheirLatitude)
{
    // Half a mile at 200 pixels per mile is 100 pixels, to the right for course 90. Turning the
    // chart by 90 degrees makes the same course point up.
    EXPECT_EQ(VectorEndOnScreen({100, 100}, 90, 0.5, 200, 0), (ScreenPoint{200, 100}));
    EXPECT_EQ(VectorEndOnScreen({100, 100}, 90, 0.5, 200, 90), (ScreenPoint{100, 0})) << "course up on 90 degrees";
    EXPECT_EQ(VectorEndOnScreen({100, 100}, 0, 1e300, 200, 0).y, -1000000) << "an endless vector stops somewhere";
    // Mercator: a mile is longer on the chart the nearer the pole.
    EXPECT_NEAR(PixelsPerNmAt(100, deg2nrm(0.0), deg2nrm(60.0)), 200, 1e-6);
    // The scale goes with 1 / cos(latitude), which is 2 at 60°: 100 pixels at the equator become
    // 200 there, and 200 come back as 100.
    EXPECT_NEAR(PixelsPerNmAt(200, deg2nrm(60.0), deg2nrm(0.0)), 100, 1e-6);
    // The cosine vanishes towards the pole, so the given scale is returned unchanged.
    EXPECT_EQ(PixelsPerNmAt(150, deg2nrm(10.0), kMaxLatUnits), 150) << "no scale at the pole itself";
}

// The ring and its next index live in the global SetupImage, which outlasts each test. Both are
// reset before every test, so points stored by one can't turn up in another.
class CurrentTrackRing : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (auto& p : SetupImage.CurrentTrackRing) p = TCurrentTrackPoint{};
        SetupImage.Params.CurrentTrackNext = 0;
    }
    static void Store(int index)
    {
        // A default entry counts as empty, so storing a position is what makes an entry exist.
        SetupImage.CurrentTrackRing[index].Latitude = 59.0 + index * 0.001;
        SetupImage.CurrentTrackRing[index].Longitude = 10.0;
    }
};

TEST_F(CurrentTrackRing, AWrappedRingIsDrawnFromItsNextIndexOn)
{
    for (int i = 0; i < kCurrentTrackRingSize; ++i) Store(i);
    // The next index names the entry to be overwritten next, which in a full ring is the oldest.
    SetupImage.Params.CurrentTrackNext = 10;
    const std::vector<int> order = CurrentTrackOrder();
    ASSERT_EQ(order.size(), 500u);
    EXPECT_EQ(order.front(), 10);
    EXPECT_EQ(order.back(), 9);
    // Position 490 is entry 10 + 490 = 500, which wraps to 0.
    EXPECT_EQ(order[490], 0);
    EXPECT_EQ(StoredTrackPointCount(), 500);
}

TEST_F(CurrentTrackRing, EmptyEntriesAreLeftOut)
{
    Store(0);
    Store(1);
    Store(3);
    // Drawing starts at entry 4, passes the empty ones up to the end of the ring, wraps to 0 and
    // skips the gap at 2.
    SetupImage.Params.CurrentTrackNext = 4;
    EXPECT_EQ(CurrentTrackOrder(), (std::vector<int>{0, 1, 3}));
    EXPECT_EQ(StoredTrackPointCount(), 3);
    SetupImage.Params.CurrentTrackNext = 9999;  // a damaged index still gives every point once
    EXPECT_EQ(CurrentTrackOrder().size(), 3u);
}

// The trail conversion against the view's exact conversion (projection, device turn, view centre),
// point by point, for trails of every kind of length, latitude and chart.
TEST(TrailMapping, LandsWithinAPixelOfTheExactConversion)
{
    constexpr double kPi = 3.14159265358979323846;
    struct Case {
        const char* what;
        double lat, lon;      // view centre, degrees
        int32_t scale;
        double rotation;      // degrees
        double length;        // trail length, nautical miles
        double course;        // degrees
        bool series;          // the expansion serves it
    } const cases[] = {
        {"harbour, north up", 59.1, 10.6, 8000, 0, 1.5, 40, true},
        {"harbour, turned", 59.1, 10.6, 8000, 33, 1.5, 200, true},
        {"coast, long trail", 59.1, 10.6, 50000, 0, 40, 5, true},
        {"large scale, long trail", 60.0, 5.0, 2000, 0, 40, 170, true},
        {"high latitude", 78.2, 15.6, 25000, 310, 12, 0, true},
        {"southern hemisphere", -33.9, 151.2, 25000, 0, 12, 135, true},
        {"across 180 degrees", -16.0, 179.98, 25000, 0, 3, 90, true},
        {"ocean crossing", 40.0, -30.0, 5000, 0, 3000, 0, false},
        {"near the pole", 84.8, 0.0, 50000, 0, 30, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GeoProjection projection;
        ProjectionParams params;
        // The defaults are read first, so that only scale and centre change and the other
        // parameters stay valid.
        ASSERT_EQ(projection.GetParams(&params), S_OK);
        params.scale = c.scale;
        params.centreLon = deg2nrm(c.lon);
        params.centreLat = deg2nrm(c.lat);
        ASSERT_EQ(projection.SetParams(params), S_OK);
        GeoDeviceTransform device;
        ASSERT_EQ(device.SetRotation(c.rotation), S_OK);
        // Odd sizes leave a remainder when halved, so a different rounding of the centre would
        // show.
        const PixelRect view{0, 0, 1921, 1081};
        const ScreenPoint half = ViewCentre(view);

        std::array<GeoPoint, 120> trail{};
        const GeoPoint start{deg2nrm(c.lon), deg2nrm(c.lat)};
        for (size_t k = 0; k < trail.size(); ++k)
            DirPosComputation(&start, &trail[k], c.course * kPi / 180.0, c.length * static_cast<double>(k) / (trail.size() - 1), 0);
        std::array<ScreenPoint, 120> fast{};
        const TScreenMapping mapping(projection, device, view);
        // The result tells whether the expansion was used. The output must be filled either way,
        // since the loop below also checks the two cases that expect false.
        EXPECT_EQ(mapping.Convert(trail.data(), static_cast<int>(trail.size()), fast.data()), c.series);

        int same = 0;
        for (size_t k = 0; k < trail.size(); ++k) {
            ProjPoint projected, turned;
            projection.MapToProjection(1, &trail[k], &projected);
            device.ProjectionToDevice(1, &projected, &turned);
            // Device y grows upwards and screen y downwards, hence the minus.
            const ScreenPoint exact{half.x + turned.x, half.y - turned.y};
            EXPECT_LE(std::abs(fast[k].x - exact.x), 1) << k;
            EXPECT_LE(std::abs(fast[k].y - exact.y), 1) << k;
            // The single-point conversion gets no allowance: it must equal the reference exactly.
            EXPECT_EQ(mapping.Exact(trail[k]), exact) << k;
            same += fast[k] == exact;
        }
        // Off by a pixel only where the exact value lies within a hair of a half pixel.
        EXPECT_GE(same, 116);
    }
}

}  // namespace
