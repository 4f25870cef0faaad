#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "chart/ChartLights.h"
#include "chart/MapManager.h"
#include "chart/MapView.h"
#include "chart/Registry.h"
#include "core/SetupImage.h"
#include "core/StartupState.h"
#include "platform/chartengine/tools/DemoCells.h"

namespace {

constexpr double kTick = 0.2;  // seconds per pattern step

// What a light shows over one turn of its pattern: the lit and dark runs, counted around the turn.
struct TRhythm {
    double cycle = 0;                 // seconds
    std::vector<double> flashes;      // lit runs, seconds
    std::vector<double> eclipses;     // dark runs
    double Lit() const { return Sum(flashes); }
    double Dark() const { return Sum(eclipses); }
    static double Sum(const std::vector<double>& v)
    {
        double s = 0;
        for (double x : v) s += x;
        return s;
    }
};

TRhythm RhythmOf(const TChartLight& light)
{
    TRhythm r;
    const int n = LightPatternLength(light.PeriodClass);
    if (n == 0) return r;
    r.cycle = n * kTick;
    std::vector<bool> on(static_cast<size_t>(n));
    for (int p = 0; p < n; ++p) on[static_cast<size_t>(p)] = LightOnAt(light.PeriodClass, p, light.Mask);
    // Start at a change so that a run crossing the end of the pattern is counted once.
    int start = 0;
    while (start < n && on[static_cast<size_t>(start)] == on[static_cast<size_t>((start + n - 1) % n)]) ++start;
    if (start == n) {
        (on[0] ? r.flashes : r.eclipses).push_back(r.cycle);
        return r;
    }
    int length = 0;
    for (int k = 0; k < n; ++k) {
        const int p = (start + k) % n;
        ++length;
        const int next = (p + 1) % n;
        if (k == n - 1 || on[static_cast<size_t>(next)] != on[static_cast<size_t>(p)]) {
            (on[static_cast<size_t>(p)] ? r.flashes : r.eclipses).push_back(length * kTick);
            length = 0;
        }
    }
    return r;
}

TChartLight Light(int character, std::optional<double> period, std::optional<std::string> group = std::nullopt)
{
    TLightAttributes a;
    a.Character = character;
    a.Period = period;
    a.Group = std::move(group);
    a.Colour = 1;
    return MakeChartLight(a);
}

enum class TKind { Flashing, LongFlashing, Quick, VeryQuick, Occulting, Isophase };

struct TCharacterCase {
    const char* name;
    int character;
    std::optional<double> period;
    std::optional<std::string> group;
    TKind kind;
    int count;  // flashes (flashing kinds) or eclipses (occulting) in one period
};

}  // namespace

