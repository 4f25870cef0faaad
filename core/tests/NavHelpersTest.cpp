/*
 * Checks the navigation helpers for texts, dates, the ship outline, screen rectangles and
 * geometry, mostly with tables of cases run in one loop that names the failing row. Several
 * helpers answer through globals such as ShipOutline, OverlayDirtyRect and ExportCoverageGrid, so
 * a test prepares that state, calls the helper and then reads the state back. The order of calls
 * matters there, because a later call builds on or replaces what an earlier one left. Many rows
 * sit at the ends of the 32-bit range, where the results must be clamped or still come out whole.
 * Distances to compare with come from InvPosComputation and RL_InvPosComputation.
 */
#include "core/NavHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "core/SetupImage.h"
#include "core/StartupState.h"

namespace {

// The two ends serve as extreme inputs and as the values that clamped results must show. The lower
// end has no positive counterpart in 32 bits, so simply negating it would overflow.
constexpr int32_t kInt32Min = std::numeric_limits<int32_t>::min();
constexpr int32_t kInt32Max = std::numeric_limits<int32_t>::max();

// Takes latitude first, as positions are spoken, and swaps into GeoPoint's order of longitude in
// x.
GeoPoint At(double latDeg, double lonDeg) { return GeoPoint{deg2nrm(lonDeg), deg2nrm(latDeg)}; }

// --- texts -----------------------------------------------------------------------------------

TEST(FormatLatLon, WritesDegreesMinutesThousandthsAndLetter)
{
    struct Case {
        int32_t value;
        bool longitude;
        const char* text;
    };
    // A degree is 600000 units and a minute 10000. In the fourth row 12 x 10000 + 3456 is 12.3456
    // minutes, cut to 12.345. The letter alone carries the sign, so -1 prints zeros with S or W.
    // The largest value splits into 3579 degrees and 83647 units, which is 08.364 minutes.
    const Case cases[] = {
        {0, false, "  0\xB0 00.000' N"},
        {-1, false, "  0\xB0 00.000' S"},
        {599999, false, "  0\xB0 59.999' N"},  // truncated, never rounded up to a degree
        {-(35 * 600000 + 12 * 10000 + 3456), false, " 35\xB0 12.345' S"},
        {60 * 600000 + 24 * 10000 + 3946, false, " 60\xB0 24.394' N"},
        {0, true, "  0\xB0 00.000' E"},
        {-1, true, "  0\xB0 00.000' W"},
        {179 * 600000 + 59 * 10000 + 9999, true, "179\xB0 59.999' E"},
        {-(180 * 600000), true, "180\xB0 00.000' W"},
        // Values beyond the world still write whole, without overflow.
        {kInt32Max, false, "3579\xB0 08.364' N"},
        {kInt32Min, true, "3579\xB0 08.364' W"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatLatLon(c.value, c.longitude), c.text) << c.value;
    }
}

TEST(FormatDuration, WritesDaysHoursMinutesOrMinutesSeconds)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float distance, speed;
        const char* text;
    };
    // Distance over speed gives hours: 11.5 / 10 = 1.15 h = 69 minutes, written 1 h. 09 m. Exactly
    // one hour still uses the minutes form, and seconds are cut: 1 / 7 h is 514.28 s, or 8 m. 34
    // s. The longest row is the last float below 2^31, where floats lie 128 apart; the next one is
    // 2^31 itself and gets dots.
    const Case cases[] = {
        {5, 0, ".............. "},
        {5, -3, ".............. "},
        {5, nan, ".............. "},
        {3, 6, "30 m. 00 s."},
        {60, 2, "1 d. 6 h. 00 m."},
        {48, 1, "2 d. 0 h. 00 m."},
        {25, 1, "1 d. 1 h. 00 m."},
        {12, 12, "60 m. 00 s."},  // exactly one hour
        {18, 12, "1 h. 30 m."},
        {11.5f, 10, "1 h. 09 m."},
        {7, 10, "42 m. 00 s."},
        {1, 60, "1 m. 00 s."},
        {0, 10, "0 m. 00 s."},
        {1, 7, "8 m. 34 s."},
        {2147483520.0f, 1, "89478480 d. 0 h. 00 m."},  // the longest time that fits
        // No time to tell: these used to overflow the hour and minute counts.
        {2147483648.0f, 1, ".............. "},
        {1e30f, 1e-30f, ".............. "},
        {inf, 1, ".............. "},
        {nan, 1, ".............. "},
        {-5, 10, ".............. "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatDuration(c.distance, c.speed), c.text) << c.distance << " NM at " << c.speed << " kn";
    }
}

