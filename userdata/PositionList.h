// The position list: typed latitude and longitude cells read back into record units, and a typed
// row stored as a point of the route or line being drawn or edited.
#pragma once

#include <cstdint>
#include <string_view>

// A typed cell (Windows-1252, one byte per character, laid out as the edit masks give it).
struct TPositionCell {
    enum Status { ok, empty, outOfRange } status = empty;
    int32_t value = 0;  // 1/10000 minute
};
// Latitude " DD\xB0 MM.TTT' H": degrees at 2-3, minutes 6-7, thousandths 9-11, hemisphere at 14.
// All zero: empty. Degrees above 90, minutes above 59, a position beyond 90 degrees or a digit
// field that is not digits: out of range.
TPositionCell ParseLatitudeCell(std::string_view text);
// Longitude "DDD\xB0 MM.TTT' H": degrees at 1-3, as above; beyond 180 degrees: out of range.
TPositionCell ParseLongitudeCell(std::string_view text);

struct TStoreRowResult {
    enum Status { stored, refused, failed } status = refused;
    bool objectCreated = false;  // the first typed point created the object
    bool pointAdded = false;     // a new point (not a rewrite)
};
// Stores row `row` (1-based, the point's sequence) at (lat, lon) as a point of the route being
// drawn or edited (RouteMode above 1) or else of the line (LineId). Before the first point
// (DrawPointCount 0) the object is created (ROUTE colour 2 or LINE of the line colour, anchored
// at the point; RouteId or LineId names it). A row outside 1..500 for a route or 1..65535 for a
// line, or a position outside the world, is refused and nothing is stored.
TStoreRowResult StorePositionRow(int row, int32_t lat, int32_t lon, uint32_t now);
