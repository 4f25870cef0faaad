/*
 * Checks the geodesy functions against published solutions, exact special cases and each other.
 * Positions given in degrees are turned into map units, passed through the inverse, direct,
 * rhumb-line or path function, and compared in nautical miles, radians or degrees. The inverse
 * solution also serves as a tool: it supplies the distance and bearing for the direct problem and
 * measures the legs of great-circle paths. Tolerances leave room for the rounding of positions to
 * whole map units, which are about 9 mm on the equator.
 */
#include "platform/geodesy/cmgbase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;
// Metres in a nautical mile; the published lengths are in metres, while the functions work in
// nautical miles.
constexpr double kNm = 1852.0;

// For west or south, negate the whole result: -Dms(73, 46, 44) is -73.779, whereas Dms(-73, 46,
// 44) would add the minutes the wrong way and give -72.221.
double Dms(double d, double m, double s) { return d + m / 60.0 + s / 3600.0; }
// Takes latitude first, as positions are usually written, while GeoPoint holds longitude first.
GeoPoint At(double latDeg, double lonDeg) { return GeoPoint{deg2nrm(lonDeg), deg2nrm(latDeg)}; }

// --- map units -------------------------------------------------------------------------------

TEST(MapUnits, DegreesToUnitsRoundsAndSaturates)
{
    struct Case {
        double degrees;
        int32_t units;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // Both ends saturate at the same magnitude, so 180 and -180 differ only in sign. 179.99999999
    // degrees is about 2147483647.88 units; rounding that before the range check would give 2^31,
    // one more than int32_t holds.
    const Case cases[] = {
        {0.0, 0},
        {1.0, 11930465},  // 11930464.71
        {-1.0, -11930465},
        {90.0, 1073741824},
        {-90.0, -1073741824},
        {180.0, 2147483647},
        {-180.0, -2147483647},
        {179.99999999, 2147483647},  // rounds up to 2^31, which does not fit
        {1000.0, 2147483647},
        {-1000.0, -2147483647},
        {inf, 2147483647},
        {-inf, -2147483647},
        {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(deg2nrm(c.degrees), c.units) << c.degrees;
    }
}

TEST(MapUnits, UnitsRoundTripExactly)
{
    const int32_t units[] = {0, 1, -1, 11930465, 1073741824, -1073741824, 2147483647, -2147483647, 123456789};
    for (int32_t u : units) {
        // The product in deg2nrm may be off by a tiny fraction of a unit, far less than the half
        // unit that rounding absorbs, so the original integer comes back.
        EXPECT_EQ(deg2nrm(nrm2deg(u)), u) << u;
    }
    // Exact comparison is right here: 2^30 units times 180 / 2^31 is 90 without rounding. The
    // radian conversions multiply by a rounded pi / 180, so they are compared within a few units
    // in the last place.
    EXPECT_EQ(nrm2deg(1073741824), 90.0);
    EXPECT_DOUBLE_EQ(nrm2rad(1073741824), kPi / 2);
    EXPECT_DOUBLE_EQ(rad2deg(deg2rad(37.5)), 37.5);
    // Linear: a difference of units means the same angle anywhere.
    EXPECT_DOUBLE_EQ(nrm2deg(1000) - nrm2deg(0), nrm2deg(-500000000) - nrm2deg(-500001000));
}

TEST(MapUnits, RoundHalvesAwayFromZeroAndNeverOverflows)
{
    EXPECT_EQ(cmgbase::round(2.5), 3);
    EXPECT_EQ(cmgbase::round(-2.5), -3);
    EXPECT_EQ(cmgbase::round(2.49), 2);
    // Converting a double outside the int range is undefined behaviour, so these values have to be
    // clamped before the cast.
    EXPECT_EQ(cmgbase::round(1e300), std::numeric_limits<int>::max());
    EXPECT_EQ(cmgbase::round(-1e300), std::numeric_limits<int>::min());
    EXPECT_EQ(cmgbase::round(std::nan("")), 0);
}

// --- inverse problem -------------------------------------------------------------------------

// Published solutions: GeographicLib's GeodSolve and RhumbSolve manual (JFK to Singapore Changi)
// and Vincenty's Flinders Peak to Buninyong example.
struct Published {
    const char* name;
    double lat1, lon1, lat2, lon2;
    double metres;
    double bearingDeg;
};

TEST(InvPosComputation, MatchesPublishedGeodesics)
{
    const Published cases[] = {
        {"JFK-SIN", Dms(40, 38, 23), -Dms(73, 46, 44), Dms(1, 21, 33), Dms(103, 59, 22), 15347628.0,
         Dms(3, 18, 29.9)},
        {"Flinders Peak-Buninyong", -Dms(37, 57, 3.72030), Dms(144, 25, 29.52440), -Dms(37, 39, 10.15610),
         Dms(143, 55, 35.38390), 54972.271, Dms(306, 52, 5.37)},
    };
    for (const Published& c : cases) {
        const GeoPoint a = At(c.lat1, c.lon1);
        const GeoPoint b = At(c.lat2, c.lon2);
        // Neither a distance nor a bearing can be -1, so an output that was never written fails
        // the comparison.
        double d = -1;
        double brg = -1;
        InvPosComputation(&a, &b, &d, &brg, 0);
        // Allows one metre, the precision to which the longer published distance is given.
        EXPECT_NEAR(d, c.metres / kNm, 1.0 / kNm) << c.name;
        EXPECT_NEAR(brg, deg2rad(c.bearingDeg), 1e-6) << c.name;

        float df = -1;
        float bf = -1;
        InvPosComputation_f(&a, &b, &df, &bf, 0);
        // The tolerance is relative because float precision is: at about 8287 NM it allows some
        // 0.008 NM, several times the spacing of float values there.
        EXPECT_NEAR(df, d, d * 1e-6) << c.name;
        EXPECT_NEAR(bf, brg, 1e-6) << c.name;
    }
}

TEST(InvPosComputation, BearingsAreRadiansInZeroToTwoPi)
{
    struct Case {
        double lat1, lon1, lat2, lon2;
        double bearing;
    };
    const Case cases[] = {
        {0, 0, 1, 0, 0.0},                // north
        {0, 0, 0, 1, kPi / 2},            // east
        {1, 0, 0, 0, kPi},                // south
        {0, 1, 0, 0, 3 * kPi / 2},        // west: negative azimuths come back positive
        {0, 179.5, 0, -179.5, kPi / 2},   // over the date line, not the long way round
        {0, -179.5, 0, 179.5, 3 * kPi / 2},
        {90, 0, 0, 0, kPi},               // from the pole down the zero meridian
    };
    for (const Case& c : cases) {
        const GeoPoint a = At(c.lat1, c.lon1);
        const GeoPoint b = At(c.lat2, c.lon2);
        double d = 0;
        double brg = -1;
        InvPosComputation(&a, &b, &d, &brg, 0);
        EXPECT_NEAR(brg, c.bearing, 1e-9) << c.lat1 << " " << c.lon1 << " -> " << c.lat2 << " " << c.lon2;
        // The range is half open: due north has to be 0 and not 2 pi, so that one direction has
        // one value.
        EXPECT_GE(brg, 0.0);
        EXPECT_LT(brg, 2 * kPi);
    }
}

TEST(InvPosComputation, DistancesAcrossTheDateLineAndToThePole)
{
    double d = 0;
    const GeoPoint east = At(0, 179.5);
    const GeoPoint west = At(0, -179.5);
    InvPosComputation(&east, &west, &d, nullptr, 0);  // bearing not wanted
    // One degree is 6378137 * pi / 180 = 111319.49 m, or 60.1077 NM. Rounding the two longitudes
    // to map units can shift the result by about 9 mm, within the 1e-5 NM (19 mm) allowed.
    EXPECT_NEAR(d, 6378137.0 * kPi / 180.0 / kNm, 1e-5);  // one degree of the equator

    const GeoPoint pole = At(90, 0);
    const GeoPoint equator = At(0, 0);
    InvPosComputation(&pole, &equator, &d, nullptr, 0);
    EXPECT_NEAR(d, 10001965.7293 / kNm, 1e-5);  // WGS-84 quarter meridian
}

TEST(InvPosComputation, OnePlaceGivesZeroDistanceAndBearing)
{
    struct Case {
        GeoPoint a, b;
    };
    // The pole pairs are one place although their longitudes differ, so comparing the two
    // GeoPoints for equality would not recognise them. With no direction to report, the bearing is
    // defined as 0.
    const Case cases[] = {
        {At(60, 5), At(60, 5)},
        {At(90, 0), At(90, 120)},    // the pole under two longitudes
        {At(-90, -45), At(-90, 10)},
    };
    for (const Case& c : cases) {
        double d = -1;
        double brg = -1;
        InvPosComputation(&c.a, &c.b, &d, &brg, 0);
        EXPECT_EQ(d, 0.0);
        EXPECT_EQ(brg, 0.0);
        RL_InvPosComputation(&c.a, &c.b, &d, &brg);
        EXPECT_EQ(d, 0.0);
        EXPECT_EQ(brg, 0.0);
    }
}

TEST(InvPosComputation, LatitudesBeyondThePoleAreTakenAsThePole)
{
    // An int32_t latitude can hold values past kMaxLatUnits (90 degrees), so such input is
    // possible and has to give a finite result.
    const GeoPoint beyond{0, 2000000000};  // 167.6 degrees "north"
    const GeoPoint pole = At(90, 0);
    const GeoPoint equator = At(0, 0);
    double d1 = -1;
    double d2 = -2;
    double brg = -1;
    InvPosComputation(&beyond, &equator, &d1, &brg, 0);
    InvPosComputation(&pole, &equator, &d2, nullptr, 0);
    EXPECT_TRUE(std::isfinite(brg));
    // Exact equality holds because both calls work from the same clamped latitude. The differing
    // start values of d1 and d2 keep two unwritten outputs from passing.
    EXPECT_EQ(d1, d2);
}

// --- rhumb line ------------------------------------------------------------------------------

TEST(RL_InvPosComputation, MatchesPublishedRhumbLine)
{
    const GeoPoint jfk = At(Dms(40, 38, 23), -Dms(73, 46, 44));
    const GeoPoint sin = At(Dms(1, 21, 33), Dms(103, 59, 22));
    double d = 0;
    double course = 0;
    RL_InvPosComputation(&jfk, &sin, &d, &course);
    // The constant course is about 1715 NM longer than the geodesic between the same airports, and
    // it leaves at 103.6 degrees instead of 3.3, so mixing up the two methods cannot pass.
    EXPECT_NEAR(d, 18523563.0 / kNm, 1.0 / kNm);
    EXPECT_NEAR(course, deg2rad(Dms(103, 34, 58.2)), 1e-6);
}

TEST(RL_InvPosComputation, EqualsGreatCircleOnAMeridianAndIsLongerOnAParallel)
{
    const GeoPoint south = At(10, 20);
    const GeoPoint north = At(50, 20);
    double rhumb = 0;
    double geodesic = 0;
    RL_InvPosComputation(&south, &north, &rhumb, nullptr);
    InvPosComputation(&south, &north, &geodesic, nullptr, 0);
    // A meridian is both a geodesic and a line of constant course, so the two independent results
    // have to agree.
    EXPECT_NEAR(rhumb, geodesic, 1e-6);

    const GeoPoint west = At(60, 10);
    const GeoPoint east = At(60, 40);
    double course = -1;
    double bearing = -1;
    RL_InvPosComputation(&west, &east, &rhumb, &course);
    InvPosComputation(&west, &east, &geodesic, &bearing, 0);
    EXPECT_GT(rhumb, geodesic + 2.0);  // some 2.2 NM longer over 30 degrees at 60 N
    // Equal latitudes are a special case for a rhumb line: the quotient of latitude difference and
    // stretched latitude difference becomes 0 / 0 there, yet the course has to be due east.
    EXPECT_NEAR(course, kPi / 2, 1e-9);
    EXPECT_LT(bearing, kPi / 2);  // the great circle starts north of east
}

// --- direct problem --------------------------------------------------------------------------

TEST(DirPosComputation, ReturnsToThePointOfTheInverse)
{
    // Includes a long route, short hops, a crossing of 180° and a pair on opposite sides of the
    // pole.
    const GeoPoint pairs[][2] = {
        {At(Dms(40, 38, 23), -Dms(73, 46, 44)), At(Dms(1, 21, 33), Dms(103, 59, 22))},
        {At(60.4, 5.0), At(58.8, 5.5)},
        {At(-33.9, 18.4), At(-34.6, -58.4)},
        {At(0.0, 179.9), At(0.5, -179.8)},
        {At(89.9, 0.0), At(89.9, 180.0)},
    };
    for (const auto& pair : pairs) {
        double d = 0;
        double brg = 0;
        InvPosComputation(&pair[0], &pair[1], &d, &brg, 0);
        GeoPoint reached{};
        DirPosComputation(&pair[0], &reached, brg, d, 0);
        // Two units are about 2 cm on the equator, enough for the rounding of both end points to
        // whole units.
        EXPECT_NEAR(reached.x, pair[1].x, 2) << nrm2deg(pair[1].y) << " " << nrm2deg(pair[1].x);
        EXPECT_NEAR(reached.y, pair[1].y, 2) << nrm2deg(pair[1].y) << " " << nrm2deg(pair[1].x);

        GeoPoint reachedF{};
        DirPosComputation_f(&pair[0], &reachedF, static_cast<float>(brg), static_cast<float>(d), 0);
        // A thousandth of a degree of latitude is about 0.06 NM, which leaves room for rounding
        // the bearing and distance to float.
        EXPECT_NEAR(nrm2deg(reachedF.y), nrm2deg(pair[1].y), 1e-3);
    }
}

TEST(DirPosComputation, WrapsOverTheDateLineAndThePole)
{
    GeoPoint p = At(0, 179.5);
    DirPosComputation(&p, &p, kPi / 2, 60.0, 0);  // start and result may be one point
    // 60 NM is 111120 m, or 0.9982 degrees of the equator. That leads to 180.4982 degrees, which
    // has to come back as -179.5018.
    EXPECT_NEAR(nrm2deg(p.x), 179.5 + 0.9982079437 - 360.0, 1e-7);
    EXPECT_EQ(p.y, 0);

    const GeoPoint nearPole = At(89.5, 10);
    GeoPoint over{};
    DirPosComputation(&nearPole, &over, 0.0, 60.0, 0);  // due north, over the pole
    // The pole is about 30 NM away, so the other half of the 60 NM leads down the far side to
    // roughly 89.5 degrees, on the opposite meridian: 10 - 180 = -170.
    EXPECT_LT(nrm2deg(over.y), 89.6);
    EXPECT_NEAR(nrm2deg(over.x), -170.0, 1e-6);

    const GeoPoint dateLine = At(10, 180);
    GeoPoint south{};
    DirPosComputation(&dateLine, &south, kPi, 60.0, 0);
    // Either sign is accepted, since both name the same meridian.
    EXPECT_EQ(std::abs(south.x), kMaxLonUnits);  // +-180 saturates, never wraps to garbage
}

TEST(DirPosComputation, NonFiniteInputLeavesThePointWhereItIs)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const GeoPoint start = At(60, 5);
    const double inputs[][2] = {{nan, 10}, {1.0, nan}, {inf, 10}, {1.0, inf}, {1.0, -inf}};
    for (const auto& in : inputs) {
        // Starts away from the start point, so the function has to write the start into result;
        // leaving result untouched would fail.
        GeoPoint result{1, 1};
        DirPosComputation(&start, &result, in[0], in[1], 0);
        EXPECT_EQ(result, start);
        DirPosComputation_f(&start, &result, static_cast<float>(in[0]), static_cast<float>(in[1]), 0);
        EXPECT_EQ(result, start);
    }
}

// --- great-circle path -----------------------------------------------------------------------

TEST(getOrtodromia, PointsEveryStepMatchPublishedWaypoints)
{
    const GeoPoint jfk = At(Dms(40, 38, 23), -Dms(73, 46, 44));
    const GeoPoint sin = At(Dms(1, 21, 33), Dms(103, 59, 22));
    double d = 0;
    InvPosComputation(&jfk, &sin, &d, nullptr, 0);
    TGeoPolygone path;
    getOrtodromia_GeoPoint_GeoPoint(&jfk, &sin, d / 10.0, &path);
    // Ten equal steps give nine inner points and the two ends. The last step falls on b itself,
    // where rounding must not add a further point beside it.
    ASSERT_EQ(path.points.size(), 11u);
    // The ends have to match to the unit, which holds when they are copied rather than computed
    // from bearing and distance.
    EXPECT_EQ(path.points.front(), jfk);
    EXPECT_EQ(path.points.back(), sin);
    struct Waypoint {
        int index;
        double lat, lon;
    };
    const Waypoint published[] = {
        {1, Dms(54, 24, 51.3), -Dms(72, 25, 39.6)},
        {4, Dms(83, 43, 26.0), Dms(80, 37, 16.9)},
        {9, Dms(15, 13, 18.6), Dms(103, 22, 8.0)},
    };
    for (const Waypoint& w : published) {
        // 5e-5 degrees is 0.18 seconds of arc, a little more than the tenth of a second to which
        // the waypoints are given.
        EXPECT_NEAR(nrm2deg(path.points[w.index].y), w.lat, 5e-5) << w.index;
        EXPECT_NEAR(nrm2deg(path.points[w.index].x), w.lon, 5e-5) << w.index;
    }
}

TEST(getOrtodromia, StepGivesEvenSpacingAndBothEnds)
{
    const GeoPoint a = At(50, -5);
    const GeoPoint b = At(40, -60);
    double d = 0;
    InvPosComputation(&a, &b, &d, nullptr, 0);
    // The route loader's use: n = floor(d / 300) legs of d / (n + 1) + 0.01.
    const double n = std::floor(d / 300.0);
    // The extra 0.01 NM makes n + 1 steps slightly longer than d, so exactly n inner points fit
    // and none lands next to b. Here d lies between 2100 and 2400 NM, so n = 7 and the path has 9
    // points.
    const double step = d / (n + 1) + 0.01;
    TGeoPolygone path;
    path.points.assign(5, GeoPoint{});  // whatever was there goes
    getOrtodromia_GeoPoint_GeoPoint(&a, &b, step, &path);
    ASSERT_EQ(path.points.size(), static_cast<std::size_t>(n) + 2);
    // Leaves out the last leg, which is shorter than the step by the 0.01 NM added to each of the
    // 8 steps, 0.08 NM in all.
    for (std::size_t i = 1; i + 1 < path.points.size(); ++i) {
        double leg = 0;
        InvPosComputation(&path.points[i - 1], &path.points[i], &leg, nullptr, 0);
        EXPECT_NEAR(leg, step, 1e-4) << i;
    }
}

TEST(getOrtodromia, NoStepTinyStepAndAliasing)
{
    const GeoPoint a = At(10, 170);
    const GeoPoint b = At(-10, -170);
    TGeoPolygone path;
    // NaN compares false with everything, so a check for step <= 0 alone would let it through. 1e9
    // NM is longer than the path and leaves no room for inner points.
    for (double step : {0.0, -5.0, std::numeric_limits<double>::quiet_NaN(), 1e9}) {
        getOrtodromia_GeoPoint_GeoPoint(&a, &b, step, &path);
        ASSERT_EQ(path.points.size(), 2u) << step;
        EXPECT_EQ(path.points[0], a);
        EXPECT_EQ(path.points[1], b);
    }

    // Without a limit this step would ask for more than 10^12 points. The limit includes both
    // ends, so the path still finishes at b.
    getOrtodromia_GeoPoint_GeoPoint(&a, &b, 1e-9, &path);
    EXPECT_EQ(path.points.size(), 10000u);  // capped
    EXPECT_EQ(path.points.back(), b);
    for (const GeoPoint& p : path.points) {  // the short way, over the date line
        EXPECT_GE(std::abs(nrm2deg(p.x)), 169.99);
    }

    TGeoPolygone same;
    getOrtodromia_GeoPoint_GeoPoint(&a, &a, 10.0, &same);
    // A path of zero length still holds both ends, so callers can rely on a first and a last
    // point.
    EXPECT_EQ(same.points.size(), 2u);

    // The end points may live in the output polygon itself.
    TGeoPolygone own;
    own.points = {a, b};
    // Both inputs point into the vector that is being rewritten. They have to be copied before it
    // is cleared or grows, or they would refer to overwritten or freed elements.
    getOrtodromia_GeoPoint_GeoPoint(&own.points[0], &own.points[1], 0.0, &own);
    ASSERT_EQ(own.points.size(), 2u);
    EXPECT_EQ(own.points[0], a);
    EXPECT_EQ(own.points[1], b);
}

}  // namespace
