/*
 * Runs the once-a-second ageing of the target table and the recording of trail points by the
 * minute, and checks the exact second or minute at which something changes. Use fills a slot of
 * the global TargetTable, Age then calls AgeTargets once per second, and the tests read the result
 * from the slot, the returned flags and SelectedTarget. The callback given to AgeTargets collects
 * the slots for which a lost line is due. Tests that go through several cases call SetUp again
 * before each, since the table is shared.
 */
#include "navinput/TargetUpdate.h"

#include <gtest/gtest.h>

#include <vector>

#include "navinput/tests/AisTestFixture.h"

namespace {

class TargetAgeingTest : public TargetFixture {
protected:
    // Only the fields named here are set; the age, watch zone and trail stay as SetUp left them.
    // The id 100 + index shows later whether the slot still holds its target or was freed to -1.
    static TTargetRecord& Use(int index, int kind, float speed = 0.0f, uint8_t navStatus = 0, uint8_t epfd = 0) {
        TTargetRecord& t = TargetTable[index];
        t.TargetId = 100 + index;
        t.Kind = static_cast<TTargetKind>(kind);
        t.Status = tsTracked;
        t.Speed = speed;
        t.AisDynamic.NavStatus = navStatus;
        t.AisStatic.Epfd = epfd;
        return t;
    }

    // Ages the table `seconds` times; returns the last result.
    TargetAgeingResult Age(int seconds, TargetAgeingOptions options = {}) {
        TargetAgeingResult result;
        for (int i = 0; i < seconds; ++i) {
            // The slots in lostLines add up over all the seconds, but the flags in result are
            // those of the last second only. A test that looks for a flag raised at expiry must
            // therefore stop exactly on that second.
            result = AgeTargets(options, [this](int slot) { lostLines.push_back(slot); });
        }
        return result;
    }

