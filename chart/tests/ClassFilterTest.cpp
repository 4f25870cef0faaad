/*
 * Checks the two-way mapping between object class codes and filter positions, and the keep-or-drop
 * answer built on it. The lookup and its inverse are played against each other over every
 * position, then a cleared and a filled filter are asked about single codes. A code without a
 * position is kept whatever the flags hold.
 */
#include <gtest/gtest.h>

#include <set>

#include "chart/ClassFilter.h"

namespace {

TEST(ClassFilter, FlagPositionsOfTheClassRanges)
{
    // The ranges are packed without gaps: 160 ends at position 159, so 300 takes 160, 312 takes
    // 172 and 400 follows at 173.
    const std::pair<int32_t, int> cases[] = {
        {1, 0},     {71, 70},   {160, 159}, {300, 160}, {302, 162}, {312, 172}, {400, 173},
        {402, 175}, {500, 176}, {504, 180}, {10001, 181},
        {0, -1},    {161, -1},  {299, -1},  {313, -1},  {403, -1},  {505, -1},  {10000, -1}, {10002, -1}, {-5, -1},
    };
    for (const auto& [code, index] : cases) EXPECT_EQ(ClassFilterIndex(code), index) << code;
}

TEST(ClassFilter, EveryPositionHoldsExactlyOneClass)
{
    std::set<int32_t> codes;
    for (int i = 0; i < kObjectClassCount; ++i) {
        const int32_t code = ClassCodeAt(i);
        EXPECT_EQ(ClassFilterIndex(code), i);
        codes.insert(code);
    }
    EXPECT_EQ(codes.size(), static_cast<size_t>(kObjectClassCount));
    EXPECT_EQ(ClassCodeAt(-1), 0);
    EXPECT_EQ(ClassCodeAt(kObjectClassCount), 0);
}

TEST(ClassFilter, ClearedFilterDropsKnownClassesAndKeepsOthers)
{
    TClassFilter flags;
    ClearAllObjectClasses(flags);
    for (int32_t code : {1, 42, 160, 300, 312, 402, 504, 10001}) EXPECT_FALSE(ClassKept(flags, code)) << code;
    for (int32_t code : {0, 161, 999, 10002}) EXPECT_TRUE(ClassKept(flags, code)) << code;

    SetAllObjectClasses(flags);
    flags[static_cast<size_t>(ClassFilterIndex(129))] = 0;
    flags[static_cast<size_t>(ClassFilterIndex(302))] = -7;  // any non-zero value keeps
    EXPECT_FALSE(ClassKept(flags, 129));
    EXPECT_TRUE(ClassKept(flags, 302));
    EXPECT_TRUE(ClassKept(flags, 128));
}

}  // namespace
