// The depth tile's hand-over: the tile the sounder left goes to the store, the tile it entered comes
// from it, and without a store the entered tile starts empty.
#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

#include "userdata/DepthTile.h"

namespace {

// Tests StoreDepthTile on the global DepthTile with a store kept in memory in place of the file.
// The store keeps one cell per tile and notes each write, so a test sees what was stored, under
// which key and how often. The fixture starts from tile (7, 9) with one sounding in that cell.
class MemoryTileStore : public TDepthTileStore {
public:
    void Write(const TDepthTile& tile) override
    {
        tiles[{tile.Row, tile.Column}] = tile.Cells[1][2];
        writes.push_back({tile.Row, tile.Column});
    }
    bool Read(int16_t row, int16_t column, TDepthTile& tile) override
    {
        const auto it = tiles.find({row, column});
        // Returning false leaves the tile untouched, so emptying it is up to the hand-over.
        if (it == tiles.end()) return false;
        tile.Cells[1][2] = it->second;
        return true;
    }
    std::map<std::pair<int16_t, int16_t>, TDepthCell> tiles;
    std::vector<std::pair<int16_t, int16_t>> writes;
};

class DepthTileHandOver : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearDepthTile(7, 9);
        DepthTile.Cells[1][2] = TDepthCell{1, 2, 123, 4, 0};
    }
    // The store is a local of its test, so the global pointer must not outlast it.
    void TearDown() override { SetDepthTileStore(nullptr); }
};

}  // namespace

TEST_F(DepthTileHandOver, TheTileLeftIsStoredAndComesBackWhenEnteredAgain)
{
    MemoryTileStore store;
    SetDepthTileStore(&store);
    StoreDepthTile(true, true, 8, 9);
    // The write carries the key of the tile left, not (8, 9), so it happens before the key
    // changes.
    EXPECT_EQ(store.writes, (std::vector<std::pair<int16_t, int16_t>>{{7, 9}}));
    EXPECT_EQ(DepthTile.Row, 8);
    EXPECT_EQ(DepthTile.Column, 9);
    EXPECT_EQ(DepthTile.Cells[1][2].Depth, 0) << "nothing stored for the new tile";

    StoreDepthTile(true, false, 7, 9);
    EXPECT_EQ(store.writes.size(), 1u) << "a clean tile is not written";
    EXPECT_EQ(DepthTile.Row, 7);
    EXPECT_EQ(DepthTile.Cells[1][2].Depth, 123);
    EXPECT_EQ(DepthTile.Cells[1][2].Count, 4);
}

TEST_F(DepthTileHandOver, WithoutAStoreTheEnteredTileStartsEmpty)
{
    StoreDepthTile(true, true, -3, 200);
    EXPECT_EQ(DepthTile.Row, -3);
    EXPECT_EQ(DepthTile.Column, 200);
    EXPECT_EQ(DepthTile.Cells[1][2].Depth, 0);

    DepthTile.Cells[4][4].Depth = 55;
    // Without the first flag the key (1, 1) is ignored.
    StoreDepthTile(false, true, 1, 1);
    EXPECT_EQ(DepthTile.Row, -3) << "storing alone keeps the tile in memory";
    EXPECT_EQ(DepthTile.Cells[4][4].Depth, 55);
}
