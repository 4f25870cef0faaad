// The pick names the objects under the click: every picked object's identifier opens that object
// again, also in a producer's cell whose feature identifiers lie above 2^31 and whose update adds
// objects far from the click.
#include "platform/chartengine/ChartDatabase.h"
#include "platform/chartengine/GeoQuery.h"
#include "platform/chartengine/ParsedCell.h"
#include "platform/chartengine/Presentation.h"
#include "platform/chartengine/S57Catalogue.h"
#include "platform/chartengine/tools/S57CellWriter.h"

#include "DemoDatabase.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kHighFidn = 3000000000u;  // above 2^31, as real producers number them
const LonLat kClick{5.05, 60.05};             // open water, inside the system of navigational marks
const LonLat kBridge{5.28, 60.17};            // 9.6 NM from the click

std::vector<LonLat> Square(double west, double south, double size)
{
    return {{west, south}, {west + size, south}, {west + size, south + size}, {west, south + size}};
}

FeatureContent Feature(const std::string& acronym, FeatureKind kind, std::vector<std::vector<LonLat>> parts,
                       uint32_t fidn, std::vector<std::pair<std::string, std::string>> attributes = {})
{
    FeatureContent f;
    f.acronym = acronym;
    f.kind = kind;
    f.parts = std::move(parts);
    f.fidn = fidn;
    f.attributes = std::move(attributes);
    return f;
}

class PickIdentity : public ::testing::Test {
protected:
    void SetUp() override
    {
        folders.chartsFolder = temp.Path() / "Charts";
        const auto folder = folders.chartsFolder / "Approach";
        CellContent base;
        base.name = "ZZ4PICK1";
        base.intendedUsage = 4;
        base.compilationScale = 80000;
        base.features = {
            Feature("M_COVR", FeatureKind::Area, {Square(5.0, 60.0, 0.3)}, kHighFidn + 1, {{"CATCOV", "1"}}),
            Feature("M_NSYS", FeatureKind::Area, {Square(5.0, 60.0, 0.3)}, kHighFidn + 2, {{"MARSYS", "1"}}),
            Feature("BOYLAT", FeatureKind::Point, {{{5.1, 60.1}}}, kHighFidn + 3, {{"CATLAM", "1"}, {"BOYSHP", "2"}}),
        };
        std::string error;
        ASSERT_TRUE(WriteS57Cell(folder / "ZZ4PICK1.000", base, &error)) << error;
        // The update adds a bridge and its clearance far from the click.
        CellContent update = base;
        update.update = 1;
        update.firstRecordId = 1000;
        update.features = {
            Feature("BRIDGE", FeatureKind::Line, {{kBridge, {kBridge.lon + 0.01, kBridge.lat}}}, kHighFidn + 4,
                    {{"HORCLR", "14.6"}, {"VERCCL", "5.4"}}),
        };
        ASSERT_TRUE(WriteS57Cell(folder / "ZZ4PICK1.001", update, &error)) << error;
        ASSERT_EQ(GeoDatabase::Open(folders, "Approach", &database), S_OK);
    }

    // What the object inspector shows for a pick of +-halfMetres around a place: each picked
    // object opened again by its identifier.
    std::vector<std::string> Pick(const LonLat& at, double halfMetres = 20)
    {
        GeoCover cover;
        const GeoRect r = AroundPoint(at, halfMetres);
        GeoCover__asn_GeoRect(&cover, &r);
        auto query = database->NewQuery();
        EXPECT_EQ(query->Run(cover, 50000, 50000, -1), S_OK);
        GeoCover__clear(&cover);
        query->Fetch();
        std::vector<std::string> shown;
        const Presentation presentation(kChartTopic, "S52", 3500, 3500);
        presentation.EnumerateObjects(*query, DisplayParameters(), [&](const ChartObject& picked) {
            // The coverage and the engine's world background are never picked (the view's filter).
            if (picked.ClassAcronym() == "M_COVR" || picked.ClassCode() == kWorldBackgroundClass)
                return;
            ChartObject opened;
            EXPECT_EQ(database->GetObject(picked.Id(), &opened), S_OK) << picked.ClassAcronym();
            EXPECT_EQ(opened.index(), picked.index())
                << picked.ClassAcronym() << " opened as " << opened.ClassAcronym();
            if (opened.IsValid())
                shown.push_back(opened.ClassAcronym());
        });
        return shown;
    }

