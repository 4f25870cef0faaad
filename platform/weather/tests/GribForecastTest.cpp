// The forecast file reader on GRIB files made from ecCodes' templates with known values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "platform/weather/GribData.h"
#include "platform/weather/tests/GribFixture.h"

namespace fs = std::filesystem;

namespace {

class GribForecastTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / ("grib-test-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string Path(const char* name) const { return (dir_ / name).string(); }
    fs::path dir_;
};

// A pressure field that is linear in latitude and longitude: bilinear interpolation gives it back
// exactly anywhere inside the grid.
double Linear(double lat, double lon) { return 100000.0 + 100.0 * lat + 10.0 * lon; }

}  // namespace

TEST_P(GribForecastTest, PointValuesAreBilinearInSpaceAndLinearInTime)
{
    const int edition = GetParam();
    TGribMessageFields at0;
    at0.value = Linear;
    TGribMessageFields at6 = at0;
    at6.stepHours = 6;
    at6.value = [](double lat, double lon) { return Linear(lat, lon) + 600.0; };
    ASSERT_EQ(WriteGribFile(Path("f.grb"), {at0, at6}, edition), "");

    TGribForecast forecast;
    ASSERT_TRUE(forecast.Load(Path("f.grb"))) << forecast.Error();
    const double t0 = OleDate(2026, 12, 17, 0, 0);
    EXPECT_NEAR(forecast.StartDate(), t0, 1e-9);
    EXPECT_NEAR(forecast.FinishDate(), t0 + 0.25, 1e-9);
    EXPECT_TRUE(forecast.Has(TGribField::Pressure));
    EXPECT_FALSE(forecast.Has(TGribField::WindU));

    struct Case {
        double hours, lat, lon, expected;
    } cases[] = {
        {0, 50, 0, Linear(50, 0)},            // a grid corner
        {0, 55.5, 3.25, Linear(55.5, 3.25)},  // between grid points
        {6, 59.9, 9.9, Linear(59.9, 9.9) + 600},
        {3, 52.2, 7.7, Linear(52.2, 7.7) + 300},  // half way in time
        {1.5, 60, 10, Linear(60, 10) + 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hours << "h " << c.lat << " " << c.lon);
        EXPECT_NEAR(forecast.ValueAt(TGribField::Pressure, t0 + c.hours / 24.0, c.lat, c.lon), c.expected, 0.05);
    }
    // Outside the grid or the forecast's time: no value.
    EXPECT_TRUE(std::isnan(forecast.ValueAt(TGribField::Pressure, t0, 49.9, 5)));
    EXPECT_TRUE(std::isnan(forecast.ValueAt(TGribField::Pressure, t0, 55, 10.5)));
    EXPECT_TRUE(std::isnan(forecast.ValueAt(TGribField::Pressure, t0 + 0.3, 55, 5)));
    EXPECT_TRUE(std::isnan(forecast.ValueAt(TGribField::Pressure, t0 - 0.1, 55, 5)));
    EXPECT_TRUE(std::isnan(forecast.ValueAt(TGribField::WindU, t0, 55, 5)));
}

INSTANTIATE_TEST_SUITE_P(Editions, GribForecastTest, ::testing::Values(1, 2),
                         [](const auto& info) { return "Edition" + std::to_string(info.param); });

TEST_P(GribForecastTest, FieldsAreKnownByNameAndPrecipitationBecomesARate)
{
    const int edition = GetParam();
    std::vector<TGribMessageFields> messages;
    for (const char* name : {"10u", "10v", "2t"}) {
        TGribMessageFields s;
        s.shortName = name;
        s.value = [name](double, double) { return std::string(name) == "2t" ? 288.15 : std::string(name) == "10u" ? 3.0 : -4.0; };
        messages.push_back(s);
    }
    TGribMessageFields rain;
    rain.shortName = "tp";
    rain.startStepHours = 0;
    rain.stepHours = 6;
    rain.value = [](double, double) { return 12.0; };  // 12 mm in 6 hours
    messages.push_back(rain);
    ASSERT_EQ(WriteGribFile(Path("f.grb"), messages, edition), "");

    TGribForecast forecast;
    ASSERT_TRUE(forecast.Load(Path("f.grb"))) << forecast.Error();
    const double t0 = OleDate(2026, 12, 17, 0, 0);
    EXPECT_NEAR(forecast.ValueAt(TGribField::WindU, t0, 55, 5), 3.0, 1e-3);
    EXPECT_NEAR(forecast.ValueAt(TGribField::WindV, t0, 55, 5), -4.0, 1e-3);
    EXPECT_NEAR(forecast.ValueAt(TGribField::Temperature, t0, 55, 5), 288.15, 1e-3);
    ASSERT_TRUE(forecast.Has(TGribField::Precipitation));
    EXPECT_NEAR(forecast.ValueAt(TGribField::Precipitation, t0 + 0.25, 55, 5), 2.0, 1e-3);
    EXPECT_FALSE(forecast.Has(TGribField::Pressure));
}

