// The geographic extent of the main chart view after its last render; it is also the relief area.
#pragma once

#include "platform/geodesy/cmgbase.h"

// The whole world until the first render.
inline constexpr GeoRect kWholeWorld{-kMaxLonUnits, -kMaxLatUnits, kMaxLonUnits, kMaxLatUnits};

extern GeoRect ChartGeoRect;  // west, south, east, north in map units
