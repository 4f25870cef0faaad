// What the display list makes of marks: a light of several sectors at one point, buoys of three
// colour bands, and texts and symbols that would cover each other once zoomed out.
#include "platform/chartengine/ChartDatabase.h"
#include "platform/chartengine/Presentation.h"

#include "DisplayListSupport.h"
#include "LoneCells.h"
#include "MarkCells.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

class MarksDisplay : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(WriteCells(temp.Path() / "Charts" / "Marks", {MarkCell()}, &error)) << error;
        ASSERT_EQ(GeoDatabase::Open({temp.Path() / "Charts", ""}, "Marks", &database), S_OK);
    }
    DisplayList Build(const LonLat& at, int32_t scale, bool lightDescriptions = true)
    {
        DisplayParameters p;
        p.Set(9, lightDescriptions ? 1 : 0);
        return BuildDisplayListAround(database, at, scale, p);
    }
    static std::vector<std::string> Texts(const DisplayList& list, TextKind kind)
    {
        std::vector<std::string> out;
        for (const DlText& t : list.texts)
            if (t.kind == kind)
                out.push_back(list.strings[t.text]);
        return out;
    }
    static std::vector<DlSymbol> Symbols(const DisplayList& list, SymbolId id)
    {
        std::vector<DlSymbol> out;
        for (const DisplayLayer& l : list.layers)
            for (const DlSymbol& s : l.symbols)
                if (s.symbol == id)
                    out.push_back(s);
        return out;
    }
    TempFolder temp;
    std::shared_ptr<GeoDatabase> database;
    const MarkPlaces places;
};

// Four records W, R, W, R of one Fl 5s light: one description with both colours, the two limits
// of each sector as legs from the light and an arc in the sector's colour, and no flare.
TEST_F(MarksDisplay, ASectoredLightShowsItsSectorsAndOneDescription)
{
    const DisplayList list = Build(places.sectorLight, 8000);
    EXPECT_EQ(Texts(list, TextKind::LightDescription), std::vector<std::string>{"Fl WR 5s"});
    EXPECT_TRUE(Symbols(list, SymbolId::LightFlare).empty());
    // The view is centred on the light: device (0, 0). Legs start there; each points away from
    // the sea it is seen from (a limit of 090 runs west from the light).
    std::map<int, int> legsByDirection;  // degrees clockwise from up -> count
    std::map<uint8_t, int> arcsByColour;
    for (const DisplayLayer& l : list.layers)
        for (const DlLine& line : l.lines) {
            ASSERT_GE(line.partCount, 1u);
            const DlPart& part = list.parts[line.firstPart];
            const DlPoint a = list.points[part.first], b = list.points[part.first + part.count - 1];
            if (line.style == LineStyle::Dash && line.colour == kColourChartBlack && std::hypot(a.x, a.y) < 1) {
                const int bearing = static_cast<int>(std::lround(std::atan2(b.x, b.y) * 180 / M_PI + 360)) % 360;
                ++legsByDirection[bearing];
            } else if (line.colour == kColourLightRed || line.colour == kColourLightWhite) {
                ++arcsByColour[line.colour];
                EXPECT_NEAR(std::hypot(a.x, a.y), std::hypot(b.x, b.y), 1.0) << "an arc round the light";
            }
        }
    EXPECT_EQ(legsByDirection, (std::map<int, int>{{270, 1}, {330, 2}, {30, 2}, {90, 2}, {150, 1}}));
    EXPECT_EQ(arcsByColour, (std::map<uint8_t, int>{{kColourLightRed, 2}, {kColourLightWhite, 2}}));
}

// COLOUR lists of three with horizontal bands keep all three, in order from the top.
TEST_F(MarksDisplay, BuoysKeepEveryColourBand)
{
    struct Case {
        const char* what;
        LonLat at;
        std::vector<uint8_t> bands;
    };
    const Case cases[] = {
        {"junction", places.junctionBuoy, {kColourBuoyGreen, kColourBuoyRed, kColourBuoyGreen}},
        {"isolated danger", places.isolatedDanger, {kColourBuoyBlack, kColourBuoyRed, kColourBuoyBlack}},
        {"west cardinal", places.westCardinal, {kColourBuoyYellow, kColourBuoyBlack, kColourBuoyYellow}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DisplayList list = Build(c.at, 4000);
        const std::vector<DlSymbol> buoys = Symbols(list, SymbolId::BuoyPillar);
        const DlSymbol* here = nullptr;
        for (const DlSymbol& s : buoys)
            if (std::hypot(s.at.x, s.at.y) < 1)
                here = &s;
        ASSERT_NE(here, nullptr);
        EXPECT_EQ(here->pattern, 1);
        EXPECT_EQ(std::vector<uint8_t>(here->bands, here->bands + here->bandCount), c.bands);
    }
}

// Zoomed out, six names, their landmarks, a rock, a buoy and a light fall on one spot: the rock,
// the buoy and the light stay, the rest that would cover them or each other is left out. Zoomed in,
// all show.
TEST_F(MarksDisplay, WhatWouldCoverSomethingMoreImportantIsLeftOut)
{
    auto clashNames = [&](const DisplayList& list) {
        size_t n = 0;
        for (const std::string& t : Texts(list, TextKind::Name))
            n += t.rfind("Clash ", 0) == 0;
        return n;
    };
    const DisplayList near = Build(places.crowd, 2000);
    EXPECT_EQ(clashNames(near), 6u);
    const DisplayList far = Build(places.crowd, 30000);
    EXPECT_LE(clashNames(far), 1u);
    EXPECT_EQ(Symbols(far, SymbolId::IsolatedDanger).size(), 1u) << "dangers are never left out";
    EXPECT_EQ(Symbols(far, SymbolId::LightFlare).size(), 1u) << "lights are never left out";
    EXPECT_EQ(Symbols(far, SymbolId::BuoyCan).size(), 1u) << "buoys are never left out";
    EXPECT_LE(Symbols(far, SymbolId::LandmarkTower).size(), 1u);
}

}  // namespace
