// Simulated targets: the speed steps of the dialog, the typed values, and the slot a target takes.
#include <gtest/gtest.h>

#include <cstring>

#include "navinput/SimTarget.h"
#include "navinput/TargetTable.h"
#include "navinput/tests/NavStartState.h"

namespace {

// Every test here works on the global TargetTable and SelectedTarget, so the slots are reset
// before each one and the start state is put back afterwards. Without that, a target left in slot
// 0 would change which free slot the next test expects.
class SimTargets : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetTargetSlots();
        SelectedTarget = -1;
    }
    void TearDown() override { RestoreNavStartState(); }
    const GeoPoint centre{deg2nrm(10.0), deg2nrm(55.0)};
    static constexpr std::time_t kNow = 1700000000;
};

}  // namespace

TEST(SimSpeed, StepsGrowWithTheSpeedAndStopAtTheEnds)
{
    float speed = 0.0f;
    int steps = 0;
    // The loop ends at 499 because repeated float additions need not land exactly on 500, and the
    // cap of 1000 steps keeps a step that no longer grows from hanging the test.
    while (speed < 499.0f && steps < 1000) {
        speed = SimSpeedStep(speed, true);
        ++steps;
    }
    // About 50 steps of 0.1, 25 of 0.2, 90 of 1 and 40 of 10.
    EXPECT_NEAR(speed, 500.0f, 1.0f);
    // The steps of 0.1 reach 5, those of 0.2 reach 10, those of 1 reach 100 and those of 10 reach
    // 500, 205 in all. Rounding at a band's edge can add or save a step, hence the tolerance of 3.
    EXPECT_NEAR(steps, 50 + 25 + 90 + 40, 3);
    EXPECT_EQ(SimSpeedStep(speed, true), speed);

    EXPECT_NEAR(SimSpeedStep(3.0f, true), 3.1f, 1e-4);
    EXPECT_NEAR(SimSpeedStep(7.0f, true), 7.2f, 1e-4);
    EXPECT_NEAR(SimSpeedStep(50.0f, true), 51.0f, 1e-4);
    EXPECT_NEAR(SimSpeedStep(200.0f, true), 210.0f, 1e-4);
    EXPECT_NEAR(SimSpeedStep(0.1f, false), 0.0f, 1e-6);
    // A step of 0.1 down from 0.05 would be negative, so the speed is left as it is and not set to
    // 0.
    EXPECT_EQ(SimSpeedStep(0.05f, false), 0.05f);
    EXPECT_NEAR(SimSpeedStep(8.0f, false), 7.8f, 1e-4);
    EXPECT_NEAR(SimSpeedStep(150.0f, false), 140.0f, 1e-4);
}

TEST(SimSpeed, TypedValuesAreCheckedFieldByField)
{
    struct Case {
        const char *course, *speed, *hours, *minutes;
        TSimField bad;
    };
    // Each refused row has one bad field, so the table does not fix which field is named when
    // several are wrong. The limits lie at course 359, speed 500, 95 hours and 59 minutes;
    // trailing letters, as in 12x, and an empty field are refused too.
    const Case cases[] = {
        {"270", "6.5", "2", "30", TSimField::None},   {"360", "6", "0", "0", TSimField::Course},
        {"-1", "6", "0", "0", TSimField::Course},     {"abc", "6", "0", "0", TSimField::Course},
        {"90", "500.1", "0", "0", TSimField::Speed},  {"90", "-0.5", "0", "0", TSimField::Speed},
        {"90", "1e400", "0", "0", TSimField::Speed},  {"90", "5", "96", "0", TSimField::Hours},
        {"90", "5", "1", "60", TSimField::Minutes},   {"90", "5", "1", "", TSimField::Minutes},
        {"0", "0", "95", "59", TSimField::None},      {"12x", "5", "1", "1", TSimField::Course},
    };
    for (const Case& c : cases) {
        TSimTargetValues v;
        EXPECT_EQ(ReadSimTargetValues(c.course, c.speed, c.hours, c.minutes, v), c.bad)
            << c.course << " " << c.speed << " " << c.hours << " " << c.minutes;
    }
    TSimTargetValues v;
    ASSERT_EQ(ReadSimTargetValues("270", "6.5", "2", "30", v), TSimField::None);
    EXPECT_EQ(v.course, 270);
    EXPECT_FLOAT_EQ(v.speed, 6.5f);
    EXPECT_EQ(v.hours * 60 + v.minutes, 150);
}

