/*
 * Follows a route held in the waypoint table. StartRoute picks the nearest waypoint, sets the mode
 * and loads the two grace counters; until it has done so, MonitorRoute returns at once. Each
 * monitoring pass refreshes the legs around the current waypoint, tests whether the ship has
 * passed it, advances if so, and then derives cross-track error, course and distance. The panel
 * texts and the off-track alarm come last because they read those results from the shared globals.
 * EndRouteMonitoring clears the id and mode, which stops further passes.
 */
#include "userdata/RouteMonitor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "core/AlarmState.h"
#include "core/NavHelpers.h"
#include "core/OwnShipPosition.h"
#include "core/SetupImage.h"
#include "core/StartupState.h"
#include "core/ProgramClock.h"
#include "core/TextFormat.h"
#include "navinput/NmeaParser.h"
#include "navinput/NavRecord.h"
#include "platform/os/Clock.h"
#include "userdata/WaypointTable.h"

uint8_t PassedPerpendicular = 0;
uint8_t NearNextLeg = 0;
uint8_t AcrossNextLeg = 0;
uint8_t RouteEndReached = 0;
double CrossTrackError = 0.0;
float DistanceToGo = 0.0f;
float CourseToSteer = 0.0f;
uint8_t OffTrackFlag = 0;
int32_t RouteAlarmDelay = 0;
int32_t SwitchGraceCount = 0;
TRoutePanelTexts RoutePanelTexts;

