// The world chart's land: the land-file tool over a small GSHHG fixture (pieces joined across bins
// and across 0 degrees, Antarctica closed over the pole, lakes over land, rivers' lakes and the
// grounding line left out), damaged land files refused, and the whole-world cell of the run folder's
// land file answering land and sea at known places at the scales of the world levels.
#include "platform/chartengine/CellLibrary.h"
#include "platform/chartengine/ChartDatabase.h"
#include "platform/chartengine/GeoQuery.h"
#include "platform/chartengine/MapGeometry.h"
#include "platform/chartengine/WorldLand.h"
#include "platform/chartengine/tools/DemoCells.h"
#include "platform/chartengine/tools/GshhgLand.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

// A GSHHG file of 90-degree bins (four across, two down) built piece by piece as GMT stores them.
class BinsFixture {
public:
    BinsFixture()
    {
        bins_.binMinutes = 5400;
        bins_.binsAcross = 4;
        bins_.binsDown = 2;
        perBin_.resize(8);
    }
    // A piece in the bin of `column` (0 = 0..90 E) and `rowFromNorth` (0 = the north half), from its
    // entry side to its exit side (0 south, 1 east, 2 north, 3 west, 4 a ring within the bin).
    void Piece(int polygon, int level, int column, int rowFromNorth, int entry, int exit,
               std::vector<std::pair<double, double>> lonLat, bool antarctic = false)
    {
        const double west = column * 90.0, south = 90.0 - (rowFromNorth + 1) * 90.0;
        Stored s;
        s.info = level << 6 | entry << 3 | exit;
        s.polygon = polygon;
        s.antarctic = antarctic;
        for (const auto& [lon, lat] : lonLat) {
            s.dx.push_back(static_cast<int32_t>(std::lround((lon - west) / 90.0 * 65535)));
            s.dy.push_back(static_cast<int32_t>(std::lround((lat - south) / 90.0 * 65535)));
        }
        perBin_[static_cast<size_t>(rowFromNorth * 4 + column)].push_back(std::move(s));
    }
    // The next polygon's area and parent (polygons are numbered in the order they are given).
    void Polygon(double areaKm2, int parent)
    {
        bins_.polygonArea.push_back(areaKm2);
        bins_.polygonParent.push_back(parent);
    }
    GshhgBins Bins() const
    {
        GshhgBins b = bins_;
        for (const auto& pieces : perBin_) {
            b.binFirstPiece.push_back(static_cast<int32_t>(b.pieceInfo.size()));
            b.binPieceCount.push_back(static_cast<int32_t>(pieces.size()));
            for (const Stored& s : pieces) {
                b.pieceInfo.push_back(static_cast<int32_t>(s.dx.size()) << 9 | s.info);
                b.pieceFirstPoint.push_back(static_cast<int32_t>(b.dx.size()));
                b.piecePolygon.push_back(s.polygon);
                b.pieceAntarctic.push_back(s.antarctic ? 1 : 0);
                b.dx.insert(b.dx.end(), s.dx.begin(), s.dx.end());
                b.dy.insert(b.dy.end(), s.dy.begin(), s.dy.end());
            }
        }
        return b;
    }

private:
    struct Stored {
        int32_t info = 0, polygon = 0;
        bool antarctic = false;
        std::vector<int32_t> dx, dy;
    };
    GshhgBins bins_;
    std::vector<std::vector<Stored>> perBin_;
};