TEST_F(SimTargets, ANewTargetTakesAFreeSlotCompletelyReset)
{
    // What an AIS vessel left in the slot before it was freed.
    TTargetRecord& old = TargetTable[0];
    // An id of -1 alone marks the slot as free; the other fields keep their old values until the
    // slot is taken again.
    old.TargetId = -1;
    old.Kind = tkAis;
    old.Status = tsLost;
    old.WatchZone1 = 77;
    old.AisDynamic.Mmsi = 244123456;
    old.TrailCount = 40;
    old.Cpa = 0.3f;
    TargetTable[1].TargetId = 5;  // a radar target stays as it is

    const TSimTargetValues v{90, 6.0f, 2, 30};
    // A selection of -1 means that there is no target to change, so a free slot is searched for.
    const int slot = PlaceSimTarget(-1, v, centre, kNow);
    ASSERT_EQ(slot, 0);
    const TTargetRecord& t = TargetTable[0];
    EXPECT_EQ(t.Kind, tkSimulated);
    EXPECT_EQ(t.TargetId, 9000000);
    EXPECT_STREQ(t.Name, "SIM. TARGET");
    EXPECT_EQ(t.Status, tsTracked);
    EXPECT_EQ(t.WatchZone1, 0);
    EXPECT_EQ(t.AisDynamic.Mmsi, 0u);
    EXPECT_EQ(t.TrailCount, 0);
    EXPECT_EQ(t.Cpa, 0.0f);
    EXPECT_EQ(t.Age, 0);
    // The running time is stored as a start in the past: 2 h 30 min are 9000 seconds.
    EXPECT_EQ(t.StartTime, kNow - 9000);
    EXPECT_EQ(t.StartPos.x, centre.x);
    // 2 h 30 min at 6 knots: 15 nautical miles east of the centre already.
    double distance = 0, bearing = 0;
    InvPosComputation(&centre, &t.Pos, &distance, &bearing, 0);
    EXPECT_NEAR(distance, 15.0, 0.01);
    EXPECT_NEAR(bearing * 180.0 / 3.14159265358979, 90.0, 0.1);
    EXPECT_EQ(TargetTable[1].TargetId, 5);

    // The next one takes the next free slot and its own number.
    EXPECT_EQ(PlaceSimTarget(-1, v, centre, kNow), 2);
    EXPECT_EQ(TargetTable[2].TargetId, 9000002);
}

TEST_F(SimTargets, OnlyASimulatedTargetIsChangedInPlace)
{
    const int sim = PlaceSimTarget(-1, {10, 4.0f, 0, 0}, centre, kNow);
    TargetTable[sim].Colour = 5;
    ASSERT_EQ(PlaceSimTarget(sim, {200, 12.0f, 0, 10}, centre, kNow + 60), sim);
    EXPECT_EQ(TargetTable[sim].Course, 200.0f);
    EXPECT_EQ(TargetTable[sim].Speed, 12.0f);
    // The start is worked out again from the new clock and the new 10 minutes: 60 - 600 gives 540
    // seconds before kNow.
    EXPECT_EQ(TargetTable[sim].StartTime, kNow + 60 - 600);
    EXPECT_EQ(TargetTable[sim].Colour, 5);  // the user's choices stay

    // A radar target selected: a new simulated target, the radar target untouched.
    TargetTable[7].TargetId = 3;
    TargetTable[7].Kind = tkRadar;
    TargetTable[7].Course = 45.0f;
    const int made = PlaceSimTarget(7, {100, 3.0f, 0, 0}, centre, kNow);
    EXPECT_NE(made, 7);
    EXPECT_EQ(TargetTable[7].Course, 45.0f);
    EXPECT_EQ(TargetTable[made].Kind, tkSimulated);

    for (int i = 0; i < kTargetSlotCount; ++i) TargetTable[i].TargetId = 1;
    EXPECT_EQ(PlaceSimTarget(-1, {0, 0.0f, 0, 0}, centre, kNow), -1);
    // An index just past the table is no target to change; with every slot taken it gives -1 as
    // well.
    EXPECT_EQ(PlaceSimTarget(kTargetSlotCount, {0, 0.0f, 0, 0}, centre, kNow), -1);
}