namespace {

constexpr double kDegToRad = 3.14159265358979323846 / 180.0;
constexpr int32_t kDeleteRouteAction = 2;
constexpr int32_t kStartGracePasses = 5;
constexpr int32_t kSwitchGracePasses = 2;
const char* const kNoTimeText = " .................. ";

// Distances shown with fewer decimals as they grow.
std::string FormatDistance(double nm)
{
    if (nm > 100.0) return FormatText("%.0f", nm);
    if (nm > 10.0) return FormatText("%.1f", nm);
    return FormatText("%.2f", nm);
}

TWaypoint& Slot(int32_t index) { return WaypointTable[static_cast<size_t>(index)]; }

// Clamped to the table size, so loops and index checks built on it cannot run past the table.
int32_t RouteCount() { return std::clamp(WaypointCount, 0, kWaypointTableSize); }

bool ValidStop(int32_t index) { return index >= 0 && index < RouteCount(); }

// -180..180
double Wrap180(double degrees)
{
    // One correction is enough for the difference of two courses within 0..360: 350 - 10 = 340
    // becomes -20.
    if (degrees > 180.0) degrees -= 360.0;
    if (degrees < -180.0) degrees += 360.0;
    return degrees;
}

void WritePanelTexts()
{
    const int32_t count = RouteCount();
    const int32_t c = CurrentWaypoint;
    // With the own position in slot 0, the route's first waypoint sits at index 1 and is shown as
    // 1. Without it, index 0 is shown as 1, hence the added one.
    const int o = OwnPositionInserted != 0 ? 0 : 1;
    TRoutePanelTexts& t = RoutePanelTexts;

    if (!ValidStop(NextStopWaypoint)) NextStopWaypoint = NextMarkedWaypoint();
    const int32_t stop = NextStopWaypoint;
    if (ValidStop(stop) && !Slot(stop).Text.empty()) {
        t.boxETA = Slot(stop).Text.substr(0, 18);
    } else {
        t.boxETA = FormatText("To wp %d ", stop + o);
        if (stop == count - 1) t.boxETA += "(end) ";
    }

    double toStop = DistanceToGo;
    // Slot i holds the leg from i to i + 1. With waypoint 2 current and the stop at 4, legs 2 and
    // 3 are added to the distance still to go to waypoint 2.
    for (int32_t i = std::max(c, 0); i < stop && i < count; ++i) toStop += Slot(i).LegDistance;
    t.txDTGend = FormatDistance(toStop);

    const float sog = NavRecord.Sog;
    const double hours = toStop / sog;
    // At zero speed the quotient is not usable, and near zero it can be huge; the limit is tested
    // before the hours are turned into a time.
    if (sog > 0.0f && std::isfinite(hours) && std::abs(hours) < 1.0e6) {
        const std::time_t eta = NowSeconds + static_cast<std::time_t>(hours * 3600.0);
        const std::tm local = CurrentClock().LocalTimeOf(eta);
        t.txTTG = FormatDuration(DistanceToGo, sog);
        t.txETA = FormatText("%02d.  %02d:%02d", local.tm_mday, local.tm_hour, local.tm_min);
    } else {
        t.txTTG = kNoTimeText;
        t.txETA = kNoTimeText;
    }

    t.boxCTS = FormatText("Next WOP: %d ", c + o);
    t.txCTS = FormatText("%05.1f \xB0", CourseToSteer);
    if (c >= count - 1 || c < 0) {
        t.txCTS2 = "(end)";
    } else {
        t.txCTS2 = FormatText("%05.1f \xB0", Slot(c).LegCourse);
    }
    t.txDTGwp = FormatDistance(DistanceToGo);
    const double xte = std::abs(CrossTrackError);
    t.txXTE = xte < 10.0 ? FormatText("%.2f", xte) : FormatText("%.1f", xte);
    // Positive when the ship's track points to starboard of the course to steer.
    const double d = Wrap180(static_cast<double>(NavRecord.Cog) - CourseToSteer);
    t.CourseDeviation = d;
    t.txDev = std::abs(d) < 10.0 ? FormatText("%.1f \xB0", d) : FormatText("%.0f \xB0", d);
}

void WatchOffTrack(int32_t laneHundredths)
{
    // The error is in Nm and the lane in hundredths: a lane of 10 is exceeded beyond 0.10 Nm. With
    // the setting off or no lane, the other branch also ends an alarm already raised.
    const bool beyondLane = SetupImage.Params.AlarmXte != 0 && laneHundredths > 0 &&
                            std::abs(CrossTrackError) * 100.0 > laneHundredths;
    if (beyondLane) {
        if (!AlarmRaised(TAlarmSource::Track)) {
            // Right after a start the ship may still be on its way to the route: show, but keep the
            // relay open.
            const bool relay = RouteAlarmDelay == 0;
            if (relay) AlarmSilenced = 0;
            RaiseAlarm(TAlarmSource::Track, relay);
        }
        OffTrackFlag = 1;
    } else {
        OffTrackFlag = 0;
        ClearAlarm(TAlarmSource::Track);
    }
}

}  // namespace

bool RouteIsFollowed() { return RouteId != 0 && RouteMode == kRouteModeFollowing; }

int32_t NextMarkedWaypoint()
{
    const int32_t count = RouteCount();
    for (int32_t i = std::max(CurrentWaypoint, 0); i < count; ++i) {
        if (Slot(i).Delay > 0) return i;
    }
    return count - 1;
}

