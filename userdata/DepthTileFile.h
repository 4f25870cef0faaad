// Depth tiles in the depth-tile file (seadpt): one variable-length record per tile that holds any
// sounding, keyed by (latitude tile, longitude tile), and the walk over the stored tiles inside a
// rectangle that draws, cleans, picks, deletes and exports soundings.
#pragma once

#include <array>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/ScreenPoint.h"
#include "platform/geodesy/cmgbase.h"
#include "userdata/DepthTile.h"

inline constexpr size_t kDepthTileRecordHeader = 6;
inline constexpr size_t kDepthTileRecordMax = kDepthTileRecordHeader + kDepthCellSize * kDepthTileCells * kDepthTileCells;

// The record of a tile: reserved 0, latitude tile, longitude tile, then the cells whose depth is not
// 0, longitude cell index outer, latitude cell index inner. Only the header when no cell holds a depth.
std::vector<uint8_t> EncodeDepthTileRecord(const TDepthTile& tile);
// Fills `tile` from a record: every cell emptied, the key taken from the record, each stored cell put
// where its own index bytes say. A record longer than the limit is read up to it; a cell cut short
// by the record's end is dropped. False for a record shorter than its header.
bool DecodeDepthTileRecord(std::span<const uint8_t> bytes, TDepthTile& tile);

// The store behind StoreDepthTile while seadpt is open.
TDepthTileStore& SeadptTileStore();

// Reads the stored tile of a key into `tile`; false (tile untouched) when none is stored.
bool ReadStoredDepthTile(int16_t latitudeTile, int16_t longitudeTile, TDepthTile& tile);
// Writes `tile` under its key: added, rewritten, or deleted when no cell holds a depth.
void WriteStoredDepthTile(const TDepthTile& tile);

// --- the walk over the stored soundings ---------------------------------------------------------

// What the walk needs of the chart, the settings and the Data tab.
struct TDepthWalkView {
    std::function<bool(GeoPoint, ScreenPoint*)> geoToScreen;  // the main view's transform
    int32_t zoomLevel = 0;
    float depthFactor = 1.0f;            // metres to the shown unit
    bool cleaning = false;               // mode 2: also remove outliers (the 3D check button's request)
    bool reliefPictureShown = false;
    int32_t reliefDepthFrom = 0;         // metres, 0 = no limit
    int32_t reliefDepthTo = 0;
    uint32_t dataSelection = 1;          // DataSelectionFlags: 1 all, 2 shown, 4 limited area
    bool depthsChecked = false;          // the Data tab's "3D Depths"
    ScreenPoint cursor;                  // mode 3
    std::array<uint32_t, 8> colours{};   // ObjectColours by colour number (mode 2)
    // Mode 1: the relief-sample writer (the sounding's map point, depth negative, its chart pixel).
    std::function<void(GeoPoint at, double depth, ScreenPoint screen)> writeSample;
    // Mode 2: one sounding to draw: text ("%.1f", "%.0f") or an empty text for a dot of `dotSize` pixels.
    std::function<void(ScreenPoint at, uint32_t colour, const std::string& text, int dotSize)> drawSounding;
    std::function<void(bool shown)> showCheckPanel;
    // Mode 3: shows the depth edit dialog modally at the pixel point with the depth; returns the
    // depth the user left in it.
    std::function<int32_t(ScreenPoint at, int32_t depth)> editDepth;
    std::FILE* exportStream = nullptr;   // mode 5: the open work file; nothing is written without one
};

enum TDepthWalkMode { dwSamples = 1, dwDraw = 2, dwEdit = 3, dwDelete = 4, dwExport = 5 };

extern int32_t ExportedDepthCount;  // 10-byte records the last export wrote
extern int32_t EditedDepth;         // the value of the depth edit dialog

struct TDepthWalkResult {
    bool hit = false;           // mode 3: a sounding was picked
    int32_t samples = 0;        // mode 1: samples written
    int32_t drawn = 0;          // mode 2: soundings drawn
    int32_t cellsEmptied = 0;   // modes 2 (cleaning) and 4
    bool repaint = false;       // mode 2: a repaint is due
};

// Walks the stored tiles inside rect (west, south, east, north, map units) in key order; the tile
// in memory stands in for its stored copy while it is dirty. Walks read into tiles of their own and
// never overwrite the tile in memory with an older copy; edits of a tile that is in memory are made
// there.
TDepthWalkResult WalkDepthSoundings(const GeoRect& rect, int mode, const TDepthWalkView& view);

// The map position of cell (i, j) of tile (latitudeTile, longitudeTile).
GeoPoint DepthCellPosition(int32_t latitudeTile, int32_t longitudeTile, int i, int j);
