// Search patterns: the legs of each pattern, its points against positions worked out by hand, and
// the pattern stored as a route to be started or as a line.
#include "userdata/SarPattern.h"

#include <cmath>

#include "core/SetupImage.h"
#include "userdata/ObjectWalker.h"
#include "userdata/WaypointTable.h"
#include "userdata/tests/UserDbTestSupport.h"

using namespace userdb_test;

namespace {

// A flat east/north frame lets the expected points be written as plain sums of legs instead of
// latitudes and longitudes.
struct Offset {
    double east, north;  // Nm from the start point
};

const GeoPoint kStart{deg2nrm(10.0), deg2nrm(10.0)};

// Inverts the position calculation: range and bearing from kStart are split into components. The
// bearing is in radians clockwise from north, so the sine gives east and the cosine north; 0.5 Nm
// on bearing pi/2 becomes {0.5, 0}.
Offset OffsetOf(GeoPoint p)
{
    double distance = 0.0, bearing = 0.0;
    InvPosComputation(&kStart, &p, &distance, &bearing, 0);
    return {distance * std::sin(bearing), distance * std::cos(bearing)};
}

TSarPatternSettings Settings(int kind, int course, int legTenths, int iterations, int widthTenths = 10, bool centre = false)
{
    TSarPatternSettings s;
    s.kind = kind;
    s.startCourse = course;
    s.legTenths = legTenths;
    s.iterations = iterations;
    s.widthTenths = widthTenths;
    s.fromChartCentre = centre;
    return s;
}

constexpr double kSin60 = 0.8660254037844386;

}  // namespace

TEST(SarPattern, PointsOfEachPatternLieWhereTheyWereWorkedOut)
{
    struct Case {
        const char* what;
        TSarPatternSettings pattern;
        // The start comes first, then the end of each leg. The sector runs out 0.5 Nm, along a
        // chord of 0.5 Nm, then 1 Nm straight through the centre, and so on until it is home after
        // seven legs. The parallel pattern steps along the start course and sweeps across it: its
        // first sweep is only half the width, 0.5 of 1 Nm, to port. With fromChartCentre the whole
        // pattern moves 0.25 Nm to starboard, which puts the middle of that first sweep on the
        // start.
        std::vector<Offset> expected;
    } cases[] = {
        {"expanding square, north, 0.5 Nm", Settings(spExpandingSquare, 0, 5, 1),
         {{0, 0}, {0, 0.5}, {0.5, 0.5}, {0.5, -0.5}, {-0.5, -0.5}}},
        {"expanding square, east, 1 Nm", Settings(spExpandingSquare, 90, 10, 1),
         {{0, 0}, {1, 0}, {1, -1}, {-1, -1}, {-1, 1}}},
        {"sector, north, 0.5 Nm",
         Settings(spSector, 0, 5, 1),
         {{0, 0}, {0, 0.5}, {0.5 * kSin60, 0.25}, {-0.5 * kSin60, -0.25}, {-0.5 * kSin60, 0.25},
          {0.5 * kSin60, -0.25}, {0, -0.5}, {0, 0}}},
        {"parallel, north, steps 0.5, width 1", Settings(spParallel, 0, 5, 2, 10),
         {{0, 0}, {-0.5, 0}, {-0.5, 0.5}, {0.5, 0.5}}},
        {"parallel from the chart centre", Settings(spParallel, 0, 5, 2, 10, true),
         {{0.25, 0}, {-0.25, 0}, {-0.25, 0.5}, {0.75, 0.5}}},
        {"parallel, one leg, east", Settings(spParallel, 90, 5, 1, 20), {{0, 0}, {0, 1}}},
    };
    for (const Case& c : cases) {
        const std::vector<GeoPoint> points = SarPatternPoints(kStart, c.pattern);
        // Must be fatal, because the loop below indexes both lists by the same counter.
        ASSERT_EQ(points.size(), c.expected.size()) << c.what;
        for (size_t i = 0; i < points.size(); ++i) {
            const Offset o = OffsetOf(points[i]);
            EXPECT_NEAR(o.east, c.expected[i].east, 0.002) << c.what << ", point " << i;
            EXPECT_NEAR(o.north, c.expected[i].north, 0.002) << c.what << ", point " << i;
        }
    }
}

TEST(SarPattern, SectorSecondRoundIsTurnedThirtyDegreesAndThereAreNoMore)
{
    const auto two = SarPatternLegs(Settings(spSector, 0, 5, 2));
    ASSERT_EQ(two.size(), 14u);
    for (size_t i = 0; i < 7; ++i) {
        // A round has seven legs, so leg i + 7 repeats leg i one round later. The modulo keeps a
        // course such as 330 + 30 at 0 instead of 360.
        EXPECT_NEAR(two[i + 7].courseDeg, std::fmod(two[i].courseDeg + 30.0, 360.0), 1e-9) << i;
        EXPECT_DOUBLE_EQ(two[i + 7].distanceNm, two[i].distanceNm) << i;
    }
    // A third iteration adds nothing: the count stays at two rounds of seven legs.
    EXPECT_EQ(SarPatternLegs(Settings(spSector, 0, 5, 3)).size(), 14u);
    const auto points = SarPatternPoints(kStart, Settings(spSector, 40, 7, 2));
    ASSERT_EQ(points.size(), 15u);
    // Point 0 is the start, so point 7 closes the first round and point 14 the second.
    for (size_t i : {7u, 14u}) {
        const Offset o = OffsetOf(points[i]);
        EXPECT_NEAR(std::hypot(o.east, o.north), 0.0, 0.002) << "back home at point " << i;
    }
}

