// The port monitor's rows and its capture file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "navinput/PortMonitor.h"

namespace {

std::string Read(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::filesystem::path TempFile(const char* name)
{
    return std::filesystem::temp_directory_path() / (std::string(name) + "-" + std::to_string(::getpid()) + ".txt");
}

}  // namespace

TEST(PortMonitorRows, SixteenTypesFillFourteenRowsAndTheLastRowTakesTheLatestOfTheRest)
{
    ClearMonitorHeaders();
    for (int i = 0; i < 16; ++i) {
        char line[40];
        std::snprintf(line, sizeof line, "$GP%03d,1,2,3*00", i);
        const int row = TakeMonitorLine(line);
        EXPECT_EQ(row, i < 14 ? i : 14) << line;
    }
    EXPECT_STREQ(MonitorHeaders[0], "$GP000");
    EXPECT_STREQ(MonitorHeaders[13], "$GP013");
    EXPECT_STREQ(MonitorHeaders[14], "$GP015");
    // A type seen before goes back to its own row; one of the fourteen is never pushed out.
    EXPECT_EQ(TakeMonitorLine("$GP005,again"), 5);
    EXPECT_EQ(TakeMonitorLine("$GP014,back"), 14);
}

TEST(PortMonitorRows, ShortAndEmptyLinesKeepTheirOwnRows)
{
    ClearMonitorHeaders();
    EXPECT_EQ(TakeMonitorLine("$GPGGA,1"), 0);
    EXPECT_EQ(TakeMonitorLine("$T1"), 1);
    EXPECT_EQ(TakeMonitorLine("$T1"), 1);
    // An empty line has an empty type: it takes the first empty row and leaves it empty.
    EXPECT_EQ(TakeMonitorLine(""), 2);
    EXPECT_EQ(TakeMonitorLine("$GPGGA,2"), 0);
    EXPECT_EQ(MonitorRowFor("!AIVDM,1"), 2);
}

TEST(PortMonitorCapture, LinesEndInCrLfAndTheFileIsCompleteAfterItsOwnerEnds)
{
    const auto path = TempFile("monitor-capture");
    {
        MonitorCaptureFile file;
        ASSERT_TRUE(file.Create(path));
        std::tm t{};
        t.tm_year = 125, t.tm_mon = 11, t.tm_mday = 17, t.tm_wday = 3, t.tm_hour = 9, t.tm_min = 5, t.tm_sec = 7;
        WriteMonitorFileHeader(file, 4711, 12, t);
        file.WriteLine("$GPGGA,123519,4807.038,N*47");
    }  // no explicit close: the owner's end closes it
    EXPECT_EQ(Read(path), "\r\nMarivo #4711,  COM 13,  Wednesday, 17 December 2025  09:05:07\r\n"
                          "$GPGGA,123519,4807.038,N*47\r\n");
    std::filesystem::remove(path);
}

TEST(PortMonitorCapture, CreatingOverwritesAndAFolderThatIsNoFileIsRefused)
{
    const auto path = TempFile("monitor-overwrite");
    std::ofstream(path) << "old text that must go";
    MonitorCaptureFile file;
    ASSERT_TRUE(file.Create(path));
    file.WriteLine("new");
    file.Close();
    file.WriteLine("after close");  // nothing, and no crash
    EXPECT_EQ(Read(path), "new\r\n");
    std::filesystem::remove(path);

    EXPECT_FALSE(file.Create(std::filesystem::temp_directory_path()));
    EXPECT_FALSE(file.IsOpen());
}