// Each common character blinks, over one period of its pattern, as its definition says: the
// number of flashes or eclipses, light shorter than dark for flashes, longer for occulting, equal
// for isophase, a long flash of 2 s and more, the quick and very quick flash rates per minute, and
// a pattern that lasts the light's period.
TEST(ChartLightCharacters, OnePeriodFollowsTheCharactersDefinition)
{
    const TCharacterCase cases[] = {
        {"Fl 5s", 2, 5.0, std::nullopt, TKind::Flashing, 1},
        {"Fl 2s", 2, 2.0, std::nullopt, TKind::Flashing, 1},
        {"LFl 12s", 3, 12.0, std::nullopt, TKind::LongFlashing, 1},
        {"Oc 6s", 8, 6.0, std::nullopt, TKind::Occulting, 1},
        {"Oc 4s", 8, 4.0, std::nullopt, TKind::Occulting, 1},
        {"Iso 4s", 7, 4.0, std::nullopt, TKind::Isophase, 1},
        {"Iso 8s", 7, 8.0, std::nullopt, TKind::Isophase, 1},
        {"Q", 4, std::nullopt, std::nullopt, TKind::Quick, 0},
        {"VQ", 5, std::nullopt, std::nullopt, TKind::VeryQuick, 0},
        {"Fl(2) 6s", 2, 6.0, "(2)", TKind::Flashing, 2},
        {"Fl(3) 10s", 2, 10.0, "(3)", TKind::Flashing, 3},
        {"Fl(4) 12s", 2, 12.0, "(4)", TKind::Flashing, 4},
        {"Oc(2) 8s", 8, 8.0, "(2)", TKind::Occulting, 2},
        {"Oc(3) 12s", 8, 12.0, "(3)", TKind::Occulting, 3},
    };
    for (const TCharacterCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TChartLight light = Light(c.character, c.period, c.group);
        ASSERT_LT(light.PeriodClass, kNoBlinkClass);
        const TRhythm r = RhythmOf(light);
        if (c.period) {
            EXPECT_NEAR(r.cycle, *c.period, 1e-9);
        }
        switch (c.kind) {
        case TKind::Flashing:
        case TKind::LongFlashing:
            EXPECT_EQ(static_cast<int>(r.flashes.size()), c.count);
            EXPECT_LT(r.Lit(), r.Dark());
            if (c.kind == TKind::LongFlashing) {
                EXPECT_GE(r.flashes.front(), 2.0 - 1e-9);
            }
            break;
        case TKind::Occulting:
            EXPECT_EQ(static_cast<int>(r.eclipses.size()), c.count);
            EXPECT_GT(r.Lit(), r.Dark());
            break;
        case TKind::Isophase:
            ASSERT_EQ(r.flashes.size(), 1u);
            ASSERT_EQ(r.eclipses.size(), 1u);
            EXPECT_NEAR(r.flashes[0], r.eclipses[0], 1e-9);
            break;
        case TKind::Quick:
        case TKind::VeryQuick: {
            const double perMinute = static_cast<double>(r.flashes.size()) * 60.0 / r.cycle;
            if (c.kind == TKind::Quick) {
                EXPECT_GE(perMinute, 50.0);
                EXPECT_LE(perMinute, 79.0);
            } else {
                EXPECT_GE(perMinute, 80.0);
                EXPECT_LE(perMinute, 159.0);
            }
            EXPECT_LT(r.Lit(), r.Dark());
            break;
        }
        }
    }
}

// The south cardinal's Q(6) + LFl 15s: six short flashes and one long flash in 15 s.
TEST(ChartLightCharacters, QuickSixPlusLongFlash)
{
    const TChartLight light = Light(25, 15.0, "(6)");
    const TRhythm r = RhythmOf(light);
    EXPECT_NEAR(r.cycle, 15.0, 1e-9);
    ASSERT_EQ(r.flashes.size(), 7u);
    EXPECT_EQ(std::count_if(r.flashes.begin(), r.flashes.end(), [](double f) { return f >= 2.0 - 1e-9; }), 1);
    EXPECT_EQ(std::count_if(r.flashes.begin(), r.flashes.end(), [](double f) { return f < 1.0; }), 6);
}

// A light whose character cannot be shown blinking stays steady; fixed lights never blink.
TEST(ChartLightCharacters, UnshownRhythmsDoNotBlink)
{
    struct {
        const char* name;
        TChartLight light;
    } const cases[] = {
        {"fixed", Light(1, std::nullopt)},
        {"period below 1 s", Light(2, 0.5)},
        {"period of 15 s and more", Light(2, 20.0)},
        {"Fl(5)", Light(2, 10.0, "(5)")},
        {"Oc(4)", Light(8, 10.0, "(4)")},
        {"Q(6)+LFl without six", Light(25, 15.0, "(3)")},
        {"unknown character", Light(40, 5.0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.light.PeriodClass, kNoBlinkClass);
    }
}

// The timer's counters run through every step of their pattern and wrap to 0, none skipped.
TEST(ChartLightPhases, EveryStepIsShownOncePerTurn)
{
    ResetChartLights();
    for (int k = 0; k < kLightPatternCount; ++k) {
        SCOPED_TRACE(k);
        ResetChartLights();
        const int n = LightPatternLength(k);
        std::vector<int> seen(static_cast<size_t>(n), 0);
        for (int step = 0; step < 2 * n; ++step) {
            const int p = LightPhase[static_cast<size_t>(k)];
            ASSERT_GE(p, 0);
            ASSERT_LT(p, n);
            ++seen[static_cast<size_t>(p)];
            AdvanceLightPhases();
        }
        EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](int s) { return s == 2; }));
        EXPECT_EQ(LightPhase[static_cast<size_t>(k)], 0);
    }
}

