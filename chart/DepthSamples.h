// The chart's depth information inside the main view as 3-D samples for the relief programs:
// soundings, dangers with a known or assumed depth, depth contours and the coastline.
#pragma once

#include <cstdint>
#include <list>
#include <optional>
#include <vector>
#include <span>

#include "platform/geodesy/cmgbase.h"

class MapManager;
class MapView;

struct TMap3DPoint {
    int32_t x = 0;   // area units: (map x - rectangle west) x cosine of the south edge's latitude
    int32_t y = 0;   // map y - rectangle south
    double z = 0;    // depth x depth-unit factor; negative below the surface, 0 on the coastline
    int32_t screenX = 0;
    int32_t screenY = 0;
};

// The samples of the view's chart appended to points. True when the query ran to its end; false
// when the view or its engine is missing or the engine failed (the samples so far stay).
bool CollectDepthPoints(MapManager* manager, MapView* view, float obstructionDepth, float depthUnitFactor,
                        std::list<TMap3DPoint>& points);

// How one chart object turns into samples, apart from the engine (the tests use it directly).
struct TDepthObjectCodes {
    int32_t soundg = 129, obstrn = 86, uwtroc = 153, depcnt = 43, coalne = 30, wrecks = 159;
    int32_t valsou = 179, watlev = 187, valdco = 174, catobs = 42;
};
struct TDepthAttributes {
    std::optional<double> valsou, valdco;
    std::optional<int16_t> watlev, catobs;
};
// The depth (metres, negative below the surface) of an object of the class, or nothing when the
// object gives no sample. Soundings give 10: their points carry their own depths.
std::optional<double> DepthOfObject(int32_t classCode, const TDepthAttributes& a, const TDepthObjectCodes& codes,
                                    float obstructionDepth);

// The points of a geometry array (the engine's layout) as (lon, lat, depth): depth is the given
// one for points and lines, the sounding's own (positive down) for soundings. An array that is
// not whole gives what could be read before the damage.
struct TGeometryPoint {
    GeoPoint point;
    double depth = 0;
    bool sounding = false;
};
std::vector<TGeometryPoint> GeometryPoints(std::span<const int32_t> words);
