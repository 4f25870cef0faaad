/*
 * Feeds radar, sonar and AIS reports into the target table and checks which slot each one lands in
 * and what it changes there. Send puts a report into the global NavRecord and calls
 * UpdateTargetTable, while Ais builds a message and passes it to Decode. The result is 0 for a
 * report that is dropped, 2 for one that is accepted or teaches a new port, and 3 for a loss
 * report on a known target; TargetUpdateIndex names the slot of the latest report. Table and
 * source ports are globals, so some tests call SetUp again to start afresh halfway.
 */
#include "navinput/TargetUpdate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "core/NavHelpers.h"
#include "navinput/tests/AisTestFixture.h"
#include "navinput/tests/AisTestPayload.h"

namespace {

class TargetUpdateTest : public TargetFixture {
protected:
    // The defaults form a radar report that is accepted as it stands, so a test changes only the
    // values it is about.
    struct Report {
        int number = 7;
        float distance = 2.0f;
        float bearing = 45.0f;
        char bearingRef = 'T';
        float speed = 10.0f;
        float course = 90.0f;
        char courseRef = 'T';
        float cpa = 0.5f;
        float tcpa = 12.0f;
        char status = 'T';
        std::string name;
    };

    // Writes each field of the report, because NavRecord is global and would otherwise keep values
    // from the report before.
    static int Send(int port, int kind, const Report& r) {
        NavRecord.TargetNumber = r.number;
        NavRecord.TargetDistance = r.distance;
        NavRecord.TargetBearing = r.bearing;
        NavRecord.TargetBearingRef = r.bearingRef;
        NavRecord.TargetSpeed = r.speed;
        NavRecord.TargetCourse = r.course;
        NavRecord.TargetCourseRef = r.courseRef;
        NavRecord.TargetCpa = r.cpa;
        NavRecord.TargetTcpa = r.tcpa;
        NavRecord.TargetStatus = r.status;
        std::memset(NavRecord.TargetName, 0, sizeof NavRecord.TargetName);
        std::memcpy(NavRecord.TargetName, r.name.data(), std::min(r.name.size(), sizeof NavRecord.TargetName));
        return UpdateTargetTable(port, kind);
    }

    // A radar source on port 3 that the main tick has already shown.
    static void RadarSourceOn3() {
        // A positive state is the place, 1 or 2, of the chosen port once it has been shown; while
        // the state is negative, reports from that port wait.
        ArpaSourceState = 1;
        ArpaSourcePort1 = 3;
    }

