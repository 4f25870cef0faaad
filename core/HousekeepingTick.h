// What the housekeeping tick (every second) keeps and computes without the windows: the clock and
// its counters, the countdowns, the minute's tide read-out, the target ageing and the watch over
// the GPS position with its alarm and dead reckoning.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>

#include "core/ProgramClock.h"
#include "core/Tide.h"
#include "platform/geodesy/cmgbase.h"

extern int32_t TenSecondCount;   // ticks since the last 10-second step
extern int32_t TcpRetryCount;    // ticks since the last TCP connect window
extern int32_t LastMinute;       // minute of the last minute step; -1 before the first
extern float LastWindSpeed;      // true wind speed at the last wind read-out; -1 none yet
extern float LastWindDirection;  // true wind direction at the last wind read-out, degrees
extern bool LastWindValid;       // the last wind read-out showed a live wind
extern int32_t RouteBarIdle;     // seconds until an idle route bar confirms itself; the route action sets 60

// --- clock and counters -------------------------------------------------------------------------

// NowSeconds and LocalTime from the program's clock; the 10-second and TCP counters count on.
void TakeClock();
// "dd.mm.yy  hh:mm".
std::string TimeLabelText(const std::tm& t);
// True every 10th tick (the count restarts).
bool TenSecondStepDue();
// True every 31st tick: the TCP connection may be tried again.
bool TcpRetryWindow();
// Counts a countdown down; true on the tick it reaches 0.
bool CountDown(int32_t& counter);
// True on the first tick of a new minute (held back while a replay shows its own time).
bool MinuteStepDue(bool replayDown);

// --- targets ----------------------------------------------------------------------------------------

struct TAgeingOutcome {
    bool showSelectedTarget = false;
    bool hideTargetDialog = false;
    bool repaintTrails = false;
};
// One second of target ageing. A simulated target whose start lies after the clock (the clock was
// set back) restarts from its start position instead of sailing for a wrapped-round time.
TAgeingOutcome AgeTargetsOneSecond(bool agesFrozen, bool keepLostRadar);

// --- GPS watch --------------------------------------------------------------------------------------

struct TGpsWatchInputs {
    bool alarmGps = false;          // the GPS alarm is wanted
    bool replayDialogShown = false; // no dead reckoning while replaying
    bool portSetupOpen = false;     // the port setup keeps its position source
};
struct TGpsWatchOutcome {
    bool positionLost = false;      // the lost-position handling ran: the read-outs go blank
    bool startDeadReckoning = false;
    int32_t drCourse = 0;           // whole degrees
    int32_t drSpeed = 0;            // whole knots
};
// One second of the GPS watch: decays the sensor validity; while positions have stopped after the
// first one, asks the main tick for a dead-reckoned fix; after more than 6 s without a position (or
// when a better receiver asks to become the source) raises the GPS alarm, forgets the source and
// tells the other programs that the position is lost.
TGpsWatchOutcome GpsWatchStep(const TGpsWatchInputs& in);

// --- wind -------------------------------------------------------------------------------------------

struct TWindReadout {
    std::string speed;      // "%.1f" m/s; "---" without a live wind
    std::string direction;  // "%03.0f °" (degree sign 0xB0); "---" without a live wind
};
TWindReadout WindReadoutOf(float speed, float direction, uint8_t windValid);
