// The world chart's pictures from the run folder's land file: land and sea where they are, and no
// seam of sea between the land's tiles (the drawing thins points closer than half a pixel, which
// once parted the edges of neighbouring tiles into a column of sea across Russia).
#include "platform/chartengine/ui/ChartRender.h"
#include "platform/chartengine/PresentationColours.h"
#include "platform/chartengine/tools/DemoCells.h"

#include "../../tests/TempFolder.h"

#include <QGuiApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

void EnsureApplication()
{
    static int argc = 1;
    static char name[] = "chartengine_ui_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QGuiApplication(argc, argv);
}

QRgb Rgb(int index)
{
    const ColourTable& day = BuiltInColours(0);
    return qRgb(RedOf(day[index]), GreenOf(day[index]), BlueOf(day[index]));
}

}  // namespace

TEST(WorldPicture, LandAndSeaWithoutSeamsBetweenTiles)
{
#ifndef MARIVO_WORLD_LAND
    GTEST_SKIP() << "GSHHG (Debian package gmt-gshhg-low) was not installed when the build was configured";
#else
    EnsureApplication();
    TempFolder temp;
    std::string error;
    ASSERT_TRUE(WriteDemoCells(temp.Path() / "Charts" / "Demo", &error)) << error;
    std::shared_ptr<GeoDatabase> database;
    ASSERT_EQ(GeoDatabase::Open({temp.Path() / "Charts", "", MARIVO_WORLD_LAND}, "Demo", &database), S_OK);
    const QRgb land = Rgb(kColourLand), sea = Rgb(kColourNoData);

    struct View {
        const char* name;
        double lon, lat;
        int32_t scale;
    };
    const View views[] = {
        {"Siberia at Global", 100, 55, 20000000},
        {"the world", 0, 0, 100000000},
        {"Europe at Global", 10, 50, 20000000},
        {"Skagerrak at Zone", 10.6, 59, 3000000},
        {"the Bering Strait across 180", -172, 65, 8000000},
    };
    for (const View& v : views) {
        SCOPED_TRACE(v.name);
        ChartRenderRequest r;
        r.database = database;
        r.lon = v.lon;
        r.lat = v.lat;
        r.scale = v.scale;
        r.width = 1600;
        r.height = 900;
        const QImage picture = RenderChart(r);
        ASSERT_FALSE(picture.isNull());
        size_t landPixels = 0, seaPixels = 0;
        std::map<int, int> seamColumns, seamRows;  // sea pixels between land on both sides
        for (int y = 1; y + 1 < picture.height(); ++y)
            for (int x = 1; x + 1 < picture.width(); ++x) {
                const QRgb p = picture.pixel(x, y) & 0xffffff;
                landPixels += p == (land & 0xffffff);
                if (p != (sea & 0xffffff))
                    continue;
                ++seaPixels;
                if (picture.pixel(x - 1, y) == land && picture.pixel(x + 1, y) == land)
                    ++seamColumns[x];
                if (picture.pixel(x, y - 1) == land && picture.pixel(x, y + 1) == land)
                    ++seamRows[y];
            }
        EXPECT_GT(landPixels, picture.width() * picture.height() / 20u);
        EXPECT_GT(seaPixels, picture.width() * picture.height() / 20u);
        // A strait one pixel wide is short; a seam runs straight along a tile's edge.
        for (const auto& [x, n] : seamColumns)
            EXPECT_LE(n, 12) << "a seam down column " << x;
        for (const auto& [y, n] : seamRows)
            EXPECT_LE(n, 12) << "a seam along row " << y;
    }
#endif
}
