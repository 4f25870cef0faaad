#include <gtest/gtest.h>

#include "chart/ChartScale.h"
#include "chart/MapView.h"

namespace {

TEST(ChartScale, MagnifiedStepsOfTheLadder)
{
    const std::pair<int32_t, TShownScale> cases[] = {
        {500000, {600000, 0.8333}}, {50000, {60000, 0.8333}}, {300000, {300000, 1.0}},
        {1000000, {1000000, 1.0}},  {1500, {1500, 1.0}},      {100000000, {100000000, 1.0}},
    };
    for (const auto& [ladder, shown] : cases) {
        EXPECT_EQ(ShownScaleOf(ladder).scale, shown.scale) << ladder;
        EXPECT_EQ(ShownScaleOf(ladder).magnification, shown.magnification) << ladder;
    }
}

class ChartScaleView : public ::testing::Test {
protected:
    void SetUp() override
    {
        view.Projection = std::make_unique<GeoProjection>();
        view.DeviceTransform = std::make_unique<GeoDeviceTransform>();
        view.Projection->GetParams(&view.ViewParams);
    }
    // Pixels per metre the view draws with; 1:n is true when it is 5000 / magnification.
    int32_t Density() const { return view.ViewParams.pixelsPerMetreX; }
    MapView view;
    double magnification = 1.0;
};

TEST_F(ChartScaleView, StepsBetweenMagnifiedScalesKeepTheMagnification)
{
    // 1:500 000 (magnified), then straight to 1:50 000 (magnified too), as the wheel or a
    // transfer list can do.
    ASSERT_EQ(ApplyViewScale(view, 500000, &magnification), 1);
    EXPECT_EQ(view.ViewParams.scale, 600000);
    EXPECT_EQ(magnification, 0.8333);
    ASSERT_EQ(ApplyViewScale(view, 50000, &magnification), 1);
    EXPECT_EQ(view.ViewParams.scale, 60000);
    EXPECT_EQ(magnification, 0.8333);
    EXPECT_EQ(Density(), static_cast<int32_t>(5000 / 0.8333));  // shown as 1:50 000, not 1:60 000

    // And away again: back to unmagnified.
    ASSERT_EQ(ApplyViewScale(view, 100000, &magnification), 1);
    EXPECT_EQ(view.ViewParams.scale, 100000);
    EXPECT_EQ(magnification, 1.0);
    EXPECT_EQ(Density(), 5000);
}

TEST_F(ChartScaleView, ARefusedScaleIsReported)
{
    MapView bare;
    EXPECT_EQ(ApplyViewScale(bare, 100000, &magnification), -1);
    EXPECT_EQ(ApplyViewScale(view, 0, &magnification), -1);
}

}  // namespace
