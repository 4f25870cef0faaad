// AIS watch zones: line or area objects of colour 7. Once a minute every AIS target is tested
// against every watch zone near the own ship; entering and leaving a zone are written to the AIS log.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "core/ScreenPoint.h"
#include "userdata/UserRecords.h"

inline constexpr int kWatchZoneMaxPoints = 50;

// The zone being tested: its first points (at most 50), in map units, so that a zone is tested
// wherever the chart shows (x longitude, y latitude).
extern std::array<ScreenPoint, kWatchZoneMaxPoints> WatchZonePoints;
extern int32_t WatchZonePointCount;

// Log events.
inline constexpr int kWatchZoneLeave = 0;  // " LEAVE"
inline constexpr int kWatchZoneEnter = 1;  // " ENTER"

// The AIS log's writer of one zone entry: the target slot, the event, and the zone (also in
// ObjectRecordBuffer at the call). Unset: entries are not written.
extern std::function<void(int slot, int event, const TObjectIdRecord& zone)> WatchZoneLogWriter;

// The one way a zone entry reaches the log.
void WriteWatchZoneEntry(int slot, int event, const TObjectIdRecord& zone);

// Tests every target in use with a full MMSI (100000000 or more) against every watch zone whose
// anchor lies within the watch-zone range of the own ship (9999 or more: every zone). A target
// holds at most two zones; a third is neither entered nor logged while both slots are taken.
void CheckAisWatchZones();
