// The set of raised alarms. An alarm is on while any alarm is raised, and the alarm relay is closed
// while any raised alarm asked for it; clearing one alarm never ends another one's sound or relay.
//
// Every producer raises and clears through these functions; the flags below are kept in step with
// the set for the notice line. GUI thread only.
//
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
    Replay,       // a replay runs: the notice shows the replay time (display only, no relay, no sound)
};
inline constexpr int kAlarmSourceCount = 7;

// The sensor and anchor alarms' kinds, each with its notice text.
enum TAlarmKind : int32_t {
    akNone = 0,
    akNoGps = 1,
    akNoHdt = 2,
    akNoStw = 3,
    akNoDpt = 4,
    akRadar = 5,
    akDatum = 9,
    akAnchor = 10,
};

// Raises an alarm (again). `closeRelay` false shows and sounds it without closing the relay, e.g.
// an off-track alarm raised right after a route start. A second raise keeps the first relay choice.
void RaiseAlarm(TAlarmSource source, bool closeRelay = true);
// Ends one alarm; the alarm state and the relay then follow the alarms still raised.
void ClearAlarm(TAlarmSource source);
bool AlarmRaised(TAlarmSource source);
bool AnyAlarmRaised();
// Whether some raised alarm holds the relay closed.
bool AlarmRelayRequested();
// Ends every alarm and warning and the silencing (program start, tests).
void ResetAlarms();

// Called with the new relay state each time it changes (the program connects the relay on the
// alarm port here). Without a handler only the request is kept.
void SetAlarmRelayHandler(std::function<void(bool closed)> handler);

extern uint8_t AlarmActive;    // some alarm is raised; follows the set
extern uint8_t AlarmSilenced;  // the sound is muted; the alarm stays shown
extern uint8_t WaypointAlarm;  // mirrors TAlarmSource::Waypoint (notice " New WP")
extern uint8_t TrackAlarm;     // mirrors TAlarmSource::Track (notice " TRACK")
extern uint8_t GroundingAlarm; // mirrors TAlarmSource::Grounding
// The kind shown for the GPS, datum and anchor alarms: the latest raised of them that is still
// raised, so ending one shows the next one still on; akNone when none is.
extern int32_t AlarmKind;

// Shown on the notice line but no audible alarm: a chart area of a listed kind in the look-ahead
// sector (yellow line), with its S-57 object class, and a route turn that does not fit its legs.
extern uint8_t AreaWarning;
extern int32_t DangerAreaCode;
extern uint8_t RouteTurnError;

// The alarms that stay until their cause ends: an acknowledgement only silences them.
bool PersistentAlarmRaised();

// The user acknowledges (a click on the notice line, the chart or the mini chart, or the key):
// without an audible alarm the area warning goes; a waypoint alarm ends; a persistent alarm is only
// silenced; otherwise the other alarms end (the relay opens with the last of them). A running
// replay keeps its display.
void AcknowledgeAlarm();
// Whether a click on the chart or the mini chart is taken as an acknowledgement (and does nothing
// else): while an audible alarm shows outside a replay, or while the area warning shows.
bool ChartClickAcknowledges(bool replayRunning);