TEST_P(GribForecastTest, TheWaveHeightIsThatOfWindWavesAndSwellElseThatOfTheWindWaves)
{
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, double>> heights;  // short name, metres, one message each
        double expected;
    } cases[] = {
        {"wind waves alone", {{"shww", 1.5}}, 1.5},
        {"wind waves, then waves and swell", {{"shww", 1.5}, {"swh", 2.5}}, 2.5},
        {"waves and swell, then wind waves", {{"swh", 2.5}, {"shww", 1.5}}, 2.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TGribMessageFields> messages;
        for (const auto& [name, metres] : c.heights) {
            TGribMessageFields m;
            m.shortName = name;
            m.value = [metres = metres](double, double) { return metres; };
            messages.push_back(m);
        }
        ASSERT_EQ(WriteGribFile(Path("f.grb"), messages, GetParam()), "");
        TGribForecast forecast;
        ASSERT_TRUE(forecast.Load(Path("f.grb"))) << forecast.Error();
        EXPECT_NEAR(forecast.ValueAt(TGribField::WaveHeight, forecast.StartDate(), 55, 5), c.expected, 1e-3);
    }
}

// A value no weather can have is a damaged or mislabelled point: it reads as missing, so that no
// drawing of it runs across the chart; the slightly negative rain or wave height of packing is none.
TEST_F(GribForecastTest, AValueBeyondWhatItsFieldCanHoldReadsAsMissing)
{
    struct Case {
        const char* name;
        TGribField field;
        double written, expected;  // NaN: missing
    } cases[] = {
        {"msl", TGribField::Pressure, 101300, 101300},
        {"msl", TGribField::Pressure, 1e12, NAN},
        {"msl", TGribField::Pressure, -5e9, NAN},
        {"10u", TGribField::WindU, -40, -40},
        {"10v", TGribField::WindV, 1e6, NAN},
        {"2t", TGribField::Temperature, 250, 250},
        {"2t", TGribField::Temperature, -1e8, NAN},
        {"ucurr", TGribField::CurrentU, 5e20, NAN},
        {"swh", TGribField::WaveHeight, 12, 12},
        {"swh", TGribField::WaveHeight, -40, NAN},
        {"swh", TGribField::WaveHeight, -0.01, 0},
        {"mwd", TGribField::WaveDirection, 7200, NAN},
        {"prate", TGribField::Precipitation, -1e7, NAN},
        {"prate", TGribField::Precipitation, 1e-3, 3.6},  // kg m-2 s-1 to mm/h
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " " << c.written);
        TGribMessageFields m;
        m.shortName = c.name;
        m.value = [&c](double, double) { return c.written; };
        // A field that is right beside it: a wind's or current's other component, else a pressure
        // or temperature, so the file is a forecast.
        TGribMessageFields other;
        other.shortName = c.field == TGribField::WindU     ? "10v"
                          : c.field == TGribField::WindV    ? "10u"
                          : c.field == TGribField::CurrentU ? "vcurr"
                          : c.field == TGribField::Pressure ? "2t"
                                                            : "msl";
        const double right = other.shortName == "2t" ? 280.0 : other.shortName == "msl" ? 101300.0 : 0.0;
        other.value = [right](double, double) { return right; };
        ASSERT_EQ(WriteGribFile(Path("f.grb"), {m, other}), "");
        TGribForecast forecast;
        ASSERT_TRUE(forecast.Load(Path("f.grb"))) << forecast.Error();
        const double read = forecast.ValueAt(c.field, forecast.StartDate(), 55, 5);
        if (std::isnan(c.expected)) EXPECT_TRUE(std::isnan(read)) << read;
        else EXPECT_NEAR(read, c.expected, 1e-3);
    }
}

TEST_F(GribForecastTest, MissingValuesAndGridsAcrossTheDateLine)
{
    TGribMessageFields s;
    s.west = 170;
    s.east = 190;  // across 180°, written as 170..190
    s.ni = 21;
    s.value = [](double lat, double lon) { return lat > 58.5 && lon > 185 ? NAN : 100000.0 + lon; };
    ASSERT_EQ(WriteGribFile(Path("f.grb"), {s}), "");
    TGribForecast forecast;
    ASSERT_TRUE(forecast.Load(Path("f.grb"))) << forecast.Error();
    const double t0 = OleDate(2026, 12, 17, 0, 0);
    EXPECT_NEAR(forecast.ValueAt(TGribField::Pressure, t0, 55, 179.5), 100179.5, 0.01);
    EXPECT_NEAR(forecast.ValueAt(TGribField::Pressure, t0, 55, -179.5), 100180.5, 0.01);  // 180.5 east
    EXPECT_TRUE(std::isnan(forecast.ValueAt(TGribField::Pressure, t0, 59.5, -173.5)));    // next to a hole
    EXPECT_TRUE(std::isnan(forecast.ValueAt(TGribField::Pressure, t0, 55, -160)));
}

