// Depth tiles in the depth file: the record, storing and re-reading through the hand-over, tiles on
// both sides of the equator and of 180 degrees, and the walk over a rectangle that draws, cleans,
// edits, deletes and exports soundings without ever putting an old copy over the tile in memory.
#include "userdata/tests/UserDbTestSupport.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>

#include "core/OwnShipPosition.h"
#include "navinput/DepthGrid.h"
#include "userdata/DepthTile.h"
#include "userdata/DepthTileFile.h"

using namespace userdb_test;

namespace {

// Runs depth tiles through a real user database in a test folder. Tiles reach the file either
// directly through StoreTile or through the hand-over StoreDepthTile, which works on the global
// DepthTile, and StoredDepth and StoredRecord read the file back independently of that tile.
// WalkDepthSoundings is then run in its different modes, with the view's callbacks recording what
// it draws, samples or asks. Several tests let the stored copy and the tile in memory differ, to
// show which copy a walk changes and that no newer sounding is lost.
std::unique_ptr<TDepthTile> EmptyTile(int16_t row, int16_t column)
{
    auto tile = std::make_unique<TDepthTile>();
    tile->Row = row;
    tile->Column = column;
    return tile;
}

// The stored record of a key, whole; empty when none.
std::vector<uint8_t> StoredRecord(int16_t row, int16_t column)
{
    auto key = DepthTileKey(row, column);
    uint8_t fixed[6];
    // The key is transformed in place first, because the index is searched with the transformed
    // form. The lookup then makes the record current, and the length and data calls below work on
    // that current record.
    if (CtreeStd().TransformKey(kDepthKey, key.data(), key.size()) != kIsamOk ||
        CtreeStd().GetEqual(kDepthKey, key.data(), key.size(), fixed, sizeof fixed) != kIsamOk)
        return {};
    std::vector<uint8_t> bytes(static_cast<size_t>(CtreeStd().GetVLength(kDepthDataFile)));
    CtreeStd().ReadVData(kDepthDataFile, bytes.data(), bytes.size());
    return bytes;
}

uint16_t StoredDepth(int16_t row, int16_t column, int i, int j)
{
    auto tile = EmptyTile(0, 0);
    // A missing record and an empty cell both give 0, so a test that must tell them apart uses
    // StoredRecord.
    if (!ReadStoredDepthTile(row, column, *tile)) return 0;
    return tile->Cells[i][j].Depth;
}

class DepthFile : public UserDbFolder {
protected:
    void SetUp() override
    {
        UserDbFolder::SetUp();
        DepthTileSize = 128000;
        ASSERT_TRUE(OpenUserDatabase(1));
        // The tile in memory is global and outlives a test; it is emptied and marked neither
        // loaded nor dirty so that no earlier soundings get stored.
        ClearDepthTile(0, 0);
        DepthTileLoaded = 0;
        DepthTileDirty = 0;
        for (int i = 0; i < 8; ++i) view.colours[static_cast<size_t>(i)] = 0x10u * static_cast<uint32_t>(i);
        view.zoomLevel = 5;
        // One pixel per 100 map units from the tile (0, 0)'s south-west corner, y up the screen.
        view.geoToScreen = [](GeoPoint p, ScreenPoint* s) {
            *s = {p.x / 100, -p.y / 100};
            return true;
        };
        view.drawSounding = [this](ScreenPoint at, uint32_t, const std::string& text, int dot) {
            drawn.push_back({at, text, dot});
        };
    }

    // Stores a tile with the given cells (i, j, depth in decimetres).
    void StoreTile(int16_t row, int16_t column, const std::vector<std::array<int, 3>>& cells)
    {
        auto tile = EmptyTile(row, column);
        // The index bytes repeat the cell's place and the count is 1.
        for (const auto& [i, j, d] : cells) tile->Cells[i][j] = {static_cast<uint8_t>(i), static_cast<uint8_t>(j), static_cast<uint16_t>(d), 1, 0};
        WriteStoredDepthTile(*tile);
    }

    struct Drawn {
        ScreenPoint at;
        std::string text;
        int dot;
    };
    std::vector<Drawn> drawn;
    TDepthWalkView view;
};

const GeoRect kAll{-2147483647, -1073741824, 2147483647, 1073741824};

}  // namespace

