// The settings of a fresh installation: the image the build ships, and what the load makes of it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "core/SetupDefaults.h"
#include "core/SetupImage.h"
#include "core/SetupIni.h"
#include "core/StartupState.h"

namespace fs = std::filesystem;

TEST(SetupDefaults, TheShippedImageIsTheDesignedOne)
{
    const fs::path shipped = fs::path(MARIVO_RUN_DIR) / "data" / "dta.res";
    std::ifstream in(shipped, std::ios::binary);
    ASSERT_TRUE(in) << shipped;
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    const SetupImageBytes designed = EncodeSetupImage(DesignedSetupImage());
    EXPECT_EQ(bytes, std::vector<uint8_t>(designed.begin(), designed.end()));
}

// No rule of the load may change a default: what the window shows at the first start is what the
// image holds, and the first save writes it back unchanged.
TEST(SetupDefaults, TheLoadRulesKeepEveryDefault)
{
    SetupImage = DesignedSetupImage();
    ReadSetupIni(fs::temp_directory_path() / "marivo-no-such-folder" / "MarivoV3.ini");
    ClampSetupParams();
    EXPECT_EQ(EncodeSetupImage(SetupImage), EncodeSetupImage(DesignedSetupImage()));
}

// The fields a list item or a step stands for follow the chosen item, as the handlers derive them.
TEST(SetupDefaults, DerivedFieldsFollowTheirChoices)
{
    const TSetupParams p = DesignedSetupImage().Params;
    ASSERT_GE(p.AisRangeIndex, 0);
    ASSERT_LT(p.AisRangeIndex, 8);
    EXPECT_EQ(p.AisRange, kAisRangeOfIndex[p.AisRangeIndex]);
    ASSERT_GE(p.AisTrackIndex, 0);
    ASSERT_LT(p.AisTrackIndex, 13);
    EXPECT_EQ(p.AisTrackMinutes, kAisTrailOfIndex[p.AisTrackIndex].Minutes);
    EXPECT_EQ(p.AisTrackExtra, kAisTrailOfIndex[p.AisTrackIndex].Extra);
    ASSERT_GE(p.CpaTimeIndex, 0);
    ASSERT_LT(p.CpaTimeIndex, 5);
    EXPECT_EQ(p.CpaTime, kCpaTimeOfIndex[p.CpaTimeIndex]);
    ASSERT_GE(p.ShallowContourIndex, 1);
    ASSERT_LE(p.ShallowContourIndex, 10);
    EXPECT_EQ(p.ShallowContour, kShallowContourOfPosition[p.ShallowContourIndex - 1]);
    ASSERT_GE(p.DeepContourIndex, 1);
    ASSERT_LE(p.DeepContourIndex, 6);
    EXPECT_EQ(p.DeepContour, kDeepContourOfPosition[p.DeepContourIndex - 1]);
    ASSERT_GE(p.ContourIntervalIndex, 1);
    ASSERT_LE(p.ContourIntervalIndex, 8);
    EXPECT_EQ(p.ContourInterval, kContourIntervalOfPosition[p.ContourIntervalIndex - 1]);
    EXPECT_EQ(p.ReliefDepthFrom, p.ReliefFromIndex * 10);
    EXPECT_EQ(p.ReliefDepthTo, p.ReliefToIndex == kReliefToUnlimited ? 0 : p.ReliefToIndex * 10);
    // The route-deviation alarm keeps the lane shown; "no limit" has no trails.
    EXPECT_TRUE(p.AlarmXte == 0 || p.ShowLane == 1);
    EXPECT_TRUE(p.AisRangeIndex != 7 || p.AisTracks == 0);
    // The alarm relay is only ever on a port whose baud code marks it.
    EXPECT_TRUE(p.AlarmPort == 255 || (p.AlarmPort < 12 && p.PortBaud[p.AlarmPort] == 3));
}

// The ship, the sensors and the GPS antenna inside it, as the sensor dialog allows them.
TEST(SetupDefaults, TheShipFitsTheSensorDialog)
{
    const TSetupParams p = DesignedSetupImage().Params;
    struct Range {
        const char* field;
        int value;
        int low;
        int high;
    };
    const Range ranges[] = {
        {"ShipLength", p.ShipLength, 5, 500},     {"ShipBeam", p.ShipBeam, 2, 200},
        {"ShipDraught", p.ShipDraught, 1, 20},    {"ShipHeight", p.ShipHeight, 1, 100},
        {"ConningBow", p.ConningBow, 1, p.ShipLength}, {"ConningHeight", p.ConningHeight, 1, 100},
        {"GpsBow", p.GpsBow, 1, p.ShipLength},    {"GpsStbd", p.GpsStbd, 0, p.ShipBeam},
        {"DepthBow", p.DepthBow, 1, p.ShipLength}, {"DepthSurf", p.DepthSurf, 0, p.ShipDraught},
        {"RadarBow", p.RadarBow, 1, p.ShipLength}, {"RadarStbd", p.RadarStbd, 0, p.ShipBeam},
    };
    for (const Range& r : ranges) {
        EXPECT_GE(r.value, r.low) << r.field;
        EXPECT_LE(r.value, r.high) << r.field;
    }
}
