#include "navinput/LoranConverter.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <numbers>
#include <string>

namespace {

constexpr const char* kSlotNames = "VWXYZ";

// Metres per nautical mile as the converter reckons distances.
constexpr double kConverterMetresPerNm = static_cast<double>(1851.8518f);

double BearingRad(const GeoPoint& from, const GeoPoint& to)
{
    double nm = 0.0, bearing = 0.0;
    InvPosComputation(&from, &to, &nm, &bearing, 0);
    return bearing;
}

// The point `metres` beyond `to` on the geodesic from `from` through `to`.
GeoPoint BeyondOnGeodesic(const GeoPoint& from, const GeoPoint& to, double metres)
{
    GeoPoint result;
    DirPosComputation(&to, &result, BearingRad(to, from) + std::numbers::pi, metres / 1852.0, 0);
    return result;
}

GeoPoint Midpoint(const GeoPoint& a, const GeoPoint& b)
{
    double nm = 0.0, bearing = 0.0;
    InvPosComputation(&a, &b, &nm, &bearing, 0);
    GeoPoint result;
    DirPosComputation(&a, &result, bearing, nm / 2.0, 0);
    return result;
}

double EmissionDelay(const LoranTransmitter& t)
{
    return t.CodingDelay + t.EmissionMinusCoding;
}

std::string SlotLabel(int chain, int slot)
{
    return "chain " + std::to_string(chain) + " secondary " + kSlotNames[slot];
}

}  // namespace

struct ChainCase {
    int index;
    int32_t gri;
    const char* name;
    const char* master;
    const char* slots;  // designators of the secondaries present
};

TEST(LoranConverterTable, ChainsInIndexOrderWithTheirSecondaries)
{
    const ChainCase cases[] = {
        {0, 5930, "CANADIAN EAST COAST CHAIN", "Caribou, ME", "XYZ"},
        {1, 5990, "CANADIAN WEST COAST CHAIN", "Williams Lake, Canada", "XYZ"},
        {2, 7930, "LABRADOR SEA CHAIN", "Fox Harbour, Canada", "WX"},
        {3, 7960, "GULF OF ALASKA CHAIN", "Tok, AK", "XYZ"},
        {4, 7970, "NORWEGIAN SEA CHAIN", "Ejde, Denmark", "WXYZ"},
        {5, 7980, "SOUTHEAST U.S. CHAIN", "Malone, FL", "WXYZ"},
        {6, 7990, "MEDITERRANEAN CHAIN", "Sellia Marina, Italy", "XYZ"},
        {7, 8290, "NORTH CENTRAL U.S. CHAIN", "Havre, MT", "WXY"},
        {8, 8970, "GREAT LAKES CHAIN", "Dana, IN", "WXYZ"},
        {9, 9610, "SOUTH CENTRAL U.S. CHAIN", "Boise City, OK", "VWXYZ"},
        {10, 9940, "U.S. WEST COAST CHAIN", "Fallon, NV", "WXY"},
        {11, 9960, "NORTHEAST U.S. CHAIN", "Seneca, NY", "WXYZ"},
        {12, 9970, "NORTHWEST PACIFIC CHAIN", "Iwo Jima, Japan", "WXYZ"},
        {13, 9980, "ICELANDIC CHAIN", "Sandur, Iceland", "WX"},
        {14, 9990, "NORTH PACIFIC CHAIN", "Saint Paul, AK", "XYZ"},
    };
    LoranConverter converter;
    const auto names = converter.ChainNames();
    ASSERT_EQ(names.size(), 15u);
    for (const ChainCase& c : cases) {
        SCOPED_TRACE(c.name);
        const LoranChain& chain = converter.Chains[static_cast<std::size_t>(c.index)];
        EXPECT_EQ(chain.Gri, c.gri);
        EXPECT_EQ(chain.Name, c.name);
        EXPECT_EQ(names[static_cast<std::size_t>(c.index)], c.name);
        EXPECT_EQ(chain.MasterName, c.master);
        std::string present;
        for (int s = 0; s < kLoranSecondaryCount; ++s)
            if (chain.Secondaries[static_cast<std::size_t>(s)].Present)
                present += kSlotNames[s];
        EXPECT_EQ(present, c.slots);
    }
}

TEST(LoranConverterTable, StartsOnTheNorwegianSeaChainAtRest)
{
    LoranConverter converter;
    ASSERT_NE(converter.CurrentChain, nullptr);
    EXPECT_EQ(converter.CurrentChain, &converter.Chains[4]);
    EXPECT_EQ(converter.ChainIndex(), 4);
    EXPECT_EQ(converter.Position, (GeoPoint{0, 0}));
    for (double td : converter.Tds)
        EXPECT_EQ(td, 0.0);
}

