// AIS watch zones: line or area objects of colour 7 that AIS targets are tested against.
#pragma once

#include <array>

#include "core/ScreenPoint.h"

inline constexpr int kWatchZoneMaxPoints = 50;

// The zone being tested, in screen pixels of the main chart view; a zone uses at most 50 points.
extern std::array<ScreenPoint, kWatchZoneMaxPoints> WatchZonePoints;
