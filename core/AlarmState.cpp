/*
 * Keeps one set of raised alarm sources and derives the public alarm flags, the kind shown and the
 * relay state from it. Raising, clearing and resetting change the set and then call FollowSet,
 * which works out those values anew and tells the relay handler only about a change. An
 * acknowledgement takes the same path through ClearAlarm, but leaves persistent alarms in the set.
 */
#include "core/AlarmState.h"

#include <bitset>
#include <utility>


uint8_t AlarmActive = 0;
uint8_t AlarmSilenced = 0;
uint8_t WaypointAlarm = 0;
uint8_t TrackAlarm = 0;
uint8_t GroundingAlarm = 0;
int32_t AlarmKind = akNone;
uint8_t AreaWarning = 0;
int32_t DangerAreaCode = 0;
uint8_t RouteTurnError = 0;

namespace {

std::bitset<kAlarmSourceCount> raised;
std::bitset<kAlarmSourceCount> holdsRelay;
bool relayClosed = false;
std::function<void(bool)> relayHandler;
// When each source was last raised; decides which kind the notice shows.
uint64_t raiseCount = 0;
uint64_t raisedAt[kAlarmSourceCount] = {};

size_t Bit(TAlarmSource source) { return static_cast<size_t>(source); }

int32_t KindOf(TAlarmSource source)
{
    switch (source) {
    case TAlarmSource::GpsLost: return akNoGps;
    case TAlarmSource::Datum: return akDatum;
    case TAlarmSource::AnchorWatch: return akAnchor;
    default: return akNone;
    }
}

int32_t LatestKind()
{
    int32_t kind = akNone;
    uint64_t latest = 0;
    for (size_t i = 0; i < kAlarmSourceCount; ++i) {
        const int32_t k = KindOf(static_cast<TAlarmSource>(i));
        // If GpsLost was raised first and Datum second, Datum is shown; once Datum is cleared,
        // GpsLost shows again.
        if (k != akNone && raised.test(i) && raisedAt[i] >= latest) {
            latest = raisedAt[i];
            kind = k;
        }
    }
    return kind;
}

void FollowSet()
{
    AlarmActive = raised.any() ? 1 : 0;
    WaypointAlarm = raised.test(Bit(TAlarmSource::Waypoint)) ? 1 : 0;
    TrackAlarm = raised.test(Bit(TAlarmSource::Track)) ? 1 : 0;
    GroundingAlarm = raised.test(Bit(TAlarmSource::Grounding)) ? 1 : 0;
    AlarmKind = LatestKind();
    const bool closed = (raised & holdsRelay).any();
    if (closed != relayClosed) {
        // Stored before the call, so a handler that asks AlarmRelayRequested gets the new state.
        relayClosed = closed;
        if (relayHandler) relayHandler(closed);
    }
}

}  // namespace

void RaiseAlarm(TAlarmSource source, bool closeRelay)
{
    if (Bit(source) >= kAlarmSourceCount) return;
    // A repeated raise also keeps its old number, so it does not move its kind to the front.
    if (!raised.test(Bit(source))) {
        raised.set(Bit(source));
        holdsRelay.set(Bit(source), closeRelay && source != TAlarmSource::Replay);
        raisedAt[Bit(source)] = ++raiseCount;
    }
    FollowSet();
}

void ClearAlarm(TAlarmSource source)
{
    if (Bit(source) >= kAlarmSourceCount) return;
    raised.reset(Bit(source));
    holdsRelay.reset(Bit(source));
    FollowSet();
}

bool AlarmRaised(TAlarmSource source)
{
    return Bit(source) < kAlarmSourceCount && raised.test(Bit(source));
}

bool AnyAlarmRaised() { return raised.any(); }

bool AlarmRelayRequested() { return relayClosed; }

void ResetAlarms()
{
    raised.reset();
    holdsRelay.reset();
    AlarmSilenced = 0;
    AreaWarning = 0;
    DangerAreaCode = 0;
    RouteTurnError = 0;
    FollowSet();
}

void SetAlarmRelayHandler(std::function<void(bool closed)> handler) { relayHandler = std::move(handler); }

bool PersistentAlarmRaised()
{
    return raised.test(Bit(TAlarmSource::Track)) || raised.test(Bit(TAlarmSource::Grounding)) ||
           raised.test(Bit(TAlarmSource::AnchorWatch));
}

void AcknowledgeAlarm()
{
    // Tested before the waypoint alarm is cleared, because clearing updates AlarmActive. Otherwise
    // one click could end the last alarm and the area warning together.
    if (AlarmActive == 0) AreaWarning = 0;
    ClearAlarm(TAlarmSource::Waypoint);
    // While a persistent alarm is raised, GpsLost and Datum stay raised too.
    if (PersistentAlarmRaised()) {
        AlarmSilenced = 1;
        return;
    }
    ClearAlarm(TAlarmSource::GpsLost);
    ClearAlarm(TAlarmSource::Datum);
}

bool ChartClickAcknowledges(bool replayRunning)
{
    return (AlarmActive != 0 && !replayRunning) || AreaWarning != 0;
}
