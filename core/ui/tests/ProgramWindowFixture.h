// The main window and its dialogs as the program makes them (its own TProgramWindows), in a
// program folder of the test's own with the run folder's data, after the first tick (the start-up)
// has run.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/StartupState.h"
#include "core/ui/ProgramWindows.h"
#include "core/ui/tests/ProgramProcess.h"
#include "core/ui/tests/UiTestSupport.h"

class ProgramWindowFixture : public ::testing::Test {
protected:
    explicit ProgramWindowFixture(const std::string& tag) : folder(tag) {}

    // Starts the program with `startup` after "[Control] SetClock=0" in its "Startup.ini".
    void StartProgram(const std::string& startup = {})
    {
        TestApplication();
        kept = folder.EnterAsTheProgram();
        if (!startup.empty()) folder.Write("Startup.ini", "[Control]\r\nSetClock=0\r\n" + startup);
        // The start-up takes the current folder as the program folder; until it has run, none is
        // named, as in a program that starts.
        ProgramFolder.clear();
        windows = std::make_unique<TProgramWindows>();
        windows->Start();
        ASSERT_TRUE(RunEventsUntil([] { return ChartReady == 1 && StartupPending == 1; })) << "the first tick did not end";
        ASSERT_EQ(FatalError, 0);
    }
    void TearDown() override
    {
        CloseProgramWindows(windows);
        std::error_code ec;
        std::filesystem::current_path(kept, ec);
    }

    TForm1& Form() { return windows->Form(); }

    ProgramProcess folder;
    std::filesystem::path kept;
    std::unique_ptr<TProgramWindows> windows;
};
