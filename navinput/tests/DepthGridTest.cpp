#include "navinput/DepthGrid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/OwnShipPosition.h"
#include "core/SetupImage.h"
#include "core/StartupState.h"
#include "core/Tide.h"
#include "navinput/NavRecord.h"
#include "navinput/tests/NavStartState.h"
#include "userdata/DepthTile.h"

namespace {

// A recording ship at 5 knots in a northern tile, depth mode 3 (every cell), no depth limits.
class DepthGridTest : public ::testing::Test {
protected:
    static constexpr int kColumn = 700;
    static constexpr int kRow = 3000;  // about 32 degrees north: a stretch of 1.2

    void SetUp() override {
        ResetDepthGrid();
        ClearDepthTile(0, 0);
        NavRecord = TNavRecord{};
        NavRecord.Sog = 5.0f;
        SetupImage.Params.DepthSaveMode = 3;
        SetupImage.Params.ReliefDepthFrom = 0;
        SetupImage.Params.ReliefDepthTo = 0;
        DepthRecordingOn = 1;
        DepthTileSize = 128000;
        TideDepthOffset = 0.0;
        DepthImportActive = 0;
    }
    void TearDown() override { RestoreNavStartState(); }

    // The centre of a level-0 cell of a tile.
    static GeoPoint CellCentre(int column, int row, int x, int y) {
        const double f = DepthCellLatFactor(row, true);
        return {static_cast<int32_t>(std::floor(column * 128000.0 * f + (x + 0.5) * 500.0 * f)),
                static_cast<int32_t>(row * 128000 + y * 500 + 250)};
    }

    // What the main tick does when the sounder entered another tile: the tile in memory is stored and
    // the entered one loaded (empty here).
    static void LoadEnteredTile() {
        ClearDepthTile(static_cast<int16_t>(DepthLevelState[0].KeyRow),
                       static_cast<int16_t>(DepthLevelState[0].KeyColumn));
        DepthTileEntered = 0;
        DepthTileDirty = 0;
    }

    // Enters the test tile and loads it, so the readings that follow are gridded.
    void EnterTile(int column = kColumn, int row = kRow) {
        DepthSensorPos = CellCentre(column, row, 128, 128);
        ASSERT_EQ(ProcessDepthReading(5.0f), kDepthTileChanged);
        LoadEnteredTile();
        ResetAccumulators();
    }

    static void ResetAccumulators() {
        for (auto& state : DepthLevelState) {
            state.DepthSum = 0.0f;
            state.Count = 0;
        }
        DepthHistory = {};
    }

    static int ReadAt(int x, int y, float depth, int column = kColumn, int row = kRow) {
        DepthSensorPos = CellCentre(column, row, x, y);
        return ProcessDepthReading(depth);
    }