// The fixture's world: an island square over the corner of four bins with a lake, a small lake and a
// river's lake in it, a square across 0 degrees, and Antarctica's ice front round the world at 70 S
// with a grounding line under it.
GshhgBins FixtureWorld()
{
    BinsFixture f;
    f.Piece(0, 1, 0, 0, 1, 0, {{90, 10}, {80, 10}, {80, 0}});
    f.Piece(0, 1, 0, 1, 2, 1, {{80, 0}, {80, -10}, {90, -10}});
    f.Piece(0, 1, 1, 1, 3, 2, {{90, -10}, {100, -10}, {100, 0}});
    f.Piece(0, 1, 1, 0, 0, 3, {{100, 0}, {100, 10}, {90, 10}});
    f.Polygon(50000, -1);
    f.Piece(1, 2, 0, 0, 4, 4, {{82, 2}, {86, 2}, {86, 6}, {82, 6}});
    f.Polygon(2000, 0);
    f.Piece(2, 2, 1, 0, 4, 4, {{92, 2}, {96, 2}, {96, 4}, {92, 4}, {92, 2}});
    f.Polygon(-100, 0);  // a river's lake
    f.Piece(3, 2, 1, 1, 4, 4, {{92, -6}, {96, -6}, {96, -2}, {92, -2}});
    f.Polygon(500, 0);  // a lake too small for the crude resolution's scales
    for (int column = 0; column < 4; ++column)
        f.Piece(4, 1, column, 1, 3, 1, {{column * 90.0, -70}, {column * 90.0 + 45, -65}, {column * 90.0 + 90, -70}}, true);
    f.Polygon(14000000, -1);
    f.Piece(5, 6, 2, 1, 4, 4, {{200, -80}, {220, -80}, {220, -75}, {200, -75}});
    f.Polygon(13000000, -1);
    f.Piece(6, 1, 3, 0, 1, 1, {{360, 50}, {350, 50}, {350, 40}, {360, 40}});
    f.Piece(6, 1, 0, 0, 3, 3, {{0, 40}, {10, 40}, {10, 50}, {0, 50}});
    f.Polygon(100000, -1);
    return f.Bins();
}

bool InRing(const std::vector<int32_t>& lonLat, double lon, double lat)
{
    bool inside = false;
    const size_t n = lonLat.size() / 2;
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const double xi = lonLat[2 * i] / 1e6, yi = lonLat[2 * i + 1] / 1e6;
        const double xj = lonLat[2 * j] / 1e6, yj = lonLat[2 * j + 1] / 1e6;
        if ((yi > lat) != (yj > lat) && lon < xi + (lat - yi) / (yj - yi) * (xj - xi))
            inside = !inside;
    }
    return inside;
}

// The highest level of the areas over a place: 0 the sea, odd land, even water on land.
int LevelAt(const WorldLandResolution& land, double lon, double lat)
{
    int level = 0;
    for (const WorldLandArea& a : land.areas)
        if (InRing(a.lonLat, lon, lat))
            level = std::max<int>(level, a.level);
    return level;
}

double ShoreLength(const WorldLandResolution& land)
{
    double length = 0;
    for (const WorldLandArea& a : land.areas)
        for (size_t i = 0; i + 1 < a.lonLat.size() / 2; ++i)
            if (a.shore[i])
                length += std::hypot((a.lonLat[2 * i + 2] - a.lonLat[2 * i]) / 1e6,
                                     (a.lonLat[2 * i + 3] - a.lonLat[2 * i + 1]) / 1e6);
    return length;
}

}  // namespace

TEST(WorldLandFile, TheToolJoinsShorelinePiecesIntoTiledLand)
{
    TempFolder temp;
    std::string error;
    ASSERT_TRUE(WriteGshhgBins(temp.Path() / "binned_GSHHS_c.nc", FixtureWorld(), &error)) << error;
    const std::filesystem::path file = temp.Path() / "WORLD" / "land.dat";
    const std::string command = std::string(MARIVO_BINARY_DIR "/platform/chartengine/makeworldland ") +
                                temp.Path().string() + " " + file.string() + " > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    WorldLand land;
    ASSERT_TRUE(ReadWorldLand(file, &land, &error)) << error;
    ASSERT_EQ(land.resolutions.size(), 1u);
    const WorldLandResolution& world = land.resolutions[0];
    EXPECT_EQ(world.fromScale, 0) << "the only resolution serves every scale";

    struct Place {
        const char* name;
        double lon, lat;
        int level;
    };
    const Place places[] = {
        {"island, where four bins meet", 90, 0, 1},
        {"island, south-west bin", 85, -5, 1},
        {"island, north-east bin, near the corner", 90.5, 0.5, 1},
        {"lake on the island", 84, 4, 2},
        {"a river's lake is left out", 94, 3, 1},
        {"so is a lake too small for the scale", 94, -4, 1},
        {"sea beside the island", 75, 0, 0},
        {"square across 0 degrees, east", 5, 45, 1},
        {"square across 0 degrees, west", -5, 45, 1},
        {"sea at 180", 179, 45, 0},
        {"Antarctica", 0, -80, 1},
        {"Antarctica by the pole", 135, -89, 1},
        {"Antarctica across 180", -179, -75, 1},
        {"Southern Ocean", 0, -60, 0},
    };
    for (const Place& p : places)
        EXPECT_EQ(LevelAt(world, p.lon, p.lat), p.level) << p.name;

    // Shore: the island, the lake, the square and the ice front, each once; not the tiles' edges,
    // the pole's closure, the lakes left out or the grounding line.
    // (The fixture's points lie on GSHHG's grid of 90/65535 degrees.)
    const double expected = 80 + 16 + 60 + 8 * std::hypot(45.0, 5.0);
    EXPECT_NEAR(ShoreLength(world), expected, 0.02);

    for (size_t i = 0; i < world.areas.size(); ++i) {
        const WorldLandArea& a = world.areas[i];
        if (i > 0) {
            EXPECT_LE(world.areas[i - 1].level, a.level) << "land before the lakes in it";
        }
        for (size_t k = 0; k < a.lonLat.size(); k += 2) {
            EXPECT_GE(a.lonLat[k], -181000000) << "tiles lie in -180..180 (and their overlap)";
            EXPECT_LE(a.lonLat[k], 181000000);
        }
    }
}

