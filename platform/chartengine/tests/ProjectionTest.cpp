// The projection and device transform: round trips at every scale, turned, near the poles and
// across 180°, and true distances against GeographicLib.
#include "platform/chartengine/Projection.h"

#include <GeographicLib/Geodesic.hpp>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// The program's zoom ladder, 1:3000 up to the whole-world 1:100 000 000.
constexpr int32_t kScales[] = {3000,    5000,    10000,   20000,   30000,   50000,    100000,   200000,  300000,
                               500000,  1000000, 2000000, 3000000, 5000000, 10000000, 20000000, 50000000, 100000000};

// Gives both axes the same resolution. At the default 5000 pixels per metre, 1:10000 makes a pixel
// 2 m of ground. The check is non-fatal because a function that returns a value can't use the
// ASSERT macros.
GeoProjection MakeProjection(double lonDeg, double latDeg, int32_t scale, int32_t ppm = 5000)
{
    GeoProjection p;
    ProjectionParams params;
    params.scale = scale;
    params.centreLon = deg2nrm(lonDeg);
    params.centreLat = deg2nrm(latDeg);
    params.pixelsPerMetreX = params.pixelsPerMetreY = ppm;
    EXPECT_EQ(p.SetParams(params), S_OK);
    return p;
}

// Longitudes wrap, so the difference is taken modulo 2^32 and read as a signed number, which gives
// the shorter way round. INT32_MAX and INT32_MIN come out 1 apart. A plain signed subtraction
// would overflow there.
int64_t LonError(int32_t a, int32_t b)
{
    return std::llabs(static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)));
}

TEST(GeoProjection, MapPointsComeBackAtEveryScale)
{
    for (int32_t scale : kScales) {
        SCOPED_TRACE(scale);
        const double lat = scale >= 100000000 ? 0.0 : 59.0951;
        const GeoProjection p = MakeProjection(10.6436, lat, scale);
        for (double dLon : {-2.0, -0.01, 0.0, 0.003, 1.5})
            for (double dLat : {-1.0, -0.002, 0.0, 0.01, 0.7}) {
                // The double versions are used here, so the only rounding left is to whole map
                // units, and a tolerance of 2 is enough even at the smallest scale.
                const GeoPoint m{deg2nrm(10.6436 + dLon), deg2nrm(lat + dLat)};
                const GeoPoint back = p.ProjectionToMapF(p.MapToProjectionF(m));
                EXPECT_LE(LonError(back.x, m.x), 2);  // map units (about 1 cm)
                EXPECT_LE(std::llabs(static_cast<int64_t>(back.y) - m.y), 2);
            }
        // Whole pixels: pixel -> map -> pixel lands on the same pixel.
        for (ProjPoint q : {ProjPoint{0, 0}, ProjPoint{-960, 540}, ProjPoint{959, -539}, ProjPoint{17, 3}}) {
            GeoPoint m;
            ProjPoint again;
            ASSERT_EQ(p.ProjectionToMap(1, &q, &m), S_OK);
            ASSERT_EQ(p.MapToProjection(1, &m, &again), S_OK);
            // Both directions round to integers, so one pixel of difference is allowed. At 1:3000
            // a pixel is 3000 / 5000 = 0.6 m, many map units wide.
            EXPECT_LE(std::abs(again.x - q.x), 1);
            EXPECT_LE(std::abs(again.y - q.y), 1);
        }
    }
}

TEST(GeoProjection, TheCentreIsTheOriginAndNorthIsUp)
{
    const GeoProjection p = MakeProjection(10.6436, 59.0951, 10000);
    const GeoPoint centre{deg2nrm(10.6436), deg2nrm(59.0951)};
    // Starts away from the origin, so a call that returned S_OK without writing its output would
    // not pass as (0, 0).
    ProjPoint q{7, 7};
    ASSERT_EQ(p.MapToProjection(1, &centre, &q), S_OK);
    EXPECT_EQ(q, (ProjPoint{0, 0}));
    const ProjPointF north = p.MapToProjectionF({centre.x, centre.y + 1000});
    const ProjPointF east = p.MapToProjectionF({centre.x + 1000, centre.y});
    EXPECT_GT(north.y, 0);
    EXPECT_NEAR(north.x, 0, 1e-9);
    EXPECT_GT(east.x, 0);
    EXPECT_NEAR(east.y, 0, 1e-9);
    ProjectionParams read;
    ASSERT_EQ(p.GetParams(&read), S_OK);
    EXPECT_EQ(read.scale, 10000);
    // The expected factor is the radius of the parallel divided by the equatorial radius on the
    // WGS84 ellipsoid, times 1e9. At this latitude it is about 0.515, the amount by which Mercator
    // lengths must shrink to be true at the centre.
    EXPECT_NEAR(read.scaleFactorE9, 1e9 * std::cos(59.0951 * M_PI / 180) / std::sqrt(1 - kWgs84E2 * std::pow(std::sin(59.0951 * M_PI / 180), 2)), 1);
    EXPECT_GT(read.isometricCentre, 8000000);
}

