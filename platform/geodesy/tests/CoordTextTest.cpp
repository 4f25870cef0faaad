#include "platform/geodesy/cmgbase.h"

#include <gtest/gtest.h>

namespace {

constexpr uint16_t kWestEast = 0x4557;
constexpr uint16_t kSouthNorth = 0x4E53;
constexpr uint32_t kLongitude = 0x80000000u;
constexpr uint32_t kLatitude = 0x40000000u;

double Dms(double d, double m, double s) { return d + m / 60.0 + s / 3600.0; }

struct Text {
    const char* text;
    bool longitude;
};

int Parse(const Text& t, int32_t& out)
{
    return _str2crd(&out, t.text, _apszgpFormat[0], t.longitude ? kWestEast : kSouthNorth,
                    t.longitude ? kLongitude : kLatitude, 3, 90, 60, 100);
}

TEST(_str2crd, ParsesStationTexts)
{
    struct Case {
        Text text;
        double degrees;
    };
    const Case cases[] = {
        {{"60 24 23.674 N", false}, Dms(60, 24, 23.674)},
        {{"005 00 34.392 E", true}, Dms(5, 0, 34.392)},
        {{"001 14 32.660 W", true}, -Dms(1, 14, 32.66)},
        {{"058 31 18.690 N", false}, Dms(58, 31, 18.69)},
        {{"69 08 45 N", false}, Dms(69, 8, 45)},  // no decimals
        {{"  70 23 28 N  ", false}, Dms(70, 23, 28)},
        {{"7 5 3.5S", false}, -Dms(7, 5, 3.5)},  // short fields, letter right after
        {{"12 00 00 w", true}, -12.0},
        {{"90 00 00.000 S", false}, -90.0},
        {{"180 00 00 E", true}, 180.0},
        {{"120 30 00 E", true}, 120.5},  // longitudes are not held to the latitude range
    };
    for (const Case& c : cases) {
        int32_t units = 12345;
        EXPECT_NE(Parse(c.text, units), 0) << c.text.text;
        EXPECT_EQ(units, deg2nrm(c.degrees)) << c.text.text;
    }
    // The samples land where expected on the map.
    int32_t lat = 0;
    ASSERT_NE(Parse({"60 24 23.674 N", false}, lat), 0);
    EXPECT_EQ(lat, 720678525);
}

TEST(_str2crd, RefusesAndLeavesTheResultAlone)
{
    const Text cases[] = {
        {"", false},
        {"   ", false},
        {"N", false},
        {"abc", false},
        {"60 24 23.674", false},     // no letter
        {"60 24 N", false},          // missing seconds
        {"60 24 23.674 E", false},   // a longitude letter for a latitude
        {"005 00 34.392 N", true},
        {"60 24 23.674 N x", false}, // trailing text
        {"60 24 23.674 NN", false},
        {"-60 24 23.674 N", false},  // hemisphere by letter only
        {"+60 24 23.674 N", false},
        {"1000 00 00 E", true},      // four digits of degrees
        {"60 024 00 N", false},      // three digits of minutes
        {"91 00 00 N", false},       // beyond the latitude range
        {"90 00 00.001 N", false},
        {"181 00 00 E", true},       // beyond the longitude range
        {"180 00 01 W", true},
        {"60 60 00 N", false},       // minutes and seconds below 60
        {"60 24 60 N", false},
        {"60 24 23.674 Q", false},    // not a hemisphere letter
        {"60 24 23. N", false},      // a point without decimals
        {"60 24.5 23 N", false},     // decimals only in the last field
        {"60.5 24 23 N", false},
        {"60,24,23 N", false},
    };
    for (const Text& t : cases) {
        int32_t units = 12345;
        EXPECT_EQ(Parse(t, units), 0) << t.text;
        EXPECT_EQ(units, 12345) << t.text;
    }
    int32_t units = 12345;
    EXPECT_EQ(_str2crd(&units, nullptr, _apszgpFormat[0], kSouthNorth, kLatitude, 3, 90, 60, 100), 0);
    EXPECT_EQ(_str2crd(nullptr, "60 24 23 N", _apszgpFormat[0], kSouthNorth, kLatitude, 3, 90, 60, 100), 0);
    EXPECT_EQ(units, 12345);
}

TEST(_str2crd, FewerFieldsPutTheDecimalsOnTheLast)
{
    int32_t units = 0;
    EXPECT_NE(_str2crd(&units, "60 24.5 N", _apszgpFormat[0], kSouthNorth, kLatitude, 2, 90, 60, 100), 0);
    EXPECT_EQ(units, deg2nrm(60 + 24.5 / 60));
    EXPECT_NE(_str2crd(&units, "12.25 W", _apszgpFormat[0], kWestEast, kLongitude, 1, 90, 60, 100), 0);
    EXPECT_EQ(units, deg2nrm(-12.25));
    EXPECT_EQ(_str2crd(&units, "60 24 23 N", _apszgpFormat[0], kSouthNorth, kLatitude, 4, 90, 60, 100), 0);
}

}  // namespace
