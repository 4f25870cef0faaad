// The route in memory, the object list and the alarms as the program starts, for fixtures that
// change them: each test then starts, and leaves the next one, with no route, no list, no alarm.
#pragma once

#include "core/AlarmState.h"
#include "userdata/ObjectWalker.h"
#include "userdata/RouteMonitor.h"
#include "userdata/WaypointTable.h"

namespace userdb_test {

inline void ResetRouteState()
{
    ClearWaypointTable();
    WaypointTable[kMaxRoutePoints] = TWaypoint{};
    LineId = 0;
    RouteMode = kRouteModeNone;
    DrawPointCount = 0;
    RouteLoadRequest = 0;
    RouteStartRequest = 0;
    RouteAlarmDelay = 0;
    RouteChanged = 0;
    RouteAppendMode = 0;
    SavedRouteId = 0;
    RouteName.clear();
    AppendedRouteName.clear();
    HighlightedTracks.clear();
    ListObjectType = 0;
    ObjectListLines.clear();
    ResetAlarms();
}

}  // namespace userdb_test