TStartRouteResult StartRoute(int32_t objectEditAction)
{
    TStartRouteResult result;
    const bool deleting = objectEditAction == kDeleteRouteAction;
    // A restart finds the table as the last start left it: take out the own position put in front.
    if (!deleting) {
        RemoveInsertedOwnPosition();
        if (RouteCount() < 2) {
            result.Outcome = TStartRouteOutcome::Refused;
            return result;
        }
    }
    const int32_t count = RouteCount();

    RouteEndReached = 0;
    AlarmSilenced = 0;
    if (TargetsEnabled == 0 && count > 0) {
        OwnShipPos = Slot(0).Pos;
        // Zero speed also makes the panel show its blank time texts instead of an arrival
        // estimate.
        NavRecord.Cog = 0.0f;
        NavRecord.Sog = 0.0f;
        result.ShowSidePanel = true;
    }

    // Larger than any distance on the globe in Nm, so the first waypoint is always taken; on a tie
    // the lower index stays.
    double nearest = 99999.9;
    CurrentWaypoint = 0;
    for (int32_t i = 0; i < count; ++i) {
        double distance = 0.0;
        BearingDistance(&distance, nullptr, OwnShipPos, Slot(i).Pos);
        if (distance < nearest) {
            nearest = distance;
            CurrentWaypoint = i;
        }
    }
    OwnPositionInserted = 0;

    if (deleting) {
        result.Outcome = TStartRouteOutcome::DeleteRoute;
    } else {
        result.Outcome = TStartRouteOutcome::Started;
        RouteMode = kRouteModeFollowing;
        ClearRouteAlarms();
        RouteAlarmDelay = kStartGracePasses;

        // The legs must be known before the test below, which compares the ship's distance with
        // the first leg.
        ComputeRouteLegs();
        if (TargetsEnabled != 0 && CurrentWaypoint == 0 && RouteId == kTemporaryRouteId) {
            CurrentWaypoint = 1;
            double fromShip = 0.0;
            BearingDistance(&fromShip, nullptr, OwnShipPos, Slot(1).Pos);
            // The first received waypoint lies behind the ship: sail from the own position.
            if (fromShip > Slot(0).LegDistance && InsertWaypointSlot(0, true)) {
                Slot(0).Pos = OwnShipPos;
                OwnPositionInserted = 1;
                ComputeRouteLegs(0, 1);
            }
        }
        // Found afresh: a route received while another is followed replaces the table without the
        // old route being ended, and the old route's stop means nothing in the new one.
        NextStopWaypoint = NextMarkedWaypoint();
        RouteChanged = 1;
    }
    // Index 0 has no arriving leg, and MonitorRoute does nothing for a current waypoint below 1.
    if (CurrentWaypoint == 0) CurrentWaypoint = 1;
    SwitchGraceCount = kSwitchGracePasses;
    return result;
}

