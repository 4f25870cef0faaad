// What the log and replay tests share: a fresh log and replay folder, the program clock set to a
// local date and time, and file contents as bytes.
#pragma once

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/ProgramClock.h"
#include "core/StartupState.h"
#include "navinput/Logs.h"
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
        ResetRecordingFailures();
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

    // Runs body in a child process on a disk about to be full: no file can grow beyond `room` more
    // bytes than `file` holds now, so a write that goes further is cut short and then fails.
    // Returns what body returns (-1 when the child did not end normally).
    static int WithRoomFor(const std::filesystem::path& file, uintmax_t room, const std::function<int()>& body)
    {
        std::error_code ec;
        const uintmax_t size = std::filesystem::exists(file, ec) ? std::filesystem::file_size(file, ec) : 0;
        const pid_t child = ::fork();
        if (child == 0) {
            std::signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead of ending the process
            const rlimit limit{static_cast<rlim_t>(size + room), static_cast<rlim_t>(size + room)};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(255);
            ::_exit(body());
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::filesystem::path root;
};

// What keeps a log or replay file from being written. The tests run as the superuser, who writes
// into read-only folders, so a file standing where the folder should be takes that part.
struct RecordingObstacle {
    const char* what;
    std::function<void(const std::filesystem::path& file)> block;
    std::function<void(const std::filesystem::path& file)> clear;
    int error;
};

inline const RecordingObstacle kRecordingObstacles[] = {
    {"the disk is full",
     [](const std::filesystem::path& f) {
         std::filesystem::remove(f);
         std::filesystem::create_symlink("/dev/full", f);
     },
     [](const std::filesystem::path& f) { std::filesystem::remove(f); }, ENOSPC},
    {"the folder cannot be written",
     [](const std::filesystem::path& f) {
         std::filesystem::rename(f.parent_path(), f.parent_path().string() + ".kept");
         std::ofstream(f.parent_path()) << "in the way";
     },
     [](const std::filesystem::path& f) {
         std::filesystem::remove(f.parent_path());
         std::filesystem::rename(f.parent_path().string() + ".kept", f.parent_path());
     },
     ENOTDIR},
};
