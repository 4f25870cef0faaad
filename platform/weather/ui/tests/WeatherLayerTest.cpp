// The layers a client draws: a low with its wind drawn over a view of the chart. With
// MARIVO_WEATHER_SHOT=<chart.png>:<out.png> the layer is also laid over that chart picture (same
// centre, scale and size) for a person to look at.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <filesystem>
#include <memory>
#include <unistd.h>

#include "platform/chartengine/Projection.h"
#include "platform/geodesy/cmgbase.h"
#include "platform/weather/tests/GribFixture.h"
#include "platform/weather/ui/WeatherTools.h"
#include "platform/weather/ui/tests/KitTestSupport.h"
#include "platform/weather/ui/tests/PaintRecorder.h"

namespace fs = std::filesystem;

namespace {
int argc = 1;
char name[] = "weather_layer_test";
char* argv[] = {name, nullptr};

// The client's view: a chart of this scale centred on a point, 96 pixels to the inch.
struct TChartView {
    TChartView(ICMWeatherClient& client, int32_t scale, double lat, double lon)
    {
        ProjectionParams params;
        params.scale = scale;
        params.centreLon = deg2nrm(lon);
        params.centreLat = deg2nrm(lat);
        params.pixelsPerMetreX = params.pixelsPerMetreY = 3780;
        ok = projection.SetParams(params) == S_OK;
        client.InitGeo(static_cast<const GeoProjection*>(&projection));
        client.InitGeo(static_cast<const GeoDeviceTransform*>(&transform));
    }
    GeoProjection projection;
    GeoDeviceTransform transform;
    bool ok = false;
};

// What the client draws on a device of this size, the view's centre in its middle, y up.
std::unique_ptr<TPaintRecorder> Recorded(ICMWeatherClient& client, int width, int height)
{
    auto recorder = std::make_unique<TPaintRecorder>(width, height);
    QPainter canvas(recorder.get());
    canvas.translate(width / 2, height / 2);
    canvas.scale(1, -1);
    EXPECT_EQ(client.Draw(&canvas, 1), S_OK);
    canvas.end();
    return recorder;
}

int DarkPixels(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += qGray(image.pixel(x, y)) < 128;
    return n;
}
}  // namespace

