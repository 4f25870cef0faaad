// The chart program as a real process: single instance, first start in an empty folder, exit.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "core/ui/tests/ProgramProcess.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

class ProgramFolder : public ::testing::Test {
protected:
    pid_t Start(std::vector<std::string> args = {}) { return program.Start(std::move(args)); }
    int WaitExit(pid_t pid, std::chrono::milliseconds limit) { return program.WaitExit(pid, limit); }
    bool WaitStarted() const { return program.WaitStarted(); }

    std::vector<uint8_t> Image() const
    {
        std::ifstream in(folder / "dta.res", std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    ProgramProcess program{"program"};
    const fs::path& folder = program.Folder();
};

}  // namespace

TEST_F(ProgramFolder, FirstStartThenExitWritesTheImageAndTheNextStartKeepsIt)
{
    const pid_t first = Start({"/nosplash"});
    ASSERT_TRUE(WaitStarted());
    ::kill(first, SIGTERM);
    ASSERT_EQ(WaitExit(first, 10s), 0);
    const std::vector<uint8_t> image = Image();
    ASSERT_EQ(image.size(), 18586u);

    fs::remove(folder / "Info");  // made again by the next start: the wait then sees that run
    const pid_t second = Start({"/NOSPLASH"});
    ASSERT_TRUE(WaitStarted());
    ::kill(second, SIGTERM);
    ASSERT_EQ(WaitExit(second, 10s), 0);
    // The load sets the data tab's source and scope to 1; every other byte comes back as saved.
    std::vector<uint8_t> expected = image;
    expected[18370] = 1;  // DataSource
    expected[18374] = 1;  // DataScope
    EXPECT_EQ(Image(), expected);
}

TEST_F(ProgramFolder, SecondInstanceLeavesAtOnce)
{
    const pid_t first = Start({"/NOSPLASH"});
    ASSERT_TRUE(WaitStarted());
    const pid_t second = Start();
    EXPECT_EQ(WaitExit(second, 3s), 0);
    EXPECT_EQ(WaitExit(first, 0ms), -1) << "the first instance keeps running";
    ::kill(first, SIGTERM);
    EXPECT_EQ(WaitExit(first, 10s), 0);
}
