// The housekeeping tick's computations: clock and counters, tide read-out, target ageing and the
// GPS watch.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/AlarmState.h"
#include "core/HousekeepingTick.h"
#include "core/Links.h"
#include "core/MainTick.h"
#include "core/SetupImage.h"
#include "core/StartupState.h"
#include "navinput/ComPorts.h"
#include "navinput/NmeaParser.h"
#include "navinput/TargetTable.h"
#include "platform/os/Clock.h"

namespace {

// Drives the once-a-second computations with a fake clock and checks the globals and outcomes they
// leave. TakeClock copies the clock into NowSeconds and LocalTime, which the later steps use;
// ageing tests set NowSeconds directly instead. The ageing step walks TargetTable, and the GPS
// watch works on the fix age, the position source and the alarm state. All of these are
// process-wide, so the fixture puts them in a known state before each test. GpsWatch adds a
// publisher and a reader, to see what a lost position sends out.
class Housekeeping : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        // The expected texts are in local time, so they hold only with the UTC zone set just
        // above.
        clock.now = 1797325500;  // 15 Dec 2026 09:05 UTC
        // The clock is used by pointer: a test moves time by changing `clock.now`, and TearDown
        // must take the pointer back.
        SetClock(&clock);
        ResetAlarms();
        SetAlarmRelayHandler([this](bool closed) { relay.push_back(closed); });
        ResetNmeaParser();
        NavRecord = TNavRecord{};
        SetupImage.Params = TSetupParams{};
        // An id of -1 marks a free slot, so no target of an earlier test is aged here.
        for (auto& t : TargetTable) t.TargetId = -1;
        TargetsEnabled = 0;
        PositionAlive = 0;
        // -1 means that no port is the position source; 0 is a real port.
        PositionSourcePort = -1;
        NewPositionFlag = 0;
        FixAge = 0;
    }
    void TearDown() override
    {
        // Both the relay handler and the clock refer to this fixture and must be removed before it
        // is destroyed.
        SetAlarmRelayHandler(nullptr);
        ResetAlarms();
        SetClock(nullptr);
    }
    FakeClock clock;
    std::vector<bool> relay;
};

// The year stays whole in LocalTime (so it converts back to the same time) and only the texts
// take two digits.
TEST_F(Housekeeping, ClockKeepsTheFullYearAndTextsTakeTwoDigits)
{
    TakeClock();
    EXPECT_EQ(NowSeconds, clock.now);
    // tm_year counts from 1900, so 2026 is 126, and its last two digits give 26.
    EXPECT_EQ(LocalTime.tm_year, 126);
    EXPECT_EQ(LocalYear2, 26);
    EXPECT_EQ(TimeLabelText(LocalTime), "15.12.26  09:05");
    std::tm copy = LocalTime;
    EXPECT_EQ(std::mktime(&copy), clock.now);
    // In 2000 tm_year is 100, which must print as "00" and not as three digits.
    clock.now = 946684800;  // 1 Jan 2000
    TakeClock();
    EXPECT_EQ(TimeLabelText(LocalTime), "01.01.00  00:00");
}

// The clock stands still during the loop, so both counters advance by calls and not by elapsed
// time. The retry window opens on every 31st tick, and 62 ticks hold two full rounds.
TEST_F(Housekeeping, CountersAndCountdowns)
{
    TenSecondCount = 0;
    TcpRetryCount = 0;
    std::vector<int> ten, tcp;
    for (int tick = 1; tick <= 62; ++tick) {
        TakeClock();
        if (TenSecondStepDue()) ten.push_back(tick);
        if (TcpRetryWindow()) tcp.push_back(tick);
    }
    EXPECT_EQ(ten, (std::vector<int>{10, 20, 30, 40, 50, 60}));
    EXPECT_EQ(tcp, (std::vector<int>{31, 62}));

    // From 3 the steps go to 2, 1 and 0, and only the step that reaches 0 reports true. A
    // countdown at 0 or below is left as it is, so it cannot fire again.
    int32_t countdown = 3;
    std::vector<bool> reached;
    for (int i = 0; i < 5; ++i) reached.push_back(CountDown(countdown));
    EXPECT_EQ(reached, (std::vector<bool>{false, false, true, false, false}));
    EXPECT_EQ(countdown, 0);
    countdown = -4;
    EXPECT_FALSE(CountDown(countdown));
    EXPECT_EQ(countdown, -4);
}

TEST_F(Housekeeping, MinuteStepWaitsForTheEndOfAReplay)
{
    // -1 is no real minute, so the first check is due whatever the clock says.
    LastMinute = -1;
    TakeClock();
    EXPECT_TRUE(MinuteStepDue(false));
    EXPECT_FALSE(MinuteStepDue(false));
    clock.now += 60;
    TakeClock();
    // A check during a replay does not use the minute up: the next one, at the same clock time, is
    // still due.
    EXPECT_FALSE(MinuteStepDue(true));
    EXPECT_TRUE(MinuteStepDue(false));
}

