// The world chart in the main window: below the smallest cell the main chart and the mini chart show
// the land and its coast from the land file the build writes into the program's folder.
#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>
#include <filesystem>

#include "chart/ChartEngine.h"
#include "chart/MapManager.h"
#include "chart/MapView.h"
#include "core/RedrawRequests.h"
#include "core/StartupState.h"
#include "core/ui/tests/DemoChartWindow.h"
#include "core/ui/tests/UiTestSupport.h"
#include "platform/chartengine/Presentation.h"

namespace {

class WorldChart : public ::testing::Test, public MainWindowFixture {
protected:
    void SetUp() override
    {
        PaintDeferCount = 0;
        RedrawRequest = 0;
        ASSERT_TRUE(OpenDemoChart(*form, 16));
        if (!std::filesystem::exists(WorldLandFile()))
            GTEST_SKIP() << "no " << WorldLandFile() << ": GSHHG (gmt-gshhg-low) was not installed for the build";
    }
    void TearDown() override
    {
        ChartReady = 0;
        DeleteChartEngine();
    }

    // Share of the picture's pixels within `tolerance` of a palette colour of the view.
    static double Share(const QImage& picture, const MapView& view, int colourIndex, int tolerance = 0)
    {
        const QRgb c = view.PaletteColours()[static_cast<size_t>(colourIndex)];
        const QImage image = picture.convertToFormat(QImage::Format_RGB32);
        size_t near = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                if (std::abs(qRed(p) - qRed(c)) <= tolerance && std::abs(qGreen(p) - qGreen(c)) <= tolerance &&
                    std::abs(qBlue(p) - qBlue(c)) <= tolerance)
                    ++near;
            }
        return image.isNull() ? 0.0 : static_cast<double>(near) / (image.width() * image.height());
    }
};

}  // namespace

TEST_F(WorldChart, TheGlobalLevelAndTheMiniChartShowLandAndCoast)
{
    // The Global level over the demo harbour: no cell is drawn at 1:20 000 000.
    form->GlobalExecute(nullptr);
    form->RedrawChart(true);
    ASSERT_EQ(form->ScaleDenominator, 20000000);
    const QImage& chart = form->ChartBitmap;
    EXPECT_GT(Share(chart, *MainMapView, kColourLand), 0.10) << "Scandinavia and the continent";
    EXPECT_GT(Share(chart, *MainMapView, kColourNoData), 0.10) << "the sea round them";
    EXPECT_GT(Share(chart, *MainMapView, kColourCoastline, 40), 0.002) << "the coast";

    // The mini chart at its own Global scale, round the same place.
    ASSERT_NE(MiniMapView, nullptr);
    form->MiniZoomLevel = 16;
    form->MiniViewChanged = 1;
    form->RenderMiniChart();
    const QImage& mini = form->MiniBitmap;
    ASSERT_GT(mini.width(), 50);
    ASSERT_GT(mini.height(), 50);
    EXPECT_GT(Share(mini, *MiniMapView, kColourLand), 0.10);
    EXPECT_GT(Share(mini, *MiniMapView, kColourNoData), 0.05);
}
