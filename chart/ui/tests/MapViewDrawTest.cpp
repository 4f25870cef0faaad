#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "chart/MapManager.h"
#include "chart/MapView.h"
#include "chart/PresentationSwitch.h"
#include "chart/Registry.h"
#include "core/StartupState.h"
#include "core/ui/tests/UiTestSupport.h"
#include "platform/chartengine/GeoQuery.h"
#include "platform/chartengine/tools/DemoCells.h"

namespace {

// The one application of this test program: the window tests beside these need a QApplication.
QGuiApplication& App() { return TestApplication(); }

constexpr PixelRect kCentred{-400, -300, 400, 300};

// The demo charts drawn into an 800 x 600 picture, the painter set up as the chart window does:
// origin at the centre, y up.
class MapViewDraw : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        ProgramFolder = MARIVO_RUN_DIR;
        SetRegistryFile({});
        ASSERT_EQ(manager.Init(1), 1);
        ASSERT_EQ(view.Init(0, &manager), 1);
        const LonLat c = DemoPlaces().centre;
        const GeoPoint centre{deg2nrm(c.lon), deg2nrm(c.lat)};
        view.SetCenter(&centre);
        view.SetScale(8000);
    }
    QImage Draw(MapView& v, bool selected = false)
    {
        QImage image(800, 600, QImage::Format_RGB32);
        image.fill(Qt::magenta);
        QPainter p(&image);
        p.translate(400, 300);
        p.scale(1, -1);
        v.Draw(p, kCentred);
        if (selected) v.DrawSelectedObject(p, kCentred);
        return image;
    }
    static int Count(const QImage& image, QRgb colour)
    {
        int n = 0;
        for (int y = 0; y < image.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) n += (line[x] & 0xFFFFFF) == (colour & 0xFFFFFF);
        }
        return n;
    }
    QRgb Colour(int index) const { return view.PaletteColours()[static_cast<size_t>(index)]; }
    MapManager manager;
    MapView view;
};

TEST_F(MapViewDraw, TheHarbourIsDrawnAndItsExtentKept)
{
    const QImage image = Draw(view);
    EXPECT_EQ(view.Drawn, 1);
    EXPECT_EQ(Count(image, qRgb(255, 0, 255)), 0) << "the chart covers the whole picture";
    EXPECT_GT(Count(image, Colour(kColourLand)), 1000) << "the coast is in the picture";
    // The extent covers the square of the picture's diagonal around the centre.
    GeoRect shown;
    view.ScreenRectToGeoRect(kCentred, &shown);
    EXPECT_LE(view.DrawnExtent.west, shown.west);
    EXPECT_GE(view.DrawnExtent.east, shown.east);
    EXPECT_LE(view.DrawnExtent.south, shown.south);
    EXPECT_GE(view.DrawnExtent.north, shown.north);
    EXPECT_EQ(view.DeviceRect, kCentred);
}

TEST_F(MapViewDraw, TheSelectedObjectIsHighlighted)
{
    const int before = Count(Draw(view), Colour(kColourHighlight));
    // An area of the harbour: the dredged channel.
    std::unique_ptr<GeoQuery> query = manager.Database->NewQuery();
    GeoCover region;
    GeoCover__asn_GeoRect(&region, &view.DrawnExtent);
    ASSERT_TRUE(SUCCEEDED(query->Run(region, 8000, 8000, -1)));
    ASSERT_EQ(query->Fetch(), S_OK);
    ObjectId channel;
    for (ChartObject o; query->Next(&o) == S_OK;) {
        if (o.ClassAcronym() == "DRGARE") channel = o.Id();
    }
    ASSERT_FALSE(channel.IsNull());
    ASSERT_EQ(view.ShowObject(GuidToText(channel), false), 1);
    const int after = Count(Draw(view, true), Colour(kColourHighlight));
    EXPECT_GT(after, before + 200);
}

TEST(MapViewDrawBare, AViewWithoutEngineDrawsNothing)
{
    App();
    MapView view;
    QImage image(100, 100, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    QPainter p(&image);
    view.Draw(p, {-50, -50, 50, 50});
    view.DrawSelectedObject(p, {-50, -50, 50, 50});
    p.end();
    EXPECT_EQ(view.Drawn, 0);
    EXPECT_EQ(image.pixel(50, 50), qRgb(255, 0, 255));
}

// Over the relief picture (the class filter without depth areas) the cells leave what lies under
// them visible; with the depth areas they cover all of it.
TEST_F(MapViewDraw, OverTheReliefPictureTheChartLeavesThePictureVisible)
{
    view.SetDisplayCategory(3);
    for (const bool full : {true, false}) {
        BuildLayerClassFilter(&view.ClassFilter, full);
        const QImage image = Draw(view);
        const int under = Count(image, qRgb(255, 0, 255));
        if (full) {
            EXPECT_EQ(under, 0) << "the full chart covers the picture";
        } else {
            EXPECT_GT(under, 800 * 600 / 4) << "the water shows the picture under the chart";
            EXPECT_GT(Count(image, Colour(kColourLand)), 1000) << "the land is still drawn";
        }
    }
}

}  // namespace
