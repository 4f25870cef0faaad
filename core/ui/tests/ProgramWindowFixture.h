// The main window and its dialogs as the program makes them (its own TProgramWindows), in a
// program folder of the test's own with the run folder's data, after the first tick (the start-up)
// has run.
#pragma once

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "core/StartupState.h"
#include "core/ui/ProgramWindows.h"
#include "core/ui/tests/ProgramProcess.h"
#include "core/ui/tests/UiTestSupport.h"
#include "userdata/UserDatabase.h"

class ProgramWindowFixture : public ::testing::Test {
protected:
    explicit ProgramWindowFixture(const std::string& tag) : folder(tag) {}

    // Starts the program with `startup` after "[Control] SetClock=0" in its "Startup.ini".
    void StartProgram(const std::string& startup = {})
    {
        TestApplication();
        folder.LinkRunData();
        folder.Write("Startup.ini", "[Control]\r\nSetClock=0\r\n" + startup);
        ::setenv("MARIVO_SHLINK_NAME", folder.LinkName("shlink").c_str(), 1);
        ::setenv("MARIVO_NAVPUB_NAME", folder.LinkName("navpub").c_str(), 1);
        ::setenv("MARIVO_PLCLINK_NAME", folder.LinkName("plclink").c_str(), 1);
        // The start-up takes the current folder as the program folder; until it has run, none is
        // named, as in a program that starts.
        ProgramFolder.clear();
        kept = std::filesystem::current_path();
        std::filesystem::current_path(folder.Folder());
        windows = std::make_unique<TProgramWindows>();
        windows->Start();
        ASSERT_TRUE(RunUntil([] { return ChartReady == 1 && StartupPending == 1; })) << "the first tick did not end";
        ASSERT_EQ(FatalError, 0);
    }
    void TearDown() override
    {
        windows.reset();
        CloseUserDatabase();
        OpenDataFolder = 0;
        ChartReady = 0;
        StartupPending = 0;
        std::error_code ec;
        std::filesystem::current_path(kept, ec);
    }

    // Runs the event loop until `done` holds; false after 20 s.
    static bool RunUntil(const std::function<bool()>& done)
    {
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (done() || FatalError) loop.quit();
        });
        poll.start(20);
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        loop.exec();
        return done();
    }

    TForm1& Form() { return windows->Form(); }

    ProgramProcess folder;
    std::filesystem::path kept;
    std::unique_ptr<TProgramWindows> windows;
};
