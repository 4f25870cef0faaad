// The chart program as a real process, watched through the place-name link: every render hands the
// chart's extent to the place-name program, so a test standing in for that program sees where the
// chart is. The chart opens where the ship was last recorded, and an Exit keeps the chart's centre
// for a settings image that holds no position.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>

#include "core/SetupImage.h"
#include "core/ui/tests/ProgramProcess.h"
#include "platform/geodesy/cmgbase.h"
#include "platform/links/PlcLink.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The latitude halfway between two on the chart's (Mercator) picture.
double MercatorMiddle(double northDeg, double southDeg)
{
    const auto y = [](double lat) { return std::asinh(std::tan(lat * M_PI / 180.0)); };
    return std::atan(std::sinh((y(northDeg) + y(southDeg)) / 2.0)) * 180.0 / M_PI;
}

struct LonLatDeg {
    double lon = 0.0, lat = 0.0;
};

class ProgramChartStart : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("MARIVO_PLCLINK_NAME", program.LinkName("plclink").c_str(), 1);
        placeNames = PlcLink::CreateForTest();
        ASSERT_NE(placeNames, nullptr);
    }
    void TearDown() override
    {
        placeNames.reset();
        PlcLink::Unlink();
        ::unsetenv("MARIVO_PLCLINK_NAME");
    }

    // A settings image of the designed values whose last recorded position is `at` (none: empty).
    void WriteImage(std::optional<LonLatDeg> at) const
    {
        SetSetupDefaults();
        if (at) {
            SetupImage.CurrentTrackRing[0].Position = {deg2nrm(at->lon), deg2nrm(at->lat)};
            SetupImage.Params.CurrentTrackNext = 1;
        }
        ASSERT_TRUE(WriteSetupImageFile(program.Folder()));
    }

    // The middle of the chart the program last rendered, once it has rendered one.
    std::optional<LonLatDeg> ShownCentre(std::chrono::seconds limit = 30s) const
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            int32_t north = 0, south = 0, west = 0, east = 0, scale = 0;
            if (placeNames->GetLimit(north, south, west, east, scale) > 0)
                return LonLatDeg{(west + east) / 2.0 / 600000.0, MercatorMiddle(north / 600000.0, south / 600000.0)};
            std::this_thread::sleep_for(100ms);
        }
        return std::nullopt;
    }

    ProgramProcess program{"chartstart"};
    std::unique_ptr<PlcLink> placeNames;
};

}  // namespace

TEST_F(ProgramChartStart, TheChartOpensWhereTheShipWasLastRecorded)
{
    WriteImage(LonLatDeg{12.0, 55.0});
    const pid_t pid = program.Start({"/NOSPLASH"});
    ASSERT_GT(pid, 0);
    const std::optional<LonLatDeg> centre = ShownCentre();
    ASSERT_TRUE(centre) << "no chart rendered";
    EXPECT_NEAR(centre->lon, 12.0, 0.1);
    EXPECT_NEAR(centre->lat, 55.0, 0.1);  // a world chart: its middle by a spherical Mercator
    ::kill(pid, SIGTERM);
    EXPECT_EQ(program.WaitExit(pid, 10s), 0);
}

TEST_F(ProgramChartStart, WithoutARecordedPositionExitKeepsTheChartCentreForTheNextStart)
{
    WriteImage(std::nullopt);
    const pid_t pid = program.Start({"/NOSPLASH"});
    ASSERT_GT(pid, 0);
    const std::optional<LonLatDeg> centre = ShownCentre();
    ASSERT_TRUE(centre) << "no chart rendered";
    ::kill(pid, SIGTERM);
    ASSERT_EQ(program.WaitExit(pid, 10s), 0);

    ASSERT_TRUE(ReadSetupImageFile(program.Folder()));
    const GeoPoint kept = LastTrackPoint().Position;
    EXPECT_NEAR(nrm2deg(kept.x), centre->lon, 0.1);
    EXPECT_NEAR(nrm2deg(kept.y), centre->lat, 0.1);
}
