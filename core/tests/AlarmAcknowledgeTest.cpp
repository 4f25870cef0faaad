// The kind of sensor alarm shown and the user's acknowledgement of alarms.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/AlarmState.h"

namespace {

// Runs the acknowledge rules through the global alarm state. A test raises alarms by source,
// acknowledges or clears them, then reads the globals and the relay changes recorded in `relay`.
// Acknowledging has two effects by source: some alarms end, while others stay raised and are
// merely silenced until their cause ends. The state is shared by the whole process, so the fixture
// resets it around each test and loops reset it again for each case.
class AlarmAcknowledge : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Reset comes before the handler is installed, because opening a relay left closed would
        // otherwise be recorded as this test's first change.
        ResetAlarms();
        SetAlarmRelayHandler([this](bool closed) { relay.push_back(closed); });
    }
    void TearDown() override
    {
        // The handler captures the fixture, so it has to be gone before the fixture is destroyed.
        SetAlarmRelayHandler(nullptr);
        ResetAlarms();
    }
    std::vector<bool> relay;
};

TEST_F(AlarmAcknowledge, KindIsTheLatestStillRaised)
{
    RaiseAlarm(TAlarmSource::Datum, false);
    EXPECT_EQ(AlarmKind, akDatum);
    RaiseAlarm(TAlarmSource::GpsLost);
    EXPECT_EQ(AlarmKind, akNoGps);
    RaiseAlarm(TAlarmSource::AnchorWatch);
    EXPECT_EQ(AlarmKind, akAnchor);
    RaiseAlarm(TAlarmSource::GpsLost);  // already raised: not newer
    EXPECT_EQ(AlarmKind, akAnchor);
    ClearAlarm(TAlarmSource::AnchorWatch);  // the GPS alarm persists and shows again
    EXPECT_EQ(AlarmKind, akNoGps);
    ClearAlarm(TAlarmSource::GpsLost);
    EXPECT_EQ(AlarmKind, akDatum);
    // Grounding sets its own flag and leaves the shown kind alone, so the older datum alarm stays
    // on display.
    RaiseAlarm(TAlarmSource::Grounding);  // no kind of its own
    EXPECT_EQ(AlarmKind, akDatum);
    EXPECT_EQ(GroundingAlarm, 1);
    ClearAlarm(TAlarmSource::Datum);
    EXPECT_EQ(AlarmKind, akNone);
}

// GPS, datum and waypoint alarms end when acknowledged; grounding, off track and anchor stay
// raised and silenced. A raised anchor alarm also keeps the GPS alarm.
TEST_F(AlarmAcknowledge, RulesByWhatIsRaised)
{
    using S = TAlarmSource;
    struct Case {
        const char* what;
        std::vector<S> raisedBefore;
        bool areaWarning;
        std::vector<S> raisedAfter;
        bool silenced;
        bool areaWarningAfter;
    } cases[] = {
        {"GPS lost ends", {S::GpsLost}, false, {}, false, false},
        {"datum ends", {S::Datum}, false, {}, false, false},
        {"grounding only silenced", {S::Grounding}, false, {S::Grounding}, true, false},
        {"off track only silenced", {S::Track}, false, {S::Track}, true, false},
        {"anchor silenced, GPS kept with it", {S::AnchorWatch, S::GpsLost}, false, {S::AnchorWatch, S::GpsLost}, true, false},
        {"waypoint ends", {S::Waypoint}, false, {}, false, false},
        {"waypoint ends, off track silenced", {S::Waypoint, S::Track}, false, {S::Track}, true, false},
        {"area warning alone goes", {}, true, {}, false, false},
        {"area warning stays behind an audible alarm", {S::GpsLost}, true, {}, false, true},
        {"replay keeps its display", {S::Replay, S::GpsLost}, false, {S::Replay}, false, false},
    };
    for (const Case& c : cases) {
        ResetAlarms();
        // The datum alarm is raised without asking for the relay; the other sources ask for it.
        for (S s : c.raisedBefore) RaiseAlarm(s, s != S::Datum);
        AreaWarning = c.areaWarning ? 1 : 0;
        AcknowledgeAlarm();
        // Goes through all sources, so a case also fails if acknowledging raises or leaves an
        // alarm it does not list.
        for (int i = 0; i < kAlarmSourceCount; ++i) {
            const S s = static_cast<S>(i);
            const bool expected = std::find(c.raisedAfter.begin(), c.raisedAfter.end(), s) != c.raisedAfter.end();
            EXPECT_EQ(AlarmRaised(s), expected) << c.what << ", source " << i;
        }
        // A silenced alarm still counts as active: "off track only silenced" ends with both flags
        // set.
        EXPECT_EQ(AlarmActive != 0, !c.raisedAfter.empty()) << c.what;
        EXPECT_EQ(AlarmSilenced != 0, c.silenced) << c.what;
        EXPECT_EQ(AreaWarning != 0, c.areaWarningAfter) << c.what;
    }
}

TEST_F(AlarmAcknowledge, SilencedPersistentAlarmKeepsTheRelayUntilItsCauseEnds)
{
    RaiseAlarm(TAlarmSource::Grounding);
    AcknowledgeAlarm();
    AcknowledgeAlarm();  // a second click changes nothing
    EXPECT_TRUE(AlarmRelayRequested());
    EXPECT_EQ(AlarmActive, 1);
    ClearAlarm(TAlarmSource::Grounding);
    // One closing and one opening: neither click reached the relay.
    EXPECT_EQ(relay, (std::vector<bool>{true, false}));
}

TEST_F(AlarmAcknowledge, ReplayNeverClosesTheRelay)
{
    RaiseAlarm(TAlarmSource::Replay);
    EXPECT_EQ(AlarmActive, 1);
    EXPECT_FALSE(AlarmRelayRequested());
    EXPECT_TRUE(relay.empty());
}

TEST_F(AlarmAcknowledge, ChartClickAcknowledgesOnlyAShowingAlarmOrWarning)
{
    struct Case {
        bool alarm;
        bool warning;
        bool replay;
        bool acknowledges;
    } cases[] = {
        {false, false, false, false}, {true, false, false, true}, {true, false, true, false},
        {false, true, false, true},   {false, true, true, true},  {true, true, true, true},
    };
    // An area warning makes the click acknowledge even in a replay; an alarm alone does so only
    // outside one.
    for (const Case& c : cases) {
        ResetAlarms();
        if (c.alarm) RaiseAlarm(TAlarmSource::GpsLost);
        AreaWarning = c.warning ? 1 : 0;
        EXPECT_EQ(ChartClickAcknowledges(c.replay), c.acknowledges)
            << c.alarm << c.warning << c.replay;
    }
}

TEST_F(AlarmAcknowledge, ResetEndsWarningsAndSilencing)
{
    RaiseAlarm(TAlarmSource::Grounding);
    // Set by hand, so the test checks the reset without depending on AcknowledgeAlarm.
    AlarmSilenced = 1;
    AreaWarning = 1;
    DangerAreaCode = 27;
    RouteTurnError = 1;
    ResetAlarms();
    EXPECT_EQ(AlarmSilenced + AreaWarning + RouteTurnError + GroundingAlarm + AlarmActive, 0);
    EXPECT_EQ(DangerAreaCode, 0);
    EXPECT_EQ(AlarmKind, akNone);
}

}  // namespace