TEST(SarPattern, ExpandingSquareGrowsEveryOtherLegAndFitsTheRouteTable)
{
    const auto legs = SarPatternLegs(Settings(spExpandingSquare, 350, 3, 3));
    ASSERT_EQ(legs.size(), 12u);
    // Each iteration gives four legs, and the length grows by one unit after every second leg;
    // with 0.3 Nm units the last of the twelve is 1.8 Nm.
    const double units[] = {1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6};
    for (size_t i = 0; i < legs.size(); ++i) {
        EXPECT_NEAR(legs[i].distanceNm, units[i] * 0.3, 1e-9) << i;
        // Every turn is 90 degrees to starboard and wraps at north: 350 is followed by 80.
        EXPECT_NEAR(legs[i].courseDeg, std::fmod(350.0 + 90.0 * i, 360.0), 1e-9) << i;
    }
    const auto largest = SarPatternPoints(kStart, Settings(spExpandingSquare, 0, 100, 100));
    // 100 iterations of four legs, plus the start point.
    EXPECT_EQ(largest.size(), 401u);
    EXPECT_LE(largest.size(), static_cast<size_t>(kMaxRoutePoints));
}

TEST(SarPattern, ValuesOutsideTheDialogRangesAreBroughtIntoThem)
{
    // Zero iterations count as one, hence four legs; 1000 are cut to 100, hence 400; a negative
    // leg becomes one tenth of a mile.
    EXPECT_EQ(SarPatternLegs(Settings(spExpandingSquare, 0, 0, 0)).size(), 4u);
    EXPECT_EQ(SarPatternLegs(Settings(spExpandingSquare, 0, 5, 1000)).size(), 400u);
    EXPECT_NEAR(SarPatternLegs(Settings(spExpandingSquare, 0, -5, 1))[0].distanceNm, 0.1, 1e-9);
}

namespace {

class SarStore : public UserDbFolder {
protected:
    void SetUp() override
    {
        UserDbFolder::SetUp();
        ASSERT_TRUE(OpenUserDatabase(1));
        // A nonzero id plays the route already in use, so a test can tell whether storing replaced
        // it, saved it or left it alone.
        RouteId = 5;
        LineId = 0;
        RouteStartRequest = RouteLoadRequest = 0;
        // Differs from the blue expected for a route, so the colour shows which branch was taken.
        SetupImage.Params.LineColour = ocGreen;
    }
};

}  // namespace

TEST_F(SarStore, RoutePatternIsStoredAndQueuedToStart)
{
    const auto points = SarPatternPoints(kStart, Settings(spExpandingSquare, 0, 5, 1));
    const int32_t id = StoreSarPattern(points, false, 1700000000);
    ASSERT_NE(id, 0);
    const auto route = ReadObjectRecord(otRoute, id);
    ASSERT_TRUE(route);
    EXPECT_EQ(ObjectName(*route), "S.A.R.");
    EXPECT_EQ(route->Colour, ocBlue);
    EXPECT_EQ(route->Lat, MapToRecordUnits(kStart.y));
    const auto stored = PointsOf(id);
    ASSERT_EQ(stored.size(), points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        // Stored sequence numbers count from 1, the vector from 0.
        EXPECT_EQ(stored[i].Sequence, i + 1);
        EXPECT_EQ(stored[i].Lat, MapToRecordUnits(points[i].y));
        EXPECT_EQ(stored[i].Lon, MapToRecordUnits(points[i].x));
    }
    EXPECT_EQ(RouteId, id);
    // The id that was current before the store is kept here when the pattern takes over RouteId.
    EXPECT_EQ(SavedRouteId, 5);
    EXPECT_EQ(RouteStartRequest, 1);
    EXPECT_EQ(RouteLoadRequest, 1);
    EXPECT_EQ(RouteDirection, 1);
}

TEST_F(SarStore, LinePatternTakesTheLineColourAndLeavesTheRouteAlone)
{
    const auto points = SarPatternPoints(kStart, Settings(spSector, 0, 5, 1));
    const int32_t id = StoreSarPattern(points, true, 1700000000);
    ASSERT_NE(id, 0);
    const auto line = ReadObjectRecord(otLine, id);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->Colour, ocGreen);
    EXPECT_EQ(ObjectName(*line), "S.A.R.");
    // The start plus the seven legs of one sector round.
    EXPECT_EQ(PointsOf(id).size(), 8u);
    EXPECT_EQ(LineId, id);
    EXPECT_EQ(RouteId, 5);
    EXPECT_EQ(RouteStartRequest, 0);
}

TEST_F(SarStore, NothingIsStoredWithoutTwoPoints)
{
    // A single point has no leg. The result 0 means nothing was stored, which is why the tests
    // above require a nonzero id before reading the record.
    EXPECT_EQ(StoreSarPattern({kStart}, false, 1), 0);
    EXPECT_TRUE(AllObjects().empty());
    EXPECT_EQ(RouteId, 5);
}
