/*
 * Turns each fix into alarm state. RunLookAhead lays a sector ahead of the ship, passes it to the
 * installed danger query and maps the answer to the grounding alarm and the area warning;
 * CheckAnchorWatch compares the ship's distance from the guard centre with the radius. Both reset
 * AlarmSilenced only when their alarm is not yet raised, so a lasting danger does not undo the
 * user's silencing on every fix.
 */
#include "core/SafetyChecks.h"

#include <algorithm>
#include <cmath>

#include "core/AlarmState.h"
#include "platform/os/Clock.h"

float LookAheadDistance = 0.0f;
int32_t DangerCheckSkip = 0;
TDangerQuery TheDangerQuery;
std::function<TAnchorGuard()> TheAnchorGuard;

namespace {

// S-57 recommended route centreline and recommended track: the ship is meant to be on them.
bool AreaOnTheWay(int32_t code) { return code == 108 || code == 109; }

}  // namespace

TLookAheadPolygon LookAheadPolygon(GeoPoint ownShip, float cogDeg, float sectorDeg, float distanceNm)
{
    TLookAheadPolygon polygon;
    polygon[0] = ownShip;
    // Bearings are not wrapped to 0..360: course 5 with sector 10 gives -5, 0, 5, 10 and 15.
    const float bearings[5] = {cogDeg - sectorDeg, cogDeg - sectorDeg / 2.0f, cogDeg, cogDeg + sectorDeg / 2.0f,
                               cogDeg + sectorDeg};
    for (int i = 0; i < 5; ++i) {
        DirPosComputation(&ownShip, &polygon[static_cast<size_t>(i) + 1], deg2rad(bearings[i]), distanceNm, 0);
    }
    polygon[6] = ownShip;
    return polygon;
}

TLookAheadOutcome RunLookAhead(const TLookAheadInputs& in)
{
    TLookAheadOutcome outcome;
    const bool wanted = (in.alarmSafety || in.alarmWarning) && in.antiGroundingOn && DangerCheckSkip == 0 &&
                        in.miniZoomLevel < 12 && in.sog > in.miniChartSpeed;
    // A fix passed over here leaves alarms and warning as they stand. The wait also runs down
    // while another condition holds the check off.
    if (!wanted || !TheDangerQuery) {
        if (DangerCheckSkip > 0) --DangerCheckSkip;
        return outcome;
    }
    const TLookAheadPolygon sector = LookAheadPolygon(in.ownShip, in.cog, in.sectorDeg, LookAheadDistance);
    // The wall clock may be set by the GPS meanwhile; only the monotonic clock measures time taken.
    const int64_t t0 = CurrentClock().MonotonicMs();
    const TDangerQueryResult r = TheDangerQuery(sector, in.safetyDepth - 0.1f, in.shipHeight);
    const int64_t tookMs = CurrentClock().MonotonicMs() - t0;
    outcome.checked = true;
    if (r.result == 0) AreaWarning = 0;
    const double seconds = static_cast<double>(tookMs) / 1000.0;
    // A query of 2.3 s gives trunc(3.3) = 3 fixes to skip, one of exactly 0.8 s none; the cap
    // keeps the cast in range.
    DangerCheckSkip = seconds > 0.8 ? static_cast<int32_t>(std::min(std::trunc(seconds + 1.0), 3600.0)) : 0;

    if (r.depthHits > 0 && in.alarmSafety) {
        if (!AlarmRaised(TAlarmSource::Grounding) && in.routeStartGrace == 0) {
            AlarmSilenced = 0;
            RaiseAlarm(TAlarmSource::Grounding);
            outcome.groundingStarted = true;
        }
    } else {
        // Also reached when only the area warning is wanted, so a grounding alarm switched off
        // ends at the next query.
        ClearAlarm(TAlarmSource::Grounding);
    }
    if (r.areaCode > 0 && in.alarmWarning && !AreaOnTheWay(r.areaCode)) {
        DangerAreaCode = r.areaCode;
        AreaWarning = 1;
    }
    return outcome;
}

void CheckAnchorWatch(GeoPoint ownShip, int32_t routeStartGrace)
{
    if (!TheAnchorGuard) return;
    const TAnchorGuard guard = TheAnchorGuard();
    if (!guard.on) {
        ClearAlarm(TAlarmSource::AnchorWatch);
        return;
    }
    float distance = 0.0f;
    InvPosComputation_f(&ownShip, &guard.centre, &distance, nullptr, 0);
    // Exactly on the circle counts as inside. The grace holds back a new alarm but does not end
    // one already raised.
    if (distance > guard.radiusNm) {
        if (!AlarmRaised(TAlarmSource::AnchorWatch) && routeStartGrace == 0) {
            AlarmSilenced = 0;
            RaiseAlarm(TAlarmSource::AnchorWatch);
        }
    } else {
        ClearAlarm(TAlarmSource::AnchorWatch);
    }
}