// GeographicLib finds the point 100 m north or east of the centre, so the two azimuths test the
// two axes separately. At 1:10000 the distance should be 100 * 3780 / 10000 = 37.8 pixels, give or
// take 0.008.
TEST(GeoProjection, GroundDistancesSpanThePixelsTheScaleGives)
{
    const GeographicLib::Geodesic& g = GeographicLib::Geodesic::WGS84();
    struct Case {
        double lat;
        int32_t scale;
    };
    for (const Case& c : {Case{59.0951, 10000}, Case{0.0, 50000}, Case{-45.0, 3000}, Case{70.0, 200000}, Case{85.0, 1000000}}) {
        SCOPED_TRACE(c.lat);
        const GeoProjection p = MakeProjection(10.0, c.lat, c.scale, 3780);
        const double pixelsPerMetre = 3780.0 / c.scale;
        for (double azimuth : {0.0, 90.0}) {
            double lat2 = 0, lon2 = 0;
            g.Direct(c.lat, 10.0, azimuth, 100.0, lat2, lon2);
            // The unrounded projection is needed, since rounding to whole pixels could be off by
            // far more than the tolerance. Rounding the ends to map units of about 1 cm already
            // takes up to 1e-4 of the 2e-4 allowed.
            const ProjPointF a = p.MapToProjectionF({deg2nrm(10.0), deg2nrm(c.lat)});
            const ProjPointF b = p.MapToProjectionF({deg2nrm(lon2), deg2nrm(lat2)});
            const double pixels = std::hypot(b.x - a.x, b.y - a.y);
            // 100 m: short enough that the change of scale along a meridian stays below 2e-4.
            EXPECT_NEAR(pixels, 100.0 * pixelsPerMetre, 100.0 * pixelsPerMetre * 2e-4) << "azimuth " << azimuth;
        }
    }
}

