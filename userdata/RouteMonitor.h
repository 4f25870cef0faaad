// Following the route in memory: starting it at the nearest waypoint, and on every fix the passing
// of the current waypoint, the cross-track error, the distance to go, the course to steer, the
// arrival estimate and the route alarms. GUI thread only; the NMEA output gets copies of the results
// when it is signalled.
#pragma once

#include <cstdint>
#include <string>

// Results of the last monitoring pass.
extern uint8_t PassedPerpendicular;  // the waypoint lies behind the ship across the incoming leg
extern uint8_t NearNextLeg;          // the ship is within the band of the next leg
extern uint8_t AcrossNextLeg;        // the ship crossed the line through the waypoint parallel to the next leg
extern uint8_t RouteEndReached;      // the last waypoint has been passed
extern double CrossTrackError;       // Nm; positive while the ship is to port of the leg
extern float DistanceToGo;           // Nm to the current waypoint, less the passing offset
extern float CourseToSteer;          // degrees, from the ship to the current waypoint
extern uint8_t OffTrackFlag;         // the cross-track error exceeds the lane
extern int32_t RouteAlarmDelay;      // passes left before the waypoint alarm and the off-track relay
extern int32_t SwitchGraceCount;     // passes left in which a waypoint switches at any distance

// A route is followed: it has an id and is monitored (RouteMode 1).
bool RouteIsFollowed();

// The smallest course change at a waypoint for which the two turn tests count, and how near a full
// reversal it may come; outside that the line of the next leg runs (almost) along the track itself,
// a ship a little to one side of it would count as across it anywhere on the leg, so only passing
// abeam switches.
inline constexpr double kMinTurnForTurnTestsDeg = 10.0;
inline constexpr double kMaxTurnForTurnTestsDeg = 180.0 - kMinTurnForTurnTestsDeg;

// The route panel's texts as monitoring last wrote them (single-byte text, degree sign 0xB0).
struct TRoutePanelTexts {
    std::string boxETA;   // caption: the next stop
    std::string txDTGend; // distance to the next stop
    std::string txTTG;    // time to go to the current waypoint
    std::string txETA;    // arrival at the next stop, local time
    std::string boxCTS;   // caption: the current waypoint's number
    std::string txCTS;    // course to steer
    std::string txCTS2;   // course of the next leg, or "(end)"
    std::string txDTGwp;  // distance to go to the current waypoint
    std::string txXTE;    // cross-track error, unsigned
    std::string txDev;    // course over ground less the course to steer
    double CourseDeviation = 0.0;  // that deviation in degrees, -180..180, for the steering picture
};
extern TRoutePanelTexts RoutePanelTexts;

enum class TStartRouteOutcome {
    Started,      // the route is followed (RouteMode 1)
    DeleteRoute,  // a route deletion was pending: the main window deletes the route instead
    Refused,      // fewer than two waypoints: nothing to follow, nothing changed
};
struct TStartRouteResult {
    TStartRouteOutcome Outcome = TStartRouteOutcome::Refused;
    // No own position was ever processed: the own ship was put on waypoint 0; the main window shows
    // its side panel so the route read-outs are seen.
    bool ShowSidePanel = false;
};

// Makes the route in the table the followed route with the waypoint nearest to the own ship current.
// `objectEditAction` is the chart mouse's pending object action; 2 (delete a route) turns the start
// into the deletion. The caller has cleared RouteStartRequest and asks for a redraw afterwards.
TStartRouteResult StartRoute(int32_t objectEditAction);

// One monitoring pass, after a fix or once a second without one. Does nothing while the chart is not
// ready, a route start is pending or `redrawPending` (an overlay redraw is due). Returns true when
// the current waypoint advanced, so the overlays must be redrawn.
bool MonitorRoute(bool redrawPending);

// The first waypoint from CurrentWaypoint on (inclusive) with a planned stop; none: the last waypoint.
// -1 only for an empty route.
int32_t NextMarkedWaypoint();

// The route model's part of ending route monitoring: a followed route announces the change (the
// output then sends an empty route), the route is dropped and its alarms are ended. The table keeps
// its waypoints.
void EndRouteMonitoring();

// Ends the waypoint and off-track alarms (the main tick does this while no route is followed).
void ClearRouteAlarms();
