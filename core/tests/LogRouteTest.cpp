// A day's own-ship log followed as a route: the lines the log writer makes come back as waypoints;
// lines that are not whole position lines are skipped.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/LogRoute.h"
#include "core/ProgramClock.h"
#include "core/StartupState.h"
#include "navinput/Logs.h"
#include "navinput/NavRecord.h"
#include "navinput/NmeaParser.h"
#include "userdata/WaypointTable.h"

namespace fs = std::filesystem;

namespace {

// Points the global LogFolder at a fresh temporary directory, so the log writer and the reader
// meet there and not in real logs. The waypoint table and the start request are globals too and
// are reset before each test.
class LogRoute : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X's in place, so the string must be writable, and afterwards it
        // holds the name of the folder created.
        std::string pattern = (fs::temp_directory_path() / "marivo-logroute-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        LogFolder = pattern;
        ClearWaypointTable();
        RouteStartRequest = 0;
    }
    void TearDown() override
    {
        // The error_code form keeps a failed clean-up from throwing out of TearDown.
        std::error_code ec;
        fs::remove_all(LogFolder, ec);
    }
    fs::path Log(const std::string& text) const
    {
        const fs::path file = LogFolder / "150312.txt";
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the path is returned. Binary mode keeps the \r\n as given.
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }
};

TEST_F(LogRoute, TheLogLineOfAFixBecomesAWaypoint)
{
    // The literals are split after \xB0 because a hex escape swallows the hex digits that follow
    // it; "\xB005" would be read as one escape.
    const auto w = LogLineToWaypoint("150312 1430  59\xB0" "05.123'N 010\xB0" "38.456'E   6.2 kt  123.4\xB0\r\n");
    ASSERT_TRUE(w.has_value());
    EXPECT_EQ(w->Text, "150312-1430");
    // Degrees and minutes are joined as 59 + 5.123 / 60 = 59.08538 degrees.
    EXPECT_NEAR(nrm2deg(w->Pos.y), 59 + 5.123 / 60, 1e-6);
    EXPECT_NEAR(nrm2deg(w->Pos.x), 10 + 38.456 / 60, 1e-6);
    EXPECT_FLOAT_EQ(w->LegCourse, 123.4f);
    // Speed is held in tenths of a knot: 6.2 kt becomes 62.
    EXPECT_EQ(w->Speed, 62);
    EXPECT_EQ(w->Direction, 1);
}

TEST_F(LogRoute, LinesThatAreNoPositionLinesAreSkipped)
{
    struct Case {
        const char* what;
        std::string line;
        bool taken;
    };
    // The first row is taken without a line ending and is used again below for the signs, so it
    // must stay first. Zero degrees in both coordinates is refused even with 30 minutes in each,
    // and zero latitude is refused beside a good longitude.
    const Case cases[] = {
        {"south and west", "150312 1430  33\xB0" "51.500'S 151\xB0" "12.250'W  12.0 kt  005.0\xB0", true},
        {"latitude zero", "150312 1430  00\xB0" "00.000'N 010\xB0" "00.000'E   1.0 kt  005.0\xB0", false},
        {"both degrees zero", "150312 1430  00\xB0" "30.000'N 000\xB0" "30.000'E   1.0 kt  005.0\xB0", false},
        {"beyond 85 degrees", "150312 1430  86\xB0" "00.000'N 010\xB0" "00.000'E   1.0 kt  005.0\xB0", false},
        {"beyond 180 degrees", "150312 1430  59\xB0" "00.000'N 190\xB0" "00.000'E   1.0 kt  005.0\xB0", false},
        {"cut after the latitude", "150312 1430  59\xB0" "05.123'N 010", false},
        {"cut inside the speed", "150312 1430  59\xB0" "05.123'N 010\xB0" "38.456'E   6", false},
        {"no course", "150312 1430  59\xB0" "05.123'N 010\xB0" "38.456'E   6.2 kt", false},
        {"letters for minutes", "150312 1430  59\xB0" "xx.123'N 010\xB0" "38.456'E   6.2 kt  123.4\xB0", false},
        {"header", "Ship  Lat.          Lon.", false},
        {"empty", "", false},
    };
    for (const auto& c : cases) EXPECT_EQ(LogLineToWaypoint(c.line).has_value(), c.taken) << c.what;
    const auto sw = LogLineToWaypoint(cases[0].line);
    ASSERT_TRUE(sw.has_value());
    // Hemisphere letters become signs: south and west are negative.
    EXPECT_LT(sw->Pos.y, 0);
    EXPECT_LT(sw->Pos.x, 0);
}