// The text shows the tide alone, times the unit factor, to one decimal: 2.0 m * 0.5468 = 1.09,
// shown as "1.1 fath.". The offset is the tide in metres plus the correction in tenths: 1.23 + 5 /
// 10 = 1.73. A height that is not a number counts as 0 but keeps its station name.
TEST_F(Housekeeping, TideReadout)
{
    struct Case {
        const char* what;
        std::optional<TNearestTide> tide;
        float factor;
        int32_t correction;
        const char* text;
        double offset;
        const char* name;
    } cases[] = {
        {"station in metres", TNearestTide{4, "Bergen", 1.23}, 1.0f, 5, "1.2 mtr.", 1.73, "Bergen"},
        // The offset stays in metres in every unit: the sounder depths it reduces are metres.
        {"feet", TNearestTide{4, "Bergen", 1.0}, 3.2808f, 0, "3.3 feet.", 1.0, "Bergen"},
        {"fathoms", TNearestTide{4, "Bergen", 2.0}, 0.5468f, 5, "1.1 fath.", 2.5, "Bergen"},
        {"no station: the tide counts as 0", std::nullopt, 1.0f, 5, "0.0 mtr.", 0.5, ""},
        {"height not a number", TNearestTide{1, "X", std::nan("")}, 1.0f, 0, "0.0 mtr.", 0.0, "X"},
    };
    for (const Case& c : cases) {
        const TTideReadout r = TideReadoutOf(c.tide, c.factor, c.correction);
        EXPECT_EQ(r.text, c.text) << c.what;
        EXPECT_NEAR(r.depthOffset, c.offset, 1e-4) << c.what;
        EXPECT_EQ(r.stationName, c.name) << c.what;
    }
}

// --- target ageing ----------------------------------------------------------------------------

struct AgeCase {
    const char* what;
    TTargetKind kind;
    float speed;
    uint8_t navStatus;
    uint8_t epfd;
    int32_t age;  // after this tick
    char status;  // 0: freed
};

// Each limit is the last age that still passes. Radar targets are lost above 60 s and freed above
// 90 s, moving AIS targets above 120 s and 180 s, slow ones above 420 s and 600 s. Speed decides
// as well as status: at 5 knots even a target reported at anchor gets the short limits. Simulated
// targets are not marked lost, and go after 172800 s.
TEST_F(Housekeeping, TargetAgeingThresholds)
{
    const AgeCase cases[] = {
        {"radar fresh", tkRadar, 10, 0, 0, 60, 'T'},
        {"radar lost", tkRadar, 10, 0, 0, 61, 'L'},
        {"radar still lost", tkRadar, 10, 0, 0, 90, 'L'},
        {"radar expired", tkRadar, 10, 0, 0, 91, 0},
        {"sonar expired", tkSonar, 0, 0, 0, 91, 0},
        {"AIS moving fresh", tkAis, 5, 0, 0, 120, 'T'},
        {"AIS moving lost", tkAis, 5, 0, 0, 121, 'L'},
        {"AIS moving still lost", tkAis, 5, 0, 0, 180, 'L'},
        {"AIS moving expired", tkAis, 5, 0, 0, 181, 0},
        {"AIS at anchor at 5 knots moves", tkAis, 5, 1, 0, 181, 0},
        {"AIS at anchor fresh", tkAis, 0.2f, 1, 0, 420, 'T'},
        {"AIS at anchor lost", tkAis, 0.2f, 1, 0, 421, 'L'},
        {"AIS moored still lost", tkAis, 3.0f, 5, 0, 600, 'L'},
        {"AIS class B expired", tkAis, 0.0f, 9, 0, 601, 0},
        {"AIS under way from the vessel file", tkAis, 1.0f, 0, 99, 421, 'L'},
        {"AIS under way from the vessel file expired", tkAis, 1.0f, 0, 99, 601, 0},
        {"simulated two days", tkSimulated, 5, 0, 0, 172800, 'T'},
        {"simulated freed", tkSimulated, 5, 0, 0, 172801, 0},
    };
    for (const AgeCase& c : cases) {
        TTargetRecord& t = TargetTable[10];
        t = TTargetRecord{};
        t.TargetId = 1234;
        t.Kind = c.kind;
        t.Speed = c.speed;
        t.Status = tsTracked;
        t.AisDynamic.NavStatus = c.navStatus;
        t.AisStatic.Epfd = c.epfd;
        // The step adds one second, so the age starts one below the value under test.
        t.Age = c.age - 1;
        // Starting now gives a simulated target no elapsed sailing time, which leaves its age to
        // decide.
        t.StartTime = static_cast<uint32_t>(clock.now);
        NowSeconds = clock.now;
        AgeTargetsOneSecond(false, false);
        if (c.status == 0) {
            // A freed slot is known by its id alone, so status and age are not checked.
            EXPECT_EQ(t.TargetId, -1) << c.what;
        } else {
            EXPECT_EQ(t.TargetId, 1234) << c.what;
            EXPECT_EQ(t.Status, c.status) << c.what;
            EXPECT_EQ(t.Age, c.age) << c.what;
        }
    }
}