// What a light keeps of its chart attributes.
TEST(ChartLightAttributes, ColourRangeHeightPeriodGroupAndSectors)
{
    struct {
        const char* name;
        TLightAttributes in;
        uint8_t colour;
        uint16_t range, height, period;
        uint8_t group;
        int32_t start, end;
    } const cases[] = {
        {"nothing given", {}, 1, 20, 3, 0, 0, 1800, 1800},
        {"white", {.Colour = 1}, 4, 20, 3, 0, 0, 1800, 1800},
        {"red", {.Colour = 3}, 1, 20, 3, 0, 0, 1800, 1800},
        {"green", {.Colour = 4}, 3, 20, 3, 0, 0, 1800, 1800},
        {"orange", {.Colour = 11}, 7, 20, 3, 0, 0, 1800, 1800},
        {"magenta: beyond the table", {.Colour = 12}, 1, 20, 3, 0, 0, 1800, 1800},
        {"pink: beyond the table", {.Colour = 13}, 1, 20, 3, 0, 0, 1800, 1800},
        {"a code no catalogue has", {.Colour = 200}, 1, 20, 3, 0, 0, 1800, 1800},
        {"negative code", {.Colour = -3}, 1, 20, 3, 0, 0, 1800, 1800},
        {"30 NM, 300 m, 300 s: wider than a byte", {.Period = 300.7, .Range = 30.0, .Height = 300.9}, 1, 300, 300, 300, 0, 1800, 1800},
        {"range in tenths, truncated", {.Range = 6.39}, 1, 63, 3, 0, 0, 1800, 1800},
        {"absurd range held at the field's limit", {.Range = 1e9}, 1, 65535, 3, 0, 0, 1800, 1800},
        {"group (2)", {.Group = "(2)"}, 1, 20, 3, 0, 2, 1800, 1800},
        {"group (2+1) is no group", {.Group = "(2+1)"}, 1, 20, 3, 0, 0, 1800, 1800},
        {"group (x) is no group", {.Group = "(x)"}, 1, 20, 3, 0, 0, 1800, 1800},
        {"sector across north", {.Sector1 = 350.0, .Sector2 = 10.0}, 1, 20, 3, 0, 0, 1700, 1900},
        {"sector in tenths", {.Sector1 = 12.3, .Sector2 = 45.6}, 1, 20, 3, 0, 0, 1923, 2256},
        {"limit at 180 reads 0", {.Sector1 = 180.0, .Sector2 = 200.0}, 1, 20, 3, 0, 0, 0, 200},
        {"negative limit", {.Sector1 = -10.0, .Sector2 = 10.0}, 1, 20, 3, 0, 0, 1700, 1900},
        {"limit beyond a turn", {.Sector1 = 370.0, .Sector2 = 730.0}, 1, 20, 3, 0, 0, 1900, 1900},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TChartLight l = MakeChartLight(c.in);
        EXPECT_EQ(l.Colour, c.colour);
        EXPECT_EQ(l.Range, c.range);
        EXPECT_EQ(l.Height, c.height);
        EXPECT_EQ(l.Period, c.period);
        EXPECT_EQ(l.Group, c.group);
        EXPECT_EQ(l.SectorStart, c.start);
        EXPECT_EQ(l.SectorEnd, c.end);
    }
    // The flashing light of 10 s in groups of 3.
    const TChartLight fl3 = Light(2, 10.0, "(3)");
    EXPECT_EQ(fl3.PeriodClass, 6);
    EXPECT_EQ(fl3.Mask, 0x40);
}