TEST_F(GribForecastTest, NearAHoleThePointsWithValuesCountAndDirectionsTurnTheShortWay)
{
    TGribMessageFields p;
    p.value = [](double lat, double lon) { return lat == 55 && lon == 5 ? NAN : 100000.0 + lon; };
    TGribMessageFields d = p;
    d.shortName = "mwd";
    d.value = [](double, double lon) { return lon < 5 ? 350.0 : 10.0; };
    ASSERT_EQ(WriteGribFile(Path("f.grb"), {p, d}), "");
    TGribForecast forecast;
    ASSERT_TRUE(forecast.Load(Path("f.grb"))) << forecast.Error();
    const double t = forecast.StartDate();
    // Near the valid corners, from them alone (weights 0.64, 0.16, 0.16 of 0.96); near the hole
    // nothing.
    EXPECT_NEAR(forecast.ValueAt(TGribField::Pressure, t, 54.2, 4.2), (100004 * 0.64 + 100005 * 0.16 + 100004 * 0.16) / 0.96, 0.01);
    EXPECT_TRUE(std::isnan(forecast.ValueAt(TGribField::Pressure, t, 54.8, 4.8)));
    // Half way from 350 to 10 degrees: north, not south.
    const double direction = forecast.ValueAt(TGribField::WaveDirection, t, 55, 4.5);
    EXPECT_NEAR(std::remainder(direction, 360.0), 0, 1e-3) << direction;
    EXPECT_NEAR(forecast.ValueAt(TGribField::WaveDirection, t, 55, 4.25), 355, 0.1);
}