// --- dates -----------------------------------------------------------------------------------

class DateToTimeTTest : public ::testing::Test {
protected:
    void UseZone(const char* tz)
    {
        // The C library takes up a changed TZ through tzset. The setting outlasts the test, so a
        // test in this fixture chooses its zone before converting.
        setenv("TZ", tz, 1);
        tzset();
    }
};

TEST_F(DateToTimeTTest, ConvertsTheDayAtOneSecondPastMidnight)
{
    UseZone("UTC0");
    struct Case {
        double date;
        int32_t time;
        double dateAfter;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Day 25569 is the start of 1970, so the result is (day - 25569) x 86400 + 1. Day 50424 gives
    // 24855 x 86400 + 1 = 2147472001; one more day passes 2147483647 and is clamped. Day 100000 is
    // still an accepted date and clamps high, while 100000.5 is refused, gives the low end and
    // resets the caller's date to 0.
    const Case cases[] = {
        {25569.0, 1, 25569.0},              // 1 Jan 1970
        {25569.75, 1, 25569.75},            // the time of day is dropped
        {45351.0, 1709164801, 45351.0},     // 29 Feb 2024
        {50424.0, 2147472001, 50424.0},     // 19 Jan 2038, the last day that fits
        {714.0, -2147471999, 714.0},        // 14 Dec 1901, the first day that fits
        // Outside 32 bits: clamped to the nearest end instead of overflowing.
        {50425.0, kInt32Max, 50425.0},
        {100000.0, kInt32Max, 100000.0},
        {713.0, kInt32Min, 713.0},
        {0.0, kInt32Min, 0.0},              // 30 Dec 1899
        // Out-of-range dates become 0.0 in the caller's variable too.
        {-5.0, kInt32Min, 0.0},
        {100000.5, kInt32Min, 0.0},
        {nan, kInt32Min, 0.0},
    };
    for (const Case& c : cases) {
        // A copy, because the function may write through the pointer and the table must keep the
        // input for the messages.
        double date = c.date;
        EXPECT_EQ(DateToTimeT(&date), c.time) << c.date;
        // An accepted date keeps its time of day here, even though the result ignores it. For the
        // NaN row this also proves the replacement, since NaN would equal nothing.
        EXPECT_EQ(date, c.dateAfter) << c.date;
    }
}

TEST_F(DateToTimeTTest, TakesLocalStandardTimeEvenInSummer)
{
    // The zone lies one hour east of UTC and has summer time from March to October, so the July
    // date falls within it.
    UseZone("CET-1CEST,M3.5.0,M10.5.0/3");
    double winter = 43831.0;  // 1 Jan 2020
    double summer = 44013.0;  // 1 Jul 2020
    // 1577836801 is one second past midnight UTC; local midnight comes an hour earlier, hence the
    // 3600 taken off. In July the clock would call for 7200, which the test rules out.
    EXPECT_EQ(DateToTimeT(&winter), 1577836801 - 3600);
    EXPECT_EQ(DateToTimeT(&summer), 1593561601 - 3600);  // one hour east of UTC, not two
}

// --- own ship outline ------------------------------------------------------------------------

TEST(ComputeShipOutline, HullAndSensorsFromTheDimensions)
{
    // The antenna sits 30 m from the bow and 8 m from the starboard side, so 70 m remain to the
    // stern and 12 m to port. With a beam of 20 m it stands 2 m to starboard of the centre line.
    TShipDimensions d;
    d.ShipLength = 100;
    d.ShipBeam = 20;
    d.GpsBow = 30;
    d.GpsStbd = 8;
    d.ConningBow = 20;
    d.DepthBow = 40;
    d.RadarBow = 25;
    d.RadarStbd = 10;
    ComputeShipOutline(d);
    const TShipOutline& o = ShipOutline;
    EXPECT_EQ(o.GpsToBow, 30.0f);
    EXPECT_EQ(o.GpsToStern, 70.0f);
    EXPECT_EQ(o.GpsToStarboard, 8.0f);
    EXPECT_EQ(o.GpsToPort, 12.0f);
    struct Expect {
        const char* what;
        float actual;
        double expected;
    };
    // Distances are metres x 0.00054, in nautical miles; angles are radians from ahead, negative
    // to port. The conning position is 10 m ahead and 2 m to port: sqrt(104) x 0.00054 = 0.0055069
    // and atan2(-2, 10) = -0.197396. The sounder is 10 m astern instead, so its distance is the
    // same and its angle is -2.944.
    const Expect values[] = {
        {"bow distance", o.HullDistance[0], 0.0161999994},
        {"bow angle", o.HullAngle[0], -0.0665681638},
        {"starboard shoulder distance", o.HullDistance[1], 0.00691537391},
        {"starboard shoulder angle", o.HullAngle[1], 0.674740942},
        {"starboard stern distance", o.HullDistance[2], 0.0380460548},
        {"starboard stern angle", o.HullAngle[2], 3.02780065},
        {"port stern distance", o.HullDistance[3], 0.0383514053},
        {"port stern angle", o.HullAngle[3], -2.97181438},
        {"port shoulder distance", o.HullDistance[4], 0.00843506932},
        {"port shoulder angle", o.HullAngle[4], -0.876058051},
        {"conning distance", o.ConningDistance, 0.00550694086},
        {"conning angle", o.ConningAngle, -0.19739556},
        {"sounder distance", o.SounderDistance, 0.00550694086},
        {"sounder angle", o.SounderAngle, -2.94419709},
        {"radar distance", o.RadarDistance, 0.00290798888},
        {"radar angle", o.RadarAngle, -0.380506377},
    };
    for (const Expect& v : values) {
        // The tolerance is relative, since the values range from thousandths of a mile to about
        // three radians.
        EXPECT_NEAR(v.actual, v.expected, std::abs(v.expected) * 1e-6) << v.what;
    }
}

TEST(ComputeShipOutline, ZeroComponentsGiveZeroAngles)
{
    // With both components 0 there is no direction, and the angle must come out as a plain 0. A
    // NaN would fail these comparisons.
    TShipDimensions d;  // no dimensions at all
    ComputeShipOutline(d);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(ShipOutline.HullAngle[i], 0.0f) << i;
        EXPECT_EQ(ShipOutline.HullDistance[i], 0.0f) << i;
    }
    EXPECT_EQ(ShipOutline.ConningAngle, 0.0f);
    EXPECT_EQ(ShipOutline.RadarAngle, 0.0f);

    // Half the beam to starboard puts the antenna on the centre line, so the bow lies straight
    // ahead. The conning position has the same distance from the bow and falls on the antenna
    // itself.
    d.ShipLength = 50;
    d.ShipBeam = 10;
    d.GpsBow = 10;
    d.GpsStbd = 5;  // on the centre line
    d.ConningBow = 10;
    ComputeShipOutline(d);
    EXPECT_EQ(ShipOutline.HullAngle[0], 0.0f);
    EXPECT_EQ(ShipOutline.ConningAngle, 0.0f);
    EXPECT_EQ(ShipOutline.ConningDistance, 0.0f);
}

