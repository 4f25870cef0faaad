// The tide at the own ship: the nearest station's height and the offset the sounder depths are
// reduced by.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/geodesy/cmgbase.h"

extern double TideDepthOffset;      // metres the sounder depths are reduced by (the tide height)
extern int32_t NearestTideStation;  // -1 none

struct TNearestTide {
    int32_t station = -1;
    std::string name;
    double heightMetres = 0.0;  // now
};
// The chart engine's nearest tide station with its height now; nothing when the chart data hold
// no station (or no chart engine is installed).
extern std::function<std::optional<TNearestTide>(GeoPoint)> TheTideLookup;

struct TTideReadout {
    std::string text;        // "%.1f mtr." / "feet." / "fath." in the user's depth unit
    std::string stationName; // empty without a station
    int32_t station = -1;
    double depthOffset = 0.0;  // the new TideDepthOffset, in metres
};
// Without a station the tide counts as 0 m: only the user's correction (tenths of a metre) is added.
// The offset stays in metres whatever unit the read-out shows, because it is subtracted from
// sounder depths in metres.
TTideReadout TideReadoutOf(const std::optional<TNearestTide>& tide, float depthFactor, int32_t tideCorrection);