TEST_F(LogRoute, ADayWrittenByTheLogComesBackAsTheTemporaryRoute)
{
    // The writer's own lines, a minute apart, with a stranger line between them.
    LocalTime = {};
    // tm_year counts from 1900 and tm_mon from 0, so 115 and 2 mean March 2015. OwnShipLogPath
    // takes the two-digit year and a month counted from 1, hence (15, 3, 12).
    LocalTime.tm_year = 115;
    LocalTime.tm_mon = 2;
    LocalTime.tm_mday = 12;
    LocalYear2 = 15;
    TargetsEnabled = 1;
    for (int i = 0; i < 3; ++i) {
        LocalTime.tm_hour = 14;
        LocalTime.tm_min = 30 + i;
        // Steps of one minute of latitude and a tenth of a minute of longitude fit the log's three
        // decimals, so nothing is lost on the way through the text.
        NavRecord.Latitude = 59.0 + i / 60.0;
        NavRecord.Longitude = -(4.0 + i / 600.0);
        NavRecord.Sog = 6.0f + i;
        OwnHeading = 10.0f * i;
        WriteOwnShipLog();
        // Appended after the writer has returned from its first line, which puts the stranger
        // between the first and second fixes.
        if (i == 0) std::ofstream(OwnShipLogPath(15, 3, 12), std::ios::app | std::ios::binary) << "Engine room check\r\n";
    }
    // Four lines are in the file, and the count covers only the three that became waypoints.
    ASSERT_EQ(ReadLogAsRoute(OwnShipLogPath(15, 3, 12)), 3);
    EXPECT_EQ(WaypointCount, 3);
    EXPECT_EQ(RouteId, kTemporaryRouteId);
    EXPECT_EQ(RouteStartRequest, 1);
    EXPECT_EQ(WaypointTable[2].Text, "150312-1432");
    EXPECT_NEAR(nrm2deg(WaypointTable[2].Pos.y), 59.0 + 2 / 60.0, 1e-6);
    EXPECT_NEAR(nrm2deg(WaypointTable[2].Pos.x), -(4.0 + 2 / 600.0), 1e-6);
    // The second fix ran at 6 + 1 = 7 knots, stored as 70 tenths.
    EXPECT_EQ(WaypointTable[1].Speed, 70);
    EXPECT_FLOAT_EQ(WaypointTable[2].LegCourse, 20.0f);
}

TEST_F(LogRoute, AtMostFiveHundredWaypointsAndAMissingLogGivesNone)
{
    std::string day;
    // The lines are identical, so reaching the limit also shows that repeated positions are not
    // merged.
    for (int i = 0; i < 600; ++i)
        day += "150312 1430  59\xB0" "05.123'N 010\xB0" "38.456'E   6.2 kt  123.4\xB0\r\n";
    // A line far beyond the reader's length is no line at all, and neither is its rest.
    day += std::string(300, '9') + "\xB0" "\r\n";
    ASSERT_EQ(ReadLogAsRoute(Log(day)), 500);
    EXPECT_EQ(WaypointCount, 500);

    // A missing file still empties the table: the 500 waypoints of the read before must be gone.
    EXPECT_EQ(ReadLogAsRoute(LogFolder / "990101.txt"), 0);
    EXPECT_EQ(WaypointCount, 0);
    EXPECT_EQ(RouteId, kTemporaryRouteId);
}

}  // namespace
