// What the setting controls store and show.
#include <gtest/gtest.h>

#include "core/ToolSettings.h"

// Stored values are whole tenths or hundredths: 25 gives 2.5 degrees of variation but 0.25 Nm of
// wheel over. A positive variation reads W, a negative one E, and zero reads E. Most texts drop a
// trailing zero (-500 gives "50"), while the tide correction keeps its decimal (100 gives "10.0").
// The degree sign is expected as the single byte B0.
TEST(ToolSettings, EditTexts)
{
    struct Case {
        std::string shown, expected;
    };
    const Case cases[] = {
        {MagneticVariationText(0), "0 \xB0 E"},
        {MagneticVariationText(25), "2.5 \xB0 W"},
        {MagneticVariationText(-25), "2.5 \xB0 E"},
        {MagneticVariationText(-500), "50 \xB0 E"},
        {MagneticVariationText(3), "0.3 \xB0 W"},
        {WheelOverText(-1), "------"},
        {WheelOverText(0), "0 Nm"},
        {WheelOverText(25), "0.25 Nm"},
        {WheelOverText(7), "0.07 Nm"},  // 7 x 0.01 is not exactly 0.07
        {HundredthsNmText(100), "1 Nm"},
        {TenthsNmText(5), "0.5 Nm"},
        {TenthsNmText(3), "0.3 Nm"},
        {TenthsNmText(20), "2 Nm"},
        {TideCorrectionText(0), "0.0"},
        {TideCorrectionText(-15), "-1.5"},
        {TideCorrectionText(100), "10.0"},
        {LookAheadTimeText(5), "5 m"},
        {LookAheadSectorText(20), "20 \xB0"},
        {ReliefDepthText(0), "auto"},
        {ReliefDepthText(120), "120"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.shown, c.expected);
}

// Positions in the contour lists count from 1, so 0 is refused just like the position after the
// last. A refused position gives a result that tests false.
TEST(ToolSettings, ValueListsRefusePositionsOutsideThem)
{
    EXPECT_EQ(ShallowContourMetres(1), 1);
    EXPECT_EQ(ShallowContourMetres(6), 10);
    EXPECT_EQ(ShallowContourMetres(10), 50);
    EXPECT_FALSE(ShallowContourMetres(0));
    EXPECT_FALSE(ShallowContourMetres(11));
    EXPECT_EQ(DeepContourMetres(6), 100);
    EXPECT_FALSE(DeepContourMetres(7));
    EXPECT_EQ(ContourIntervalMetres(3), 5);
    EXPECT_EQ(ContourIntervalMetres(8), 200);
    EXPECT_FALSE(ContourIntervalMetres(0));
    EXPECT_FALSE(ContourIntervalMetres(9));
    // EXPECT_EQ compares floats exactly, hence the f suffix: the double 3.2808 is not equal to its
    // nearest float.
    EXPECT_EQ(DepthFactorOf(1), 3.2808f);
    EXPECT_EQ(DepthFactorOf(2), 0.5468f);
    EXPECT_FALSE(DepthFactorOf(-1));
    EXPECT_FALSE(DepthFactorOf(3));
    EXPECT_EQ(AisRangeOf(kAisRangeNoLimitItem), 9999);
    EXPECT_FALSE(AisRangeOf(8));
    // ASSERT ends the test here if the entry is missing, before the next lines dereference it.
    ASSERT_TRUE(AisTrailOf(9));  // "4 h.  (2m)"
    EXPECT_EQ(AisTrailOf(9)->Minutes, 120);
    EXPECT_EQ(AisTrailOf(9)->Extra, 1);
    EXPECT_FALSE(AisTrailOf(13));
    EXPECT_EQ(CpaTimeOf(4), 30);
    EXPECT_FALSE(CpaTimeOf(5));
}

TEST(ToolSettings, SymbolPicturesStandForEverySymbolCodeOnce)
{
    // With as many pictures as codes, a code below the count for each picture and no code met
    // twice, each code must have exactly one picture.
    bool seen[kSymbolImageCount] = {};
    for (int image = 0; image < kSymbolImageCount; ++image) {
        const auto code = SymbolCodeOfImage(image);
        ASSERT_TRUE(code);
        // Fatal, because the code indexes seen on the next line.
        ASSERT_LT(*code, kSymbolImageCount);
        EXPECT_FALSE(seen[*code]) << int(*code);
        seen[*code] = true;
    }
    EXPECT_EQ(SymbolCodeOfImage(0), 30);
    // Code 0 is a valid answer, so callers must test whether there is a result, not whether it is
    // nonzero.
    EXPECT_EQ(SymbolCodeOfImage(10), 0);
    EXPECT_EQ(SymbolCodeOfImage(49), 49);
    EXPECT_FALSE(SymbolCodeOfImage(-1));
    EXPECT_FALSE(SymbolCodeOfImage(50));
}

// The relief's depth range: "from" pushes "to" ahead of it, "to" pulls "from" back, and neither
// goes where it has no meaning.
TEST(ToolSettings, ReliefDepthRangeCascades)
{
    struct Case {
        const char* what;
        bool fromMoved;  // else "to" moved
        int moved, other;
        // The new position of the end that was not moved; nullopt means it stays where it is.
        std::optional<int> result;
    };
    const Case cases[] = {
        {"from onto to pushes to one further", true, 5, 5, 6},
        {"from past to pushes it", true, 7, 5, 8},
        {"from below to: nothing", true, 4, 5, std::nullopt},
        {"to without limit is not pushed", true, 100, kReliefToUnlimited, std::nullopt},
        {"to at 0 is not pushed", true, 3, 0, std::nullopt},
        {"to onto from pulls from back", false, 5, 5, 4},
        {"to below from pulls it", false, 3, 7, 2},
        {"to above from: nothing", false, 6, 5, std::nullopt},
        {"from at the surface stays", false, 3, 0, std::nullopt},
        {"to down to 1 pulls from to the surface", false, 1, 4, 0},
        {"to down to 0 has no limit and pulls nothing below the surface", false, 0, 4, std::nullopt},
    };
    for (const Case& c : cases) {
        // Both functions take the moved end first: "from" moved to 7 with "to" at 5 gives 8, "to"
        // moved to 3 with "from" at 7 gives 2.
        const std::optional<int> r = c.fromMoved ? ReliefToPushedBy(c.moved, c.other) : ReliefFromPulledBy(c.moved, c.other);
        EXPECT_EQ(r, c.result) << c.what;
        if (r) {
            EXPECT_GE(*r, 0) << c.what;
        }
    }
    // Positions count in tens, 3 giving 30 and 100 giving 1000; the unlimited position is reported
    // as 0 instead.
    EXPECT_EQ(ReliefDepthToOf(kReliefToUnlimited), 0);
    EXPECT_EQ(ReliefDepthToOf(100), 1000);
    EXPECT_EQ(ReliefDepthFromOf(3), 30);
}
