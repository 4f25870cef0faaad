/*
 * Checks how a converter turns positions into group, zone and lane read-outs for three hyperbolic
 * patterns per chain. The first tests pin the chain table: order, station coordinates and the
 * frequencies implied by the lane widths. The later ones select a chain, compute a position and
 * compare either the formatted texts or a pattern value rebuilt from the read-out. Each test
 * builds its own converter, because selection and corrections are state kept inside it and change
 * what later calls return.
 */
#include "navinput/DeccaConverter.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>

namespace {

// Speed of light in metres per second. The frequency checks hold to 1e-6 Hz, so the converter's
// lane widths must rest on the same speed: 299700000 would already move the green frequency of
// chain 0 by about 40 Hz.
constexpr double kC = 299792458.0;

enum Pattern { Red, Green, Purple };

// Returns a reference into the chain, so it is valid only as long as the converter that holds the
// chain.
const GeoPoint& SlavePos(const DeccaChain& chain, Pattern p)
{
    return p == Red ? chain.RedPos : p == Green ? chain.GreenPos : chain.PurplePos;
}

double Baseline(const DeccaChain& chain, Pattern p)
{
    return p == Red ? chain.RedBaseline : p == Green ? chain.GreenBaseline : chain.PurpleBaseline;
}

double LaneWidth(const DeccaChain& chain, Pattern p)
{
    return p == Red ? chain.RedLaneWidth : p == Green ? chain.GreenLaneWidth : chain.PurpleLaneWidth;
}

// The pattern value back from its group, zone and lane.
double PatternValue(const DeccaPos& pos, Pattern p)
{
    const int32_t group = p == Red ? pos.RedGroup : p == Green ? pos.GreenGroup : pos.PurpleGroup;
    const char zone = p == Red ? pos.RedZone : p == Green ? pos.GreenZone : pos.PurpleZone;
    const double lane = p == Red ? pos.RedLane : p == Green ? pos.GreenLane : pos.PurpleLane;
    const double lanesPerZone = p == Red ? 24.0 : p == Green ? 18.0 : 30.0;
    // Lane numbers start at 0, 30 and 50 in the three patterns, so the start has to come off
    // before the value counts from zero.
    const double offset = p == Red ? 0.0 : p == Green ? 30.0 : 50.0;
    return ((group - 1) * 10 + (zone - 'A')) * lanesPerZone + lane - offset;
}

// The point `metres` beyond `to` on the geodesic from `from` through `to`.
GeoPoint BeyondOnGeodesic(const GeoPoint& from, const GeoPoint& to, double metres)
{
    double nm = 0.0, bearing = 0.0;
    // Solved from `to` back towards `from`, since the bearing is needed at the point where the
    // line is extended. Adding pi below turns it round to lead away from `from`. The distance in
    // `nm` is not used.
    InvPosComputation(&to, &from, &nm, &bearing, 0);
    GeoPoint result;
    DirPosComputation(&to, &result, bearing + std::numbers::pi, metres / 1852.0, 0);
    return result;
}

std::string Texts(const DeccaPos& pos)
{
    return FormatDeccaRed(pos) + "|" + FormatDeccaGreen(pos) + "|" + FormatDeccaPurple(pos);
}

}  // namespace

TEST(DeccaConverterTable, ChainsInIndexOrderStartingOnSkagerrak)
{
    const struct {
        int32_t id;
        // The \xF8 escape in the list below ends by itself because the n after it is not a hex
        // digit. A following letter from a to f would be swallowed into the escape.
        const char* name;
    } expected[] = {{25, "Skagerrak 10B"}, {2, "Bergen 0E"},   {11, "Tr\xF8ndelag 4E"},
                    {24, "Helgeland 9E"},  {7, "Lofoten 3E"}, {19, "Finnmark 7E"}};
    DeccaConverter converter;
    EXPECT_EQ(converter.ChainCount, 6);
    EXPECT_EQ(converter.CurrentChain, &converter.Chains[0]);
    const auto names = converter.ChainNames();
    // Must stop the test on failure, as the loop below indexes six names.
    ASSERT_EQ(names.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(converter.Chains[i].ChainId, expected[i].id);
        EXPECT_EQ(converter.ChainIdAt(static_cast<int>(i)), expected[i].id);
        EXPECT_EQ(names[i], expected[i].name);
    }
    // T, r, the o-slash, ndelag, a space and 4E make 12 bytes; in UTF-8 the name would take 13.
    EXPECT_EQ(names[2].size(), 12u);  // the o-slash is one byte
}