TEST_F(GribForecastTest, RefusedFilesNameTheirReasonInWords)
{
    TGribMessageFields s;
    ASSERT_EQ(WriteGribFile(Path("good.grb"), {s, s}), "");
    const auto size = fs::file_size(Path("good.grb"));
    {
        std::ifstream in(Path("good.grb"), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        std::ofstream(Path("truncated.grb"), std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(size - 40));
        std::ofstream(Path("empty.grb"), std::ios::binary);
        std::ofstream(Path("text.grb"), std::ios::binary) << "<html>404 Not Found</html>";
    }
    TGribMessageFields other;
    other.shortName = "z";  // geopotential: nothing the chart shows
    ASSERT_EQ(WriteGribFile(Path("other.grb"), {other}), "");
    // One component of a wind or current given east and north, its partner missing.
    for (const char* name : {"10u", "10v", "ucurr"}) {
        TGribMessageFields alone;
        alone.shortName = name;
        ASSERT_EQ(WriteGribFile(Path((std::string(name) + ".grb").c_str()), {alone}), "");
    }
    const char* const lacking = "cannot be shown: its wind or current lacks one of its two components.";

    struct Case {
        std::string file;
        TGribLimits limits;
        const char* reason;  // words the reason must hold
    } cases[] = {
        {Path("missing.grb"), {}, "cannot be read"},
        {Path("empty.grb"), {}, "is empty"},
        {Path("text.grb"), {}, "holds no GRIB message"},
        {Path("truncated.grb"), {}, "damaged message (number 2)"},
        {Path("other.grb"), {}, "holds no field the chart shows (pressure, wind, temperature, current, waves or "
                                "precipitation at the surface); it holds z."},
        {GribTestFile("spectral.grb"), {}, "its temperature (2t) lies on spherical harmonics, which holds coefficients"},
        {Path("10u.grb"), {}, lacking},
        {Path("10v.grb"), {}, lacking},
        {Path("ucurr.grb"), {}, lacking},
        {Path("good.grb"), TGribLimits{.maxFileBytes = size - 1}, "is larger than"},
        {Path("good.grb"), TGribLimits{.maxMessages = 1}, "more than the 1 messages"},
        {Path("good.grb"), TGribLimits{.maxPointsPerGrid = 100}, "a grid of 121 points"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TGribForecast forecast;
        EXPECT_FALSE(forecast.Load(c.file, c.limits));
        EXPECT_NE(forecast.Reason().find(c.reason), std::string::npos) << forecast.Reason();
        EXPECT_EQ(forecast.Error(), "The forecast file " + c.file + " " + forecast.Reason());
        EXPECT_TRUE(forecast.Empty());
        EXPECT_EQ(forecast.StartDate(), 0);
    }
    TGribForecast forecast;
    EXPECT_TRUE(forecast.Load(Path("good.grb"))) << forecast.Error();
}

namespace {

// What ecCodes' grib_get said at build time of a point: the nearest grid point (its index,
// position and value) and the values of the four around it.
struct TNearest {
    double lat, lon;
    int64_t index;
    double nearLat, nearLon, nearValue;
    double four[4];
};

std::vector<TNearest> ReadNearest(const std::string& name)
{
    std::vector<TNearest> points;
    std::ifstream in(GribTestFile(name + ".nearest"));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        TNearest p{};
        if (fields >> p.lat >> p.lon >> p.index >> p.nearLat >> p.nearLon >> p.nearValue >> p.four[0] >> p.four[1] >>
            p.four[2] >> p.four[3])
            points.push_back(p);
    }
    return points;
}

double LonDifference(double a, double b) { return std::abs(std::remainder(a - b, 360.0)); }

}  // namespace

TEST(GribGrids, EveryGridTypeGivesEcCodesValueAtItsPointsAndBetweenThem)
{
    struct Case {
        const char* name;
        TGribField field;
    } cases[] = {
        {"lambert", TGribField::Temperature},  {"rotated", TGribField::Pressure},
        {"polar", TGribField::WaveHeight},     {"reduced-gg", TGribField::Temperature},
        {"missing", TGribField::Temperature}, {"mercator-waves", TGribField::WaveHeight},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TGribForecast forecast;
        ASSERT_TRUE(forecast.Load(GribTestFile(std::string(c.name) + ".grb"))) << forecast.Error();
        const TGribStep& step = forecast.Steps(c.field).front();
        const TGribGeometry& grid = *step.grid.geometry;
        const auto points = ReadNearest(c.name);
        ASSERT_GE(points.size(), 2u);
        for (const TNearest& p : points) {
            SCOPED_TRACE(testing::Message() << p.lat << " " << p.lon);
            ASSERT_LT(p.index, grid.Count());
            // ecCodes' nearest point is the reader's point of that index, with its value.
            EXPECT_NEAR(grid.lat[p.index], p.nearLat, 0.006);
            EXPECT_LT(LonDifference(grid.lon[p.index], p.nearLon), 0.006);
            EXPECT_NEAR(step.grid.At(p.index), p.nearValue, 1e-3);
            EXPECT_NEAR(forecast.ValueAt(c.field, step.time, grid.lat[p.index], grid.lon[p.index]), p.nearValue, 1e-3);
            // Between the points: bilinear, so within the four values around.
            const double v = forecast.ValueAt(c.field, step.time, p.lat, p.lon);
            EXPECT_GE(v, *std::min_element(p.four, p.four + 4) - 1e-3);
            EXPECT_LE(v, *std::max_element(p.four, p.four + 4) + 1e-3);
        }
    }
}

TEST(GribGrids, ValuesAreBilinearInTheGridsOwnIndexSpace)
{
    // Each fine file has its coarse twin's projection at half the spacing: its point (a, b) lies at
    // (a/2, b/2) of the coarse grid, whose values are base + di i + dj j. Found within a few
    // thousandths of a cell: the reader sees each cell in a plane of its own, not in the grid's
    // projection, whose formulas it never needs.
    struct Case {
        const char* name;
        TGribField field;
        double base, di, dj, tolerance;
    } cases[] = {
        {"lambert", TGribField::Temperature, 250, 2, 1, 0.005},
        {"rotated", TGribField::Pressure, 100000, 30, 70, 0.2},
        {"polar", TGribField::WaveHeight, 1, 1, 3, 0.01},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TGribForecast coarse, fine;
        ASSERT_TRUE(coarse.Load(GribTestFile(std::string(c.name) + ".grb"))) << coarse.Error();
        ASSERT_TRUE(fine.Load(GribTestFile(std::string(c.name) + "-fine.grb"))) << fine.Error();
        const double time = coarse.StartDate();
        const TGribGeometry& points = *fine.Steps(c.field).front().grid.geometry;
        const int64_t columns = points.RowLength(0);
        int checked = 0;
        for (int64_t k = 0; k < points.Count(); ++k) {
            const double a = static_cast<double>(k % columns) / 2, b = static_cast<double>(k / columns) / 2;
            const double v = coarse.ValueAt(c.field, time, points.lat[k], points.lon[k]);
            ASSERT_NEAR(v, c.base + c.di * a + c.dj * b, c.tolerance) << "at " << a << ", " << b;
            ++checked;
        }
        EXPECT_GT(checked, 500);
        // Beyond the grid's edge: no value.
        EXPECT_TRUE(std::isnan(coarse.ValueAt(c.field, time, 30, -40)));
    }
}

TEST(GribGrids, AReducedGaussianGridJoinsItsRowsAndClosesRoundTheEarth)
{
    const fs::path file = fs::temp_directory_path() / ("reduced-" + std::to_string(::getpid()) + ".grb");
    auto field = [](double lat, double lon) { return 280 + 0.5 * lat + 3 * std::cos(lon * M_PI / 180); };
    ASSERT_EQ(WriteGribSample(file.string(), "reduced_gg_pl_32_grib2", "2t", field), "");
    TGribForecast forecast;
    ASSERT_TRUE(forecast.Load(file.string())) << forecast.Error();
    fs::remove(file);
    const TGribGeometry& grid = *forecast.Steps(TGribField::Temperature).front().grid.geometry;
    EXPECT_FALSE(grid.Plain());
    EXPECT_TRUE(grid.ClosedRows());
    const double time = forecast.StartDate();
    struct Point {
        double lat, lon;
    } points[] = {{0, 0}, {0.7, 0.3}, {45.3, 7.7}, {-33.9, 151.2}, {60.1, 359.6}, {60.1, -0.2}, {-75.2, 181.0}, {80, -100}};
    for (const Point& p : points)
        EXPECT_NEAR(forecast.ValueAt(TGribField::Temperature, time, p.lat, p.lon), field(p.lat, p.lon), 0.02)
            << p.lat << " " << p.lon;
}

TEST(GribGrids, AWindAlongALambertGridsAxesTurnsToEastAndNorth)
{
    // 10 m/s along the grid's x axis everywhere. The cone's meridians lean by sin(55°) of the
    // longitude from the grid's own (5° E): the grid's x axis turns clockwise east of it.
    TGribForecast forecast;
    ASSERT_TRUE(forecast.Load(GribTestFile("lambert.grb"))) << forecast.Error();
    const double time = forecast.StartDate();
    for (double lon : {5.0, 1.0, 9.0}) {
        SCOPED_TRACE(lon);
        const double turn = -std::sin(55 * M_PI / 180) * (lon - 5) * M_PI / 180;
        EXPECT_NEAR(forecast.ValueAt(TGribField::WindU, time, 53.5, lon), 10 * std::cos(turn), 0.02);
        EXPECT_NEAR(forecast.ValueAt(TGribField::WindV, time, 53.5, lon), 10 * std::sin(turn), 0.02);
    }
}

TEST(GribGrids, AFileWithOneForecastTimeHasThatTimeOnly)
{
    TGribForecast forecast;
    ASSERT_TRUE(forecast.Load(GribTestFile("lambert.grb"))) << forecast.Error();
    const double t = OleDate(2026, 12, 17, 6, 0);
    EXPECT_NEAR(forecast.StartDate(), t, 1e-9);
    EXPECT_NEAR(forecast.FinishDate(), t, 1e-9);
    EXPECT_TRUE(std::isfinite(forecast.ValueAt(TGribField::Temperature, t, 53.5, 5)));
    EXPECT_TRUE(std::isnan(forecast.ValueAt(TGribField::Temperature, t + 1.0 / 24, 53.5, 5)));
}

TEST(GribGrids, EveryFieldOfAMessageThatHoldsSeveralIsRead)
{
    // Pressure, then one message holding the wind's u and v along the Lambert grid's axes:
    // 6 m/s along x, 8 along y, which on the grid's own meridian (5° E) are east and north.
    int messages = 0;
    ASSERT_EQ(codes_count_in_filename(nullptr, GribTestFile("nam.grb").c_str(), &messages), 0);
    ASSERT_EQ(messages, 2);
    TGribForecast forecast;
    ASSERT_TRUE(forecast.Load(GribTestFile("nam.grb"))) << forecast.Error();
    const double time = forecast.StartDate();
    ASSERT_TRUE(forecast.Has(TGribField::WindU));
    ASSERT_TRUE(forecast.Has(TGribField::WindV));
    EXPECT_TRUE(forecast.Has(TGribField::Pressure));
    EXPECT_NEAR(forecast.ValueAt(TGribField::WindU, time, 53.5, 5), 6, 0.02);
    EXPECT_NEAR(forecast.ValueAt(TGribField::WindV, time, 53.5, 5), 8, 0.02);
    for (double lon : {1.0, 9.0})
        EXPECT_NEAR(std::hypot(forecast.ValueAt(TGribField::WindU, time, 53.5, lon),
                               forecast.ValueAt(TGribField::WindV, time, 53.5, lon)),
                    10, 0.02)
            << lon;
}

TEST(GribGrids, AReducedGaussianGridIsLinearAlongEachRowThenFromRowToRow)
{
    // Rows of their own lengths: ecCodes' four points around a position are two on each row,
    // whose columns have nothing to do with each other. A field that changes fast along the rows
    // shows a cell skewed between them.
    const fs::path file = fs::temp_directory_path() / ("reduced-rows-" + std::to_string(::getpid()) + ".grb");
    auto field = [](double lat, double lon) { return 280 + 0.5 * lat + 8 * std::sin(5 * lon * M_PI / 180); };
    ASSERT_EQ(WriteGribSample(file.string(), "reduced_gg_pl_32_grib2", "2t", field), "");
    TGribForecast forecast;
    ASSERT_TRUE(forecast.Load(file.string())) << forecast.Error();

    codes_handle* h = nullptr;
    if (FILE* in = std::fopen(file.string().c_str(), "rb")) {
        int err = 0;
        h = codes_handle_new_from_file(nullptr, in, PRODUCT_GRIB, &err);
        std::fclose(in);
    }
    fs::remove(file);
    ASSERT_NE(h, nullptr);
    struct Point {
        double lat, lon;
    } points[] = {{50.1, -4.3}, {0.7, 0.3}, {45.3, 7.7}, {-33.9, 151.2}, {60.1, 359.6}, {-12.4, -179.9}, {71.0, 42.0}, {80, -100}, {-84.1, 45}};
    for (const Point& p : points) {
        SCOPED_TRACE(testing::Message() << p.lat << " " << p.lon);
        double lats[4], lons[4], values[4], distances[4];
        int indexes[4];
        size_t found = 4;
        int err = 0;
        codes_nearest* nearest = codes_grib_nearest_new(h, &err);
        ASSERT_NE(nearest, nullptr);
        err = codes_grib_nearest_find(nearest, h, p.lat, p.lon, 0, lats, lons, values, distances, indexes, &found);
        codes_grib_nearest_delete(nearest);
        ASSERT_EQ(err, 0);
        ASSERT_EQ(found, 4u);
        // ecCodes' own points, two rows of two: linear along each row at the position's
        // longitude, then linear in latitude between the rows.
        double rowLat[2] = {}, rowValue[2] = {};
        int rows = 0;
        std::vector<int> used;
        for (int a = 0; a < 4 && rows < 2; ++a) {
            if (std::find(used.begin(), used.end(), a) != used.end()) continue;
            int b = -1;
            for (int k = a + 1; k < 4; ++k)
                if (std::abs(lats[k] - lats[a]) < 1e-6 && std::find(used.begin(), used.end(), k) == used.end()) b = k;
            ASSERT_GE(b, 0);
            used.insert(used.end(), {a, b});
            const double span = std::remainder(lons[b] - lons[a], 360.0), along = std::remainder(p.lon - lons[a], 360.0);
            rowLat[rows] = lats[a];
            rowValue[rows++] = values[a] + (values[b] - values[a]) * along / span;
        }
        ASSERT_EQ(rows, 2);
        const double expected = rowValue[0] + (rowValue[1] - rowValue[0]) * (p.lat - rowLat[0]) / (rowLat[1] - rowLat[0]);
        EXPECT_NEAR(forecast.ValueAt(TGribField::Temperature, forecast.StartDate(), p.lat, p.lon), expected, 2e-3);
    }
    codes_handle_delete(h);
}

namespace {

uint64_t Octets(const std::string& file, size_t at, int n)
{
    uint64_t v = 0;
    for (int k = 0; k < n; ++k) v = v << 8 | static_cast<uint8_t>(file[at + k]);
    return v;
}

void PutOctets(std::string* file, size_t at, int n, uint64_t v)
{
    for (int k = n - 1; k >= 0; --k, v >>= 8) (*file)[at + k] = static_cast<char>(v & 0xFF);
}

// Where the `occurrence`-th section of a number (from 0) begins in a GRIB 2 file, and the
// message holding it; npos when there is none.
std::pair<size_t, size_t> FindSection(const std::string& file, int number, int occurrence)
{
    for (size_t message = file.find("GRIB"); message != std::string::npos; message = file.find("GRIB", message + 1)) {
        const size_t end = message + Octets(file, message + 8, 8) - 4;
        for (size_t at = message + 16; at + 5 <= end; at += Octets(file, at, 4))
            if (file[at + 4] == number && occurrence-- == 0) return {message, at};
        message = end;
    }
    return {std::string::npos, std::string::npos};
}

// A copy of a GRIB 2 file with one section changed: `bytes` written from its `octet` (from 1), or,
// with no bytes, the section cut to its first `octet` - 1 octets and the lengths made to match.
std::string Damaged(std::string file, int number, int occurrence, size_t octet, const std::vector<uint8_t>& bytes)
{
    const auto [message, at] = FindSection(file, number, occurrence);
    if (at == std::string::npos) return {};
    if (!bytes.empty()) {
        for (size_t k = 0; k < bytes.size(); ++k) file[at + octet - 1 + k] = static_cast<char>(bytes[k]);
        return file;
    }
    const size_t cut = Octets(file, at, 4) - (octet - 1);
    file.erase(at + octet - 1, cut);
    PutOctets(&file, at, 4, octet - 1);
    PutOctets(&file, message + 8, 8, Octets(file, message + 8, 8) - cut);
    return file;
}

// The latitude of a latitude/longitude or Gaussian grid's first point, as its section 3 codes it.
std::vector<uint8_t> FirstLatitude(const std::string& file)
{
    const size_t at = FindSection(file, 3, 0).second;
    if (at == std::string::npos) return {};
    return {file.begin() + static_cast<std::ptrdiff_t>(at + 46), file.begin() + static_cast<std::ptrdiff_t>(at + 50)};
}

std::string Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

TEST_F(GribForecastTest, AGridOrSectionsThatContradictThemselvesAreRefusedBeforeEcCodesRunsOverThem)
{
    const std::string reduced = Bytes(GribTestFile("reduced-gg.grb")), missing = Bytes(GribTestFile("missing.grb")),
                      lambert = Bytes(GribTestFile("lambert.grb")), nam = Bytes(GribTestFile("nam.grb"));
    ASSERT_FALSE(reduced.empty() || missing.empty() || lambert.empty() || nam.empty());
    const auto withLength = [](std::string file, uint64_t length) {
        for (int k = 0; k < 8; ++k) file[8 + static_cast<size_t>(k)] = static_cast<char>(length >> (56 - 8 * k));
        return file;
    };
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
        // ecCodes' file reader copies the header into a buffer of the length given, and allocates
        // any length given.
        {"a message shorter than its own header", withLength(missing, 11),
         "has a damaged message (number 1): its length (11 bytes) is shorter than its own header."},
        {"a message longer than the file", withLength(missing, uint64_t{1} << 45),
         "has a damaged message (number 1): it is longer (35184372088832 bytes) than the rest of the file."},
        {"reduced grid with Ni 0", Damaged(reduced, 3, 0, 31, {0, 0, 0, 0}),
         "has a damaged message 1: its rows have lengths of their own and one length for all (0)."},
        {"Nj 0", Damaged(missing, 3, 0, 35, {0, 0, 0, 0}), "has a damaged message 1: its grid has no rows or no points in a row."},
        {"Lambert grid with Nx 0", Damaged(lambert, 3, 0, 31, {0, 0, 0, 0}),
         "has a damaged message 1: its grid has no rows or no points in a row."},
        {"first and last latitudes equal", Damaged(missing, 3, 0, 56, FirstLatitude(missing)),
         "has a damaged message 1: the first and last rows of its grid lie on one latitude."},
        {"reduced grid, first and last latitudes equal", Damaged(reduced, 3, 0, 56, FirstLatitude(reduced)),
         "has a damaged message 1: the first and last rows of its grid lie on one latitude."},
        {"Gaussian grid with a vast N", Damaged(reduced, 3, 0, 68, {0xb9, 0, 0, 0x20}),
         "has a damaged message 1: its Gaussian grid has 3103784992 latitudes between a pole and the equator."},
        {"Gaussian grid with fewer latitudes than rows", Damaged(reduced, 3, 0, 68, {0, 0, 0, 16}),
         "has a damaged message 1: its Gaussian grid has 16 latitudes between a pole and the equator."},
        // A flag of the grid section set: ecCodes calls the grid "unknown_PLPresent", its iterator
        // still Gaussian.
        {"Gaussian grid under another name with a vast N", Damaged(Damaged(reduced, 3, 0, 55, {0x20}), 3, 0, 68, {0, 0, 0x23, 0x28}),
         "has a damaged message 1: its Gaussian grid has 9000 latitudes between a pole and the equator."},
        {"a first latitude past the pole", Damaged(reduced, 3, 0, 47, {0x52, 0xb6, 0, 0}),
         "has a damaged message 1: a corner of its grid lies at a latitude that cannot be."},
        {"a last longitude past every longitude", Damaged(reduced, 3, 0, 60, {0x52, 0xb6, 0, 0}),
         "has a damaged message 1: a corner of its grid lies at a longitude that cannot be."},
        {"bitmap shorter than the grid", Damaged(missing, 6, 0, 7, {}), "has a damaged message 1: its bitmap is shorter than its grid."},
        {"values packed wider than their section", Damaged(missing, 5, 0, 20, {60}),
         "has a damaged message 1: its packed values are longer than its data section."},
        // The second field of a message holding two.
        {"a field's data longer than its message", Damaged(nam, 7, 2, 1, {0, 0x10, 0, 0}),
         "has a damaged message (number 2): its section 7 does not fit in it."},
        {"a field refers to a bitmap its message does not hold", Damaged(nam, 6, 2, 6, {254}),
         "has a damaged message (number 2): a field of it refers to a bitmap it does not hold."},
        {"a field without its data", Damaged(nam, 5, 2, 5, {7}), "has a damaged message (number 2): its sections are out of order."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.bytes.empty());
        std::ofstream(Path("damaged.grb"), std::ios::binary) << c.bytes;
        TGribForecast forecast;
        EXPECT_FALSE(forecast.Load(Path("damaged.grb")));
        EXPECT_EQ(forecast.Reason(), c.reason);
    }
}

namespace {

// The wind messages of a file, given along the grid's axes or east and north as `alongGrid` says.
std::string WindMessages(const std::string& path, bool alongGrid)
{
    std::string out;
    FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) return out;
    int err = 0;
    while (codes_handle* h = codes_handle_new_from_file(nullptr, in, PRODUCT_GRIB, &err)) {
        char name[32] = {};
        size_t length = sizeof name;
        const void* data = nullptr;
        size_t size = 0;
        if (codes_get_string(h, "shortName", name, &length) == 0 && (std::string(name) == "10u" || std::string(name) == "10v") &&
            codes_set_long(h, "uvRelativeToGrid", alongGrid ? 1 : 0) == 0 && codes_get_message(h, &data, &size) == 0)
            out.append(static_cast<const char*>(data), size);
        codes_handle_delete(h);
    }
    std::fclose(in);
    return out;
}

}  // namespace