TEST_F(DepthFile, ATileRecordIsItsKeyAndItsNonEmptyCells)
{
    auto tile = EmptyTile(-2, 300);
    tile->Cells[3][250] = {9, 9, 1234, 7, 5};  // the cell's own index bytes are not its place
    tile->Cells[255][0] = {0, 0, 1, 255, 0};
    // Six header bytes, then six for each cell. Row -2 is FE FF and column 300 is 2C 01, low byte
    // first; the first cell is 03 FA, its depth 1234 is D2 04 and its count 07. The last byte is
    // written as 0 although the cell held 5.
    const std::vector<uint8_t> expected = {0x00, 0x00, 0xFE, 0xFF, 0x2C, 0x01, 0x03, 0xFA, 0xD2,
                                           0x04, 0x07, 0x00, 0xFF, 0x00, 0x01, 0x00, 0xFF, 0x00};
    EXPECT_EQ(EncodeDepthTileRecord(*tile), expected);

    auto back = EmptyTile(0, 0);
    back->Cells[1][1].Depth = 77;  // whatever the tile held goes
    ASSERT_TRUE(DecodeDepthTileRecord(expected, *back));
    EXPECT_EQ(back->Row, -2);
    EXPECT_EQ(back->Column, 300);
    EXPECT_EQ(back->Cells[3][250].Depth, 1234);
    EXPECT_EQ(back->Cells[3][250].X, 3);
    EXPECT_EQ(back->Cells[3][250].Y, 250);
    EXPECT_EQ(back->Cells[255][0].Count, 255);
    EXPECT_EQ(back->Cells[1][1].Depth, 0);

    // A record cut inside its second cell keeps the first; one shorter than its header is refused.
    std::vector<uint8_t> cut(expected.begin(), expected.end() - 3);
    ASSERT_TRUE(DecodeDepthTileRecord(cut, *back));
    EXPECT_EQ(back->Cells[3][250].Depth, 1234);
    EXPECT_EQ(back->Cells[255][0].Depth, 0);
    EXPECT_FALSE(DecodeDepthTileRecord(std::vector<uint8_t>(5, 0), *back));
}

TEST_F(DepthFile, TheTileLeftIsStoredAndReadBackWhenEnteredAgain)
{
    // The first flag enters the named tile, the second stores the one in memory beforehand.
    // Nothing is stored here, as the tile is still empty.
    StoreDepthTile(true, false, 5, -7);
    DepthTile.Cells[10][20] = {10, 20, 456, 3, 0};
    DepthTile.Cells[200][1] = {200, 1, 789, 1, 0};
    StoreDepthTile(true, true, 6, -7);  // leave for the tile north of it
    EXPECT_EQ(DepthTile.Row, 6);
    // Tile 6 has no record, so entering it must empty the cells and not leave those of tile 5 in
    // place.
    EXPECT_EQ(DepthTile.Cells[10][20].Depth, 0);

    CloseUserDatabase();  // and the next start
    ASSERT_TRUE(OpenUserDatabase(1));
    StoreDepthTile(true, false, 5, -7);
    EXPECT_EQ(DepthTile.Cells[10][20].Depth, 456);
    EXPECT_EQ(DepthTile.Cells[10][20].Count, 3);
    EXPECT_EQ(DepthTile.Cells[200][1].Depth, 789);
}

TEST_F(DepthFile, AnEmptyTileHasNoRecordAndOneSoundingMakesATwelveByteRecord)
{
    StoreTile(1, 1, {{4, 4, 100}});
    ASSERT_EQ(StoredRecord(1, 1).size(), 12u);
    // Storing a tile without soundings removes the record that was there, so deleted soundings
    // cannot come back from the file.
    StoreTile(1, 1, {});
    EXPECT_TRUE(StoredRecord(1, 1).empty());
    // Six header bytes and one six-byte cell make 12, wherever in the tile the cell lies.
    StoreTile(1, 1, {{0, 255, 3000}});
    EXPECT_EQ(StoredRecord(1, 1).size(), 12u);
}

struct CellCase {
    const char* what;
    int16_t row, column;
    int i, j;
};