TEST(LoranConverterTable, StationDataAsStoredForBoe)
{
    LoranConverter converter;
    const LoranTransmitter& boe = converter.Chains[4].Secondaries[2];
    EXPECT_EQ(boe.Name, std::string("B\xF8, Norway"));
    EXPECT_EQ(boe.Name.size(), 10u);  // one byte for the o-slash, not a UTF-8 pair
    EXPECT_EQ(boe.CodingDelay, 11000);
    EXPECT_NEAR(boe.EmissionMinusCoding, 4048.10, 1e-9);
    EXPECT_DOUBLE_EQ(EmissionDelay(boe), 15048.10);
    // East and north positive, longitude first.
    EXPECT_EQ(boe.Pos, (GeoPoint{deg2nrm(14.46320944), deg2nrm(68.6350575)}));
    EXPECT_EQ(converter.Chains[4].MasterPos, (GeoPoint{deg2nrm(-7.073884444), deg2nrm(62.29992028)}));
}

// Beyond the secondary on the baseline extension both signals share the path from the secondary
// on, so the time difference there is the coding delay alone - exactly when the emission delay is
// the coding delay plus the baseline travel time at the converter's propagation speed. This checks
// every emission delay of the table against the station positions; all but two agree within 0.21 us.
//
// Known deviations, kept as the table gives them (travel times at n/c plus the phase slope over the
// WGS-84 geodesic baseline, at the converter's metres per nautical mile):
//   GULF OF ALASKA Z, Port Clarence: emission delay 47932.52 us with coding delay 45000 us; the
//     1177.9 km baseline takes 3932.58 us, so 45000 + 3932.58 = 48932.58 us, 1000.06 us more.
//     A coding delay of 44000 us would fit the emission delay within 0.06 us.
//   NORTH PACIFIC X, Attu Island: emission delay 14848.23 us with coding delay 11000 us; the
//     1160.7 km baseline takes 3875.31 us, so 11000 + 3875.31 = 14875.31 us, 27.08 us more.
TEST(LoranConverterTable, EmissionDelaysMatchCodingDelayPlusBaselineTravel)
{
    struct Deviation {
        int chain;
        int slot;
        double emissionDelay;
        int32_t codingDelay;
    };
    const Deviation kKnownDeviations[] = {{3, 4, 47932.52, 45000}, {14, 2, 14848.23, 11000}};
    LoranConverter converter;
    int checked = 0;
    for (int c = 0; c < LoranConverter::kChainCount; ++c) {
        ASSERT_TRUE(converter.SelectChain(c));
        const LoranChain& chain = converter.Chains[static_cast<std::size_t>(c)];
        for (int s = 0; s < kLoranSecondaryCount; ++s) {
            const LoranTransmitter& secondary = chain.Secondaries[static_cast<std::size_t>(s)];
            if (!secondary.Present)
                continue;
            SCOPED_TRACE(SlotLabel(c, s) + " " + secondary.Name);
            ++checked;
            const Deviation* known = nullptr;
            for (const Deviation& d : kKnownDeviations)
                if (d.chain == c && d.slot == s)
                    known = &d;
            if (known) {
                EXPECT_DOUBLE_EQ(EmissionDelay(secondary), known->emissionDelay);
                EXPECT_EQ(secondary.CodingDelay, known->codingDelay);
                continue;
            }
            const GeoPoint p = BeyondOnGeodesic(chain.MasterPos, secondary.Pos, 1000e3);
            EXPECT_NEAR(converter.ComputeTds(p.x, p.y)[static_cast<std::size_t>(s)], secondary.CodingDelay, 2.0);
        }
    }
    EXPECT_EQ(checked, 50);
}

TEST(LoranConverterCompute, EquidistantPointGivesTheEmissionDelay)
{
    LoranConverter converter;
    for (int c : {0, 4, 9, 12, 14}) {
        ASSERT_TRUE(converter.SelectChain(c));
        const LoranChain& chain = converter.Chains[static_cast<std::size_t>(c)];
        for (int s = 0; s < kLoranSecondaryCount; ++s) {
            const LoranTransmitter& secondary = chain.Secondaries[static_cast<std::size_t>(s)];
            if (!secondary.Present)
                continue;
            SCOPED_TRACE(SlotLabel(c, s));
            const GeoPoint mid = Midpoint(chain.MasterPos, secondary.Pos);
            // A map unit is about 9 mm, some 3e-5 microseconds of path.
            EXPECT_NEAR(converter.ComputeTds(mid.x, mid.y)[static_cast<std::size_t>(s)], EmissionDelay(secondary),
                        1e-3);
        }
    }
}

