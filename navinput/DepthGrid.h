// The depth grid: echo-sounder readings averaged into the cells of the depth tile in memory, on four
// levels of cell size (shallow water small cells, deep water large ones).
#pragma once

#include <array>
#include <cstdint>

inline constexpr int kDepthLevelCount = 4;

// The state of one grid level.
struct TDepthLevelState {
    int32_t TileColumn = 0;  // tile of the last reading
    int32_t TileRow = 0;
    int32_t KeyColumn = 0;   // level 0: the tile last entered
    int32_t KeyRow = 0;
    int32_t CellX = 0;       // level cell of the last reading
    int32_t CellY = 0;
    int32_t PrevCellX = 0;   // the level cell being crossed
    int32_t PrevCellY = 0;
    int32_t PrevTileColumn = 0;  // and the tile it lies in
    int32_t PrevTileRow = 0;
    float DepthSum = 0.0f;   // metres, of the readings in the cell being crossed
    int32_t Count = 0;
};

struct TLastStoredSounding {
    int32_t X = 0;      // tile cell
    int32_t Y = 0;
    int32_t Depth = 0;  // decimetres
};

extern std::array<TDepthLevelState, kDepthLevelCount> DepthLevelState;
extern float DepthLatFactor;         // longitude stretch of the current tile row
extern uint8_t DepthTileEntered;     // the sounder entered another tile; cleared after the tile store
extern uint8_t DepthTileDirty;       // a cell of the tile in memory changed since the last store
extern TLastStoredSounding LastStoredSounding;
extern std::array<float, 3> DepthHistory;  // halves of the last three readings, newest first
extern uint8_t DepthRecordingOn;     // depth recording mode is not 0

// Result of ProcessDepthReading when the sounder entered another tile.
inline constexpr int kDepthTileChanged = 4;

// One reading in metres below the surface: tide correction, filters, the own ship's Depth, and the
// grid while recording. Returns 4 when the sounder entered another tile, else 0.
int ProcessDepthReading(float depth);

// Longitude stretch of the tile row holding a latitude (map units) or, with isTileIndex, of a tile
// row index.
float DepthCellLatFactor(int32_t coordinate, bool isTileIndex);

// Adds one reading at the sounder's position to a level (0..3, cell size 500, 1000, 2000, 4000).
// The caller sets DepthLatFactor first and looks at DepthTileEntered after level 0.
void AddDepthSounding(int level, int cellSize, float depth);

// Start-up state: every accumulator, tile key and the last stored sounding zero.
void ResetDepthGrid();