TEST(ComputeShipOutline, ReadsTheSettings)
{
    // A reference, so the assignments change the settings that the call without arguments reads.
    TSetupParams& p = SetupImage.Params;
    p.ShipLength = 120;
    p.ShipBeam = 18;
    p.GpsBow = 40;
    p.GpsStbd = 6;
    p.ConningBow = 35;
    p.DepthBow = 20;
    p.RadarBow = 38;
    p.RadarStbd = 9;
    ComputeShipOutline();
    // Copied because the next call writes its result into the same global.
    const TShipOutline fromSettings = ShipOutline;
    // The initialiser goes by position: the conning distance 35 stands before the antenna's 40.
    ComputeShipOutline(TShipDimensions{120, 18, 35, 40, 6, 20, 38, 9});
    // Compares the whole structure byte for byte, so a field that the two routes fill differently
    // can't slip through. The stern distance below, 120 - 40 = 80, shows that the settings really
    // arrived.
    EXPECT_EQ(std::memcmp(&fromSettings, &ShipOutline, sizeof ShipOutline), 0);
    EXPECT_EQ(fromSettings.GpsToStern, 80.0f);
}

// --- dirty rectangle and export grid ---------------------------------------------------------

TEST(ExtendDirtyRect, FirstRectangleAsGivenThenGrownAndClampedToTheScreen)
{
    ScreenWidth = 1024;
    ScreenHeight = 768;
    // Zero says that no rectangle is pending, so the next call starts a new one instead of growing
    // what is stored.
    OverlayDirtyValid = 0;
    ExtendDirtyRect(-10, -20, 2000, 900);
    EXPECT_EQ(OverlayDirtyValid, 1);
    // The first rectangle is stored unclamped, even with edges off the screen. The clamp comes
    // with the next extension, which therefore yields the whole screen and not the small addition.
    EXPECT_EQ(OverlayDirtyRect, (TPixelRect{-10, -20, 2000, 900}));
    ExtendDirtyRect(5, 5, 10, 10);
    EXPECT_EQ(OverlayDirtyRect, (TPixelRect{0, 0, 1024, 768}));

    // The valid flag is still 1 from above, so this replaces the pending rectangle. Growing takes
    // the smaller left and top and the larger right and bottom: 50, 100, 200, 300.
    OverlayDirtyRect = TPixelRect{100, 100, 200, 200};
    ExtendDirtyRect(50, 150, 150, 300);
    EXPECT_EQ(OverlayDirtyRect, (TPixelRect{50, 100, 200, 300}));
}

