// What the log and replay tests share: a fresh log and replay folder, the program clock set to a
// local date and time, and file contents as bytes.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/ProgramClock.h"
#include "core/StartupState.h"
#include "navinput/tests/NavStartState.h"

class RecordingFolders : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        std::string pattern = (std::filesystem::temp_directory_path() / "marivo-rec-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        LogFolder = root / "Log";
        ReplayFolder = root / "Replay";
        std::filesystem::create_directories(LogFolder);
        std::filesystem::create_directories(ReplayFolder);
        ChartReady = 1;
    }
    void TearDown() override
    {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
        RestoreNavStartState();
    }

    // The program clock at a local time (the tests run in UTC unless they set TZ themselves).
    static void SetClockTo(int year, int month, int day, int hour, int minute, int second = 0)
    {
        std::tm t{};
        t.tm_year = year - 1900;
        t.tm_mon = month - 1;
        t.tm_mday = day;
        t.tm_hour = hour;
        t.tm_min = minute;
        t.tm_sec = second;
        t.tm_isdst = -1;
        SetClockTo(std::mktime(&t));
    }
    static void SetClockTo(std::time_t now)
    {
        NowSeconds = now;
        localtime_r(&now, &LocalTime);
        LocalYear2 = LocalTime.tm_year % 100;
    }

    static std::string Read(const std::filesystem::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static void Write(const std::filesystem::path& file, const std::string& bytes)
    {
        std::ofstream(file, std::ios::binary) << bytes;
    }

    std::filesystem::path root;
};