TEST_F(GribForecastTest, AWindGivenAgainForItsTimeIsTurnedAsItsLastMessageGivesIt)
{
    // 10 m/s along the Lambert grid's x axis; given east and north instead, 10 m/s towards east.
    const std::string along = WindMessages(GribTestFile("lambert.grb"), true),
                      east = WindMessages(GribTestFile("lambert.grb"), false);
    ASSERT_FALSE(along.empty() || east.empty());
    struct Case {
        const char* name;
        std::string bytes;
        bool turned;
    } cases[] = {
        {"along the grid", along, true},
        {"along the grid twice", along + along, true},
        {"along the grid, then east and north", along + east, false},
        {"east and north, then along the grid", east + along, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(Path("wind.grb"), std::ios::binary) << c.bytes;
        TGribForecast forecast;
        ASSERT_TRUE(forecast.Load(Path("wind.grb"))) << forecast.Error();
        ASSERT_EQ(forecast.Steps(TGribField::WindU).size(), 1u);
        for (double lon : {1.0, 5.0, 9.0}) {
            SCOPED_TRACE(lon);
            const double turn = c.turned ? -std::sin(55 * M_PI / 180) * (lon - 5) * M_PI / 180 : 0;
            EXPECT_NEAR(forecast.ValueAt(TGribField::WindU, forecast.StartDate(), 53.5, lon), 10 * std::cos(turn), 0.02);
            EXPECT_NEAR(forecast.ValueAt(TGribField::WindV, forecast.StartDate(), 53.5, lon), 10 * std::sin(turn), 0.02);
        }
    }
}

// GRIB 1 gives a message's length in three octets, their top bit set over 8 MB. A writer gives a
// message of up to 16 MB its length as it stands, a larger one in units of 120 bytes, marked by a
// section 4 length below 120 (ecCodes' rule; its own writer keeps it).
TEST_F(GribForecastTest, AGrib1MessageOver8MbIsReadByTheLengthItsWriterGaveIt)
{
    struct Case {
        const char* name;
        long bits;   // of each of 1501 x 1501 values
        bool units;  // its length in units of 120 bytes
    } cases[] = {{"13.5 MB, its length as it stands", 48, false}, {"16.9 MB, its length in units of 120", 60, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TGribMessageFields big;
        // Every 0.01°: GRIB 1 gives the spacing in thousandths of a degree.
        big.ni = big.nj = 1501;
        big.south = 45, big.north = 60, big.west = 0, big.east = 15;
        big.bitsPerValue = c.bits;
        big.value = Linear;
        ASSERT_EQ(WriteGribFile(Path("big.grb"), {big}, 1), "");
        const std::string bytes = Bytes(Path("big.grb"));
        ASSERT_GT(bytes.size(), 8u << 20);
        ASSERT_TRUE(Octets(bytes, 4, 3) & 0x800000);
        // Sections 1 and 2, then section 4: the message has no bitmap.
        const size_t section2 = 8 + Octets(bytes, 8, 3), section4 = section2 + Octets(bytes, section2, 3);
        ASSERT_EQ(Octets(bytes, section4, 3) < 120, c.units);
        TGribForecast forecast;
        ASSERT_TRUE(forecast.Load(Path("big.grb"))) << forecast.Error();
        EXPECT_NEAR(forecast.ValueAt(TGribField::Pressure, forecast.StartDate(), 55.5, 4.25), Linear(55.5, 4.25), 0.01);
        // Cut short, it is refused for the length it has.
        std::ofstream(Path("cut.grb"), std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size() - 100));
        EXPECT_FALSE(forecast.Load(Path("cut.grb")));
        EXPECT_EQ(forecast.Reason(), "has a damaged message (number 1): it is longer (" + std::to_string(bytes.size()) +
                                         " bytes) than the rest of the file.");
    }

    // With the top bit set ecCodes reads the sections up to section 4's length to tell, and copies
    // all it has read into the message's buffer: lengths that do not hold are refused before it runs.
    ASSERT_EQ(WriteGribFile(Path("small.grb"), {TGribMessageFields{}}, 1), "");
    const std::string small = Bytes(Path("small.grb"));
    const size_t section2 = 8 + Octets(small, 8, 3), section4 = section2 + Octets(small, section2, 3);
    const auto with = [&](std::vector<std::pair<size_t, uint64_t>> lengths) {
        std::string file = small;
        for (const auto& [at, length] : lengths) PutOctets(&file, at, 3, length);
        return file;
    };
    const uint64_t plain = 0x800000 | small.size();
    struct Damage {
        const char* name;
        std::string bytes;
        const char* reason;
    } damages[] = {
        {"in units, shorter than what ecCodes has read", with({{4, 0x800001}, {section4, 100}}),
         "its length (24 bytes) is shorter than its own header."},
        {"section 1 shorter than its first octets", with({{4, plain}, {8, 4}}), "its section 1 is shorter than its own header."},
        {"section 2 shorter than its length", with({{4, plain}, {section2, 2}}), "its section 2 is shorter than its own length."},
        {"sections past the end of the file", with({{4, plain}, {section2, 0xFFFFFF}}),
         "its sections run past the end of the file."},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        std::ofstream(Path("damaged.grb"), std::ios::binary) << d.bytes;
        TGribForecast forecast;
        EXPECT_FALSE(forecast.Load(Path("damaged.grb")));
        EXPECT_EQ(forecast.Reason(), std::string("has a damaged message (number 1): ") + d.reason);
    }
}