TEST(MarkExportGridCell, MarksTheCellAndItsNeighbours)
{
    struct Case {
        int32_t x, y;
        std::vector<std::vector<int>> marked;  // {cx, cy, value}
    };
    // A cell covers ten pixels each way, so 55, 37 falls in cell 5, 3. That cell gets 2 and its
    // neighbours 1, except the one at both lower indexes. Cells are clamped to 0..158 and 0..118,
    // which leaves room for the neighbour at +1; at index 0 the neighbours at -1 are left out.
    const Case cases[] = {
        {-5, 3000, {{0, 118, 2}, {1, 118, 1}, {0, 119, 1}, {1, 119, 1}, {0, 117, 1}, {1, 117, 1}}},
        {55, 37, {{5, 3, 2}, {6, 3, 1}, {5, 4, 1}, {6, 4, 1}, {5, 2, 1}, {6, 2, 1}, {4, 3, 1}, {4, 4, 1}}},
        {100000, -100000, {{158, 0, 2}, {159, 0, 1}, {158, 1, 1}, {159, 1, 1}, {157, 0, 1}, {157, 1, 1}}},
        {kInt32Min, kInt32Max, {{0, 118, 2}, {1, 118, 1}, {0, 119, 1}, {1, 119, 1}, {0, 117, 1}, {1, 117, 1}}},
    };
    for (const Case& c : cases) {
        // Marks stay in the grid from call to call, so it is emptied before each case.
        std::memset(ExportCoverageGrid, 0, sizeof ExportCoverageGrid);
        MarkExportGridCell(c.x, c.y);
        int expectedCount = 0;
        for (const auto& m : c.marked) {
            EXPECT_EQ(ExportCoverageGrid[m[0]][m[1]], m[2]) << c.x << "," << c.y << " cell " << m[0] << "," << m[1];
            ++expectedCount;
        }
        // Counting the non-zero cells catches marks outside the expected list, which the
        // comparisons above would not see.
        int count = 0;
        for (auto& column : ExportCoverageGrid) {
            for (uint8_t cell : column) {
                count += cell != 0 ? 1 : 0;
            }
        }
        EXPECT_EQ(count, expectedCount) << c.x << "," << c.y;  // (cx - 1, cy - 1) stays clear
    }
    // Neighbours overwrite what a cell held.
    std::memset(ExportCoverageGrid, 0, sizeof ExportCoverageGrid);
    MarkExportGridCell(55, 37);
    // The second point is one cell to the right. Its left neighbour is the first point's centre,
    // which drops from 2 to 1, so the order of calls decides the result.
    MarkExportGridCell(65, 37);
    EXPECT_EQ(ExportCoverageGrid[5][3], 1);
    EXPECT_EQ(ExportCoverageGrid[6][3], 2);
}

// --- geometry --------------------------------------------------------------------------------