TEST(WorldLandFile, ADamagedFileIsRefusedAndTheWorldStaysSea)
{
    WorldLand sample;
    WorldLandResolution coarse, fine;
    coarse.fromScale = 50000000;
    WorldLandArea area;
    area.lonLat = {-10000000, 0, 10000000, 0, 0, 10000000};
    area.shore = {1, 1, 0};
    coarse.areas.push_back(area);
    fine.areas.push_back(area);
    fine.areas.back().level = kWorldLake;
    sample.resolutions = {coarse, fine};
    const std::string good = SerializeWorldLand(sample);
    WorldLand read;
    std::string error;
    ASSERT_TRUE(ParseWorldLand(good, &read, &error)) << error;
    ASSERT_EQ(read.resolutions.size(), 2u);
    EXPECT_EQ(read.resolutions[1].areas[0].lonLat, area.lonLat);
    EXPECT_EQ(read.resolutions[1].areas[0].shore, area.shore);

    // Byte offsets of the sample: magic 0, resolution count 8, fromScale 12, area count 16,
    // level 20, point count 21, the first point's longitude 22.
    auto with = [&](size_t at, std::string bytes) { return good.substr(0, at) + bytes + good.substr(at + bytes.size()); };
    std::vector<std::pair<std::string, std::string>> damaged = {
        {"not a land file", with(0, "MVWLAND2")},
        {"no resolution", with(8, std::string("\0\0\0\0", 4))},
        {"too many resolutions", with(8, std::string("\x09\0\0\0", 4))},
        {"more areas than bytes", with(16, std::string("\xff\xff\0\0", 4))},
        {"a level of 0", with(20, std::string("\0", 1))},
        {"a level of 5", with(20, "\x05")},
        {"two points", with(21, "\x02")},
        {"a point count without end", with(21, "\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff")},
        {"a longitude past 540 degrees", with(22, "\x80\x80\x80\x80\x10")},
        {"a byte after the end", good + "x"},
        {"finer resolution before the coarse", [&] {
             WorldLand swapped = sample;
             std::swap(swapped.resolutions[0], swapped.resolutions[1]);
             return SerializeWorldLand(swapped);
         }()},
    };
    for (size_t n = 0; n < good.size(); ++n)
        damaged.push_back({"cut at " + std::to_string(n), good.substr(0, n)});
    for (const auto& [name, bytes] : damaged) {
        WorldLand land = sample;
        error.clear();
        EXPECT_FALSE(ParseWorldLand(bytes, &land, &error)) << name;
        EXPECT_FALSE(error.empty()) << name;
        EXPECT_TRUE(land.resolutions.empty()) << name;
    }

    // Any single changed byte is read or refused as a whole, never half.
    for (size_t at = 0; at < good.size(); ++at)
        for (int bit = 0; bit < 8; ++bit) {
            std::string bytes = good;
            bytes[at] = static_cast<char>(bytes[at] ^ (1 << bit));
            WorldLand land;
            if (!ParseWorldLand(bytes, &land, &error)) {
                EXPECT_TRUE(land.resolutions.empty()) << at << " " << bit;
                continue;
            }
            for (const WorldLandResolution& r : land.resolutions)
                for (const WorldLandArea& a : r.areas) {
                    EXPECT_GE(a.lonLat.size(), 6u);
                    EXPECT_EQ(a.shore.size() * 2, a.lonLat.size());
                }
        }

    // The engine given a damaged file draws the sea alone.
    TempFolder temp;
    const std::filesystem::path file = temp.Path() / "land.dat";
    ASSERT_TRUE(WriteWorldLand(file, sample, &error)) << error;
    std::filesystem::resize_file(file, good.size() - 3);
    CellLibrary library(temp.Path(), file);
    for (int32_t scale : {100000000, 1000})
        EXPECT_EQ(library.World(scale)->features.size(), 1u) << "the sea only";
}

