// The relief area the chart exports to the relief programs: the chart's extent (ChartGeoRect) with
// its longitudes shrunk by the cosine of its south edge, so that area units are square; and the
// user database's own soundings that join the chart's samples in the export.
#pragma once

#include <cstdint>
#include <functional>

#include "chart/ReliefLink.h"
#include "core/ScreenPoint.h"

// Set when the relief area is exported; 0 before the first export (no relief area yet).
extern float AreaCosFactor;

// Where the user's soundings lie on the chart window, and how they are thinned and measured.
struct TUserSoundingView {
    std::function<bool(GeoPoint, ScreenPoint*)> geoToScreen;  // the main view's transform
    int32_t zoomLevel = 0;
    float depthUnitFactor = 1.0f;
};

// Writers for an export: the stored depth soundings of the depth tiles, then the "@" and "/"
// sounding symbols of the object database, each line written into the open sample file, counted,
// and its chart-window cell marked so that chart samples there are left out.
TClipSources UserClipSources(const TUserSoundingView& view);
// The same for the main chart view; no writers without a view.
TClipSources UserClipSources(MapView* view, int32_t zoomLevel);