// Degrees, minutes and seconds are held unsigned with the sign apart, so that it covers all three
// parts: 1 14 32.660 with -1 is -1.2424 degrees.
struct StationCase {
    int chain;
    const char* station;
    double latDeg, latMin, latSec;
    double lonDeg, lonMin, lonSec;
    int lonSign;
};

TEST(DeccaConverterTable, StationTextsParseToMapUnits)
{
    const StationCase cases[] = {
        {0, "master", 58, 31, 18.690, 11, 17, 40.050, 1},  {0, "red", 58, 52, 15.291, 9, 36, 25.614, 1},
        {0, "green", 57, 29, 13.979, 11, 57, 14.276, 1},   {0, "purple", 59, 21, 28.987, 12, 10, 46.155, 1},
        {1, "master", 60, 24, 23.674, 5, 0, 34.392, 1},    {1, "red", 62, 11, 15.259, 5, 7, 45.525, 1},
        {1, "green", 60, 2, 54.100, 1, 14, 32.660, -1},    {1, "purple", 58, 47, 14.806, 5, 32, 42.173, 1},
        {2, "master", 63, 19, 58.800, 8, 27, 0.000, 1},    {2, "red", 64, 55, 1.200, 11, 10, 1.200, 1},
        {2, "green", 62, 12, 0.000, 5, 7, 58.800, 1},      {2, "purple", 62, 49, 58.800, 19, 3, 0.000, 1},
        {3, "master", 66, 12, 0.000, 12, 28, 1.200, 1},    {3, "red", 67, 31, 58.800, 12, 7, 58.800, 1},
        {3, "green", 64, 55, 1.200, 11, 10, 1.200, 1},     {3, "purple", 66, 16, 58.800, 14, 10, 1.200, 1},
        {4, "master", 69, 8, 45, 16, 1, 53, 1},            {4, "red", 70, 14, 51, 19, 30, 5, 1},
        {4, "green", 67, 31, 44, 12, 9, 30, 1},            {4, "purple", 68, 27, 57, 17, 6, 2, 1},
        {5, "master", 70, 23, 28, 25, 30, 14, 1},          {5, "red", 69, 41, 19, 30, 3, 14, 1},
        {5, "green", 70, 6, 20, 20, 7, 7, 1},              {5, "purple", 71, 9, 36, 25, 45, 21, 1},
    };
    DeccaConverter converter;
    for (const StationCase& c : cases) {
        const DeccaChain& chain = converter.Chains[static_cast<std::size_t>(c.chain)];
        // Held as std::string so that == compares the text and not the pointers. A name other than
        // master, red or green falls through to purple, so new rows must spell it exactly.
        const std::string station = c.station;
        SCOPED_TRACE(chain.Name + " " + station);
        const GeoPoint& pos = station == "master" ? chain.MasterPos
                              : station == "red"  ? chain.RedPos
                              : station == "green" ? chain.GreenPos
                                                   : chain.PurplePos;
        const double lat = c.latDeg + c.latMin / 60.0 + c.latSec / 3600.0;
        const double lon = c.lonSign * (c.lonDeg + c.lonMin / 60.0 + c.lonSec / 3600.0);
        // Within a few map units (a few centimetres) of the exact value.
        EXPECT_NEAR(pos.x, deg2nrm(lon), 3.0);
        EXPECT_NEAR(pos.y, deg2nrm(lat), 3.0);
    }
    // Pins west as negative x without going through deg2nrm, which the comparison above uses on
    // both signs.
    EXPECT_LT(converter.Chains[1].GreenPos.x, 0);
}

