// A cell across 180°: coverage on both sides, queries from either side, and its display list
// drawn round the date line without a jump of a whole turn.
#include "platform/chartengine/ParsedCell.h"
#include "platform/chartengine/Presentation.h"
#include "platform/chartengine/tools/S57CellWriter.h"

#include "DemoDatabase.h"

#include <gtest/gtest.h>

namespace {

// Writes one small cell that straddles 180°, opens it as the Pacific database, and asks it for
// coverage, objects and a display list. Every test gets its own copy through SetUp. The expected
// values rest on one rule: a range whose west is greater than its east runs eastward across the
// line, so 179.8 to -179.8 is 0.4° wide and not 359.6°.
class DateLineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CellContent cell;
        cell.name = "ZZFIJI01";
        cell.intendedUsage = 3;
        cell.compilationScale = 90000;
        // The outlines step from 179.8 straight to -179.8, so writer and reader must both take the
        // short way round. The two buoys lie 0.1° on either side of the line.
        cell.features = {
            {"M_COVR", FeatureKind::Area, {{{179.8, -17.2}, {-179.8, -17.2}, {-179.8, -16.8}, {179.8, -16.8}}}, {}, {{"CATCOV", "1"}}},
            {"LNDARE", FeatureKind::Area, {{{179.95, -17.05}, {-179.95, -17.05}, {-179.95, -16.95}, {179.95, -16.95}}}, {}, {{"OBJNAM", "Across"}}},
            {"BOYLAT", FeatureKind::Point, {{{179.9, -17.0}}}, {}, {{"CATLAM", "1"}, {"BOYSHP", "2"}}},
            {"BOYLAT", FeatureKind::Point, {{{-179.9, -17.0}}}, {}, {{"CATLAM", "2"}, {"BOYSHP", "1"}}},
        };
        std::string error;
        ASSERT_TRUE(WriteS57Cell(temp.Path() / "Charts" / "Pacific" / "ZZFIJI01.000", cell, &error)) << error;
        ASSERT_EQ(GeoDatabase::Open({temp.Path() / "Charts", ""}, "Pacific", &database), S_OK);
    }
    // Declared before the database and therefore destroyed after it, so the folder object outlives
    // the database opened from it.
    TempFolder temp;
    std::shared_ptr<GeoDatabase> database;
};

TEST_F(DateLineTest, CoverageHoldsOnBothSides)
{
    const CellSummary cell = database->Cells().at(0);
    EXPECT_GT(cell.extent.west, cell.extent.east);  // west > east: across 180°
    for (double lon : {179.85, 180.0, -179.85}) {
        auto query = database->NewCoverageQuery();
        GeoCover cover;
        // A rectangle without width or height, that is, a single point. The longitudes tried lie
        // west of the line, on it and east of it.
        const GeoRect p{deg2nrm(lon), deg2nrm(-17.0), deg2nrm(lon), deg2nrm(-17.0)};
        GeoCover__asn_GeoRect(&cover, &p);
        ASSERT_EQ(query->Run(cover, 1000000000, 0), S_OK);
        int cells = 0;
        CellKey key;
        while (query->NextCell(&key) == S_OK)
            ++cells;
        EXPECT_EQ(cells, 2) << lon;  // the world and the cell
    }
}

TEST_F(DateLineTest, AQueryFromEitherSideFindsBothBuoys)
{
    // Both rectangles have west greater than east. The first, 0.3° wide, lies inside the cell; the
    // second, 1° wide, reaches past it on both sides.
    for (const GeoRect& r : {GeoRect{deg2nrm(179.85), deg2nrm(-17.1), deg2nrm(-179.85), deg2nrm(-16.9)},
                             GeoRect{deg2nrm(179.5), deg2nrm(-17.1), deg2nrm(-179.5), deg2nrm(-16.9)}}) {
        auto query = database->NewQuery();
        GeoCover cover;
        GeoCover__asn_GeoRect(&cover, &r);
        ASSERT_EQ(query->Run(cover, 50000, 50000, -1), S_OK);
        query->Fetch();
        int buoys = 0;
        ChartObject o;
        while (query->Next(&o) == S_OK)
            buoys += o.ClassAcronym() == "BOYLAT";
        // Exactly two: a search split at the line must neither lose a buoy nor return one twice.
        EXPECT_EQ(buoys, 2);
    }
}

TEST_F(DateLineTest, TheDisplayListStaysContinuousAcrossTheLine)
{
    for (double centre : {179.95, -179.95, 180.0}) {
        SCOPED_TRACE(centre);
        GeoProjection projection;
        ProjectionParams pp;
        pp.scale = 100000;
        pp.centreLon = deg2nrm(centre);
        pp.centreLat = deg2nrm(-17.0);
        pp.pixelsPerMetreX = pp.pixelsPerMetreY = 3780;
        ASSERT_EQ(projection.SetParams(pp), S_OK);
        GeoDeviceTransform transform;
        ProjRect pr;
        transform.DeviceRectToProjectionRect({-800, -600, 800, 600}, &pr);
        GeoRect extent;
        projection.ProjectionRectToMapRect(pr, &extent);
        GeoCover cover;
        GeoCover__asn_GeoRect(&cover, &extent);
        auto query = database->NewQuery();
        ASSERT_EQ(query->Run(cover, 100000, 100000, -1), S_OK);
        query->Fetch();
        Presentation presentation(kChartTopic, "S52", 3500, 3500);
        DisplayList list;
        ASSERT_EQ(presentation.BuildDisplayList(*query, projection, transform, {-800, -600, 800, 600}, DisplayParameters(), &list), S_OK);
        // Both buoys, 0.2° apart (about 700 px at this scale), either side of the centre.
        std::vector<float> xs;
        // Layers of other cells are left out, so the two buoys are the only symbols expected.
        for (const DisplayLayer& l : list.layers)
            if (l.cell == "ZZFIJI01")
                for (const DlSymbol& s : l.symbols)
                    xs.push_back(s.at.x);
        // Fatal, because the lines below index both elements.
        ASSERT_EQ(xs.size(), 2u);
        std::sort(xs.begin(), xs.end());
        // 0.2° of longitude at 17° S is about 21 290 m, which at 3780 pixels per metre and 1:100
        // 000 makes about 805 pixels. A jump of a whole turn would be off by more than a million.
        EXPECT_NEAR(xs[1] - xs[0], 0.2 * 111320 * std::cos(17.0 * M_PI / 180) * 3780 / 100000, 5.0);
        // With the centre at 179.95 the buoys fall at about -201 and +604 pixels, so the signs
        // hold even when the centre is not on the line.
        EXPECT_LT(xs[0], 0);
        EXPECT_GT(xs[1], 0);
    }
}

}  // namespace