TEST(GeoProjection, LatitudesBeyondTheLimitClampAndNothingDividesByZero)
{
    const GeoProjection p = MakeProjection(0.0, 89.0, 100000);
    // Mercator runs to infinity at the pole, so latitudes are held at 89.5 degrees. The limit and
    // the pole must give exactly the same row, and the way back from a huge row must end at the
    // limit too.
    const ProjPointF limit = p.MapToProjectionF({0, deg2nrm(89.5)});
    const ProjPointF pole = p.MapToProjectionF({0, deg2nrm(90.0)});
    EXPECT_DOUBLE_EQ(limit.y, pole.y);
    EXPECT_TRUE(std::isfinite(pole.y));
    const GeoPoint back = p.ProjectionToMapF({0, 1e12});
    EXPECT_NEAR(nrm2deg(back.y), 89.5, 1e-6);
    // Two points on one row past the limit still differ in longitude (a caller measuring a
    // distance along the row never gets 0).
    const GeoPoint a = p.ProjectionToMapF({0, 1e9}), b = p.ProjectionToMapF({1000, 1e9});
    EXPECT_NE(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    // South as well, and the int32 results saturate instead of wrapping.
    const GeoProjection south = MakeProjection(0.0, -89.4, 1);
    ProjPoint q;
    const GeoPoint north{0, deg2nrm(60.0)};
    ASSERT_EQ(south.MapToProjection(1, &north, &q), S_OK);
    EXPECT_EQ(q.y, INT32_MAX);
}

TEST(GeoProjection, RefusesParametersThatWouldDivideByZero)
{
    GeoProjection p;
    ProjectionParams good;
    ASSERT_EQ(p.SetParams(good), S_OK);
    // The plus sign turns each lambda into a plain function pointer. Without it the four would
    // have different types and could not share one braced list.
    for (auto spoil : {+[](ProjectionParams& q) { q.scale = 0; }, +[](ProjectionParams& q) { q.scale = -5; },
                       +[](ProjectionParams& q) { q.pixelsPerMetreX = 0; }, +[](ProjectionParams& q) { q.pixelsPerMetreY = -1; }}) {
        ProjectionParams bad = good;
        spoil(bad);
        EXPECT_EQ(p.SetParams(bad), E_INVALIDARG);
        ProjectionParams now;
        p.GetParams(&now);
        // A refused call must leave the earlier parameters in force, so the projection stays
        // usable after an error.
        EXPECT_EQ(now.scale, good.scale);
        EXPECT_EQ(now.pixelsPerMetreX, good.pixelsPerMetreX);
    }
}

// As plain numbers 179.9 and -179.9 are almost a full turn apart, but the point is 0.2 degrees,
// about 21 km, east of the centre. At 5000 / 50000 = 0.1 pixel per metre that is about 2130
// pixels, and the point 0.1 degrees west lies half as far the other way.
TEST(GeoProjection, AcrossTheDateLineEveryPointIsTakenNearTheCentre)
{
    const GeoProjection p = MakeProjection(179.9, -17.0, 50000);
    const ProjPointF east = p.MapToProjectionF({deg2nrm(-179.9), deg2nrm(-17.0)});  // 0.2° east of the centre
    const ProjPointF west = p.MapToProjectionF({deg2nrm(179.8), deg2nrm(-17.0)});
    EXPECT_GT(east.x, 0);
    EXPECT_LT(east.x, 3000);  // 21 km at 0.1 pixel per metre, not a turn of the Earth away
    EXPECT_NEAR(east.x, -2 * west.x, 0.01);
    const GeoPoint back = p.ProjectionToMapF(east);
    EXPECT_LE(LonError(back.x, deg2nrm(-179.9)), 2);

    GeoRect r;
    // 3000 pixels are 30 km here, about 0.28 degrees, so the edges fall near 179.62 and -179.82.
    // Code that uses such a rectangle can't assume that west is the smaller number.
    ASSERT_EQ(p.ProjectionRectToMapRect({-3000, -540, 3000, 540}, &r), S_OK);
    EXPECT_GT(r.west, r.east);  // west > east: the rectangle crosses 180°
    EXPECT_LT(nrm2deg(r.west), 179.9);
    EXPECT_GT(nrm2deg(r.east), -180.0);
    EXPECT_LT(r.south, r.north);
}

TEST(GeoProjection, AViewWiderThanTheWorldCoversEveryLongitude)
{
    // The whole-world level: 1:100 000 000 on a 96 dpi screen spans more than one turn.
    const GeoProjection p = MakeProjection(10.0, 0.0, 100000000, 3780);
    GeoRect r;
    // At 3780 / 100000000 pixels per metre a full turn is about 1515 pixels, so 2600 pixels hold
    // more than one and the two longitude edges would overlap. The range is set to the whole
    // circle instead, and the rows beyond about 1310 are held at the latitude limit.
    ASSERT_EQ(p.ProjectionRectToMapRect({-1300, -2000, 1300, 2000}, &r), S_OK);
    EXPECT_EQ(r.west, -kMaxLonUnits);
    EXPECT_EQ(r.east, kMaxLonUnits);
    EXPECT_LE(r.north, kMaxLatUnits);
    EXPECT_NEAR(nrm2deg(r.north), 89.5, 1e-6);
    // A narrower one keeps its edges.
    ASSERT_EQ(p.ProjectionRectToMapRect({-100, -100, 100, 100}, &r), S_OK);
    EXPECT_LT(r.west, r.east);
    // 100 pixels are about 23.8 degrees, giving edges near -13.8 and 33.8. Their sum is twice the
    // centre longitude of 10, which shows that the rectangle is symmetric about it.
    EXPECT_NEAR(nrm2deg(r.west) + nrm2deg(r.east), 20.0, 1e-6);
}

TEST(GeoDeviceTransform, TurnsCounterClockwiseAndBack)
{
    GeoDeviceTransform t;
    ASSERT_EQ(t.SetRotation(90), S_OK);
    const ProjPointF d = t.ProjectionToDeviceF({100, 0});
    EXPECT_NEAR(d.x, 0, 1e-9);
    EXPECT_NEAR(d.y, 100, 1e-9);
    for (double rotation : {0.0, 17.5, -90.0, 180.0, 359.0, 725.0}) {
        ASSERT_EQ(t.SetRotation(rotation), S_OK);
        // The round trip rounds to whole pixels twice, so it may be one off. The point a million
        // pixels out would show up a sine or cosine that was too coarse.
        for (ProjPoint q : {ProjPoint{0, 0}, ProjPoint{400, -300}, ProjPoint{-1, 1}, ProjPoint{1000000, 5}}) {
            ProjPoint dev, back;
            t.ProjectionToDevice(1, &q, &dev);
            t.DeviceToProjection(1, &dev, &back);
            EXPECT_LE(std::abs(back.x - q.x), 1) << rotation;
            EXPECT_LE(std::abs(back.y - q.y), 1) << rotation;
        }
    }
    EXPECT_EQ(t.SetRotation(std::nan("")), E_INVALIDARG);
    EXPECT_EQ(t.SetRotation(INFINITY), E_INVALIDARG);
    double now = 0;
    t.GetRotation(&now);
    // The refused NaN and infinity leave the last good rotation in place, which is the 725 from
    // the end of the loop: 725 - 2 * 360 = 5.
    EXPECT_DOUBLE_EQ(now, 5.0);  // 725 kept modulo 360
}

TEST(GeoDeviceTransform, ATurnedDeviceRectangleGrowsToHoldItsCorners)
{
    GeoDeviceTransform t;
    t.SetRotation(45);
    ProjRect r;
    // A corner at (100, 100) is 141.42 from the origin and lands on an axis after a 45 degree
    // turn. Rounding outward to 142 keeps it inside the rectangle, where 141 would cut it off.
    ASSERT_EQ(t.DeviceRectToProjectionRect({-100, -100, 100, 100}, &r), S_OK);
    EXPECT_EQ(r.left, -142);
    EXPECT_EQ(r.right, 142);
    EXPECT_EQ(r.bottom, -142);
    EXPECT_EQ(r.top, 142);
    t.SetRotation(0);
    ASSERT_EQ(t.DeviceRectToProjectionRect({100, 50, -100, -50}, &r), S_OK);  // given in any order
    EXPECT_EQ(r.left, -100);
    EXPECT_EQ(r.top, 50);
}

}  // namespace