// Red, green and purple slaves radiate 8f, 9f and 5f of one fundamental f, so one zone (24 red,
// 18 green or 30 purple lanes) is the same c/f of path difference in all three patterns. The
// fundamental is taken from the green frequency; the table's frequencies carry one decimal, so each
// must lie within 0.06 Hz of its multiple.
//
// Known deviations (the table's value is kept; the converter's lane width follows from it):
//   Skagerrak 10B red 114533.0 Hz; green 128850.0 and purple 71583.3 give f = 14316.667 Hz and
//     8f = 114533.333 Hz, 0.333 Hz higher.
//   Helgeland 9E red 114413.5 Hz; green 128715.0 and purple 71508.3 give f = 14301.667 Hz and
//     8f = 114413.333 Hz, 0.167 Hz lower.
TEST(DeccaConverterTable, PatternFrequenciesShareOneFundamental)
{
    const struct {
        int chain;
        double redHz, greenHz, purpleHz;
        // Skips only the comparison of red with the green fundamental. Red is still held to its
        // own table value, and nothing fails if the flag stays set after the table value changes.
        bool redKnownDeviation;
    } cases[] = {
        {0, 114533.0, 128850.0, 71583.3, true},   {1, 112260.0, 126292.5, 70162.5, false},
        {2, 113220.0, 127372.5, 70762.5, false},  {3, 114413.5, 128715.0, 71508.3, true},
        {4, 112980.0, 127102.5, 70612.5, false},  {5, 113940.0, 128182.5, 71212.5, false},
    };
    DeccaConverter converter;
    for (const auto& c : cases) {
        const DeccaChain& chain = converter.Chains[static_cast<std::size_t>(c.chain)];
        SCOPED_TRACE(chain.Name);
        // One zone of path difference per pattern, and the fundamental it implies.
        const double fRed = kC / (24.0 * chain.RedLaneWidth);
        const double fGreen = kC / (18.0 * chain.GreenLaneWidth);
        const double fPurple = kC / (30.0 * chain.PurpleLaneWidth);
        EXPECT_NEAR(9.0 * fGreen, c.greenHz, 1e-6);
        EXPECT_NEAR(5.0 * fPurple, c.purpleHz, 1e-6);
        EXPECT_NEAR(5.0 * fGreen, c.purpleHz, 0.06);
        EXPECT_NEAR(8.0 * fRed, c.redHz, 1e-6);
        if (!c.redKnownDeviation) {
            EXPECT_NEAR(8.0 * fGreen, c.redHz, 0.06);
        }
    }
}

TEST(DeccaConverterCompute, PatternValuesRunFromZeroAtTheMasterToTwiceTheBaselineAtTheSlave)
{
    DeccaConverter converter;
    for (int c = 0; c < 6; ++c) {
        ASSERT_TRUE(converter.SelectChainIndex(c));
        const DeccaChain& chain = converter.Chains[static_cast<std::size_t>(c)];
        SCOPED_TRACE(chain.Name);
        const DeccaPos atMaster = converter.ComputePos(chain.MasterPos.x, chain.MasterPos.y);
        EXPECT_EQ(Texts(atMaster), "  1A 00.00  |  1A 30.00  |  1A 50.00  ");
        for (Pattern p : {Red, Green, Purple}) {
            // The enum prints as a number: 0 red, 1 green, 2 purple.
            SCOPED_TRACE(p);
            // With a baseline of zero the slave check below would compare 0 with 0 and prove
            // nothing.
            EXPECT_GT(Baseline(chain, p), 50e3);
            const GeoPoint& slave = SlavePos(chain, p);
            const DeccaPos atSlave = converter.ComputePos(slave.x, slave.y);
            // Both ends fit (distance to master - distance to slave + baseline) / lane width: 0 -
            // b + b at the master, b - 0 + b at the slave.
            EXPECT_NEAR(PatternValue(atSlave, p), 2.0 * Baseline(chain, p) / LaneWidth(chain, p), 1e-6);
            // Beyond the master the read-out stays at zero rather than slipping into the zone before.
            const GeoPoint beyond = BeyondOnGeodesic(slave, chain.MasterPos, 20e3);
            const DeccaPos there = converter.ComputePos(beyond.x, beyond.y);
            EXPECT_NEAR(PatternValue(there, p), 0.0, 1e-4);
            // A tiny negative rounding error would pass the tolerance above yet read as 0J 23.99
            // or so, hence the separate strict bound.
            EXPECT_GE(PatternValue(there, p), 0.0);
        }
    }
}