// The sectored light of the demo chart's tower: red 330-350, white 350-010, green 010-030 as seen
// from seaward. An observer on each side of each limit sees the colour of the side it is on, and a
// turned chart (any rotation, also negative or beyond a turn) does not change what it sees.
TEST(ChartLightSectors, ColoursOnBothSidesOfEachLimit)
{
    const TChartLight red = MakeChartLight({.Colour = 3, .Character = 8, .Sector1 = 330.0, .Sector2 = 350.0});
    const TChartLight white = MakeChartLight({.Colour = 1, .Character = 8, .Sector1 = 350.0, .Sector2 = 10.0});
    const TChartLight green = MakeChartLight({.Colour = 4, .Character = 8, .Sector1 = 10.0, .Sector2 = 30.0});
    struct {
        double bearingFromLight;  // degrees, from the light toward the observer
        int colour;               // 0 none
    } const cases[] = {
        {149.9, 0}, {150.1, 1}, {169.9, 1}, {170.1, 4}, {179.9, 4}, {180.1, 4},
        {189.9, 4}, {190.1, 3}, {209.9, 3}, {210.1, 0}, {0.0, 0},   {359.9, 0},
    };
    constexpr int lx = 5000, ly = 5000;
    constexpr double kDistance = 4000.0;  // pixels: 0.1 degree is 7 pixels across
    for (const double rotation : {0.0, -30.0, 45.0, -400.0, 725.0}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "bearing " << c.bearingFromLight << " rotation " << rotation);
            // The observer's screen point on a chart turned by `rotation`.
            const double screenAngle = (c.bearingFromLight - rotation) * M_PI / 180.0;
            const int rx = lx + static_cast<int>(std::lround(kDistance * std::sin(screenAngle)));
            const int ry = ly - static_cast<int>(std::lround(kDistance * std::cos(screenAngle)));
            const int32_t b = LightBearingTenths(lx, ly, rx, ry, rotation);
            int seen = 0, count = 0;
            for (const TChartLight* l : {&red, &white, &green})
                if (InLightSector(l->SectorStart, l->SectorEnd, b)) {
                    seen = l->Colour;
                    ++count;
                }
            EXPECT_LE(count, 1);
            EXPECT_EQ(seen, c.colour);
        }
    }
    // A light without sector is never "in" one; one all round the compass neither.
    EXPECT_FALSE(InLightSector(1800, 1800, 1800));
    const TChartLight allRound = MakeChartLight({.Sector1 = 0.0, .Sector2 = 360.0});
    EXPECT_FALSE(allRound.HasSector());
}

// Picks fill three slots, newest last; the same light again with the same button empties its slot,
// with the other button takes that button; a fourth light drops the oldest.
TEST(ChartLightPicks, SlotsFollowThePicks)
{
    std::vector<TChartLight> lights;
    for (int i = 0; i < 4; ++i) {
        TChartLight l = MakeChartLight({.Position = {1000 * i, 2000 * i}, .Height = 10.0 + i});
        l.ScreenX = 100 * i;
        l.ScreenY = 50;
        lights.push_back(l);
    }
    // Two more lights at the third light's point: a sectored light's other colours.
    for (int k = 0; k < 2; ++k) {
        TChartLight l = lights[2];
        l.Colour = static_cast<uint8_t>(k == 0 ? 1 : 3);
        lights.push_back(l);
    }
    std::array<TLightPick, kLightPickSlotCount> slots{};
    auto positions = [&] {
        std::vector<int32_t> v;
        for (const TLightPick& s : slots) v.push_back(s.Used ? s.Position.x : -1);
        return v;
    };
    EXPECT_EQ(FindLightNear(lights, 211, 61), 2);
    EXPECT_EQ(FindLightNear(lights, 212, 50), -1);  // 12 pixels off is not near
    EXPECT_FALSE(ApplyLightPick(slots, lights, 9, 0));

    ASSERT_TRUE(ApplyLightPick(slots, lights, 0, 0));
    ASSERT_TRUE(ApplyLightPick(slots, lights, 2, 1));
    EXPECT_EQ(positions(), (std::vector<int32_t>{-1, 0, 2000}));
    EXPECT_EQ(slots[2].Button, 1);
    EXPECT_EQ(slots[2].Height, 12u);
    // The picked light and the two at its point are copied, marked in use; the rest are free.
    EXPECT_EQ(std::count_if(slots[2].Lights.begin(), slots[2].Lights.end(), [](const TChartLight& l) { return l.Lit; }), 3);

    ASSERT_TRUE(ApplyLightPick(slots, lights, 2, 0));  // other button
    EXPECT_EQ(positions(), (std::vector<int32_t>{-1, 0, 2000}));
    EXPECT_EQ(slots[2].Button, 0);
    ASSERT_TRUE(ApplyLightPick(slots, lights, 1, 0));
    ASSERT_TRUE(ApplyLightPick(slots, lights, 3, 0));  // a fourth: the first is dropped
    EXPECT_EQ(positions(), (std::vector<int32_t>{2000, 1000, 3000}));
    ASSERT_TRUE(ApplyLightPick(slots, lights, 1, 0));  // again, same button: emptied, older close up
    EXPECT_EQ(positions(), (std::vector<int32_t>{-1, 2000, 3000}));
}

