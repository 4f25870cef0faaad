// The user's own soundings in the relief export: the stored depth soundings and the sounding
// symbols of a real user database come first in the sample file, and chart samples in their cells
// of the chart window are left out.
#include "userdata/tests/UserDbTestSupport.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "chart/ReliefExport.h"
#include "chart/ReliefLink.h"
#include "core/NavHelpers.h"
#include "userdata/DepthTileFile.h"

using namespace userdb_test;

namespace {

std::vector<std::string> PointLines(const fs::path& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    if (lines.size() >= 5) lines.erase(lines.begin(), lines.begin() + 5);
    return lines;
}

std::string Line(int64_t x, int64_t y, const char* z) { return std::to_string(x) + " " + std::to_string(y) + " " + z; }

class UserSoundingsInExport : public UserDbFolder {
protected:
    void SetUp() override
    {
        UserDbFolder::SetUp();
        DepthTileSize = 128000;
        ASSERT_TRUE(OpenUserDatabase(1));
        AreaCosFactor = 0.5f;
        // One pixel per 200 map units from the area's south-west corner, y down the window.
        view.geoToScreen = [](GeoPoint p, ScreenPoint* s) {
            *s = {p.x / 200, 800 - p.y / 200};
            return true;
        };
        view.zoomLevel = 5;
        view.depthUnitFactor = 1.0f;
    }
    void Symbol(int32_t id, int32_t lat, int32_t lon, const char* name, int16_t value = 0)
    {
        TObjectIdRecord r = MakeObject(otSymbol, id, lat, lon, 1, name);
        r.Value = value;
        ASSERT_EQ(AddObjectRecord(r), kIsamOk);
    }
    ScreenPoint Screen(GeoPoint p) const
    {
        ScreenPoint s;
        view.geoToScreen(p, &s);
        return s;
    }
    // A chart sample at the pixel, somewhere inside the area.
    static TMap3DPoint ChartSample(ScreenPoint at, int32_t x) { return {x, 1000, -20.0, at.x, at.y}; }

