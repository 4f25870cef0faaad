#include "navinput/DepthGrid.h"

#include <algorithm>
#include <cmath>

#include "core/OwnShipPosition.h"
#include "core/SetupImage.h"
#include "core/StartupState.h"
#include "core/Tide.h"
#include "navinput/NavRecord.h"
#include "navinput/NmeaParser.h"
#include "userdata/DepthTile.h"

std::array<TDepthLevelState, kDepthLevelCount> DepthLevelState;
float DepthLatFactor = 0.0f;
uint8_t DepthTileEntered = 0;
uint8_t DepthTileDirty = 0;
TLastStoredSounding LastStoredSounding;
std::array<float, 3> DepthHistory{};
uint8_t DepthRecordingOn = 0;

namespace {

struct LevelGeometry {
    int cellSize;     // map units
    int cellsPerEdge;
    int lowerDm;      // depth band, decimetres: lower <= value < upper
    int upperDm;
    int scale;        // tile cell of level cell x: scale * x + offset
    int offset;
    int baseSpacing;  // tile cells
};

constexpr LevelGeometry kLevels[kDepthLevelCount] = {
    {500, 256, 0, 600, 1, 0, 2},
    {1000, 128, 600, 1200, 2, 1, 3},
    {2000, 64, 1200, 2000, 4, 2, 5},
    {4000, 32, 2000, 65536, 8, 3, 10},
};

constexpr double kMaxTurnRadians = 0.872665;  // course and heading further apart: turning or drifting
constexpr float kMinGridSpeed = 1.0f;          // knots
constexpr int kValidityCount = 20;
// Deeper than the deepest trench (under 11 000 m) is a sounder's fault, not a depth.
constexpr float kDeepestDepthMetres = 12000.0f;

int ClampInt(double value, int low, int high) {
    if (!(value >= low)) {  // NaN included
        return low;
    }
    return value > high ? high : static_cast<int>(value);
}

double AngleBetweenDegrees(double a, double b) {
    double diff = std::fmod(std::fabs(a - b), 360.0);
    return diff > 180.0 ? 360.0 - diff : diff;
}

// Writes a finished level-cell value into the tile cell it stands for, unless the spacing rule of
// the recording mode keeps that empty cell free.
void WriteFinishedCell(const LevelGeometry& geometry, int cellX, int cellY, int value) {
    const int x = std::clamp(geometry.scale * cellX + geometry.offset, 0, kDepthTileCells - 1);
    const int y = std::clamp(geometry.scale * cellY + geometry.offset, 0, kDepthTileCells - 1);
    TDepthCell& cell = DepthTile.Cells[x][y];
    const int n = cell.Count;
    const int32_t mode = SetupImage.Params.DepthSaveMode;

    int spacing = geometry.baseSpacing;
    if (mode == 1) {
        spacing *= 2;
        const double change =
            value == 0 ? 0.0 : std::fabs(double(LastStoredSounding.Depth) - value) / value;
        if (change < 0.1) {
            spacing *= 2;  // flat ground: fewer soundings say as much
        }
    }
    const bool farEnough = std::abs(LastStoredSounding.X - x) > spacing || std::abs(LastStoredSounding.Y - y) > spacing;
    if (!(n > 0 || (mode != 1 && mode != 2) || farEnough)) {
        return;
    }
    cell.X = static_cast<uint8_t>(x);
    cell.Y = static_cast<uint8_t>(y);
    cell.Depth = static_cast<uint16_t>((int64_t{cell.Depth} * n + value) / (n + 1));
    cell.Count = static_cast<uint8_t>(std::min(n + 1, 255));
    DepthTileDirty = 1;
    LastStoredSounding = {x, y, value};
}

}  // namespace

void ResetDepthGrid() {
    DepthLevelState = {};
    DepthLatFactor = 0.0f;
    DepthTileEntered = 0;
    DepthTileDirty = 0;
    LastStoredSounding = {};
    DepthHistory = {};
}

float DepthCellLatFactor(int32_t coordinate, bool isTileIndex) {
    const int64_t size = DepthTileSize > 0 ? DepthTileSize : 1;
    int64_t v = isTileIndex ? int64_t{coordinate} * size : coordinate;
    v = v / size * size;  // toward zero: the row's boundary on the equator side
    // Past 89.9 degrees the stretch would grow without bound (and turn negative beyond the pole).
    const double degrees = std::clamp(static_cast<double>(v) / kMapUnitsPerDegree, -89.9, 89.9);
    const double f = 1.0 / std::cos(deg2rad(degrees));
    return static_cast<float>(std::trunc(f * 10.0) * 0.1 + 0.1);
}