// The range circle: geographic range from the conning height and the light's height; a negative
// conning height counts as 0 rather than giving no circle at all.
TEST(ChartLightPicks, RangeCircleRadius)
{
    EXPECT_EQ(LightRangeCirclePixels(10.0, 4.0, 16.0), static_cast<int>(10.0 * 2.08 * 6.0));
    EXPECT_EQ(LightRangeCirclePixels(10.0, -5.0, 16.0), static_cast<int>(10.0 * 2.08 * 4.0));
    EXPECT_EQ(LightRangeCirclePixels(10.0, -5.0, -1.0), 0);
}

// The characteristic texts beside the lights and in a picked light's label.
TEST(ChartLightTexts, CharacteristicAndLabel)
{
    struct {
        TChartLight light;
        const char* chart;
        const char* label;
    } const cases[] = {
        {MakeChartLight({.Colour = 4, .Character = 2, .Group = "(3)", .Period = 10.0}), "Fl (3) 10s", "Fl(3) G 10s"},
        {MakeChartLight({.Colour = 1, .Character = 8, .Group = "(2)", .Period = 6.0}), "Oc (2) 6s", "Oc(2) W 6s"},
        {MakeChartLight({.Colour = 3, .Character = 4}), "Q", "Q R "},
        {MakeChartLight({.Colour = 3, .Character = 4, .Period = 5.0}), "Q", "Q R 5s"},
        {MakeChartLight({.Colour = 1, .Character = 25, .Group = "(6)", .Period = 15.0}), "Q(6) +LFl 15s", "Q(6)+LFl W 15s"},
        {MakeChartLight({.Colour = 4, .Character = 1}), "F", "F G "},
        // The period with its decimals; every character of the catalogue; "+LFl" only where the
        // light has a long flash.
        {MakeChartLight({.Colour = 3, .Character = 2, .Period = 2.5}), "Fl 2.5s", "Fl R 2.5s"},
        {MakeChartLight({.Colour = 1, .Character = 28, .Period = 5.0}), "Al 5s", "Al W 5s"},
        {MakeChartLight({.Colour = 1, .Character = 19, .Period = 5.0}), "Al.Fl 5s", "Al.Fl W 5s"},
        {MakeChartLight({.Colour = 9, .Character = 20, .Period = 3.0}), "Al 3s", "Al W 3s"},
        {MakeChartLight({.Colour = 9, .Character = 99, .Period = 3.0}), " 3s", " W 3s"},
        {MakeChartLight({.Colour = 4, .Character = 2, .Group = "(2+1)", .Period = 12.0}), "Fl (2+1) 12s", "Fl(2+1) G 12s"},
        {MakeChartLight({.Colour = 1, .Character = 4, .Group = "(3)", .Period = 10.0}), "Q (3) 10s", "Q(3) W 10s"},
        {MakeChartLight({.Colour = 1, .Character = 12, .Group = "(U)", .Period = 15.0}), "Mo(U) 15s", "Mo(U) W 15s"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LightCharacterText(c.light), c.chart);
        EXPECT_EQ(LightLabelText(c.light), c.label);
    }
}