bool MonitorRoute(bool redrawPending)
{
    if (ChartReady == 0 || RouteStartRequest != 0 || redrawPending) return false;
    const int32_t count = RouteCount();
    const int32_t c = CurrentWaypoint;
    if (!RouteIsFollowed() || count < 2 || c < 1 || c >= count) return false;

    const TSetupParams& params = SetupImage.Params;
    ComputeRouteLegs(c - 1, c);
    const bool last = c == count - 1;
    const double courseIn = Slot(c - 1).LegCourse;
    // The last waypoint has no next leg: the turn tests see the leg that arrives.
    const double courseNext = last ? courseIn : Slot(c).LegCourse;
    const double radius = params.WheelOver * 0.01;

    double distance = 0.0;
    double bearing = 0.0;
    BearingDistance(&distance, &bearing, OwnShipPos, Slot(c).Pos);

    // The turn is started early by this much: a WheelOver of 50 is 0.5 Nm, and a 30 degree turn
    // gives 0.25 Nm. On the last waypoint both courses are equal and it is zero.
    const double offset = std::abs(std::sin((courseNext - courseIn) * kDegToRad) * radius);
    // The left side is the ship's distance at right angles from the line of the next leg.
    NearNextLeg = std::abs(std::sin((courseNext - bearing) * kDegToRad) * distance) <= offset ? 1 : 0;

    // A line has the same two sides in either direction, so its course is folded into 0..180. With
    // the next leg at 270 and arrival on 0, a is 90; once the waypoint bears 190 the ship has
    // changed sides.
    double a = courseNext;
    if (a > 180.0) a -= 180.0;
    const auto side = [a](double x) { return a < x && x < a + 180.0; };
    AcrossNextLeg = side(bearing) != side(courseIn) ? 1 : 0;

    // The waypoint is behind when it bears more than 90 degrees off the arriving course. For
    // course 120 the range runs from 210 through north to 30, which needs the second form of the
    // test.
    double p = courseIn + 90.0;
    if (p >= 360.0) p -= 360.0;
    double q = p + 180.0;
    bool passed = false;
    if (q < 360.0) {
        passed = p < bearing && bearing < q;
    } else {
        q -= 360.0;
        passed = bearing > p || bearing < q;
    }
    PassedPerpendicular = passed ? 1 : 0;

    const double turn = std::abs(Wrap180(courseNext - courseIn));
    // On the last waypoint the turn is 0, so only passing abeam counts there.
    if (params.WheelOver < 0 || turn < kMinTurnForTurnTestsDeg || turn > kMaxTurnForTurnTestsDeg) {
        NearNextLeg = 0;
        AcrossNextLeg = 0;
    }

    DistanceToGo = static_cast<float>(distance - offset);
    const int32_t lane = params.WaypointLane;

    bool switched = false;
    // Outside the grace passes, a ship farther away than the length of the arriving leg does not
    // switch, whatever the geometry says.
    if ((PassedPerpendicular || NearNextLeg || AcrossNextLeg) &&
        (DistanceToGo < Slot(c - 1).LegDistance || SwitchGraceCount > 0)) {
        // Ended first, because a standing off-track alarm would hold back the waypoint alarm
        // below. WatchOffTrack judges the ship again at the end of the pass.
        ClearAlarm(TAlarmSource::Track);
        // The last waypoint stays passed on later passes; RouteEndReached, set further down, keeps
        // its alarm from being raised again.
        if (RouteMode == kRouteModeFollowing && params.AlarmWaypoint != 0 && RouteAlarmDelay == 0 &&
            AlarmActive == 0 && !AnyAlarmRaised() && RouteEndReached == 0) {
            AlarmSilenced = 0;
            RaiseAlarm(TAlarmSource::Waypoint);
        }
        if (!last) {
            ++CurrentWaypoint;
            if (NextStopWaypoint < CurrentWaypoint || !ValidStop(NextStopWaypoint)) {
                NextStopWaypoint = NextMarkedWaypoint();
            }
            ComputeRouteLegs(CurrentWaypoint - 1, CurrentWaypoint);
            RouteChanged = 1;
            switched = true;
        } else {
            RouteEndReached = 1;
        }
    }

    // Counted down between its two uses: starting from 5, the waypoint alarm is held back for five
    // passes, the off-track relay for four.
    if (RouteAlarmDelay > 0) --RouteAlarmDelay;
    if (CurrentWaypoint >= 1) {
        // After a switch, this takes the new leg's course with the bearing and distance to the old
        // waypoint. That still holds, since the old waypoint is the start of the new leg and lies
        // on its line. Leg 0, bearing 10 and 2 Nm give about 0.35 Nm to port.
        CrossTrackError = std::sin((bearing - Slot(CurrentWaypoint - 1).LegCourse) * kDegToRad) * distance;
        CourseToSteer = static_cast<float>(bearing);
    }
    if (switched) {
        // The autopilot sentences and the read-outs of this pass name the new waypoint: their course
        // and distance lead to it, not back to the one just passed.
        const int32_t n = CurrentWaypoint;
        const double in = Slot(n - 1).LegCourse;
        const double next = n == count - 1 ? in : Slot(n).LegCourse;
        double toNew = 0.0;
        double bearingToNew = 0.0;
        BearingDistance(&toNew, &bearingToNew, OwnShipPos, Slot(n).Pos);
        CourseToSteer = static_cast<float>(bearingToNew);
        DistanceToGo = static_cast<float>(toNew - std::abs(std::sin((next - in) * kDegToRad) * radius));
    }

    WritePanelTexts();
    WatchOffTrack(lane);
    if (SwitchGraceCount > 0) --SwitchGraceCount;
    return switched;
}

void ClearRouteAlarms()
{
    ClearAlarm(TAlarmSource::Waypoint);
    ClearAlarm(TAlarmSource::Track);
}

void EndRouteMonitoring()
{
    // Must come before the id is cleared, or the change would not be announced.
    if (RouteId != 0) RouteChanged = 1;
    RouteId = 0;
    RouteMode = kRouteModeNone;
    RouteLoadRequest = 0;
    NextStopWaypoint = -1;
    ClearRouteAlarms();
}
