#include "userdata/WaypointTable.h"

std::array<TWaypoint, kWaypointTableSize> WaypointTable;
int32_t WaypointCount = 0;
int32_t CurrentWaypoint = 0;
int32_t RouteId = 0;
int32_t LineId = 0;
int32_t RouteMode = kRouteModeNone;
int32_t DrawPointCount = 0;
// Start as a cleared table does: a route loaded before any clear is taken as stored, and the next
// stop is computed when the route starts rather than taken to be waypoint 0.
uint8_t RouteDirection = 1;
uint8_t RouteLoadRequest = 0;
uint8_t RouteStartRequest = 0;
int32_t NextStopWaypoint = -1;
uint8_t OwnPositionInserted = 0;
uint8_t RouteChanged = 0;