TEST(LoranConverterCompute, FarFieldFollowsPropagationModel)
{
    // Two points far out on the extensions of the Ejde - Bo baseline: the difference of their time
    // differences is twice the baseline at n/c plus the phase slope, less the inverse-distance term.
    LoranConverter converter;
    const LoranChain& chain = converter.Chains[4];
    const LoranTransmitter& boe = chain.Secondaries[2];
    double baselineNm = 0.0;
    InvPosComputation(&chain.MasterPos, &boe.Pos, &baselineNm, nullptr, 0);
    const double b = baselineNm * kConverterMetresPerNm;
    const double d = 500e3;
    const GeoPoint beyondMaster = BeyondOnGeodesic(boe.Pos, chain.MasterPos, d);
    const GeoPoint beyondSecondary = BeyondOnGeodesic(chain.MasterPos, boe.Pos, d);
    const double tdNearMaster = converter.ComputeTds(beyondMaster.x, beyondMaster.y)[2];
    const double tdNearSecondary = converter.ComputeTds(beyondSecondary.x, beyondSecondary.y)[2];
    const double perMetre = 1.000338 / 299.792458 + 2.15475e-06;
    const double inverse = 38673.4 * (1.0 / d - 1.0 / (d + b));
    EXPECT_NEAR(tdNearMaster, EmissionDelay(boe) + b * perMetre - inverse, 0.01);
    EXPECT_NEAR(tdNearSecondary, EmissionDelay(boe) - b * perMetre + inverse, 0.01);
}

TEST(LoranConverterCompute, StoresPositionAndResultAndZeroForAbsentSecondaries)
{
    LoranConverter converter;
    for (int c : {2, 13}) {
        ASSERT_TRUE(converter.SelectChain(c));
        const int32_t lon = deg2nrm(-40.0), lat = deg2nrm(58.0);
        const LoranTds tds = converter.ComputeTds(lon, lat);
        EXPECT_EQ(converter.Position, (GeoPoint{lon, lat}));
        EXPECT_EQ(converter.Tds, tds);
        EXPECT_EQ(tds[0], 0.0);
        EXPECT_GT(tds[1], 11000.0);
        EXPECT_GT(tds[2], 11000.0);
        EXPECT_EQ(tds[3], 0.0);
        EXPECT_EQ(tds[4], 0.0);
    }
    // The only chain with a V secondary.
    ASSERT_TRUE(converter.SelectChain(9));
    const LoranTds tds = converter.ComputeTds(deg2nrm(-100.0), deg2nrm(35.0));
    for (double td : tds)
        EXPECT_GT(td, 11000.0);
}

TEST(LoranConverterSelection, IndexOutsideTheTableKeepsTheChainInUse)
{
    LoranConverter converter;
    ASSERT_TRUE(converter.SelectChain(11));
    const LoranTds before = converter.ComputeTds(deg2nrm(-72.0), deg2nrm(40.0));
    for (int index : {15, -1, 16, 1000, INT_MAX, INT_MIN}) {
        SCOPED_TRACE(index);
        EXPECT_FALSE(converter.SelectChain(index));
        EXPECT_EQ(converter.CurrentChain, &converter.Chains[11]);
        EXPECT_EQ(converter.ComputeTds(deg2nrm(-72.0), deg2nrm(40.0)), before);
    }
    EXPECT_TRUE(converter.SelectChain(0));
    EXPECT_EQ(converter.ChainIndex(), 0);
    EXPECT_TRUE(converter.SelectChain(14));
    EXPECT_EQ(converter.CurrentChain, &converter.Chains[14]);
}

// On a station the inverse-distance term would divide by zero. There the converter gives what a
// receiver at the station reads: the value the far field tends to along that baseline extension.
TEST(LoranConverterCompute, PositionOnAStationGivesTheBaselineExtensionValue)
{
    LoranConverter converter;
    for (int c : {4, 9, 12}) {
        ASSERT_TRUE(converter.SelectChain(c));
        const LoranChain& chain = converter.Chains[static_cast<std::size_t>(c)];
        const LoranTds atMaster = converter.ComputeTds(chain.MasterPos.x, chain.MasterPos.y);
        for (int s = 0; s < kLoranSecondaryCount; ++s) {
            const LoranTransmitter& secondary = chain.Secondaries[static_cast<std::size_t>(s)];
            const auto slot = static_cast<std::size_t>(s);
            SCOPED_TRACE(SlotLabel(c, s));
            if (!secondary.Present) {
                EXPECT_EQ(atMaster[slot], 0.0);
                continue;
            }
            ASSERT_TRUE(std::isfinite(atMaster[slot]));
            const GeoPoint farBeyondMaster = BeyondOnGeodesic(secondary.Pos, chain.MasterPos, 3000e3);
            EXPECT_NEAR(atMaster[slot], converter.ComputeTds(farBeyondMaster.x, farBeyondMaster.y)[slot], 0.05);

            const LoranTds atSecondary = converter.ComputeTds(secondary.Pos.x, secondary.Pos.y);
            ASSERT_TRUE(std::isfinite(atSecondary[slot]));
            const GeoPoint farBeyondSecondary = BeyondOnGeodesic(chain.MasterPos, secondary.Pos, 3000e3);
            EXPECT_NEAR(atSecondary[slot], converter.ComputeTds(farBeyondSecondary.x, farBeyondSecondary.y)[slot],
                        0.05);
        }
    }
}
