#include "userdata/AisWatchZones.h"

std::array<ScreenPoint, kWatchZoneMaxPoints> WatchZonePoints;