TEST_F(Housekeeping, AgesFreezeDuringAReplayAndLostRadarTargetsCanStay)
{
    TTargetRecord& t = TargetTable[3];
    t.TargetId = 9;
    t.Kind = tkRadar;
    t.Age = 50;
    AgeTargetsOneSecond(true, false);
    // In a replay the age is set to 0 and not just held at 50, so a target gets its full time
    // again afterwards.
    EXPECT_EQ(t.Age, 0);

    // 95 s is past the 90 s limit for radar; the second argument keeps the target as lost instead
    // of freeing it. With no target selected, the lost one becomes the selection and is to be
    // shown.
    t.Age = 95;
    SelectedTarget = -1;
    const TAgeingOutcome kept = AgeTargetsOneSecond(false, true);
    EXPECT_EQ(t.TargetId, 9);
    EXPECT_EQ(t.Status, tsLost);
    EXPECT_EQ(SelectedTarget, 3);
    EXPECT_TRUE(kept.showSelectedTarget);

    // Without the keep option the same target is freed, and as it was the selected one its dialog
    // has to close.
    const TAgeingOutcome expired = AgeTargetsOneSecond(false, false);
    EXPECT_EQ(t.TargetId, -1);
    EXPECT_TRUE(expired.hideTargetDialog);
}

// The clock set back below a simulated target's start: it restarts from its start position
// instead of sailing for some four billion seconds.
TEST_F(Housekeeping, SimulatedTargetSurvivesTheClockSetBack)
{
    const GeoPoint start{deg2nrm(5.0), deg2nrm(60.0)};
    TTargetRecord& t = TargetTable[0];
    t.TargetId = 1;
    t.Kind = tkSimulated;
    t.StartPos = start;
    t.Course = 90.0f;
    t.Speed = 10.0f;
    t.StartTime = static_cast<uint32_t>(clock.now);
    // 360 s at 10 knots is 0.1 h * 10 = 1.0 Nm from the start position.
    NowSeconds = clock.now + 360;
    AgeTargetsOneSecond(false, false);
    double d = 0;
    InvPosComputation(&start, &t.Pos, &d, nullptr, 0);
    EXPECT_NEAR(d, 1.0, 1e-3);

    // One hour before StartTime: an unsigned difference would wrap to 2^32 - 3600 s.
    NowSeconds = clock.now - 3600;
    AgeTargetsOneSecond(false, false);
    InvPosComputation(&start, &t.Pos, &d, nullptr, 0);
    EXPECT_LT(d, 1e-3);
    // Another 1.0 Nm after 360 s shows that the start time moved to the set-back clock along with
    // the position.
    NowSeconds += 360;
    AgeTargetsOneSecond(false, false);
    InvPosComputation(&start, &t.Pos, &d, nullptr, 0);
    EXPECT_NEAR(d, 1.0, 1e-3);
}

// --- GPS watch ------------------------------------------------------------------------------

class GpsWatch : public Housekeeping {
protected:
    void SetUp() override
    {
        Housekeeping::SetUp();
        // The process id keeps test runs going on at the same time from sharing one published
        // record. The name is set before either side opens.
        name = "/marivo-tick-navpub-" + std::to_string(::getpid());
        ::setenv("MARIVO_NAVPUB_NAME", name.c_str(), 1);
        TheNavPub = NavPub::Open();
        NavPublishBound = TheNavPub ? 1 : 0;
        reader = NavPubReader::Open();
        in.alarmGps = true;
    }
    void TearDown() override
    {
        // Reader and publisher are closed before the name is removed, and the base state is reset
        // last.
        reader.reset();
        TheNavPub.reset();
        NavPub::Unlink();
        NavPublishBound = 0;
        Housekeeping::TearDown();
    }
    // A receiver that delivered positions until now.
    void Receiving()
    {
        TargetsEnabled = 1;
        PositionAlive = 1;
        PositionSourcePort = 0;
        NavRecord.GpsQuality = 1;
        // The fractions are chosen to show the conversion to whole numbers: the course is cut to
        // 123, while the speed is rounded to 7.
        NavRecord.Cog = 123.9f;
        NavRecord.Sog = 6.5f;
        GpsLabelKey = TGpsLabelKey{};
    }
    std::string name;
    std::unique_ptr<NavPubReader> reader;
    TGpsWatchInputs in;
};

