// The depth tile in memory: one tile of the seabed grid, 256 x 256 cells, that the echo sounder's
// readings are averaged into and that the user database stores and loads as a whole.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int kDepthTileCells = 256;  // cells per tile edge
inline constexpr size_t kDepthCellSize = 6;

#pragma pack(push, 1)
// One cell; the same six bytes in memory and in the depth file.
struct TDepthCell {
    uint8_t X = 0;       // longitude cell index within the tile
    uint8_t Y = 0;       // latitude cell index within the tile
    uint16_t Depth = 0;  // mean depth, decimetres; 0 = empty cell
    uint8_t Count = 0;   // readings averaged into the cell, at most 255
    uint8_t Spare = 0;
};

// Cells are addressed [x][y]: x from the longitude, y from the latitude, so cell (x, y) lies at
// byte (x * 256 + y) * 6 of the cell block.
struct TDepthTile {
    int16_t Row = 0;     // latitude tile index
    int16_t Column = 0;  // longitude tile index
    TDepthCell Cells[kDepthTileCells][kDepthTileCells];
};
#pragma pack(pop)

static_assert(sizeof(TDepthCell) == kDepthCellSize);
static_assert(offsetof(TDepthCell, Depth) == 2 && offsetof(TDepthCell, Count) == 4);
static_assert(offsetof(TDepthTile, Cells) == 4);
static_assert(sizeof(TDepthTile) == 4 + kDepthTileCells * kDepthTileCells * kDepthCellSize);

extern TDepthTile DepthTile;
// The tile in memory was filled from the store for its key (or started empty because nothing was
// stored): it then stands for the stored copy of that key.
extern uint8_t DepthTileLoaded;

// Empties every cell and gives the tile its key.
void ClearDepthTile(int16_t row, int16_t column);

// The hand-over when the sounder moved to another tile. With `store` the tile in memory goes to the
// depth-tile store, with `load` the tile (latitudeTile, longitudeTile) becomes the tile in memory,
// filled from the store (empty when nothing is stored for it). Without a store, storing keeps
// nothing and loading gives an empty tile.
void StoreDepthTile(bool load, bool store, int16_t latitudeTile, int16_t longitudeTile);

// The store behind StoreDepthTile: writes a tile, and fills the tile in memory for a key (true when
// something was stored for it). The user database installs it when its depth-tile file is open.
struct TDepthTileStore {
    virtual ~TDepthTileStore() = default;
    virtual void Write(const TDepthTile& tile) = 0;
    virtual bool Read(int16_t latitudeTile, int16_t longitudeTile, TDepthTile& tile) = 0;
};
void SetDepthTileStore(TDepthTileStore* store);

// Set while a depth import runs: the echo sounder's readings are then kept out of the grid, so that
// the import's soundings and the ship's do not meet in one tile.
extern uint8_t DepthImportActive;