    static int Ais(uint32_t mmsi) {
        PositionReport p;
        p.mmsi = mmsi;
        return Decode(p.Payload());
    }
};

TEST_F(TargetUpdateTest, NothingIsTakenBeforeTheFirstFix) {
    TargetsEnabled = 0;
    RadarSourceOn3();
    EXPECT_EQ(Send(3, tkRadar, {}), 0);
    EXPECT_EQ(Ais(244000001), 0);
    EXPECT_EQ(SlotsInUse(), 0);
}

TEST_F(TargetUpdateTest, RadarSourcePorts) {
    // The steps build on one another. The lower port number goes first: when port 1 reports after
    // port 3, the pair 3, -1 becomes 1, 3 and the state -2, which keeps port 3 chosen in its new
    // second place.
    struct Step {
        const char* what;
        int port;
        int stateBefore;  // 99: as the previous step left it
        int result;
        int state, port1, port2;
    } steps[] = {
        {"first report from port 3 is taken", 3, 99, 2, -1, 3, -1},
        {"until the main tick showed it, port 3 waits", 3, 99, 0, -1, 3, -1},
        {"then it is taken", 3, 1, 2, 1, 3, -1},
        {"port 1 is learnt, not taken", 1, 99, 2, -2, 1, 3},
        {"nothing while its button is new", 3, 99, 0, -2, 1, 3},
        {"the shown source stays port 3", 3, 2, 2, 2, 1, 3},
        {"port 1 is not the chosen one", 1, 99, 0, 2, 1, 3},
        {"a third port is dropped", 5, 1, 0, 1, 1, 3},
        {"port 1 again once chosen", 1, 99, 2, 1, 1, 3},
    };
    Report r;
    r.number = 12;
    for (const auto& s : steps) {
        if (s.stateBefore != 99) {
            ArpaSourceState = s.stateBefore;
        }
        EXPECT_EQ(Send(s.port, tkRadar, r), s.result) << s.what;
        EXPECT_EQ(ArpaSourceState, s.state) << s.what;
        EXPECT_EQ(ArpaSourcePort1, s.port1) << s.what;
        EXPECT_EQ(ArpaSourcePort2, s.port2) << s.what;
    }
    EXPECT_EQ(SlotsInUse(), 1);  // the learning report made no target

    // Starts over, so that the second port is -1 again and port 7 can be learnt. Being higher it
    // goes second, the chosen port stays first, and the state is -1 rather than -2.
    SetUp();
    RadarSourceOn3();
    EXPECT_EQ(Send(7, tkRadar, r), 2);  // a higher port becomes the second source
    EXPECT_EQ(ArpaSourcePort1, 3);
    EXPECT_EQ(ArpaSourcePort2, 7);
    EXPECT_EQ(ArpaSourceState, -1);
    EXPECT_EQ(SlotsInUse(), 0);
}

TEST_F(TargetUpdateTest, RadarReportsCloserThanATenthOfAMileAreDropped) {
    RadarSourceOn3();
    // NaN is false in every ordered comparison, so a plain test for too small would let it
    // through; it has to be refused as well.
    for (float distance : {0.0f, 0.099f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
        Report r;
        r.distance = distance;
        EXPECT_EQ(Send(3, tkRadar, r), 0) << distance;
    }
    EXPECT_EQ(SlotsInUse(), 0);
    EXPECT_EQ(ArpaSourceState, 1);

    Report sonar;
    sonar.number = 0;
    sonar.distance = 0.0f;
    EXPECT_EQ(Send(3, tkSonar, sonar), 2);  // a sonar target at the antenna
    EXPECT_EQ(Slot(0)->Pos, RadarAntennaPos);
}

TEST_F(TargetUpdateTest, NewSlotStartsClean) {
    RadarSourceOn3();
    // Slot 0 is filled with leftovers first. Clearing the old Mmsi matters most: a freed slot is
    // given back to the vessel whose MMSI it still holds, so a radar target that kept 244000001
    // could be overwritten by that vessel's next report.
    TTargetRecord& old = TargetTable[0];  // a freed slot that held an AIS vessel
    old.AisDynamic.Mmsi = 244000001;
    old.AisStatic.ToBow = 100;
    old.WatchZone1 = 5;
    old.WatchZone2 = 6;
    old.TrailCount = 40;
    old.Colour = 1;
    old.TrackMode = 2;
    old.StorePending = 1;
    Report r;
    r.name = "ECHO";
    EXPECT_EQ(Send(3, tkRadar, r), 2);
    EXPECT_EQ(TargetUpdateIndex, 0);
    EXPECT_EQ(old.TargetId, 7);
    EXPECT_EQ(old.Kind, tkRadar);
    EXPECT_STREQ(old.Name, "ECHO");
    EXPECT_EQ(old.TrailCount, 0);
    EXPECT_EQ(old.Colour, 3);
    EXPECT_EQ(old.TrackMode, 1);
    EXPECT_EQ(old.WatchZone1, 0);
    // ResetTargetSlots leaves WatchZone2 alone, so a stale zone has to go when the slot is taken.
    EXPECT_EQ(old.WatchZone2, 0);
    EXPECT_EQ(old.StorePending, 0);
    EXPECT_EQ(old.AisDynamic.Mmsi, 0u);
    EXPECT_EQ(old.AisStatic.ToBow, 0);
    EXPECT_EQ(old.Age, 0);
}

TEST_F(TargetUpdateTest, NameRule) {
    // A short name beginning with 9 is dropped: 99 and 9A give no name, while A9 does not begin
    // with it and 909 is long enough to stay. A single 0 is dropped too, yet 00 is kept. The name
    // of 40 letters is cut short.
    struct Case {
        std::string received;
        int kind;
        const char* name;
    } cases[] = {
        {"", tkRadar, ""},        {"0", tkRadar, ""},      {"9", tkRadar, ""},
        {"99", tkRadar, ""},      {"9A", tkRadar, ""},     {"909", tkRadar, "909"},
        {"A9", tkRadar, "A9"},    {"00", tkRadar, "00"},   {"BUOY 3", tkRadar, "BUOY 3"},
        {std::string(40, 'N'), tkRadar, "NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN"},
        {"SONAR TARGET", tkSonar, "SONAR TARGET"},
    };
    for (const auto& c : cases) {
        // Each case starts with an empty table, since number 1 would otherwise match the slot of
        // the case before.
        SetUp();
        RadarSourceOn3();
        Report r;
        r.name = c.received;
        r.number = 1;
        ASSERT_EQ(Send(3, c.kind, r), 2) << c.received;
        EXPECT_STREQ(TargetTable[TargetUpdateIndex].Name, c.name) << c.received;
    }
    SetUp();
    std::strcpy(NavRecord.TargetName, "LEFTOVER");
    ASSERT_EQ(Ais(244000001), 2);
    EXPECT_STREQ(TargetTable[TargetUpdateIndex].Name, "");  // an AIS vessel is named by its own data
}

TEST_F(TargetUpdateTest, RadarTargetsMatchByNumberWithinTheirKind) {
    RadarSourceOn3();
    Report a, b;
    a.number = 5;
    b.number = 6;
    EXPECT_EQ(Send(3, tkRadar, a), 2);
    const int slotA = TargetUpdateIndex;
    EXPECT_EQ(Send(3, tkRadar, b), 2);
    EXPECT_NE(TargetUpdateIndex, slotA);
    a.distance = 3.0f;
    EXPECT_EQ(Send(3, tkRadar, a), 2);
    EXPECT_EQ(TargetUpdateIndex, slotA);
    EXPECT_FLOAT_EQ(TargetTable[slotA].Range, 3.0f);
    EXPECT_EQ(SlotsInUse(), 2);

    // A simulated target numbered 9 and the sonar target (number 0) are not radar targets 9 and 0.
    TargetTable[10].TargetId = 9;
    // Planted by hand in slot 10, this target shows that a report with the same number but another
    // kind gets a slot of its own.
    TargetTable[10].Kind = tkSimulated;
    TargetTable[10].Range = 1.0f;
    Report sonar;
    sonar.number = 0;
    EXPECT_EQ(Send(3, tkSonar, sonar), 2);
    const int sonarSlot = TargetUpdateIndex;
    Report radar0, radar9;
    radar0.number = 0;
    radar9.number = 9;
    EXPECT_EQ(Send(3, tkRadar, radar0), 2);
    EXPECT_NE(TargetUpdateIndex, sonarSlot);
    EXPECT_EQ(Send(3, tkRadar, radar9), 2);
    EXPECT_NE(TargetUpdateIndex, 10);
    EXPECT_EQ(TargetTable[10].Range, 1.0f);
    EXPECT_EQ(TargetTable[10].Kind, tkSimulated);
}

// A TargetId of -1 marks a free slot, so a target stored under that number would look like no
// target at all.
TEST_F(TargetUpdateTest, NegativeNumbersAreRefused) {
    RadarSourceOn3();
    Report r;
    r.number = -1;
    EXPECT_EQ(Send(3, tkRadar, r), 0);
    EXPECT_EQ(SlotsInUse(), 0);
}

TEST_F(TargetUpdateTest, RadarReportFields) {
    RadarSourceOn3();
    // Bearings and courses marked R are relative to the heading: 350 + 20 = 370 wraps to 10, and
    // 90 + 20 = 110.
    OwnHeading = 20.0f;
    Report r;
    r.bearing = 350.0f;
    r.bearingRef = 'R';
    r.course = 90.0f;
    r.courseRef = 'R';
    r.status = 'Q';
    ASSERT_EQ(Send(3, tkRadar, r), 2);
    TTargetRecord& t = TargetTable[TargetUpdateIndex];
    EXPECT_FLOAT_EQ(t.Bearing, 10.0f);
    EXPECT_FLOAT_EQ(t.Course, 110.0f);
    EXPECT_FLOAT_EQ(t.Range, 2.0f);
    EXPECT_FLOAT_EQ(t.Speed, 10.0f);
    EXPECT_FLOAT_EQ(t.Cpa, 0.5f);
    EXPECT_FLOAT_EQ(t.Tcpa, 12.0f);
    EXPECT_EQ(t.Status, 'Q');
    // The expected point is laid off from the radar antenna, at 10 degrees and range 2.
    GeoPoint expected;
    DirPosComputation_f(&RadarAntennaPos, &expected, static_cast<float>(deg2rad(10.0)), 2.0f, 0);
    EXPECT_EQ(t.Pos, expected);
    EXPECT_EQ(t.ReportedPos, expected);

    OwnHeading = 300.0f;
    // 60 + 300 = 360 is left as it is because only values above 360 wrap, as the course does with
    // 90 + 300 = 390.
    r.bearing = 60.0f;  // 360 exactly stays 360
    ASSERT_EQ(Send(3, tkRadar, r), 2);
    EXPECT_FLOAT_EQ(t.Course, 30.0f);
    EXPECT_FLOAT_EQ(t.Bearing, 360.0f);
}

TEST_F(TargetUpdateTest, LostReports) {
    RadarSourceOn3();
    Report lost;
    lost.status = 'L';
    EXPECT_EQ(Send(3, tkRadar, lost), 0);
    EXPECT_EQ(SlotsInUse(), 0);

    Report r;
    ASSERT_EQ(Send(3, tkRadar, r), 2);
    TTargetRecord& t = TargetTable[TargetUpdateIndex];
    t.Age = 5;
    // The loss report moves Age from 5 to 61, while its status and its distance of 9 are not taken
    // over.
    for (char status : {'L', 'E'}) {
        lost.status = status;
        lost.distance = 9.0f;
        EXPECT_EQ(Send(3, tkRadar, lost), 3);
        EXPECT_EQ(t.Age, 61);
        EXPECT_EQ(t.Status, 'T');  // the ageing marks it lost
        EXPECT_FLOAT_EQ(t.Range, 2.0f);
    }
}

TEST_F(TargetUpdateTest, AisVesselsMatchByMmsiAndTakeBackTheirFreedSlot) {
    ASSERT_EQ(Ais(244000001), 2);
    const int first = TargetUpdateIndex;
    ASSERT_EQ(Ais(244000002), 2);
    ASSERT_EQ(Ais(244000001), 2);
    EXPECT_EQ(TargetUpdateIndex, first);

    // Freed by the ageing: data and trail stay, and the vessel's next position report returns there.
    TTargetRecord& t = TargetTable[first];
    t.TargetId = -1;
    // A trail of 5 points is the mark that proves the slot was taken back and not set up anew,
    // which would give 0.
    t.TrailCount = 5;
    EXPECT_EQ(Decode(ClassBStaticA(244000001, "STATIC ONLY")), 0);  // static data does not revive it
    EXPECT_EQ(t.TargetId, -1);
    EXPECT_STREQ(t.Name, "");
    ASSERT_EQ(Ais(244000001), 2);
    EXPECT_EQ(TargetUpdateIndex, first);
    EXPECT_EQ(t.TargetId, 244000001);
    EXPECT_EQ(t.TrailCount, 5);

    // Once another target took the freed slot, the vessel gets a new one.
    t.TargetId = -1;
    RadarSourceOn3();
    // The radar target takes the freed slot and wipes the MMSI in it, so the vessel finds nothing
    // to come back to.
    ASSERT_EQ(Send(3, tkRadar, {}), 2);
    EXPECT_EQ(TargetUpdateIndex, first);
    ASSERT_EQ(Ais(244000001), 2);
    EXPECT_NE(TargetUpdateIndex, first);
    EXPECT_EQ(t.Kind, tkRadar);
}

TEST_F(TargetUpdateTest, AisPositionUpdate) {
    int refreshed = 0;
    TheNavInputHooks.selectedTargetChanged = [&] { ++refreshed; };
    TheNavInputHooks.geoToScreen = [](GeoPoint p) { return std::optional<ScreenPoint>(ScreenPoint{p.x / 1000, 7}); };
    PositionReport p;
    // Positions in AIS messages count in 1/600000 degree, so 2.1 degrees is 1260000.
    p.lon = static_cast<int64_t>(2.1 * 600000);
    ASSERT_EQ(Decode(p.Payload()), 2);
    TTargetRecord& t = TargetTable[TargetUpdateIndex];
    const GeoPoint pos{deg2nrm(2.1), deg2nrm(50.0)};
    EXPECT_EQ(t.Pos, pos);
    EXPECT_EQ(t.ReportedPos, pos);
    EXPECT_EQ(t.ScreenPos, (ScreenPoint{pos.x / 1000, 7}));
    double distance = 0, bearing = 0;
    BearingDistance(&distance, &bearing, OwnShipPos, pos);
    // Range and bearing of an AIS vessel are worked out from OwnShipPos, unlike those of a radar
    // target, which arrive with the report.
    EXPECT_FLOAT_EQ(t.Range, static_cast<float>(distance));
    EXPECT_FLOAT_EQ(t.Bearing, static_cast<float>(bearing));
    EXPECT_FLOAT_EQ(t.Speed, 12.3f);
    EXPECT_FLOAT_EQ(t.Course, 45.6f);
    EXPECT_EQ(t.Status, tsTracked);
    EXPECT_EQ(refreshed, 0);

    // The hook fires for the selected slot, so the count rises from 0 to 1 with the next report.
    SelectedTarget = TargetUpdateIndex;
    t.Age = 30;
    ASSERT_EQ(Decode(p.Payload()), 2);
    EXPECT_EQ(refreshed, 1);
    EXPECT_EQ(t.Age, 0);
}

// Other code frees and moves slots behind the table's back (replay start, dialogs): every report
// still finds the slot the table holds now.
TEST_F(TargetUpdateTest, ChangesMadeOutsideAreSeen) {
    ASSERT_EQ(Ais(244000001), 2);
    ASSERT_EQ(Ais(244000002), 2);
    ASSERT_EQ(TargetUpdateIndex, 1);
    for (auto& slot : TargetTable) {  // a replay starts: every slot freed, no MMSI kept
        slot.TargetId = -1;
        // Without this the vessel would return to slot 1, where its MMSI was kept; now it gets the
        // first free slot, 0.
        slot.AisDynamic.Mmsi = 0;
    }
    ASSERT_EQ(Ais(244000002), 2);
    EXPECT_EQ(TargetUpdateIndex, 0);

    TargetTable[7] = TargetTable[0];  // moved by hand
    TargetTable[0].TargetId = -1;
    // Slot 0 has to lose its MMSI as well as its number, or both slots would claim the vessel.
    TargetTable[0].AisDynamic.Mmsi = 0;
    ASSERT_EQ(Ais(244000002), 2);
    EXPECT_EQ(TargetUpdateIndex, 7);
    EXPECT_EQ(SlotsInUse(), 1);
}

// Reports find their slots without a search of the table; a slot that other code filled in is found
// from the next ageing pass on.
TEST_F(TargetUpdateTest, ASlotFilledInByOtherCodeIsFoundFromTheNextAgeingOn) {
    TTargetRecord& t = TargetTable[5];
    t.TargetId = 244000009;
    t.Kind = tkAis;
    t.AisDynamic.Mmsi = 244000009;
    // A new slot would start with no trail, so a 3 after the report shows that this one was found.
    t.TrailCount = 3;
    AgeTargets({}, nullptr);
    ASSERT_EQ(Ais(244000009), 2);
    EXPECT_EQ(TargetUpdateIndex, 5);
    EXPECT_EQ(t.TrailCount, 3);
    EXPECT_EQ(FindAisTargetSlot(244000009), 5);
    EXPECT_EQ(FindAisTargetSlot(244000010), -1);
    EXPECT_EQ(SlotsInUse(), 1);
}

TEST_F(TargetUpdateTest, FullTableDropsNewTargetsButUpdatesKnownOnes) {
    for (int i = 0; i < kTargetSlotCount; ++i) {
        TargetTable[i].TargetId = 1000 + i;
        TargetTable[i].Kind = tkSimulated;
    }
    // Only the last target slot is free again, so the first vessel takes it and the second is
    // refused with TargetUpdateIndex at -1.
    TargetTable[1999].TargetId = -1;
    ASSERT_EQ(Ais(244000001), 2);
    EXPECT_EQ(TargetUpdateIndex, 1999);
    EXPECT_EQ(Ais(244000002), 0);
    EXPECT_EQ(TargetUpdateIndex, -1);
    EXPECT_EQ(Ais(244000001), 2);
    EXPECT_EQ(TargetUpdateIndex, 1999);
    EXPECT_EQ(TargetTable[kOwnTransponderSlot].TargetId, 0);  // the own slot is never taken
}

}  // namespace