// The fix age starts at 0, six steps pass, and the seventh reports the loss. That step also clears
// the source, drops the label key so the label is made anew, and publishes the record once.
TEST_F(GpsWatch, PositionsStoppingRaiseTheAlarmAfterSixSecondsAndStartDeadReckoning)
{
    Receiving();
    for (int second = 1; second <= 6; ++second) EXPECT_FALSE(GpsWatchStep(in).positionLost) << second;
    const TGpsWatchOutcome lost = GpsWatchStep(in);
    EXPECT_TRUE(lost.positionLost);
    EXPECT_TRUE(lost.startDeadReckoning);
    EXPECT_EQ(lost.drCourse, 123);
    EXPECT_EQ(lost.drSpeed, 7);
    EXPECT_EQ(AlarmKind, akNoGps);
    EXPECT_EQ(relay, std::vector<bool>{true});
    EXPECT_EQ(NavRecord.GpsQuality, 0);
    EXPECT_EQ(PositionAlive, 0);
    EXPECT_EQ(PositionSourcePort, -1);
    EXPECT_FALSE(GpsLabelKey.has_value());
    int counter = -1;
    std::vector<uint8_t> record;
    ASSERT_TRUE(reader && reader->Read(counter, record));
    EXPECT_EQ(counter, 0);
    EXPECT_EQ(record.size(), kPublishedNavRecordSize);

    // From now on one dead-reckoned fix a second, and no second alarm.
    for (int second = 1; second <= 10; ++second) {
        // Cleared before each step, so that every single second has to set it again.
        NewPositionFlag = 0;
        EXPECT_FALSE(GpsWatchStep(in).positionLost);
        EXPECT_EQ(NewPositionFlag, 1);
    }
    EXPECT_EQ(relay, std::vector<bool>{true});
}

// The age starts over after each report, which gives 7, 14 and 21. As no position was ever
// received, there is nothing to alarm about or to reckon from.
TEST_F(GpsWatch, BeforeTheFirstFixTheWatchRunsEverySevenSecondsWithoutAlarm)
{
    std::vector<int> lost;
    for (int second = 1; second <= 21; ++second) {
        if (GpsWatchStep(in).positionLost) lost.push_back(second);
    }
    EXPECT_EQ(lost, (std::vector<int>{7, 14, 21}));
    EXPECT_EQ(AlarmActive, 0);
    EXPECT_EQ(NewPositionFlag, 0);
}

TEST_F(GpsWatch, NoAlarmWhenNotWantedAndNoDeadReckoningDuringAReplay)
{
    Receiving();
    in.alarmGps = false;
    in.replayDialogShown = true;
    // Puts the next step straight at the seventh second.
    FixAge = 6;
    const TGpsWatchOutcome lost = GpsWatchStep(in);
    EXPECT_TRUE(lost.positionLost);
    EXPECT_FALSE(lost.startDeadReckoning);
    EXPECT_EQ(AlarmActive, 0);
}

TEST_F(GpsWatch, BetterReceiverBecomesTheSourceThroughOneLostCycle)
{
    Receiving();
    // The request causes a loss at once, although the fix age is still 0. The requested port then
    // becomes the source in place of -1, and the request is used up.
    SourceSwitchRequest = 3;
    NavRecord.GpsQuality = 2;  // the better receiver's quality
    const TGpsWatchOutcome lost = GpsWatchStep(in);
    EXPECT_TRUE(lost.positionLost);
    EXPECT_EQ(PositionSourcePort, 3);
    EXPECT_EQ(AlarmKind, akNoGps);
    EXPECT_EQ(SourceSwitchRequest, -1);
}

TEST_F(GpsWatch, PortSetupKeepsTheLastPositionItIsWorkingWith)
{
    for (bool setupOpen : {true, false}) {
        // The loss in the previous pass cleared the source and the alive flag, so the receiver has
        // to be set up again.
        Receiving();
        LastFixPosition = {5.0, 60.0};
        in.portSetupOpen = setupOpen;
        FixAge = 6;
        GpsWatchStep(in);
        // With the port setup open the last fix stays at 60.0; otherwise the loss sets it to 0.
        // The source is given up in both cases.
        EXPECT_EQ(LastFixPosition.Latitude, setupOpen ? 60.0 : 0.0);
        EXPECT_EQ(PositionAlive, 0);
        EXPECT_EQ(PositionSourcePort, -1);
    }
}

}  // namespace
