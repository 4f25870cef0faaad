/*
 * Checks the functions that turn a chart scale into labels, level buttons and zoom indices, then
 * the search extent and the pixels measured per nautical mile. The ladder and extent tests need no
 * view: they feed literals, often from tables, and stream the input into the failure text. The
 * last test works through a fixture that gives a MapView its projection and device transform, sets
 * centre and scale, and measures on a 1920 by 1080 screen.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "chart/MapView.h"
#include "chart/RedrawState.h"
#include "chart/ScaleLadder.h"

namespace {

TEST(ScaleLadder, LabelsReadTheRealScale)
{
    const std::pair<int32_t, const char*> label[] = {
        {1500, "1:1500"},       {22000, "1:22000"},       {300000, "1:300000"},  {999999, "1:999999"},
        {1000000, "1:1M"},      {3000000, "1:3M"},        {20000000, "1:20M"},   {100000000, "1:100 M"},
        // Radar-following and other scales off the ladder.
        {1200000, "1:1200000"}, {7500000, "1:7500000"},   {600000, "1:600000"},
    };
    for (const auto& [scale, text] : label) EXPECT_EQ(ScaleLabelText(scale), text) << scale;

    // The zoom step text puts a space before the M at each ladder scale listed here, where the
    // scale label has one only at 100 million; off the ladder both write the digits in full.
    const std::pair<int32_t, const char*> step[] = {
        {1000000, "1:1 M"}, {3000000, "1:3 M"}, {20000000, "1:20 M"}, {100000000, "1:100 M"},
        {22000, "1:22000"}, {1500000, "1:1500000"},
    };
    for (const auto& [scale, text] : step) EXPECT_EQ(ZoomStepLabelText(scale), text) << scale;
}

TEST(ScaleLadder, TheShownScalePushesALevelButton)
{
    constexpr uint8_t kAll = 0xFF;
    struct Case {
        int32_t shown;
        uint8_t enabled;
        int button;
    };
    // Bit n of enabled stands for button n. A limit belongs to the finer button: 5000 still gives
    // 7 and 5001 gives 6. With no bit set the answer is 0 as well, so a result of 0 does not prove
    // that button 0 is enabled.
    const Case cases[] = {
        {1500, kAll, 7},      {5000, kAll, 7},       {5001, kAll, 6},       {15000, kAll, 6},
        {22000, kAll, 5},     {60000, kAll, 4},      {150000, kAll, 4},     {300000, kAll, 3},
        {600000, kAll, 2},    {1500000, kAll, 2},    {1500001, kAll, 1},    {5000000, kAll, 1},
        {20000000, kAll, 0},  {100000000, kAll, 0},
        // A disabled button hands the scale on to the next coarser test.
        {300000, kAll & ~(1u << 3), 2}, {1500, 0x01 | 1u << 5, 5}, {1500, 0x00, 0}, {1500, 0x01, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(LevelButtonOfScale(c.shown, c.enabled), c.button) << int(c.enabled);
    }
    // Shown larger than the level's own scale: the label warns.
    EXPECT_TRUE(IsOverZoom(300000, 14));
    EXPECT_FALSE(IsOverZoom(1000000, 14));
    EXPECT_FALSE(IsOverZoom(600000, 13));
    EXPECT_TRUE(IsOverZoom(7500, 4));
}

TEST(ScaleLadder, CoverageEnablesTheListedButtons)
{
    // The row is the list's length less one, capped at the last row: three entries give 14, six
    // give 7 and eleven give 1, the levels AutoChartZoomLevel gives for 2, 5 and 7 covered.
    const TCoverageButtons some = CoverageButtonsOf({0, 1, 2});
    EXPECT_EQ(some.enabled, 0b111);
    EXPECT_EQ(some.coverageLevel, 14);
    EXPECT_EQ(some.last, 2);

    const TCoverageButtons none = CoverageButtonsOf({});
    EXPECT_EQ(none.enabled, 0);
    EXPECT_FALSE(none.coverageLevel.has_value());
    EXPECT_EQ(none.last, 0);

    // The demo charts' bands at the harbour: the world cell and levels 3 to 7. The coverage level
    // comes from the row of the list's length, not from its last value.
    const TCoverageButtons demo = CoverageButtonsOf({0, 3, 4, 5, 6, 7});
    EXPECT_EQ(demo.enabled, 0b11111001);
    EXPECT_EQ(demo.coverageLevel, 7);
    EXPECT_EQ(demo.last, 7);

    // Values no button stands for enable nothing and cannot reach past the table.
    const TCoverageButtons odd = CoverageButtonsOf({0, 9, -1, 1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_EQ(odd.enabled, 0xFF);
    EXPECT_EQ(odd.coverageLevel, 1);
    EXPECT_EQ(odd.last, 8);
}

TEST(ScaleLadder, ZoomStepsAimAtTheNextLadderScale)
{
    // 22000 lies on the ladder at 6, so the steps go to 5 and 7; 60000 lies between 8 and 9 and
    // goes to those. The ends hold: 1500 stays at 0 and 100000000 stays at 16.
    const std::pair<int32_t, int> in[] = {{3000, 0}, {1500, 0}, {22000, 5}, {60000, 8}, {600000, 13},
                                          {100000000, 15}, {20000000, 15}, {1000, 0}};
    for (const auto& [shown, index] : in) EXPECT_EQ(ZoomInIndex(shown), index) << shown;
    const std::pair<int32_t, int> out[] = {{1500, 1}, {22000, 7}, {60000, 9}, {600000, 14},
                                           {3000000, 16}, {20000000, 16}, {100000000, 16}, {1000, 0}};
    for (const auto& [shown, index] : out) EXPECT_EQ(ZoomOutIndex(shown), index) << shown;
}

TEST(ScaleLadder, AutomaticChartChoiceOnlyGoesFiner)
{
    struct Case {
        int32_t covered;
        int zoomLevel;
        std::optional<int> target;
    };
    // With 0 covered the target is 16 whatever the level. Otherwise the level must be coarse
    // enough: with 6 covered, level 8 moves to 4 but 7 stays, although 4 would be finer. Values
    // outside 0 to 7 give no target.
    const Case cases[] = {
        {0, 0, 16},  {0, 17, 16},          {1, 15, 15}, {1, 14, std::nullopt}, {2, 14, 14},
        {3, 12, 12}, {3, 11, std::nullopt}, {4, 10, 10}, {5, 8, 7},             {5, 7, std::nullopt},
        {6, 8, 4},   {6, 7, std::nullopt},  {7, 16, 1},  {8, 16, std::nullopt}, {-1, 16, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(AutoChartZoomLevel(c.covered, c.zoomLevel), c.target) << c.covered << " " << c.zoomLevel;

    const std::pair<int, int> mini[] = {{0, 0}, {5, 5}, {6, 5}, {9, 8}, {10, 8}, {17, 8}};
    for (const auto& [zoom, level] : mini) EXPECT_EQ(MiniAutoZoomLevel(zoom), level) << zoom;
}

TEST(ScaleLadder, RadarFollowingScale)
{
    // The scale grows by the range's diameter over the view's height: 100000 * 2 * 6 / 4 = 300000.
    // The ASSERT guards the dereferences below, which are undefined on an empty optional.
    const auto six = RadarFollowingScale(100000, 6.0f, 4.0);
    ASSERT_TRUE(six);
    EXPECT_EQ(six->scale, 300000);
    EXPECT_EQ(six->zoomLevel, 12);

    const auto none = RadarFollowingScale(100000, 0.0f, 4.0);  // counts as 1 NM
    ASSERT_TRUE(none);
    EXPECT_EQ(none->scale, 50000);
    EXPECT_EQ(none->zoomLevel, 8);

    const auto odd = RadarFollowingScale(100000, 1.2f, 0.25);  // off the ladder: given as it is
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->scale, 960000);
    EXPECT_EQ(odd->zoomLevel, 14);

    // A view without height gives no scale; a tiny one stays on the ladder's span.
    EXPECT_FALSE(RadarFollowingScale(100000, 6.0f, 0.0));
    EXPECT_FALSE(RadarFollowingScale(100000, 6.0f, -2.0));
    EXPECT_FALSE(RadarFollowingScale(100000, 6.0f, std::nan("")));
    // Without a cap this would come to 2e16, far beyond an int32_t; the result stops at 100000000.
    const auto huge = RadarFollowingScale(100000000, 1000.0f, 1e-5);
    ASSERT_TRUE(huge);
    EXPECT_EQ(huge->scale, 100000000);
    EXPECT_EQ(huge->zoomLevel, 16);
}

TEST(RedrawState, SearchExtentInTenThousandthMinutesWidened)
{
    // GeoRect runs west, south, east, north, but the extent runs west, north, east, south. A
    // degree is 600000 units, so 10.5° gives 6300000; the tolerance of 1 absorbs rounding in the
    // conversion.
    const GeoRect chart{deg2nrm(10.5), deg2nrm(59.0), deg2nrm(10.75), deg2nrm(59.25)};
    const std::array<int32_t, 4> extent = SearchExtentOf(chart);
    EXPECT_NEAR(extent[0], 6300000, 1);
    EXPECT_NEAR(extent[1], 35550000, 1);
    EXPECT_NEAR(extent[2], 6450000, 1);
    EXPECT_NEAR(extent[3], 35400000, 1);
    // Widening adds 16° of longitude on either side (9600000 / 600000) and 8° of latitude (4800000
    // / 600000).
    const std::array<int32_t, 4> wide = WidenedSearchExtent(extent);
    EXPECT_EQ(wide[0], extent[0] - 9600000);
    EXPECT_EQ(wide[1], extent[1] + 4800000);
    EXPECT_EQ(wide[2], extent[2] + 9600000);
    EXPECT_EQ(wide[3], extent[3] - 4800000);
    // Across 180° west stays above east.
    const GeoRect dateLine{deg2nrm(179.0), deg2nrm(-1.0), deg2nrm(-179.0), deg2nrm(1.0)};
    const std::array<int32_t, 4> across = SearchExtentOf(dateLine);
    EXPECT_GT(across[0], across[2]);
}

class PixelsPerNmView : public ::testing::Test {
protected:
    void SetUp() override
    {
        view.Projection = std::make_unique<GeoProjection>();
        view.DeviceTransform = std::make_unique<GeoDeviceTransform>();
        view.Projection->GetParams(&view.ViewParams);
    }
    // An ASSERT in a helper leaves only the helper: after a failed SetScale the test goes on with
    // the view as it is, though it is reported as failed.
    void Show(double lat, int32_t scale)
    {
        const GeoPoint centre{deg2nrm(10.0), deg2nrm(lat)};
        view.SetCenter(&centre);
        ASSERT_TRUE(view.SetScale(scale));
    }
    MapView view;
    const PixelRect screen{0, 0, 1920, 1080};
};

TEST_F(PixelsPerNmView, MeasuredOnTheCentreRowAtEveryLatitude)
{
    Show(59.0, 10000);
    const float harbour = MeasurePixelsPerNm(view, screen);
    Show(59.0, 20000);
    const float half = MeasurePixelsPerNm(view, screen);
    EXPECT_GT(harbour, 10.0f);
    EXPECT_NEAR(half, harbour / 2, harbour * 0.01);

    // The world chart at 1:100 000 000: its top row lies beyond the projection's latitude limit,
    // its centre row on the equator measures what the scale says.
    Show(0.0, 1000000);
    const float overview = MeasurePixelsPerNm(view, screen);
    Show(0.0, 100000000);
    // The tolerance is 1% of the expected value, since that value is itself a hundredth of
    // overview.
    EXPECT_NEAR(MeasurePixelsPerNm(view, screen), overview / 100, overview * 0.0001);
    // Near the poles the measure stays a usable number.
    for (const double lat : {89.0, -89.4}) {
        Show(lat, 100000000);
        const float world = MeasurePixelsPerNm(view, screen);
        EXPECT_TRUE(std::isfinite(world)) << lat;
        EXPECT_GT(world, 0.0f) << lat;
    }

    MapView bare;
    EXPECT_EQ(MeasurePixelsPerNm(bare, screen), 0.0f);
}

}  // namespace