TEST(BearingDistance, MidLatitudeBearingAndRhumbDistance)
{
    struct Case {
        GeoPoint p1, p2;
        double bearing;
    };
    // The bearing is atan2 of the longitude difference times the cosine of the middle latitude,
    // over the latitude difference. In the last row that is 2 x cos 60.5 = 0.985 over 1, about
    // 44.6 degrees. Across the date line the shorter way counts: from 179.5 to -179.5 is one
    // degree east.
    const Case cases[] = {
        {At(10, 20), At(9, 20), 180.0},
        {At(10, 20), At(11, 20), 360.0},  // due north is 360, not 0
        {At(0, 20), At(0, 21), 90.0},
        {At(0, 20), At(0, 19), 270.0},
        {At(0, 179.5), At(0, -179.5), 90.0},  // eastward over the date line
        {At(0, -179.5), At(0, 179.5), 270.0},
        {At(60, 0), At(61, 2), 180.0 / std::numbers::pi * std::atan2(2 * std::cos(60.5 * std::numbers::pi / 180), 1)},
    };
    for (const Case& c : cases) {
        double d = -1;
        double b = -1;
        BearingDistance(&d, &b, c.p1, c.p2);
        EXPECT_NEAR(b, c.bearing, 1e-5) << nrm2deg(c.p2.y) << " " << nrm2deg(c.p2.x);
        // Starts from another value than d, so the equality below can't hold just because neither
        // was written.
        double rhumb = -2;
        RL_InvPosComputation(&c.p1, &c.p2, &rhumb, nullptr);
        EXPECT_EQ(d, rhumb);
    }
    double d = -1;
    double b = -1;
    // Two equal points have no direction; both results are still written, as zeros.
    BearingDistance(&d, &b, At(60, 5), At(60, 5));
    EXPECT_EQ(d, 0.0);
    EXPECT_EQ(b, 0.0);

    // Along a parallel the rhumb line is the longer way.
    double geodesic = 0;
    // Thirty degrees of longitude at 60 north are about 900 NM along the parallel, against some
    // 892 NM by the shortest way on a sphere, so a margin of 2 NM is ample.
    const GeoPoint west = At(60, 10);
    const GeoPoint east = At(60, 40);
    InvPosComputation(&west, &east, &geodesic, nullptr, 0);
    BearingDistance(&d, &b, west, east);
    EXPECT_GT(d, geodesic + 2.0);
}

TEST(IntersectSegments, PositionCodes)
{
    struct Case {
        ScreenPoint a1, a2, b1, b2;
        int32_t code;
    };
    // r is the crossing's place along A and s along B, each running from 0 at the start to 1 at
    // the end; code 1 needs both within that range. In the third row B runs from y = -10 to -5 and
    // meets A's line at y = 0, so s = 10 / 5 = 2, giving code 4. Lines without a single crossing
    // get -2 when they coincide and -1 when merely parallel. In the last row they are one unit
    // apart, which rounding in the products would lose.
    const Case cases[] = {
        {{0, 0}, {10, 10}, {0, 10}, {10, 0}, 1},      // crossing
        {{0, 0}, {10, 0}, {10, 0}, {10, 10}, 1},      // touching at end points
        {{0, 0}, {10, 0}, {5, -10}, {5, -5}, 4},      // 0<=r<=1, s>1
        {{0, 0}, {10, 0}, {5, 5}, {5, 10}, 5},        // 0<=r<=1, s<0
        {{10, 0}, {20, 0}, {0, -5}, {0, 5}, 3},       // r<0
        {{10, 0}, {20, 0}, {0, 5}, {0, 10}, 9},
        {{10, 0}, {20, 0}, {0, -10}, {0, -5}, 8},
        {{0, 0}, {10, 0}, {20, -5}, {20, 5}, 2},      // r>1
        {{0, 0}, {10, 0}, {20, 5}, {20, 10}, 7},      // beyond A's end, before B's start: the turn
        {{0, 0}, {10, 0}, {20, -10}, {20, -5}, 6},
        {{0, 0}, {10, 10}, {0, 0}, {10, 10}, -2},     // identical
        {{0, 0}, {10, 0}, {20, 0}, {30, 0}, -2},      // collinear apart
        {{0, 0}, {10, 0}, {0, 5}, {10, 5}, -1},       // parallel
        // Products beyond 64 bits.
        {{-2000000000, -2000000000}, {2000000000, 2000000000}, {-2000000000, 2000000000}, {2000000000, -2000000000}, 1},
        {{-2000000000, -2000000000}, {2000000000, 2000000000}, {-1999999999, -2000000000}, {2000000001, 2000000000}, -1},
    };
    for (const Case& c : cases) {
        // A null output is accepted when only the code is wanted.
        EXPECT_EQ(IntersectSegments(c.a1, c.a2, c.b1, c.b2, nullptr), c.code)
            << c.a1.x << "," << c.a1.y << " " << c.a2.x << "," << c.a2.y << " / " << c.b1.x << "," << c.b1.y << " "
            << c.b2.x << "," << c.b2.y;
    }
}

