// Zooming out from a producer's lone approach cell (1:80 000 with no coarser cell around it) to
// the whole world, with the main window's own zoom-out button and housekeeping tick: the button
// stays enabled at every step and the chart stays drawn until it is too small to see, then a mark
// shows where it lies.
#include <gtest/gtest.h>

#include <QImage>

#include <vector>

#include "chart/ChartEngine.h"
#include "chart/MapView.h"
#include "chart/Registry.h"
#include "chart/ScaleLadder.h"
#include "chart/tests/TestCells.h"
#include "core/RedrawRequests.h"
#include "core/StartupState.h"
#include "core/ui/Controls.h"
#include "core/ui/tests/DemoChartWindow.h"
#include "core/ui/tests/UiTestSupport.h"
#include "platform/chartengine/Presentation.h"

namespace {

class ZoomOutOfTheCharts : public ::testing::Test, public MainWindowFixture {
protected:
    void SetUp() override
    {
        PaintDeferCount = 0;
        RedrawRequest = 0;
        settings = WriteLoneChartFolder(folder.Path(), MARIVO_RUN_DIR);
        ASSERT_FALSE(settings.empty());
        ASSERT_TRUE(OpenDemoChart(*form, 7, settings));  // Approach, 1:30 000
    }
    void TearDown() override
    {
        ChartReady = 0;
        DeleteChartEngine();
        SetRegistryFile({});
    }
    int Count(QRgb colour) const
    {
        const QImage& chart = form->ChartBitmap;
        int n = 0;
        for (int y = 0; y < chart.height(); ++y)
            for (int x = 0; x < chart.width(); ++x) n += (chart.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
        return n;
    }
    QRgb Colour(int index) const { return MainMapView->PaletteColours()[static_cast<size_t>(index)]; }

    std::filesystem::path settings;
};

TEST_F(ZoomOutOfTheCharts, TheButtonStaysEnabledAndTheChartDrawnDownToTheWorld)
{
    ASSERT_GT(Count(Colour(kColourLand)), 1000) << "the approach cell at its own scale";
    std::vector<int32_t> scales;
    while (form->ZoomLevel < kMaxZoomLevel) {
        form->Timer2Timer();
        ASSERT_TRUE(form->ZoomOutBtn->isEnabled()) << "greyed at 1:" << form->ScaleDenominator;
        const int before = form->ZoomLevel;
        form->ZoomOutBtn->click();
        ASSERT_GT(form->ZoomLevel, before);
        const int32_t shown = form->ScaleDenominator;
        scales.push_back(shown);
        SCOPED_TRACE(shown);
        if (form->ZoomLevel == kWorldZoomLevel) break;  // centred on the equator, far from the cell
        if (shown <= 3000000)
            EXPECT_GT(Count(Colour(kColourLand)), 20) << "the chart vanished";
        else
            EXPECT_GT(Count(Colour(kColourGreyLine)), 12) << "no mark where the chart lies";
    }
    // 1:500 000 is shown as 1:600 000 magnified.
    EXPECT_EQ(scales, (std::vector<int32_t>{50000, 75000, 100000, 150000, 300000, 600000, 1000000, 3000000,
                                            20000000, 100000000}));
    form->Timer2Timer();
    EXPECT_FALSE(form->ZoomOutBtn->isEnabled()) << "nothing lies beyond the whole world";
}

// Whatever magnification a chart was left at, a step out is offered.
TEST_F(ZoomOutOfTheCharts, AMagnifiedChartCanStillBeZoomedOut)
{
    form->ZoomRatio = 3.0;
    form->Timer2Timer();
    EXPECT_TRUE(form->ZoomOutBtn->isEnabled());
    const int before = form->ZoomLevel;
    form->ZoomOutBtn->click();
    EXPECT_EQ(form->ZoomLevel, before + 1);
}

}  // namespace
