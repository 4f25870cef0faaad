// Settings from the shared record, the change classes and the contour levels.
#include "relief/common/ReliefParameters.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A record that converts without clamping, so a test that changes one field can blame the result
// on that field. The integers are scaled: the tests below expect depths and the interval divided
// by 100, and VerticalScale divided by 10000.
TShared3DRecord SomeRecord()
{
    TShared3DRecord r;
    r.PictureWidth = 801;
    r.PictureHeight = 600;
    r.AreaWidth = 400000;
    r.AreaHeight = 300000;
    r.DepthFrom = -200;
    r.DepthTo = -5000;
    r.VerticalScale = 750;
    r.ContourInterval = 500;
    r.ColourScheme = 6;
    r.ContourColour = 16;
    r.PictureKind = 1;
    return r;
}

TEST(ReliefParameters, RecordValuesAreConvertedAndBroughtIntoRange)
{
    // The lambdas capture nothing, so they convert to plain function pointers and each table row
    // holds both its change and its check.
    struct Case {
        const char* what;
        void (*change)(TShared3DRecord&);
        bool (*check)(const TReliefParameters&);
    };
    // Out-of-range values are expected to be pulled to the nearest limit: scheme 99 becomes 15,
    // scheme -4 becomes 0, contour colour 26 becomes 25, and a height of -3 becomes 1.
    const Case cases[] = {
        {"units", [](TShared3DRecord&) {},
         [](const TReliefParameters& p) {
             // -200 becomes -2.0 and 500 becomes 5.0, which compare exactly. 750 becomes 0.075,
             // which has no exact binary form, so it gets a tolerance.
             return p.depthFrom == -2.0 && p.depthTo == -50.0 && std::fabs(p.exaggeration - 0.075) < 1e-12 &&
                    p.contourInterval == 5.0 && p.paletteGroup == 1 && p.pictureWidth == 801;
         }},
        {"scheme too large", [](TShared3DRecord& r) { r.ColourScheme = 99; },
         [](const TReliefParameters& p) { return p.colourScheme == 15 && p.paletteGroup == 3; }},
        {"scheme negative", [](TShared3DRecord& r) { r.ColourScheme = -4; },
         [](const TReliefParameters& p) { return p.colourScheme == 0 && p.paletteGroup == 0; }},
        {"contour colour", [](TShared3DRecord& r) { r.ContourColour = 26; },
         [](const TReliefParameters& p) { return p.contourColour == 25; }},
        {"huge picture", [](TShared3DRecord& r) { r.PictureWidth = 2000000000; r.PictureHeight = -3; },
         [](const TReliefParameters& p) { return p.pictureWidth == kMaxPictureSide && p.pictureHeight == 1; }},
        {"negative interval", [](TShared3DRecord& r) { r.ContourInterval = -500; },
         [](const TReliefParameters& p) { return p.contourInterval == 0.0; }},
    };
    for (const Case& c : cases) {
        // A fresh record for each case keeps one change from leaking into the next.
        TShared3DRecord r = SomeRecord();
        c.change(r);
        TReliefParameters p;
        // Conversion must still report success here: a bad single value is corrected, not a reason
        // to reject the record.
        ASSERT_TRUE(ReliefParametersFromRecord(r, p)) << c.what;
        EXPECT_TRUE(c.check(p)) << c.what;
    }
}

TEST(ReliefParameters, NoAreaKeepsThePreviousParameters)
{
    TReliefParameters p;
    // Fills p first, so that the refused call below has good values it could damage.
    ASSERT_TRUE(ReliefParametersFromRecord(SomeRecord(), p));
    // A default record has an area of 0 by 0, which is what makes the conversion fail.
    TShared3DRecord empty;
    // If the depth were copied before the area is checked, p.depthFrom would become -99 and the
    // last check would catch it.
    empty.DepthFrom = -9900;
    EXPECT_FALSE(ReliefParametersFromRecord(empty, p));
    EXPECT_EQ(p.areaWidth, 400000);
    EXPECT_EQ(p.depthFrom, -2.0);
}

