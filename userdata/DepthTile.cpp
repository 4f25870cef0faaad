#include "userdata/DepthTile.h"

TDepthTile DepthTile;
uint8_t DepthImportActive = 0;

void ClearDepthTile(int16_t row, int16_t column) {
    for (auto& line : DepthTile.Cells) {
        for (auto& cell : line) {
            cell = TDepthCell{};
        }
    }
    DepthTile.Row = row;
    DepthTile.Column = column;
}