// The query area: twice the view, without overflow for views as wide as the world or across 180.
TEST(ChartLightQueryArea, EnlargedWithoutOverflow)
{
    const GeoRect small{-1000, -500, 1000, 500};
    EXPECT_EQ(EnlargedLightQueryExtent(small, 2.0), (GeoRect{-2000, -1000, 2000, 1000}));
    const GeoRect wide{-2000000000, -1000000000, 2000000000, 1000000000};
    EXPECT_EQ(EnlargedLightQueryExtent(wide, 2.0), (GeoRect{-kMaxLonUnits, -kMaxLatUnits, kMaxLonUnits, kMaxLatUnits}));
    // 10 degrees across 180: 170 E .. 170 W grows to 165 E .. 165 W.
    const GeoRect across{deg2nrm(175.0), 0, deg2nrm(-175.0), deg2nrm(10.0)};
    const GeoRect out = EnlargedLightQueryExtent(across, 2.0);
    EXPECT_NEAR(nrm2deg(out.west), 170.0, 1e-6);
    EXPECT_NEAR(nrm2deg(out.east), -170.0, 1e-6);
    EXPECT_NEAR(nrm2deg(out.south), -5.0, 1e-6);
    EXPECT_NEAR(nrm2deg(out.north), 15.0, 1e-6);
}

namespace {

class DemoLights : public ::testing::Test {
protected:
    void SetUp() override
    {
        ProgramFolder = MARIVO_RUN_DIR;
        SetRegistryFile({});
        ASSERT_EQ(manager.Init(1), 1);
        ASSERT_EQ(view.Init(0, &manager), 1);
        const LonLat tower = DemoPlaces().sectorLight;
        const GeoPoint centre{deg2nrm(tower.lon), deg2nrm(tower.lat)};
        view.SetCenter(&centre);
        ASSERT_TRUE(view.SetScale(10000));
        view.DeviceRect = {-400, -300, 400, 300};
    }
    void TearDown() override { view.Uninit(); }
    MapManager manager;
    MapView view;
};

}  // namespace

// The harbour's lights as the list holds them: the tower's three sectors at the view's centre, its
// floodlight left out, the name of the named light kept once for the tower's position.
TEST_F(DemoLights, ReadsTheHarbourLights)
{
    std::vector<TChartLight> lights;
    ASSERT_EQ(ReadLights(&manager, view, &lights, kLightQueryEnlargement), 1);
    std::vector<TChartLight> atTower;
    for (const TChartLight& l : lights)
        if (l.ScreenX == 400 && l.ScreenY == 300) atTower.push_back(l);
    ASSERT_EQ(atTower.size(), 3u);  // red, white, green; the floodlight is not a light to show
    std::vector<int> colours;
    for (const TChartLight& l : atTower) colours.push_back(l.Colour);
    std::sort(colours.begin(), colours.end());
    EXPECT_EQ(colours, (std::vector<int>{1, 3, 4}));
    const auto white = std::find_if(atTower.begin(), atTower.end(), [](const TChartLight& l) { return l.Colour == 4; });
    EXPECT_EQ(white->Range, 300);  // 30 NM, wider than a byte
    EXPECT_EQ(white->SectorStart, 1700);
    EXPECT_EQ(white->SectorEnd, 1900);
    EXPECT_EQ(white->Height, 22);
    EXPECT_EQ(white->PeriodClass, 4);
    EXPECT_EQ(white->Mask, 0x04);
    // Characters of the harbour: fixed, Fl(3), LFl, Q, Q(6)+LFl, VQ, Iso all there.
    std::vector<int> characters;
    for (const TChartLight& l : lights) characters.push_back(l.Character);
    for (int c : {1, 2, 3, 4, 5, 7, 8, 25}) EXPECT_NE(std::find(characters.begin(), characters.end(), c), characters.end()) << c;

    const auto& names = *manager.LightLabelNames;
    ASSERT_EQ(static_cast<size_t>(manager.LightLabelCount), names.size());
    // The tower's name is kept once, although the first of its lights carries none.
    EXPECT_EQ(std::count(names.begin(), names.end(), std::string("Demo Tower Light")), 1);
}

// A failed query leaves the list as it was.
TEST_F(DemoLights, NoDatabaseLeavesTheListAsItWas)
{
    std::vector<TChartLight> lights(2);
    manager.Database.reset();
    EXPECT_EQ(ReadLights(&manager, view, &lights, 2.0), 0);
    EXPECT_EQ(lights.size(), 2u);
}
