// When the automatic sounding marks fall due along a track, and how the chosen distance is kept.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/AutoSoundings.h"
#include "core/OwnShipPosition.h"

namespace fs = std::filesystem;

namespace {

GeoPoint Moved(GeoPoint from, double bearingDeg, double nm)
{
    GeoPoint to{};
    DirPosComputation(&from, &to, deg2rad(bearingDeg), nm, 0);
    return to;
}

// Steps of 0.07 Nm along a course: which steps get a mark.
std::vector<int> MarkedSteps(int32_t tenths, int steps, float depth = 12.0f)
{
    const GeoPoint start{deg2nrm(-4.2), deg2nrm(48.3)};
    LastSoundingPos = start;
    std::vector<int> marked;
    for (int i = 1; i <= steps; ++i)
        if (AutoSoundingDue(tenths, Moved(start, 300.0, 0.07 * i), depth, 10)) marked.push_back(i);
    return marked;
}

TEST(AutoSoundings, MarksFallDueAtTheChosenDistanceFromTheLastMark)
{
    // 0.5 Nm: the 8th step (0.56 Nm) is the first at or beyond it; the distance then counts anew.
    EXPECT_EQ(MarkedSteps(5, 30), (std::vector<int>{8, 16, 24}));
    EXPECT_EQ(MarkedSteps(10, 30), (std::vector<int>{15, 30}));
    EXPECT_EQ(MarkedSteps(0, 30), std::vector<int>{});
    EXPECT_EQ(MarkedSteps(5, 30, 0.9f), std::vector<int>{});
}

TEST(AutoSoundings, TheChoiceIsKeptInTheSettingsFileAndAnOddValueIsOff)
{
    char pattern[] = "/tmp/marivo-soundings-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path folder = pattern;
    const fs::path ini = folder / "MarivoV3.ini";
    std::ofstream(ini, std::ios::binary) << "[OwnShip]\r\nLength=45\r\n";
    AutoSoundingTenths = 15;
    WriteAutoSoundingSetting(ini);
    AutoSoundingTenths = 0;
    ReadAutoSoundingSetting(ini);
    EXPECT_EQ(AutoSoundingTenths, 15);
    std::ifstream in(ini, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "[OwnShip]\r\nLength=45\r\n\r\n[Soundings]\r\nAutosave=15\r\n");

    for (const char* value : {"101", "-1", "0.5", ""}) {
        std::ofstream(ini, std::ios::binary) << "[Soundings]\r\nAutosave=" << value << "\r\n";
        AutoSoundingTenths = 15;
        ReadAutoSoundingSetting(ini);
        EXPECT_EQ(AutoSoundingTenths, 0) << '"' << value << '"';
    }
    fs::remove_all(folder);
}

}  // namespace