// The run folder's land file (written by the build from the installed GSHHG) as the engine's
// queries meet it at the scales of the world levels.
class RunFolderWorld : public ::testing::Test {
protected:
    void SetUp() override
    {
#ifndef MARIVO_WORLD_LAND
        GTEST_SKIP() << "GSHHG (Debian package gmt-gshhg-low) was not installed when the build was configured";
#else
        folders.chartsFolder = temp.Path() / "Charts";
        folders.worldLand = MARIVO_WORLD_LAND;
        std::string error;
        ASSERT_TRUE(WriteDemoCells(folders.chartsFolder / kDefaultDatabaseName, &error)) << error;
        ASSERT_EQ(GeoDatabase::Open(folders, "", &database), S_OK);
#endif
    }

    // The world cell a query at this scale draws, and the level of its areas at the place.
    int LevelAt(double lon, double lat, int32_t scale, size_t* features)
    {
        const GeoPoint at{deg2nrm(lon), deg2nrm(lat)};
        GeoCover region;
        const GeoRect point{at.x, at.y, at.x, at.y};
        GeoCover__asn_GeoRect(&region, &point);
        std::unique_ptr<GeoQuery> query = database->NewQuery();
        EXPECT_EQ(query->Run(region, scale, scale, -1), S_OK);
        GeoCover__clear(&region);
        int level = -1;
        for (const QueryCellResult& r : query->Cells()) {
            if (r.cell->index >= 0)
                continue;
            *features = r.cell->features.size();
            double x, y;
            r.cell->FromMap(at, &x, &y);
            level = 0;
            for (uint32_t f : r.objects) {
                const CellFeature& feature = r.cell->features[f];
                if (feature.classCode == kWorldBackgroundClass && feature.kind == kGeometryArea &&
                    feature.fids >= kWorldLand && feature.fids <= kWorldPondOnIsland &&
                    PointInFeatureRings(*r.cell, feature, x, y))
                    level = std::max<int>(level, feature.fids);
            }
        }
        return level;
    }

    TempFolder temp;
    EngineFolders folders;
    std::shared_ptr<GeoDatabase> database;
};

TEST_F(RunFolderWorld, TheWorldCellCarriesLandAndSeaAtEveryWorldScale)
{
    struct Place {
        const char* name;
        double lon, lat;
        int level;
    };
    const Place places[] = {
        {"Africa, Chad", 18.0, 15.0, kWorldLand},
        {"mid-Atlantic", -30.0, 30.0, kWorldSea},
        {"Lake Victoria", 33.0, -1.0, kWorldLake},
        {"Antarctica", 0.0, -80.0, kWorldLand},
        {"Chukotka, east of 180", -175.0, 67.0, kWorldLand},
        {"Pacific at 180", 180.0, 0.0, kWorldSea},
        {"Norway, inland of the demo fjord", 9.0, 60.5, kWorldLand},
        {"Skagerrak", 9.0, 57.8, kWorldSea},
    };
    // 1:100 000 000 (the whole world), Global, Zone, Overview and a harbour's scale behind the cells.
    std::vector<size_t> featureCounts;
    for (int32_t scale : {100000000, 20000000, 3000000, 1000000, 10000}) {
        SCOPED_TRACE(scale);
        size_t features = 0;
        for (const Place& p : places)
            EXPECT_EQ(LevelAt(p.lon, p.lat, scale, &features), p.level) << p.name;
        featureCounts.push_back(features);
    }
    // Coarse land at the small scales, finer as the scale grows.
    EXPECT_LT(featureCounts[0], featureCounts[1]);
    EXPECT_LT(featureCounts[1], featureCounts[2]);
    EXPECT_EQ(featureCounts[2], featureCounts[4]);
}
