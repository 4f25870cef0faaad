/*
 * Does the once-a-second work that needs no window. TakeClock has to run first in a tick, because
 * it sets the time and advances the counters that the step, retry, minute and ageing functions go
 * by. Those functions answer whether something is due and restart their own count when it is.
 * GpsWatchStep works on the shared navigation state and returns what the caller still has to do on
 * screen.
 */
#include "core/HousekeepingTick.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/AlarmState.h"
#include "core/Links.h"
#include "core/MainTick.h"
#include "core/StartupState.h"
#include "navinput/ComPorts.h"
#include "navinput/Logs.h"
#include "navinput/NavRecord.h"
#include "navinput/NmeaParser.h"
#include "navinput/TargetTable.h"
#include "navinput/TargetUpdate.h"
#include "platform/os/Clock.h"

int32_t TenSecondCount = 0;
int32_t TcpRetryCount = 0;
int32_t LastMinute = -1;
float LastWindSpeed = -1.0f;
float LastWindDirection = 0.0f;
bool LastWindValid = false;
int32_t RouteBarIdle = 0;

namespace {

std::string Format(const char* format, double value)
{
    char text[48];
    const int n = std::snprintf(text, sizeof text, format, value);
    // snprintf returns the length the full text would have had, so the count is held to the 47
    // characters that fit.
    return n > 0 ? std::string(text, static_cast<size_t>(std::min<int>(n, sizeof text - 1))) : std::string();
}

}  // namespace

void TakeClock()
{
    NowSeconds = CurrentClock().Now();
    LocalTime = CurrentClock().LocalTimeOf(NowSeconds);
    // The remainder of a negative number is negative, hence the added 100: tm_year 105 gives 5,
    // and -1 (1899) gives 99.
    LocalYear2 = ((LocalTime.tm_year % 100) + 100) % 100;
    ++TenSecondCount;
    ++TcpRetryCount;
}

std::string TimeLabelText(const std::tm& t)
{
    char text[40];
    std::snprintf(text, sizeof text, "%02d.%02d.%02d  %02d:%02d", t.tm_mday, t.tm_mon + 1,
                  ((t.tm_year % 100) + 100) % 100, t.tm_hour, t.tm_min);
    return text;
}

bool TenSecondStepDue()
{
    if (TenSecondCount <= 9) return false;
    TenSecondCount = 0;
    return true;
}

bool TcpRetryWindow()
{
    if (TcpRetryCount <= 30) return false;
    TcpRetryCount = 0;
    return true;
}

bool CountDown(int32_t& counter)
{
    // A counter at 0 or below is stopped and stays so; one set to 60 gives true once, on the 60th
    // call.
    if (counter <= 0) return false;
    return --counter == 0;
}

bool MinuteStepDue(bool replayDown)
{
    if (replayDown || LocalTime.tm_min == LastMinute) return false;
    // Not updated during a replay, so the step comes at the first call after it if the minute has
    // changed since.
    LastMinute = LocalTime.tm_min;
    return true;
}

TAgeingOutcome AgeTargetsOneSecond(bool agesFrozen, bool keepLostRadar)
{
    const auto now = static_cast<uint32_t>(NowSeconds);
    for (int i = 0; i < kTargetSlotCount; ++i) {
        TTargetRecord& t = TargetTable[static_cast<size_t>(i)];
        // Has to be done before the ageing below. In unsigned arithmetic a start at 1000 and a
        // clock at 990 would give an elapsed time of 4294967286 seconds.
        if (t.TargetId >= 0 && t.Kind == tkSimulated && t.StartTime > now) t.StartTime = now;
    }
    TargetAgeingOptions options;
    options.agesFrozen = agesFrozen;
    options.keepLostRadar = keepLostRadar;
    // A vessel that expires inside a watch zone gets its LOST line in the AIS log.
    const TargetAgeingResult r = AgeTargets(options, [](int slot) { WriteAisEventLog(slot, aeLost); });
    return {r.showSelectedTarget, r.hideTargetDialog, r.repaintTrails};
}

TGpsWatchOutcome GpsWatchStep(const TGpsWatchInputs& in)
{
    TGpsWatchOutcome out;
    int32_t newSource = -1;
    DecayNavValidity();
    if (const int port = TakeSourceSwitchRequest(); port >= 0) {
        newSource = port;
        // The increment below then makes this 7, so the change of source goes through the
        // lost-position steps in this same call.
        FixAge = 6;
    }
    if (TargetsEnabled != 0 && PositionAlive == 0) {
        NewPositionFlag = 1;
    } else if (FixAge < 1000000) {
        ++FixAge;
    }
    if (FixAge <= 6) return out;

    FixAge = 0;
    out.positionLost = true;
    // Quality 0 alone is no reason for silence: a receiver that lost its fix reports quality 0
    // while its positions stop being accepted.
    const bool hadFix = NavRecord.GpsQuality > 0 || PositionAlive != 0;
    // hadFix was taken before quality and PositionAlive are cleared below. In the next round it is
    // false unless a fix has come in between, so a lasting silence raises the alarm once.
    if (in.alarmGps && hadFix && !AlarmRaised(TAlarmSource::GpsLost)) {
        RaiseAlarm(TAlarmSource::GpsLost);
    }
    NavRecord.GpsQuality = 0;
    if (PositionAlive != 0 && !in.replayDialogShown) {
        out.startDeadReckoning = true;
        // Casting NaN to an integer is undefined, so non-finite values become 0 first. The course
        // is then cut and the speed rounded: 87.9 degrees gives 87, 5.6 knots gives 6.
        const float cog = std::isfinite(NavRecord.Cog) ? NavRecord.Cog : 0.0f;
        const float sog = std::isfinite(NavRecord.Sog) ? NavRecord.Sog : 0.0f;
        out.drCourse = static_cast<int32_t>(std::clamp(std::trunc(cog), -1.0f, 360.0f));
        out.drSpeed = static_cast<int32_t>(std::clamp(std::trunc(sog + 0.5f), 0.0f, 100.0f));
    }
    PositionAlive = 0;
    if (!in.portSetupOpen) ResetPositionSource();
    // Comes after ResetPositionSource, so that a port that asked to take over is the one that
    // remains.
    PositionSourcePort = newSource >= 0 ? newSource : -1;
    ReplayFixMark = -1;
    GgaSeen = GllSeen = VtgSeen = 0;
    // Sent only now, so that the published record already carries quality 0.
    if (NavPublishBound && TheNavPub) {
        const auto bytes = EncodePublishedNavRecord(NavRecord);
        TheNavPub->_BLPutRx(0, bytes.data(), static_cast<int>(bytes.size()));
    }
    GpsLabelKey.reset();
    return out;
}

TWindReadout WindReadoutOf(float speed, float direction, uint8_t windValid)
{
    // A wind that stopped coming is no wind to steer by: it is not shown as the present one.
    if (windValid == 0) return {"---", "---"};
    // A direction of 7.4 is shown as 007 with the degree sign.
    return {Format("%.1f", speed), Format("%03.0f \xB0", direction)};
}
