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
#include "chart/tests/TestCells.h"
#include "platform/chartengine/GeoQuery.h"
#include "platform/chartengine/ParsedCell.h"
#include "platform/chartengine/tools/DemoCells.h"

#include <algorithm>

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
    // The last object of a class (of one cell, when named) in the drawn view; null when none.
    ObjectId Find(const std::string& acronym, const std::string& cell = {})
    {
        std::unique_ptr<GeoQuery> query = manager.Database->NewQuery();
        GeoCover region;
        GeoCover__asn_GeoRect(&region, &view.DrawnExtent);
        ObjectId found;
        if (SUCCEEDED(query->Run(region, 8000, 8000, -1)) && query->Fetch() == S_OK)
            for (ChartObject o; query->Next(&o) == S_OK;)
                if (o.ClassAcronym() == acronym && (cell.empty() || o.cell()->header.name == cell)) found = o.Id();
        GeoCover__clear(&region);
        return found;
    }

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
    const ObjectId channel = Find("DRGARE");
    ASSERT_FALSE(channel.IsNull());
    ASSERT_EQ(view.ShowObject(GuidToText(channel), false), 1);
    const int after = Count(Draw(view, true), Colour(kColourHighlight));
    EXPECT_GT(after, before + 200);
}

// An area larger than the view (the harbour cell's data quality) picked in the inspector: its
// highlight marks the view's edge and leaves the chart inside readable, not cross-hatched all over.
TEST_F(MapViewDraw, APickedAreaLargerThanTheViewLeavesTheChartVisible)
{
    const QImage plain = Draw(view);
    const ObjectId quality = Find("M_QUAL", "ZZ5DEMO1");
    ASSERT_FALSE(quality.IsNull());
    ASSERT_EQ(view.ShowObject(GuidToText(quality), false), 1);
    const QImage picked = Draw(view, true);
    int changed = 0, middleChanged = 0;
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x) {
            if (plain.pixel(x, y) == picked.pixel(x, y)) continue;
            ++changed;
            middleChanged += x >= 100 && x < 700 && y >= 100 && y < 500;
        }
    EXPECT_GT(changed, 1000) << "the highlight is seen";
    EXPECT_LT(changed, plain.width() * plain.height() / 20) << "the chart is not buried";
    EXPECT_EQ(middleChanged, 0) << "the middle of the view is the chart alone";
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

// Grey pixels (the scale marks' colour) in column x of a picture.
int GreyInColumn(const QImage& image, int x, QRgb grey)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y) n += (image.pixel(x, y) & 0xFFFFFF) == (grey & 0xFFFFFF);
    return n;
}

// The overscale pattern of ENC displays: where the berthing chart ends, the harbour chart around it
// is shown at more than twice its compilation scale and is striped; the berthing chart is not.
TEST_F(MapViewDraw, TheChartShownOverscaleBesideOneAtItsScaleIsStriped)
{
    const LonLat c = DemoPlaces().centre;
    const GeoPoint berthingEdge{deg2nrm(c.lon + 0.01), deg2nrm(c.lat)};  // its east edge
    view.SetCenter(&berthingEdge);
    view.SetScale(3000);
    const QImage image = Draw(view);
    const QRgb grey = Colour(kColourGreyLine);
    // The pattern's lines stand every 16 pixels from the centre.
    std::vector<int> berthing, harbour;
    for (int k = 2; k <= 23; ++k) {
        berthing.push_back(GreyInColumn(image, 400 - 16 * k, grey));
        harbour.push_back(GreyInColumn(image, 400 + 16 * k, grey));
    }
    std::sort(berthing.begin(), berthing.end());
    std::sort(harbour.begin(), harbour.end());
    EXPECT_GT(harbour[harbour.size() / 2], 400) << "the overscale side is striped";
    EXPECT_LT(berthing[berthing.size() / 2], 50) << "the chart at its own scale is not";
}

// A producer's lone cells (no coarser cell around them) zoomed out past their bands.
class LoneCellsDraw : public MapViewDraw {
protected:
    void SetUp() override
    {
        App();
        ProgramFolder = folder.Path();
        const std::filesystem::path settings = WriteLoneChartFolder(folder.Path(), MARIVO_RUN_DIR);
        ASSERT_FALSE(settings.empty());
        SetRegistryFile(settings);
        ASSERT_EQ(manager.Init(1), 1);
        ASSERT_EQ(view.Init(0, &manager), 1);
        const LonLat c = DemoPlaces().centre;
        const GeoPoint centre{deg2nrm(c.lon), deg2nrm(c.lat)};
        view.SetCenter(&centre);
    }
    void TearDown() override
    {
        view.Uninit();
        manager.Reset();
        SetRegistryFile({});
    }
    // Grey pixels within `r` pixels of a place in the picture.
    int GreyNear(const QImage& image, const LonLat& place, int r)
    {
        ScreenPoint p;
        EXPECT_EQ(view.GeoToScreen({0, 0, 800, 600}, {deg2nrm(place.lon), deg2nrm(place.lat)}, &p), 1);
        int n = 0;
        for (int y = std::max(0, p.y - r); y <= std::min(599, p.y + r); ++y)
            for (int x = std::max(0, p.x - r); x <= std::min(799, p.x + r); ++x)
                n += (image.pixel(x, y) & 0xFFFFFF) == (Colour(kColourGreyLine) & 0xFFFFFF);
        return n;
    }
    TempProgramFolder folder;
};

// Past its band the 1:80 000 approach cell stays drawn with its edge marked, where a larger scale
// chart lies; too small to draw, its outline is left.
TEST_F(LoneCellsDraw, TheCellStaysDrawnWithItsEdgeMarkedThenOutlined)
{
    const LonLat c = DemoPlaces().centre;
    const LonLat eastEdge{c.lon + 0.08, c.lat};  // of the approach cell
    for (const int32_t scale : {75000, 150000, 300000}) {
        SCOPED_TRACE(scale);
        view.SetScale(scale);
        const QImage image = Draw(view);
        EXPECT_GT(Count(image, Colour(kColourLand)), 500) << "the chart is drawn";
        if (scale > 80000) {
            EXPECT_GT(GreyNear(image, eastEdge, 3), 3) << "the edge is marked";
        }
    }
    view.SetScale(20000000);
    const QImage world = Draw(view);
    EXPECT_EQ(Count(world, Colour(kColourLand)), 0);
    EXPECT_GT(GreyNear(world, c, 6), 12) << "a mark shows where the chart is";
}

}  // namespace
