// Ending the relief programs at shutdown: a program that ends within its grace time is left alone,
// one that keeps running is ended, and only the first call acts.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>

#include "core/Links.h"
#include "core/Shutdown.h"
#include "core/StartupState.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

extern char** environ;

namespace {

class ReliefChildren : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "marivo-shut-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        ReliefLinkEnabled = 1;
    }
    void TearDown() override
    {
        for (pid_t pid : started) {
            ::kill(-pid, SIGKILL);
            ::waitpid(pid, nullptr, WNOHANG);
        }
        std::error_code ec;
        fs::remove_all(folder, ec);
    }

    // A shell that notes a SIGTERM in `mark` and otherwise ends by itself after `seconds`.
    pid_t Start(const std::string& mark, const char* seconds)
    {
        const std::string script = "trap 'touch " + (folder / mark).string() + "; kill $! 2>/dev/null; exit 0' TERM; sleep " +
                                   seconds + " & wait; exit 0";
        const char* argv[] = {"sh", "-c", script.c_str(), nullptr};
        // Not on our output: a sleep left behind must not keep the test's pipes open.
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        // A group of its own, so that the clean-up ends the shell and its sleep together.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
        pid_t pid = -1;
        EXPECT_EQ(::posix_spawn(&pid, "/bin/sh", &actions, &attributes, const_cast<char**>(argv), environ), 0);
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        started.push_back(pid);
        std::this_thread::sleep_for(50ms);  // the trap is set
        return pid;
    }

    fs::path folder;
    std::vector<pid_t> started;
};

}  // namespace

TEST_F(ReliefChildren, EndsTheRunningOneAndLeavesTheOneThatEndsInItsGraceTime)
{
    GeneratorProcess = Start("generator-signalled", "0.2");
    ViewerProcess = Start("viewer-signalled", "30");

    ShutDownLinks();

    EXPECT_FALSE(fs::exists(folder / "generator-signalled")) << "ended by itself within 500 ms";
    EXPECT_TRUE(fs::exists(folder / "viewer-signalled"));
    EXPECT_EQ(::waitpid(started[1], nullptr, WNOHANG), -1) << "reaped";
    EXPECT_EQ(ReliefLinkEnabled, 0);
    EXPECT_EQ(GeneratorProcess, -1);
    EXPECT_EQ(ViewerProcess, -1);
}

TEST_F(ReliefChildren, OnlyTheFirstCallActs)
{
    ShutDownLinks();
    ReliefLinkEnabled = 1;
    ViewerProcess = Start("viewer-signalled", "30");

    ShutDownLinks();

    EXPECT_FALSE(fs::exists(folder / "viewer-signalled"));
    EXPECT_EQ(::waitpid(ViewerProcess, nullptr, WNOHANG), 0) << "still running";
}