TEST(WeatherLayer, ALowAndItsWindAreDrawnWhereTheViewShowsThem)
{
    if (!QGuiApplication::instance()) new QGuiApplication(argc, argv);
    const fs::path dir = fs::temp_directory_path() / ("weather-layer-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // A small deep low of 990 hPa at 59.1 N 10.65 E (the view's centre, over the demo chart),
    // pressure rising 20 hPa per degree outwards; wind turning anticlockwise round it.
    auto distance = [](double lat, double lon) { return std::hypot(lat - 59.1, (lon - 10.65) * 0.5); };
    TGribMessageFields p, u, v;
    p.south = 58, p.north = 60.2, p.west = 8.5, p.east = 12.8, p.ni = 87, p.nj = 45;
    p.value = [=](double lat, double lon) { return 99000.0 + 2000.0 * distance(lat, lon); };
    u = p, v = p;
    u.shortName = "10u";
    v.shortName = "10v";
    u.value = [](double lat, double lon) { return -(lat - 59.1) * 25; };
    v.value = [](double lat, double lon) { return (lon - 10.65) * 12; };
    const std::string file = (dir / "gribdata.grb").string();
    ASSERT_EQ(WriteGribFile(file, {p, u, v}), "");
    auto tool = CreateWeatherTool(KitSettings());
    ASSERT_EQ(tool->Initialize(file, (dir / "none.xml").string(), {}, 30), S_OK);
    ASSERT_TRUE(WaitForReads(*tool));
    std::shared_ptr<ICMWeatherClient> client;
    ASSERT_EQ(tool->CreateClient(&client), S_OK);

    TChartView view(*client, 400000, 59.1, 10.65);
    ASSERT_TRUE(view.ok);

    auto draw = [&] {
        QImage layer(900, 600, QImage::Format_RGB32);
        layer.fill(Qt::white);
        QPainter canvas(&layer);
        canvas.translate(450, 300);
        canvas.scale(1, -1);
        EXPECT_EQ(client->Draw(&canvas, 1), S_OK);
        return layer;
    };
    EXPECT_EQ(DarkPixels(draw()), 0);  // nothing shown yet
    client->ShowParam(0x101, 1);
    client->ShowParam(0x103, 1);
    const int isobars = DarkPixels(draw());
    EXPECT_GT(isobars, 200);
    client->ShowParam(0x201, 1);
    const QImage both = draw();
    EXPECT_GT(DarkPixels(both), isobars + 200);
    // The low's "L" sits at the view centre.
    int centre = 0;
    for (int y = 285; y < 315; ++y)
        for (int x = 435; x < 465; ++x) centre += qGray(both.pixel(x, y)) < 160;
    EXPECT_GT(centre, 5);
    client->ShowParam(0, 0);
    EXPECT_EQ(DarkPixels(draw()), 0);

    if (const char* shot = std::getenv("MARIVO_WEATHER_SHOT")) {
        const std::string paths = shot;
        const auto colon = paths.find(':');
        QImage chart(QString::fromStdString(paths.substr(0, colon)));
        if (!chart.isNull() && colon != std::string::npos) {
            chart = chart.convertToFormat(QImage::Format_RGB32);
            QPainter over(&chart);
            over.setCompositionMode(QPainter::CompositionMode_Multiply);
            over.drawImage(0, 0, both);
            over.end();
            chart.save(QString::fromStdString(paths.substr(colon + 1)));
        }
    }
    fs::remove_all(dir);
}

TEST(WeatherLayer, IsothermsAreInCelsiusAndOnlyInCellsWhoseCornersHaveValues)
{
    if (!QGuiApplication::instance()) new QGuiApplication(argc, argv);
    // A Lambert grid, a latitude/longitude one with two thirds of it missing behind a staircase
    // edge, marked by a bitmap or left as zeros, all with temperatures linear in the grid's
    // index; and a reduced Gaussian grid, its rows joined in triangles, warmer to the north.
    const fs::path reduced = fs::temp_directory_path() / ("isotherms-" + std::to_string(::getpid()) + ".grb");
    ASSERT_EQ(WriteGribSample(reduced.string(), "reduced_gg_pl_32_grib2", "2t",
                              [](double lat, double) { return 260 + 0.5 * lat; }),
              "");
    struct Case {
        std::string file;
        double lat, lon;
    } cases[] = {{GribTestFile("lambert.grb"), 53.5, 5},
                 {GribTestFile("missing.grb"), 58, 10},
                 {GribTestFile("unmarked.grb"), 58, 10},
                 {reduced.string(), 50, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string& file = c.file;
        TGribForecast forecast;
        ASSERT_TRUE(forecast.Load(file)) << forecast.Error();
        auto tool = CreateWeatherTool(KitSettings());
        ASSERT_EQ(tool->Initialize(file, "none.xml", {}, 30), S_OK);
        ASSERT_TRUE(WaitForReads(*tool));
        std::shared_ptr<ICMWeatherClient> client;
        ASSERT_EQ(tool->CreateClient(&client), S_OK);
        TChartView view(*client, 8000000, c.lat, c.lon);
        ASSERT_TRUE(view.ok);
        client->ShowParam(0x301, 1);
        const auto drawn = Recorded(*client, 900, 700);
        const TPaintRecorder& recorder = *drawn;
        const QColor isotherm(190, 0, 190);
        // Labels: whole degrees Celsius, every two (the field lies between -23 and 54 degrees).
        int labels = 0;
        for (const auto& text : recorder.texts) {
            if (text.colour != isotherm) continue;
            bool number = false;
            const int degrees = text.text.toInt(&number);
            EXPECT_TRUE(number && degrees % 2 == 0 && degrees > -30 && degrees < 60) << text.text.toStdString();
            ++labels;
        }
        EXPECT_GE(labels, 3);
        // Every piece of line lies where the forecast has a value, on a level of whole degrees.
        int pieces = 0;
        for (const auto& line : recorder.lines) {
            if (line.colour != isotherm) continue;
            for (int k = 0; k + 1 < line.points.size(); ++k) {
                const QPointF middle = (line.points[k] + line.points[k + 1]) / 2;
                const GeoPoint m =
                    view.projection.ProjectionToMapF(view.transform.DeviceToProjectionF({middle.x() - 450, 350 - middle.y()}));
                const TGribGrid& grid = forecast.Steps(TGribField::Temperature).front().grid;
                TGribCorners corners;
                ASSERT_TRUE(grid.geometry->Locate(nrm2deg(m.y), nrm2deg(m.x), &corners));
                for (int64_t corner : corners.index)
                    ASSERT_TRUE(std::isfinite(grid.At(corner)))
                        << "a line in a cell with a corner without a value, at " << middle.x() << " " << middle.y();
                const double celsius =
                    forecast.ValueAt(TGribField::Temperature, forecast.StartDate(), nrm2deg(m.y), nrm2deg(m.x)) - 273.15;
                EXPECT_NEAR(celsius, 2 * std::round(celsius / 2), 0.05) << "at " << middle.x() << " " << middle.y();
                // None down towards a zero that stands for no value.
                EXPECT_GT(celsius, -30) << "at " << middle.x() << " " << middle.y();
                ++pieces;
            }
        }
        EXPECT_GT(pieces, 50);
    }
    fs::remove(reduced);
}

namespace {

// One pressure extreme at a grid point of an otherwise even field.
struct TMark {
    double lat, lon, hPa;
};

// The H and L texts the layer draws at 1:20 000 000 for a field of these extremes on a 0.2 degree
// grid round 59 N 11 E.
std::vector<TPaintRecorder::TText> PressureMarks(const std::vector<TMark>& marks)
{
    if (!QGuiApplication::instance()) new QGuiApplication(argc, argv);
    const fs::path dir = fs::temp_directory_path() / ("weather-marks-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    TGribMessageFields p;
    p.south = 54, p.north = 64, p.west = 2, p.east = 20, p.ni = 91, p.nj = 51;
    p.value = [marks](double lat, double lon) {
        for (const TMark& m : marks)
            if (std::fabs(lat - m.lat) < 0.01 && std::fabs(lon - m.lon) < 0.01) return m.hPa * 100;
        return 101300.0;
    };
    const std::string file = (dir / "gribdata.grb").string();
    EXPECT_EQ(WriteGribFile(file, {p}), "");
    auto tool = ReadTool(file);
    std::shared_ptr<ICMWeatherClient> client;
    EXPECT_EQ(tool->CreateClient(&client), S_OK);
    TChartView view(*client, 20000000, 59, 11);
    EXPECT_TRUE(view.ok);
    client->ShowParam(0x103, 1);
    const auto recorder = Recorded(*client, 900, 600);
    fs::remove_all(dir);
    return recorder->texts;
}

}  // namespace

TEST(WeatherLayer, AnExtremeWhoseMarkWouldCoverOneDrawnIsLeftOutTheStrongestStay)
{
    struct Case {
        const char* name;
        std::vector<TMark> marks;
        std::vector<size_t> shown;  // the marks drawn, as each would be drawn alone
    };
    // At this scale a mark is about 20 pixels high and 0.4 degree of latitude is 8 pixels.
    const Case cases[] = {
        {"lows in a column", {{58.0, 8, 995}, {58.4, 8, 980}, {58.8, 8, 990}}, {1}},
        {"highs in a column", {{58.0, 14, 1025}, {58.4, 14, 1020}, {58.8, 14, 1038}}, {2}},
        {"a high on a low", {{60.0, 11, 1040}, {60.2, 11.2, 960}}, {1}},
        {"far apart", {{56, 6, 985}, {56, 14, 1030}, {62, 6, 1035}, {62, 14, 975}}, {0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TMark> alone;
        for (size_t i : c.shown) alone.push_back(c.marks[i]);
        const auto expected = PressureMarks(alone);
        ASSERT_EQ(expected.size(), c.shown.size());
        const auto drawn = PressureMarks(c.marks);
        ASSERT_EQ(drawn.size(), expected.size());
        for (size_t i = 0; i < drawn.size(); ++i) {
            EXPECT_EQ(drawn[i].text, expected[i].text);
            EXPECT_EQ(drawn[i].at, expected[i].at);
            EXPECT_EQ(drawn[i].colour, expected[i].colour);
        }
    }
}
