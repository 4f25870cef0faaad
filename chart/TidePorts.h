// Tide stations on the chart: port time and the half-hour steps of a station's day. The stations
// themselves are the map manager's (MapManager::ListTidePorts, GetTidePort, GetNearestTide).
#pragma once

#include <cstdint>
#include <ctime>

#include "platform/chartengine/Tides.h"

// A station's day is computed in half-hour steps, 00:00 to 24:00 both included.
inline constexpr double kTideStepHours = 0.5;
inline constexpr int32_t kTideDaySteps = 49;

// The date and the minute of the day (0..1439) at a station.
struct TPortClock {
    TideDate date;
    int32_t minuteOfDay = 0;
};

// Port time of an instant. Port time = UTC - offset, the offset in hours as the port gives it;
// zones of half and quarter hours keep their minutes. Offsets beyond a day are refused.
bool PortClockAt(std::time_t utc, double portHourOffset, TPortClock* clock);

// The step of a minute of the day: the one that has begun (the read-out of the tide now) or the
// next one (the tide window's current step). Both lie in 0..48.
inline int32_t TideStepBegun(int32_t minuteOfDay) { return minuteOfDay / 30; }
inline int32_t TideStepNext(int32_t minuteOfDay) { return (minuteOfDay + 29) / 30; }
