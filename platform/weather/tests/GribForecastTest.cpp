// The forecast file reader on GRIB files made from ecCodes' templates with known values.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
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

TEST_F(GribForecastTest, MissingValuesAndGridsAcrossTheDateLine)
{
    TGribMessageFields s;
    s.west = 170;
    s.east = 190;  // across 180°, written as 170..190
    s.ni = 21;
    s.value = [](double lat, double lon) { return lat > 58.5 && lon > 185 ? NAN : 1000.0 + lon; };
    ASSERT_EQ(WriteGribFile(Path("f.grb"), {s}), "");
    TGribForecast forecast;
    ASSERT_TRUE(forecast.Load(Path("f.grb"))) << forecast.Error();
    const double t0 = OleDate(2026, 12, 17, 0, 0);
    EXPECT_NEAR(forecast.ValueAt(TGribField::Pressure, t0, 55, 179.5), 1179.5, 0.01);
    EXPECT_NEAR(forecast.ValueAt(TGribField::Pressure, t0, 55, -179.5), 1180.5, 0.01);  // 180.5 east
    EXPECT_TRUE(std::isnan(forecast.ValueAt(TGribField::Pressure, t0, 59.5, -173.5)));    // next to a hole
    EXPECT_TRUE(std::isnan(forecast.ValueAt(TGribField::Pressure, t0, 55, -160)));
}

TEST_F(GribForecastTest, DamagedOrUselessFilesAreRefusedWithAReason)
{
    TGribMessageFields s;
    ASSERT_EQ(WriteGribFile(Path("good.grb"), {s, s}), "");
    const auto size = fs::file_size(Path("good.grb"));
    {
        std::ifstream in(Path("good.grb"), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        std::ofstream(Path("truncated.grb"), std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(size - 40));
        std::string broken = bytes;
        broken[broken.size() / 4 + 8] ^= 0x7F;  // inside the first message's sections
        std::ofstream(Path("empty.grb"), std::ios::binary);
        std::ofstream(Path("text.grb"), std::ios::binary) << "<html>404 Not Found</html>";
    }
    TGribMessageFields other;
    other.shortName = "z";  // geopotential: nothing the chart shows
    ASSERT_EQ(WriteGribFile(Path("other.grb"), {other}), "");

    struct Case {
        const char* file;
        TGribLimits limits;
    } cases[] = {
        {"missing.grb", {}},
        {"empty.grb", {}},
        {"text.grb", {}},
        {"truncated.grb", {}},
        {"other.grb", {}},
        {"good.grb", TGribLimits{.maxFileBytes = size - 1}},
        {"good.grb", TGribLimits{.maxMessages = 1}},
        {"good.grb", TGribLimits{.maxPointsPerGrid = 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TGribForecast forecast;
        EXPECT_FALSE(forecast.Load(Path(c.file), c.limits));
        EXPECT_FALSE(forecast.Error().empty());
        EXPECT_TRUE(forecast.Empty());
        EXPECT_EQ(forecast.StartDate(), 0);
    }
    TGribForecast forecast;
    EXPECT_TRUE(forecast.Load(Path("good.grb"))) << forecast.Error();
}