    TUserSoundingView view;
    const GeoRect rect{0, 0, 128000, 128000};
};

TEST_F(UserSoundingsInExport, StoredSoundingsAndSymbolsComeFirstAndKeepChartSamplesOutOfTheirCells)
{
    auto tile = std::make_unique<TDepthTile>();
    tile->Cells[20][30] = {20, 30, 55, 1, 0};    // 5.5 m
    tile->Cells[100][40] = {100, 40, 123, 1, 0};  // 12.3 m
    WriteStoredDepthTile(*tile);
    // Record positions in 1/10000 minute; 0.5' north and east is well inside the area.
    Symbol(11, 2000, 3000, "@", 75);      // 7.5 m
    Symbol(12, 4000, 1000, "/12.5");      // 12.5 m
    Symbol(13, 3000, 4000, "@", 0);       // no depth: no line, yet its cell is the user's
    Symbol(14, 1000, 1000, "Buoy", 90);   // not a sounding
    Symbol(15, -3000, 2000, "/3");        // south of the area
    const GeoPoint cellA = DepthCellPosition(0, 0, 20, 30), cellB = DepthCellPosition(0, 0, 100, 40);
    const GeoPoint at7 = RecordToMapPoint(2000, 3000), at12 = RecordToMapPoint(4000, 1000);
    const GeoPoint atNone = RecordToMapPoint(3000, 4000), atBuoy = RecordToMapPoint(1000, 1000);

    const ScreenPoint free = Screen(atBuoy);
    const std::list<TMap3DPoint> chart{ChartSample(Screen(cellA), 1), ChartSample(Screen(at12), 2),
                                       ChartSample(Screen(atNone), 3), ChartSample(free, 4),
                                       ChartSample({Screen(cellB).x + 20, Screen(cellB).y}, 5)};
    const fs::path file = program / "Clip3D.vtk";
    ASSERT_EQ(WriteClipFile(file, chart, rect, UserClipSources(view)), 6);
    auto ax = [](GeoPoint p) { return static_cast<int64_t>(std::trunc(p.x * 0.5)); };
    const std::vector<std::string> expected{
        Line(ax(cellA), cellA.y, "-5.5"), Line(ax(cellB), cellB.y, "-12.3"),  // stored, negative down
        Line(ax(at7), at7.y, "-7.5"),     Line(ax(at12), at12.y, "-12.5"),    // symbols in key order
        Line(4, 1000, "-20.0"),           Line(5, 1000, "-20.0"),             // chart samples in free cells
    };
    EXPECT_EQ(PointLines(file), expected);
}

TEST_F(UserSoundingsInExport, AcrossTheDateLineTheUsersSoundingsLieInTheReliefArea)
{
    // An area of one degree from 179.5°E eastwards over 180° to 179.5°W, just north of the equator.
    const GeoRect across{deg2nrm(179.5), 0, deg2nrm(-179.5), 128000};
    const double areaWidth = (int64_t{1} << 32) / 360.0 * AreaCosFactor;
    // Area x counted eastwards from the west edge, over the date line.
    auto eastOfWest = [&](GeoPoint p) {
        const int64_t dx = (int64_t{p.x} - across.west + (int64_t{1} << 32)) % (int64_t{1} << 32);
        return static_cast<int64_t>(std::trunc(dx * 0.5));
    };
    // Stored soundings in the middle of a tile each side of 180°, sounding symbols likewise.
    const int32_t tileWidth = DepthCellPosition(0, 1, 0, 0).x - DepthCellPosition(0, 0, 0, 0).x;
    std::vector<GeoPoint> places;
    for (const double lon : {179.7, -179.8}) {
        auto tile = std::make_unique<TDepthTile>();
        tile->Row = 0;
        tile->Column = static_cast<int16_t>(std::floor(deg2nrm(lon) / static_cast<double>(tileWidth)));
        tile->Cells[128][128] = {128, 128, 300, 1, 0};  // 30.0 m
        WriteStoredDepthTile(*tile);
        places.push_back(DepthCellPosition(0, tile->Column, 128, 128));
    }
    Symbol(11, 3000, static_cast<int32_t>(179.6 * 600000), "/30");
    Symbol(12, 3000, static_cast<int32_t>(-179.9 * 600000), "/30");
    places.push_back(RecordToMapPoint(3000, static_cast<int32_t>(179.6 * 600000)));
    places.push_back(RecordToMapPoint(3000, static_cast<int32_t>(-179.9 * 600000)));

    const fs::path file = program / "Clip3D.vtk";
    ASSERT_EQ(WriteClipFile(file, {}, across, UserClipSources(view)), 4);
    std::vector<std::string> expected;
    for (const GeoPoint& p : places) {
        ASSERT_GE(eastOfWest(p), 0);
        ASSERT_LE(eastOfWest(p), areaWidth) << "the place lies in the area";
        expected.push_back(Line(eastOfWest(p), p.y, "-30.0"));
    }
    std::vector<std::string> written = PointLines(file);
    std::sort(written.begin(), written.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(written, expected);
}

TEST_F(UserSoundingsInExport, WithoutAViewOrADatabaseTheExportHasOnlyTheChart)
{
    EXPECT_FALSE(UserClipSources(nullptr, 5).storedSoundings) << "no main view, nothing to place the soundings by";
    Symbol(11, 2000, 3000, "@", 75);
    CloseUserDatabase();
    const fs::path file = program / "Clip3D.vtk";
    ASSERT_EQ(WriteClipFile(file, {ChartSample({50, 50}, 1)}, rect, UserClipSources(view)), 1);
    EXPECT_EQ(PointLines(file), std::vector<std::string>{Line(1, 1000, "-20.0")});
}

}  // namespace
