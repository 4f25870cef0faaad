// What a full redraw of the main chart leaves for the rest of the program: the pixels per
// nautical mile the overlays scale with, the area in which stored objects are looked for, the
// class-filter mode of the last render; and the helpers that compute them.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "chart/MapManager.h"
#include "core/PixelRect.h"
#include "platform/geodesy/cmgbase.h"

class MapView;

// Screen pixels per nautical mile of the main view at its last render.
extern float PixelsPerNm;
// Where the object walker looks for stored objects: west, north, east, south in 1/10000 minute.
extern std::array<int32_t, 4> ObjectSearchExtent;
// The `full` argument the main view's class filter was last built with.
extern bool LayerFilterMode;
// The auto-centre keeps the own ship off-centre ahead (moving mode).
extern uint8_t AutoFollowMoving;
// The tide stations in the main view at its last redraw, with their screen points.
extern std::vector<TMapTidePort> TidePortList;

// Pixels per nautical mile of a view, measured across 1000 pixels of its centre row (the top row
// lies beyond the projection's latitude limit on a world chart); 0 without a projection or when the
// measured distance is not usable.
float MeasurePixelsPerNm(const MapView& view, const PixelRect& viewRect);

// The height of the view along its west edge from the south to the north corner, in nautical miles.
double ExtentHeightNm(const GeoRect& extent);

// The chart extent in 1/10000 minute (west, north, east, south), truncated.
std::array<int32_t, 4> SearchExtentOf(const GeoRect& extent);
// The same widened by 8 degrees north and south and 16 degrees east and west, so that objects
// starting outside the view but reaching into it are found. The values may pass ±90 and ±180
// degrees; the walker compares with them as they are.
std::array<int32_t, 4> WidenedSearchExtent(const std::array<int32_t, 4>& extent);

// The manager's tide stations that lie inside the view rectangle, with their screen points.
std::vector<TMapTidePort> TidePortsInView(const MapManager& manager, const MapView& view, const PixelRect& viewRect);