TEST_F(DepthFile, CellsOnBothSidesOfTheEquatorAndOf180DegreesAreWhereTheGridPutsThem)
{
    // A tile is 128000 units high and 1.1 times as wide, 140800 units. Columns count from their
    // west edge, so the mirror of column c is -c - 1: column 0 lies opposite column -1.
    const int16_t east = static_cast<int16_t>(kMaxLonUnits / (128000 * 1.1) - 1);  // the last whole tile west of 180
    const CellCase cases[] = {
        {"just north of the equator", 0, 3, 10, 0},
        {"just south of the equator", -1, 3, 10, 255},
        {"west of 180", 0, east, 255, 7},
        {"east of 180", -1, static_cast<int16_t>(-east - 1), 0, 200},
        {"high south", -500, -20, 128, 128},
    };
    SetupImage.Params.DepthSaveMode = 0;
    for (const CellCase& c : cases) {
        ResetDepthGrid();
        StoreDepthTile(true, false, c.row, c.column);
        // The level is told it is already in this tile; DepthTileEntered then stays 0 unless the
        // position computed for the cell falls into another one.
        DepthLevelState[0].KeyRow = c.row;
        DepthLevelState[0].KeyColumn = c.column;
        // A reading in the cell, then one in another cell of the tile: the first cell is written.
        DepthSensorPos = DepthCellPosition(c.row, c.column, c.i, c.j);
        // The factor depends on the latitude, so it is worked out again for each position before
        // the sounding is added.
        DepthLatFactor = DepthCellLatFactor(DepthSensorPos.y, false);
        AddDepthSounding(0, 500, 12.3f);
        // The second cell lies 50 towards the middle, which keeps it in 0..255: 10 becomes 60 and
        // 255 becomes 205.
        DepthSensorPos = DepthCellPosition(c.row, c.column, c.i < 128 ? c.i + 50 : c.i - 50, c.j < 128 ? c.j + 50 : c.j - 50);
        DepthLatFactor = DepthCellLatFactor(DepthSensorPos.y, false);
        AddDepthSounding(0, 500, 12.3f);
        EXPECT_EQ(DepthTileEntered, 0) << c.what << ": the cell's position lies in its tile";
        // 12.3 m is held as 123 decimetres.
        EXPECT_EQ(DepthTile.Cells[c.i][c.j].Depth, 123) << c.what;
        StoreDepthTile(false, true, 0, 0);
        EXPECT_EQ(StoredDepth(c.row, c.column, c.i, c.j), 123) << c.what;
    }
}

TEST_F(DepthFile, AWalkOverARectangleCrossing180FindsTheTilesOnBothSides)
{
    const int16_t east = static_cast<int16_t>(kMaxLonUnits / (128000 * 1.1) - 1);
    StoreTile(0, east, {{255, 5, 100}});
    StoreTile(0, static_cast<int16_t>(-east - 1), {{0, 5, 200}});
    StoreTile(0, 0, {{0, 5, 300}});  // far from the rectangle
    // Puts everything at one screen point, so the result rests on the choice of tiles and not on
    // the projection.
    view.geoToScreen = [](GeoPoint, ScreenPoint* s) {
        *s = {0, 0};
        return true;
    };
    // The west edge is greater than the east edge, which marks a rectangle across 180 degrees. It
    // reaches 2000000 units to each side, about 14 tiles.
    const GeoRect across180{kMaxLonUnits - 2000000, 0, -kMaxLonUnits + 2000000, 128000};
    const TDepthWalkResult result = WalkDepthSoundings(across180, dwDraw, view);
    EXPECT_EQ(result.drawn, 2);
}

TEST_F(DepthFile, DrawingAWalkShowsTheSoundingsInsideTheRectangleThinnedByTheScale)
{
    std::vector<std::array<int, 3>> cells;
    for (int i = 0; i < 30; ++i) cells.push_back({i, 0, 100 + i});
    StoreTile(0, 0, cells);
    StoreTile(3, 0, {{0, 0, 100}});  // north of the rectangle
    const GeoPoint tenth = DepthCellPosition(0, 0, 10, 0);
    // The east edge lies exactly on cell 10, and a sounding on the edge counts as inside: cells 0
    // to 10 make 11.
    const GeoRect rect{0, 0, tenth.x, 1000};

    TDepthWalkResult result = WalkDepthSoundings(rect, dwDraw, view);
    EXPECT_EQ(result.drawn, 11) << "cells 0..10";
    EXPECT_TRUE(result.repaint);
    EXPECT_EQ(drawn[0].dot, 2);

    drawn.clear();
    view.zoomLevel = 0;
    WalkDepthSoundings(rect, dwDraw, view);
    ASSERT_FALSE(drawn.empty());
    // The fourth sounding is cell 3 with 103 decimetres, shown in metres.
    EXPECT_EQ(drawn[3].text, "10.3");

    drawn.clear();
    view.zoomLevel = 9;  // every third cell
    result = WalkDepthSoundings({0, 0, DepthCellPosition(0, 0, 29, 0).x, 1000}, dwDraw, view);
    // Cells 0, 3, 6 and so on up to 27 are left of the 30.
    EXPECT_EQ(result.drawn, 10);
}