    TempFolder temp;
    EngineFolders folders;
    std::shared_ptr<GeoDatabase> database;
};

TEST_F(PickIdentity, EveryPickedObjectOpensAsItself)
{
    struct Case {
        const char* name;
        LonLat at;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {"open water", kClick, {"M_NSYS"}},
        {"the buoy", {5.1, 60.1}, {"BOYLAT", "M_NSYS"}},
        {"the bridge the update added", {kBridge.lon + 0.005, kBridge.lat}, {"BRIDGE", "M_NSYS"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> shown = Pick(c.at);
        std::sort(shown.begin(), shown.end());
        EXPECT_EQ(shown, c.shown);
    }
    ChartObject bridge;
    const ObjectId id = MakeObjectId(540, kHighFidn + 4, 1, "ZZ4PICK1");
    ASSERT_EQ(database->GetObject(id, &bridge), S_OK);
    EXPECT_EQ(bridge.ClassAcronym(), "BRIDGE");
    EXPECT_EQ(bridge.AttributeText(S57Catalogue::Instance().AttributeCode("VERCCL")), "5.4");
    for (const CellSummary& cell : database->Cells())
        for (const std::string& m : cell.messages)
            EXPECT_EQ(m.find("used more than once"), std::string::npos) << m;
}

// A producer's cell where two objects do share an identifier says so in its messages.
TEST_F(PickIdentity, SharedIdentifiersAreReported)
{
    CellContent cell;
    cell.name = "ZZ4TWIN1";
    cell.features = {
        Feature("M_COVR", FeatureKind::Area, {Square(6.0, 60.0, 0.1)}, 7, {{"CATCOV", "1"}}),
        Feature("BOYLAT", FeatureKind::Point, {{{6.05, 60.05}}}, 8),
        Feature("BCNLAT", FeatureKind::Point, {{{6.06, 60.05}}}, 8),
    };
    std::string error;
    ASSERT_TRUE(WriteS57Cell(folders.chartsFolder / "Twins" / "ZZ4TWIN1.000", cell, &error)) << error;
    std::shared_ptr<GeoDatabase> twins;
    ASSERT_EQ(GeoDatabase::Open(folders, "Twins", &twins), S_OK);
    const std::vector<CellSummary> cells = twins->Cells();
    ASSERT_EQ(cells.size(), 1u);
    bool reported = false;
    for (const std::string& m : cells[0].messages)
        reported = reported || m.find("used more than once, by 1 more") != std::string::npos;
    EXPECT_TRUE(reported);
}

// Where a finer cell is drawn over coarser ones, the pick lists its objects only: the sea area each
// demo cell has under the harbour is one sea area on the screen.
TEST_F(DemoDatabaseTest, ThePickListsOnlyTheCellDrawnOnTop)
{
    GeoCover cover;
    const GeoRect r = AroundPoint(DemoPlaces().deepWater, 5);
    GeoCover__asn_GeoRect(&cover, &r);
    auto query = database->NewQuery();
    ASSERT_EQ(query->Run(cover, 10000, 10000, -1), S_OK);
    GeoCover__clear(&cover);
    ASSERT_GE(query->Cells().size(), 4u);  // the world and the demo cells down to the harbour's
    std::vector<std::string> seaAreas;
    const Presentation presentation(kChartTopic, "S52", 3500, 3500);
    presentation.EnumerateObjects(*query, DisplayParameters(), [&](const ChartObject& o) {
        if (o.ClassAcronym() == "SEAARE")
            seaAreas.push_back(o.cell()->header.name);
    });
    EXPECT_EQ(seaAreas, std::vector<std::string>{"ZZ5DEMO1"});
}

}  // namespace
