#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "chart/ChartEngine.h"
#include "chart/DangerState.h"
#include "chart/MapManager.h"
#include "chart/MapView.h"
#include "chart/Registry.h"
#include "core/SafetyChecks.h"
#include "core/SetupImage.h"
#include "core/StartupState.h"
#include "platform/chartengine/tools/DemoCells.h"

namespace {

GeoPoint MapPoint(const LonLat& p) { return {deg2nrm(p.lon), deg2nrm(p.lat)}; }

// The manager over the demo database the build writes into the run folder.
class DemoChart : public ::testing::Test {
protected:
    void SetUp() override
    {
        ProgramFolder = MARIVO_RUN_DIR;
        SetRegistryFile({});
        ASSERT_EQ(manager.Init(1), 1);
    }
    // A closed square of `half` metres around a place, as the look-ahead hands its sector over.
    void SquareAround(const LonLat& p, double half)
    {
        const double dLat = half / 111320.0;
        const double dLon = half / (111320.0 * std::cos(p.lat * M_PI / 180.0));
        const GeoPoint ring[] = {MapPoint({p.lon - dLon, p.lat - dLat}), MapPoint({p.lon + dLon, p.lat - dLat}),
                                 MapPoint({p.lon + dLon, p.lat + dLat}), MapPoint({p.lon - dLon, p.lat + dLat}),
                                 MapPoint({p.lon - dLon, p.lat - dLat})};
        manager.SetDangerArea(ring, 5);
    }
    MapManager manager;
};

TEST_F(DemoChart, InitOpensTheDemoDatabaseWithItsPresentations)
{
    ASSERT_EQ(manager.Databases.size(), 1u);
    EXPECT_EQ(manager.Databases[0].name, "Demo");
    EXPECT_EQ(manager.Database, manager.Databases[0].database);
    EXPECT_NE(manager.PriorityHandle, 0);
    EXPECT_NE(manager.Catalogue, nullptr);
    EXPECT_NE(manager.DangerQuery, nullptr);
    std::vector<std::string> names;
    for (const auto& s : manager.Symbolizations) names.push_back(s.name);
    EXPECT_EQ(names, (std::vector<std::string>{"C-Map", "S52", "wthr"}));
    EXPECT_TRUE(manager.GetWeatherPalette());
}

TEST_F(DemoChart, DatabasesAreHandedOutByName)
{
    std::shared_ptr<GeoDatabase> db;
    std::shared_ptr<GeoViewSet> views;
    EXPECT_EQ(manager.GetDatabase("Demo", nullptr, nullptr), E_POINTER);
    db = manager.Database;
    EXPECT_EQ(manager.GetDatabase("Elsewhere", &db, &views), E_INVALIDARG);
    EXPECT_EQ(db, nullptr);  // outputs are cleared first
    EXPECT_EQ(manager.GetDatabase("Demo", &db, nullptr), S_OK);
    EXPECT_EQ(db, manager.Database);
    EXPECT_EQ(manager.GetDatabase("Demo", nullptr, &views), S_OK);
    EXPECT_EQ(views->Database(), manager.Database);
    // A handle handed out stays good after the manager is gone.
    manager.Reset();
    EXPECT_EQ(db->Name(), "Demo");
}

TEST_F(DemoChart, PresentationsAndThePaletteMode)
{
    Presentation* p = reinterpret_cast<Presentation*>(0x1);
    EXPECT_EQ(manager.GetSymbolization("", &p), E_INVALIDARG);
    EXPECT_EQ(manager.GetSymbolization("S52", nullptr), E_INVALIDARG);
    EXPECT_EQ(manager.GetSymbolization("Missing", &p), E_NOINTERFACE);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(manager.GetSymbolization("S52", &p), S_OK);
    EXPECT_EQ(p, manager.Symbolizations[1].presentation.get());

    ASSERT_EQ(manager.SetPaletteMode(4), S_OK);
    const TPaletteHandle night = manager.Symbolizations[0].palette;
    EXPECT_EQ(manager.SetPaletteMode(5), E_INVALIDARG);
    EXPECT_EQ(manager.SetPaletteMode(-1), E_INVALIDARG);
    EXPECT_EQ(manager.PaletteMode, 4);
    EXPECT_EQ(manager.Symbolizations[0].palette, night);

    // The chart presentation's colours come from its palette file: its land colour by day is in
    // the shared palette, and pure white never is.
    ASSERT_EQ(manager.SetPaletteMode(0), S_OK);
    const TLogPalette& shared = *manager.Symbolizations[0].palette;
    const auto has = [&](uint8_t r, uint8_t g, uint8_t b) {
        return std::any_of(shared.entries.begin() + 10, shared.entries.end() - 10,
                           [&](const TPaletteEntry& e) { return e.red == r && e.green == g && e.blue == b; });
    };
    EXPECT_TRUE(has(206, 183, 121));
    EXPECT_TRUE(has(0xE0, 0xE0, 0xE0));
    EXPECT_FALSE(has(255, 255, 255));
    // Every presentation holds its own copy of the same palette.
    for (const auto& s : manager.Symbolizations) EXPECT_EQ(s.palette->entries, shared.entries) << s.name;
}

TEST_F(DemoChart, CoverageLevelsInsideAndOutsideEachCell)
{
    const LonLat c = DemoPlaces().centre;
    struct Case {
        const char* where;
        double dLon;
        std::vector<int32_t> levels;
    };
    // Cells nest around the centre, half widths 0.8, 0.25, 0.08, 0.03 and 0.01 degrees of
    // longitude; the whole-world cell answers level 0 everywhere.
    const Case cases[] = {
        {"harbour plan", 0.0, {0, 3, 4, 5, 6, 7}}, {"harbour", 0.02, {0, 3, 4, 5, 6}},
        {"approach", 0.05, {0, 3, 4, 5}},          {"coastal", 0.2, {0, 3, 4}},
        {"general", 0.5, {0, 3}},                  {"no chart", 2.0, {0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.where);
        std::vector<int32_t> levels{99};
        ASSERT_EQ(manager.GetCoverage(deg2nrm(c.lon + k.dLon), deg2nrm(c.lat), &levels), 1);
        EXPECT_EQ(levels, k.levels);
    }
    std::vector<int32_t> levels;
    ASSERT_EQ(manager.GetCoverage(deg2nrm(-150.0), deg2nrm(-60.0), &levels), 1);
    EXPECT_EQ(levels, std::vector<int32_t>{0});
}

// The harbour cell's dangers as the generator wrote them.
struct DemoDanger {
    std::string acronym;
    LonLat at;
    double depthLimit;  // a limit that makes it a danger
    bool byDepth;       // it has a depth: a limit above it finds it, one below it does not
};

std::vector<DemoDanger> HarbourDangers()
{
    std::vector<DemoDanger> out;
    const std::vector<CellContent> cells = BuildDemoCells();
    for (const CellContent& cell : cells) {
        if (cell.name != "ZZ5DEMO1" || cell.update != 0) continue;
        for (const FeatureContent& f : cell.features) {
            if (f.kind != FeatureKind::Point || (f.acronym != "OBSTRN" && f.acronym != "UWTROC" && f.acronym != "WRECKS"))
                continue;
            std::string valsou, watlev, catwrk, catobs;
            for (const auto& [key, value] : f.attributes) {
                if (key == "VALSOU") valsou = value;
                if (key == "WATLEV") watlev = value;
                if (key == "CATWRK") catwrk = value;
                if (key == "CATOBS") catobs = value;
            }
            double limit = -1.0;
            if (!valsou.empty()) limit = std::stod(valsou) + 0.1;
            else if (watlev == "1" || watlev == "2" || watlev == "4" || watlev == "5" || catwrk == "2" ||
                     catwrk == "4" || catwrk == "5" || catobs == "6")
                limit = 0.5;
            if (limit > 0.0) out.push_back({f.acronym, f.parts[0][0], limit, !valsou.empty()});
        }
    }
    return out;
}

TEST_F(DemoChart, TheCheckFindsEachDangerOfTheHarbourCell)
{
    const std::vector<DemoDanger> dangers = HarbourDangers();
    ASSERT_GE(dangers.size(), 6u);
    for (const DemoDanger& d : dangers) {
        SCOPED_TRACE(d.acronym + " at " + std::to_string(d.at.lon) + " " + std::to_string(d.at.lat));
        SquareAround(d.at, 8.0);
        int32_t count = -1, area = -1;
        ASSERT_EQ(manager.CheckDangerArea(static_cast<float>(d.depthLimit), 0.0f, &count, &area, 0), 1);
        EXPECT_GE(count, 1);
        // A sounded danger is found by its own depth: just above it one more thing counts than
        // just below it (the depth area around it may count at both). Rocks and wrecks known
        // only as awash or drying count at any limit.
        if (!d.byDepth) continue;
        int32_t below = -1;
        ASSERT_EQ(manager.CheckDangerArea(static_cast<float>(d.depthLimit) - 0.2f, 0.0f, &below, &area, 0), 1);
        EXPECT_EQ(count, below + 1);
    }
}

TEST_F(DemoChart, TheLookAheadChecksInMetresWhateverUnitTheDepthsAreShownIn)
{
    // The main tick's sector from 150 m south of the 3.4 m wreck, heading north over it.
    DemoDanger wreck{};
    for (const DemoDanger& d : HarbourDangers()) {
        if (d.acronym == "WRECKS" && d.byDepth && d.depthLimit < 4.0) wreck = d;
    }
    ASSERT_EQ(wreck.acronym, "WRECKS");
    const GeoPoint ship = MapPoint({wreck.at.lon, wreck.at.lat - 150.0 / 111320.0});
    const TLookAheadPolygon sector = LookAheadPolygon(ship, 0.0f, 10.0f, 0.15f);
    TheMapManager = &manager;
    InstallChartDangerCheck();
    int32_t hits[2] = {};
    int i = 0;
    for (float unit : {1.0f, 3.2808f}) {
        SetupImage.Params.DepthFactor = unit;
        // A safety depth of 3.5 m catches the 3.4 m wreck (3.5 feet would not).
        const TDangerQueryResult below = TheDangerQuery(sector, 3.3f, 0.0f);
        const TDangerQueryResult above = TheDangerQuery(sector, 3.5f, 0.0f);
        EXPECT_EQ(above.result, 1);
        EXPECT_EQ(above.depthHits, below.depthHits + 1) << unit;
        hits[i++] = above.depthHits;
    }
    EXPECT_EQ(hits[0], hits[1]);
    TheMapManager = nullptr;
    EXPECT_EQ(TheDangerQuery(sector, 3.5f, 0.0f).result, 0);  // no engine: no check
    TheDangerQuery = nullptr;
}

TEST_F(DemoChart, DeepWaterHasNothingToReport)
{
    SquareAround(DemoPlaces().deepWater, 30.0);
    int32_t count = -1, area = -1;
    ASSERT_EQ(manager.CheckDangerArea(9.9f, 25.0f, &count, &area, 0), 1);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(area, 0);
}

TEST_F(DemoChart, SpecialAreasAreReportedOnceWhileTheShipStaysInThem)
{
    // A sector over the harbour approach meets the fairway, the dredged area, the traffic lanes
    // and more: each is reported once, one per check, then nothing while they stay.
    const LonLat c = DemoPlaces().centre;
    const double south = 1650.0 / 111320.0, north = 300.0 / 111320.0;
    const double dLon = 1520.0 / (111320.0 * std::cos(c.lat * M_PI / 180.0));
    const GeoPoint sector[] = {MapPoint({c.lon - dLon, c.lat - south}), MapPoint({c.lon + dLon, c.lat - south}),
                               MapPoint({c.lon + dLon, c.lat - north}), MapPoint({c.lon - dLon, c.lat - north}),
                               MapPoint({c.lon - dLon, c.lat - south})};
    manager.SetDangerArea(sector, 5);
    std::vector<int32_t> reported;
    for (int i = 0; i < 40; ++i) {
        int32_t count = 0, area = 0;
        ASSERT_EQ(manager.CheckDangerArea(9.9f, 0.0f, &count, &area, 0), 1);
        EXPECT_LE(count, 5);
        if (area == 0) break;
        reported.push_back(area);
    }
    const std::set<int32_t> once(reported.begin(), reported.end());
    EXPECT_EQ(once.size(), reported.size()) << "an area was reported twice while it stayed";
    EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
    // Anchorage, cable area, caution area, dredged area, fairway, pipeline area, recommended track,
    // restricted area, traffic separation boundary, lane part and zone.
    EXPECT_EQ(once, (std::set<int32_t>{4, 20, 27, 46, 51, 92, 109, 112, 146, 148, 150}));
    int32_t count = 0, area = -1;
    ASSERT_EQ(manager.CheckDangerArea(9.9f, 0.0f, &count, &area, 0), 1);
    EXPECT_EQ(area, 0);
}

TEST(DemoChartManager, WithoutADatabaseInitFailsAndReleasesEverything)
{
    ProgramFolder = std::filesystem::temp_directory_path() / "marivo_chart_none";
    std::filesystem::create_directories(ProgramFolder / "Charts");
    SetRegistryFile(ProgramFolder / "Registry.ini");
    MapManager manager;
    EXPECT_EQ(manager.Init(1), 0);
    EXPECT_EQ(manager.Initialised, 0);
    EXPECT_TRUE(manager.Databases.empty());
    EXPECT_TRUE(manager.Symbolizations.empty());
    EXPECT_EQ(manager.Database, nullptr);
    EXPECT_EQ(manager.Engine, nullptr);
    EXPECT_EQ(manager.LightLabelPoints, nullptr);
    EXPECT_EQ(manager.DangerQuery, nullptr);
    std::vector<int32_t> levels{5};
    EXPECT_EQ(manager.GetCoverage(0, 0, &levels), 0);
    EXPECT_TRUE(levels.empty());
    int32_t count = 0, area = 0;
    EXPECT_EQ(manager.CheckDangerArea(1.0f, 1.0f, &count, &area, 0), 0);
    manager.Reset();  // and the destructor resets once more
    SetRegistryFile({});
    std::filesystem::remove_all(ProgramFolder);
}

// --- the view over the demo chart ----------------------------------------------------------------

class DemoView : public DemoChart {
protected:
    void SetUp() override
    {
        DemoChart::SetUp();
        ASSERT_EQ(view.Init(0, &manager), 1);
    }
    MapView view;
};

TEST_F(DemoView, InitTakesTheDayColoursAndTheDefaults)
{
    EXPECT_EQ(view.Initialised, 1);
    EXPECT_EQ(view.ColourCount, 63);
    EXPECT_EQ(view.SchemeCount, 5);
    EXPECT_EQ(view.ViewParams.scale, kDefaultViewScale);
    EXPECT_EQ(view.ViewParams.centreLat, deg2nrm(kDefaultCentreLat));
    EXPECT_NE(view.CategoryFilter, nullptr);
    EXPECT_EQ(view.ParamSet.count, 45);
    EXPECT_EQ(view.Init(0, &manager), 1);  // already initialised
    MapView orphan;
    EXPECT_EQ(orphan.Init(0, nullptr), 0);
}

TEST_F(DemoView, DisplayCategoryFourIsThreeAndStoresOther)
{
    EXPECT_EQ(view.SetDisplayCategory(4), 1);
    EXPECT_EQ(view.DisplayCategory_, 3);
    EXPECT_EQ(view.DisplayParams.words[18], 2);
    view.DisplayParams.words[18] = 77;
    EXPECT_EQ(view.SetDisplayCategory(3), 1);  // nothing to do
    EXPECT_EQ(view.DisplayParams.words[18], 77);
    EXPECT_EQ(view.SetDisplayCategory(0), 1);
    EXPECT_EQ(view.DisplayParams.words[18], 0);
    ASSERT_NE(view.CategoryFilter, nullptr);
    EXPECT_EQ(view.CategoryFilter->GetLevel(), DisplayCategory::Base);
}

TEST_F(DemoView, DepthLimitsReachTheEngineInMetresWhateverTheUnit)
{
    // Safety contour 10 m shown in feet: the block holds 3.05, the engine draws at 10 m.
    SetDepthSlots(&view.DisplayParams, 2, 10, 20, 3.2808f);
    ParamSetClear(&view.ParamSet);
    ASSERT_EQ(view.ApplyParams(), 1);
    const DisplayParameters engine = view.EngineParameters();
    EXPECT_NEAR(engine.SafetyContour(), 10.0, 0.01);
    EXPECT_NEAR(engine.ShallowContour(), 2.0, 0.01);
    EXPECT_NEAR(engine.DeepContour(), 20.0, 0.01);
    EXPECT_EQ(engine.DepthUnit(), 1);
}

TEST_F(DemoView, PresentationsSwitchAndKeepTheirColours)
{
    TColourTable night;
    ASSERT_EQ(view.GetStandardPalette(4, &night), 1);
    ASSERT_EQ(view.ApplyPalette(night), 1);
    ASSERT_EQ(view.SetPresentation(1), 1);
    EXPECT_EQ(view.PresentationChoice, 1);
    EXPECT_EQ(view.Presentation_->Name(), "S52");
    EXPECT_EQ(view.ColourTable, night);  // a filled table is kept
    ASSERT_EQ(view.SetPresentation(0), 1);
    EXPECT_EQ(view.Presentation_->Name(), "C-Map");
    EXPECT_EQ(view.GetStandardPalette(7, &night), 0);
}

TEST_F(DemoView, ShowObjectSelectsCentresAndScalesByLevel)
{
    EXPECT_EQ(view.ShowObject("", true), 1);  // nothing selected: nothing changes
    EXPECT_TRUE(view.SelectedObject.IsNull());
    EXPECT_EQ(view.ShowObject("not an id", true), 0);
    EXPECT_EQ(view.ShowObject("{00000000-0000-0000-0000-000000000001}", true), 0);
    EXPECT_TRUE(view.SelectedObject.IsNull());

    // The update's wreck, a point of the harbour cell (level 6).
    const LonLat wreck = DemoPlaces().updateWreck;
    ChartObject found;
    std::unique_ptr<GeoQuery> query = manager.Database->NewQuery();
    GeoCover region;
    const GeoRect around{deg2nrm(wreck.lon - 0.0005), deg2nrm(wreck.lat - 0.0005), deg2nrm(wreck.lon + 0.0005),
                         deg2nrm(wreck.lat + 0.0005)};
    GeoCover__asn_GeoRect(&region, &around);
    ASSERT_TRUE(SUCCEEDED(query->Run(region, 8000, 8000, -1)));
    ASSERT_EQ(query->Fetch(), S_OK);
    for (ChartObject o; query->Next(&o) == S_OK;) {
        if (o.ClassAcronym() == "WRECKS") found = o;
    }
    ASSERT_TRUE(found.IsValid());
    int32_t value = 0, level = 0;
    ASSERT_EQ(view.GetObjectLevel(&found, &value, &level), S_OK);
    EXPECT_EQ(level, 6);
    EXPECT_EQ(value, 1);  // the update that brought it
    EXPECT_EQ(view.GetObjectLevel(nullptr, &value, &level), E_INVALIDARG);

    ASSERT_EQ(view.ShowObject(GuidToText(found.Id()), true), 1);
    EXPECT_EQ(view.SelectedObject, found.Id());
    EXPECT_NEAR(view.ViewParams.centreLon, deg2nrm(wreck.lon), 50);
    EXPECT_NEAR(view.ViewParams.centreLat, deg2nrm(wreck.lat), 50);
    EXPECT_EQ(view.ViewParams.scale, 10000);
    EXPECT_EQ(view.ShowObject("", false), 1);
    EXPECT_TRUE(view.SelectedObject.IsNull());
}

}  // namespace