TEST_F(DepthFile, ReliefSamplesAreNegativeDepthsOfNonEmptyCellsOnly)
{
    // The cell with depth 0 counts as empty and gives no sample; 55 and 70 decimetres become -5.5
    // and -7.0 metres.
    StoreTile(0, 0, {{1, 1, 55}, {2, 2, 0}, {3, 3, 70}});
    std::vector<double> depths;
    view.writeSample = [&](GeoPoint, double depth, ScreenPoint) { depths.push_back(depth); };
    const TDepthWalkResult result = WalkDepthSoundings({0, 0, 200000, 128000}, dwSamples, view);
    EXPECT_EQ(result.samples, 2);
    EXPECT_EQ(depths, (std::vector<double>{-5.5, -7.0}));
}

struct CleanCase {
    int neighbour;
    bool kept;
};

TEST_F(DepthFile, CleaningEmptiesASoundingFartherFromItsNeighboursThanTheTolerance)
{
    // Against 2500 a neighbour of 2300 differs by 200 decimetres and is still tolerated; 2299
    // differs by 201 and the sounding goes.
    const CleanCase cases[] = {{2300, true}, {2299, false}};
    for (const CleanCase& c : cases) {
        StoreTile(0, 0, {{10, 10, 2500}, {10, 20, c.neighbour}});
        view.cleaning = true;
        bool panelShown = false;
        // Remembers that the panel was shown at some time, even if a later call hides it.
        view.showCheckPanel = [&](bool shown) { panelShown = shown || panelShown; };
        WalkDepthSoundings({0, 0, 200000, 128000}, dwDraw, view);
        EXPECT_TRUE(panelShown);
        EXPECT_EQ(StoredDepth(0, 0, 10, 10) != 0, c.kept) << c.neighbour;
    }
}

TEST_F(DepthFile, DeletingKeepsTheNewSoundingsOfTheTileInMemory)
{
    StoreTile(0, 0, {{1, 1, 30}, {2, 2, 100}});
    StoreDepthTile(true, false, 0, 0);
    DepthTile.Cells[3][3] = {3, 3, 40, 1, 0};  // new soundings, not stored yet
    DepthTile.Cells[4][4] = {4, 4, 120, 1, 0};
    DepthTileDirty = 1;
    view.dataSelection = 2;
    // The limits are metres and the cells decimetres, so 50 to 200 is deleted: 100 and 120 go,
    // while 30 and 40 stay.
    view.reliefDepthFrom = 5;  // 5 m to 20 m
    view.reliefDepthTo = 20;

    const TDepthWalkResult result = WalkDepthSoundings({0, 0, 200000, 128000}, dwDelete, view);
    EXPECT_EQ(result.cellsEmptied, 2);
    EXPECT_EQ(DepthTile.Cells[1][1].Depth, 30);
    EXPECT_EQ(DepthTile.Cells[2][2].Depth, 0);
    EXPECT_EQ(DepthTile.Cells[3][3].Depth, 40) << "the sounding not stored yet is still in memory";
    EXPECT_EQ(DepthTile.Cells[4][4].Depth, 0);
    // Cell (3, 3) was only in memory. Finding it in the file shows that the walk changed and
    // stored the tile in memory, not the older stored copy.
    EXPECT_EQ(StoredDepth(0, 0, 3, 3), 40);
    EXPECT_EQ(StoredDepth(0, 0, 2, 2), 0);
    EXPECT_EQ(DepthTileDirty, 0);
}

