/*
 * Holds the single depth tile in memory and hands it over to whichever store is installed:
 * StoreDepthTile writes the outgoing tile, clears it under the new key, then lets the store fill
 * the cells.
 */
#include "userdata/DepthTile.h"

TDepthTile DepthTile;
uint8_t DepthTileLoaded = 0;
uint8_t DepthImportActive = 0;

namespace {
TDepthTileStore* TheDepthTileStore = nullptr;
}

void SetDepthTileStore(TDepthTileStore* store)
{
    TheDepthTileStore = store;
}

void ClearDepthTile(int16_t row, int16_t column) {
    for (auto& line : DepthTile.Cells) {
        for (auto& cell : line) {
            cell = TDepthCell{};
        }
    }
    DepthTile.Row = row;
    DepthTile.Column = column;
}

void StoreDepthTile(bool load, bool store, int16_t latitudeTile, int16_t longitudeTile)
{
    // The write comes first, since loading reuses the same memory for the next tile.
    if (store && TheDepthTileStore) TheDepthTileStore->Write(DepthTile);
    if (!load) return;
    ClearDepthTile(latitudeTile, longitudeTile);
    DepthTileLoaded = TheDepthTileStore != nullptr ? 1 : 0;
    if (TheDepthTileStore && TheDepthTileStore->Read(latitudeTile, longitudeTile, DepthTile)) {
        // The stored cells are the tile's; its key stays the one asked for.
        DepthTile.Row = latitudeTile;
        DepthTile.Column = longitudeTile;
    }
}