    static int CellsWithDepth() {
        int n = 0;
        for (auto& line : DepthTile.Cells) {
            for (auto& cell : line) {
                n += cell.Depth != 0;
            }
        }
        return n;
    }
};

TEST(DepthCellLatFactor, StretchOfTheTileRow) {
    const double unitsPerTile = 128000;
    struct Case {
        const char* what;
        int32_t coordinate;
        bool isTileIndex;
        float expected;
    } cases[] = {
        {"equator", 0, false, 1.1f},
        {"first row north", 64000, false, 1.1f},
        {"row boundary near 45 north", static_cast<int32_t>(4194 * unitsPerTile), false, 1.5f},
        {"inside that row", static_cast<int32_t>(4194 * unitsPerTile + 127999), false, 1.5f},
        {"row boundary near 45 south", static_cast<int32_t>(-4194 * unitsPerTile - 5), false, 1.5f},
        {"tile index near 45 north", 4194, true, 1.5f},
        {"tile index near 45 south", -4194, true, 1.5f},
        {"tile index 0", 0, true, 1.1f},
        {"60 north", static_cast<int32_t>(60 * kMapUnitsPerDegree), false, 2.0f},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(DepthCellLatFactor(c.coordinate, c.isTileIndex), c.expected, 1e-5) << c.what;
    }
}

TEST(DepthCellLatFactor, StaysFiniteAndPositiveAtAndBeyondThePoles) {
    for (int32_t coordinate : {kMaxLatUnits, -kMaxLatUnits, std::numeric_limits<int32_t>::max(),
                               std::numeric_limits<int32_t>::min()}) {
        const float f = DepthCellLatFactor(coordinate, false);
        EXPECT_TRUE(std::isfinite(f) && f >= 1.1f) << coordinate;
        const float g = DepthCellLatFactor(coordinate, true);  // far beyond any real row
        EXPECT_TRUE(std::isfinite(g) && g >= 1.1f) << coordinate;
    }
}

TEST_F(DepthGridTest, ShallowReadingChangesNothing) {
    NavRecord.Depth = 7.0f;
    DepthHistory = {1.0f, 2.0f, 3.0f};
    EXPECT_EQ(ProcessDepthReading(0.8f), 0);
    EXPECT_EQ(NavRecord.Depth, 7.0f);
    EXPECT_EQ(DepthHistory, (std::array<float, 3>{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(NavRecord.DepthValid, 20);  // the sounder is alive all the same
}

TEST_F(DepthGridTest, SpikeFilterDropsAShallowEchoButRemembersIt) {
    SetupImage.Params.DepthSaveMode = 0;
    DepthRecordingOn = 0;
    ProcessDepthReading(10.0f);
    ProcessDepthReading(10.0f);
    ProcessDepthReading(4.9f);  // not above 5.0
    EXPECT_FLOAT_EQ(NavRecord.Depth, 10.0f);
    EXPECT_EQ(DepthHistory, (std::array<float, 3>{2.45f, 5.0f, 5.0f}));
    ProcessDepthReading(5.1f);  // above 2.45, 5.0 and 5.0
    EXPECT_FLOAT_EQ(NavRecord.Depth, 5.1f);
}

TEST_F(DepthGridTest, TideIsTakenOff) {
    TideDepthOffset = 1.5;
    ProcessDepthReading(12.0f);
    EXPECT_FLOAT_EQ(NavRecord.Depth, 10.5f);
    TideDepthOffset = -0.5;
    ProcessDepthReading(12.0f);
    EXPECT_FLOAT_EQ(NavRecord.Depth, 12.5f);
}

TEST_F(DepthGridTest, NotANumberIsNoReading) {
    NavRecord.Depth = 7.0f;
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        EXPECT_EQ(ProcessDepthReading(bad), 0);
    }
    EXPECT_EQ(NavRecord.Depth, 7.0f);
    EXPECT_EQ(DepthHistory, (std::array<float, 3>{}));
    EXPECT_EQ(ProcessDepthReading(6.0f), 0);  // the filter still lets good readings through
    EXPECT_FLOAT_EQ(NavRecord.Depth, 6.0f);
}

TEST_F(DepthGridTest, TurningShipShowsTheDepthButGridsNothing) {
    struct Case {
        float cog, heading;
        bool gridded;
    } cases[] = {
        {355.0f, 5.0f, true},     // 10 degrees across north
        {5.0f, 355.0f, true},
        {90.0f, 150.0f, false},   // 60 degrees
        {10.0f, 300.0f, false},   // 70 degrees across north
        {0.0f, 50.0f, true},
    };
    for (const auto& c : cases) {
        SetUp();
        EnterTile();
        NavRecord.HeadingValid = 20;
        NavRecord.Cog = c.cog;
        NavRecord.Heading = c.heading;
        ReadAt(10, 10, 20.0f);
        ReadAt(50, 50, 20.0f);
        EXPECT_FLOAT_EQ(NavRecord.Depth, 20.0f);
        EXPECT_EQ(DepthTile.Cells[10][10].Depth != 0, c.gridded) << c.cog << " " << c.heading;
        EXPECT_EQ(DepthHistory[0] != 0.0f, c.gridded);  // a dropped reading stays out of the filter
    }
}

TEST_F(DepthGridTest, BelowOneKnotTheDepthIsShownButNotGridded) {
    EnterTile();
    NavRecord.Sog = 0.9f;
    ReadAt(10, 10, 20.0f);
    ReadAt(50, 50, 21.0f);
    EXPECT_FLOAT_EQ(NavRecord.Depth, 21.0f);
    EXPECT_EQ(CellsWithDepth(), 0);
}

TEST_F(DepthGridTest, NothingIsGriddedWhileAnImportRuns) {
    EnterTile();
    DepthImportActive = 1;
    ReadAt(10, 10, 20.0f);
    ReadAt(50, 50, 20.0f);
    EXPECT_EQ(CellsWithDepth(), 0);
    EXPECT_EQ(DepthHistory, (std::array<float, 3>{}));
}

TEST_F(DepthGridTest, DepthLimitsAndRecordingOffClearTheCellBeingCrossed) {
    EnterTile();
    SetupImage.Params.ReliefDepthTo = 15;
    ReadAt(10, 10, 12.0f);
    ReadAt(10, 10, 16.0f);  // beyond the limit: the cell's readings are thrown away
    ReadAt(50, 50, 14.0f);
    EXPECT_EQ(CellsWithDepth(), 0);
    ReadAt(60, 60, 14.0f);
    EXPECT_EQ(DepthTile.Cells[50][50].Depth, 140);
}

// Each level takes the values of its depth band only, at its own place in the tile.
TEST_F(DepthGridTest, LevelTable) {
    struct Case {
        float depth;
        int level;  // -1: no level takes it
        uint16_t stored;
    } cases[] = {
        {1.0f, 0, 10},       {59.9f, 0, 599},     {60.0f, 1, 600},     {119.9f, 1, 1199},
        {120.0f, 2, 1200},   {199.96f, 2, 1999},   {200.0f, 3, 2000},   {6553.5f, 3, 65535},
        {6553.6f, -1, 0},
    };
    for (const auto& c : cases) {
        SetUp();
        EnterTile();
        ReadAt(0, 0, c.depth);     // level cell (0, 0) on every level
        ReadAt(200, 200, c.depth);  // far away: all four cells are finished
        for (int level = 0; level < kDepthLevelCount; ++level) {
            const int at = level;  // tile position of level cell (0, 0): 0, 1, 2, 3
            const TDepthCell& cell = DepthTile.Cells[at][at];
            if (level == c.level) {
                EXPECT_EQ(cell.Depth, c.stored) << c.depth;
                EXPECT_EQ(cell.Count, 1);
                EXPECT_EQ(cell.X, at);
                EXPECT_EQ(cell.Y, at);
            } else {
                EXPECT_EQ(cell.Depth, 0) << c.depth << " level " << level;
            }
        }
        EXPECT_EQ(CellsWithDepth(), c.level < 0 ? 0 : 1) << c.depth;
        EXPECT_EQ(DepthTileDirty, c.level >= 0);
    }
}

TEST_F(DepthGridTest, CellAverageGoesToTheCellItWasMeasuredIn) {
    EnterTile();
    ReadAt(5, 5, 10.0f);
    ReadAt(5, 5, 12.0f);
    ReadAt(6, 5, 11.0f);
    EXPECT_EQ(DepthTile.Cells[5][5].Depth, 110);
    EXPECT_EQ(DepthTile.Cells[6][5].Depth, 0);  // still being crossed
    EXPECT_EQ((LastStoredSounding.X), 5);
    EXPECT_EQ((LastStoredSounding.Depth), 110);
}

TEST_F(DepthGridTest, FullCellKeepsCountingAtTheLimitAndStillAverages) {
    EnterTile();
    DepthTile.Cells[5][5] = {5, 5, 100, 255, 0};
    ReadAt(5, 5, 35.625f);
    ReadAt(9, 9, 35.625f);
    EXPECT_EQ(DepthTile.Cells[5][5].Count, 255);
    EXPECT_EQ(DepthTile.Cells[5][5].Depth, (100 * 255 + 356) / 256);
}

TEST_F(DepthGridTest, SpacingOfEmptyCellsByRecordingMode) {
    struct Case {
        int mode;
        int lastDepth;    // decimetres of the last stored sounding at (10, 10)
        int x;            // cell finished on row 10
        float depth;
        bool filledBefore;
        bool written;
    } cases[] = {
        {2, 100, 12, 10.0f, false, false},  // 2 cells away: too close
        {2, 100, 13, 10.0f, false, true},   // 3 cells away
        {2, 100, 11, 10.0f, true, true},    // holds soundings: always refined
        {3, 100, 11, 10.0f, false, true},   // every cell
        {1, 100, 15, 15.0f, false, true},   // spacing 4 over changing ground
        {1, 100, 15, 10.0f, false, false},  // flat ground: spacing 8
        {1, 100, 19, 10.0f, false, true},
        {1, 100, 14, 15.0f, false, false},
    };
    for (const auto& c : cases) {
        SetUp();
        SetupImage.Params.DepthSaveMode = c.mode;
        EnterTile();
        LastStoredSounding = {10, 10, c.lastDepth};
        if (c.filledBefore) {
            DepthTile.Cells[c.x][10] = {static_cast<uint8_t>(c.x), 10, 100, 1, 0};
        }
        ReadAt(c.x, 10, c.depth);
        ReadAt(c.x + 100, 100, c.depth);
        const bool written = DepthTile.Cells[c.x][10].Count == (c.filledBefore ? 2 : 1);
        EXPECT_EQ(written, c.written) << "mode " << c.mode << " x " << c.x << " depth " << c.depth;
    }
}

TEST_F(DepthGridTest, TileChangeWaitsForTheStoreAndKeepsTheOldCellOutOfTheNewTile) {
    EnterTile();
    ReadAt(254, 10, 10.0f);
    ReadAt(255, 10, 10.0f);
    ASSERT_EQ(DepthTile.Cells[254][10].Depth, 100);

    // The ship crosses into the next tile east while cell 255 is being crossed.
    EXPECT_EQ(ReadAt(0, 10, 10.0f, kColumn + 1), kDepthTileChanged);
    EXPECT_EQ(DepthTileEntered, 1);
    EXPECT_EQ(DepthLevelState[0].KeyColumn, kColumn + 1);
    EXPECT_EQ(ReadAt(1, 10, 10.0f, kColumn + 1), kDepthTileChanged);  // nothing added meanwhile
    EXPECT_EQ(DepthTile.Column, kColumn);
    EXPECT_EQ(DepthTile.Cells[255][10].Depth, 0);

    LoadEnteredTile();
    EXPECT_EQ(ReadAt(2, 10, 10.0f, kColumn + 1), 0);
    EXPECT_EQ(CellsWithDepth(), 0);  // the old tile's cell is not written into the new one
    EXPECT_EQ(ReadAt(3, 10, 10.0f, kColumn + 1), 0);
    EXPECT_EQ(DepthTile.Cells[2][10].Depth, 100);
}

TEST_F(DepthGridTest, AnotherTileInMemoryIsReloadedBeforeWriting) {
    EnterTile();
    ReadAt(10, 10, 10.0f);
    DepthTile.Column = 5;  // a walk over the stored tiles left another tile in memory
    EXPECT_EQ(ReadAt(11, 10, 10.0f), kDepthTileChanged);
    EXPECT_EQ(DepthTile.Cells[10][10].Depth, 0);
}

// South of the equator and west of Greenwich the tile is found by rounding down, so the cells still
// count from the tile's south-west corner.
TEST_F(DepthGridTest, SouthernAndWesternTiles) {
    struct Case {
        int column, row;
    } cases[] = {{-1, -1}, {-700, -3000}, {700, -3000}, {-700, 3000}};
    for (const auto& c : cases) {
        SetUp();
        EnterTile(c.column, c.row);
        EXPECT_EQ(DepthTile.Column, c.column);
        EXPECT_EQ(DepthTile.Row, c.row);
        ReadAt(254, 3, 10.0f, c.column, c.row);
        ReadAt(100, 100, 10.0f, c.column, c.row);
        EXPECT_EQ(DepthTile.Cells[254][3].Depth, 100) << c.column << "," << c.row;
        EXPECT_EQ(DepthLevelState[0].CellX, 100);
        EXPECT_EQ(DepthLevelState[0].CellY, 100);
    }
}

// At the ends of the map-unit range every cell index still lies in the tile.
TEST_F(DepthGridTest, ExtremePositionsStayInsideTheTile) {
    const int32_t lons[] = {std::numeric_limits<int32_t>::min(), -1, 0, std::numeric_limits<int32_t>::max()};
    const int32_t lats[] = {-kMaxLatUnits, -1, 0, kMaxLatUnits - 1};
    for (int32_t lon : lons) {
        for (int32_t lat : lats) {
            SetUp();
            DepthSensorPos = {lon, lat};
            ProcessDepthReading(5.0f);
            LoadEnteredTile();
            DepthHistory = {};
            for (int step = 0; step < 3; ++step) {
                DepthSensorPos = {lon - step * 600 * (lon > 0), lat - step * 500 * (lat > 0)};
                ProcessDepthReading(5.0f);
                for (const auto& state : DepthLevelState) {
                    EXPECT_GE(state.CellX, 0);
                    EXPECT_LE(state.CellX, 255);
                    EXPECT_GE(state.CellY, 0);
                    EXPECT_LE(state.CellY, 255);
                }
            }
            for (int x = 0; x < kDepthTileCells; ++x) {
                for (int y = 0; y < kDepthTileCells; ++y) {
                    if (DepthTile.Cells[x][y].Depth != 0) {
                        EXPECT_EQ(DepthTile.Cells[x][y].X, x);
                        EXPECT_EQ(DepthTile.Cells[x][y].Y, y);
                    }
                }
            }
        }
    }
}

}  // namespace