TEST_F(DepthFile, AnEditGoesToTheNewestCopyOfTheTileAfterTheDialog)
{
    StoreTile(0, 0, {{5, 5, 1000}, {6, 6, 700}});
    StoreDepthTile(true, false, 0, 0);
    DepthTile.Cells[7][7] = {7, 7, 300, 1, 0};
    DepthTileDirty = 1;
    const GeoPoint cell = DepthCellPosition(0, 0, 5, 5);
    ScreenPoint at;
    // The cursor is placed by the walk's own projection, so it lies exactly on the sounding.
    view.geoToScreen(cell, &at);
    view.cursor = at;
    // While the dialog is open the ship enters another tile: the tile in memory is stored and
    // replaced by the tile entered.
    view.editDepth = [](ScreenPoint, int32_t depth) {
        EXPECT_EQ(depth, 100);
        // Stores tile (0, 0) with its new cell (7, 7) and then enters tile (1, 0). A copy taken
        // before the dialog is out of date from here on, and writing it back would lose that cell.
        StoreDepthTile(true, DepthTileDirty != 0, 1, 0);
        DepthTileDirty = 0;
        DepthTile.Cells[1][1] = {1, 1, 444, 1, 0};
        DepthTileDirty = 1;
        return 50;
    };

    const TDepthWalkResult result = WalkDepthSoundings({0, 0, 200000, 128000}, dwEdit, view);
    EXPECT_TRUE(result.hit);
    EXPECT_EQ(EditedDepth, 50);
    // The dialog works in metres: 1000 decimetres were offered as 100, and the answer 50 is stored
    // as 500.
    EXPECT_EQ(StoredDepth(0, 0, 5, 5), 500);
    EXPECT_EQ(StoredDepth(0, 0, 7, 7), 300) << "the sounding stored at the hand-over stays";
    EXPECT_EQ(DepthTile.Row, 1) << "the tile in memory is the one entered";
    EXPECT_EQ(DepthTile.Cells[1][1].Depth, 444);
}

TEST_F(DepthFile, AnEditOfTheTileInMemoryIsMadeThereAndStored)
{
    StoreTile(0, 0, {{5, 5, 1000}});
    StoreDepthTile(true, false, 0, 0);
    DepthTile.Cells[7][7] = {7, 7, 300, 1, 0};
    DepthTileDirty = 1;
    ScreenPoint at;
    view.geoToScreen(DepthCellPosition(0, 0, 5, 5), &at);
    // Three pixels off in both directions must still hit the sounding.
    view.cursor = {at.x + 3, at.y - 3};
    view.editDepth = [](ScreenPoint, int32_t) { return 0; };  // 0 deletes the sounding

    WalkDepthSoundings({0, 0, 200000, 128000}, dwEdit, view);
    EXPECT_EQ(DepthTile.Cells[5][5].Depth, 0);
    EXPECT_EQ(DepthTile.Cells[7][7].Depth, 300);
    EXPECT_EQ(StoredDepth(0, 0, 5, 5), 0);
    // Storing the edit also stores the new sounding that shared the tile.
    EXPECT_EQ(StoredDepth(0, 0, 7, 7), 300);
}

TEST_F(DepthFile, ExportWritesTenByteRecordsOfTheSelectedSoundings)
{
    StoreTile(0, 0, {{1, 1, 30}, {2, 2, 400}, {3, 3, 30000}});
    // Tile (40, 40) lies far outside the first rectangle and is met only when the whole file is
    // exported.
    StoreTile(40, 40, {{9, 9, 250}});
    const fs::path file = program / "Temp" / "marvv.dat";
    std::FILE* stream = std::fopen(file.c_str(), "wb");
    ASSERT_NE(stream, nullptr);
    view.exportStream = stream;

    view.dataSelection = 2;
    view.reliefDepthFrom = 5;
    // An upper limit of 0 sets no limit, or 400 would not be exported.
    view.reliefDepthTo = 0;
    WalkDepthSoundings({0, 0, 200000, 128000}, dwExport, view);
    // The stream stays open for the second export, so its buffer must be flushed before the size
    // and bytes are read from the file.
    std::fflush(stream);
    EXPECT_EQ(ExportedDepthCount, 1) << "400 only: 30 lies above 5 m, 30000 is no depth";
    EXPECT_EQ(fs::file_size(file), 10u);
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    const GeoPoint p = DepthCellPosition(0, 0, 2, 2);
    std::vector<uint8_t> expected(10);
    std::memcpy(expected.data(), &p.x, 4);
    std::memcpy(expected.data() + 4, &p.y, 4);
    // The depth follows the two 4-byte coordinates, low byte first: 400 is 90 01 in hex.
    expected[8] = 400 & 0xFF;
    expected[9] = 400 >> 8;
    EXPECT_EQ(bytes, expected);

    view.dataSelection = 1;
    view.depthsChecked = true;  // "All", no limited area: the whole file
    WalkDepthSoundings({0, 0, 1, 1}, dwExport, view);
    // The count starts anew with each export: 30, 400 and 250 are written although the rectangle
    // is tiny, and 30000 is still left out.
    EXPECT_EQ(ExportedDepthCount, 3);
    std::fclose(stream);
}
