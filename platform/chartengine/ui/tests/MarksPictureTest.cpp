// Marks as the user sees them: the bands of three-band buoys from top to bottom, and the arcs of a
// sectored light in each sector's colour.
#include "platform/chartengine/ui/ChartPainter.h"
#include "platform/chartengine/ui/ChartRender.h"

#include "../../tests/LoneCells.h"
#include "../../tests/MarkCells.h"
#include "../../tests/TempFolder.h"

#include <QGuiApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace {

QGuiApplication& App()
{
    static int argc = 1;
    static char name[] = "chartengine_marks_tests";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    return *app;
}

const std::filesystem::path kOutput = std::filesystem::path(MARIVO_BINARY_DIR) / "test-output/chartengine";

class MarksPicture : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        std::string error;
        ASSERT_TRUE(WriteCells(temp.Path() / "Charts" / "Marks", {MarkCell()}, &error)) << error;
        ASSERT_EQ(GeoDatabase::Open({temp.Path() / "Charts", ""}, "Marks", &database), S_OK);
    }
    // A 200 x 200 picture centred on a place (which lands on pixel 100, 100), saved for a look.
    QImage Picture(const LonLat& at, int32_t scale, const std::string& name)
    {
        request.database = database;
        request.lon = at.lon;
        request.lat = at.lat;
        request.scale = scale;
        request.width = request.height = 200;
        const QImage picture = RenderChart(request);
        std::filesystem::create_directories(kOutput);
        picture.save(QString::fromStdString((kOutput / (name + ".png")).string()));
        return picture;
    }
    QRgb Colour(int index)
    {
        ChartScene scene;
        EXPECT_TRUE(BuildChartScene(request, &scene));
        return ResolveColour(*scene.presentation, scene.palette.data(), index);
    }
    static bool Near(QRgb a, QRgb b)
    {
        return std::abs(qRed(a) - qRed(b)) < 40 && std::abs(qGreen(a) - qGreen(b)) < 40 && std::abs(qBlue(a) - qBlue(b)) < 40;
    }
    TempFolder temp;
    std::shared_ptr<GeoDatabase> database;
    ChartRenderRequest request;
    const MarkPlaces places;
};

TEST_F(MarksPicture, ThreeBandBuoysShowEveryBandTopToBottom)
{
    struct Case {
        const char* name;
        LonLat at;
        int top, middle, bottom;
    };
    const Case cases[] = {
        {"junction-buoy", places.junctionBuoy, kColourBuoyGreen, kColourBuoyRed, kColourBuoyGreen},
        {"isolated-danger-buoy", places.isolatedDanger, kColourBuoyBlack, kColourBuoyRed, kColourBuoyBlack},
        {"west-cardinal-buoy", places.westCardinal, kColourBuoyYellow, kColourBuoyBlack, kColourBuoyYellow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage picture = Picture(c.at, 4000, c.name);
        // The pillar stands 15 px above its point, each band a third of it.
        EXPECT_TRUE(Near(picture.pixel(100, 87), Colour(c.top))) << std::hex << picture.pixel(100, 87);
        EXPECT_TRUE(Near(picture.pixel(100, 92), Colour(c.middle))) << std::hex << picture.pixel(100, 92);
        EXPECT_TRUE(Near(picture.pixel(100, 97), Colour(c.bottom))) << std::hex << picture.pixel(100, 97);
    }
}

TEST_F(MarksPicture, ASectoredLightDrawsEachSectorsArcInItsColour)
{
    const QImage picture = Picture(places.sectorLight, 8000, "sectored-light");
    // Seen from 090-150 the light is red: that arc lies in screen directions 270-330 from the
    // light; white from 150-210: directions 330-030. The arcs run 76 px out.
    auto onArc = [&](double direction) {
        const double a = direction * M_PI / 180;
        return picture.pixel(static_cast<int>(std::lround(100 + 76 * std::sin(a))), static_cast<int>(std::lround(100 - 76 * std::cos(a))));
    };
    EXPECT_TRUE(Near(onArc(300), Colour(kColourLightRed))) << std::hex << onArc(300);
    EXPECT_TRUE(Near(onArc(0), Colour(kColourLightWhite))) << std::hex << onArc(0);
    EXPECT_TRUE(Near(onArc(60), Colour(kColourLightRed))) << std::hex << onArc(60);
    EXPECT_TRUE(Near(onArc(120), Colour(kColourLightWhite))) << std::hex << onArc(120);
}

}  // namespace
