/*
 * Checks the block of display parameter slots, the rows that tie slots to engine parameters, and
 * the set that carries numbered values. The block is an array of 32-bit words read as double,
 * float or integer depending on the slot, with a double taking two words. The last test covers the
 * conversion of depth settings into the unit shown.
 */
#include <gtest/gtest.h>

#include <set>

#include "chart/DisplayParams.h"

namespace {

TEST(DisplayParams, DefaultsOfTheSlots)
{
    TDisplayParams p;
    // A filler that is no default value makes any slot that GetDefaultParams leaves out fail
    // below.
    p.words.fill(-99);
    GetDefaultParams(&p);
    EXPECT_EQ(p.GetDouble(0), 0.0);
    EXPECT_EQ(p.GetDouble(2), 0.0);
    const std::pair<int, float> floats[] = {{4, 5.0f}, {5, 10.0f}, {6, 20.0f}, {7, 50.0f},
                                            {8, 2.0f}, {9, 0.0f},  {10, 0.0f}, {11, 5.0f}};
    for (const auto& [slot, value] : floats) EXPECT_EQ(p.GetFloat(slot), value) << slot;
    for (int slot = 12; slot < kDisplayParamSlots; ++slot) {
        int32_t expected = 0;
        if (slot == 14 || slot == 16 || slot == 30 || slot == 39 || slot == 40) expected = 1;
        if (slot == 18) expected = 3;
        if (slot == 44) expected = 5;
        EXPECT_EQ(p.words[slot], expected) << slot;
    }
}

TEST(DisplayParams, EverySlotButTheSpareReachesOneParameter)
{
    std::set<int> used;
    std::set<int32_t> parameters;
    for (const TParamRow& row : ParamRows) {
        used.insert(row.slot);
        parameters.insert(row.parameter);
        const TParamType expected =
            row.slot < 4 ? TParamType::Double : (row.slot < 12 ? TParamType::Float : TParamType::Int32);
        EXPECT_EQ(row.type, expected) << row.slot;
    }
    // Equal sizes mean that no parameter number appears in two rows.
    EXPECT_EQ(parameters.size(), ParamRows.size());
    for (int32_t never : {25, 29, 38}) EXPECT_FALSE(parameters.count(never)) << never;
    for (int slot : {1, 3, 47}) EXPECT_FALSE(used.count(slot)) << slot;  // halves of doubles, spare
    // The fourth depth limit goes before the third.
    EXPECT_EQ(ParamRows[4].slot, 7);
    EXPECT_EQ(ParamRows[5].slot, 6);
    EXPECT_EQ(ParamRows[16].parameter, 10);  // display category, slot 18
}

TEST(ParamSet, PutReplacesOrGrowsByOne)
{
    TParamSet set;
    ParamSetInit(&set);
    // Clearing an empty set answers S_FALSE, and S_OK once there was something to drop.
    EXPECT_EQ(ParamSetClear(&set), S_FALSE);
    EXPECT_EQ(ParamSetPut(&set, 10, int32_t{3}), S_OK);
    EXPECT_EQ(ParamSetPut(&set, 0, 5.0f), S_OK);
    EXPECT_EQ(set.count, 2);
    // The second put of 10 overwrites its value in place, so the count stays 2 and the numbers
    // keep the order 10, 0.
    EXPECT_EQ(ParamSetPut(&set, 10, int32_t{1}), S_OK);
    EXPECT_EQ(set.count, 2);
    EXPECT_EQ(set.values.size(), 2u);
    EXPECT_EQ(std::get<int32_t>(ParamSetGet(set, 10)), 1);
    EXPECT_EQ(std::get<float>(ParamSetGet(set, 0)), 5.0f);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(ParamSetGet(set, 99)));
    EXPECT_EQ(set.numbers, (std::vector<int32_t>{10, 0}));
    EXPECT_EQ(ParamSetClear(&set), S_OK);
    EXPECT_EQ(set.count, 0);
    EXPECT_TRUE(set.values.empty());
}

struct DepthCase {
    float factor;
    // Expected contents of slots 4 to 7.
    float words[4];
    int32_t unit;
};

TEST(DisplayParams, DepthSlotsHoldTheSettingsDividedByTheUnitFactor)
{
    // Shallow contour 2 m, safety depth 10 m, deep contour 20 m.
    const DepthCase cases[] = {
        {1.0f, {2.0f, 10.0f, 20.0f, 10.0f}, 0},
        {3.2808f, {0.61f, 3.05f, 6.10f, 3.05f}, 1},
        {0.5468f, {3.66f, 18.29f, 36.58f, 18.29f}, 2},
    };
    for (const DepthCase& c : cases) {
        SCOPED_TRACE(c.factor);
        TDisplayParams p;
        GetDefaultParams(&p);
        // With 3.2808, the safety depth of 10 becomes 10 / 3.2808 = 3.05, written to both slot 5
        // and slot 7.
        SetDepthSlots(&p, 2, 10, 20, c.factor);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(p.GetFloat(4 + i), c.words[i], 0.01f) << 4 + i;
        EXPECT_EQ(p.words[kSlotDepthUnit], c.unit);
    }
}

}  // namespace
