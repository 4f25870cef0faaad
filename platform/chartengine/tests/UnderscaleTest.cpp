// Zooming out past a cell's band: the cell stays drawn (underscale) until coarser cells cover the
// view, under them where they cover part of it, and only its outline is left once it is too small
// to see.
#include "platform/chartengine/CellLibrary.h"
#include "platform/chartengine/ParsedCell.h"

#include "DemoDatabase.h"
#include "DisplayListSupport.h"
#include "LoneCells.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

class Underscale : public ::testing::Test {
protected:
    void SetUp() override
    {
        folders.chartsFolder = temp.Path() / "Charts";
        const std::vector<CellContent> lone = LoneCells();
        // A coastal cell over the western half of the approach cell only.
        CellContent coast;
        coast.name = "ZZ3HALF1";
        coast.intendedUsage = 3;
        coast.compilationScale = 150000;
        const double c = kDemoCentreLon, n = kDemoCentreLat;
        const std::vector<LonLat> west{{c - 0.6, n - 0.3}, {c, n - 0.3}, {c, n + 0.3}, {c - 0.6, n + 0.3}};
        coast.features.push_back({"M_COVR", FeatureKind::Area, {west}, {}, {{"CATCOV", "1"}}});
        coast.features.push_back({"DEPARE", FeatureKind::Area, {west}, {}, {{"DRVAL1", "20"}, {"DRVAL2", "50"}}});
        std::string error;
        ASSERT_TRUE(WriteCells(folders.chartsFolder / "Lone", lone, &error)) << error;
        ASSERT_TRUE(WriteCells(folders.chartsFolder / "Half", {lone[0], coast}, &error)) << error;
    }

    // The cells a view of +-halfMetres around a place draws at a scale, in drawing order after the
    // world background, underscale ones marked with a '*'; then in brackets the cells too small to
    // draw, shown by their outline.
    std::vector<std::string> CellsDrawn(const std::string& name, const LonLat& at, double halfMetres, int32_t scale)
    {
        std::shared_ptr<GeoDatabase> database;
        EXPECT_EQ(GeoDatabase::Open(folders, name, &database), S_OK);
        if (!database)
            return {};
        GeoCover cover;
        const GeoRect r = AroundPoint(at, halfMetres);
        GeoCover__asn_GeoRect(&cover, &r);
        auto query = database->NewQuery();
        EXPECT_EQ(query->Run(cover, scale, scale, -1), S_OK);
        GeoCover__clear(&cover);
        std::vector<std::string> names;
        const auto& cells = query->Cells();
        EXPECT_FALSE(cells.empty());
        if (cells.empty())
            return names;
        EXPECT_LT(cells.front().cell->index, 0) << "the world background comes first";
        for (size_t i = 1; i < cells.size(); ++i)
            names.push_back(cells[i].cell->header.name + (cells[i].underscale ? "*" : ""));
        for (size_t i : query->Outlined())
            names.push_back("[" + database->Library().Entries()[i].header.name + "]");
        return names;
    }

    TempFolder temp;
    EngineFolders folders;
};