TEST(DeccaConverterCompute, StoresPositionAndResult)
{
    DeccaConverter converter;
    const int32_t lon = deg2nrm(10.5), lat = deg2nrm(58.2);
    const DeccaPos pos = converter.ComputePos(lon, lat);
    EXPECT_EQ(converter.Position, (GeoPoint{lon, lat}));
    EXPECT_EQ(Texts(converter.LastPos), Texts(pos));
    // Shows that a real position was computed; otherwise the equality above could hold between two
    // zero read-outs.
    EXPECT_NE(Texts(pos), "  1A 00.00  |  1A 30.00  |  1A 50.00  ");
}

struct SplitCase {
    double red, green, purple;
    const char* texts;
};

TEST(DeccaConverterSplit, ZonesAndLanesOfPatternValues)
{
    // Zones are floored before groups. Red 239.5 is zone 9 with 23.5 left, so 1J; 240 is zone 10,
    // so 2A. Red -240.5 floors to zone -11, which is group -1, letter J, with -240.5 + 264 = 23.50
    // left.
    const SplitCase cases[] = {
        {0.0, 0.0, 0.0, "  1A 00.00  |  1A 30.00  |  1A 50.00  "},
        // Floor of a negative fraction is -1: the zone before A of group 1.
        {-0.2, -0.2, -0.2, "  0J 23.80  |  0J 47.80  |  0J 79.80  "},
        {24.0, 18.0, 30.0, "  1B 00.00  |  1B 30.00  |  1B 50.00  "},
        {239.5, 179.5, 299.5, "  1J 23.50  |  1J 47.50  |  1J 79.50  "},
        {240.0, 180.0, 300.0, "  2A 00.00  |  2A 30.00  |  2A 50.00  "},
        {100.25, 40.75, 61.0, "  1E 04.25  |  1C 34.75  |  1C 51.00  "},
        {-240.5, -181.0, -300.5, "  -1J 23.50  |  -1J 47.00  |  -1J 79.50  "},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.texts);
        EXPECT_EQ(Texts(DeccaConverter::SplitLanes(c.red, c.green, c.purple)), c.texts);
    }
}

TEST(DeccaConverterSplit, UnrepresentableValuesReadAsZero)
{
    const double inf = std::numeric_limits<double>::infinity();
    // 1e300 is finite but its group does not fit an int32_t, and converting such a double to an
    // integer is undefined in C++, so a test for NaN and infinity alone would not do.
    for (double v : {std::numeric_limits<double>::quiet_NaN(), inf, -inf, 1e300, -1e300})
        EXPECT_EQ(Texts(DeccaConverter::SplitLanes(v, v, v)), "  1A 00.00  |  1A 30.00  |  1A 50.00  ");
}

TEST(DeccaConverterSelection, ChainById)
{
    DeccaConverter converter;
    EXPECT_TRUE(converter.SelectChain(7));
    EXPECT_EQ(converter.CurrentChain, &converter.Chains[4]);
    EXPECT_TRUE(converter.SelectChain(25));
    EXPECT_EQ(converter.CurrentChain, &converter.Chains[0]);
    // 0 and 3 are valid indexes but not ids in the table, so a mix-up of the two would show here.
    for (int32_t id : {0, 3, -1, 99, INT_MIN}) {
        SCOPED_TRACE(id);
        // Selected afresh each round, so the null pointer must come from the failed call and not
        // from the round before.
        ASSERT_TRUE(converter.SelectChain(2));
        EXPECT_FALSE(converter.SelectChain(id));
        EXPECT_EQ(converter.CurrentChain, nullptr);
    }
}

// Without a chain the read-out shows zone A of group 1 at the start of each pattern, wherever the
// position.
TEST(DeccaConverterSelection, NoChainGivesTheZeroReadout)
{
    DeccaConverter converter;
    // Needed because a new converter starts with the first chain selected; the failed selection is
    // what clears it.
    ASSERT_FALSE(converter.SelectChain(42));
    for (double lon : {5.0, 11.3, -20.0}) {
        const DeccaPos pos = converter.ComputePos(deg2nrm(lon), deg2nrm(60.0));
        EXPECT_EQ(Texts(pos), "  1A 00.00  |  1A 30.00  |  1A 50.00  ");
    }
}

