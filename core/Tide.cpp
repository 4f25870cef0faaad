/*
 * Turns a station's tide height into a read-out in the user's unit and a depth offset in metres.
 */
#include "core/Tide.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

double TideDepthOffset = 0.0;
int32_t NearestTideStation = -1;
std::function<std::optional<TNearestTide>(GeoPoint)> TheTideLookup;

TTideReadout TideReadoutOf(const std::optional<TNearestTide>& tide, float depthFactor, int32_t tideCorrection)
{
    TTideReadout out;
    const double raw = tide ? tide->heightMetres : 0.0;
    // A height that is NaN or infinite counts as 0.
    const double metres = std::isfinite(raw) ? raw : 0.0;
    const char* format = depthFactor < 1.0f ? "%.1f fath." : depthFactor > 1.0f ? "%.1f feet." : "%.1f mtr.";
    char text[48];
    const int n = std::snprintf(text, sizeof text, format, metres * depthFactor);
    // snprintf returns the uncut length, so it is capped at 47.
    if (n > 0) out.text.assign(text, static_cast<size_t>(std::min<int>(n, sizeof text - 1)));
    // A height of 1.5 m with correction -3 gives 1.2 m.
    out.depthOffset = metres + tideCorrection * 0.1;
    if (tide) {
        out.stationName = tide->name;
        out.station = tide->station;
    }
    return out;
}