TEST(ReliefParameters, ChangesAreClassifiedByWhatTheyTouch)
{
    TReliefParameters last;
    ReliefParametersFromRecord(SomeRecord(), last);
    struct Case {
        const char* what;
        void (*change)(TShared3DRecord&);
        // 2 is expected for area size or exaggeration, 1 for depth limits or interval, and 0 when
        // nothing or only a colour differs.
        int expected;
    };
    // Switching contours off also changes the interval, from 500 to 0, yet it must give 0 and not
    // 1 as the change to 1000 does.
    const Case cases[] = {
        {"nothing", [](TShared3DRecord&) {}, 0},
        {"colour scheme only", [](TShared3DRecord& r) { r.ColourScheme = 3; }, 0},
        {"contour colour only", [](TShared3DRecord& r) { r.ContourColour = 3; }, 0},
        {"area width", [](TShared3DRecord& r) { r.AreaWidth += 1; }, 2},
        {"area height", [](TShared3DRecord& r) { r.AreaHeight -= 1; }, 2},
        {"exaggeration", [](TShared3DRecord& r) { r.VerticalScale = 900; }, 2},
        {"interval", [](TShared3DRecord& r) { r.ContourInterval = 1000; }, 1},
        {"depth from", [](TShared3DRecord& r) { r.DepthFrom = -300; }, 1},
        {"depth to", [](TShared3DRecord& r) { r.DepthTo = 0; }, 1},
        {"contours switched off", [](TShared3DRecord& r) { r.ContourInterval = 0; }, 0},
    };
    for (const Case& c : cases) {
        TShared3DRecord r = SomeRecord();
        c.change(r);
        EXPECT_EQ(ClassifyReliefChange(r, last), c.expected) << c.what;
    }
    // Exaggerations whose tenths of a thousandth do not survive a float round trip still compare equal.
    for (int scale : {1, 3, 7, 149, 150, 1499, 7650, 149850}) {
        TShared3DRecord r = SomeRecord();
        r.VerticalScale = scale;
        TReliefParameters p;
        // p comes from the very record it is compared with, so any class but 0 would mean that
        // rounding alone was taken for a change.
        ReliefParametersFromRecord(r, p);
        EXPECT_EQ(ClassifyReliefChange(r, p), 0) << scale;
    }
}

TEST(ContourLevels, LevelsLieAtWholeIntervalsBelowTheShallowLimit)
{
    struct Case {
        double from, to, interval;
        std::vector<double> levels;
    };
    // With limits -2 and -50 and interval 5 the first level is the shallow limit itself and the
    // last is -47, because -52 would lie below the deep limit. A NaN limit must give an empty list
    // too.
    const Case cases[] = {
        {-2, -50, 5, {-2, -7, -12, -17, -22, -27, -32, -37, -42, -47}},
        {0, -12, 5, {-5, -10}},           // automatic top at the surface: first level one interval down
        {0.4, -10, 5, {-5, -10}},         // a top above the surface too
        {-3, -3.5, 1, {-3}},
        {-10, -10, 5, {}},                // flat: no range, no contours
        {-10, -5, 5, {}},                 // limits the wrong way round
        {-2, -50, 0, {}},                 // no interval
        {-2, -50, -5, {}},
        {-2, std::nan(""), 5, {}},
    };
    for (const Case& c : cases) {
        const auto levels = ContourLevels(c.from, c.to, c.interval);
        // The sizes must match before the loop, which uses the index of one list in the other.
        ASSERT_EQ(levels.size(), c.levels.size()) << c.from << " " << c.to << " " << c.interval;
        for (size_t i = 0; i < levels.size(); ++i) EXPECT_NEAR(levels[i], c.levels[i], 1e-9);
    }
    const auto many = ContourLevels(-1, -300, 5);  // would be 60 levels
    ASSERT_EQ(many.size(), static_cast<size_t>(kMaxContourLevels));
    EXPECT_EQ(many.front(), -1);
    // The fortieth level is -1 - 39 * 5 = -196: the cap keeps the shallow levels and drops the
    // deep ones.
    EXPECT_EQ(many.back(), -1 - 39 * 5);
}

TEST(ReliefScale, FlatSeabedGetsAFiniteScale)
{
    // 100000 * 0.075 / 50 = 150, where 50 is the depth range from -2 to -52.
    EXPECT_DOUBLE_EQ(ReliefVerticalScale(100000, 0.075, -2, -52), 150.0);
    // With no depth range the result equals a range of 1, 100000 * 0.075 / 1 = 7500, instead of a
    // division by zero.
    EXPECT_DOUBLE_EQ(ReliefVerticalScale(100000, 0.075, -7, -7), 7500.0);
    EXPECT_TRUE(std::isfinite(ReliefVerticalScale(100000, 0.075, -7, -7.001)));
    // The 0 gives way to -1.5, the third argument, while the non-zero -20 is kept over -44.
    const TDepthLimits l = ResolveDepthLimits(0, -20, -1.5, -44);
    EXPECT_EQ(l.from, -1.5);
    EXPECT_EQ(l.to, -20);
}

}  // namespace
