// The sensor marks on the hull diagram and the radar calibration values from the sensor dialog.
#include <gtest/gtest.h>

#include "core/SetupImage.h"
#include "navinput/ShipDiagram.h"

TEST(ShipDiagram, MarksStandWhereTheSensorsSitOnTheHull)
{
    TSetupParams p{};
    p.ShipLength = 50;
    p.ShipBeam = 10;
    p.GpsBow = 10;
    p.GpsStbd = 5;
    p.ConningBow = 25;
    p.DepthBow = 49;
    p.RadarBow = 0;
    p.RadarStbd = 10;
    const auto m = ShipMarkCentres(p);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->gps, (TMarkCentre{29, 29}));
    EXPECT_EQ(m->conning, (TMarkCentre{29, 72}));  // 145 * 25 / 50 = 72.5, truncated
    EXPECT_EQ(m->depth, (TMarkCentre{29, 142}));
    EXPECT_EQ(m->radar, (TMarkCentre{0, 0}));       // at the bow, on the port side
}

TEST(ShipDiagram, AHullWithoutLengthOrBeamGetsNoMarks)
{
    for (const auto& [length, beam] : {std::pair{0, 10}, std::pair{50, 0}, std::pair{-3, 10}, std::pair{50, -1}}) {
        TSetupParams p{};
        p.ShipLength = static_cast<int16_t>(length);
        p.ShipBeam = static_cast<int16_t>(beam);
        p.GpsBow = 10;
        p.GpsStbd = 5;
        EXPECT_FALSE(ShipMarkCentres(p)) << length << " x " << beam;
    }
}

TEST(ShipDiagram, RadarCalibrationEditsAreReadAsTheSaveTakesThem)
{
    struct Case {
        const char *strobe, *distance, *azimuth;
        int s, d, a;
        bool strobeZero, distanceZero;
    };
    const Case cases[] = {
        {"3", "5", "12", 3, 0, 12, false, true},    // a strobe delay excludes the distance correction
        {"-2", "5", "0", 0, 5, 0, true, false},      // a negative delay is 0, the distance then counts
        {"0", "-4", "x", 0, 0, 0, false, true},
        {"2.9", "", "-10", 2, 0, -10, false, true},  // fractions truncated; azimuth -10 is passed on
        {"", "7.8", "  359deg", 0, 7, 359, false, false},
        {"abc", "1e99", "99999999999999", 0, 2147483647, 2147483647, false, false},
    };
    for (const Case& c : cases) {
        const TRpEditValues v = ReadRpEdits(c.strobe, c.distance, c.azimuth);
        EXPECT_EQ(v.strobe, c.s) << c.strobe;
        EXPECT_EQ(v.distance, c.d) << c.distance;
        EXPECT_EQ(v.azimuth, c.a) << c.azimuth;
        EXPECT_EQ(v.strobeShowsZero, c.strobeZero) << c.strobe;
        EXPECT_EQ(v.distanceShowsZero, c.distanceZero) << c.distance;
    }
}
