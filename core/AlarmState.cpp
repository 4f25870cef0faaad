#include "core/AlarmState.h"

#include <bitset>
#include <utility>

#include "navinput/NavExternals.h"

uint8_t AlarmSilenced = 0;
uint8_t WaypointAlarm = 0;
uint8_t TrackAlarm = 0;

namespace {

std::bitset<kAlarmSourceCount> raised;
std::bitset<kAlarmSourceCount> holdsRelay;
bool relayClosed = false;
std::function<void(bool)> relayHandler;

size_t Bit(TAlarmSource source) { return static_cast<size_t>(source); }

void FollowSet()
{
    AlarmActive = raised.any() ? 1 : 0;
    WaypointAlarm = raised.test(Bit(TAlarmSource::Waypoint)) ? 1 : 0;
    TrackAlarm = raised.test(Bit(TAlarmSource::Track)) ? 1 : 0;
    const bool closed = (raised & holdsRelay).any();
    if (closed != relayClosed) {
        relayClosed = closed;
        if (relayHandler) relayHandler(closed);
    }
}

}  // namespace

void RaiseAlarm(TAlarmSource source, bool closeRelay)
{
    if (Bit(source) >= kAlarmSourceCount) return;
    if (!raised.test(Bit(source))) {
        raised.set(Bit(source));
        holdsRelay.set(Bit(source), closeRelay);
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
    FollowSet();
}

void SetAlarmRelayHandler(std::function<void(bool closed)> handler) { relayHandler = std::move(handler); }
