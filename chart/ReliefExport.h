// The relief area the chart exports to the relief programs: the chart's extent (ChartGeoRect) with
// its longitudes shrunk by the cosine of its south edge, so that area units are square.
#pragma once

// Set when the relief area is exported; 0 before the first export (no relief area yet).
extern float AreaCosFactor;