TEST_F(Underscale, ACellStaysDrawnUntilCoarserCellsCoverTheView)
{
    const LonLat centre = DemoPlaces().centre;
    const LonLat insideTheCoast{kDemoCentreLon - 0.04, kDemoCentreLat};
    struct Case {
        const char* name;
        const char* database;
        LonLat at;
        double halfMetres;
        int32_t scale;
        std::vector<std::string> cells;
    };
    const Case cases[] = {
        {"harbour scale: both in their bands", "Lone", centre, 500, 12000, {"ZZ4LONE1", "ZZ5LONE1"}},
        {"the harbour cell past its band, under the approach cell", "Lone", centre, 1500, 22000, {"ZZ4LONE1"}},
        {"the approach cell in its band", "Lone", centre, 4000, 50000, {"ZZ4LONE1"}},
        {"past the approach cell's band", "Lone", centre, 6000, 75000, {"ZZ4LONE1*"}},
        {"overview", "Lone", centre, 60000, 1000000, {"ZZ4LONE1*"}},
        {"too small to see: outlines", "Lone", centre, 1000000, 20000000, {"[ZZ4LONE1]", "[ZZ5LONE1]"}},
        {"half covered by a coastal cell of the band", "Half", centre, 3000, 200000, {"ZZ4LONE1*", "ZZ3HALF1"}},
        {"wholly inside the coastal cell", "Half", insideTheCoast, 500, 200000, {"ZZ3HALF1"}},
        {"both past their bands, the coarser on top", "Half", centre, 60000, 1000000, {"ZZ4LONE1*", "ZZ3HALF1*"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CellsDrawn(c.database, c.at, c.halfMetres, c.scale), c.cells);
    }
}

// Far below its compilation scale an underscale cell keeps its land, water and coast only; down
// to a quarter of it, everything.
TEST_F(Underscale, FarBelowItsScaleACellShowsItsGroundOnly)
{
    std::shared_ptr<GeoDatabase> database;
    ASSERT_EQ(GeoDatabase::Open(folders, "Lone", &database), S_OK);
    auto classesAt = [&](int32_t scale) {
        GeoCover cover;
        const GeoRect r = AroundPoint(DemoPlaces().centre, 20000);
        GeoCover__asn_GeoRect(&cover, &r);
        auto query = database->NewQuery();
        EXPECT_EQ(query->Run(cover, scale, scale, -1), S_OK);
        GeoCover__clear(&cover);
        std::set<std::string> classes;
        query->Fetch();
        for (ChartObject o; query->Next(&o) == S_OK;)
            if (o.cell()->index >= 0)
                classes.insert(o.ClassAcronym());
        return classes;
    };
    const std::set<std::string> near = classesAt(300000), far = classesAt(400000);
    for (const char* c : {"SOUNDG", "LIGHTS", "LNDARE", "DEPARE", "COALNE"})
        EXPECT_EQ(near.count(c), 1u) << c;
    EXPECT_EQ(far, (std::set<std::string>{"COALNE", "DEPARE", "LNDARE", "M_COVR"}));
}

// An approach cell of ten small named islands, alone: zoomed far out it keeps its islands but
// not their names, which would pile up on one spot ("Isle 1" over "Isle 2" over ...).
TEST(UnderscaleNames, NamesGoWithTheDetailFarBelowTheScale)
{
    TempFolder temp;
    const EngineFolders folders{temp.Path() / "Charts", ""};
    CellContent isles;
    isles.name = "ZZ4ISLES";
    isles.intendedUsage = 4;
    isles.compilationScale = 22000;
    const double c = kDemoCentreLon, n = kDemoCentreLat;
    auto square = [](double lon, double lat, double half) {
        return std::vector<LonLat>{{lon - half, lat - half}, {lon + half, lat - half}, {lon + half, lat + half}, {lon - half, lat + half}};
    };
    isles.features.push_back({"M_COVR", FeatureKind::Area, {square(c, n, 0.2)}, {}, {{"CATCOV", "1"}}});
    isles.features.push_back({"DEPARE", FeatureKind::Area, {square(c, n, 0.2)}, {}, {{"DRVAL1", "20"}, {"DRVAL2", "50"}}});
    for (int i = 0; i < 10; ++i)
        isles.features.push_back({"LNDARE", FeatureKind::Area, {square(c - 0.15 + 0.033 * i, n + 0.05 * (i % 3 - 1), 0.004)}, {},
                                  {{"OBJNAM", "Isle " + std::to_string(i + 1)}}});
    std::string error;
    ASSERT_TRUE(WriteCells(folders.chartsFolder / "Isles", {isles}, &error)) << error;
    std::shared_ptr<GeoDatabase> database;
    ASSERT_EQ(GeoDatabase::Open(folders, "Isles", &database), S_OK);
    struct Case {
        int32_t scale;
        bool names;
    };
    for (const Case& k : {Case{40000, true}, Case{1000000, false}, Case{20000000, false}}) {
        SCOPED_TRACE(k.scale);
        const DisplayList list = BuildDisplayListAround(database, {c, n}, k.scale, DisplayParameters());
        size_t land = 0, names = 0;
        for (const DisplayLayer& l : list.layers)
            for (const DlArea& a : l.areas)
                land += a.colour == kColourLand;
        for (const DlText& t : list.texts)
            names += list.strings[t.text].rfind("Isle ", 0) == 0;
        if (k.scale < 20000000) {
            EXPECT_GT(land, 0u) << "the islands are drawn";
        }
        EXPECT_EQ(names > 0, k.names) << names << " island names";
    }
}

}  // namespace