TEST(IntersectSegments, CrossingPointOfTheLines)
{
    // An unlikely starting point shows whether the function wrote a result.
    ScreenPoint out{-7, -7};
    EXPECT_EQ(IntersectSegments({0, 0}, {10, 10}, {0, 10}, {10, 0}, &out), 1);
    EXPECT_EQ(out, (ScreenPoint{5, 5}));
    // The lines are extended beyond the segments, so a point is delivered even when the code says
    // that the segments don't meet.
    EXPECT_EQ(IntersectSegments({0, 0}, {10, 0}, {20, 5}, {20, 10}, &out), 7);
    EXPECT_EQ(out, (ScreenPoint{20, 0}));  // outside both segments
    // y = x meets y = 2 - 2x / 3 at x = 1.2. The mirrored pair below meets at -1.2 and gives -1,
    // where rounding down would give -2.
    EXPECT_EQ(IntersectSegments({0, 0}, {3, 3}, {0, 2}, {3, 0}, &out), 1);
    EXPECT_EQ(out, (ScreenPoint{1, 1}));  // 1.2 truncated
    EXPECT_EQ(IntersectSegments({0, 0}, {-3, -3}, {0, -2}, {-3, 0}, &out), 1);
    EXPECT_EQ(out, (ScreenPoint{-1, -1}));  // toward zero

    out = ScreenPoint{-7, -7};
    EXPECT_EQ(IntersectSegments({0, 0}, {10, 0}, {0, 5}, {10, 5}, &out), -1);
    EXPECT_EQ(out, (ScreenPoint{-7, -7}));  // untouched

    // Lines that cross far beyond the 32-bit plane give a clamped point.
    EXPECT_EQ(IntersectSegments({0, 0}, {2000000000, 1}, {0, 1}, {1999999999, 2}, &out), 9);
    EXPECT_EQ(out.x, kInt32Min);
    const ScreenPoint big{-2000000000, -2000000000};
    EXPECT_EQ(IntersectSegments(big, {2000000000, 2000000000}, {-2000000000, 2000000000}, {2000000000, -2000000000}, &out),
              1);
    EXPECT_EQ(out, (ScreenPoint{0, 0}));
}

TEST(PointInPolygon, CountsCrossingsAboveThePoint)
{
    const std::vector<ScreenPoint> square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
    // The function doesn't join the last point to the first. Without that edge the point 2, 1 has
    // nothing above it; with it, the edge passes at height 4 and counts once.
    const std::vector<ScreenPoint> openTriangle = {{0, 0}, {10, 0}, {5, 10}};
    const std::vector<ScreenPoint> closedTriangle = {{0, 0}, {10, 0}, {5, 10}, {0, 0}};
    const std::vector<ScreenPoint> vertical = {{5, 0}, {5, 10}, {5, 20}};
    const std::vector<ScreenPoint> up = {{0, 0}, {5, 24}};
    const std::vector<ScreenPoint> down = {{0, 0}, {5, -24}};
    const std::vector<ScreenPoint> huge = {{-2000000000, -2000000000}, {2000000000, 2000000000}};
    struct Case {
        const char* name;
        const std::vector<ScreenPoint>* points;
        int32_t x, y;
        int32_t crossings;
    };
    // Only edges whose height at x is greater than y count, so an odd number means inside. The
    // rising line is at 24 / 5 = 4.8 for x = 1, cut to 4, which isn't above y = 4. The falling one
    // is cut to -4, which is above -5. Vertical edges add nothing, and a point exactly on an edge
    // doesn't count that edge.
    const Case cases[] = {
        {"inside", &square, 5, 5, 1},
        {"below", &square, 5, -5, 2},
        {"above", &square, 5, 15, 0},
        {"beside", &square, 15, 5, 0},
        {"all on the vertical line", &vertical, 5, 3, 0},
        {"chain not closed", &openTriangle, 2, 1, 0},
        {"closed by repeating the first point", &closedTriangle, 2, 1, 1},
        {"crossing height truncated (4.8 -> 4)", &up, 1, 4, 0},
        {"truncated toward zero (-4.8 -> -4)", &down, 1, -5, 1},
        {"products beyond 64 bits, below", &huge, 1000000000, 999999999, 1},
        {"products beyond 64 bits, on", &huge, 1000000000, 1000000000, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PointInPolygon(static_cast<int32_t>(c.points->size()), c.points->data(), c.x, c.y), c.crossings)
            << c.name;
    }
    // No points, a negative count or a null list give 0 crossings instead of reading the array.
    EXPECT_EQ(PointInPolygon(0, square.data(), 5, 5), 0);
    EXPECT_EQ(PointInPolygon(-3, square.data(), 5, 5), 0);
    EXPECT_EQ(PointInPolygon(5, nullptr, 5, 5), 0);
}

