// The set of raised alarms. An alarm is on while any alarm is raised, and the alarm relay is closed
// while any raised alarm asked for it; clearing one alarm never ends another one's sound or relay.
//
// Every producer raises and clears through these functions; the flags below are kept in step with
// the set for the notice line. GUI thread only.
//
// `AlarmActive` itself is declared with the navigation input's shared state (navinput/NavExternals.h);
// the set here decides its value.
#pragma once

#include <cstdint>
#include <functional>

enum class TAlarmSource : uint8_t {
    GpsLost,      // no own position for too long
    Datum,        // a position datum other than WGS 84 (shown, the relay stays as it is)
    Grounding,    // the safety depth undercut in the look-ahead sector (persistent)
    AnchorWatch,  // the ship left the anchor circle (persistent)
    Waypoint,     // the next waypoint of the followed route was reached
    Track,        // the cross-track error exceeds the lane (persistent)
};
inline constexpr int kAlarmSourceCount = 6;

// Raises an alarm (again). `closeRelay` false shows and sounds it without closing the relay, e.g.
// an off-track alarm raised right after a route start. A second raise keeps the first relay choice.
void RaiseAlarm(TAlarmSource source, bool closeRelay = true);
// Ends one alarm; the alarm state and the relay then follow the alarms still raised.
void ClearAlarm(TAlarmSource source);
bool AlarmRaised(TAlarmSource source);
bool AnyAlarmRaised();
// Whether some raised alarm holds the relay closed.
bool AlarmRelayRequested();
// Ends every alarm (program start, tests).
void ResetAlarms();

// Called with the new relay state each time it changes (the program connects the relay on the
// alarm port here). Without a handler only the request is kept.
void SetAlarmRelayHandler(std::function<void(bool closed)> handler);

extern uint8_t AlarmSilenced;  // the sound is muted; the alarm stays shown
extern uint8_t WaypointAlarm;  // mirrors TAlarmSource::Waypoint (notice " New WP")
extern uint8_t TrackAlarm;     // mirrors TAlarmSource::Track (notice " TRACK")
