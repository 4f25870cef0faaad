/*
 * Defines the shared chart extent, which starts as the whole world.
 */
#include "chart/ChartExtent.h"

GeoRect ChartGeoRect = kWholeWorld;