TEST(ComputeCpaTcpa, ClosestApproachOfTwoShips)
{
    constexpr double kMs = 0.51479;  // metres per second per knot, as the plot uses
    const GeoPoint own = At(0, 0);
    float tcpa = -1;
    float cpa = -1;

    // Head-on at 10 knots each.
    const GeoPoint ahead = At(10.0 / 60.0, 0);
    double d = 0;
    // The distance is measured again by the same library, because a degree of latitude isn't
    // exactly 60 NM here. 1851.851852 turns miles into metres and is the inverse of the 0.00054
    // used for the way back.
    InvPosComputation(&own, &ahead, &d, nullptr, 0);
    ComputeCpaTcpa(own, 0, 10, ahead, 180, 10, &tcpa, &cpa);
    EXPECT_NEAR(tcpa, d * 1851.851852 / (20 * kMs) / 60, 1e-3);
    EXPECT_NEAR(cpa, 0.0f, 1e-4);

    // Already passed: the closest approach lies in the past.
    const GeoPoint astern = At(-5.0 / 60.0, 0);
    // Own ship goes north and the target south from 5 NM astern, so they are drawing apart. The
    // time comes out at about -15 minutes, while the distance is still that of the passing, 0.
    ComputeCpaTcpa(own, 0, 10, astern, 180, 10, &tcpa, &cpa);
    EXPECT_LT(tcpa, 0.0f);
    EXPECT_NEAR(cpa, 0.0f, 1e-4);

    // A target 2 NM north and 10 NM east, heading west at 10 knots, passes 2 NM ahead in an hour.
    const GeoPoint target = At(2.0 / 60.0, 10.0 / 60.0);
    double dTarget = 0;
    double brg = 0;
    InvPosComputation(&own, &target, &dTarget, &brg, 0);
    // Splits the measured distance by its bearing in radians. Own ship is stopped and the target
    // moves due west, so the eastward part sets the time and the northward part remains as the
    // closest distance.
    const double north = std::cos(brg) * dTarget * 1851.851852;
    const double east = std::sin(brg) * dTarget * 1851.851852;
    ComputeCpaTcpa(own, 0, 0, target, 270, 10, &tcpa, &cpa);
    EXPECT_NEAR(tcpa, east / (10 * kMs) / 60, 1e-3);
    EXPECT_NEAR(cpa, north * 0.00054, 1e-4);
}

TEST(ComputeCpaTcpa, SameMotionOrUnknownMotionGivesThePresentDistance)
{
    const GeoPoint own = At(50, 0);
    const GeoPoint other = At(50.1, 0.2);
    double d = 0;
    InvPosComputation(&own, &other, &d, nullptr, 0);
    // Goes through metres and back with the plot's constants, so that the expected value carries
    // the same conversion as the result.
    const float present = static_cast<float>(d * 1851.851852 * 0.00054);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float course1, speed1, course2, speed2;
    };
    // Equal motion leaves no relative speed to divide by, and an unknown course or speed gives
    // none to compute with. In both cases the time must be 0 and the distance that of now, with no
    // NaN getting through to the caller.
    const Case cases[] = {
        {45, 12, 45, 12},
        {0, 0, 0, 0},       // both stopped
        {nan, 10, 0, 10},   // unknown course
        {0, nan, 0, 10},    // unknown speed
    };
    for (const Case& c : cases) {
        // Started at -1 so that the zero expected for the time must have been written by the call.
        float tcpa = -1;
        float cpa = -1;
        ComputeCpaTcpa(own, c.course1, c.speed1, other, c.course2, c.speed2, &tcpa, &cpa);
        EXPECT_EQ(tcpa, 0.0f) << c.course1 << " " << c.speed1;
        EXPECT_NEAR(cpa, present, present * 1e-6) << c.course1 << " " << c.speed1;
    }
}

}  // namespace