    std::vector<int> lostLines;
};

TEST_F(TargetAgeingTest, LostAndExpiredByKindAndMotion) {
    struct Case {
        const char* what;
        int kind;
        float speed;
        uint8_t navStatus, epfd;
        // Both are the first second at which the new state holds: a radar target is still tracked
        // at 60 and lost at 61, still in its slot at 90 and freed at 91. AIS targets lying still
        // get 421 and 601 instead of 121 and 181; a speed of 3.0 still counts as that, 3.1 does
        // not.
        int lostAt, expiredAt;
    } cases[] = {
        {"radar", tkRadar, 15.0f, 0, 0, 61, 91},
        {"sonar", tkSonar, 0.0f, 0, 0, 61, 91},
        {"AIS under way", tkAis, 12.0f, 0, 0, 121, 181},
        {"AIS at anchor", tkAis, 0.2f, 1, 0, 421, 601},
        {"AIS moored", tkAis, 3.0f, 5, 0, 421, 601},
        {"AIS class B still", tkAis, 1.0f, 9, 0, 421, 601},
        {"AIS at anchor but moving", tkAis, 3.1f, 1, 0, 121, 181},
        {"AIS known from the vessel file", tkAis, 1.0f, 0, 99, 421, 601},
    };
    for (const auto& c : cases) {
        SetUp();
        TTargetRecord& t = Use(4, c.kind, c.speed, c.navStatus, c.epfd);
        Age(c.lostAt - 1);
        EXPECT_EQ(t.Status, tsTracked) << c.what;
        Age(1);
        EXPECT_EQ(t.Status, tsLost) << c.what;
        // For radar this is 91 - 61 - 1 = 29 more seconds, which brings the age to 90, the last
        // second before expiry.
        Age(c.expiredAt - c.lostAt - 1);
        EXPECT_EQ(t.TargetId, 104) << c.what;
        Age(1);
        EXPECT_EQ(t.TargetId, -1) << c.what;
        // Freeing the slot only takes its id away; the age it had reached stays in the record.
        EXPECT_EQ(t.Age, c.expiredAt);
    }
}

TEST_F(TargetAgeingTest, ExpiryWritesTheLostLineOnlyInsideAWatchZone) {
    TTargetRecord& inZone = Use(1, tkAis, 10.0f);
    inZone.WatchZone1 = 42;
    Use(2, tkAis, 10.0f);
    SelectedTarget = 2;
    SetupImage.Params.AisTracks = 1;
    SetupImage.Params.AisRangeIndex = 3;
    // 181 is the second at which both targets expire, so the flags returned belong to the expiry
    // itself.
    const TargetAgeingResult result = Age(181);
    EXPECT_EQ(lostLines, std::vector<int>{1});
    EXPECT_EQ(inZone.WatchZone1, 0);
    EXPECT_TRUE(result.hideTargetDialog);
    EXPECT_TRUE(result.repaintTrails);
    EXPECT_EQ(SelectedTarget, 2);  // the freed slot stays selected
    EXPECT_EQ(inZone.AisDynamic.NavStatus, 0);

    SetUp();
    Use(1, tkAis, 10.0f);
    SetupImage.Params.AisRangeIndex = 7;  // no range limit: the trails stay as drawn
    EXPECT_FALSE(Age(181).repaintTrails);
}

TEST_F(TargetAgeingTest, KeptLostRadarTargetIsShownEverySecond) {
    TTargetRecord& radar = Use(3, tkRadar, 5.0f);
    TTargetRecord& ais = Use(4, tkAis, 5.0f);
    TargetAgeingOptions keep;
    keep.keepLostRadar = true;
    // At 90 seconds the radar target has been lost since second 61 but is not due to expire yet,
    // so there is no reason to bring it up.
    EXPECT_FALSE(Age(90, keep).showSelectedTarget);
    EXPECT_EQ(radar.Status, tsLost);
    const TargetAgeingResult result = AgeTargets(keep, nullptr);  // 91 s: it would expire
    EXPECT_TRUE(result.showSelectedTarget);
    EXPECT_EQ(SelectedTarget, 3);
    EXPECT_EQ(radar.Status, tsLost);
    EXPECT_EQ(radar.TargetId, 103);
    EXPECT_TRUE(AgeTargets(keep, nullptr).showSelectedTarget);
    // The calls add up to 90 + 1 + 1 + 100 = 192 seconds, past the 181 at which the AIS target
    // goes.
    Age(100, keep);
    EXPECT_EQ(ais.TargetId, -1);  // AIS targets expire all the same
}

TEST_F(TargetAgeingTest, FrozenAgesDuringAPausedReplay) {
    TTargetRecord& t = Use(0, tkRadar);
    t.Age = 50;
    TargetAgeingOptions frozen;
    frozen.agesFrozen = true;
    Age(200, frozen);
    // Freezing sets the age back to 0 rather than holding it at 50, so when the replay goes on the
    // target has its full time again.
    EXPECT_EQ(t.Age, 0);
    EXPECT_EQ(t.Status, tsTracked);
    // A negative age is counted from 0, so one second later it is 1 and not -4.
    t.Age = -5;
    Age(1);
    EXPECT_EQ(t.Age, 1);
}

TEST_F(TargetAgeingTest, SimulatedTargetsMoveAndGoAfterTwoDays) {
    TTargetRecord& sim = Use(6, tkSimulated, 6.0f);
    sim.Course = 90.0f;
    sim.StartPos = OwnShipPos;
    // One hour at 6 knots puts the target 6 nautical miles along its course, the distance given to
    // DirPosComputation_f below.
    sim.StartTime = static_cast<uint32_t>(NowSeconds - 3600);
    int screenCalls = 0;
    TheNavInputHooks.geoToScreen = [&](GeoPoint) {
        ++screenCalls;
        return std::optional<ScreenPoint>(ScreenPoint{5, 6});
    };
    Age(1);
    GeoPoint expected;
    DirPosComputation_f(&OwnShipPos, &expected, static_cast<float>(deg2rad(90.0)), 6.0f, 0);
    EXPECT_EQ(sim.Pos, expected);
    EXPECT_EQ(sim.ScreenPos, (ScreenPoint{5, 6}));
    EXPECT_EQ(sim.Status, tsTracked);
    // Measured from the ship as a reported target is: the dialog and the danger test read these.
    EXPECT_NEAR(sim.Range, 6.0, 0.01);
    EXPECT_NEAR(sim.Bearing, 90.0, 0.1);
    // Two days are 172800 seconds. The first call reaches exactly that and the target stays; the
    // second goes past it and frees the slot.
    sim.Age = 172799;
    Age(1);
    EXPECT_EQ(sim.TargetId, 106);
    Age(1);
    EXPECT_EQ(sim.TargetId, -1);
    EXPECT_TRUE(lostLines.empty());
}

TEST_F(TargetAgeingTest, SimulatedTargetStaysAtItsStartWhenTheClockWentBack) {
    TTargetRecord& sim = Use(6, tkSimulated, 6.0f);
    sim.Course = 90.0f;
    sim.StartPos = OwnShipPos;
    // The start lies 600 seconds ahead of the clock. Taken as it is, that would set the target a
    // mile behind its start at 6 knots, so the time run is held at 0.
    sim.StartTime = static_cast<uint32_t>(NowSeconds + 600);
    Age(1);
    EXPECT_EQ(sim.Pos, OwnShipPos);
}

TEST_F(TargetAgeingTest, FreeSlotsAndTheOwnSlotDoNotAge) {
    TargetTable[kOwnTransponderSlot].TargetId = 211000000;
    TargetTable[kOwnTransponderSlot].Kind = tkAis;
    TargetTable[0].Age = 7;
    // 1000 seconds are more than the longest AIS limit of 601, so an own slot that aged would have
    // been freed by now.
    Age(1000);
    EXPECT_EQ(TargetTable[0].Age, 7);
    EXPECT_EQ(TargetTable[kOwnTransponderSlot].Age, 0);
    EXPECT_EQ(TargetTable[kOwnTransponderSlot].TargetId, 211000000);
}

TEST_F(TargetAgeingTest, TrailPointsByMinute) {
    struct Step {
        int minute;
        bool recorded;
    };
    struct Case {
        // The minutes left out between two points: with 2, a point at 10 is followed by one at 13,
        // not at 12. The minute runs from 0 to 59, so 0 after 59 and 1 after 16 must count as
        // later, not earlier.
        int extra;
        std::vector<Step> steps;
    } cases[] = {
        {0, {{10, true}, {10, false}, {11, true}, {59, true}, {0, true}, {0, false}}},
        {2, {{10, true}, {12, false}, {13, true}, {15, false}, {16, true}, {1, true}}},
    };
    for (const auto& c : cases) {
        SetUp();
        TTargetRecord& t = Use(0, tkAis, 8.5f);
        int n = 0;
        for (const auto& s : c.steps) {
            t.Pos = {s.minute, 1};
            t.ScreenPos = {s.minute, 2};
            t.Course = 123.45f;
            const TrailPointResult r = RecordTargetTrailPoint(0, s.minute, c.extra, 1000u + s.minute);
            EXPECT_EQ(r.recorded, s.recorded) << "extra " << c.extra << " minute " << s.minute;
            if (!r.recorded) {
                continue;
            }
            EXPECT_EQ(r.hasLeg, n > 0);
            if (n > 0) {
                // The leg joins the new point to the one before it, so the first point of a trail
                // has none.
                EXPECT_EQ(r.legEnd, t.TrailScreen[n - 1]);
            }
            EXPECT_EQ(t.TrailPos[n], (GeoPoint{s.minute, 1}));
            EXPECT_EQ(t.TrailScreen[n], (ScreenPoint{s.minute, 2}));
            // Course and speed are stored in tenths with the rest cut off: 123.45 becomes 1234 and
            // 8.5 becomes 85.
            EXPECT_EQ(t.TrailCourse[n], 1234);
            EXPECT_EQ(t.TrailSpeed[n], 85);
            EXPECT_EQ(t.TrailTime[n], 1000u + s.minute);
            ++n;
            EXPECT_EQ(t.TrailCount, n);
        }
    }
}

TEST_F(TargetAgeingTest, FullTrailDropsTheOldestPoint) {
    TTargetRecord& t = Use(0, tkRadar);
    // 119 points fill the trail. Each carries its own index, so a shift by one place shows in the
    // positions and times.
    for (int i = 0; i < 119; ++i) {
        t.TrailPos[i] = {i, 0};
        t.TrailTime[i] = static_cast<uint32_t>(i);
    }
    t.TrailCount = 119;
    t.TrailMinute = 5;
    t.TrailFirst = 3;
    t.Pos = {999, 0};
    const TrailPointResult r = RecordTargetTrailPoint(0, 6, 0, 999u);
    EXPECT_TRUE(r.recorded);
    EXPECT_EQ(t.TrailCount, 119);
    EXPECT_EQ(t.TrailPos[0], (GeoPoint{1, 0}));
    EXPECT_EQ(t.TrailPos[117], (GeoPoint{118, 0}));
    EXPECT_EQ(t.TrailPos[118], (GeoPoint{999, 0}));
    EXPECT_EQ(t.TrailTime[118], 999u);
    // All points move down one place, so the index in TrailFirst goes down with them to mean the
    // same point.
    EXPECT_EQ(t.TrailFirst, 2);

    t.TrailCount = 30000;  // a count out of range is taken as full
    t.TrailMinute = 0;
    EXPECT_TRUE(RecordTargetTrailPoint(0, 1, 0, 5u).recorded);
    EXPECT_EQ(t.TrailCount, 119);
    EXPECT_FALSE(RecordTargetTrailPoint(2000, 1, 0, 5u).recorded);
    EXPECT_FALSE(RecordTargetTrailPoint(-1, 1, 0, 5u).recorded);
}

TEST_F(TargetAgeingTest, TrailValuesOutOfRangeAreClamped) {
    TTargetRecord& t = Use(0, tkRadar);
    t.Course = 1e9f;
    t.Speed = -1e9f;
    RecordTargetTrailPoint(0, 1, 0, 1u);
    // In tenths the values are far outside 16 bits; they stop at the limits of the type, where a
    // plain conversion could give any course or speed.
    EXPECT_EQ(t.TrailCourse[0], 32767);
    EXPECT_EQ(t.TrailSpeed[0], -32768);
}

}  // namespace