TEST(DeccaConverterSelection, IndexOutsideTheListSelectsNoChain)
{
    DeccaConverter converter;
    EXPECT_TRUE(converter.SelectChainIndex(5));
    EXPECT_EQ(converter.CurrentChain, &converter.Chains[5]);
    for (int index : {6, -1, 7, 1000, INT_MAX, INT_MIN}) {
        SCOPED_TRACE(index);
        ASSERT_TRUE(converter.SelectChainIndex(1));
        EXPECT_FALSE(converter.SelectChainIndex(index));
        EXPECT_EQ(converter.CurrentChain, nullptr);
        // -1 is no chain's id, so handing this result to SelectChain selects nothing.
        EXPECT_EQ(converter.ChainIdAt(index), -1);
        EXPECT_EQ(Texts(converter.ComputePos(deg2nrm(5.0), deg2nrm(60.0))),
                  "  1A 00.00  |  1A 30.00  |  1A 50.00  ");
    }
}

TEST(DeccaConverterCorrections, AddedToThePatternValuesOfTheirChainOnly)
{
    DeccaConverter converter;
    const DeccaChain& bergen = converter.Chains[1];
    ASSERT_TRUE(converter.SelectChain(2));
    const int32_t lon = deg2nrm(4.5), lat = deg2nrm(60.8);
    const DeccaPos plain = converter.ComputePos(lon, lat);

    // Applies to the chain already selected, without selecting it again.
    converter.SetCorrections(2, 0.50, -0.25, 1.0);  // settings 50, -25, 100 hundredths
    const DeccaPos corrected = converter.ComputePos(lon, lat);
    // Differences are taken on whole pattern values because a correction can carry into the next
    // zone: red 23.80 plus 0.50 reads 00.30 one letter on.
    EXPECT_NEAR(PatternValue(corrected, Red) - PatternValue(plain, Red), 0.50, 1e-9);
    EXPECT_NEAR(PatternValue(corrected, Green) - PatternValue(plain, Green), -0.25, 1e-9);
    EXPECT_NEAR(PatternValue(corrected, Purple) - PatternValue(plain, Purple), 1.0, 1e-9);
    EXPECT_DOUBLE_EQ(bergen.RedCorrection, 0.50);

    // Another chain's id, an unknown id and values that are not numbers leave Bergen alone.
    converter.SetCorrections(7, 3.0, 3.0, 3.0);
    converter.SetCorrections(99, 3.0, 3.0, 3.0);
    // The valid zeros matter: a call applied in part would reset green here, or red in the next
    // call, and change the read-out.
    converter.SetCorrections(2, std::numeric_limits<double>::quiet_NaN(), 0.0, 0.0);
    converter.SetCorrections(2, 0.0, std::numeric_limits<double>::infinity(), 0.0);
    EXPECT_EQ(Texts(converter.ComputePos(lon, lat)), Texts(corrected));
    // The correction for id 7 did arrive, though that chain was not the selected one.
    EXPECT_DOUBLE_EQ(converter.Chains[4].RedCorrection, 3.0);
}

TEST(DeccaConverterCorrections, NegativeCorrectionBeyondTheMasterReadsTheZoneBefore)
{
    DeccaConverter converter;
    const DeccaChain& chain = converter.Chains[0];
    converter.SetCorrections(25, -0.2, 0.0, 0.0);
    // Beyond the master the uncorrected red value is zero, so the correction alone decides the
    // read-out: -0.2 floors to zone -1, which is group 0, letter J, lane 24 - 0.2 = 23.80. The
    // hold at zero therefore acts before the correction is added, not after.
    const GeoPoint beyond = BeyondOnGeodesic(chain.RedPos, chain.MasterPos, 30e3);
    const DeccaPos pos = converter.ComputePos(beyond.x, beyond.y);
    EXPECT_EQ(pos.RedGroup, 0);
    EXPECT_EQ(pos.RedZone, 'J');
    EXPECT_NEAR(pos.RedLane, 23.80, 1e-4);
    EXPECT_EQ(FormatDeccaRed(pos), "  0J 23.80  ");
}
