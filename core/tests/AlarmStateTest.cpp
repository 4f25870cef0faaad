#include "core/AlarmState.h"

#include <gtest/gtest.h>

#include <vector>


namespace {

class AlarmStateTest : public ::testing::Test {
protected:
    // Every test starts and leaves with no alarm raised; the relay is watched only in between.
    void SetUp() override
    {
        ResetAlarms();
        SetAlarmRelayHandler([this](bool closed) { relay.push_back(closed); });
    }
    void TearDown() override
    {
        SetAlarmRelayHandler(nullptr);
        ResetAlarms();
    }
    std::vector<bool> relay;
};

// Ending one alarm must not silence or open the relay of another one still raised.
TEST_F(AlarmStateTest, EndingOneAlarmKeepsTheOthersOnAndTheRelayClosed)
{
    RaiseAlarm(TAlarmSource::Grounding);
    RaiseAlarm(TAlarmSource::Track);
    ClearAlarm(TAlarmSource::Track);
    EXPECT_EQ(AlarmActive, 1);
    EXPECT_EQ(TrackAlarm, 0);
    EXPECT_TRUE(AlarmRelayRequested());
    EXPECT_EQ(relay, std::vector<bool>{true});

    ClearAlarm(TAlarmSource::Grounding);
    EXPECT_EQ(AlarmActive, 0);
    EXPECT_FALSE(AlarmRelayRequested());
    EXPECT_EQ(relay, (std::vector<bool>{true, false}));
}

// An alarm raised without the relay shows, and the relay follows only the alarms that hold it.
TEST_F(AlarmStateTest, RelayFollowsOnlyTheAlarmsThatAskedForIt)
{
    RaiseAlarm(TAlarmSource::Track, false);
    EXPECT_EQ(AlarmActive, 1);
    EXPECT_EQ(TrackAlarm, 1);
    EXPECT_FALSE(AlarmRelayRequested());

    RaiseAlarm(TAlarmSource::Track, true);  // raised again: keeps its first choice
    EXPECT_FALSE(AlarmRelayRequested());

    RaiseAlarm(TAlarmSource::Waypoint);
    EXPECT_EQ(WaypointAlarm, 1);
    EXPECT_TRUE(AlarmRelayRequested());
    ClearAlarm(TAlarmSource::Waypoint);
    EXPECT_FALSE(AlarmRelayRequested());
    EXPECT_EQ(AlarmActive, 1);  // the off-track alarm still shows
    EXPECT_EQ(relay, (std::vector<bool>{true, false}));
}

TEST_F(AlarmStateTest, RepeatedRaisesAndClearsReachTheRelayOncePerChange)
{
    for (int i = 0; i < 3; ++i) RaiseAlarm(TAlarmSource::AnchorWatch);
    for (int i = 0; i < 3; ++i) ClearAlarm(TAlarmSource::AnchorWatch);
    EXPECT_EQ(relay, (std::vector<bool>{true, false}));
    EXPECT_FALSE(AnyAlarmRaised());
}

TEST_F(AlarmStateTest, ResetEndsEveryAlarm)
{
    RaiseAlarm(TAlarmSource::GpsLost);
    RaiseAlarm(TAlarmSource::Datum, false);
    ResetAlarms();
    EXPECT_EQ(AlarmActive, 0);
    EXPECT_FALSE(AlarmRaised(TAlarmSource::GpsLost));
    EXPECT_EQ(relay, (std::vector<bool>{true, false}));
}

}  // namespace
