/*
 * Exercises the table that decides, check after check, which found classes count as dangers and
 * which special area is reported. A check is a run of Found calls closed by Finish, which hands
 * back one area code or 0, or by Abandon, which drops what was remembered. The states carry over
 * between checks, so the order of the checks within a test matters.
 */
#include <gtest/gtest.h>

#include <vector>

#include "chart/DangerState.h"

namespace {

// One check over a fresh table kept by the fixture: the classes found, the dangers counted and
// the special area reported.
struct CheckResult {
    int dangers = 0;
    int32_t area = 0;
};

class DangerStateTest : public ::testing::Test {
protected:
    CheckResult Check(const std::vector<int32_t>& found)
    {
        CheckResult r;
        for (int32_t code : found) {
            // Found answers true for a danger; a special area only leaves its mark in the table,
            // so its code comes out of Finish.
            if (table.Found(code)) ++r.dangers;
        }
        r.area = table.Finish();
        return r;
    }
    TDangerStateTable table;
};

TEST_F(DangerStateTest, AnAreaThatStaysIsReportedOnce)
{
    EXPECT_EQ(Check({112}).area, 112);
    EXPECT_EQ(Check({112}).area, 0);
    EXPECT_EQ(Check({112}).area, 0);
    EXPECT_EQ(Check({}).area, 0);
    EXPECT_EQ(Check({112}).area, 112);  // back after a check without it
}

TEST_F(DangerStateTest, AreasFoundTogetherAreReportedOnePerCheckLowestFirst)
{
    EXPECT_EQ(Check({112, 4}).area, 4);
    // 4 is still present but already reported, so the turn passes to 112, which waited one check.
    EXPECT_EQ(Check({4, 112}).area, 112);
    EXPECT_EQ(Check({112, 4}).area, 0);
    EXPECT_EQ(Check({}).area, 0);
    EXPECT_EQ(Check({112}).area, 112);
}

TEST_F(DangerStateTest, AWaitingAreaThatLeavesIsNotReported)
{
    EXPECT_EQ(Check({27, 112}).area, 27);
    EXPECT_EQ(Check({27}).area, 0);
    // Missing from one check is enough to lose the waiting state, so the next sighting counts as
    // new.
    EXPECT_EQ(table.State(112), kAreaAbsent);
    EXPECT_EQ(Check({27, 112}).area, 112);
}

TEST_F(DangerStateTest, DangersCountOnEveryCheckAndAreasNever)
{
    // Depth area, sounding, wreck, land, plus two special areas.
    const CheckResult r = Check({42, 129, 159, 71, 112, 26});
    EXPECT_EQ(r.dangers, 4);
    EXPECT_EQ(r.area, 26);
    EXPECT_EQ(Check({42, 129, 159, 71, 112, 26}).dangers, 4);
}

TEST_F(DangerStateTest, ClassesBeyondTheTableCountAsDangersWithoutTouchingIt)
{
    const TDangerStateTable fresh;
    for (int32_t code : {180, 302, 500, 10001, -1, 1 << 30}) {
        EXPECT_TRUE(table.Found(code)) << code;
        EXPECT_EQ(table.State(code), kDangerClass) << code;
    }
    EXPECT_EQ(table.Finish(), 0);
    // Compared with an untouched table, no entry may have changed, even after a negative or a huge
    // code.
    for (int32_t code = 0; code < kDangerStateCount; ++code) EXPECT_EQ(table.State(code), fresh.State(code)) << code;
}

TEST_F(DangerStateTest, TheSpecialAreaClassesStartAbsent)
{
    const int32_t areas[] = {4,  20, 25, 26, 27, 40,  41,  46,  48,  51,  53,  66,  67,  68,  83,  88,
                             92, 96, 108, 109, 110, 112, 120, 133, 134, 145, 146, 147, 148, 149, 150, 152};
    int count = 0;
    for (int32_t code = 0; code < kDangerStateCount; ++code) {
        if (table.State(code) == kAreaAbsent) ++count;
    }
    // The count and the list work together: 32 absent entries and 32 listed codes leave no room
    // for another one.
    EXPECT_EQ(count, 32);
    for (int32_t code : areas) EXPECT_EQ(table.State(code), kAreaAbsent) << code;
}

TEST_F(DangerStateTest, AFailedCheckForgetsEveryArea)
{
    EXPECT_EQ(Check({112, 4}).area, 4);  // 4 reported, 112 waiting
    table.Found(4);
    table.Abandon();
    EXPECT_EQ(table.State(4), kAreaAbsent);
    EXPECT_EQ(table.State(112), kAreaAbsent);
    EXPECT_EQ(Check({4}).area, 4);  // reported again: it counts as new
}

}  // namespace