void AddDepthSounding(int level, int cellSize, float depth) {
    if (level < 0 || level >= kDepthLevelCount || cellSize <= 0 || DepthTileSize <= 0 ||
        !(DepthLatFactor > 0.0f) || !std::isfinite(DepthLatFactor)) {
        return;
    }
    const LevelGeometry& geometry = kLevels[level];
    TDepthLevelState& state = DepthLevelState[level];
    const double lon = DepthSensorPos.x;
    const double lat = DepthSensorPos.y;
    const double tileWidth = double(DepthTileSize) * DepthLatFactor;

    // 1. The tile, rounded down so that the cells below always count from the tile's corner.
    const int32_t column = static_cast<int32_t>(std::floor(lon / tileWidth));
    const int32_t row = static_cast<int32_t>(std::floor(lat / DepthTileSize));
    state.TileColumn = column;
    state.TileRow = row;

    // 2. Another tile: the main tick stores the tile in memory and loads this one. Also when the tile
    // in memory is not this one (a walk over the stored tiles loaded another): a sounding is never
    // written into a tile it does not lie in.
    if (level == 0) {
        if (column != state.KeyColumn || row != state.KeyRow || DepthTile.Column != column || DepthTile.Row != row) {
            DepthTileEntered = 1;
            state.KeyColumn = column;
            state.KeyRow = row;
            return;
        }
    }

    // 3. The level cell, computed in double and kept inside the tile whatever rounding gives.
    const int x = ClampInt((lon - column * tileWidth) / (double(cellSize) * DepthLatFactor), 0, geometry.cellsPerEdge - 1);
    const int y = ClampInt((lat - double(row) * DepthTileSize) / cellSize, 0, geometry.cellsPerEdge - 1);
    state.CellX = x;
    state.CellY = y;

    // 4. Still in the cell being crossed.
    if (x == state.PrevCellX && y == state.PrevCellY && column == state.PrevTileColumn && row == state.PrevTileRow) {
        state.DepthSum += depth;
        state.Count += 1;
        return;
    }

    // 5. The ship left a cell: its average goes into that cell, as long as the tile in memory is
    // the one the cell lies in (after a tile change it has already been stored).
    if (state.Count > 0 && state.PrevTileColumn == DepthTile.Column && state.PrevTileRow == DepthTile.Row) {
        const double value = std::trunc(double(state.DepthSum) * 10.0 / state.Count);
        if (value >= geometry.lowerDm && value < geometry.upperDm) {
            WriteFinishedCell(geometry, state.PrevCellX, state.PrevCellY, static_cast<int>(value));
        }
    }

    // 6. The new cell starts with this reading.
    state.PrevCellX = x;
    state.PrevCellY = y;
    state.PrevTileColumn = column;
    state.PrevTileRow = row;
    state.DepthSum = depth;
    state.Count = 1;
}

int ProcessDepthReading(float depth) {
    if (!(std::fabs(depth) <= kDeepestDepthMetres)) {
        return 0;  // not a reading: no sea is that deep (nor is NaN a depth)
    }
    const float d = static_cast<float>(depth - TideDepthOffset);

    // Back after the read-out went to "---": it is written again even when the depth is unchanged.
    if (NavRecord.DepthValid == 0) LastDepthShown = -1.0f;
    NavRecord.DepthValid = kValidityCount;

    if (NavRecord.HeadingValid != 0 &&
        deg2rad(AngleBetweenDegrees(NavRecord.Cog, NavRecord.Heading)) > kMaxTurnRadians) {
        NavRecord.Depth = d;  // turning or drifting: shown, but kept out of the grid and the filter
        return 0;
    }
    if (!(d >= 1.0f)) {
        return 0;
    }

    int result = 0;
    // A reading at most half of any of the last three is taken for a false echo: it stays out.
    if (d > DepthHistory[0] && d > DepthHistory[1] && d > DepthHistory[2]) {
        NavRecord.Depth = d;
        if (DepthImportActive) {
            return 0;
        }
        const int32_t from = SetupImage.Params.ReliefDepthFrom;
        const int32_t to = SetupImage.Params.ReliefDepthTo;
        if (DepthRecordingOn && from <= d && (to == 0 || d <= to)) {
            if (NavRecord.Sog >= kMinGridSpeed) {
                if (DepthTileEntered) {
                    result = kDepthTileChanged;
                } else {
                    DepthLatFactor = DepthCellLatFactor(DepthSensorPos.y, false);
                    AddDepthSounding(0, kLevels[0].cellSize, d);
                    if (DepthTileEntered) {
                        result = kDepthTileChanged;
                    } else {
                        for (int level = 1; level < kDepthLevelCount; ++level) {
                            AddDepthSounding(level, kLevels[level].cellSize, d);
                        }
                    }
                }
            }
        } else {
            for (auto& state : DepthLevelState) {
                state.DepthSum = 0.0f;
                state.Count = 0;
            }
        }
    }
    DepthHistory[2] = DepthHistory[1];
    DepthHistory[1] = DepthHistory[0];
    DepthHistory[0] = d * 0.5f;
    return result;
}
