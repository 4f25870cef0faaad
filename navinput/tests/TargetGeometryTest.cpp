// Range and bearing of targets from the own ship's local frame, against BearingDistance, the general
// computation they stand in for: near targets, far ones, the date line, high latitudes, and the range
// limit of the AIS filter decided to the last digit.
#include "navinput/TargetGeometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "core/NavHelpers.h"

namespace {

GeoPoint At(double lat, double lon) { return {deg2nrm(lon), deg2nrm(lat)}; }

struct Exact {
    double distance = 0.0;
    double bearing = 0.0;
};

Exact ExactOf(GeoPoint own, GeoPoint target)
{
    Exact e;
    BearingDistance(&e.distance, &e.bearing, own, target);
    return e;
}

// The results agree to far below what any read-out shows (0.1 NM, 0.1 degree).
void ExpectSame(GeoPoint own, GeoPoint target, const std::string& what)
{
    const Exact e = ExactOf(own, target);
    const TRangeBearing r = TargetRangeBearing(own, target);
    EXPECT_NEAR(r.distance, e.distance, 1e-5 + e.distance * 1e-7) << what;
    EXPECT_NEAR(r.bearing, e.bearing, 1e-7) << what;
}

TEST(TargetGeometry, RangeAndBearingAreThoseOfBearingDistance)
{
    struct Own {
        const char* name;
        double lat, lon;
    };
    const Own owns[] = {
        {"North Sea", 51.5, 2.5},    {"Skagerrak", 58.2, 9.7},        {"Sydney", -33.85, 151.3},
        {"date line", 0.3, 179.95},  {"date line west", -12.0, -179.9}, {"equator", 0.0, 0.0},
        {"Svalbard", 78.9, 11.9},    {"near the limit", 83.9, -20.0},   {"Ross Sea", -77.5, 170.0},
    };
    // Offsets in degrees: within the local frame (up to 2 degrees of latitude) and beyond it.
    const double offsets[][2] = {
        {0.0001, 0.0}, {0.0, 0.0001}, {-0.01, 0.02}, {0.1, -0.1},  {0.5, 0.5},   {-1.0, 0.3}, {1.99, -1.5},
        {-1.99, 2.5},  {0.0, 3.0},    {0.0, -40.0},  {2.01, 0.0},  {-2.5, 1.0},  {5.0, 5.0},  {0.7, 0.0},
    };
    for (const Own& o : owns) {
        const GeoPoint own = At(o.lat, o.lon);
        for (const auto& d : offsets) {
            double lat = o.lat + d[0];
            if (lat > 89.0 || lat < -89.0) lat = o.lat - d[0];
            double lon = o.lon + d[1];
            if (lon > 180.0) lon -= 360.0;
            if (lon < -180.0) lon += 360.0;
            ExpectSame(own, At(lat, lon), std::string(o.name) + " +" + std::to_string(d[0]) + "/" + std::to_string(d[1]));
        }
    }

    // A sweep of targets around the own ship, near and at the edge of the local frame.
    uint32_t seed = 12345;
    const auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<double>(seed >> 8) / 16777216.0;  // 0..1
    };
    for (int i = 0; i < 20000; ++i) {
        const double lat0 = -84.0 + 168.0 * next();
        const double lon0 = -180.0 + 360.0 * next();
        const double lat1 = std::clamp(lat0 + (next() - 0.5) * 5.0, -89.0, 89.0);
        double lon1 = lon0 + (next() - 0.5) * 6.0;
        if (lon1 > 180.0) lon1 -= 360.0;
        if (lon1 < -180.0) lon1 += 360.0;
        ExpectSame(At(lat0, lon0), At(lat1, lon1), "sweep " + std::to_string(i));
    }
}

TEST(TargetGeometry, TheOwnPositionAndTheFourDirections)
{
    const GeoPoint own = At(50.0, 2.0);
    const TRangeBearing self = TargetRangeBearing(own, own);
    EXPECT_EQ(self.distance, 0.0);
    EXPECT_EQ(self.bearing, 0.0);
    EXPECT_DOUBLE_EQ(TargetRangeBearing(own, At(50.1, 2.0)).bearing, 360.0);  // due north is 360, never 0
    EXPECT_DOUBLE_EQ(TargetRangeBearing(own, At(49.9, 2.0)).bearing, 180.0);
    EXPECT_NEAR(TargetRangeBearing(own, At(50.0, 2.1)).bearing, 90.0, 1e-9);
    EXPECT_NEAR(TargetRangeBearing(own, At(50.0, 1.9)).bearing, 270.0, 1e-9);
    EXPECT_NEAR(TargetRangeBearing(own, At(51.0, 2.0)).distance, 60.0, 0.1);  // a degree of latitude
}

TEST(TargetGeometry, TheRangeLimitIsDecidedAsTheExactDistanceDecidesIt)
{
    const GeoPoint owns[] = {At(51.5, 2.5), At(-33.85, 151.3), At(0.3, 179.95), At(83.0, 0.0)};
    const double offsets[][2] = {{0.0833, 0.0}, {0.05, 0.07}, {-0.3, 0.2}, {0.0, -0.4}, {1.5, 1.0}, {3.0, 0.0}};
    for (const GeoPoint& own : owns) {
        for (const auto& d : offsets) {
            GeoPoint target = own;
            target.y += deg2nrm(d[0]);
            // Map longitudes wrap round the world: past 180° east lies 180° west.
            target.x = static_cast<int32_t>(static_cast<uint32_t>(target.x) + static_cast<uint32_t>(deg2nrm(d[1])));
            const double exact = ExactOf(own, target).distance;
            for (double delta : {-1.0, -0.01, -1e-4, -1e-7, 0.0, 1e-7, 1e-4, 0.01, 1.0}) {
                const double range = exact + delta;
                EXPECT_EQ(TargetBeyondRange(own, target, range), range < exact)
                    << "range " << range << " for a target " << exact << " NM away";
            }
        }
    }
    EXPECT_FALSE(TargetBeyondRange(owns[0], owns[0], 0.0));
    EXPECT_TRUE(TargetBeyondRange(owns[0], owns[0], -1.0));
}

}  // namespace
