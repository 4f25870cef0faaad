// A day's own-ship log turned into a temporary route: one waypoint per logged position, to be
// followed at once.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "userdata/WaypointTable.h"

// One own-ship log line as a waypoint; nullopt for a line that is not a full position line (the
// degree sign at column 16, every field readable, a latitude above 0 and at most 85 degrees before
// its hemisphere, a longitude within 180 degrees).
std::optional<TWaypoint> LogLineToWaypoint(std::string line);

// Empties the route in memory and fills it from `logFile` (at most 500 waypoints); the route becomes
// the temporary route and its start is requested. Returns the number of waypoints.
int ReadLogAsRoute(const std::filesystem::path& logFile);
