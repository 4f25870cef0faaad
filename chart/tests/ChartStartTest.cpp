#include <gtest/gtest.h>

#include "chart/ChartExtent.h"
#include "chart/ClickState.h"
#include "chart/StaticOverlay.h"

namespace {

// Before the first render the chart extent, and with it the relief area, is the whole world.
TEST(ChartStart, ExtentCoversTheWholeWorld) {
    EXPECT_EQ(ChartGeoRect.west, -2147483647);
    EXPECT_EQ(ChartGeoRect.south, -1073741824);
    EXPECT_EQ(ChartGeoRect.east, 2147483647);
    EXPECT_EQ(ChartGeoRect.north, 1073741824);
}

TEST(ChartStart, NoBearingLineKeptAndNoTrackPointDrawn) {
    for (const TBearingLine& line : KeptBearingLines) {
        EXPECT_EQ(line, TBearingLine{});
    }
    EXPECT_EQ(RingPointCount, 0);
    EXPECT_EQ(RingScreenPoints.size(), 500u);
}

}  // namespace
